#pragma once

// Readers of the entities that place outside content: IMAGE and WIPEOUT (one record), the PDF,
// DWF and DGN underlays, and the two OLE frame generations, whose payloads are parsed as compound
// files here. A record that ends early reads as zeros; boundary and clip point lists (a negative
// count as 0) stop where the data ends; no payload is larger than what the record holds.

#include <cstdint>
#include <vector>

#include "korvidan/compound_file/compound_file.h"
#include "korvidan/entities/ole2frame.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/support/dwg_version.h"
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

// OLE2FRAME: the payload parsed into its frame header and compound file (the bytes themselves are
// not kept apart).
struct Ole2FrameEntityData {
  Ole2FrameData payload;
  uint16_t version = 0;
  uint16_t mode = 0;          // R2000+; 0 before
  uint8_t trailing_byte = 0;  // R2000+; 0 before
};

// OLEFRAME: the payload parsed as a compound file; bytes that hold none are kept as the compound
// file's raw pieces, with no contents.
struct OleFrameData {
  CompoundFile compound_file;
  uint16_t version = 0;
  uint16_t mode = 0;  // R2000+; 0 before
};

RasterImageData read_raster_image(ObjectRecordReader& record, DwgFormatClass format_class);
UnderlayData read_underlay(ObjectRecordReader& record);
// The payload length is held to the whole bytes the record still holds.
Ole2FrameEntityData read_ole2frame(ObjectRecordReader& record, DwgFormatClass format_class);
// The payload length (negative as 0) is held to the whole bytes the record still holds.
OleFrameData read_ole_frame(ObjectRecordReader& record, DwgFormatClass format_class);

}  // namespace korvidan::object_reader
