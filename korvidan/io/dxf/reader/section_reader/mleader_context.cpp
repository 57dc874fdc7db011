// The multileader context block: three nested levels (context, leader root, leader line), each
// ended by its own group (301, 303, 305) or, when that is missing, by the next group 0.
#include "korvidan/io/dxf/reader/section_reader/mleader_context.h"

#include <array>

#include "korvidan/io/dxf/reader/section_reader/group_values.h"
#include "korvidan/support/hex_values.h"

namespace korvidan {

// Decodes a colour whose top byte names its kind and whose lower bytes hold the data. The number
// -1023410171 is 0xC3000005 as bits: kind 0xC3, index 5. An index of 0 under that kind means by
// block.
EntityColor packed_mleader_color(int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  switch (bits >> 24) {
    case 0xC0:
      return EntityColor::by_layer();
    case 0xC1:
      return EntityColor::by_block();
    case 0xC2:
      return true_color_of(value);
    case 0xC3:
      return (bits & 0xFF) == 0 ? EntityColor::by_block()
                                : EntityColor::from_index(static_cast<uint8_t>(bits));
    case 0xC8:
      return EntityColor::by_entity();
    default:
      break;
  }
  // Without a known top byte the number is read as a plain colour index: 0 is by block, 256 by
  // layer, and 1 to 255 the index itself. The rest, such as 300, is taken as a true colour.
  if (value == 0) return EntityColor::by_block();
  if (value == 256) return EntityColor::by_layer();
  if (value >= 1 && value <= 255) return EntityColor::from_index(static_cast<uint8_t>(value));
  return true_color_of(value);
}

namespace {

// A break point pair being gathered: its start and its end.
struct MLeaderBreakPair {
  PointAccumulator start;
  PointAccumulator end;

  // Appends the pair when both ends are complete; clears it in any case.
  void close(std::vector<MultiLeaderBreak>& breaks) {
    // X and Y are required at both ends, while a missing Z counts as 0. An incomplete pair is
    // dropped without an error.
    if (start.has_xy() && end.has_xy()) {
      breaks.push_back(MultiLeaderBreak{Vector3{*start.x, *start.y, start.z.value_or(0.0)},
                                        Vector3{*end.x, *end.y, end.z.value_or(0.0)}});
    }
    // Without this reset, a later pair that has just a start would be joined to the end point of
    // the previous one.
    start = PointAccumulator{};
    end = PointAccumulator{};
  }
};

// One axis of a point gathered by hand, for codes that are no point codes of the pair.
void take_mleader_axis(const CodePair& pair, PointAccumulator& point, int axis) {
  const std::optional<double> v = pair.real_value();
  if (!v) return;
  (axis == 0 ? point.x : axis == 1 ? point.y : point.z) = *v;
}

// Accepts 0 to 10 and turns everything else into 2, so both 11 and -1 become 2.
uint16_t mleader_attachment_of(int16_t value) {
  return static_cast<uint16_t>(value >= 0 && value <= 10 ? value : 2);
}

struct MLeaderLineState {
  MultiLeaderLine line;
  MLeaderBreakPair pending;
  std::vector<MultiLeaderBreak> current;
  int32_t current_index = 0;
  // Tells an open group without breaks from no group at all. A 90 with no points after it still
  // yields an empty group, while a line without 90 and 11 yields none.
  bool group_open = false;

  // Leaves group_open as it is: case 90 opens the next group at once, and finish() has no further
  // use for it.
  void close_group() {
    line.break_groups.push_back(MultiLeaderBreakGroup{current_index, std::move(current)});
    current = {};
  }

