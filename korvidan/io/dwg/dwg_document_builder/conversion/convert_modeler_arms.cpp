// The arms of the entity path for the modeler entities (REGION, 3DSOLID, BODY) and the surfaces.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "korvidan/acis/acis_queries.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion/entity_arms.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion_helpers.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/modeler_geometry.h"

namespace korvidan {
namespace {

namespace rd = object_reader;

// The modeler record's ACIS data with the values of the record that are kept as read.
AcisData modeler_acis(rd::ModelerGeometryData& data) {
  AcisData acis = std::move(data.acis);
  if (data.format_version != 0) acis.format_version = static_cast<uint8_t>(data.format_version);
  acis.acis_empty = data.acis_empty;
  acis.wireframe_present = data.wireframe_present;
  acis.point_present = data.point_present;
  acis.isoline_count = data.isoline_count;
  acis.end_flag = data.end_flag;
  return acis;
}

// The stored point, unless it is exactly the origin: then the centre of the model's points, else
// the model's translation, else the origin.
Vector3 modeler_reference_point(const Vector3& stored, const AcisData& acis) {
  if (stored.x != 0.0 || stored.y != 0.0 || stored.z != 0.0) return stored;
  if (const std::optional<Vector3> center = acis_points_center(acis)) return *center;
  if (const std::optional<Vector3> translation = acis_translation(acis)) return *translation;
  return Vector3{};
}

// The GUID that a modeler record of R2013 on stores in its tail (a 32-bit, two 16-bit and eight
// single-byte parts, the bytes least significant first), written as DXF writes it in group 2:
// "{7cf5f000-46fc-4a48-beef-14b47a01fb47}".
std::string modeler_guid(const rd::ModelerTailData& tail) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "{";
  const auto put = [&](uint64_t value, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
  };
  put(static_cast<uint32_t>(tail.first_long), 8);
  out += '-';
  put(static_cast<uint16_t>(tail.first_short), 4);
  out += '-';
  put(static_cast<uint16_t>(tail.second_short), 4);
  for (int i = 0; i < 8; ++i) {
    if (i == 0 || i == 2) out += '-';
    put((tail.raw_value >> (8 * i)) & 0xFF, 2);
  }
  out += '}';
  return out;
}

template <class R>
void fill_modeler(R& record, rd::ModelerGeometryData& data) {
  record.acis = modeler_acis(data);
  record.wires = std::move(data.wires);
  record.silhouettes = std::move(data.silhouettes);
  record.reference_point = modeler_reference_point(data.point_of_reference, record.acis);
}

// REGION, 3DSOLID and BODY: one record, three kinds.
void convert_modeler_entity(RecordConversion& c, const EntityCommonData& data, EntityCommon common) {
  const DwgFormatClass format_class = c.format_class();
  rd::ModelerGeometryData modeler =
      rd::read_modeler_geometry(c.record, format_class, c.version(), data.has_binary_data, false);
  Solid3D solid;
  solid.common = std::move(common);
  fill_modeler(solid, modeler);
  if (c.version() >= DwgVersion::AC1027) {
    solid.guid = modeler_guid(modeler.tail);
    // The text is the conversion's own, held to the read's allowance as the record's texts are.
    if (c.record.ledger != nullptr) (void)c.record.ledger->charge(text_heap_bytes(solid.guid));
  }
  // Newer solids, and bodies without data-store bytes, name their history object; regions do not.
  const bool history =
      format_class >= DwgFormatClass::R2007 &&
      (c.code == type_code::kSolid3d || (c.code == type_code::kBody && !data.has_binary_data));
  if (history) solid.history_handle = nonzero_handle(read_handle_ref(c.record));
  switch (c.code) {
    case type_code::kRegion:
      push_entity(c, Entity(std::in_place_index<kind_index(EntityKind::Region)>, std::move(solid)));
      break;
    case type_code::kBody:
      push_entity(c, Entity(std::in_place_index<kind_index(EntityKind::Body)>, std::move(solid)));
      break;
    default:
      push_entity(c, Entity(std::in_place_index<kind_index(EntityKind::Solid3D)>, std::move(solid)));
      break;
  }
}

// The seven surface codes, 0xFFFB SURFACE down to 0xFFF5 NURBSURFACE, give the kinds 0 to 6.
std::optional<SurfaceKind> surface_kind_of_code(InternalTypeCode code) {
  if (code > type_code::kSurface || code < type_code::kNurbSurface) return std::nullopt;
  return static_cast<SurfaceKind>(type_code::kSurface - code);
}

void convert_surface(RecordConversion& c, const EntityCommonData& data, EntityCommon common,
                     SurfaceKind kind) {
  rd::SurfaceData record =
      rd::read_surface(c.record, c.format_class(), c.version(), data.has_binary_data, kind);
  Surface surface(kind);
  surface.common = std::move(common);
  fill_modeler(surface, record.modeler);
  surface.leading_value = record.surface_version;
  surface.u_isolines = record.u_isolines;
  surface.v_isolines = record.v_isolines;
  if (record.parameters.index() != 0) surface.parameters = std::move(record.parameters);
  // The modeler part is a solid's: newer surfaces name their history object.
  if (c.format_class() >= DwgFormatClass::R2007)
    surface.history_handle = nonzero_handle(read_handle_ref(c.record));
  push_entity(c, Entity(std::move(surface)));
}

}  // namespace

bool convert_modeler_arm(RecordConversion& c, const EntityCommonData& data, EntityCommon& common) {
  switch (c.code) {
    case type_code::kRegion:
    case type_code::kSolid3d:
    case type_code::kBody:
      convert_modeler_entity(c, data, std::move(common));
      return true;
    default:
      break;
  }
  if (const std::optional<SurfaceKind> kind = surface_kind_of_code(c.code)) {
    convert_surface(c, data, std::move(common), *kind);
    return true;
  }
  return false;
}

}  // namespace korvidan
