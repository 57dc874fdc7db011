// The solid-history reader: the node header, the parts of each node kind and the history object.

#include "korvidan/io/dwg/class_object_readers/solid_history_objects.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "korvidan/io/dwg/class_object_readers/class_fields.h"
#include "korvidan/io/dwg/class_object_readers/dynamic_block_parts.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/modeler_geometry.h"
#include "korvidan/io/dwg/embedded_entity.h"

namespace korvidan::dwg_class {

namespace sh = solid_history;

namespace {

// Decodes one solid-history record, chosen by class name, into the struct of its kind.
// read_solid_history_object looks the name up before touching the record, reads the history object
// itself, and sends the other fifteen kinds to read_history_node. That function reads the common
// header, then the node class and the parts of the kind. Extrusion and Sweep share a sweep part
// that has two layouts: one is tried on a copy of the reader, and the other is read only if the
// trial fails. Position is held by the record, so the order of the calls is the order of the
// fields.
enum class HistoryKind : uint8_t {
  Box,
  Wedge,
  Cylinder,
  Cone,
  Sphere,
  Torus,
  Pyramid,
  Boolean,
  Fillet,
  Chamfer,
  Extrusion,
  Sweep,
  Revolve,
  Loft,
  Brep,
  History,
};

struct HistoryName {
  std::string_view name;
  HistoryKind kind;
};

// Rows run from the shortest name to the longest, but the lookup does not depend on that. A new
// class needs an enumerator, a row here and a case in read_history_node, whose default would
// otherwise read it as a Brep.
constexpr auto kHistoryNames = std::to_array<HistoryName>({
    {"ACSH_BOX_CLASS", HistoryKind::Box},
    {"ACSH_CONE_CLASS", HistoryKind::Cone},
    {"ACSH_BREP_CLASS", HistoryKind::Brep},
    {"ACSH_LOFT_CLASS", HistoryKind::Loft},
    {"ACSH_WEDGE_CLASS", HistoryKind::Wedge},
    {"ACSH_TORUS_CLASS", HistoryKind::Torus},
    {"ACSH_SWEEP_CLASS", HistoryKind::Sweep},
    {"ACSH_SPHERE_CLASS", HistoryKind::Sphere},
    {"ACSH_FILLET_CLASS", HistoryKind::Fillet},
    {"ACSH_HISTORY_CLASS", HistoryKind::History},
    {"ACSH_PYRAMID_CLASS", HistoryKind::Pyramid},
    {"ACSH_BOOLEAN_CLASS", HistoryKind::Boolean},
    {"ACSH_CHAMFER_CLASS", HistoryKind::Chamfer},
    {"ACSH_REVOLVE_CLASS", HistoryKind::Revolve},
    {"ACSH_CYLINDER_CLASS", HistoryKind::Cylinder},
    {"ACSH_EXTRUSION_CLASS", HistoryKind::Extrusion},
});

// A linear search for an exact, case-sensitive match; an unknown or empty name gives none.
std::optional<HistoryKind> history_kind_of(std::string_view name) {
  for (const HistoryName& row : kHistoryNames) {
    if (row.name.size() == name.size() && row.name == name) return row.kind;
  }
  return std::nullopt;
}

// N fixes how many BD values are consumed, as no count is stored before them. Once the record has
// run out the remaining elements are zero.
template <std::size_t N>
std::array<double, N> history_doubles(ClassFields& f) {
  std::array<double, N> out{};
  for (double& v : out) v = f.bd();
  return out;
}

HistoryNodeHeader history_node_header(ClassFields& f) {
  HistoryNodeHeader out;
  out.expression = dyn_eval_expr(f);
  // BL values are signed, and the cast keeps their bits: a stored -1 becomes 4294967295. The same
  // holds for the other unsigned numbers taken from f.bl() here.
  out.node_major = static_cast<uint32_t>(f.bl());
  out.node_minor = static_cast<uint32_t>(f.bl());
  // The sixteen values stay in stored order; nothing here decides which are rows and which are
  // columns.
  out.transform = history_doubles<16>(f);
  out.color = f.cmc();
  out.node_long = static_cast<uint32_t>(f.bl());
  out.node_handle = f.h();
  return out;
}

// A second pair of version numbers, separate from node_major and node_minor in the header, and
// read right after it.
sh::NodeClass history_node_class(ClassFields& f) {
  sh::NodeClass out;
  out.class_major = static_cast<uint32_t>(f.bl());
  out.class_minor = static_cast<uint32_t>(f.bl());
  return out;
}

// A type code, a byte size (negative as 0) and the entity. The entity reader copies only the bytes
// the stream still holds and stands at its end when the size runs past it. A type
// code outside 16 bits names no entity kind and gives none.
std::optional<HistoryEntity> history_entity(ClassFields& f) {
  const int32_t type = f.bl();
  const uint32_t size = f.count();
  // The range test comes before the narrowing because the cast alone would wrap: 65546 would turn
  // into 10 and select an unrelated entity kind. With the test, both 65546 and -1 become 0.
  const uint16_t type_code = (type >= 0 && type <= 0xFFFF) ? static_cast<uint16_t>(type) : 0;
  // Called for type code 0 too, with the size still passed. Returning early would leave the stream
  // standing before the entity's bytes, and the next field would be read from them.
  std::optional<EmbeddedEntity> entity =
      read_embedded_entity(f.record(), type_code, size, f.format_class(), f.version());
  if (!entity) return std::nullopt;
  return HistoryEntity{std::move(*entity)};
}

std::vector<HistoryEntity> history_entity_list(ClassFields& f) {
  std::vector<HistoryEntity> out;
  for (ClassEntries e = f.entries(f.count(), kDataStream, out); e.next();) {
    // An entry that gives no entity is left out while the loop goes on, so the list can be shorter
    // than the stored count and an index in it need not be the entry's position in the record.
    if (std::optional<HistoryEntity> entity = history_entity(f)) out.push_back(std::move(*entity));
  }
  return out;
}

std::vector<uint32_t> history_ids(ClassFields& f) {
  std::vector<uint32_t> out;
  for (ClassEntries e = f.entries(f.count(), kDataStream, out); e.next();) {
    out.push_back(static_cast<uint32_t>(f.bl()));
  }
  return out;
}

// The count is a parameter because in the fillet record two counts stand together before either of
// their lists.
std::vector<double> history_values(ClassFields& f, uint32_t count) {
  std::vector<double> out;
  for (ClassEntries e = f.entries(count, kDataStream, out); e.next();) out.push_back(f.bd());
  return out;
}

// An embedded entity stored as a type code, a size in bits and those bits; kept only when it
// decodes to one of the entity kinds (not to undecoded bits).
std::optional<HistoryEntity> history_entity_in_bits(ClassFields& f) {
  const int32_t type = f.bl();
  const uint64_t bits = f.count();
  // Type 0 and an empty entity are refused here, where history_entity would still call the entity
  // reader. Returning without skipping the bits does no harm, since the caller works on a copy and
  // drops it.
  if (type <= 0 || type > 0xFFFF || bits == 0) return std::nullopt;
  std::optional<EmbeddedEntity> entity =
      read_embedded_entity_bits(f.record(), static_cast<uint16_t>(type), bits, f.format_class(), f.version());
  // Undecoded bits count as a failure because this result is evidence for the layout: accepting
  // them would let nearly any type code pass.
  if (!entity || std::holds_alternative<UndecodedEntity>(*entity)) return std::nullopt;
  return HistoryEntity{std::move(*entity)};
}

// The sweep part as some drawings lay it out after its direction: the six options, a flag, two
// 16-bit option values, five flags, the last vector, the two transforms, and then the profile and
// the path, each a type code, a size in bits and that many bits, the path ending the data part.
// Taken only when the record clearly has it: both entities decode and the path ends on the last
// bit of the data part. Otherwise nothing is read and the part is read in its own order.
bool history_sweep_part_entities_last(ClassFields& f, sh::SweepPart& out) {
  // All trial reads advance this copy. The early returns below therefore need no rewind, and f
  // still stands just after the direction.
  ObjectRecordReader trial = f.record();
  ClassFields t(trial, f.version(), f.format_class());
  sh::SweepPart part;
  // The caller has already read these two fields. They are copied because the whole part replaces
  // out on success.
  part.node_class = out.node_class;
  part.direction = out.direction;
  part.options = history_doubles<6>(t);
  // The flags are split in this layout: the first stands before the two option values and the
  // others after them.
  part.option_flags[0] = t.b();
  // Stored as BS here but as one byte in the other layout; the cast keeps the low eight bits, so
  // 258 would become 2.
  part.first_option_byte = static_cast<uint8_t>(t.bs());
  part.second_option_byte = static_cast<uint8_t>(t.bs());
  for (std::size_t i = 1; i < part.option_flags.size(); ++i) part.option_flags[i] = t.b();
  part.last_vector = t.bd3();
  part.profile_transform = history_doubles<16>(t);
  part.path_transform = history_doubles<16>(t);
  part.profile = history_entity_in_bits(t);
  if (!part.profile) return false;
  part.path = history_entity_in_bits(t);
  if (!part.path) return false;
  // Two entities that decode could still be chance, so the path must also end exactly on the last
  // bit; a single bit left over rejects this layout.
  if (!t.at_data_part_end()) return false;
  // The record takes over the copy's position together with the result. Without this the caller
  // would return a full part while the record still stood before it.
  f.record() = std::move(trial);
  out = std::move(part);
  return true;
}

// The node class and direction are common to both layouts and must be in out before the trial,
// which copies them from there.
sh::SweepPart history_sweep_part(ClassFields& f) {
  sh::SweepPart out;
  out.node_class = history_node_class(f);
  out.direction = f.bd3();
  if (history_sweep_part_entities_last(f, out)) return out;
  // In this order the entities come first and their sizes are in bytes, not bits. Either may be
  // none, and the fields after them are read all the same.
  out.profile = history_entity(f);
  out.path = history_entity(f);
  out.options = history_doubles<6>(f);
  out.profile_transform = history_doubles<16>(f);
  out.path_transform = history_doubles<16>(f);
  out.first_option_byte = f.rc();
  out.second_option_byte = f.rc();
  for (bool& flag : out.option_flags) flag = f.b();
  out.last_vector = f.bd3();
  return out;
}

SolidHistoryKinds read_history_node(ClassFields& f, HistoryKind kind) {
  // Read before the switch because each node kind starts with it.
  HistoryNodeHeader header = history_node_header(f);
  switch (kind) {
    case HistoryKind::Box: {
      // The header was read above and is only moved here, so the node class is the next thing
      // taken from the stream, followed by the dimensions.
      sh::Box out{std::move(header), history_node_class(f), {}};
      out.dimensions = history_doubles<3>(f);
      return out;
    }
    case HistoryKind::Wedge: {
      sh::Wedge out{std::move(header), history_node_class(f), {}};
      out.dimensions = history_doubles<3>(f);
      return out;
    }
    case HistoryKind::Cylinder: {
      sh::Cylinder out{std::move(header), history_node_class(f), {}};
      out.dimensions = history_doubles<4>(f);
      return out;
    }
    case HistoryKind::Cone: {
      sh::Cone out{std::move(header), history_node_class(f), {}};
      out.dimensions = history_doubles<4>(f);
      return out;
    }
    case HistoryKind::Sphere: {
      sh::Sphere out{std::move(header), history_node_class(f), 0};
      out.radius = f.bd();
      return out;
    }
    case HistoryKind::Torus: {
      sh::Torus out{std::move(header), history_node_class(f), {}};
      out.dimensions = history_doubles<2>(f);
      return out;
    }
    case HistoryKind::Pyramid: {
      sh::Pyramid out;
      out.header = std::move(header);
      out.node_class = history_node_class(f);
      out.first_dimension = f.bd();
      // The side count lies between the first and second dimensions, so the three cannot be read
      // as one run of doubles.
      out.side_count = static_cast<uint32_t>(f.bl());
      out.second_dimension = f.bd();
      out.third_dimension = f.bd();
      return out;
    }
    case HistoryKind::Boolean: {
      sh::Boolean out;
      out.header = std::move(header);
      out.node_class = history_node_class(f);
      out.operation = f.rc();
      // The operands are plain 32-bit numbers here, not handles.
      out.first_operand = static_cast<uint32_t>(f.bl());
      out.second_operand = static_cast<uint32_t>(f.bl());
      return out;
    }
    case HistoryKind::Fillet: {
      sh::Fillet out;
      out.header = std::move(header);
      out.node_class = history_node_class(f);
      out.fillet_value = static_cast<uint32_t>(f.bl());
      out.edge_ids = history_ids(f);
      out.first_values = history_values(f, f.count());
      // The two counts come in the opposite order to their lists. With 2 and then 3 stored, the
      // next three doubles go to second_values and the two after them to third_values; swapping
      // the calls would mix the lists whenever the counts differ.
      const uint32_t count_a = f.count();
      const uint32_t count_b = f.count();
      out.second_values = history_values(f, count_b);
      out.third_values = history_values(f, count_a);
      return out;
    }
    case HistoryKind::Chamfer: {
      sh::Chamfer out;
      out.header = std::move(header);
      out.node_class = history_node_class(f);
      out.chamfer_value = static_cast<uint32_t>(f.bl());
      out.first_distance = f.bd();
      out.second_distance = f.bd();
      out.edge_ids = history_ids(f);
      out.trailing_value = static_cast<uint32_t>(f.bl());
      return out;
    }
    case HistoryKind::Extrusion:
      return sh::Extrusion{std::move(header), history_sweep_part(f)};
    case HistoryKind::Sweep:
      return sh::Sweep{std::move(header), history_sweep_part(f)};
    case HistoryKind::Revolve: {
      sh::Revolve out;
      out.header = std::move(header);
      out.node_class = history_node_class(f);
      out.axis_point = f.bd3();
      // Two RD values, unlike the BD values around them; reading them as BD would shift the rest
      // of the record.
      const Vector2 axis = f.rd2();
      out.axis_values = {axis.x, axis.y};
      out.values = history_doubles<6>(f);
      out.first_flag = f.b();
      out.second_flag = f.b();
      out.profile = history_entity(f);
      return out;
    }
    case HistoryKind::Loft: {
      sh::Loft out;
      out.header = std::move(header);
      out.node_class = history_node_class(f);
      // Each list starts with its own count, so the guides can be found only after the cross
      // sections have been read.
      out.cross_sections = history_entity_list(f);
      out.guides = history_entity_list(f);
      return out;
    }
    // Meant for Brep alone: the History kind is handled by the caller and does not get here.
    default: {
      sh::Brep out;
      out.header = std::move(header);
      out.node_class = history_node_class(f);
      out.geometry =
          object_reader::read_modeler_geometry(f.record(), f.format_class(), f.version(), false, false);
      return out;
    }
  }
}

}  // namespace

std::optional<SolidHistoryData> read_solid_history_object(ObjectRecordReader& record,
                                                          std::string_view class_name,
                                                          DwgFormatClass format_class, DwgVersion version) {
  // The lookup comes first so that on an unknown name the record is returned unread and can be
  // offered to another reader.
  const std::optional<HistoryKind> kind = history_kind_of(class_name);
  if (!kind) return std::nullopt;
  ClassFields f(record, version, format_class);
  // The history object has no node header, so it must branch off before read_history_node, which
  // would take its first fields for one.
  if (*kind == HistoryKind::History) {
    sh::History out;
    out.history_major = static_cast<uint32_t>(f.bl());
    out.history_minor = static_cast<uint32_t>(f.bl());
    out.history_handle = f.h();
    out.trailing_value = static_cast<uint32_t>(f.bl());
    out.first_flag = f.b();
    out.second_flag = f.b();
    return SolidHistoryData{std::move(out)};
  }
  return SolidHistoryData{read_history_node(f, *kind)};
}

}  // namespace korvidan::dwg_class
