// The seven SURFACE record names: the ACIS model text, the isolines, the kind's parameters and the
// profile, path and revolved entities that the record carries as DWG bit data.
#include <string>
#include <vector>

#include "korvidan/acis/sat_writer.h"
#include "korvidan/io/dwg/embedded_entity.h"
#include "korvidan/io/dxf/reader/section_reader/entity_readers.h"
#include "korvidan/io/dxf/reader/section_reader/extended_readers.h"
#include "korvidan/io/dxf/reader/section_reader/sat_text.h"
#include "korvidan/support/unicode_case.h"

namespace korvidan {

// Turns one surface record into a Surface whose kind, and with it the parameter block, follows
// from the record name; an unlisted name gives Generic, which has no block. The latest group 100
// text steers each pair to the common groups, the isolines, the model text or the parameter block.
// Plain parameters are written straight to the surface, while points, matrices and embedded
// entities arrive in pieces and collect in a SurfaceBlockState. Once the record has ended, the
// model text is decoded and normalized and the collected pieces are put in place, so that last
// step must follow the loop.
SurfaceKind surface_kind_from_name(std::string_view name) {
  const std::string upper = unicode_upper(name);
  if (upper == "PLANESURFACE") return SurfaceKind::Plane;
  if (upper == "EXTRUDEDSURFACE") return SurfaceKind::Extruded;
  if (upper == "LOFTEDSURFACE") return SurfaceKind::Lofted;
  if (upper == "REVOLVEDSURFACE") return SurfaceKind::Revolved;
  if (upper == "SWEPTSURFACE") return SurfaceKind::Swept;
  if (upper == "NURBSURFACE") return SurfaceKind::Nurbs;
  return SurfaceKind::Generic;
}

namespace {

// The layout family that embedded entities are decoded with; an unknown version reads as the
// newest.
DwgFormatClass surface_format_class(DwgVersion version) {
  switch (version) {
    case DwgVersion::AC1012:
    case DwgVersion::AC1014:
      return DwgFormatClass::R13R14;
    case DwgVersion::AC1015:
      return DwgFormatClass::R2000;
    case DwgVersion::AC1018:
      return DwgFormatClass::R2004;
    case DwgVersion::AC1021:
      return DwgFormatClass::R2007;
    default:
      return DwgFormatClass::R2010Plus;
  }
}

// One embedded entity while it is read: its DWG type code, its size in bytes and its bytes.
struct PendingEmbeddedEntity {
  // Kept as wide as the group value, so that decode can reject a code that doesn't fit 16 bits
  // instead of cutting it down.
  int32_t type_code = 0;
  // Filled through surface_byte_count, so it is never negative; decode relies on that when it
  // converts to unsigned.
  int32_t byte_count = 0;
  std::vector<uint8_t> bytes;

  // The group carries a byte count: the entity is decoded over all of its bits, so a record whose
  // bit data is longer than one byte per counted unit keeps its whole profile.
  Box<EmbeddedEntity> decode(DwgVersion version) const {
    const auto type = static_cast<uint16_t>(type_code);
    // Without this check the narrowed code could name a different type: 65537 would become 1.
    // Out-of-range codes give an empty box.
    if (type_code < 0 || type_code > 0xFFFF) return {};
    std::optional<EmbeddedEntity> entity = decode_embedded_entity(
        type, static_cast<uint64_t>(byte_count) * 8, bytes, surface_format_class(version), version);
    // A failed decode also gives an empty box, so the surface is still read, just without that
    // entity. The size is widened to 64 bits before the multiplication by 8, so a large count
    // can't overflow; 12 bytes become 96 bits.
    return entity ? Box<EmbeddedEntity>(std::move(*entity)) : Box<EmbeddedEntity>();
  }
};

// Turns a negative count into 0, which keeps the later conversion to an unsigned bit count from
// wrapping to a huge number.
int32_t surface_byte_count(const CodePair& pair) {
  const int32_t value = extended_int32(pair);
  return value >= 1 ? value : 0;
}

// A matrix collected from every value of its code; the first 16 fill it row by row.
struct PendingMatrix {
  std::vector<double> values;

