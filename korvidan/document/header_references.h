#pragma once

// The header's two ways of naming the drawing's current records. A DWG header holds the handles of
// the current layer, linetype, text style, dimension style and multiline style and of the standard
// dictionaries; a DXF header holds the names of the current records, and its dictionaries are the
// entries of the named-objects dictionary. Each reader fills the other way from the records it read,
// so that both reads of one drawing hold the same names and handles.

#include "korvidan/document/document.h"

namespace korvidan {

// After a DWG read: the name of each current record whose handle the header holds and the document
// has (`clayer` from `clayer_handle`, and so on); a name whose record is missing keeps its value.
void name_header_records(Document& document);

// After a DXF read, once handles are settled: the handle of each current record by its name, of the
// linetypes "ByLayer", "ByBlock" and "Continuous", and of the standard dictionaries by their entries
// in the named-objects dictionary. A handle whose record the document lacks becomes 0, so that it
// never names another record; so do the handles of the dimension text style and linetypes (which a
// DXF header names and the document has no name field for) unless they name a record of their table.
void find_header_records(Document& document);

}  // namespace korvidan
