#pragma once

// Inside the associative reader: the readers of each family over one record's fields, which the
// public entry points of assoc_readers.h wrap and the dispatch calls once the class name is known.

#include <cstdint>
#include <string_view>
#include <vector>

#include "korvidan/io/dwg/class_object_readers/class_fields.h"
#include "korvidan/objects/assoc_object_record.h"

namespace korvidan::dwg_class {

// Constraint-group nodes. `circle_values` is how many doubles a constrained circle carries after
// its vectors: four in the group's table layout, three in the layout that names each node.
ConstraintGroupNode constraint_node_header(ClassFields& f, DwgVersion version);
ConstraintNodeData constraint_node_data(ClassFields& f, std::string_view class_name,
                                        std::size_t circle_values = 4);
// Whether the name (ASCII letters compared without case) is one of the node class names.
bool is_constraint_node_name(std::string_view class_name);
NodeIdFlags node_id_and_flags(ClassFields& f);
DimensionalConstraintHeader dimensional_constraint_header(ClassFields& f);

// Dimension associativity and the persistent sub-entity manager.
DimAssocRecord dim_assoc_record(ClassFields& f);
PersSubentManagerRecord pers_subent_manager_record(ClassFields& f);

// Shared blocks.
std::vector<Handle> assoc_handle_list(ClassFields& f, int32_t count);
std::vector<FlaggedHandle> assoc_flagged_handles(ClassFields& f);
AssocTypedValue assoc_typed_value(ClassFields& f);
std::vector<AssocValueParam> assoc_value_params(ClassFields& f, int32_t count);
AssocActionHeader assoc_action_header(ClassFields& f);
AssocDependencyHeader assoc_dependency_header(ClassFields& f);
AssocParamHeader assoc_named_header(ClassFields& f);
AssocParamRefHeader assoc_named_header_with_ref(ClassFields& f);
AssocCompoundParam assoc_compound_param(ClassFields& f, bool with_reference);
AssocParamBasedBody assoc_param_based_body(ClassFields& f);
std::vector<AssocArrayItem> assoc_array_items(ClassFields& f, uint32_t count);

// The kinds of the graph, the parameters and the bodies.
AssocObjectKinds read_assoc_network(ClassFields& f);
AssocObjectKinds read_assoc_value_dependency(ClassFields& f);
AssocObjectKinds read_assoc_geom_dependency(ClassFields& f);
AssocObjectKinds read_assoc_variable(ClassFields& f);
AssocObjectKinds read_assoc_dim_dependency_body(ClassFields& f);
AssocObjectKinds read_assoc_pers_subent_manager(ClassFields& f);
AssocObjectKinds read_assoc_constraint_group(ClassFields& f);

AssocObjectKinds read_assoc_edge_param(ClassFields& f);
AssocObjectKinds read_assoc_osnap_point_ref_param(ClassFields& f);
AssocObjectKinds read_assoc_path_param(ClassFields& f);
AssocObjectKinds read_assoc_face_param(ClassFields& f);
AssocObjectKinds read_assoc_vertex_param(ClassFields& f);
AssocObjectKinds read_assoc_asm_body_param(ClassFields& f);
AssocObjectKinds read_assoc_view_param(ClassFields& f, uint8_t view_kind);
AssocObjectKinds read_assoc_view_rep_hatch_manager(ClassFields& f);
AssocObjectKinds read_assoc_view_rep_hatch_param(ClassFields& f);
AssocObjectKinds read_assoc_view_label_param(ClassFields& f);

AssocObjectKinds read_assoc_surface_body(ClassFields& f, uint8_t surface_kind);
AssocObjectKinds read_assoc_dim_action_body(ClassFields& f, uint8_t body_kind);
AssocObjectKinds read_assoc_array_action_body(ClassFields& f);
AssocObjectKinds read_assoc_array_modify_action_body(ClassFields& f);
AssocObjectKinds read_assoc_array_parameters(ClassFields& f);
AssocObjectKinds read_assoc_view_rep_action_body(ClassFields& f);

}  // namespace korvidan::dwg_class
