// Section objects, point clouds, arc-aligned texts and position markers: extended records whose
// groups partly count only under their own subclass marker.
#include <optional>
#include <string>
#include <vector>

#include "korvidan/io/dxf/reader/section_reader/extended_readers.h"

namespace korvidan {

namespace {

// Appends the vertex of an accumulator that holds X and Y and clears the accumulator.
void flush_section_vertex(PointAccumulator& accumulator, std::vector<Vector3>& vertices) {
  // Both X and Y must have arrived. An empty accumulator, such as the one a Z has just closed,
  // adds nothing here, so the extra call at the next X or at the end of the record makes no
  // duplicate.
  if (accumulator.has_xy()) vertices.push_back(extended_point_or(accumulator, {}));
  // Cleared even when nothing was appended, so an X that never got its Y is dropped instead of
  // lending its value to the next vertex.
  accumulator = {};
}

// One of the two vertex lists of a section object: X opens a vertex (finishing a complete one
// still pending), Y is collected, Z closes it whatever was read.
void take_section_vertex(const CodePair& pair, int32_t x_code, PointAccumulator& accumulator,
                         std::vector<Vector3>& vertices) {
  // With x_code 11, the groups 11, 21, 11, 21, 31 give two vertices: the second 11 appends the
  // first one without a Z, and the 31 appends the second.
  if (pair.code == x_code) {
    flush_section_vertex(accumulator, vertices);
    pair.point_component(accumulator);
  } else if (pair.code == x_code + 10) {
    pair.point_component(accumulator);
  } else {
    // The callers pass only x_code, x_code + 10 and x_code + 20, so what reaches this branch is
    // the Z. Another code routed here would close a vertex too.
    pair.point_component(accumulator);
    vertices.push_back(extended_point_or(accumulator, {}));
    // Without this reset the flush at the next X, or at the end of the record, would append the
    // same vertex again.
    accumulator = {};
  }
}

}  // namespace

// Reads in two stages: the vertex lists and the marker are handled wherever they stand, and the
// remaining codes only while the last marker read is "AcDbSection". Points are gathered one
// coordinate at a time and turned into vectors as they close or after the loop.
Result<ExtendedEntity> read_section_object(DxfCodeReader& reader) {
  ExtendedEntity entity;
  entity.kind = ExtendedEntityKind::SectionObject;
  SectionObjectData data;
  std::string marker;
  PointAccumulator direction;
  PointAccumulator vertex;
  PointAccumulator back_vertex;
  // The lambda answers true for a group it has taken and false for one it leaves to
  // read_extended_groups. It writes to the locals above by reference, so their contents are final
  // only once this call returns.
  Result<RecordEnd> read = read_extended_groups(reader, entity.common, [&](const CodePair& pair) {
    switch (pair.code) {
      case 11:
      case 21:
      case 31:
        take_section_vertex(pair, 11, vertex, data.vertices);
        return true;
      case 12:
      case 22:
      case 32:
        take_section_vertex(pair, 12, back_vertex, data.back_line_vertices);
        return true;
      case 92:
      case 93:  // vertex counts: the lists grow with the groups that come
        return true;
      case 100:
        // Replaces the previous marker, so the groups that follow are judged by the latest 100
        // alone.
        marker = pair.value;
        return true;
      default:
        break;
    }
    // Codes below this test count only in the object's own part. Elsewhere they are handed back,
    // so a 62 in front of the marker does not become the indicator color.
    if (marker != "AcDbSection") return false;
    switch (pair.code) {
      case 1:
        data.name = pair.value;
        return true;
      case 10:
      case 20:
      case 30:
        pair.point_component(direction);
        return true;
      case 40:
        data.top_height = extended_real(pair);
        return true;
      case 41:
        data.bottom_height = extended_real(pair);
        return true;
      case 62:
        // A value that does not parse as a 16-bit integer becomes 256, the ByLayer index, and not
        // 0.
        data.indicator_color = EntityColor::from_aci(pair.int16_value().value_or(256));
        return true;
      case 70:
        data.indicator_transparency = extended_int16(pair);
        return true;
      case 90:
        data.state = extended_int32(pair);
        return true;
      case 91:
        data.flags = extended_int32(pair);
        return true;
      case 360:
        data.geometry_settings_handle = extended_handle(pair);
        return true;
      default:
        return false;
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  // A vertex still waiting for its Z counts when the next record starts; a record cut off by the
  // end of the input loses it.
  if (*read == RecordEnd::NextRecord) {
    flush_section_vertex(vertex, data.vertices);
    flush_section_vertex(back_vertex, data.back_line_vertices);
  }
  // Resolved after the loop because the three coordinates come as separate groups in the record; a
  // record without them gets the Z axis.
  data.vertical_direction = extended_point_or(direction, {0, 0, 1});
  entity.data = std::move(data);
  return entity;
}

// Some codes are taken wherever they stand, others only under "AcDbPointCloud". The latter return
// `own`, so outside that part the group is neither stored nor claimed.
Result<ExtendedEntity> read_point_cloud(DxfCodeReader& reader) {
  ExtendedEntity entity;
  entity.kind = ExtendedEntityKind::PointCloud;
  PointCloudData data;
  std::string marker;
  std::array<PointAccumulator, 4> points;
  PointAccumulator x_axis;
  PointAccumulator y_axis;
  PointAccumulator z_axis;
  Result<RecordEnd> read = read_extended_groups(reader, entity.common, [&](const CodePair& pair) {
    // Computed anew for each group, since a 100 changes the marker for the groups behind it.
    const bool own = marker == "AcDbPointCloud";
    switch (pair.code) {
      case 1:
        if (own) data.first_text = pair.value;
        return own;
      case 2:
        // Code 2 may repeat, and each one under the marker adds an entry in file order, while a
        // repeated 1 or 3 replaces the earlier text.
        if (own) data.texts.emplace_back(pair.value);
        return own;
      case 3:
        if (own) data.second_text = pair.value;
        return own;
      case 10:
      case 20:
      case 30:
        if (own) pair.point_component(points[0]);
        return own;
      case 11:
      case 21:
      case 31:
        pair.point_component(points[1]);
        return true;
      case 12:
      case 22:
      case 32:
        pair.point_component(points[2]);
        return true;
      case 13:
      case 23:
      case 33:
        pair.point_component(points[3]);
        return true;
      case 40:
      case 41:
      case 42:
      case 43:
        // The case labels keep the index within 0 to 3: code 42, for example, fills reals[2]. A
        // new label here needs a matching slot in the array.
        data.reals[static_cast<std::size_t>(pair.code - 40)] = extended_real(pair);
        return true;
      case 70:
        if (own) data.first_number = extended_int16(pair);
        return own;
      case 71:
        data.second_number = extended_int16(pair);
        return true;
      case 90:
        // Claimed but not stored, so the group is not handed back to read_extended_groups.
        return true;
      case 92:
        // Read with 64 bits, unlike the other integers of this record; a value that does not parse
        // gives 0.
        data.number = pair.int64_value().value_or(0);
        return true;
      case 100:
        marker = pair.value;
        return true;
      case 210:
      case 220:
      case 230:
        pair.point_component(x_axis);
        return true;
      case 290:
        data.first_flag = extended_bool_flag(pair);
        return true;
      case 330:
        if (own) data.first_handle = extended_handle(pair);
        return own;
      case 360:
        if (own) data.second_handle = extended_handle(pair);
        return own;
      default:
        // The second call runs only if the first did not take the group, so a group goes to one
        // axis at most and is handed back when neither wants it.
        return take_extended_axis(pair, 211, y_axis) || take_extended_axis(pair, 212, z_axis);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  for (std::size_t i = 0; i < points.size(); ++i) data.points[i] = extended_point_or(points[i], {});
  data.x_axis = extended_point_or(x_axis, {1, 0, 0});
  data.y_axis = extended_point_or(y_axis, {0, 1, 0});
  data.z_axis = extended_point_or(z_axis, {0, 0, 1});
  // None of the groups above sets this flag, so it is fixed here.
  data.second_flag = false;
  entity.data = std::move(data);
  return entity;
}

namespace {

// One group of an extended point cloud while it is read.
struct OpenPointCloudGroup {
  PointCloudExGroup group;
  PointAccumulator point;
  PointAccumulator first_direction;
  PointAccumulator second_direction;
  PointAccumulator vertex;
  // False while 13, 23 and 33 give the group's point; group 93 turns it on, and from then on the
  // same codes give vertices.
  bool vertex_mode = false;
  // Counts the 290 groups met in this group, which tells the first flag from the second.
  uint32_t flags_seen = 0;

  // Turns the collected coordinates into the group's vectors and moves the group out. It is meant
  // to be called once per group: afterwards the object must be replaced or left alone.
  PointCloudExGroup close() {
    group.point = extended_point_or(point, {});
    group.first_direction = extended_point_or(first_direction, {1, 0, 0});
    group.second_direction = extended_point_or(second_direction, {0, 1, 0});
    return std::move(group);
  }
};

}  // namespace

// Code 280 starts a group and the codes behind it fill that group until the next 280 or the end of
// the record. Several codes therefore depend on whether a group is open, and some also on how
// often they have been seen.
Result<ExtendedEntity> read_point_cloud_ex(DxfCodeReader& reader) {
  ExtendedEntity entity;
  entity.kind = ExtendedEntityKind::PointCloudEx;
  PointCloudExData data;
  std::string marker;
  // The first non-empty code 1 text becomes the name and later ones collect here. They stop at the
  // size of data.texts, which keeps the copy after the loop within that array.
  std::vector<std::string> further_texts;
  std::array<PointAccumulator, 3> points;
  PointAccumulator x_axis;
  PointAccumulator y_axis;
  PointAccumulator z_axis;
  std::optional<OpenPointCloudGroup> open;
  bool first_71_seen = false;
  Result<RecordEnd> read = read_extended_groups(reader, entity.common, [&](const CodePair& pair) {
    switch (pair.code) {
      case 1:
        if (data.name.empty()) {
          data.name = pair.value;
        } else if (further_texts.size() < data.texts.size()) {
          further_texts.emplace_back(pair.value);
        }
        return true;
      case 10:
      case 20:
      case 30:
        pair.point_component(points[0]);
        return true;
      case 11:
      case 21:
      case 31:
        pair.point_component(points[1]);
        return true;
      case 12:
      case 22:
      case 32:
        pair.point_component(points[2]);
        return true;
      case 13:
      case 23:
      case 33:
        // Before the first 280 there is no group to receive these coordinates, so they are handed
        // back.
        if (!open) return false;
        if (!open->vertex_mode) {
          pair.point_component(open->point);
        } else {
          pair.point_component(open->vertex);
          // A vertex enters the list only with its Z. After a 93, the groups 13, 23, 33, 13, 23,
          // 33 give two vertices.
          if (pair.code == 33) {
            open->group.vertices.push_back(extended_point_or(open->vertex, {}));
            // Starts the next vertex with no coordinates left over from this one.
            open->vertex = {};
          }
        }
        return true;
      case 40:
        data.reals[0] = extended_real(pair);
        return true;
      case 41:
        data.reals[1] = extended_real(pair);
        return true;
      case 70:
        data.numbers[0] = extended_int16(pair);
        return true;
      case 71:
        // The first 71 fills numbers[1] and the second numbers[2]; further ones overwrite
        // numbers[2]. Codes 70 and 72 own the slots 0 and 3.
        data.numbers[first_71_seen ? 2 : 1] = extended_int16(pair);
        first_71_seen = true;
        return true;
      case 72:
        data.numbers[3] = extended_int16(pair);
        return true;
      case 90:
        data.first_long = extended_int32(pair);
        return true;
      case 91:
        data.second_long = extended_int32(pair);
        return true;
      case 92:
        return true;
      case 93:
        if (!open) return false;
        open->vertex_mode = true;  // the count itself is not used: the vertices are what came
        return true;
      case 100:
        marker = pair.value;
        return true;
      case 210:
      case 220:
      case 230:
        pair.point_component(x_axis);
        return true;
      case 213:
      case 223:
      case 233:
        if (!open) return false;
        take_extended_axis(pair, 213,
                           open->first_direction.has_xy() ? open->second_direction : open->first_direction);
        return true;
      case 280:
        // A new 280 is what ends the previous group, so that one must be stored before emplace()
        // discards it.
        if (open) data.groups.push_back(open->close());
        // Builds a fresh state, so vertex_mode is off and flags_seen is 0 again for the new group.
        open.emplace();
        open->group.type = extended_int16(pair);
        return true;
      case 290:
        // Inside a group the first 290 sets its first flag and later ones its second; before any
        // group the same code belongs to the record and sets flags[0].
        if (open) {
          (open->flags_seen == 0 ? open->group.first_flag : open->group.second_flag) =
              extended_bool_flag(pair);
          ++open->flags_seen;
        } else {
          data.flags[0] = extended_bool_flag(pair);
        }
        return true;
      case 291:
        data.flags[1] = extended_bool_flag(pair);
        return true;
      case 295:
        data.flags[2] = extended_bool_flag(pair);
        return true;
      case 292:
      case 293:
      case 294:
        // Maps 292, 293 and 294 to slots 3, 4 and 5; slots 0 to 2 are filled by 290, 291 and 295.
        data.flags[static_cast<std::size_t>(pair.code - 292 + 3)] = extended_bool_flag(pair);
        return true;
      case 330:
      case 360:
        // Under another marker, or before the first one, these handles are not the object's own
        // and are handed back.
        if (marker != "AcDbPointCloud") return false;
        (pair.code == 330 ? data.first_handle : data.second_handle) = extended_handle(pair);
        return true;
      default:
        return take_extended_axis(pair, 211, y_axis) || take_extended_axis(pair, 212, z_axis);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  // The open group counts when the next record starts; a record cut off by the end of the input
  // drops it.
  if (open && *read == RecordEnd::NextRecord) data.groups.push_back(open->close());
  for (std::size_t i = 0; i < points.size(); ++i) data.points[i] = extended_point_or(points[i], {});
  data.x_axis = extended_point_or(x_axis, {1, 0, 0});
  data.y_axis = extended_point_or(y_axis, {0, 1, 0});
  data.z_axis = extended_point_or(z_axis, {0, 0, 1});
  for (std::size_t i = 0; i < further_texts.size(); ++i) data.texts[i] = std::move(further_texts[i]);
  // Only reals[0] and reals[1] come from groups (40 and 41); this slot is fixed at 0.
  data.reals[2] = 0.0;
  entity.data = std::move(data);
  return entity;
}

Result<ExtendedEntity> read_arc_aligned_text(DxfCodeReader& reader) {
  ExtendedEntity entity;
  entity.kind = ExtendedEntityKind::ArcAlignedText;
  ArcAlignedTextData data;
  PointAccumulator center;
  PointAccumulator normal;
  // The 330 in the record's own part names its arc; the one written ahead of "AcDbEntity" is the
  // owner. A 330 before the first subclass marker is therefore held until a marker follows it; a
  // record written without markers keeps it as its arc.
  bool marker_seen = false;
  // Keeps one early 330 in both readings, because which one applies is known only later. `owner`
  // is empty when the handle does not parse, and then the common owner is left alone.
  struct EarlyHandle {
    std::optional<Handle> owner;
    Handle arc = 0;
  };
  std::optional<EarlyHandle> early;
  Result<RecordEnd> read = read_extended_groups(reader, entity.common, [&](const CodePair& pair) {
    switch (pair.code) {
      case 1:
        data.text = pair.value;
        return true;
      case 2:
        data.font_name = pair.value;
        return true;
      case 3:
        data.big_font_name = pair.value;
        return true;
      case 7:
        data.style_name = pair.value;
        return true;
      case 10:
      case 20:
      case 30:
        pair.point_component(center);
        return true;
      case 40:
        data.radius = extended_real(pair);
        return true;
      case 41:
        // Falls back to 1.0, since a width factor of 0 would collapse the text.
        data.width_factor = pair.real_value().value_or(1.0);
        return true;
      case 42:
        data.text_height = extended_real(pair);
        return true;
      case 43:
        data.character_spacing = extended_real(pair);
        return true;
      case 44:
        data.offset_from_arc = extended_real(pair);
        return true;
      case 45:
        data.right_offset = extended_real(pair);
        return true;
      case 46:
        data.left_offset = extended_real(pair);
        return true;
      case 50:
        data.start_angle = extended_real(pair);
        return true;
      case 51:
        data.end_angle = extended_real(pair);
        return true;
      case 70:
        data.reversed_order = extended_int_flag(pair);
        return true;
      case 71:
        data.direction = extended_int16(pair);
        return true;
      case 72:
        data.alignment = extended_int16(pair);
        return true;
      case 73:
        data.side = extended_int16(pair);
        return true;
      case 74:
        data.bold = extended_int_flag(pair);
        return true;
      case 75:
        data.italic = extended_int_flag(pair);
        return true;
      case 76:
        data.underline = extended_int_flag(pair);
        return true;
      case 77:
        data.character_set = extended_int16(pair);
        return true;
      case 78:
        data.pitch_and_family = extended_int16(pair);
        return true;
      case 79:
        data.font_type = extended_int_flag(pair);
        return true;
      case 90:
        data.color = extended_int32(pair);
        return true;
      case 100:
        // The marker settles that the held 330 was the owner. The reset that follows keeps it from
        // being used as the arc after the loop.
        if (early && early->owner) entity.common.owner = *early->owner;
        early.reset();
        marker_seen = true;
        return true;
      case 210:
      case 220:
      case 230:
        pair.point_component(normal);
        return true;
      case 280:
        data.wizard_flag = extended_int_flag(pair);
        return true;
      case 330:
        if (!marker_seen) {
          // A second 330 ahead of the markers replaces the first, so the last one is kept.
          early = EarlyHandle{pair.handle_value(), extended_handle(pair)};
          return true;
        }
        data.arc_handle = extended_handle(pair);
        return true;
      default:
        return false;
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  // Still set only if no 100 followed the held handle, that is, in a record without markers.
  if (early) data.arc_handle = early->arc;
  data.center = extended_point_or(center, {});
  data.normal = extended_point_or(normal, {0, 0, 1});
  entity.data = std::move(data);
  return entity;
}

// The last marker selects one of two code tables, since codes such as 1, 10 and 40 occur in both
// the marker's own part and the embedded text with different targets.
Result<ExtendedEntity> read_position_marker(DxfCodeReader& reader) {
  ExtendedEntity entity;
  entity.kind = ExtendedEntityKind::GeoPositionMarker;
  GeoPositionMarkerData data;
  MText notes;
  bool notes_seen = false;
  std::string marker;
  PointAccumulator position;
  PointAccumulator insertion;
  PointAccumulator extrusion;
  uint32_t reals_seen = 0;
  uint32_t flags_seen = 0;
  Result<RecordEnd> read = read_extended_groups(reader, entity.common, [&](const CodePair& pair) {
    if (pair.code == 100) {
      marker = pair.value;
      // The marker alone makes the notes exist, even when no group follows it. The flag stays set
      // if another marker comes later.
      if (marker == "AcDbMTextObjectEmbedded") notes_seen = true;
      return true;
    }
    if (marker == "AcDbGeoPositionMarker") {
      switch (pair.code) {
        case 1:
          data.text = pair.value;
          return true;
        case 10:
        case 20:
        case 30:
          pair.point_component(position);
          return true;
        // The first 40 goes to first_real and every later one to second_real; the 290 flags below
        // are told apart in the same way.
        case 40:
          (reals_seen == 0 ? data.first_real : data.second_real) = extended_real(pair);
          ++reals_seen;
          return true;
        case 90:
          data.number = extended_int32(pair);
          return true;
        case 280:
          data.byte_value = static_cast<uint8_t>(extended_int16(pair));
          return true;
        case 290:
          (flags_seen == 0 ? data.first_flag : data.second_flag) = extended_bool_flag(pair);
          ++flags_seen;
          return true;
        default:
          return false;
      }
    }
    if (marker == "AcDbMTextObjectEmbedded") {
      switch (pair.code) {
        case 1:
          notes.contents = pair.value;
          return true;
        case 7:
          notes.style_name = pair.value;
          return true;
        case 10:
        case 20:
        case 30:
          pair.point_component(insertion);
          return true;
        case 40:
          notes.height = extended_real(pair);
          return true;
        case 41:
          notes.rect_width = extended_real(pair);
          return true;
        case 210:
        case 220:
        case 230:
          pair.point_component(extrusion);
          return true;
        default:
          return false;
      }
    }
    // Groups before the first marker or under any other one are handed back.
    return false;
  });
  if (!read) return std::unexpected(std::move(read.error()));
  data.position = extended_point_or(position, {});
  if (notes_seen) {
    // Notes without a full X and Y are placed at the marker's position, so data.position must be
    // resolved before this line.
    notes.insertion_point = insertion.has_xy() ? extended_point_or(insertion, {}) : data.position;
    notes.normal = extended_point_or(extrusion, {0, 0, 1});
    data.notes = Box<MText>(std::move(notes));
  }
  entity.data = std::move(data);
  return entity;
}

}  // namespace korvidan
