#pragma once

// The passes that settle the layouts among the objects once a drawing has been read
// (read_objects_section is declared with the other section readers). They run once after the whole
// read, not at the end of each section: a drawing of many sections would otherwise walk its
// objects or its block records once per section.

#include <span>

#include "korvidan/support/error.h"

namespace korvidan {

class Document;

// Layouts name the block record of their space by handle. The layouts among the document's objects
// were read while the model space and the paper space had the block records of the handles `model`
// and `paper`; where the header names other records for them now (a BLOCK_RECORD table read after
// the layouts), a layout that showed the model space, or else the paper space, shows the record
// the header names for it. The model space is matched first, so a layout keeps one space.
void follow_space_handles(Document& document, Handle model, Handle paper);
// The same for the layouts of these handles alone (the layouts one OBJECTS section stored).
void follow_space_handles(Document& document, std::span<const Handle> layouts, Handle model, Handle paper);

}  // namespace korvidan
