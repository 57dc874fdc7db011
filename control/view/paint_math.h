#pragma once

// The arithmetic of painting that does not need a device context: clipping a segment to the clip
// box, pen widths from widths and line weights, the colour mapping of the display, and turning
// doubles into the integer pixels GDI takes without ever converting an out-of-range value.

#include <cstdint>
#include <vector>

#include "control/view/view_transform.h"

namespace orvane::control {

// A device context's clip box in pixels; right and bottom are exclusive.
struct ClipBox {
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
};

struct PaintClip {
  ClipBox box;

  // Clips the segment (x1, y1)-(x2, y2) to the clip box widened by half the pen width (at least
  // half a pixel), keeping its direction. False when nothing remains or a value is not finite. After
  // a true result every coordinate lies inside the widened box.
  bool ClipSegment(double& x1, double& y1, double& x2, double& y2, int32_t pen_width) const;
};

// Pen width in pixels of a segment: 1 with line weights off; from a positive width at the scale
// (1 to 256); otherwise from the line weight in hundredths of a millimetre (1 to 13).
int32_t SegmentPenWidth(bool show_line_weights, double width, int32_t lineweight, double scale);

inline constexpr int32_t kDrawModeNormal = 0;
inline constexpr int32_t kDrawModeBlack = 1;
inline constexpr int32_t kDrawModeGray = 2;

// What the colour mapping reads; colours are COLORREF words 0x00BBGGRR, the OLE colours already
// translated.
struct DisplayColorSettings {
  bool colored = true;
  int32_t draw_mode = kDrawModeNormal;
  uint32_t foreground = 0x00EBE6E1;
  uint32_t background = 0;
};

// The colour an item of scene colour `color` is drawn in. Near-white colours become RGB(20, 20, 20)
// on a light background, so they stay visible.
uint32_t MapDisplayColor(uint32_t color, const DisplayColorSettings& settings);

// True for a background bright enough that near-white items would vanish on it.
bool IsLightBackground(uint32_t background);

// Round half away from zero into 32 bits: NaN gives 0, values beyond the range saturate.
int32_t SaturatingRound(double v);

// Fill outlines are clipped to 2^26 pixels around the window, so GDI's fixed-point arithmetic never
// overflows.
inline constexpr double kPolygonReach = 67108864.0;

// The rectangle a fill's rings are clipped to for a window of w x h pixels.
ClipBox PolygonReach(int32_t w, int32_t h);

// Clips one ring of a fill (its last point joins its first) to `box`, in doubles, before anything is
// rounded. Inside the box the clipped ring has the winding numbers of the whole ring, so either fill
// rule paints the same pixels there; its edges keep their directions however far outside the box the
// points lay. Every point of the result lies in the box; none is left when the ring misses it. The
// points must be finite; `scratch` is reused between calls.
void ClipRing(std::vector<ViewPoint>& ring, const ClipBox& box, std::vector<ViewPoint>& scratch);

}  // namespace orvane::control
