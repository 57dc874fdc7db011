#pragma once

// The control's flat C functions over a preview scene and the library's state. The view and loading
// code reads a scene only through these: counts, pointers into the record arrays and character
// pools, the extents, the raster, the layout of one text, and the calling thread's last-error text.
// Every function accepts a null scene and then answers 0 or a null pointer. They allocate nothing;
// pointers stay valid until the scene is freed with preview_free. Ranges inside the records are not
// checked here: a scene reaches the control only after validate_preview_document.

#include <stdint.h>

struct CadTqDocument;
struct SegmentEnds;
struct SegmentStyle;
struct StyleRun;
struct CadTqText;
struct SceneLayer;
struct SceneFill;
struct CadTqPoint;

extern "C" {

// The layout of one text as handed out by preview_text_layout.
struct PreviewTextLayout {
  double anchor_x;
  double anchor_y;
  double width_factor;
  double oblique;    // radians
  uint8_t cjk_font;  // 1: draw with the CJK font
};

// Writes each extent into its pointer when that pointer is not null; nothing for a null scene.
void preview_get_extents(const CadTqDocument* doc, double* min_x, double* min_y, double* max_x,
                         double* max_y);

// The segments: segment i has the ends preview_segments(doc)[i] and the style
// preview_segment_styles(doc)[run.style] of the last of the preview_segment_style_run_count(doc)
// runs preview_segment_style_runs(doc) whose first is at most i (SegmentStore). The table of styles
// holds preview_segment_style_count(doc) entries, each run's style below that count.
uint32_t preview_segment_count(const CadTqDocument* doc);
const SegmentEnds* preview_segments(const CadTqDocument* doc);
const StyleRun* preview_segment_style_runs(const CadTqDocument* doc);
uint32_t preview_segment_style_run_count(const CadTqDocument* doc);
uint32_t preview_segment_style_count(const CadTqDocument* doc);
const SegmentStyle* preview_segment_styles(const CadTqDocument* doc);
uint32_t preview_text_count(const CadTqDocument* doc);
const CadTqText* preview_texts(const CadTqDocument* doc);
const uint16_t* preview_text_chars(const CadTqDocument* doc);
// 0 with the layout of text `index` (defaults: anchors 0, width factor 1, oblique 0, flag 0, when the
// scene keeps none); -1 for a null scene or output, or an index not below the text count.
int32_t preview_text_layout(const CadTqDocument* doc, uint32_t index, PreviewTextLayout* out);
// The baseline an aligned or fit text is stretched to (TextSpan): its length in drawing units,
// 0 when the text is not stretched, and 1 in `scales_height` when its height follows the stretch.
struct PreviewTextSpan {
  double length;
  uint8_t scales_height;
};
// 0 with the span of text `index`; -1 for a null scene or output, or an index not below the count.
int32_t preview_text_span(const CadTqDocument* doc, uint32_t index, PreviewTextSpan* out);
uint32_t preview_layer_count(const CadTqDocument* doc);
const SceneLayer* preview_layers(const CadTqDocument* doc);
const uint16_t* preview_layer_name_chars(const CadTqDocument* doc);
uint32_t preview_fill_count(const CadTqDocument* doc);
const SceneFill* preview_fills(const CadTqDocument* doc);
const CadTqPoint* preview_fill_points(const CadTqDocument* doc);
uint32_t preview_raster_width(const CadTqDocument* doc);
uint32_t preview_raster_height(const CadTqDocument* doc);
uint32_t preview_raster_stride(const CadTqDocument* doc);
const uint8_t* preview_raster_pixels(const CadTqDocument* doc);

// The calling thread's last-error text: UTF-16, zero-terminated, empty on a thread that has seen no
// failing library call. Valid until the next library call on this thread; copy it before then.
const char16_t* preview_last_error(void);
}