  void take(const CodePair& pair) {
    // Values past the sixteenth are dropped, which also keeps apply within the matrix.
    if (values.size() < 16) values.push_back(extended_real(pair));
  }
  // Overwrites as many elements as were read and leaves the rest as they were. With no values the
  // matrix keeps its default; with five, elements 0 to 4 change.
  void apply(Matrix4& matrix) const {
    for (std::size_t i = 0; i < values.size(); ++i) matrix.m[i] = values[i];
  }
};

// The groups that extruded and swept surfaces share. False for any other code.
bool take_sweep_option(const CodePair& pair, SweepOptions& options, PointAccumulator& reference) {
  // The callers handle their own codes first and pass on what remains, so a code added here has no
  // effect for a kind that already takes it. The reference vector goes to an accumulator because
  // its x, y and z come as separate groups.
  switch (pair.code) {
    case 11:
    case 21:
    case 31:
      pair.point_component(reference);
      return true;
    case 42:
      options.draft_angle = extended_real(pair);
      return true;
    case 43:
      options.start_draft_distance = extended_real(pair);
      return true;
    case 44:
      options.end_draft_distance = extended_real(pair);
      return true;
    case 45:
      options.twist_angle = extended_real(pair);
      return true;
    case 48:
      // Falls back to 1 rather than 0, since a scale of 0 would collapse the sweep.
      options.scale_factor = pair.real_value().value_or(1.0);
      return true;
    case 49:
      options.align_angle = extended_real(pair);
      return true;
    case 70:
      options.sweep_alignment = extended_int16(pair);
      return true;
    case 71:
      options.alignment_extra = extended_int16(pair);
      return true;
    case 290:
      options.solid = extended_bool_flag(pair);
      return true;
    case 292:
      options.align_start = extended_bool_flag(pair);
      return true;
    case 293:
      options.bank = extended_bool_flag(pair);
      return true;
    case 294:
      options.base_point_set = extended_bool_flag(pair);
      return true;
    case 295:
      options.sweep_transform_computed = extended_bool_flag(pair);
      return true;
    case 296:
      options.path_transform_computed = extended_bool_flag(pair);
      return true;
    default:
      return false;
  }
}

// Everything of the kind's parameter block while the record is read.
struct SurfaceBlockState {
  // Must be set before the first group: the meaning of a swept surface's first 90 depends on it,
  // as does the decoding at the end.
  DwgVersion version = DwgVersion::Unknown;
  // Tells the first group 90 from later ones, which carry something else under the same code.
  bool first_90_seen = false;
  // Extruded: the profile. Revolved: the revolved entity. Swept: the sweep entity.
  PendingEmbeddedEntity first;
  PendingEmbeddedEntity path;  // swept only
  // Counts the group 90 values taken so far and stops at 3; it also decides which entity a 310
  // belongs to.
  int swept_step = 0;          // 0 sweep type, 1 sweep count, 2 path type, 3 path count
  // Sweep vector of an extruded surface or axis point of a revolved one.
  PointAccumulator point;
  // Reference vector of the sweep options, or axis vector of a revolved surface.
  PointAccumulator vector{};
  std::array<PointAccumulator, 4> nurb_points;
  // What a slot holds depends on the kind; the codes that fill it and the targets in
  // finish_surface_block must be changed together.
  PendingMatrix matrices[4];
  // Set by group 350; from then on a 310 is a guide curve.
  bool lofted_path_seen = false;
};

// Takes one group of the kind's parameter block and returns false for a code the kind doesn't use,
// which hands the group back to the record loop. The same code means different things per kind, so
// each has its own switch. std::get throws if the parameters don't hold the alternative that
// belongs to the kind.
bool take_surface_block_group(const CodePair& pair, Surface& surface, SurfaceBlockState& s) {
  switch (surface.kind) {
    case SurfaceKind::Plane: {
      if (pair.code != 90) return false;
      std::get<PlaneSurfaceData>(surface.parameters).value = extended_int32(pair);
      return true;
    }
    case SurfaceKind::Extruded: {
      auto& block = std::get<ExtrudedSurfaceData>(surface.parameters);
      switch (pair.code) {
        case 90:
          // The first 90 is the profile's type code and each later one its byte count.
          if (!s.first_90_seen) {
            s.first.type_code = extended_int32(pair);
            s.first_90_seen = true;
          } else {
            s.first.byte_count = surface_byte_count(pair);
          }
          return true;
        case 310:
          hex_text_to_bytes(s.first.bytes, pair.value);
          return true;
        case 10:
        case 20:
        case 30:
          pair.point_component(s.point);
          return true;
        case 40:
          s.matrices[0].take(pair);
          return true;
        case 46:
          s.matrices[1].take(pair);
          return true;
        case 47:
          s.matrices[2].take(pair);
          return true;
        default:
          return take_sweep_option(pair, block.sweep_options, s.vector);
      }
    }
    case SurfaceKind::Lofted: {
      auto& block = std::get<LoftedSurfaceData>(surface.parameters);
      // The code minus 290 indexes the list, so the order of the pointers is the order of the
      // codes: 293 sets simple_surfaces and 297 sets virtual_guide.
      if (pair.code >= 290 && pair.code <= 297) {
        bool* flags[] = {&block.arc_length_parameterization,
                         &block.no_twist,
                         &block.align_direction,
                         &block.simple_surfaces,
                         &block.closed_surfaces,
                         &block.solid,
                         &block.ruled_surface,
                         &block.virtual_guide};
        *flags[pair.code - 290] = extended_bool_flag(pair);
        return true;
      }
      switch (pair.code) {
        case 40:
          s.matrices[0].take(pair);
          return true;
        case 41:
          block.start_draft_angle = extended_real(pair);
          return true;
        case 42:
          block.end_draft_angle = extended_real(pair);
          return true;
        case 43:
          block.start_draft_magnitude = extended_real(pair);
          return true;
        case 44:
          block.end_draft_magnitude = extended_real(pair);
          return true;
        case 70:
          block.normal_mode = extended_int32(pair);
          return true;
        // Here a 310 holds a handle, not binary data. Cross sections and guides share the code and
        // are told apart by position: before the 350 it is a cross section, after it a guide.
        case 310:
          (s.lofted_path_seen ? block.guide_handles : block.cross_section_handles)
              .push_back(extended_handle(pair));
          return true;
        case 350:
          block.path_handle = extended_handle(pair);
          // Records that the group was there, which a null handle alone couldn't show.
          block.path_handle_present = true;
          s.lofted_path_seen = true;
          return true;
        default:
          return false;
      }
    }
    case SurfaceKind::Revolved: {
      auto& block = std::get<RevolvedSurfaceData>(surface.parameters);
      switch (pair.code) {
        case 90:
          // Same scheme as for the extruded profile: type code first, byte count after.
          if (!s.first_90_seen) {
            s.first.type_code = extended_int32(pair);
            s.first_90_seen = true;
          } else {
            s.first.byte_count = surface_byte_count(pair);
          }
          return true;
        case 310:
          hex_text_to_bytes(s.first.bytes, pair.value);
          return true;
        case 10:
        case 20:
        case 30:
          pair.point_component(s.point);
          return true;
        case 11:
        case 21:
        case 31:
          pair.point_component(s.vector);
          return true;
        // Codes 40 to 46 differ from those of the extruded and swept kinds: 40 is an angle here
        // and the matrix is in 42. That is why this kind doesn't use take_sweep_option.
        case 40:
          block.revolve_angle = extended_real(pair);
          return true;
        case 41:
          block.start_angle = extended_real(pair);
          return true;
        case 42:
          s.matrices[0].take(pair);
          return true;
        case 43:
          block.draft_angle = extended_real(pair);
          return true;
        case 44:
          block.start_draft_distance = extended_real(pair);
          return true;
        case 45:
          block.end_draft_distance = extended_real(pair);
          return true;
        case 46:
          block.twist_angle = extended_real(pair);
          return true;
        case 290:
          block.solid = extended_bool_flag(pair);
          return true;
        case 291:
          block.close_to_axis = extended_bool_flag(pair);
          return true;
        default:
          return false;
      }
    }
    case SurfaceKind::Swept: {
      auto& block = std::get<SweptSurfaceData>(surface.parameters);
      switch (pair.code) {
        case 90: {
          // Outside the four listed versions, an extra 90 with the entity id comes before the
          // others, and an unknown version counts as having it. For AC1021 the 90s are id, sweep
          // type, sweep count, path type, path count; for AC1015 they begin with the sweep type.
          const bool first_value = !s.first_90_seen && s.version != DwgVersion::AC1012 &&
                                   s.version != DwgVersion::AC1014 && s.version != DwgVersion::AC1015 &&
                                   s.version != DwgVersion::AC1018;
          // Set in all versions, so that the second 90 can't be taken for the id.
          s.first_90_seen = true;
          if (first_value) {
            block.entity_id = extended_int32(pair);
            return true;
          }
          switch (s.swept_step) {
            case 0:
              s.first.type_code = extended_int32(pair);
              break;
            case 1:
              s.first.byte_count = surface_byte_count(pair);
              break;
            case 2:
              s.path.type_code = extended_int32(pair);
              break;
            default:
              s.path.byte_count = surface_byte_count(pair);
              break;
          }
          // Stays at 3, so each further 90 sets the path's byte count.
          if (s.swept_step < 3) ++s.swept_step;
          return true;
        }
        case 91:
          s.path.type_code = extended_int32(pair);
          // Gives the path type under its own code and jumps past that step, so the next 90 is
          // read as the path's byte count.
          s.swept_step = 3;
          return true;
        case 310:
          // The step is 2 exactly between the sweep's byte count and the path's type, which is
          // where the sweep's data stands; data at another step goes to the path.
          hex_text_to_bytes(s.swept_step == 2 ? s.first.bytes : s.path.bytes, pair.value);
          return true;
        case 40:
          s.matrices[0].take(pair);
          return true;
        case 41:
          s.matrices[1].take(pair);
          return true;
        case 46:
          s.matrices[2].take(pair);
          return true;
        case 47:
          s.matrices[3].take(pair);
          return true;
        default:
          return take_sweep_option(pair, block.sweep_options, s.vector);
      }
    }
    case SurfaceKind::Nurbs: {
      auto& block = std::get<NurbSurfaceData>(surface.parameters);
      if (pair.code == 170) {
        block.short_value = extended_int16(pair);
        return true;
      }
      if (pair.code == 290) {
        block.flag = extended_bool_flag(pair);
        return true;
      }
      // Point i uses codes 10+i, 20+i and 30+i, so 22 is the y of the point with index 2.
      for (int32_t i = 0; i < 4; ++i) {
        if (pair.code == 10 + i || pair.code == 20 + i || pair.code == 30 + i) {
          pair.point_component(s.nurb_points[static_cast<std::size_t>(i)]);
          return true;
        }
      }
      return false;
    }
    case SurfaceKind::Generic:
      break;
  }
  return false;
}

// Moves the collected pieces into the surface. It waits for the end of the record because a point
// or matrix is complete only when its last group has been read, and an entity needs its type, size
// and all its bytes before decoding.
void finish_surface_block(Surface& surface, SurfaceBlockState& s) {
  switch (surface.kind) {
    case SurfaceKind::Extruded: {
      auto& block = std::get<ExtrudedSurfaceData>(surface.parameters);
      block.sweep_vector = extended_point_or(s.point, {});
      // The fallback is the z axis rather than a zero vector, which would have no direction.
      block.sweep_options.reference_vector = extended_point_or(s.vector, {0, 0, 1});
      s.matrices[0].apply(block.transform);
      s.matrices[1].apply(block.sweep_options.sweep_transform);
      s.matrices[2].apply(block.sweep_options.path_transform);
      block.profile = s.first.decode(s.version);
      break;
    }
    case SurfaceKind::Lofted:
      s.matrices[0].apply(std::get<LoftedSurfaceData>(surface.parameters).transform);
      break;
    case SurfaceKind::Revolved: {
      auto& block = std::get<RevolvedSurfaceData>(surface.parameters);
      block.axis_point = extended_point_or(s.point, {});
      block.axis_vector = extended_point_or(s.vector, {0, 0, 1});
      s.matrices[0].apply(block.transform);
      // Type and size are kept as read even when no profile can be decoded.
      block.entity_id = s.first.type_code;
      block.entity_size = s.first.byte_count;
      // Without data there is nothing to decode, so the profile stays as it was constructed.
      if (!s.first.bytes.empty()) block.profile = s.first.decode(s.version);
      break;
    }
    case SurfaceKind::Swept: {
      auto& block = std::get<SweptSurfaceData>(surface.parameters);
      block.sweep_options.reference_vector = extended_point_or(s.vector, {0, 0, 1});
      s.matrices[0].apply(block.profile_transform);
      s.matrices[1].apply(block.path_transform);
      s.matrices[2].apply(block.sweep_options.sweep_transform);
      s.matrices[3].apply(block.sweep_options.path_transform);
      block.profile = s.first.decode(s.version);
      block.path = s.path.decode(s.version);
      break;
    }
    case SurfaceKind::Nurbs: {
      auto& block = std::get<NurbSurfaceData>(surface.parameters);
      // Flattens the four points into twelve numbers, x, y, z per point: the point with index 2
      // fills values 6 to 8.
      for (std::size_t i = 0; i < 4; ++i) {
        const Vector3 p = extended_point_or(s.nurb_points[i], {});
        block.values[3 * i] = p.x;
        block.values[3 * i + 1] = p.y;
        block.values[3 * i + 2] = p.z;
      }
      break;
    }
    case SurfaceKind::Plane:
    case SurfaceKind::Generic:
      break;
  }
}

}  // namespace

Result<Surface> read_surface_entity(DxfCodeReader& reader, std::string_view name, DwgVersion version) {
  Surface surface(surface_kind_from_name(name));
  SurfaceBlockState state;
  state.version = version;
  std::string marker;
  std::string acis;
  // Stays 1 when the record has no group 70, so its text is treated as encoded.
  int16_t modeler_version = 1;
  // Layer, colour and line weight apply as in the other entity readers, so a surface follows its
  // layer's visibility and shows its colour.
  Result<RecordEnd> read = read_extended_groups(reader, surface.common, [&](const CodePair& pair) {
    if (pair.code == 100) {
      marker = pair.value;
      return true;
    }
    // Under "AcDbEntity", every group is a common one (the record loop takes the proxy graphics).
    if (marker == "AcDbEntity") return false;
    if (marker == "AcDbSurface") {
      if (pair.code != 71 && pair.code != 72) return false;
      (pair.code == 71 ? surface.u_isolines : surface.v_isolines) =
          static_cast<uint16_t>(extended_int16(pair));
      return true;
    }
    if (marker == "AcDbModelerGeometry") {
      if (pair.code == 1 || pair.code == 3) {
        // A long line of model text is split over several groups, so the code is passed along with
        // the piece for the text to be joined correctly.
        append_sat_group(acis, pair.code, pair.value);
        return true;
      }
      if (pair.code == 70) {
        modeler_version = pair.int16_value().value_or(1);
        return true;
      }
      return false;
    }
    return take_surface_block_group(pair, surface, state);
  });
  if (!read) return std::unexpected(std::move(read.error()));

  // Text of version 2 is used as it stands; for other versions the characters are encoded and must
  // be decoded before normalizing. Empty text is skipped.
  if (modeler_version != 2 && !acis.empty()) {
    acis = decode_sat_line(std::span(reinterpret_cast<const uint8_t*>(acis.data()), acis.size()));
  }
  surface.acis.sat_text = normalize_sat_text(acis);
  // Stores 1 or 2 and nothing else: a group 70 of 0 or 7 gives 1, matching the test above that
  // decoded the text.
  surface.acis.format_version = modeler_version == 2 ? 2 : 1;
  finish_surface_block(surface, state);
  return surface;
}

}  // namespace korvidan
