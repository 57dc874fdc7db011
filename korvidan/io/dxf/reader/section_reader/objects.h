#pragma once

// The pass that ends the OBJECTS section (read_objects_section is declared with the other section
// readers).

namespace korvidan {

class Document;

// Gives every layout among the document's objects the handles of the VIEWPORT entities of its block
// record (the one named by the layout's block record handle), in the record's order; a block record
// without viewports gives an empty list. A layout whose block record is not found keeps its list.
void assign_layout_viewports(Document& document);

}  // namespace korvidan
