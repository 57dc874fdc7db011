/*
 * Turns the DWG form of an object into the DXF form of the same object, so that both reads can be
 * compared field by field. The entry at the end picks a conversion by the kind the object holds,
 * runs it on a copy and dumps the result. A conversion empties each DWG member that it takes, so
 * what still holds a value in the copy afterwards is what the conversion did not carry over; those
 * fields are appended to the dump and stay visible. An object with no conversion, or one already
 * in the DXF form, is dumped as it stands.
 */
#include "testing/twin_forms.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "korvidan/document/document.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/common_data.h"
#include "korvidan/support/hex_values.h"
#include "testing/bit_writer.h"

namespace orvane::testing {

namespace twin_forms_detail {

namespace dc = korvidan::dwg_class;
namespace da = korvidan::dxf_assoc;
namespace dd = korvidan::dxf_dynblock;
namespace dob = korvidan::dxf_objects;
using korvidan::Handle;

// A member of a DWG form, moved out and left empty: what the conversion does not take stays in the DWG
// form, where the remainder finds it.
template <class T>
T take(T& member) {
  // std::exchange and not a plain move: a number keeps its value when moved from, and a moved-from
  // string or vector has unspecified content, so the remainder could report a value that was
  // already converted.
  return std::exchange(member, T{});
}

// A value of another integer type of the same bits' meaning (a count or an id that one form keeps
// signed and the other unsigned).
template <class To, class From>
To take_as(From& member) {
  // The cast wraps and does not check the range: a uint32_t of 4294967295 taken as int32_t gives
  // -1. The source is already reset by then, so anything a narrower target cuts off does not show
  // in the remainder either.
  return static_cast<To>(take(member));
}

// --- The associative framework --------------------------------------------------------------------

// The DWG form lists the alternatives none, text, real, 32-bit, 16-bit, byte, handle; the DXF form
// text first, then none.
da::AssocValue assoc_value(dc::AssocTypedValue& typed) {
  da::AssocValue out;
  out.code = take_as<uint16_t>(typed.code);
  // The value is assigned by its type and not by its index, because the two variants order their
  // alternatives differently; copying the index would turn a text into another kind.
  std::visit(
      [&](auto& value) {
        using V = std::remove_cvref_t<decltype(value)>;
        if constexpr (std::is_same_v<V, std::monostate>) {
          out.value = std::monostate{};
        } else {
          out.value = take(value);
        }
      },
      typed.value);
  // The visit emptied the value but left its alternative chosen; this drops the choice as well, so
  // the DWG side is back to holding none.
  typed.value = std::monostate{};
  return out;
}

// The entries are emptied in place and the list keeps its length. That adds nothing to the
// remainder, since holds_value() passes over the lengths of lists.
da::ActionValueParam value_param(dc::AssocValueParam& param) {
  da::ActionValueParam out{
      .int90_a = take(param.int_a), .name = take(param.name), .int90_b = take(param.int_b)};
  for (dc::AssocValueEntry& entry : param.values)
    out.values.push_back({.value = assoc_value(entry.value), .handle = take(entry.handle)});
  out.handle330 = take(param.handle);
  return out;
}

// Serves both the dependencies of an action and the actions of a network, which the DWG form keeps
// as the same pairs of handle and flag.
std::vector<da::ActionDependencyRef> dependency_refs(std::vector<dc::FlaggedHandle>& handles) {
  std::vector<da::ActionDependencyRef> out;
  for (dc::FlaggedHandle& h : handles) out.push_back({.handle = take(h.handle), .owned = take(h.flag)});
  return out;
}

// Shared by the plain action, the network and the constraint group. The letters of the two forms
// do not line up: int_a goes to int90_b, int_b to int90_c and int_c to int90_d, so a member must
// not be matched by its letter.
da::ActionData action(dc::AssocActionHeader& h) {
  da::ActionData out{.version = take(h.version),
                     .int90_b = take(h.int_a),
                     .handle330 = take(h.handle_a),
                     .handle360 = take(h.handle_b),
                     .int90_c = take(h.int_b),
                     .int90_d = take(h.int_c),
                     .dependencies = dependency_refs(h.flagged_handles),
                     .owned_handles = take(h.handles)};
  for (dc::AssocValueParam& param : h.value_params) out.value_params.push_back(value_param(param));
  return out;
}

// Serves the plain dependency and the start of the geometry dependency. As in action(), the
// numbers are shifted by one letter, and of the four handles the first three go to the 330 members
// and only handle_d to the 360 one.
da::DependencyData dependency(dc::AssocDependencyHeader& h) {
  return {.version = take(h.version),
          .int90_b = take(h.int_a),
          .flag290_a = take(h.flag_1),
          .flag290_b = take(h.flag_2),
          .flag290_c = take(h.flag_3),
          .flag290_d = take(h.flag_4),
          .int90_c = take(h.int_b),
          .handle330_a = take(h.handle_a),
          .name = take(h.name),
          .handle330_b = take(h.handle_b),
          .handle330_c = take(h.handle_c),
          .handle360 = take(h.handle_d),
          .int90_d = take(h.int_c)};
}

// Here, unlike in action(), the letters of the numbers do agree, int_a to int90_a through int_d to
// int90_d; the value parameters sit between the third and the fourth.
da::ParamBasedBodyData param_based_body(dc::AssocParamBasedBody& b) {
  da::ParamBasedBodyData out{.int90_a = take(b.int_a),
                             .int90_b = take(b.int_b),
                             .handles360 = take(b.handles),
                             .int90_c = take(b.int_c)};
  for (dc::AssocValueParam& param : b.value_params) out.value_params.push_back(value_param(param));
  out.int90_d = take(b.int_d);
  out.handle330 = take(b.handle);
  return out;
}

// The start that compound parameters and single-dependency parameters have in common; both
// converters call it for their header.
da::ActionParamData action_param(dc::AssocParamHeader& h) {
  return {.version = take(h.version), .int90_b = take(h.int_a), .name = take(h.name)};
}

da::CompoundParamData compound_param(dc::AssocCompoundParam& p) {
  da::CompoundParamData out{
      .version = take(p.short_a), .int90_b = take(p.short_b), .handles360 = take(p.handles)};
  // Without a reference the tail stays unset, which is not the same as a tail of zeros: a twin in
  // which only one side has the tail still differs.
  if (p.reference) {
    dc::AssocCompoundReference& r = *p.reference;
    out.tail = da::CompoundParamTail{.int90_c = take(r.short_c),
                                     .int90_d = take(r.ref_count),
                                     .handle330_a = take(r.handle_a),
                                     .handle330_b = take(r.handle_b),
                                     .handle330_c = take(r.handle_c),
                                     .int90_e = take(r.int_d)};
    // The members were taken one by one, which leaves the reference present but empty; resetting
    // it removes it from the DWG form altogether.
    p.reference.reset();
  }
  out.param = action_param(p.header);
  return out;
}

// The parameters that depend on one object share their start: the parameter, then the dependency's
// number, handle and the parameter's own number.
da::GeometryActionParamData single_dependency_param(dc::AssocParamRefHeader& p) {
  // Callers add what their kind holds beyond this start: the point of a vertex parameter, the ACIS
  // text of a body parameter.
  return {.param = action_param(p.header),
          .single_int90 = take(p.int_b),
          .single_handle = take(p.handle),
          .own_int90 = take(p.int_c)};
}

// The main object's fields fill the members 331, 73, 91 and 301, and the intersection's fields the
// parallel members 332, 74, 92 and 302. The two halves are alike, so a new field has to go to the
// same place in both.
da::DimAssocPointRef point_ref(dc::DimAssocPointRef& r) {
  return {.class_name = take(r.class_name),
          .osnap_type = take(r.osnap_type),
          .handles331 = take(r.main_objects),
          .int73 = take(r.main_subentity_type),
          .int91 = take(r.main_gs_marker),
          .texts301 = take(r.main_object_texts),
          .param40 = take(r.geometry_parameter),
          .point = take(r.osnap_point),
          .handles332 = take(r.intersection_objects),
          .int74 = take(r.intersection_subentity_type),
          .int92 = take(r.intersection_gs_marker),
          .texts302 = take(r.intersection_object_texts),
          .has_next = take(r.has_last_point_ref)};
}

// The body of a constraint-group node, by its kind (the DXF form's kind numbers are the DWG form's
// alternatives).
struct ConstraintNodeBody {
  // Held by reference, which is why the call operators can be const and still write. The node that
  // owns this geometry has to outlive the visitor; constraint_node() uses it only as a temporary
  // within one visit.
  da::ConstrainedGeometry& out;

