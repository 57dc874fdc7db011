#pragma once

// The payload readers of the associative framework, each over the pairs that
// read_associative_objects collected for one object.
//
// Counted lists end at their count or early, at the first entry that finds the marker's pairs used
// up: the entries left out would all hold defaults, and a count of a few pairs can no longer make
// millions of entries (nested counts would otherwise multiply). A count never cuts the pairs held.

#include <string_view>

#include "korvidan/io/dxf/reader/section_reader/associative/pair_cursor.h"
#include "korvidan/objects/assoc_records.h"
#include "korvidan/support/dwg_version.h"

namespace korvidan::dxf_assoc {

// The kinds that the records keep as bytes.
// Surface action bodies, in the order of assoc_class_kind.
enum class SurfaceBodyKind : uint8_t {
  Plane,
  Extend,
  Extruded,
  Lofted,
  Network,
  Offset,
  Revolved,
  Trim,
  Blend,
  Patch,
  Fillet,
  Swept,
  EdgeChamfer,
  EdgeFillet,
};
enum class AnnotationBodyKind : uint8_t {
  RestoreEntityState,
  MLeader,
  AlignedDim,
  ThreePointAngularDim,
  OrdinateDim,
  RotatedDim,
};
// The curve of an edge parameter, named by the value the file writes; Other for any other value.
enum class EdgeCurveKind : uint8_t { Other, Value11, Value17, Value19, Value23, Value42, Value27 };
enum class ViewParamKind : uint8_t { Border, Representation, Symbol, Style };

ActionData read_action_data(const SubclassPairs& pairs);
void skip_action_data(PairCursor& cursor);
ActionValueParam read_action_value_param(PairCursor& cursor);
ParamBasedBodyData read_param_based_body_data(const SubclassPairs& pairs);
NetworkData read_network_data(const SubclassPairs& pairs);
VariableData read_variable_data(const SubclassPairs& pairs);

DependencyData read_dependency_data(const SubclassPairs& pairs);
ValueDependencyData read_value_dependency(const SubclassPairs& pairs);
GeomDependencyData read_geom_dependency(const SubclassPairs& pairs);
DimDependencyBodyData read_dim_dependency_body(const SubclassPairs& pairs);

ActionParamData read_action_param_data(const SubclassPairs& pairs);
CompoundParamData read_compound_param_data(const SubclassPairs& pairs);
OsnapPointRefParamData read_osnap_point_ref_param(const SubclassPairs& pairs);
PathActionParamData read_path_action_param(const SubclassPairs& pairs);
// Object, face, vertex, body and edge parameters, by their kind.
GeometryActionParamData read_geometry_action_param(const SubclassPairs& pairs, AssocKind kind);
ViewActionParamData read_view_action_param(const SubclassPairs& pairs, ViewParamKind view_kind);
ViewRepHatchParamData read_view_rep_hatch_param(const SubclassPairs& pairs);
ViewLabelParamData read_view_label_param(const SubclassPairs& pairs);
ViewRepHatchManagerData read_view_rep_hatch_manager(const SubclassPairs& pairs);

SurfaceActionBodyData read_surface_action_body(const SubclassPairs& pairs, SurfaceBodyKind kind);
AnnotationActionBodyData read_annotation_action_body(const SubclassPairs& pairs, AnnotationBodyKind sub_kind);
ArrayActionBodyData read_array_action_body(const SubclassPairs& pairs);
ArrayModifyActionBodyData read_array_modify_action_body(const SubclassPairs& pairs);
ViewRepActionBodyData read_view_rep_action_body(const SubclassPairs& pairs);

ConstraintGroupData read_constraint_group(const SubclassPairs& pairs, DwgVersion version);
ConstrainedGeometry read_constrained_geometry(PairCursor& cursor, std::string_view class_name);

ArrayParametersData read_array_parameters(const SubclassPairs& pairs);
DimAssocData read_dim_assoc(const SubclassPairs& pairs);
PersSubentManagerData read_pers_subent_manager(const SubclassPairs& pairs);
AssocPersSubentManagerData read_assoc_pers_subent_manager(const SubclassPairs& pairs);

}  // namespace korvidan::dxf_assoc
