#pragma once

// Drawings saved as AC1015 or older cannot hold MTEXT background fills or HATCH gradients in the
// entity records; the program that saved them keeps those values in extended data and in
// extension-dictionary xrecords instead. These two passes move them back into the entities. The
// DWG and DXF readers run both on a finished document, apply_roundtrip_xrecords first. Neither
// fails: whatever does not have the expected shape leaves the entity as it was.

namespace korvidan {

class Document;

// HATCH gradient colours, single-colour flag and gradient name, from the "GradientColor1ACI" and
// "GradientColor2ACI" extended data and the "ACAD_XREC_ROUNDTRIP" xrecord of solid-filled hatches.
void apply_roundtrip_xrecords(Document& document);

// MTEXT background scale, colour, flags and transparency, from the values between
// "ACAD_MTEXT_BBRT" and "ACAD_MTEXT_BERT" in the "ACAD" extended data of texts without a
// background of their own.
void apply_mtext_roundtrip_xdata(Document& document);

}  // namespace korvidan
