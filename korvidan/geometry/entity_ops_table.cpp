// The operation table of every entity kind: the accessors of the records with the geometry slots
// of this folder. It is defined here, above the entity records, because the geometry operations it
// binds are written against them.

#include "korvidan/entities/entity_ops.h"

#include <array>
#include <utility>

#include "korvidan/geometry/entity_geometry_slots.h"
#include "korvidan/support/internal_failure.h"

namespace korvidan {

namespace {

// The fixed DXF type names, by kind index. Dimension, Insert and Underlay choose theirs. The array
// takes its size from its rows, so that a kind without a row fails the check below instead of
// getting an empty name.
// clang-format off
constexpr std::string_view kTypeNames[] = {
    "POINT",          "LINE",        "CIRCLE",     "ARC",         "ELLIPSE",   "POLYLINE",   "POLYLINE",
    "POLYLINE",       "LWPOLYLINE",  "TEXT",       "MTEXT",       "SPLINE",    "HELIX",      "DIMENSION",
    "HATCH",          "SOLID",       "3DFACE",     "INSERT",      "BLOCK",     "ENDBLK",     "RAY",
    "XLINE",          "VIEWPORT",    "ATTDEF",     "ATTRIB",      "LEADER",    "MULTILEADER", "MLINE",
    "MESH",           "IMAGE",       "3DSOLID",    "REGION",      "BODY",      "SURFACE",    "ACAD_TABLE",
    "TOLERANCE",      "POLYLINE",    "WIPEOUT",    "SHAPE",       "PDFUNDERLAY", "SEQEND",   "OLE2FRAME",
    "POLYLINE",       "LIGHT",       "SECTIONLINE", "DRAWINGVIEW", "EXTENDED_ENTITY", "UNKNOWN",
};
// clang-format on
static_assert(std::size(kTypeNames) == kEntityKindCount, "one DXF type name per entity kind");

constexpr std::array<std::string_view, 9> kDimensionTypeNames = {
    "DIMENSION_ALIGNED",  "DIMENSION_LINEAR",        "DIMENSION_RADIUS",
    "DIMENSION_DIAMETER", "DIMENSION_ANGULAR_2LINE", "DIMENSION_ANGULAR_3POINT",
    "DIMENSION_ORDINATE", "ARC_DIMENSION",           "LARGE_RADIAL_DIMENSION",
};

// The record of kind I inside an entity; the table of kind I is only ever handed such entities.
template <std::size_t I>
const auto& record_of(const Entity& entity) {
  const auto* record = entity.get_if<I>();
  check_internal(record != nullptr, "entity operation applied to an entity of another kind");
  return *record;
}

template <std::size_t I>
auto& record_of(Entity& entity) {
  auto* record = entity.get_if<I>();
  check_internal(record != nullptr, "entity operation applied to an entity of another kind");
  return *record;
}

// Per-kind invisibility: attributes and attribute definitions are also hidden by their own flag.
template <class R>
bool is_invisible_of(const R& record) {
  return common_of(record).invisible;
}
bool is_invisible_of(const Attribute& attribute) {
  return attribute.invisible || attribute.common.invisible;
}
bool is_invisible_of(const AttributeDefinition& definition) {
  return definition.invisible || definition.common.invisible;
}

// Per-kind type names.
template <std::size_t I, class R>
std::string_view entity_type_of(const R&) {
  return kTypeNames[I];
}
template <std::size_t I>
std::string_view entity_type_of(const Dimension& dimension) {
  return entity_type(dimension);
}
template <std::size_t I>
std::string_view entity_type_of(const Insert& insert) {
  return entity_type(insert);
}
template <std::size_t I>
std::string_view entity_type_of(const Underlay& underlay) {
  return entity_type(underlay);
}

// The slots of kind I, each reaching the record through record_of<I>.
template <std::size_t I>
struct KindSlots {
  static Handle handle(const Entity& e) { return common_of(record_of<I>(e)).handle; }
  static void set_handle(Entity& e, Handle h) { common_of(record_of<I>(e)).handle = h; }
  static std::string_view layer(const Entity& e) { return common_of(record_of<I>(e)).layer; }
  static void set_layer(Entity& e, std::string name) { common_of(record_of<I>(e)).layer = Name(name); }
  static EntityColor color(const Entity& e) { return common_of(record_of<I>(e)).color; }
  static void set_color(Entity& e, EntityColor c) { common_of(record_of<I>(e)).color = c; }
  static LineWeight line_weight(const Entity& e) { return common_of(record_of<I>(e)).line_weight; }
  static void set_line_weight(Entity& e, LineWeight w) { common_of(record_of<I>(e)).line_weight = w; }
  static uint8_t transparency(const Entity& e) { return common_of(record_of<I>(e)).transparency; }
  static void set_transparency(Entity& e, uint8_t t) { common_of(record_of<I>(e)).transparency = t; }
  static bool is_invisible(const Entity& e) { return is_invisible_of(record_of<I>(e)); }
  static void set_invisible(Entity& e, bool v) { common_of(record_of<I>(e)).invisible = v; }
  static std::string_view entity_type(const Entity& e) { return entity_type_of<I>(record_of<I>(e)); }

