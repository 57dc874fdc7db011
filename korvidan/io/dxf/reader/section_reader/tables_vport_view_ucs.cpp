// VPORT, VIEW and UCS table records. Viewports keep every record of a name (a tiled "*Active"
// configuration has several); views and coordinate systems keep the last record of a name.
#include "korvidan/io/dxf/reader/section_reader/tables.h"

namespace korvidan::tables {

namespace {

// DXF 281: render modes 1 to 6; any other number is the default 0.
void set_render_mode(const CodePair& pair, uint8_t& field) {
  // A value that yields no 16-bit number leaves the field as it was. A readable one always writes
  // it, so 3 is stored as 3 while 7 or -1 resets the field to 0.
  if (const std::optional<int16_t> v = pair.int16_value())
    field = (*v >= 1 && *v <= 6) ? static_cast<uint8_t>(*v) : 0;
}

// The shading, lighting and UCS groups that VPORT and VIEW records share, under the same names.
// True when the code is one of them.
template <class Record>
bool take_view_setting_group(const CodePair& pair, Record& v) {
  // Both callers try this switch before their own and skip the pair on true, so a code listed here
  // never reaches a case of the same number in read_vport_record or read_view_record. True means
  // the code matched, not that its value could be read.
  switch (pair.code) {
    case 141:
      set_real(pair, v.brightness);
      return true;
    case 142:
      set_real(pair, v.contrast);
      return true;
    case 146:
      set_real(pair, v.elevation);
      return true;
    case 281:
      set_render_mode(pair, v.render_mode);
      return true;
    case 282:
      set_int16(pair, v.default_lighting_type);
      return true;
    case 292:
      set_bool_group(pair, v.default_lighting);
      return true;
    case 332:
      set_handle(pair, v.background_handle);
      return true;
    case 345:
      set_handle(pair, v.named_ucs_handle);
      return true;
    case 346:
      set_handle(pair, v.base_ucs_handle);
      return true;
    case 348:
      set_handle(pair, v.visual_style_handle);
      return true;
    case 361:
      set_handle(pair, v.sun_handle);
      return true;
    default:
      return false;
  }
}

// Reads one record pair by pair until next_record_pair reports its end. Shared settings go through
// take_view_setting_group first and the rest through the switch, and each value is written into
// the viewport as soon as it is met, so nothing is left to assemble afterwards.
Result<VPort> read_vport_record(SectionContext& context) {
  VPort v;  // starts as the "*Active" viewport
  for (;;) {
    // There are three outcomes: an error, which ends the read and discards the partly filled
    // viewport; an empty optional, which marks the end of the record; or a pair to handle.
    Result<std::optional<CodePair>> next = next_record_pair(context.reader);
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return v;
    const CodePair& pair = **next;
    if (take_view_setting_group(pair, v)) continue;
    // Each coordinate group goes straight into its component; a point written in part keeps the
    // start values of its other components.
    switch (pair.code) {
      case 2:
        set_text(pair, v.name);
        break;
      case 5:
        // Once a nonzero handle is stored, later 5 groups in the record are ignored.
        if (v.handle == 0) set_handle(pair, v.handle);
        break;
      case 10:
        set_real(pair, v.lower_left.x);
        break;
      case 20:
        set_real(pair, v.lower_left.y);
        break;
      case 11:
        set_real(pair, v.upper_right.x);
        break;
      case 21:
        set_real(pair, v.upper_right.y);
        break;
      case 12:
        set_real(pair, v.view_center.x);
        break;
      case 22:
        set_real(pair, v.view_center.y);
        break;
      case 13:
        set_real(pair, v.snap_base.x);
        break;
      case 23:
        set_real(pair, v.snap_base.y);
        break;
      case 14:
        set_real(pair, v.snap_spacing.x);
        break;
      case 24:
        set_real(pair, v.snap_spacing.y);
        break;
      case 15:
        set_real(pair, v.grid_spacing.x);
        break;
      case 25:
        set_real(pair, v.grid_spacing.y);
        break;
      // In these point codes the tens digit picks the component and the last digit picks the
      // point: 16, 26 and 36 are X, Y and Z of the direction, while 17, 27 and 37 are those of the
      // target.
      case 16:
        set_real(pair, v.view_direction.x);
        break;
      case 26:
        set_real(pair, v.view_direction.y);
        break;
      case 36:
        set_real(pair, v.view_direction.z);
        break;
      case 17:
        set_real(pair, v.view_target.x);
        break;
      case 27:
        set_real(pair, v.view_target.y);
        break;
      case 37:
        set_real(pair, v.view_target.z);
        break;
      case 40:
        set_real(pair, v.view_height);
        break;
      case 41:
        set_real(pair, v.aspect_ratio);
        break;
      case 42:
        set_real(pair, v.lens_length);
        break;
      case 43:
        set_real(pair, v.front_clip);
        break;
      case 44:
        set_real(pair, v.back_clip);
        break;
      case 50:
        set_radians(pair, v.snap_rotation);
        break;
      case 51:
        set_radians(pair, v.view_twist);
        break;
      case 60:
        // Each entry joins a bit mask to the field it drives. A value of 5 is 1 + 4, so it has the
        // bits of grid_beyond_limits and grid_subdivision.
        set_flag_bits(pair, {{1, &v.grid_beyond_limits},
                             {2, &v.grid_adaptive},
                             {4, &v.grid_subdivision},
                             {8, &v.grid_follow_dynamic_ucs}});
        break;
      case 61:
        set_int16(pair, v.grid_major);
        break;
      case 63:
        // Groups 63 and 421 both work on the one ambient_color field, in the order the file gives
        // them.
        set_aci_color(pair, v.ambient_color);
        break;
      case 421:
        set_true_color(pair, v.ambient_color);
        break;
      case 65:
        set_bool(pair, v.ucs_per_viewport);
        break;
      case 70:
        set_flag_bits(pair, {{16, &v.xref_dependent}, {32, &v.xref_resolved}, {64, &v.referenced}});
        break;
      case 71:
        // A value of 17 is 16 + 1, so it has the bits of perspective and front_clip_not_at_eye.
        // Bit 8 is read for viewports only; read_view_record has no entry for it.
        set_flag_bits(pair, {{1, &v.perspective},
                             {2, &v.front_clip_on},
                             {4, &v.back_clip_on},
                             {8, &v.ucs_follow},
                             {16, &v.front_clip_not_at_eye}});
        break;
      case 72:
        set_int16(pair, v.circle_zoom);
        break;
      case 73:
        set_bool(pair, v.fast_zoom);
        break;
      case 74:
        set_flag_bits(pair, {{1, &v.ucs_icon_on}, {2, &v.ucs_icon_at_origin}});
        break;
      case 75:
        set_bool(pair, v.snap_on);
        break;
      case 76:
        set_bool(pair, v.grid_on);
        break;
      case 77:
        set_bool(pair, v.snap_style);
        break;
      case 78:
        set_int16(pair, v.snap_isopair);
        break;
      case 79:
        set_int16(pair, v.ucs_ortho_type);
        break;
      // The three-digit codes follow the same scheme: the last digit picks origin (0), X axis (1)
      // or Y axis (2), and the tens digit picks the component, so 121 is the Y component of the X
      // axis.
      case 110:
        set_real(pair, v.ucs_origin.x);
        break;
      case 120:
        set_real(pair, v.ucs_origin.y);
        break;
      case 130:
        set_real(pair, v.ucs_origin.z);
        break;
      case 111:
        set_real(pair, v.ucs_x_axis.x);
        break;
      case 121:
        set_real(pair, v.ucs_x_axis.y);
        break;
      case 131:
        set_real(pair, v.ucs_x_axis.z);
        break;
      case 112:
        set_real(pair, v.ucs_y_axis.x);
        break;
      case 122:
        set_real(pair, v.ucs_y_axis.y);
        break;
      case 132:
        set_real(pair, v.ucs_y_axis.z);
        break;
      // Groups without a case, such as the 100 subclass markers, are read and dropped, so they do
      // not stop the record.
      default:
        break;
    }
  }
}

}  // namespace

// Hands table_record_loop a callback that reads one VPORT record and stores it in the document,
// with drop_pair passed as the handler beside it.
Result<void> read_vport_table(SectionContext& context, Document& document) {
  return table_record_loop(
      context, document.notes, "VPORT",
      [&]() -> Result<void> {
        // The record is read to its end before the document is touched, so a record that fails
        // adds no viewport and its error goes back through the loop.
        Result<VPort> vport = read_vport_record(context);
        if (!vport) return std::unexpected(std::move(vport.error()));
        document.vports.add_unique(std::move(*vport));
        return {};
      },
      drop_pair);
}

// Works like read_vport_record, but gathers each point in a collector and writes the point fields
// only after the last pair. Several codes mean something else than in a VPORT, so cases cannot be
// copied between the two switches without checking them.
Result<View> read_view_record(SectionContext& context) {
  View v;
  // This name stands for a record that has no group 2.
  v.name = "*Active";
  // One collector per point; the points are built when the record ends.
  PointAccumulator center, direction, target, ucs_origin, ucs_x_axis, ucs_y_axis;
  for (;;) {
    Result<std::optional<CodePair>> next = next_record_pair(context.reader);
    if (!next) return std::unexpected(std::move(next.error()));
    // The loop is left with break rather than a return, because the points still have to be moved
    // out of their collectors.
    if (!*next) break;
    const CodePair& pair = **next;
    if (take_view_setting_group(pair, v)) continue;
    switch (pair.code) {
      case 2:
        set_text(pair, v.name);
        break;
      case 5:
        if (v.handle == 0) set_handle(pair, v.handle);
        break;
      case 10:
      case 20:
      case 30:
        pair.point_component(center);
        break;
      // The direction is 11, 21, 31 and the target 12, 22, 32 here; in a VPORT those numbers
      // belong to the upper right corner and the view center, and direction and target use 16 and
      // 17.
      case 11:
      case 21:
      case 31:
        pair.point_component(direction);
        break;
      case 12:
      case 22:
      case 32:
        pair.point_component(target);
        break;
      case 110:
      case 120:
      case 130:
        pair.point_component(ucs_origin);
        break;
      case 111:
      case 121:
      case 131:
        pair.point_component(ucs_x_axis);
        break;
      case 112:
      case 122:
      case 132:
        pair.point_component(ucs_y_axis);
        break;
      case 40:
        set_real(pair, v.view_height);
        break;
      // Group 41 is a width here but the aspect ratio in a VPORT, which is why it is not among the
      // shared groups.
      case 41:
        set_real(pair, v.view_width);
        break;
      case 42:
        set_real(pair, v.lens_length);
        break;
      case 43:
        set_real(pair, v.front_clip);
        break;
      case 44:
        set_real(pair, v.back_clip);
        break;
      case 50:
        set_radians(pair, v.twist_angle);
        break;
      case 63:
        set_aci_color(pair, v.ambient_color);
        break;
      case 421:
        set_true_color(pair, v.ambient_color);
        break;
      case 70:
        // Bit 1 marks a paper space view and has no counterpart in the VPORT reader; bits 16, 32
        // and 64 are the same in both.
        set_flag_bits(
            pair,
            {{1, &v.paper_space}, {16, &v.xref_dependent}, {32, &v.xref_resolved}, {64, &v.referenced}});
        break;
      case 71:
        set_flag_bits(pair, {{1, &v.perspective},
                             {2, &v.front_clip_on},
                             {4, &v.back_clip_on},
                             {16, &v.front_clip_not_at_eye}});
        break;
      // Groups 72 and 73 are yes or no values of the view here, while a VPORT uses them for
      // circle_zoom and fast_zoom.
      case 72:
        set_bool(pair, v.associated_ucs);
        break;
      case 73:
        set_bool(pair, v.camera_plottable);
        break;
      case 79:
        set_int16(pair, v.ucs_ortho_type);
        break;
      case 334:
        set_handle(pair, v.live_section_handle);
        break;
      default:
        break;
    }
  }
  // This has to follow the loop, since the components of a point arrive as separate pairs and a
  // collector is complete only when the record has ended.
  take_point(center, v.view_center);
  take_point(direction, v.view_direction);
  take_point(target, v.view_target);
  take_point(ucs_origin, v.ucs_origin);
  take_point(ucs_x_axis, v.ucs_x_axis);
  take_point(ucs_y_axis, v.ucs_y_axis);
  return v;
}

// Uses the collector pattern of read_view_record but does not call take_view_setting_group, so
// 146, 345 and 346 need cases of their own here.
Result<Ucs> read_ucs_record(SectionContext& context) {
  Ucs u;
  // The record starts as the world system, with the X and Y axes as unit vectors at right angles.
  // No group is read for a Z axis.
  u.name = "World";
  u.x_axis = Vector3{1.0, 0.0, 0.0};
  u.y_axis = Vector3{0.0, 1.0, 0.0};
  PointAccumulator origin, x_axis, y_axis;
  for (;;) {
    Result<std::optional<CodePair>> next = next_record_pair(context.reader);
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    const CodePair& pair = **next;
    switch (pair.code) {
      case 2:
        set_text(pair, u.name);
        break;
      case 5:
        if (u.handle == 0) set_handle(pair, u.handle);
        break;
      case 10:
      case 20:
      case 30:
        pair.point_component(origin);
        break;
      case 11:
      case 21:
      case 31:
        pair.point_component(x_axis);
        break;
      case 12:
      case 22:
      case 32:
        pair.point_component(y_axis);
        break;
      case 70:
        set_flag_bits(pair, {{16, &u.xref_dependent}, {32, &u.xref_resolved}, {64, &u.referenced}});
        break;
      // Group 71 is one whole number here, not a set of bits as in VPORT and VIEW records.
      case 71:
        set_int16(pair, u.ortho_type);
        break;
      case 79:
        set_int16(pair, u.ortho_view_type);
        break;
      case 146:
        set_real(pair, u.elevation);
        break;
      // The record keeps the named and the base UCS in its two spare handles.
      case 345:
        set_handle(pair, u.spare_handle1);
        break;
      case 346:
        set_handle(pair, u.spare_handle2);
        break;
      default:
        break;
    }
  }
  // The axes are stored as read; nothing here scales them to unit length or checks that they are
  // perpendicular.
  take_point(origin, u.origin);
  take_point(x_axis, u.x_axis);
  take_point(y_axis, u.y_axis);
  return u;
}

}  // namespace korvidan::tables