  // The start of the nodes that carry an id and two flags but no handle of their own.
  void ids(dc::NodeIdFlags& ids) const {
    out.int90 = take_as<int32_t>(ids.id);
    out.flag_a = take(ids.flag_a);
    out.flag_b = take(ids.flag_b);
  }
  // The same id and flags as ids(), followed by the two handles that a dimensional constraint
  // refers to.
  void header(dc::DimensionalConstraintHeader& h) const {
    out.int90 = take_as<int32_t>(h.id);
    out.flag_a = take(h.flag_a);
    out.flag_b = take(h.flag_b);
    out.ref_a = take(h.first_handle);
    out.ref_b = take(h.second_handle);
  }
  template <std::size_t N>
  void points(std::array<korvidan::Vector3, N>& points, std::size_t first) const {
    // The DXF form keeps all vectors of a node in one array, so each DWG array is laid down from
    // slot `first` on. Callers have to keep first + N within that array and clear of the slots
    // already filled.
    for (std::size_t i = 0; i < N; ++i) out.points[first + i] = take(points[i]);
  }
  template <class G>
  void geometry(G& g) const {
    // The start of the nodes that stand for a piece of geometry: a handle and an id, and no flags,
    // so flag_a and flag_b keep their defaults.
    out.handle = take(g.geometry);
    out.int90 = take_as<int32_t>(g.id);
  }

  // Nothing is taken from such a node; it still compares by its id, name, status bytes, links and
  // kind, which constraint_node() fills in outside the visit.
  void operator()(dc::constraint_node::Unrecognized&) const {}
  void operator()(dc::constraint_node::GeometricConstraint& n) const { ids(n.ids); }
  void operator()(dc::constraint_node::AngleConstraint& n) const {
    header(n.header);
    out.byte280 = take(n.mode);
  }
  void operator()(dc::constraint_node::ParallelConstraint& n) const {
    ids(n.ids);
    // An absent id leaves int90_b at its default, as there is no separate mark for its presence
    // here.
    if (n.optional_id) out.int90_b = take_as<int32_t>(*n.optional_id);
    n.optional_id.reset();
  }
  void operator()(dc::constraint_node::DistanceConstraint& n) const {
    header(n.header);
    out.byte280 = take(n.mode);
    // has_point records that a direction is there, so a direction of (0, 0, 0) stays distinct from
    // none.
    if (n.direction) {
      out.points[0] = *n.direction;
      out.has_point = true;
    }
    n.direction.reset();
  }
  void operator()(dc::constraint_node::RadiusDiameterConstraint& n) const {
    header(n.header);
    out.byte280 = take(n.mode);
  }
  // The node's own kind byte goes to byte280, the member that the constraints use for their mode.
  void operator()(dc::constraint_node::ConstrainedImplicitPoint& n) const {
    geometry(n);
    point(n.point);
    out.byte280 = take(n.kind);
    out.int90_b = take_as<int32_t>(n.first_value);
    out.int90_c = take_as<int32_t>(n.second_value);
  }
  void operator()(dc::constraint_node::ConstrainedPoint& n) const {
    geometry(n);
    point(n.point);
  }
  void operator()(dc::constraint_node::ConstrainedLine& n) const {
    geometry(n);
    points(n.vectors, 0);
  }
  // The vectors fill the slots from 0 and the end vectors those from 2, with the flag kept apart
  // from both.
  void operator()(dc::constraint_node::ConstrainedBoundedLine& n) const {
    geometry(n);
    points(n.vectors, 0);
    out.flag = take(n.flag);
    points(n.end_vectors, 2);
  }
  void operator()(dc::constraint_node::ConstrainedCircle& n) const {
    geometry(n);
    points(n.vectors, 0);
    out.reals = take(n.values);
  }
  // The end vectors begin at slot 3 here, against slot 2 for the bounded line and the bounded
  // ellipse; a body copied from one of those would put them one slot too low.
  void operator()(dc::constraint_node::ConstrainedArc& n) const {
    geometry(n);
    points(n.vectors, 0);
    out.reals = take(n.values);
    points(n.end_vectors, 3);
  }
  // The ellipses start with ids() and not with geometry(): they give flags and no handle. Their
  // single value goes to the first of the reals, and the others keep their defaults.
  void operator()(dc::constraint_node::ConstrainedEllipse& n) const {
    ids(n.ids);
    points(n.vectors, 0);
    out.reals[0] = take(n.value);
  }
  void operator()(dc::constraint_node::ConstrainedBoundedEllipse& n) const {
    ids(n.ids);
    points(n.vectors, 0);
    out.reals[0] = take(n.value);
    points(n.end_vectors, 2);
  }