  void take(const CodePair& pair) {
    const std::optional<int16_t> small = pair.int16_value();
    switch (pair.code) {
      case 10:
        // The X starts a new vertex with Y and Z at 0, and the 20 and 30 that follow fill in the
        // last vertex. A 20 or 30 ahead of the first vertex is dropped.
        if (const std::optional<double> v = pair.real_value()) line.vertices.push_back(Vector3{*v, 0, 0});
        return;
      case 20:
      case 30:
        if (const std::optional<double> v = pair.real_value(); v && !line.vertices.empty()) {
          (pair.code == 20 ? line.vertices.back().y : line.vertices.back().z) = *v;
        }
        return;
      case 11:
        // Break points that come without a 90 before them go into a group with index 0.
        if (!group_open) current_index = 0;
        // The X of a start point marks the beginning of the next pair, so the previous one must be
        // stored before its axes are overwritten.
        pending.close(current);
        take_mleader_axis(pair, pending.start, 0);
        group_open = true;
        return;
      case 21:
      case 31:
        take_mleader_axis(pair, pending.start, pair.code == 21 ? 1 : 2);
        return;
      case 12:
      case 22:
      case 32:
        // Integer division turns the code into an axis: 12 / 10 - 1 is 0 for X, 22 gives 1 for Y
        // and 32 gives 2 for Z.
        take_mleader_axis(pair, pending.end, pair.code / 10 - 1);
        return;
      case 90:
        if (const std::optional<int32_t> v = pair.int32_value()) {
          // The pending pair has to enter current before the group is closed, or the last break
          // would slip into the next group. The groups 90 with 3, one pair, 90 with 5, one pair
          // give two groups, 3 and 5, with one break each.
          pending.close(current);
          if (group_open) close_group();
          current_index = *v;
          group_open = true;
        }
        return;
      case 91:
        if (const std::optional<int32_t> v = pair.int32_value()) line.line_index = *v;
        return;
      case 92:
        if (const std::optional<int32_t> v = pair.int32_value()) line.color = packed_mleader_color(*v);
        return;
      case 93:
        if (const std::optional<int32_t> v = pair.int32_value()) line.override_flags = *v;
        return;
      case 170:
        // Types 0 and 2 are kept and all others become 1.
        if (small) line.leader_type = static_cast<uint16_t>(*small == 0 || *small == 2 ? *small : 1);
        return;
      case 171:
        if (small) line.line_weight = line_weight_of(*small);
        return;
      case 40:
        set_real(pair, line.arrow_size);
        return;
      case 340:
      case 341:
        // A handle of 0 is ignored here and leaves the field alone, whereas the 340 and 341 of the
        // context level store a 0.
        if (const std::optional<Handle> h = parse_hex_digits(pair.value); h && *h != 0) {
          (pair.code == 340 ? line.linetype_handle : line.arrowhead_handle) = *h;
        }
        return;
      default:
        return;
    }
  }

  // Does the work of a final 90: the last pair and the last group have no following group to close
  // them. It moves the line out, so the state is spent afterwards.
  MultiLeaderLine finish() {
    pending.close(current);
    if (group_open) close_group();
    line.break_group_count = static_cast<uint32_t>(line.break_groups.size());
    if (!line.break_groups.empty()) {
      // The line's own index and breaks repeat the first group. They are copied, so break_groups
      // stays complete.
      line.break_index = line.break_groups.front().index;
      line.breaks = line.break_groups.front().breaks;
    }
    return std::move(line);
  }
};

struct MLeaderRootState {
  MultiLeaderRoot root;
  PointAccumulator connection;
  PointAccumulator dogleg;
  MLeaderBreakPair pending;

  // These values stand when the record leaves out the groups 290, 291, 11 and 40.
  MLeaderRootState() {
    root.has_last_point = true;
    root.has_dogleg_vector = true;
    root.dogleg_vector = Vector3{1, 0, 0};
    root.dogleg_length = 0.36;
  }

  void take(const CodePair& pair) {
    switch (pair.code) {
      case 290:
        if (const std::optional<bool> v = pair.boolean_value()) root.has_last_point = *v;
        return;
      case 291:
        if (const std::optional<bool> v = pair.boolean_value()) root.has_dogleg_vector = *v;
        return;
      case 10:
      case 20:
      case 30:
        pair.point_component(connection);
        return;
      case 11:
      case 21:
      case 31:
        pair.point_component(dogleg);
        return;
      case 12:
        // At root level a break starts with 12 and ends with 13, where a line uses 11 and 12. As
        // there, the next start X closes the previous pair.
        pending.close(root.breaks);
        take_mleader_axis(pair, pending.start, 0);
        return;
      case 22:
      case 32:
        take_mleader_axis(pair, pending.start, pair.code == 22 ? 1 : 2);
        return;
      case 13:
      case 23:
      case 33:
        take_mleader_axis(pair, pending.end, pair.code / 10 - 1);
        return;
      case 90:
        if (const std::optional<int32_t> v = pair.int32_value()) root.branch_index = *v;
        return;
      case 40:
        set_real(pair, root.dogleg_length);
        return;
      case 271:
        if (const std::optional<int16_t> v = pair.int16_value()) root.attachment_direction = *v == 1 ? 1 : 0;
        return;
      default:
        return;
    }
  }

