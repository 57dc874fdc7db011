#pragma once

// Entity records placed like pictures: WIPEOUT, IMAGE and the PDF, DWF and DGN underlays.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"

namespace korvidan {

// WIPEOUT: a masking area spanned by one pixel along U and V from the insertion point.
struct Wipeout {
  EntityCommon common;
  std::optional<Handle> image_def_handle;                        // DWG
  std::optional<Handle> image_def_reactor_handle;                // DWG
  std::vector<Vector2> clip_boundary{{-0.5, -0.5}, {0.5, 0.5}};  // pixel units
  Vector3 insertion_point;
  Vector3 u_vector{1, 0, 0};
  Vector3 v_vector{0, 1, 0};
  double width = 1.0;   // DWG
  double height = 1.0;  // DWG
  uint32_t class_version = 0;
  uint16_t clip_boundary_type = 1;  // 1 rectangular, 2 polygonal
  uint16_t display_flags = 7;
  bool clipping_on = true;
  bool clip_mode_inside = false;
  uint8_t brightness = 50;
  uint8_t contrast = 50;
  uint8_t fade = 0;
};

// IMAGE: covers the parallelogram spanned from `insertion_point` by `u_vector` x `width` and
// `v_vector` x `height`.
struct RasterImage {
  EntityCommon common;
  std::optional<Handle> image_def_handle;
  std::optional<Handle> image_def_reactor_handle;
  std::vector<Vector2> clip_boundary;  // pixel coordinates
  uint16_t clip_boundary_type = 1;     // 1 rectangular, 2 polygonal
  bool clip_mode_inside = false;
  std::string image_name;  // path of the image file
  Vector3 insertion_point;
  Vector3 u_vector{1, 0, 0};
  Vector3 v_vector{0, 1, 0};
  double width = 0.0;   // pixels
  double height = 0.0;  // pixels
  uint32_t class_version = 0;
  uint16_t display_flags = 5;
  bool clipping_on = false;
  uint8_t brightness = 50;
  uint8_t contrast = 50;
  uint8_t fade = 0;

  // The name's bytes are copied as given; the clip boundary is the image's rectangle,
  // (-0.5, -0.5) to (width - 0.5, height - 0.5).
  RasterImage(std::string_view image_name, Vector3 insertion_point, double width, double height);
};

enum class UnderlayKind : uint8_t {
  Pdf = 0,
  Dwf = 1,
  Dgn = 2,
};

// PDFUNDERLAY, DWFUNDERLAY and DGNUNDERLAY.
struct Underlay {
  EntityCommon common;
  std::vector<Vector2> clip_boundary;
  Handle definition_handle = 0;  // 0: none
  Vector3 insertion_point;
  double x_scale = 1.0;
  double y_scale = 1.0;
  double z_scale = 1.0;
  double rotation = 0.0;  // radians
  Vector3 normal{0, 0, 1};
  bool clip_inverted = false;  // bit value 16 of the flags
  UnderlayKind kind = UnderlayKind::Pdf;
  uint8_t flags = 2;
  uint8_t contrast = 100;
  uint8_t fade = 0;

  explicit Underlay(UnderlayKind kind);
};

}  // namespace korvidan