  static constexpr EntityOps table() {
    return EntityOps{
        .handle = &handle,
        .set_handle = &set_handle,
        .layer = &layer,
        .set_layer = &set_layer,
        .color = &color,
        .set_color = &set_color,
        .line_weight = &line_weight,
        .set_line_weight = &set_line_weight,
        .transparency = &transparency,
        .set_transparency = &set_transparency,
        .is_invisible = &is_invisible,
        .set_invisible = &set_invisible,
        .bounding_box = &EntityGeometrySlots<I>::bounding_box,
        .translate = &EntityGeometrySlots<I>::translate,
        .entity_type = &entity_type,
        .transform = &EntityGeometrySlots<I>::transform,
        .rotate = &EntityGeometrySlots<I>::rotate,
        .scale = &EntityGeometrySlots<I>::scale,
        .scale_xyz = &EntityGeometrySlots<I>::scale_xyz,
        .scale_about = &EntityGeometrySlots<I>::scale_about,
        .transform_mirrored = &EntityGeometrySlots<I>::transform_mirrored,
        .mirror_x = &EntityGeometrySlots<I>::mirror_x,
        .mirror_y = &EntityGeometrySlots<I>::mirror_y,
        .mirror_z = &EntityGeometrySlots<I>::mirror_z,
        .mirror_about_line = &EntityGeometrySlots<I>::mirror_about_line,
        .mirror_about_plane = &EntityGeometrySlots<I>::mirror_about_plane,
    };
  }
};

template <std::size_t... I>
constexpr std::array<EntityOps, kEntityKindCount> make_tables(std::index_sequence<I...>) {
  return {KindSlots<I>::table()...};
}

constexpr std::array<EntityOps, kEntityKindCount> kEntityOps =
    make_tables(std::make_index_sequence<kEntityKindCount>{});

}  // namespace

std::unexpected<Error> refused_map() {
  return std::unexpected(
      Error::other("the map holds a value that is not finite; the entity is left as it was"));
}

const EntityOps& entity_ops(EntityKind kind) {
  const std::size_t index = kind_index(kind);
  check_internal(index < kEntityOps.size(), "entity kind out of range");
  return kEntityOps[index];
}

std::string_view entity_type(const Dimension& dimension) {
  return kDimensionTypeNames[static_cast<std::size_t>(dimension.kind())];
}

std::string_view entity_type(const Insert& insert) {
  return insert.column_count > 1 || insert.row_count > 1 || insert.is_minsert ? "MINSERT" : "INSERT";
}

std::string_view entity_type(const Underlay& underlay) {
  switch (underlay.kind) {
    case UnderlayKind::Dwf:
      return "DWFUNDERLAY";
    case UnderlayKind::Dgn:
      return "DGNUNDERLAY";
    case UnderlayKind::Pdf:
      break;
  }
  return "PDFUNDERLAY";  // PDF, and any kind number a damaged file could leave
}

}  // namespace korvidan