  MultiLeaderRoot finish() {
    // The last pair has no later 12 to close it. The two points are handed over here as well,
    // since their axes arrive in separate groups.
    pending.close(root.breaks);
    take_point(connection, root.connection_point);
    take_point(dogleg, root.dogleg_vector);
    return std::move(root);
  }
};

// The points of the context level, by their X codes.
struct MLeaderContextPoints {
  PointAccumulator base;            // 10
  PointAccumulator text_normal;     // 11
  PointAccumulator text_location;   // 12
  PointAccumulator text_direction;  // 13
  PointAccumulator block_normal;    // 14
  PointAccumulator block_location;  // 15
  PointAccumulator block_scale;     // 16
  PointAccumulator plane_origin;    // 110
  PointAccumulator plane_x;         // 111
  PointAccumulator plane_y;         // 112

  // Maps the X, Y and Z codes of a point to one accumulator. A null result means that the code is
  // no point code, and the caller then tries its other groups.
  PointAccumulator* for_code(int32_t code) {
    switch (code) {
      case 10:
      case 20:
      case 30:
        return &base;
      case 11:
      case 21:
      case 31:
        return &text_normal;
      case 12:
      case 22:
      case 32:
        return &text_location;
      case 13:
      case 23:
      case 33:
        return &text_direction;
      case 14:
      case 24:
      case 34:
        return &block_normal;
      case 15:
      case 25:
      case 35:
        return &block_location;
      case 16:
      case 26:
      case 36:
        return &block_scale;
      case 110:
      case 120:
      case 130:
        return &plane_origin;
      case 111:
      case 121:
      case 131:
        return &plane_x;
      case 112:
      case 122:
      case 132:
        return &plane_y;
      default:
        return nullptr;
    }
  }

