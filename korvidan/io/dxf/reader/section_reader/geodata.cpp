// The GEODATA reader: reference points, directions and scales, the coordinate-system texts, the
// mesh of corresponding points with its faces, and the civil-engineering block.
#include <optional>
#include <string>
#include <utility>

#include "korvidan/io/dxf/reader/section_reader/shading_objects.h"
#include "korvidan/support/hex_values.h"

namespace korvidan {
namespace {

// A real number, or the field unchanged.
void geo_real_kept(const CodePair& pair, double& field) {
  if (const std::optional<double> value = pair.real_value()) field = *value;
}

// A real number, or 0.0.
void geo_real_zeroed(const CodePair& pair, double& field) {
  field = pair.real_value().value_or(0.0);
}

// Unlike the kept reals, an unreadable flag overwrites the field with false.
bool geo_flag(const CodePair& pair) {
  return pair.boolean_value().value_or(false);
}

// What must be remembered from one pair to the next, since a code's meaning depends on what came
// before it. `geo` takes only the handle here; everything else gathers in `data`, which
// read_geodata attaches at the end.
struct GeoDataState {
  GeoData geo;
  DxfGeoData data;
  // True between the CIVIL3D begin and end marks. It decides whether codes such as 14 and 24
  // belong to the civil block or to the mesh.
  bool civil = false;
  bool owner_seen = false;
  std::string last_102;
  // A mesh point arrives as four groups, so its first three numbers wait here, each with a flag
  // telling whether it was read.
  double mesh[3] = {};
  bool mesh_valid[3] = {};
  int32_t face[2] = {};
  bool face_valid[2] = {};

  // An unreadable number clears its flag, which makes group 24 drop the whole point. The old
  // number stays in the slot but isn't used while the flag is off.
  void pending_mesh(int index, const CodePair& pair) {
    const std::optional<double> value = pair.real_value();
    mesh_valid[index] = value.has_value();
    if (value) mesh[index] = *value;
  }

  // Does for the first two indices of a face what pending_mesh does for a point; group 99
  // completes the face.
  void pending_face(int index, const CodePair& pair) {
    const std::optional<int32_t> value = pair.int32_value();
    face_valid[index] = value.has_value();
    if (value) face[index] = *value;
  }

  // Index of a civil real group among 14, 24, 15, 25, 16, 26, 17, 27, 54, 140; -1 for others.
  static int civil_real_index(int32_t code) {
    // The position in this table is the index into data.civil.reals, so reordering it would move
    // the stored values. Code 14 goes to 0, 25 to 3 and 140 to 9.
    static constexpr int32_t kCodes[10] = {14, 24, 15, 25, 16, 26, 17, 27, 54, 140};
    for (int index = 0; index < 10; ++index)
      if (kCodes[index] == code) return index;
    return -1;
  }

