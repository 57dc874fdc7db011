#pragma once

// The preview scene: the flat, two-dimensional picture of one drawing or image that the library
// hands to its callers and that the preview snapshot file carries between processes. The records
// are plain standard-layout structs in file order, because the control reads them in place; the
// segments are kept in a store of their own (preview/segment_store.h), coordinates apart from a
// table of styles, and the control reads their arrays in place.

#include <cstdint>
#include <map>
#include <vector>

#include "preview/segment_store.h"

// How one text sits on its anchor point. A text without an entry uses these defaults.
struct WebTextLayout {
  double anchor_x = 0.0;       // 0 starts at the point, 0.5 centred, 1 ends at it
  double anchor_y = 0.0;       // 0 baseline or bottom, 0.5 middle, 1 top
  double width_factor = 1.0;   // horizontal stretch of the glyphs; negative: mirrored along the baseline
  double oblique_angle = 0.0;  // slant, radians
  bool cjk_font = false;       // draw with the CJK font
};

// The baseline an aligned or fit TEXT is stretched to: its glyphs run from the run's anchor point
// `length` world units along the run's rotation (anchor_x 0 and a positive width factor, or anchor_x
// 1 and a negative one), measured and stretched by the painter. An aligned text's height grows or
// shrinks with the stretch; a fit text keeps its height. The run's own height (aligned) or width
// factor (fit) is an estimate for whoever does not measure.
struct TextSpan {
  double length = 0.0;  // above 0
  bool scales_height = false;
};

struct CadTqText {
  double x = 0.0;
  double y = 0.0;
  double height = 0.0;
  double rotation = 0.0;  // radians, counter-clockwise from the x axis
  uint32_t text_start = 0;  // first code unit in text_chars
  uint32_t text_len = 0;    // code units
  uint32_t color = kSceneWhite;
  uint32_t layer = 0;
};

// A point of a fill outline; a point whose x and y are both NaN ends a ring.
struct CadTqPoint {
  double x = 0.0;
  double y = 0.0;
};

// Layer flag bits; the control shows a layer while the off and frozen bits are clear.
inline constexpr uint32_t kLayerOff = 1u << 0;
inline constexpr uint32_t kLayerFrozen = 1u << 1;
inline constexpr uint32_t kLayerLocked = 1u << 2;

struct SceneLayer {
  uint32_t name_start = 0;  // first code unit in layer_name_chars
  uint32_t name_len = 0;
  uint32_t color = kSceneWhite;
  uint32_t flags = 0;
};

struct SceneFill {
  uint32_t point_start = 0;  // first point in fill_points
  uint32_t point_count = 0;  // separators included
  uint32_t color = kSceneWhite;
  uint32_t layer = 0;
  uint32_t kind = 0;  // 1 nonzero winding, 0 alternate (even-odd)
};

// One placement of an embedded picture as a parallelogram; the fourth corner is
// u_corner + v_corner - origin.
struct CadTqImage {
  double origin_x = 0.0;  // top-left: where the top row begins
  double origin_y = 0.0;
  double u_corner_x = 0.0;  // top-right: where the top row ends
  double u_corner_y = 0.0;
  double v_corner_x = 0.0;  // bottom-left: where the bottom row begins
  double v_corner_y = 0.0;
  uint32_t width = 0;  // equal to its asset's
  uint32_t height = 0;
  uint32_t stride = 0;
  uint32_t layer = 0;
};

// One decoded picture: rows top to bottom, blue, green, red, alpha (straight) per pixel.
struct EmbeddedImagePixels {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t stride = 0;  // 4 * width
  std::vector<uint8_t> pixels;
};

struct EmbeddedImageSet {
  std::vector<CadTqImage> placements;
  std::vector<uint32_t> asset_indexes;  // one per placement
  std::vector<EmbeddedImagePixels> assets;
  uint32_t omitted_count = 0;  // saturates at 4294967295
};

struct SceneExtents {
  double min_x = 0.0;
  double min_y = 0.0;
  double max_x = 0.0;
  double max_y = 0.0;
};

// The scene. The order of the fields is the order of the snapshot file. A drawing scene leaves the
// raster fields zero and empty; a raster scene holds nothing but its raster.
struct CadTqDocument {
  std::map<uint32_t, WebTextLayout> text_layouts;  // keyed by the text's text_start
  SegmentStore segments;
  std::vector<CadTqText> texts;
  std::vector<uint16_t> text_chars;  // UTF-16, texts back to back, no terminators
  std::vector<SceneLayer> layers;
  std::vector<uint16_t> layer_name_chars;  // UTF-16, names back to back
  std::vector<SceneFill> fills;
  std::vector<CadTqPoint> fill_points;
  uint32_t raster_width = 0;
  uint32_t raster_height = 0;
  uint32_t raster_stride = 0;         // 4 * raster_width
  std::vector<uint8_t> raster_pixels;  // rows top to bottom, BGRA
  EmbeddedImageSet images;
  SceneExtents extents;
  // The spans of aligned and fit texts, keyed by the text's text_start. The snapshot carries them
  // after the extents, where readers that do not know them stop reading.
  std::map<uint32_t, TextSpan> text_spans;
  // In memory only, never in a snapshot: the build that made the scene stopped at its budget, so
  // that it holds less than the drawing draws (the omitted_count of its images counts the cut too,
  // and travels with a snapshot). A direct load does not adopt such a scene.
  bool budget_cut = false;
};