  // Treats an optional point as DistanceConstraint treats its direction: slot 0 holds it and
  // has_point says that it was there.
  void point(std::optional<korvidan::Vector3>& point) const {
    if (point) {
      out.points[0] = *point;
      out.has_point = true;
    }
    point.reset();
  }
};

da::ConstraintGroupNode constraint_node(dc::ConstraintGroupNode& n) {
  da::ConstraintGroupNode out{.id = take_as<int32_t>(n.id),
                              .name = take(n.class_name).str(),
                              .flag_byte = take(n.status),
                              .byte_b = take(n.table_flag)};
  for (uint32_t& id : n.link_ids) out.connected.push_back(take_as<int32_t>(id));
  // The index has to be read before the data is reset below, or each node would get the kind of
  // Unrecognized. It also ties the DXF numbers to the order of the DWG variant: an alternative
  // inserted in the middle would shift the kind of all that follow it.
  out.geometry.kind = static_cast<uint8_t>(n.data.index());
  std::visit(ConstraintNodeBody{out.geometry}, n.data);
  // The visitor empties the members of the alternative but cannot change the choice itself, so the
  // choice is reset here.
  n.data = dc::constraint_node::Unrecognized{};
  return out;
}

// The node count is taken as the record states it and not from the length of the node list, so a
// count that disagrees with the nodes still shows in the comparison.
da::ConstraintGroupData constraint_group(dc::assoc::ConstraintGroup& g) {
  da::ConstraintGroupData out{.action = action(g.header),
                              .group_int90 = take(g.int_a),
                              .flag70 = take(g.flag),
                              .work_plane = {take(g.vector_a), take(g.vector_b), take(g.vector_c)},
                              .handle360 = take(g.handle_a),
                              .handles360 = take(g.handles),
                              .node_count = take_as<int32_t>(g.node_count)};
  for (dc::ConstraintGroupNode& node : g.nodes) out.nodes.push_back(constraint_node(node));
  return out;
}

// The dimension action bodies: the action body's version (a BL before the layout of R2013, a BS in it),
// the body's own number and the dimension's handles.
da::AnnotationActionBodyData annotation_body(dc::assoc::DimActionBody& b) {
  da::AnnotationActionBodyData out{.sub_kind = take(b.body_kind)};
  const int32_t long_version = take(b.int_a);
  const int16_t short_version = take(b.short_a);
  // For kind 0 the DXF form keeps the first handle, the long version and the body's own number in
  // its restore members. The parameter body, the leader entries and the other three handles are
  // not taken, and come out in the remainder if they hold anything.
  if (out.sub_kind == 0) {
    out.restore_handle = take(b.handle_a);
    out.restore_body_int90 = long_version;
    out.own_int90 = take(b.int_b);
    return out;
  }
  out.body_handle = take(b.handle_a);
  // Picks whichever of the two versions the record's layout filled in: a long version of 0 with a
  // short one of 1 gives 1, and a long version of 2 gives 2 whatever the short one holds.
  out.body_int90 = long_version != 0 ? long_version : short_version;
  out.param_based = param_based_body(b.body);
  out.own_int90 = take(b.int_b);
  for (dc::DimLeaderEntry& entry : b.leader_entries)
    out.leader_entries.push_back({.handle = take(entry.handle), .value = take(entry.value)});
  // handle_a is already used as the body's handle, so the dimension's handles begin with handle_b.
  out.dim_handles = {take(b.handle_b), take(b.handle_c), take(b.handle_d)};
  return out;
}

// The DXF form of a DWG record of the associative framework, for the kinds the drawings hold; none for
// the others.
std::optional<da::AssocObjectData> assoc_data(dc::AssocObjectKinds& kinds) {
  namespace k = dc::assoc;
  // A variant holds one alternative at a time, so the order of these tests does not matter. A kind
  // without a branch here leaves `kinds` untouched and ends at the nullopt below, and its object
  // is then dumped in its DWG form.
  if (auto* d = std::get_if<k::Dependency>(&kinds)) return da::DependencyPayload{dependency(d->header)};
  if (auto* d = std::get_if<k::GeomDependency>(&kinds)) {
    return da::GeomDependencyData{.dependency = dependency(d->header),
                                  .geom_int90 = take(d->short_a),
                                  .geom_flag290 = take(d->flag_a),
                                  .subent_text = take(d->name),
                                  .subent_values = take(d->subent_values),
                                  .subent_flag290 = take(d->flag_b)};
  }
  if (auto* a = std::get_if<k::Action>(&kinds)) return action(a->header);
  // A network is an action with fields of its own in front: these are taken here, and the header
  // goes through action() as for a plain action.
  if (auto* n = std::get_if<k::Network>(&kinds)) {
    return da::NetworkData{.network_int90_a = take(n->short_a),
                           .network_int90_b = take(n->int_a),
                           .actions = dependency_refs(n->network_flagged_handles),
                           .handles330 = take(n->network_handles),
                           .action = action(n->header)};
  }
  if (auto* b = std::get_if<k::DimActionBody>(&kinds)) return annotation_body(*b);
  if (auto* m = std::get_if<k::AssocPersSubentManager>(&kinds)) {
    return da::AssocPersSubentManagerData{.value_a = take(m->int_a),
                                          .value_b = take(m->int_b),
                                          .value_c = take(m->int_c),
                                          .value_d = take(m->int_d),
                                          .list_a = take(m->ints),
                                          .value_e = take(m->int_e),
                                          .list_b = take(m->trailing_ints),
                                          .flag290 = take(m->flag)};
  }
  if (auto* g = std::get_if<k::ConstraintGroup>(&kinds)) return constraint_group(*g);
  if (auto* p = std::get_if<k::OsnapPointRefActionParam>(&kinds)) {
    return da::OsnapPointRefParamData{.compound = compound_param(p->param),
                                      .osnap_int90 = take(p->value_short),
                                      .osnap_byte = take(p->value_byte),
                                      .osnap_param = take(p->value_double)};
  }
  if (auto* p = std::get_if<k::VertexActionParam>(&kinds)) {
    da::GeometryActionParamData data = single_dependency_param(p->param);
    data.point = take(p->point);
    // The vertex and the body parameter convert to the same data type; the number in the tag makes
    // them two distinct types, so one cannot compare as the other.
    return da::Tagged<da::GeometryActionParamData, 20>{std::move(data)};
  }
  if (auto* p = std::get_if<k::AsmBodyActionParam>(&kinds)) {
    // The DXF form keeps the body's ACIS data as SAT text; SAB bytes, the modeler version and the
    // wireframe stay in the DWG form.
    da::GeometryActionParamData data = single_dependency_param(p->param);
    if (!p->body.acis.is_binary) data.acis_text = take(p->body.acis.sat_text);
    return da::Tagged<da::GeometryActionParamData, 21>{std::move(data)};
  }
  if (auto* d = std::get_if<k::DimAssoc>(&kinds)) {
    da::DimAssocData out{.dimension_handle = take(d->record.dimension),
                         .assoc_flags = take_as<int32_t>(d->record.associativity),
                         .flag70 = take(d->record.trans_space),
                         .byte71 = take(d->record.rotated_type)};
    // The position of a slot is part of the data: references are put in the slot of the same
    // number, and an empty slot stays as an empty list so that the later ones do not move up.
    for (std::size_t slot = 0; slot < out.slots.size(); ++slot) {
      for (dc::DimAssocPointRef& ref : d->record.point_refs[slot]) out.slots[slot].push_back(point_ref(ref));
    }
    return out;
  }
  if (auto* m = std::get_if<k::PersSubentManager>(&kinds)) {
    // The DWG form has these five numbers as an array and the DXF form as named members, so the
    // position alone decides: h[0] is int90_a and h[4] is int90_e.
    std::array<int32_t, 5>& h = m->record.header_values;
    return da::PersSubentManagerData{.int90_a = take(h[0]),
                                     .int90_b = take(h[1]),
                                     .int90_c = take(h[2]),
                                     .int90_d = take(h[3]),
                                     .int90_e = take(h[4]),
                                     .list_a = take(m->record.first_ids),
                                     .list_b = take(m->record.second_ids)};
  }
  return std::nullopt;
}

// The handle comes from the object around the record and is passed in separately; the owner, the
// reactors and the extension dictionary come from the record.
std::optional<da::AssocObjectRecord> assoc_record(Handle handle, dc::DwgAssocObject& dwg) {
  // Run first, so that for a kind without a DXF form the function returns before it has taken any
  // of the common members.
  std::optional<da::AssocObjectData> data = assoc_data(dwg.record.value);
  if (!data) return std::nullopt;
  return da::AssocObjectRecord{.extension_dictionary = take(dwg.xdictionary),
                               .reactors = take(dwg.reactors),
                               .object_name = take(dwg.dxf_name),
                               .class_name = take(dwg.class_name),
                               .data = std::move(*data),
                               .handle = handle,
                               .owner = take(dwg.owner)};
}

// --- Render, view and other extended objects -------------------------------------------------------

dob::ModelDocViewStyle model_doc(dc::ModelDocViewStyleHeader& h) {
  // The start shared by the section and the detail view style; both keep it as a nested part of
  // their DXF form.
  return {.value_70 = take(h.doc_class_version),
          .text_3 = take(h.description),
          .flag_290 = take(h.modified_for_recompute),
          .text_300 = take(h.display_name),
          .value_90 = take(h.view_style_flags)};
}

// A section view style's DXF form numbers its values by code in the order the DXF file writes them.
dob::SectionViewStyle section_view_style(dc::SectionViewStyle& s) {
  dob::SectionViewStyle out;
  out.model_doc = model_doc(s.header);
  // In these arrays the position is all that identifies a value: plane_line_weight is integers[3]
  // and hatch_transparency integers[7]. A value added or moved shifts each one after it, and the
  // comparison then reports differences under the wrong numbers.
  out.integers = {take(s.flags),
                  take(s.int_a),
                  take(s.int_b),
                  take(s.plane_line_weight),
                  take(s.bend_line_weight),
                  take(s.view_label_attachment),
                  take(s.view_label_alignment),
                  take(s.hatch_transparency)};
  // The three handles of the identifier and the arrows come first, then the two line types, then
  // the label's text style at position 5.
  out.handles = {take(s.identifier_style), take(s.arrow_start_symbol), take(s.arrow_end_symbol),
                 take(s.plane_line_type),  take(s.bend_line_type),     take(s.view_label_text_style)};
  out.colors = {take(s.identifier_color),      take(s.arrow_symbol_color),    take(s.plane_line_color),
                take(s.bend_line_color),       take(s.view_label_text_color), take(s.hatch_color),
                take(s.hatch_background_color)};
  // double_a and double_b stand between named lengths, at positions 3 and 5, with bend_line_length
  // between them; grouping the two together would break the numbering.
  out.reals = {
      take(s.identifier_height),  take(s.arrow_symbol_size),      take(s.arrow_symbol_extension_length),
      take(s.double_a),           take(s.bend_line_length),       take(s.double_b),
      take(s.end_line_overshoot), take(s.view_label_text_height), take(s.view_label_offset),
      take(s.hatch_scale)};
  out.texts = {take(s.identifier_exclude_characters), take(s.view_label_pattern), take(s.hatch_pattern)};
  // The hatch angles are a list of varying length and so have a member of their own, while
  // hatch_scale is the last of the fixed reals above.
  out.real_list = take(s.hatch_angles);
  out.value_70 = take(s.class_version);
  out.boolean_1 = take(s.flag_a);
  out.boolean_2 = take(s.flag_b);
  return out;
}

dob::DetailViewStyle detail_view_style(dc::DetailViewStyle& s) {
  // Unlike the section view style, each value here has a named member, so a mix-up would have to
  // be a wrong name and not a wrong position. The initializers must follow the order in which the
  // DXF form declares its members, or the code does not compile.
  return {.model_doc = model_doc(s.header),
          .flags = take(s.flags),
          .identifier_text_style = take(s.identifier_style),
          .identifier_color = take(s.identifier_color),
          .identifier_height = take(s.identifier_height),
          .arrow_symbol = take(s.arrow_symbol),
          .arrow_symbol_color = take(s.arrow_symbol_color),
          .arrow_symbol_size = take(s.arrow_symbol_size),
          .identifier_exclude_characters = take(s.identifier_exclude_characters),
          .identifier_offset = take(s.identifier_offset),
          .identifier_placement = take(s.identifier_placement),
          .boundary_linetype = take(s.boundary_line_type),
          .boundary_line_weight = take(s.boundary_line_weight),
          .boundary_color = take(s.boundary_line_color),
          .view_label_text_style = take(s.view_label_text_style),
          .view_label_color = take(s.view_label_text_color),
          .view_label_height = take(s.view_label_text_height),
          .view_label_attachment = take(s.view_label_attachment),
          .view_label_offset = take(s.view_label_offset),
          .view_label_alignment = take(s.view_label_alignment),
          .view_label_pattern = take(s.view_label_pattern),
          .version = take(s.class_version),
          .connection_linetype = take(s.connection_line_type),
          .connection_line_weight = take(s.connection_line_weight),
          .connection_color = take(s.connection_line_color),
          .border_linetype = take(s.border_line_type),
          .border_line_weight = take(s.border_line_weight),
          .border_color = take(s.border_line_color),
          .model_edge = take(s.model_edge)};
}

// A data table: the DWG form names the table's leading 16-bit value its flags and a column's type its
// value type; the DXF form holds them as the version (70) and the column type (92).
dob::DataTable data_table(dc::DataTable& t) {
  dob::DataTable out{
      .version = take(t.flags), .row_count = take(t.row_count), .name = take(t.name), .columns = {}};
  // The row count above is the stored one; it is not derived from the cells, so the two can
  // disagree and both are compared.
  for (dc::DataTableColumn& column : t.columns) {
    out.columns.push_back(
        {.column_type = take(column.value_type), .name = take(column.name), .cells = take(column.cells)});
  }
  // Clears the whole list and not just the members taken, so nothing of a column reaches the
  // remainder. A member added to the DWG column has to be taken in the loop above, or it drops out
  // of the comparison unseen.
  t.columns.clear();
  return out;
}

std::optional<dob::RenderViewKind> render_kind(dc::MiscObjectKinds& kinds) {
  if (auto* s = std::get_if<dc::Sun>(&kinds)) {
    return dob::Sun{.version = take(s->class_version),
                    .is_on = take(s->is_on),
                    .color = take(s->color),
                    .intensity = take(s->intensity),
                    .has_shadows = take(s->has_shadow),
                    .julian_day = take(s->julian_day),
                    .seconds_past_midnight = take(s->time),
                    .daylight_saving = take(s->daylight_saving),
                    .shadow_type = take(s->shadow_type),
                    .shadow_map_size = take(s->shadow_map_size),
                    .shadow_softness = take(s->shadow_softness)};
  }
  if (auto* s = std::get_if<dc::SectionViewStyle>(&kinds)) return section_view_style(*s);
  if (auto* s = std::get_if<dc::DetailViewStyle>(&kinds)) return detail_view_style(*s);
  // The DXF form made here is empty; whatever the DWG record holds is left where it is and appears
  // in the remainder if it has a value.
  if (std::holds_alternative<dc::CsacDocumentOptions>(kinds)) return dob::CsAcDocumentOptions{};
  if (auto* t = std::get_if<dc::DataTable>(&kinds)) return data_table(*t);
  return std::nullopt;
}

// --- Index objects -------------------------------------------------------------------------------

dob::TableGeometry table_geometry(dc::index_table::TableGeometry& g) {
  dob::TableGeometry out;
  for (dc::index_table::TableGeometryCell& cell : g.cells) {
    dob::TableGeometryCell& c = out.cells.emplace_back();
    // The four reals go by position: content width, content height, then the width and height of
    // the whole. The content's flags become the DXF form's count.
    for (dc::index_table::TableGeometryContent& content : cell.contents) {
      c.contents.push_back({.first = take(content.distance_to_top_left),
                            .second = take(content.content_top_left),
                            .reals = {take(content.content_width), take(content.content_height),
                                      take(content.width), take(content.height)},
                            .count = take_as<int32_t>(content.flags)});
    }
    c.value_40 = take(cell.width);
    c.value_41 = take(cell.height);
    c.handle = take(cell.handle);
    c.value_93 = take_as<int32_t>(cell.flags);
  }
  // The stored counts, not derived from the cells, so a count that does not fit the list of cells
  // is compared as it stands.
  out.row_count = take_as<int32_t>(g.row_count);
  out.column_count = take_as<int32_t>(g.column_count);
  return out;
}

dob::CellStyleBorder cell_style_border(dc::CellStyleBorder& b) {
  // Some names differ between the forms: the override flags become value_90, the border type the
  // line style, and the edge flags the edge.
  return {.linetype = take(b.linetype),
          .double_line_spacing = take(b.spacing),
          .line_weight = take(b.line_weight),
          .color = take(b.color),
          .value_90 = take_as<int32_t>(b.override_flags),
          .line_style = take(b.border_type),
          .visible = take(b.visibility_flag),
          .edge = take_as<int32_t>(b.edge_flags)};
}

dob::MapCellStyle map_cell_style(dc::CellStyleData& s) {
  // The DXF form spreads one flat DWG style over three parts: the content format with borders and
  // margins, the table format, and the cell style proper. The alignment has no name there and goes
  // to content_value_94.
  dob::MapCellStyle out;
  out.content_data_format = take(s.format);
  out.content_rotation = take(s.rotation);
  out.value_140 = take(s.block_scale);
  out.content_text_style = take(s.text_style);
  out.content_text_height = take(s.text_height);
  out.content_color = take(s.content_color);
  out.content_property_override_flags = take_as<int32_t>(s.content_override_flags);
  out.content_property_flags = take_as<int32_t>(s.content_property_flags);
  out.content_value_data_type = take_as<int32_t>(s.data_type);
  out.content_value_unit_type = take_as<int32_t>(s.unit_type);
  out.content_value_94 = take_as<int32_t>(s.alignment);
  for (dc::CellStyleBorder& border : s.borders) out.borders.push_back(cell_style_border(border));
  // By position again, and not in a regular order: the vertical margin precedes the horizontal
  // one, but the horizontal spacing precedes the vertical one.
  out.margins = {take(s.vertical_margin), take(s.horizontal_margin),  take(s.bottom_margin),
                 take(s.right_margin),    take(s.horizontal_spacing), take(s.vertical_spacing)};
  // The table format: the style's type, data flags, override and merge flags, background and layout.
  out.table_format_value_90 = take_as<int32_t>(s.style_type);
  // value_170 here and value_171 below are 16-bit in the DXF form, and take_as() does not check
  // that the flags fit.
  out.value_170 = take_as<int16_t>(s.data_flags);
  out.table_format_value_91 = take_as<int32_t>(s.property_override_flags);
  out.table_format_value_92 = take_as<int32_t>(s.merge_flags);
  out.table_format_color = take(s.background_color);
  out.table_format_value_93 = take_as<int32_t>(s.content_layout);
  out.value_171 = take_as<int16_t>(s.margin_flags);
  // The cell style's own part: its id (the DXF form's type) and class, and its name.
  out.name = take(s.name);
  // Two members share a name without sharing a meaning: the DXF form's style_type is the DWG
  // form's id, while the DWG form's style_type went to table_format_value_90 above.
  out.style_type = take_as<int32_t>(s.id);
  out.style_class = take_as<int32_t>(s.style_class);
  return out;
}

std::optional<dob::SupportObjectData> support_data(dc::IndexTableKinds& kinds) {
  if (auto* g = std::get_if<dc::index_table::TableGeometry>(&kinds)) {
    // The kind and the data say the same thing twice and have to agree; a new index kind needs
    // both set here.
    return dob::SupportObjectData{.kind = dob::SupportObjectKind::TableGeometry, .data = table_geometry(*g)};
  }
  if (auto* m = std::get_if<dc::index_table::CellStyleMap>(&kinds)) {
    dob::CellStyleMap map;
    for (dc::CellStyleData& style : m->cell_styles) map.cell_styles.push_back(map_cell_style(style));
    return dob::SupportObjectData{.kind = dob::SupportObjectKind::CellStyleMap, .data = std::move(map)};
  }
  return std::nullopt;
}

// --- Solid histories and evaluation graphs --------------------------------------------------------

dd::EvalExprData eval_expr(dc::EvalExpr& e) {
  // expr_id goes to a member set apart for the DWG side, so a value in it shows as a field of the
  // converted record and not through the remainder.
  return {.value = take(e.value),
          .value_code = take(e.value_type),
          .node_id = take(e.node_id),
          .number_98 = take(e.major),
          .number_99 = take(e.minor),
          .dwg_only_number = take(e.expr_id)};
}

// Holds the evaluation expression nested as its first part, so each history node passes through
// eval_expr() as well.
dd::ShHistoryNodeData history_node(dc::HistoryNodeHeader& h) {
  return {.expr = eval_expr(h.expression),
          .transform = take(h.transform),
          .handle_347 = take(h.node_handle),
          .color = take(h.color),
          .number_90 = take_as<int32_t>(h.node_major),
          .number_91 = take_as<int32_t>(h.node_minor),
          .number_92 = take_as<int32_t>(h.node_long)};
}

std::optional<korvidan::EmbeddedEntity> history_entity(std::optional<dc::HistoryEntity>& entity) {
  std::optional<korvidan::EmbeddedEntity> out;
  // Only the inner entity is carried over. The reset then drops its wrapper with anything else in
  // it, and an absent entity stays absent in the DXF form.
  if (entity) out = std::move(entity->entity);
  entity.reset();
  return out;
}

dd::ShSweepBaseData sweep(dc::solid_history::Sweep& s) {
  dc::solid_history::SweepPart& p = s.sweep;
  // The six options are not numbered in a row: options[0] to options[3] go to 42 to 45, while
  // options[4] and options[5] go to 48 and 49, because 46 and 47 are the two matrices.
  dd::ShSweepBaseData out{.first_entity = history_entity(p.profile),
                          .second_entity = history_entity(p.path),
                          .history = history_node(s.header),
                          .point_10 = take(p.direction),
                          .real_42 = take(p.options[0]),
                          .real_43 = take(p.options[1]),
                          .real_44 = take(p.options[2]),
                          .real_45 = take(p.options[3]),
                          .real_48 = take(p.options[4]),
                          .real_49 = take(p.options[5]),
                          .matrix_46 = take(p.profile_transform),
                          .matrix_47 = take(p.path_transform),
                          .point_11 = take(p.last_vector),
                          .number_90 = take_as<int32_t>(p.node_class.class_major),
                          .number_91 = take_as<int32_t>(p.node_class.class_minor)};
  // The flags skip a number too: option_flags[0] is 290, but option_flags[1] is 292, and from
  // there they run on to 296.
  out.flag_290 = take(p.option_flags[0]);
  out.flag_292 = take(p.option_flags[1]);
  out.flag_293 = take(p.option_flags[2]);
  out.flag_294 = take(p.option_flags[3]);
  out.flag_295 = take(p.option_flags[4]);
  out.flag_296 = take(p.option_flags[5]);
  out.byte_70 = take(p.first_option_byte);
  out.byte_71 = take(p.second_option_byte);
  return out;
}

// Carries the kind along with the data, since the record that twin_object_fields() builds needs
// both and they have to match.
struct DynamicBlockForm {
  dd::DynamicBlockKind kind;
  dd::DynamicBlockData data;
};

// Takes sweeps and histories alone; any other solid history yields none and its object is dumped
// in its DWG form.
std::optional<DynamicBlockForm> solid_history_form(dc::SolidHistoryKinds& kinds) {
  if (auto* s = std::get_if<dc::solid_history::Sweep>(&kinds))
    return DynamicBlockForm{dd::DynamicBlockKind::ShSweep, sweep(*s)};
  if (auto* h = std::get_if<dc::solid_history::History>(&kinds)) {
    return DynamicBlockForm{dd::DynamicBlockKind::ShHistory,
                            dd::ShHistoryData{.number_90 = take_as<int32_t>(h->history_major),
                                              .number_91 = take_as<int32_t>(h->history_minor),
                                              .handle_360 = take(h->history_handle),
                                              .number_92 = take_as<int32_t>(h->trailing_value),
                                              .flag_280 = take(h->first_flag),
                                              .flag_281 = take(h->second_flag)}};
  }
  return std::nullopt;
}

std::optional<DynamicBlockForm> dynamic_block_form(dc::DynamicBlockKinds& kinds) {
  if (auto* g = std::get_if<dc::dynblock::EvaluationGraph>(&kinds)) {
    // Nothing below carries edges over, so a graph that has some is refused as a whole before any
    // member is taken, and the object is dumped in its DWG form. Only graphs made of nodes alone
    // are converted.
    if (!g->edges.empty()) return std::nullopt;
    dd::EvalGraphData out{.number_96 = take(g->graph_value_1), .number_97 = take(g->graph_value_2)};
    for (dc::EvaluationNode& node : g->nodes) {
      // The two numbered node values get their meaning from the DXF form here: the first becomes
      // the flags and the second the next link.
      out.nodes.push_back({.handle = take(node.expression),
                           .links = take(node.edge_refs),
                           .id = take(node.node_id),
                           .flags = take(node.node_value_1),
                           .next = take(node.node_value_2)});
    }
    return DynamicBlockForm{dd::DynamicBlockKind::EvalGraph, std::move(out)};
  }
  return std::nullopt;
}

// --- Annotation context data ---------------------------------------------------------------------

// The DXF form of DWG annotation context data, for the kinds whose two forms hold the same fields;
// none for the others (multi-line text, attribute text, dimension and hatch data), which keep their own
// kind. What it turns into a member of the DXF form is taken out of `data`.
std::optional<korvidan::ObjectContextData> context_data(korvidan::DecodedContextData& data) {
  using korvidan::ContextDataKind;
  using korvidan::ObjectContextKind;
  korvidan::ObjectContextData out;
  korvidan::ContextDataFields& f = data.fields;
  switch (data.kind) {
    case ContextDataKind::AnnotationScale:
      // An annotation scale has no fields of its own; it compares by the common members set after
      // the switch.
      out.kind = ObjectContextKind::AnnotationScale;
      break;
    case ContextDataKind::Text:
      out.kind = ObjectContextKind::Text;
      // The context is filled by position, and so are the others below, so the order of these
      // arguments has to follow the order in which each context declares its members.
      out.fields.emplace(korvidan::TextContext{take(f.horizontal_mode), take(f.rotation),
                                               take(f.insertion_point), take(f.alignment_point)});
      break;
    case ContextDataKind::BlockReference: {
      out.kind = ObjectContextKind::BlockReference;
      // For a block reference the DWG form's second point holds the scale factors: (2, 2, 1)
      // becomes an x scale of 2, a y scale of 2 and a z scale of 1.
      const korvidan::Vector3 scale = take(f.second_point);
      out.fields.emplace(
          korvidan::BlockReferenceContext{take(f.rotation), take(f.first_point), scale.x, scale.y, scale.z});
      break;
    }
    case ContextDataKind::Tolerance:
      out.kind = ObjectContextKind::ToleranceFrame;
      out.fields.emplace(korvidan::ToleranceFrameContext{take(f.first_point), take(f.second_point)});
      break;
    case ContextDataKind::Leader: {
      out.kind = ObjectContextKind::Leader;
      // The first of the record's flags is the DXF form's 290; any further one stays.
      const bool flag = !f.flags.empty() && f.flags.front();
      // The flag was read just above, so the entry can go. With the flags true, false, true, the
      // first is converted and false, true stay behind for the remainder.
      if (!f.flags.empty()) f.flags.erase(f.flags.begin());
      out.fields.emplace(korvidan::LeaderContext{take(f.vertices), take(f.first_point), take(f.second_point),
                                                 take(f.third_point), flag});
      break;
    }
    case ContextDataKind::MultiLeader: {
      out.kind = ObjectContextKind::MLeader;
      korvidan::Box<korvidan::MultiLeaderContext> context = take(data.multileader);
      // An empty box still gives a default context, so the DXF form always has fields for this
      // kind and differs by their values, not by lacking them.
      out.fields.emplace(context ? std::move(*context) : korvidan::MultiLeaderContext{});
      break;
    }
    case ContextDataKind::MText:
    case ContextDataKind::AttributeText:
    case ContextDataKind::Dimension:
    case ContextDataKind::HatchScale:
    case ContextDataKind::HatchView:
      // Nothing has been taken from `data` at this point. The kinds are listed without a default
      // label, so that a compiler warning for unhandled enumerators can point out a kind added
      // later.
      return std::nullopt;
  }
  // These four are copied and not taken, because both forms have them. The caller therefore leaves
  // them out of the parts it searches for a remainder, or they would be listed twice.
  out.handle = data.handle;
  out.owner = data.owner;
  out.xdictionary = data.xdictionary;
  out.reactors = data.reactors;
  out.version = take(data.version);
  out.is_default = take(data.is_default);
  out.annotation_scale = take(data.scale);
  return out;
}

// --- A print configuration that a dictionary owns -------------------------------------------------

// A print configuration (LAYOUTPRINTCONFIG) is of an entity class; one that a dictionary owns is an
// object that both reads keep unknown, the DWG read as its record's bytes, the DXF read as its
// groups. The two compare as the groups its DXF writes: the DWG record is read with the library's
// readers of the entity data and of the class's two numbers, and turned into those groups (the
// reactors, the extension dictionary, the layer, the graphics and the second number, 93); the first
// number and the bits of the record after the numbers, which the DXF does not write, stay fields of
// their own.
constexpr std::string_view kPrintConfiguration = "LAYOUTPRINTCONFIG";

using Groups = std::vector<std::pair<int32_t, std::string>>;

// `groups` is what both reads can be compared by; `dwg_only` holds the fields that only the DWG
// record has, which are added to the dump after the groups.
struct PrintConfiguration {
  Groups groups;
  std::vector<DumpField> dwg_only;
};

// Writes two upper-case digits a byte: 0x4F gives 4 and then 15, so "4F". The groups compare as
// text, so the case of the digits counts.
std::string hex_bytes(const std::vector<uint8_t>& bytes) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// The record of a DWG read, framed again from its bytes. A record from R2010 on keeps the size of
// its handle stream in its size prefix, not in its bytes: it cannot be framed again.
std::optional<PrintConfiguration> dwg_print_configuration(const korvidan::DwgRecordBytes& kept,
                                                          const korvidan::Document& document) {
  const auto version = static_cast<korvidan::DwgVersion>(kept.version);
  if (version >= korvidan::DwgVersion::AC1024) return std::nullopt;
  std::vector<uint8_t> section;
  // The kept bytes lack the size that stands before a record in a section; putting it back makes
  // them a section of one record, which can then be opened at offset 0.
  append_modular_short(section, kept.bytes.size());
  section.insert(section.end(), kept.bytes.begin(), kept.bytes.end());
  korvidan::Result<korvidan::ObjectReader> reader =
      korvidan::ObjectReader::create(std::move(section), version, {}, korvidan::TextEncoding());
  if (!reader) return std::nullopt;
  auto framed = korvidan::open_object_record(*reader, 0);
  if (!framed) return std::nullopt;
  korvidan::ObjectRecordReader& record = framed->second;
  const korvidan::EntityCommonData common = korvidan::read_entity_common_data(*reader, record, framed->first);
  // The entity data has to be read first: that leaves the reader at the class's own data, where
  // these two numbers follow each other. The bits left over are read last, from where the second
  // number ends.
  const int16_t first = record.data.read_bit_short();
  const int16_t second = record.data.read_bit_short();

  PrintConfiguration out;
  Groups& g = out.groups;
  // The groups are built in the order in which the DXF file writes them, as the position of a
  // group in the list counts. Each list is written with its braces, and an empty one leaves no
  // groups at all.
  if (!common.reactors.empty()) {
    g.emplace_back(102, "{ACAD_REACTORS");
    for (const Handle reactor : common.reactors) g.emplace_back(330, korvidan::format_handle_hex(reactor));
    g.emplace_back(102, "}");
  }
  if (common.xdictionary) {
    g.emplace_back(102, "{ACAD_XDICTIONARY");
    g.emplace_back(360, korvidan::format_handle_hex(*common.xdictionary));
    g.emplace_back(102, "}");
  }
  g.emplace_back(100, "AcDbEntity");
  // The record names its layer by handle and the DXF file by name, which is why the document is
  // needed. If no layer has the handle, there is no group 8 and the twins differ there.
  for (const korvidan::Layer& layer : document.layers) {
    if (layer.handle != common.layer) continue;
    g.emplace_back(8, layer.name);
    break;
  }
  // The size and then the bytes as one long text; dxf_print_configuration() joins the pieces of
  // the DXF side to match.
  if (common.graphic_data) {
    g.emplace_back(92, std::to_string(common.graphic_data->size()));
    g.emplace_back(310, hex_bytes(*common.graphic_data));
  }
  g.emplace_back(100, "CAcLayoutPrintConfig");
  g.emplace_back(93, std::to_string(second));

  out.dwg_only.push_back(DumpField{"dwg.first_number", std::to_string(first), first, false});
  // The bits after the numbers, to the end of the data part: as bytes (the last one filled from its
  // high bit) and their number.
  const auto end = static_cast<uint64_t>(std::max<int64_t>(record.data_end, 0));
  // Compared before subtracting, since an unsigned difference would wrap if the reader already
  // stands past the end. With the reader at bit 100 and the end at 113 there are 13 bits, which
  // take (13 + 7) / 8 = 2 bytes.
  const uint64_t bits = end > record.data.bit_position() ? end - record.data.bit_position() : 0;
  std::vector<uint8_t> rest((bits + 7) / 8);
  for (uint64_t i = 0; i < bits; ++i) {
    // Each bit is read whether set or not, as reading moves the position on. Bit 0 sets 0x80 of
    // the first byte, and bit 9 sets 0x80 >> 1 = 0x40 of the second.
    if (record.data.read_bit()) rest[i / 8] = static_cast<uint8_t>(rest[i / 8] | (0x80u >> (i % 8)));
  }
  // The number of bits is part of the text because the bytes alone do not tell it: 13 bits and 16
  // bits both fill two bytes.
  out.dwg_only.push_back(
      DumpField{"dwg.rest", hex_bytes(rest) + " (" + std::to_string(bits) + " bits)", std::nullopt, false});
  return out;
}

// The groups of the DXF read as they compare: the numbers of the integer groups without the spaces
// that right-align them, and the graphics in one group.
Groups dxf_print_configuration(const Groups& groups) {
  Groups out;
  for (const auto& [code, value] : groups) {
    // Only neighbouring 310 groups are joined: "0A1B" followed by "2C" becomes "0A1B2C", while a
    // 310 after some other group starts a new one.
    if (code == 310 && !out.empty() && out.back().first == 310) {
      out.back().second += value;
      continue;
    }
    std::string text = value;
    // Limited to the integer codes 90 to 99, so that a text such as a layer name keeps its leading
    // spaces. A right-aligned "     5" becomes "5", and a value of spaces alone becomes empty.
    if (code >= 90 && code <= 99) {
      const auto first = text.find_first_not_of(' ');
      text = first == std::string::npos ? std::string() : text.substr(first);
    }
    out.emplace_back(code, std::move(text));
  }
  return out;
}

// --- The remainder -------------------------------------------------------------------------------

// Whether a field of the dump holds a value: not a list's length or a variant's choice, and not 0,
// false, an empty text, none or no bytes.
bool holds_value(const DumpField& field) {
  const std::string_view v = field.value;
  // Lists and variants emptied in place keep their length or choice, so these lines say nothing
  // about a value that was left behind.
  if (v.ends_with(" items") || v.starts_with("alternative ")) return false;
  // These are the texts of what take() leaves. A DWG field that was 0 or false to begin with looks
  // the same, so an unconverted field is reported only when it holds something else.
  return v != "0" && v != "false" && v != "\"\"" && v != "none" && v != "-" && v != "[]";
}

// Matches whole path steps and not mere prefixes: the part "record" covers "record",
// "record.value" and "record[0]", but not "record_count". The sizes are compared first, so the
// character after the part is read only where there is one.
bool under(std::string_view path, std::string_view part) {
  return path.starts_with(part) && (path.size() == part.size() || path[part.size()] == '.' ||
                                    path[part.size()] == '<' || path[part.size()] == '[');
}

// The fields of the converted record, then those of what the conversion left of the DWG form (the
// record `rest`) below one of `dwg_parts` that hold a value.
RecordFields with_remainder(const korvidan::Object& converted, const korvidan::Object& rest,
                            std::initializer_list<std::string_view> dwg_parts) {
  // All fields of the converted record are kept, zeros included, since the DXF side lists its own
  // in the same way; only the remainder is filtered.
  RecordFields out = object_fields(converted);
  for (DumpField& field : object_fields(rest).fields) {
    if (!holds_value(field)) continue;
    for (const std::string_view part : dwg_parts) {
      if (under(field.path, part)) {
        out.fields.push_back(std::move(field));
        // One match is enough. Going on would add the field again for a second part that covers
        // it, and by now it has been moved from.
        break;
      }
    }
  }
  return out;
}

}  // namespace twin_forms_detail

// Each branch asks for an object that has its DWG form and not yet its DXF form, so objects from a
// DXF read go straight to the plain dump. `document` may be null; it is used only to find the
// layer name of a print configuration.
RecordFields twin_object_fields(const korvidan::Object& object, const korvidan::Document* document) {
  using namespace twin_forms_detail;  // NOLINT(google-build-using-namespace): this function's own helpers
  if (const auto* u = object.get_if<korvidan::UnknownObject>(); u && u->name == kPrintConfiguration) {
    // A fresh object with just the name, handle and owner, so that the raw record bytes stay out
    // of the dump and both reads end up with the same members.
    korvidan::UnknownObject form;
    form.name = u->name;
    form.handle = u->handle;
    form.owner = u->owner;
    if (u->pairs) {
      form.pairs = dxf_print_configuration(*u->pairs);
      return object_fields(korvidan::Object(std::move(form)));
    }
    // Without a document, or when the record cannot be framed again, no branch further down
    // applies either, and the object is dumped with its bytes as they are.
    if (u->dwg_record && document != nullptr) {
      if (std::optional<PrintConfiguration> read = dwg_print_configuration(*u->dwg_record, *document)) {
        form.pairs = std::move(read->groups);
        RecordFields out = object_fields(korvidan::Object(std::move(form)));
        for (DumpField& field : read->dwg_only) out.fields.push_back(std::move(field));
        return out;
      }
    }
  }
  if (const auto* a = object.get_if<korvidan::AssociativeObject>(); a && a->dwg && !a->record) {
    // The conversion empties what it works on, so it gets a copy. `object` stays whole for the
    // plain dump at the end, should there be no conversion for the kind.
    korvidan::AssociativeObject rest = *a;
    if (std::optional<da::AssocObjectRecord> record = assoc_record(rest.handle, *rest.dwg)) {
      korvidan::AssociativeObject converted{.handle = a->handle, .record = korvidan::Box(std::move(*record))};
      return with_remainder(korvidan::Object(std::move(converted)), korvidan::Object(std::move(rest)),
                            {"dwg"});
    }
  }
  if (const auto* e = object.get_if<korvidan::ExtendedObject>(); e && e->record && !e->render) {
    korvidan::ExtendedObject rest = *e;
    if (std::optional<dob::RenderViewKind> kind = render_kind(rest.record->value)) {
      korvidan::ExtendedObject converted{
          .handle = e->handle, .owner = e->owner, .xdictionary = e->xdictionary, .reactors = e->reactors};
      // The DXF form holds the handle, owner, reactors and extension dictionary twice, on the
      // object and inside its render part, so both are filled from the original.
      converted.render.emplace(dob::RenderViewObject{.xdictionary_handle = e->xdictionary,
                                                     .kind = std::move(*kind),
                                                     .reactor_handles = e->reactors,
                                                     .handle = e->handle,
                                                     .owner_handle = e->owner});
      return with_remainder(korvidan::Object(std::move(converted)), korvidan::Object(std::move(rest)),
                            {"record"});
    }
  }
  if (const auto* i = object.get_if<korvidan::IndexObject>(); i && i->record && !i->dxf) {
    korvidan::IndexObject rest = *i;
    if (std::optional<dob::SupportObjectData> data = support_data(rest.record->value)) {
      korvidan::IndexObject converted{.handle = i->handle,
                                      .owner = i->owner,
                                      .xdictionary = i->xdictionary,
                                      .reactors = i->reactors,
                                      .kind = i->kind};
      // The kind on the outer object is copied from the DWG read, while the one inside the DXF
      // part is set by support_data() from the record's own alternative.
      converted.dxf.emplace(std::move(*data));
      return with_remainder(korvidan::Object(std::move(converted)), korvidan::Object(std::move(rest)),
                            {"record"});
    }
  }
  if (const auto* d = object.get_if<korvidan::DynamicBlockObject>();
      d && !d->record && (d->dynamic_block || d->solid_history)) {
    korvidan::DynamicBlockObject rest = *d;
    // The condition above makes sure that one of the two is present, so the solid history can be
    // read without a further test when there is no dynamic block.
    std::optional<DynamicBlockForm> form = rest.dynamic_block ? dynamic_block_form(rest.dynamic_block->value)
                                                              : solid_history_form(rest.solid_history->value);
    if (form) {
      korvidan::DynamicBlockObject converted{.handle = d->handle,
                                             .owner = d->owner,
                                             .xdictionary = d->xdictionary,
                                             .reactors = d->reactors,
                                             .dxf_name = d->dxf_name,
                                             .block_representation = d->block_representation};
      // The subclass marker is the one common member taken from the copy and not copied from the
      // original: the DWG form calls it the class name, and emptying it keeps it from being listed
      // again below.
      converted.record.emplace(dd::DynamicBlockRecord{.name = d->dxf_name,
                                                      .subclass_marker = take(rest.class_name),
                                                      .handle = d->handle,
                                                      .owner_handle = d->owner,
                                                      .reactors = d->reactors,
                                                      .xdictionary = d->xdictionary,
                                                      .kind = form->kind,
                                                      .data = std::move(form->data)});
      return with_remainder(korvidan::Object(std::move(converted)), korvidan::Object(std::move(rest)),
                            {"class_name", "dynamic_block", "solid_history"});
    }
  }
  if (const auto* c = object.get_if<korvidan::DecodedContextData>()) {
    korvidan::DecodedContextData rest = *c;
    // The context data is the object itself and not a part of one, so the converted object is of
    // another kind altogether, and the leftovers are searched for under the names of its own
    // members.
    if (std::optional<korvidan::ObjectContextData> in_dxf = context_data(rest)) {
      return with_remainder(korvidan::Object(std::move(*in_dxf)), korvidan::Object(std::move(rest)),
                            {"version", "is_default", "scale", "fields", "multileader"});
    }
  }
  // Reached by objects from a DXF read, kinds without a conversion, and records whose conversion
  // gave none; they are compared in the form they were read in.
  return object_fields(object);
}

}  // namespace orvane::testing
