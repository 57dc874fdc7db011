// VIEWPORT and LIGHT records.
#include <algorithm>
#include <array>

#include "korvidan/io/dxf/reader/section_reader/entity_groups.h"
#include "korvidan/io/dxf/reader/section_reader/entity_readers.h"
#include "korvidan/io/dxf/reader/section_reader/mleader_context.h"
#include "korvidan/support/hex_values.h"
#include "korvidan/support/text_trim.h"

namespace korvidan {

using entity_groups::read_entity_groups;
using entity_groups::take_style_group;

namespace {

// A coordinate given by its own group: a real sets it, any other value clears it back to the
// field's default.
void take_viewport_coordinate(const CodePair& pair, std::optional<double>& coordinate) {
  coordinate = pair.real_value();
}

// Spreads the status word of group 90 over the viewport's flags. Each flag is written whether its
// bit is set or not, so a later word fully replaces an earlier one. Bits above 15 are ignored.
void set_viewport_status(Viewport& viewport, int32_t value) {
  const auto bit = [value](int n) { return (value & (1 << n)) != 0; };
  viewport.always_on = bit(15);
  // The position in this array is the bit number, so an entry inserted in the middle would shift
  // the ones after it. A value of 32864 has bits 5, 6 and 15 set: the UCS icon is visible and at
  // the origin, and the viewport is always on.
  std::array<bool*, 15> flags = {&viewport.perspective,
                                 &viewport.front_clip,
                                 &viewport.back_clip,
                                 &viewport.ucs_follow,
                                 &viewport.front_clip_not_at_eye,
                                 &viewport.ucs_icon_visible,
                                 &viewport.ucs_icon_at_origin,
                                 &viewport.fast_zoom,
                                 &viewport.snap_on,
                                 &viewport.grid_on,
                                 &viewport.isometric_snap,
                                 &viewport.hide_plot,
                                 &viewport.iso_pair_top,
                                 &viewport.iso_pair_right,
                                 &viewport.zoom_locked};
  for (std::size_t i = 0; i < flags.size(); ++i) *flags[i] = bit(static_cast<int>(i));
}

}  // namespace

// The callback sees the record's pairs one by one and returns true for those it has taken; false
// leaves a pair to the common code behind read_entity_groups. Points arrive as separate X, Y and Z
// groups, so they are gathered in accumulators and moved into the viewport after the last pair. A
// failed read returns the error and no viewport.
Result<Viewport> read_viewport(DxfCodeReader& reader) {
  Viewport viewport;
  PointAccumulator center;
  PointAccumulator view_center;
  PointAccumulator direction;
  PointAccumulator target;
  PointAccumulator ucs_origin;
  PointAccumulator ucs_x;
  PointAccumulator ucs_y;
  // Snap base, snap spacing and grid spacing, X and Y each.
  std::array<std::optional<double>, 6> grid_values;
  bool under_entity = false;  // the latest marker is "AcDbEntity": a 348 there is the entity's own
  Result<void> read = read_entity_groups(reader, viewport.common, [&](const CodePair& pair) {
    switch (pair.code) {
      case 100:
        // The marker is noted here and still passed on with false. The 348 case depends on this
        // flag.
        under_entity = pair.value == "AcDbEntity";
        return false;
      case 10:
      case 20:
      case 30:
        pair.point_component(center);
        return true;
      case 12:
        // The test keeps an X that is no real number from reaching the accumulator.
        if (pair.real_value()) pair.point_component(view_center);
        return true;
      case 22:
        pair.point_component(view_center);
        return true;
      case 13:
      case 14:
      case 15:
        // X values go to the even slots: 13 to 0, 14 to 2 and 15 to 4.
        take_viewport_coordinate(pair, grid_values[static_cast<std::size_t>((pair.code - 13) * 2)]);
        return true;
      case 23:
      case 24:
      case 25:
        // Y values go to the odd slots beside their X: 23 to 1, 24 to 3 and 25 to 5.
        take_viewport_coordinate(pair, grid_values[static_cast<std::size_t>((pair.code - 23) * 2 + 1)]);
        return true;
      case 16:
      case 26:
      case 36:
        pair.point_component(direction);
        return true;
      case 17:
      case 27:
      case 37:
        pair.point_component(target);
        return true;
      case 40:
        set_real(pair, viewport.width);
        return true;
      case 41:
        set_real(pair, viewport.height);
        return true;
      case 42:
        set_real(pair, viewport.lens_length);
        return true;
      case 43:
        set_real(pair, viewport.front_clip_z);
        return true;
      case 44:
        set_real(pair, viewport.back_clip_z);
        return true;
      case 45:
        set_real(pair, viewport.view_height);
        return true;
      case 50:  // degrees in the file, radians in the record (as a DWG gives them)
        set_radians(pair, viewport.snap_angle);
        return true;
      case 51:
        set_radians(pair, viewport.twist_angle);
        return true;
      case 63:  // ambient colour; a later 63 or 421 replaces an earlier one
        if (const std::optional<int16_t> v = pair.int16_value())
          viewport.ambient_color = EntityColor::from_aci(*v);
        return true;
      case 421:
        if (const std::optional<int32_t> v = pair.int32_value()) viewport.ambient_color = true_color_of(*v);
        return true;
      case 348:
        if (under_entity) return false;  // the entity's own, which the common code keeps
        if (const std::optional<Handle> h = pair.handle_value()) viewport.visual_style_handle = *h;
        return true;
      case 332:
      case 333:
      case 340:
      case 345:
      case 346:
      case 361:
        // The last arm of the chain stands for 361 without testing it, so a code added to these
        // labels needs an arm of its own or it would land in the sun handle. A value that is no
        // handle changes nothing.
        if (const std::optional<Handle> h = pair.handle_value()) {
          (pair.code == 332   ? viewport.background_handle
           : pair.code == 333 ? viewport.shade_plot_handle
           : pair.code == 340 ? viewport.clip_boundary_handle
           : pair.code == 345 ? viewport.named_ucs_handle
           : pair.code == 346 ? viewport.base_ucs_handle
                              : viewport.sun_handle) = *h;
        }
        return true;
      case 1:  // the plot style sheet
        viewport.plot_style_sheet = std::string(pair.value);
        return true;
      case 74:  // the UCS icon at the UCS origin
        if (const std::optional<int16_t> v = pair.int16_value()) viewport.ucs_at_origin = *v != 0;
        return true;
      case 79:
      case 170:
        if (const std::optional<int16_t> v = pair.int16_value())
          (pair.code == 79 ? viewport.ortho_type : viewport.shade_plot_mode) = *v;
        return true;
      case 61:
      case 69:
      case 72:
      case 282:
        // As with the handles above, the final arm takes the remaining code, here 282.
        if (const std::optional<int16_t> v = pair.int16_value()) {
          (pair.code == 61   ? viewport.grid_major
           : pair.code == 69 ? viewport.viewport_id
           : pair.code == 72 ? viewport.circle_zoom
                             : viewport.default_lighting_type) = *v;
        }
        return true;
      case 71:
        if (const std::optional<int16_t> v = pair.int16_value()) viewport.ucs_per_viewport = *v != 0;
        return true;
      case 90:
        // One word carries sixteen flags; an unreadable value leaves them as they were.
        if (const std::optional<int32_t> v = pair.int32_value()) set_viewport_status(viewport, *v);
        return true;
      case 110:
      case 120:
      case 130:
        pair.point_component(ucs_origin);
        return true;
      case 111:
      case 121:
      case 131:
        pair.point_component(ucs_x);
        return true;
      case 112:
      case 122:
      case 132:
        pair.point_component(ucs_y);
        return true;
      case 141:
        set_real(pair, viewport.brightness);
        return true;
      case 142:
        set_real(pair, viewport.contrast);
        return true;
      case 146:
        set_real(pair, viewport.elevation);
        return true;
      case 281:
        if (const std::optional<int16_t> v = pair.int16_value()) {
          // The mode is kept within 0 to 6 and anything else becomes 0, so 7 and -1 both give 0.
          viewport.render_mode = static_cast<uint8_t>(*v >= 0 && *v <= 6 ? *v : 0);
        }
        return true;
      case 292:
        if (const std::optional<bool> v = pair.boolean_value()) viewport.default_lighting = *v;
        return true;
      case 331:
        // Every readable 331 adds one frozen layer in file order, and repeated handles are kept. A
        // value that is not hexadecimal is skipped.
        if (const std::optional<Handle> h = parse_hex_digits(pair.value))
          viewport.frozen_layer_handles.push_back(*h);
        return true;
      case 370:
        // The line weight needs its own case because the default below would hand the pair to
        // take_style_group.
        return false;  // a viewport keeps the default line weight
      default:
        return take_style_group(reader, pair, viewport.common);
    }
  });
  // From here on the accumulators hold whatever the record gave, and the points can be put
  // together.
  if (!read) return std::unexpected(std::move(read.error()));
  take_point(center, viewport.center);
  // Both X and Y are needed; with one of them missing the viewport keeps its default view centre.
  // The point is flat, so Z is 0.
  if (view_center.has_xy()) viewport.view_center = Vector3{*view_center.x, *view_center.y, 0.0};
  take_point(direction, viewport.view_direction);
  take_point(target, viewport.view_target);
  take_point(ucs_origin, viewport.ucs_origin);
  take_point(ucs_x, viewport.ucs_x_axis);
  take_point(ucs_y, viewport.ucs_y_axis);
  // Each missing coordinate gets its own default, 0 for the base and 10 for the two spacings. A
  // record with 14 set to 5 and no 24 has a snap spacing of 5 by 10.
  viewport.snap_base = Vector3{grid_values[0].value_or(0.0), grid_values[1].value_or(0.0), 0.0};
  viewport.snap_spacing = Vector3{grid_values[2].value_or(10.0), grid_values[3].value_or(10.0), 0.0};
  viewport.grid_spacing = Vector3{grid_values[4].value_or(10.0), grid_values[5].value_or(10.0), 0.0};
  return viewport;
}

// Pairs pass through up to three switches: codes that mean the same throughout the record, then
// those of the plain light, or, once a 295 has come, those of the photometric extension. The two
// parts reuse codes, so 40 is the intensity before the 295 and value_40 after it. The order of
// pairs in the file therefore decides where a value goes.
Result<Light> read_light(DxfCodeReader& reader) {
  Light light;
  // Filled on the side and handed to the light at the end, if the record turned out to have the
  // extension.
  LightPhotometric extension;
  bool extension_mode = false;
  PointAccumulator position;
  PointAccumulator target;
  std::array<std::optional<double>, 3> triple;  // 43, 53, 63 of the extension
  // A saved light writes its version (90) first and its colour as a packed word (90 again) after its
  // status (290).
  bool after_status = false;
  Result<void> read = read_entity_groups(reader, light.common, [&](const CodePair& pair) {
    switch (pair.code) {
      case 10:
      case 20:
      case 30:
        pair.point_component(position);
        return true;
      case 11:
      case 21:
      case 31:
        pair.point_component(target);
        return true;
      case 91:
        if (const std::optional<int16_t> v = pair.int16_value()) light.shadow_map_size = *v;
        return true;
      case 291:
        // An unreadable value counts as false here, while an unreadable shadow map size above
        // leaves the field alone.
        light.plot_glyph = pair.boolean_value().value_or(false);
        return true;
      case 292:
        light.use_attenuation_limits = pair.boolean_value().value_or(false);
        return true;
      case 293:
        light.cast_shadows = pair.boolean_value().value_or(false);
        return true;
      case 295:
        light.has_photometric_data = true;
        // The presence of the group switches the mode, whatever its value, and nothing switches it
        // back. Pairs from here to the end of the record are read as extension values.
        extension_mode = true;
        return true;
      case 421: {
        const std::optional<int32_t> v = pair.int32_value();
        // An unreadable value is taken as 0 and still replaces the colour set before.
        light.color = true_color_of(v.value_or(0));
        return true;
      }
      case 100:
        // Subclass markers are taken and ignored: the part of the record is told by the 295, not
        // by a marker.
        return true;
      default:
        break;
    }
    // These codes are left to the common code in both modes. They have to be sorted out before the
    // switches, whose defaults would offer them to take_style_group.
    if (pair.code == 92 || pair.code == 160 || pair.code == 310) return false;
    if (!extension_mode) {
      switch (pair.code) {
        case 1:
          light.name = std::string(pair.value);
          return true;
        case 40:
          set_real(pair, light.intensity);
          return true;
        case 41:
          set_real(pair, light.attenuation_start);
          return true;
        case 42:
          set_real(pair, light.attenuation_end);
          return true;
        case 50:  // degrees in the file, radians in the record as in a DWG read
          set_radians(pair, light.hotspot_angle);
          return true;
        case 51:
          set_radians(pair, light.falloff_angle);
          return true;
        case 63:
          // 256 is the colour index for ByLayer, so an unreadable number makes the light take its
          // layer's colour.
          light.color = EntityColor::from_aci(pair.int16_value().value_or(256));
          return true;
        case 90:
          if (const std::optional<int32_t> v = pair.int32_value()) {
            // With the groups 90, 290 and 90 in this order, the first 90 is the version and the
            // second the colour. A 63, a 421 and this packed colour write the same field, so the
            // last one in the file counts.
            if (after_status) {
              light.color = packed_mleader_color(*v);
            } else {
              light.version = *v;
            }
          }
          return true;
        case 70:
        case 72:
        case 73:
          if (const std::optional<int32_t> v = pair.int32_value()) {
            (pair.code == 70   ? light.light_type
             : pair.code == 72 ? light.attenuation_type
                               : light.shadow_type) = *v;
          }
          return true;
        case 280: {
          const int16_t v = pair.int16_value().value_or(0);
          // The limits are applied before the narrowing: 300 becomes 255, where a bare cast would
          // wrap it to 44. Negative values become 0.
          light.shadow_map_softness = static_cast<uint8_t>(std::clamp<int16_t>(v, 0, 255));
          return true;
        }
        case 290:
          light.is_on = pair.boolean_value().value_or(false);
          // Set even when the status value itself cannot be read, since it is the group's place
          // that tells the two 90 groups apart.
          after_status = true;
          return true;
        default:
          // The layer, colour number and line weight are taken as by every other entity, so a
          // light follows its layer.
          return take_style_group(reader, pair, light.common);
      }
    }
    // The extension's single reals fall back to 0 when unreadable. The vector parts below read the
    // pair themselves, because for them a missing value must stay distinct from 0.
    const double real_or_zero = pair.real_value().value_or(0.0);
    switch (pair.code) {
      case 40:
        extension.value_40 = real_or_zero;
        return true;
      case 41:
        extension.value_41 = real_or_zero;
        return true;
      case 42:
        extension.value_42 = real_or_zero;
        return true;
      case 46:
        extension.value_46 = real_or_zero;
        return true;
      case 47:
        extension.value_47 = real_or_zero;
        return true;
      case 48:
        extension.value_48 = real_or_zero;
        return true;
      case 49:
        extension.value_49 = real_or_zero;
        return true;
      case 50:
      case 51:
      case 52:
      case 54:
        // The code minus 50 is the slot: 50, 51, 52 and 54 go to 0, 1, 2 and 4. Slot 3 is not
        // written here, as 53 is a part of the vector.
        extension.further_reals[static_cast<std::size_t>(pair.code - 50)] = real_or_zero;
        return true;
      case 43:
      case 53:
      case 63:
        if (const std::optional<double> v = pair.real_value()) {
          // The tens digit picks the part: 43 gives 0, 53 gives 1 and 63 gives 2. In this mode 63
          // is a coordinate and no longer the colour.
          triple[static_cast<std::size_t>(pair.code / 10 - 4)] = *v;
        }
        return true;
      case 70:
      case 71:
      case 72:
      case 73:
      case 74:
      case 75:
      case 76:
      case 77: {
        const int16_t v = pair.int16_value().value_or(0);
        // The order follows the codes, 70 in slot 0 up to 77 in slot 7, which is further_value.
        // The array must stay in step with the case labels, since the code minus 70 indexes it
        // unchecked.
        std::array<int16_t*, 8> integers = {&extension.value_70, &extension.value_71,     &extension.value_72,
                                            &extension.value_73, &extension.value_74,     &extension.value_75,
                                            &extension.value_76, &extension.further_value};
        *integers[static_cast<std::size_t>(pair.code - 70)] = v;
        return true;
      }
      case 290:
        extension.flag_290 = pair.boolean_value().value_or(false);
        return true;
      case 300:
        extension.web_file = std::string(pair.value);
        return true;
      default:
        // Style groups written after the 295 still reach the light's common data.
        return take_style_group(reader, pair, light.common);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  take_point(position, light.position);
  take_point(target, light.target);
  if (extension_mode) {
    // The vector needs its first two parts, and a missing third becomes 0. With 43 or 53 absent it
    // keeps its default.
    if (triple[0] && triple[1])
      extension.vector_43 = Vector3{*triple[0], *triple[1], triple[2].value_or(0.0)};
    // A light without a 295 has no photometric data at all, rather than a block of defaults.
    light.photometric = std::move(extension);
  }
  return light;
}

}  // namespace korvidan
