// The declarations of the class readers compile on their own; the readers live in
// class_object_readers/.

#include "korvidan/io/dwg/dwg_document_builder/conversion/class_readers.h"
