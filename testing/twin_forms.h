#pragma once

// The DWG read keeps some kinds of objects in forms of its own (the associative framework, the
// class-based objects, the index objects, the solid histories and evaluation graphs, annotation
// context data), beside the forms that the DXF read fills for the same objects. Two reads of one
// drawing compare such an object in the DXF read's form: the DWG form is turned into it member by
// member, and whatever the DWG form holds that has no member there stays a field of its own, so that
// nothing the DWG read holds goes uncompared.

#include "korvidan/document/document.h"
#include "korvidan/objects/object.h"
#include "testing/model_dump.h"

namespace orvane::testing {

// The fields of an object as the twin tests compare it. A record in a DWG form that has a DXF form
// here: the fields of its DXF form, followed by the fields of its DWG form that were not turned into
// a member of the DXF form and hold a value (not 0, false, an empty text or none), under their own
// paths ("dwg.version"). Any other record: object_fields(). The document the object was read into
// gives the names of the layers that a DWG record names by handle, where a form needs them.
RecordFields twin_object_fields(const korvidan::Object& object, const korvidan::Document* document = nullptr);

}  // namespace orvane::testing
