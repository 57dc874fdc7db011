#pragma once

// The first reader of the DWG class-name route: the associative framework (actions, action bodies
// and parameters, dependencies, networks, variables, constraint groups), the dimension
// associativity record and the persistent sub-entity managers, with the node readers of
// two-dimensional constraint groups.
//
// Every reader takes the record positioned after its common object data and never fails: a record
// shorter than its fields reads zeros, false, empty texts and null handles in its later fields and
// is returned all the same. Lists keep what the record holds: they stop where the streams they read
// from end, whatever their counts claim (class_fields.h).

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"
#include "korvidan/objects/assoc_object_record.h"
#include "korvidan/support/dwg_version.h"

namespace korvidan::dwg_class {

// The record of an associative class, or none, having read nothing, when the name (normalised:
// ASCII upper case, "ACDBASSOC" prefix shortened to "ASSOC", the three renamed classes) is not one
// of the 55 accepted names.
std::optional<AssocObjectRecord> read_assoc_object(ObjectRecordReader& record, std::string_view class_name,
                                                   DwgFormatClass format_class, DwgVersion version);

// --- Constraint-group nodes ----------------------------------------------------------------------

// The node header: id, link ids and status (before the list up to AC1024, after it from AC1027).
ConstraintGroupNode read_constraint_node_header(ObjectRecordReader& record, DwgVersion version);
// The node body chosen by the class name (ASCII letters compared without case); Unrecognized, having
// read nothing, for any other name.
ConstraintNodeData read_constraint_node_data(ObjectRecordReader& record, std::string_view class_name);

// --- Dimension associativity and the sub-entity manager -----------------------------------------

DimAssocRecord read_dim_assoc(ObjectRecordReader& record);
// The second list is read only while the record's data bits last.
PersSubentManagerRecord read_pers_subent_manager(ObjectRecordReader& record);

// --- Shared blocks -------------------------------------------------------------------------------

AssocTypedValue read_assoc_typed_value(ObjectRecordReader& record);
AssocParamBasedBody read_assoc_param_based_body(ObjectRecordReader& record, DwgVersion version);

}  // namespace korvidan::dwg_class