  void finish(MultiLeaderContext& context) const {
    take_point(base, context.content_base_point);
    take_point(text_normal, context.text_normal);
    take_point(text_location, context.text_location);
    take_point(text_direction, context.text_direction);
    take_point(block_normal, context.block_content_normal);
    take_point(block_location, context.block_content_location);
    take_point(block_scale, context.block_content_scale);
    take_point(plane_origin, context.plane_origin);
    take_point(plane_x, context.plane_x_axis);
    take_point(plane_y, context.plane_y_axis);
  }
};

void take_mleader_context_group(MultiLeaderContext& context, MLeaderContextPoints& points,
                                std::size_t& transform_index, const CodePair& pair) {
  // Point codes are dealt with first, so a case in the switch below for a code that for_code()
  // knows would not be reached.
  if (PointAccumulator* point = points.for_code(pair.code)) {
    pair.point_component(*point);
    return;
  }
  const std::optional<int16_t> small = pair.int16_value();
  const std::optional<int32_t> number = pair.int32_value();
  const std::optional<bool> flag = pair.boolean_value();
  switch (pair.code) {
    case 40:
      set_real(pair, context.scale);
      return;
    case 41:
      set_real(pair, context.text_height);
      return;
    case 42:
      set_real(pair, context.text_rotation);
      return;
    case 43:
      set_real(pair, context.text_width);
      return;
    case 44:
      set_real(pair, context.text_defined_height);
      return;
    case 45:
      set_real(pair, context.line_spacing_factor);
      return;
    case 46:
      set_real(pair, context.block_rotation);
      return;
    case 47:
      // transform_index lives in the caller because it must last from one group to the next.
      // Numbers beyond the size of the array are dropped, and a group without a number does not
      // use up a place.
      if (const std::optional<double> v = pair.real_value();
          v && transform_index < context.block_transform.size()) {
        context.block_transform[transform_index++] = *v;
      }
      return;
    case 140:
      set_real(pair, context.arrow_head_size);
      return;
    case 141:
      set_real(pair, context.background_scale);
      return;
    case 142:
      set_real(pair, context.column_width);
      return;
    case 143:
      set_real(pair, context.column_gutter);
      return;
    case 144:
      if (const std::optional<double> v = pair.real_value()) context.column_sizes.push_back(*v);
      return;
    case 145:
      set_real(pair, context.landing_gap);
      return;
    case 90:
      if (number) context.text_color = packed_mleader_color(*number);
      return;
    case 91:
      if (number) context.background_color = packed_mleader_color(*number);
      return;
    case 92:
      if (number) context.background_transparency = static_cast<uint32_t>(*number);
      return;
    case 93:
      if (number) context.block_color = packed_mleader_color(*number);
      return;
    case 170:
      // In this and the following cases a number outside the accepted set is replaced by a fixed
      // default instead of being ignored: a line spacing style of 7 becomes 1, and a text
      // attachment of 7 becomes 2.
      if (small) context.line_spacing_style = *small == 2 ? 2 : 1;
      return;
    case 171:
      if (small) context.text_attachment = static_cast<uint16_t>(*small == 1 || *small == 3 ? *small : 2);
      return;
    case 172:
      if (small) context.flow_direction = static_cast<uint16_t>(*small == 3 || *small == 5 ? *small : 1);
      return;
    case 173:
      if (small) context.column_type = static_cast<uint16_t>(*small);
      return;
    case 174:
      if (small) context.text_left_attachment = mleader_attachment_of(*small);
      return;
    case 175:
      if (small) context.text_right_attachment = mleader_attachment_of(*small);
      return;
    case 176:
      if (small) context.text_align_type = static_cast<uint16_t>(*small == 1 || *small == 2 ? *small : 0);
      return;
    case 177:
      if (small) context.attachment_type = *small == 1 ? 1 : 0;
      return;
    case 272:
      if (small) context.text_bottom_attachment = mleader_attachment_of(*small);
      return;
    case 273:
      if (small) context.text_top_attachment = mleader_attachment_of(*small);
      return;
    case 290:
      if (flag) context.has_text = *flag;
      return;
    case 291:
      if (flag) context.background_enabled = *flag;
      return;
    case 292:
      if (flag) context.background_mask_fill = *flag;
      return;
    case 293:
      if (flag) context.text_height_auto = *flag;
      return;
    case 294:
      if (flag) context.column_flow_reversed = *flag;
      return;
    case 295:
      if (flag) context.word_break = *flag;
      return;
    case 296:
      if (flag) context.has_block = *flag;
      return;
    case 297:
      if (flag) context.plane_normal_reversed = *flag;
      return;
    case 304:
      // At this level a 304 is the text; within an open root the same code announces a leader
      // line.
      context.text = std::string(pair.value);
      return;
    case 340:
      if (const std::optional<Handle> h = parse_hex_digits(pair.value)) context.text_style_handle = *h;
      return;
    case 341:
      if (const std::optional<Handle> h = parse_hex_digits(pair.value)) context.block_content_handle = *h;
      return;
    default:
      return;
  }
}

}  // namespace

// Hands each group to the innermost open level, since the levels reuse codes: a 90 is the break
// group index in a line, the branch index in a root and the text colour in the context. On a
// reader failure the roots closed so far stay in context, but its points have not been filled in.
Result<void> read_mleader_context_data(DxfCodeReader& reader, MultiLeaderContext& context) {
  MLeaderContextPoints points;
  std::size_t transform_index = 0;
  std::optional<MLeaderRootState> root;
  std::optional<MLeaderLineState> line;
  // A line is opened only while a root is open, so root holds a value whenever line does.
  const auto close_line = [&] {
    if (line) root->root.lines.push_back(line->finish());
    line.reset();
  };
  const auto close_root = [&] {
    // An open line must join its root before the root is finished and moved into the context, or
    // it would be lost.
    close_line();
    if (root) context.roots.push_back(root->finish());
    root.reset();
  };
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    const CodePair& pair = **next;
    if (pair.code == 0) {
      reader.push_back(pair);
      break;
    }
    if (line) {
      if (pair.code == 305) {
        close_line();
      } else {
        line->take(pair);
      }
    } else if (root) {
      // The text tells a line's opening group from other 304 groups, which an open root skips.
      if (pair.code == 304 && pair.value.starts_with("LEADER_LINE")) {
        line.emplace();
        // The line's position in its root, from 0, serves as its index until a 91 replaces it.
        line->line.line_index = static_cast<int32_t>(root->root.lines.size());
      } else if (pair.code == 303) {
        close_root();
      } else if (pair.code != 304 && pair.code != 301 && pair.code != 302) {
        root->take(pair);
      }
    } else if (pair.code == 302) {
      if (pair.value.starts_with("LEADER")) root.emplace();
    } else if (pair.code == 301) {
      // No root or line can be open in this branch, so just the collected points remain to be
      // handed over.
      points.finish(context);
      return {};
    } else {
      take_mleader_context_group(context, points, transform_index, pair);
    }
  }
  // Reached at a group 0 or at the end of the input. Levels that lack their closing group are
  // finished here, so what was read of them is kept.
  close_root();
  points.finish(context);
  return {};
}

}  // namespace korvidan
