#pragma once

// Readers of the entities that place outside content: IMAGE and WIPEOUT (one record), the PDF,
// DWF and DGN underlays, and the two OLE frame generations. A record that ends early reads as
// zeros; boundary and clip point lists are clamped to 0..100000 and stop where the data ends.

#include <cstdint>
#include <vector>

#include "korvidan/support/dwg_version.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/support/error.h"

namespace korvidan {
struct ObjectRecordReader;
}

namespace korvidan::object_reader {

// IMAGE and WIPEOUT, told apart by their class.
struct RasterImageData {
  int32_t class_version = 0;
  Vector3 insertion_point;
  Vector3 u_vector;    // one pixel along the image's width
  Vector3 v_vector;    // one pixel along its height
  Vector2 image_size;  // pixels: width, height
  uint16_t display_flags = 0;
  bool clipping = false;
  uint8_t brightness = 0;
  uint8_t contrast = 0;
  uint8_t fade = 0;
  bool clip_mode = false;     // R2010+
  int16_t boundary_type = 0;  // 1: a rectangle of two corners, anything else a polygon
  std::vector<Vector2> boundary_points;
  Handle image_definition = 0;
  Handle image_definition_reactor = 0;
};

// PDFUNDERLAY, DWFUNDERLAY and DGNUNDERLAY; the kind comes from the class.
struct UnderlayData {
  Vector3 normal;
  Vector3 insertion_point;
  double rotation = 0.0;
  Vector3 scale;
  uint8_t flags = 0;
  uint8_t contrast = 0;
  uint8_t fade = 0;
  Handle definition = 0;
  std::vector<Vector2> clip_points;  // in the underlay's own coordinates
};

RasterImageData read_raster_image(ObjectRecordReader& record, DwgFormatClass format_class);
UnderlayData read_underlay(ObjectRecordReader& record);

}  // namespace korvidan::object_reader
