/*
 * Plain data of one viewport: its rectangle on the paper, the view of model space shown in it, and
 * its coordinate system, snap, grid and rendering settings. Links to other objects are held as
 * handles, so they have to be resolved elsewhere.
 */
#pragma once

// VIEWPORT: a paper-space window onto model space.

#include <cstdint>
#include <string>
#include <vector>

#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"

namespace korvidan {

struct Viewport {
  EntityCommon common;
  std::vector<Handle> frozen_layer_handles;
  std::string plot_style_sheet;  // DWG
  // The status flags: always_on is bit value 32768, the others bit values 1, 2, 4 ... 16384 in
  // order.
  bool always_on = true;
  // The order of declaration carries the bit values: snap_on, ninth from here, is 256, and
  // zoom_locked, the fifteenth, is 16384.
  bool perspective = false;
  bool front_clip = false;
  bool back_clip = false;
  bool ucs_follow = false;
  bool front_clip_not_at_eye = false;
  bool ucs_icon_visible = false;
  bool ucs_icon_at_origin = false;
  bool fast_zoom = false;
  bool snap_on = false;
  bool grid_on = false;
  bool isometric_snap = false;
  bool hide_plot = false;
  bool iso_pair_top = false;
  bool iso_pair_right = false;
  bool zoom_locked = false;
  Vector3 center;  // paper space
  // Width and height extend half to each side of the centre: with the defaults, a centre at the
  // origin spans x from -148.5 to 148.5 and y from -105 to 105.
  double width = 297.0;
  double height = 210.0;
  Vector3 view_center;  // display coordinates, z 0
  Vector3 snap_base;
  Vector3 snap_spacing{10, 10, 0};
  Vector3 grid_spacing{10, 10, 0};
  Vector3 view_direction{0, 0, 1};
  Vector3 view_target;
  double lens_length = 50.0;
  double front_clip_z = 0.0;
  double back_clip_z = 0.0;
  // Sets the scale together with height: 210 over 210 shows the model at 1:1, while a view height
  // of 420 would halve it.
  double view_height = 210.0;  // model-space units
  double snap_angle = 0.0;     // radians
  double twist_angle = 0.0;    // radians
  Handle clip_boundary_handle = 0;
  Vector3 ucs_origin;
  // Just X and Y are stored; Z is their cross product, (0, 0, 1) for these defaults.
  Vector3 ucs_x_axis{1, 0, 0};
  Vector3 ucs_y_axis{0, 1, 0};
  Handle named_ucs_handle = 0;
  Handle base_ucs_handle = 0;
  double elevation = 0.0;
  Handle background_handle = 0;
  Handle shade_plot_handle = 0;
  Handle visual_style_handle = 0;
  Handle sun_handle = 0;
  double brightness = 0.0;
  double contrast = 0.0;
  double spare_real = 1.0;
  int32_t spare_integer = 0;
  EntityColor ambient_color = EntityColor::by_block();
  int16_t viewport_id = 0;
  int16_t circle_zoom = 1000;
  int16_t ortho_type = 0;
  int16_t shade_plot_mode = 0;
  int16_t grid_major = 5;
  int16_t default_lighting_type = 1;
  bool ucs_at_origin = false;
  bool ucs_per_viewport = false;
  bool spare_flag = true;
  bool default_lighting = true;
  uint8_t render_mode = 0;  // 0..6
};

}  // namespace korvidan