  void apply(const CodePair& pair) {
    if (civil) {
      // This must come before the switch, where 14 and 24 are mesh codes. Inside the civil block a
      // 24 sets reals[1]; without the early return it would also try to complete a mesh point.
      if (const int index = civil_real_index(pair.code); index >= 0) {
        geo_real_zeroed(pair, data.civil.reals[static_cast<std::size_t>(index)]);
        return;
      }
    }
    switch (pair.code) {
      case 3:
        if (pair.value == "CIVIL3D_DATA_BEGIN") {
          // Stays true after the end mark, as a record that the block was there, while `civil`
          // follows the current position only.
          data.civil_data_present = true;
          civil = true;
        }
        break;
      case 4:
        if (pair.value == "CIVIL3D_DATA_END") civil = false;
        break;
      case 5:
        if (geo.handle == 0) geo.handle = parse_handle_hex(pair.value);
        break;
      case 10:
        geo_real_kept(pair, data.design_point.x);
        break;
      case 20:
        geo_real_kept(pair, data.design_point.y);
        break;
      case 30:
        geo_real_kept(pair, data.design_point.z);
        break;
      case 11:
        geo_real_kept(pair, data.reference_point.x);
        break;
      case 21:
        geo_real_kept(pair, data.reference_point.y);
        break;
      case 31:
        geo_real_kept(pair, data.reference_point.z);
        break;
      case 12:
        geo_real_kept(pair, data.north_direction.x);
        break;
      case 22:
        geo_real_kept(pair, data.north_direction.y);
        break;
      case 210:
        geo_real_kept(pair, data.up_direction.x);
        break;
      case 220:
        geo_real_kept(pair, data.up_direction.y);
        break;
      case 230:
        geo_real_kept(pair, data.up_direction.z);
        break;
      case 40:
        geo_real_kept(pair, data.horizontal_unit_scale);
        break;
      case 41:
        geo_real_kept(pair, data.vertical_unit_scale);
        break;
      case 141:
        geo_real_kept(pair, data.scales[0]);
        break;
      case 142:
        geo_real_kept(pair, data.scales[1]);
        break;
      case 143:
        geo_real_kept(pair, data.scales[2]);
        break;
      case 13:
        pending_mesh(0, pair);
        break;
      case 23:
        pending_mesh(1, pair);
        break;
      case 14:
        pending_mesh(2, pair);
        break;
      case 24:
        // Group 24 is the last of the four and completes the point: 13 = 1, 23 = 2, 14 = 3 and 24
        // = 4 add {1, 2, 3, 4}. If one of them is missing or unreadable, nothing is added.
        if (const std::optional<double> value = pair.real_value();
            value && mesh_valid[0] && mesh_valid[1] && mesh_valid[2])
          data.mesh_points.push_back({mesh[0], mesh[1], mesh[2], *value});
        // Cleared even when the point was dropped, so numbers left from one point can't be mixed
        // into the next.
        mesh_valid[0] = mesh_valid[1] = mesh_valid[2] = false;
        break;
      case 93:
        // Outside the civil block 93 is ignored, as are 94, 292 and 293. Inside it an unreadable
        // number becomes 0.
        if (civil) data.civil.value_93 = pair.int32_value().value_or(0);
        break;
      case 94:
        if (civil) data.civil.value_94 = pair.int32_value().value_or(0);
        break;
      case 292:
        if (civil) data.civil.value_292 = geo_flag(pair);
        break;
      case 293:
        if (civil) data.civil.value_293 = geo_flag(pair);
        break;
      case 294:
        data.value_294 = geo_flag(pair);
        break;
      case 70:
        if (const std::optional<int16_t> value = pair.int16_value()) data.coordinate_type = *value;
        break;
      case 90:
        if (const std::optional<int32_t> value = pair.int32_value()) data.version = *value;
        break;
      case 91:
      case 92:
      case 95:
        if (const std::optional<int32_t> value = pair.int32_value())
          data.values[pair.code == 91 ? 0 : pair.code == 92 ? 1 : 2] = *value;
        break;
      case 97:
        pending_face(0, pair);
        break;
      case 98:
        pending_face(1, pair);
        break;
      case 99:
        // Three readable indices make a face: 97 = 0, 98 = 1 and 99 = 2 add {0, 1, 2}. The flags
        // are then cleared as for mesh points.
        if (const std::optional<int32_t> value = pair.int32_value(); value && face_valid[0] && face_valid[1])
          data.mesh_faces.push_back({face[0], face[1], *value});
        face_valid[0] = face_valid[1] = false;
        break;
      case 102:
        last_102.assign(pair.value);
        break;
      case 330:
        // Handles in the reactors group are collected. Of the others the first is the owner, and
        // each later one replaces second_handle, so the last of them stays.
        if (last_102 == "{ACAD_REACTORS") {
          data.reactors.push_back(parse_handle_hex(pair.value));
        } else if (!owner_seen) {
          data.owner = parse_handle_hex(pair.value);
          owner_seen = true;
        } else {
          data.second_handle = parse_handle_hex(pair.value);
        }
        break;
      case 360:
        if (last_102 == "{ACAD_XDICTIONARY") data.xdictionary = parse_handle_hex(pair.value);
        break;
      case 301:
        // A long definition is written as 303 pieces with its last piece in 301: every piece joins
        // the definition in file order.
        data.coordinate_system_definition.append(pair.value);
        break;
      case 303:
        // The meaning of 303 depends on the version, so group 90 has to come before it. In version
        // 1 it is a text of its own, replaced by each new 303; in other versions it is a piece of
        // the definition.
        if (data.version == 1)
          data.text_303.assign(pair.value);
        else
          data.coordinate_system_definition.append(pair.value);
        break;
      case 302:
        data.texts[0].assign(pair.value);
        break;
      case 304:
        data.texts[1].assign(pair.value);
        break;
      case 305:
        data.texts[2].assign(pair.value);
        break;
      case 306:
        data.texts[3].assign(pair.value);
        break;
      case 307:
        data.texts[4].assign(pair.value);
        break;
      default:
        break;
    }
  }
};

}  // namespace

// Feeds the pairs up to the next group 0 or the end of the input to the state. An error from the
// reader discards what was gathered.
Result<GeoData> read_geodata(DxfCodeReader& reader) {
  GeoDataState state;
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    const CodePair& pair = **next;
    if (pair.code == 0) {
      reader.push_back(pair);
      break;
    }
    state.apply(pair);
  }
  // The data is attached even when the record had no groups, so a successful read has `dxf`
  // filled.
  state.geo.dxf.emplace(std::move(state.data));
  // The move is needed because a member of a local variable is not moved on return by itself; the
  // points and texts would be copied.
  return std::move(state.geo);
}

}  // namespace korvidan
