/*
 * Reads a finished scene for callers across a C boundary, handing out its own arrays as borrowed
 * pointers beside separate counts. Records refer to the shared character and point pools by start
 * and length, so a caller fetches a record array and its pool and slices the pool itself. Layouts
 * and spans of texts sit in maps instead, so they are looked up one text at a time and copied out.
 */
#include "preview/scene_accessors.h"

#include "preview/last_error.h"
#include "preview/scene.h"

namespace {

// A pointer to the first element, or null for an empty list (no pointer past an empty vector).
template <class T>
const T* first_of(const std::vector<T>& list) {
  return list.empty() ? nullptr : list.data();
}

}  // namespace

extern "C" {

void preview_get_extents(const CadTqDocument* doc, double* min_x, double* min_y, double* max_x,
                         double* max_y) {
  if (doc == nullptr) return;
  if (min_x != nullptr) *min_x = doc->extents.min_x;
  if (min_y != nullptr) *min_y = doc->extents.min_y;
  if (max_x != nullptr) *max_x = doc->extents.max_x;
  if (max_y != nullptr) *max_y = doc->extents.max_y;
}

uint32_t preview_segment_count(const CadTqDocument* doc) {
  return doc ? static_cast<uint32_t>(doc->segments.size()) : 0;
}
const SegmentEnds* preview_segments(const CadTqDocument* doc) {
  return doc ? first_of(doc->segments.ends()) : nullptr;
}
// With runs whose first values are 0, 5 and 9, segment 7 takes the style of the run that starts at
// 5.
const StyleRun* preview_segment_style_runs(const CadTqDocument* doc) {
  return doc ? first_of(doc->segments.runs()) : nullptr;
}
uint32_t preview_segment_style_run_count(const CadTqDocument* doc) {
  return doc ? static_cast<uint32_t>(doc->segments.runs().size()) : 0;
}
uint32_t preview_segment_style_count(const CadTqDocument* doc) {
  return doc ? static_cast<uint32_t>(doc->segments.styles().size()) : 0;
}
const SegmentStyle* preview_segment_styles(const CadTqDocument* doc) {
  return doc ? first_of(doc->segments.styles()) : nullptr;
}
uint32_t preview_text_count(const CadTqDocument* doc) {
  return doc ? static_cast<uint32_t>(doc->texts.size()) : 0;
}
const CadTqText* preview_texts(const CadTqDocument* doc) {
  return doc ? first_of(doc->texts) : nullptr;
}
// A text with text_start 5 and text_len 3 is units 5, 6 and 7; nothing in the pool marks its end.
const uint16_t* preview_text_chars(const CadTqDocument* doc) {
  return doc ? first_of(doc->text_chars) : nullptr;
}

int32_t preview_text_layout(const CadTqDocument* doc, uint32_t index, PreviewTextLayout* out) {
  // The index is tested last, once doc is known to be non-null, and before texts[index] is read
  // below.
  if (doc == nullptr || out == nullptr || index >= doc->texts.size()) return -1;
  // The key is the text's start in the character pool, not its index, so records with equal starts
  // share one entry.
  const auto found = doc->text_layouts.find(doc->texts[index].text_start);
  // A missing entry is a success, not an error. These values must stay equal to the member
  // defaults of WebTextLayout.
  if (found == doc->text_layouts.end()) {
    *out = PreviewTextLayout{0.0, 0.0, 1.0, 0.0, 0};
    return 0;
  }
  const WebTextLayout& layout = found->second;
  *out = PreviewTextLayout{layout.anchor_x, layout.anchor_y, layout.width_factor, layout.oblique_angle,
                           static_cast<uint8_t>(layout.cjk_font ? 1 : 0)};
  return 0;
}

int32_t preview_text_span(const CadTqDocument* doc, uint32_t index, PreviewTextSpan* out) {
  if (doc == nullptr || out == nullptr || index >= doc->texts.size()) return -1;
  // Stored spans are longer than 0, so a length of 0 can stand for a text without one.
  const auto found = doc->text_spans.find(doc->texts[index].text_start);
  *out =
      found == doc->text_spans.end()
          ? PreviewTextSpan{0.0, 0}
          : PreviewTextSpan{found->second.length, static_cast<uint8_t>(found->second.scales_height ? 1 : 0)};
  return 0;
}

uint32_t preview_layer_count(const CadTqDocument* doc) {
  return doc ? static_cast<uint32_t>(doc->layers.size()) : 0;
}
const SceneLayer* preview_layers(const CadTqDocument* doc) {
  return doc ? first_of(doc->layers) : nullptr;
}
const uint16_t* preview_layer_name_chars(const CadTqDocument* doc) {
  return doc ? first_of(doc->layer_name_chars) : nullptr;
}
uint32_t preview_fill_count(const CadTqDocument* doc) {
  return doc ? static_cast<uint32_t>(doc->fills.size()) : 0;
}
const SceneFill* preview_fills(const CadTqDocument* doc) {
  return doc ? first_of(doc->fills) : nullptr;
}
// A fill with point_start 4 and point_count 9 owns points 4 to 12, counting the NaN points that
// end its rings.
const CadTqPoint* preview_fill_points(const CadTqDocument* doc) {
  return doc ? first_of(doc->fill_points) : nullptr;
}
uint32_t preview_raster_width(const CadTqDocument* doc) {
  return doc ? doc->raster_width : 0;
}
uint32_t preview_raster_height(const CadTqDocument* doc) {
  return doc ? doc->raster_height : 0;
}
uint32_t preview_raster_stride(const CadTqDocument* doc) {
  return doc ? doc->raster_stride : 0;
}
// Pixel (x, y) begins at byte y * stride + 4 * x: in a raster 3 wide the stride is 12, and pixel
// (2, 1) begins at byte 20.
const uint8_t* preview_raster_pixels(const CadTqDocument* doc) {
  return doc ? first_of(doc->raster_pixels) : nullptr;
}

// Takes no scene, so it also works when there is none to pass.
const char16_t* preview_last_error(void) {
  return orvane::preview::last_error_text();
}

}  // extern "C"
