#pragma once

// The plan of one paint of a scene's segments: what goes to GDI, and the pixels the painter sets
// itself. Where many segments fall within a pixel (a whole big drawing in a window), drawing each
// one costs far more than the pixels they cover, so the plan has two parts:
// - lines: the segments that reach beyond their first pixel, clipped and rounded as GDI takes them,
//   joined into polylines where one ends where the next begins, and batched by pen into PolyPolyline
//   calls in scene order;
// - a pixel layer: a segment whose rounded ends lie within one pixel of each other sets the pixels
//   of its pen's stamp there, the pixels GDI would set for it. Stamped in scene order, the last one
//   wins as with GDI. Lines and stamps reach the picture in scene order too: before a line that
//   would cover pixels stamped in another colour, the lines so far and then the stamps are handed
//   on.
// A view that shows several segments per pixel everywhere is planned from a band prepared once for
// its scale (SegmentBand), which costs what its cells cost rather than what its segments do. A plan
// without level of detail draws every segment as a line of its own, exactly as a paint that calls
// GDI once per segment.

#include <cstdint>
#include <span>
#include <vector>

#include "control/view/paint_math.h"
#include "control/view/viewport_index.h"

namespace orvane::control {

// A window pixel; the layout of a GDI POINT.
struct PlanPoint {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const PlanPoint&, const PlanPoint&) = default;
};

// The drawing-to-screen formula of the view with its trigonometry taken once per paint: (cx, cy) is
// the drawing point drawn at the pixel (ox, oy).
struct ScreenMapping {
  double cx = 0.0, cy = 0.0, scale = 1.0, cos_t = 1.0, sin_t = 0.0, ox = 0.0, oy = 0.0;
  // What the view's centre holds beyond cx and cy (ViewState::centre_rest_x and _y).
  double rest_x = 0.0, rest_y = 0.0;

  static ScreenMapping Of(const ViewState& view, ViewClient client);
  ViewPoint operator()(double x, double y) const {
    const double dx = ((x - cx) - rest_x) * scale;
    const double dy = -((y - cy) - rest_y) * scale;
    return {ox + dx * cos_t - dy * sin_t, oy + dx * sin_t + dy * cos_t};
  }
  // The same for the point (2 hx, 2 hy), given halved: a cell of a band whose frame is wider than the
  // largest double lies farther than that from the frame's edge, and its centre may lie beyond it.
  ViewPoint Halved(double hx, double hy) const {
    const double dx = ((hx - 0.5 * cx) - 0.5 * rest_x) * scale * 2.0;
    const double dy = -((hy - 0.5 * cy) - 0.5 * rest_y) * scale * 2.0;
    return {ox + dx * cos_t - dy * sin_t, oy + dx * sin_t + dy * cos_t};
  }
};

// One PolyPolyline call: `polylines` polylines from polyline `first_polyline` on, with a solid pen.
struct PlanBatch {
  uint32_t color = 0;  // COLORREF, mapped for the display
  int32_t width = 1;   // pixels
  uint32_t first_polyline = 0;
  uint32_t polylines = 0;
};

// Stamps are kept for pens up to this width; a short segment with a wider pen is a line.
inline constexpr int32_t kMaxStampWidth = 16;
// A layer is kept for windows up to this many pixels; larger ones draw every segment as a line.
inline constexpr int64_t kMaxLayerPixels = int64_t{4096} * 4096;

// The pixels that GDI sets for one segment whose rounded ends are at most one pixel apart,
// relative to the first end: by pen width and by the step (dx, dy) from the first end to the
// second, each -1, 0 or 1. A segment whose ends round to one pixel is drawn towards the pixel on its
// right, so (0, 0) stands for (1, 0) with pens wider than one pixel. A source may learn them from GDI
// itself; without one (or when it gives none), a stamp holds the pixels whose centres lie within
// half the pen width of the step (one pixel for the thinnest pen).
struct PenStamp {
  std::vector<PlanPoint> pixels;
  // Their bounds (min_x > max_x for none).
  int32_t min_x = 1, min_y = 1, max_x = 0, max_y = 0;
};

class PenStamps {
 public:
  using Source = std::vector<PlanPoint> (*)(void* context, int32_t width, int32_t dx, int32_t dy);
  explicit PenStamps(Source source = nullptr, void* context = nullptr) : source_(source), context_(context) {}

  // `width` 1 .. kMaxStampWidth.
  const PenStamp& Get(int32_t width, int32_t dx, int32_t dy);

 private:
  Source source_;
  void* context_;
  std::vector<PenStamp> stamps_ = std::vector<PenStamp>(kMaxStampWidth * 9);
  std::vector<uint8_t> known_ = std::vector<uint8_t>(kMaxStampWidth * 9, 0);
};

// The pixels the plan sets itself and has not handed on yet, one word per window pixel: 0 where it
// sets none, else 0xFF000000 with the pixel's COLORREF in the low three bytes. Set pixels are
// tracked by tiles of 8 x 8 pixels, so that handing them on and clearing them costs what was set.
class PixelLayer {
 public:
  static constexpr int32_t kTile = 8;

  // An empty layer of w x h pixels.
  void Reset(int32_t w, int32_t h);
  uint32_t* words() { return words_.data(); }
  // Notes that pixels of the rectangle x0 .. x1, y0 .. y1 (inside the layer) were set.
  void Touch(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  // Whether a pixel of the rectangle (clamped to the layer) may be set.
  bool Touches(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const;
  bool empty() const { return touched_.empty(); }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  uint32_t At(int32_t x, int32_t y) const { return words_[static_cast<size_t>(y) * width_ + x]; }
  // Writes the set pixels into a 32-bit top-down DIB of the layer's size (blue in the low byte);
  // the others stay as they are. Returns the number written.
  uint64_t Compose(uint32_t* pixels) const;
  // Calls pixel(x, y, colorref) for every set pixel.
  template <class Pixel>
  void ForEachSet(Pixel pixel) const;
  // Clears what was set.
  void Drop();

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t tile_columns_ = 0;
  std::vector<uint32_t> words_;
  std::vector<uint8_t> tile_touched_;
  std::vector<uint32_t> touched_;  // the tiles touched, each once
};

// What one plan holds until it is handed on: lines (points, polyline sizes and the batches over
// them) and the layer.
struct PaintPlan {
  std::vector<PlanPoint> points;
  std::vector<uint32_t> polyline_sizes;
  std::vector<PlanBatch> batches;
  PixelLayer layer;
  // For a plan from a band: per layer pixel, one more than the number of the segment whose stamp
  // set it (0: none), so that the latest stamp wins and a later line takes it back.
  std::vector<uint32_t> ranks;
  uint64_t segments = 0;       // segments drawn: as lines, stamps, or stamps already in place
  uint64_t line_segments = 0;  // of them, drawn as lines (a polyline of k points counts k - 1)
  uint64_t stamps = 0;         // stamps set in the layer
  bool from_band = false;      // planned from a band
};

struct PlanSettings {
  ScreenMapping map;
  double scale = 1.0;  // for pen widths of wide segments
  bool show_line_weights = true;
  DisplayColorSettings colors;
  ClipBox clip;       // the device context's clip box; nothing is drawn outside it
  int32_t width = 0;  // the window, which the layer covers
  int32_t height = 0;
  bool level_of_detail = true;
  // Hands on what the plan holds: the callee draws the lines with GDI, then sets the layer's pixels
  // over them; the plan drops both. It is called whenever a line would be drawn over pixels that
  // earlier segments stamped (so the stamps come first, as the segments do), when the lines reach
  // kFlushPoints points, and when planning ends. Without it the plan keeps every line and stamp.
  void (*flush)(void* context, const PaintPlan& plan) = nullptr;
  void* flush_context = nullptr;
};

inline constexpr size_t kFlushPoints = 1 << 16;

// The segments of a scene prepared once for all views of one band of scales, for views that show
// many segments per pixel (a whole big drawing in a window), where even a look at every segment
// costs more than the pixels it comes to. The band lays a grid over the scene whose cells are
// smaller than a pixel at every scale of the band (at most 0.7 pixel on a side), and keeps in each
// cell the latest short segment that passes through it, with its pen: the dot its pixel gets. The
// other segments (longer, or with wide pens) are the band's lines, drawn as lines in any view. A
// view of the band maps each cell's centre to its pixel, less than half a pixel from every point in
// the cell, and stamps it there with the stamp of a dot; the latest segment wins a pixel, as when
// each is drawn. So the ink lies within a pixel of where the segments put it (a pixel more for pens
// wider than a pixel, whose stamp does not follow the segment's direction), and where segments of
// several colours share a cell only the latest colour shows, as it would had they shared a pixel.
class SegmentBand {
 public:
  // Bands are a factor of sqrt(2) apart in scale.
  static int32_t BandOf(double scale);
  // Prepares the band of `scale` for the segments over `frame` (the scene's extents, a valid box),
  // skipping those on hidden layers. False, with the band left empty, when the grid would take more
  // than kMaxBandCells cells or the segments more than 255 pens (colour, line weight and width).
  bool Build(const SegmentSpan& segments, std::span<const uint8_t> layer_shown, bool show_line_weights,
             const ItemBox& frame, double scale);
  // True when the band holds these segments prepared for this scale, these layers and pens.
  bool Fits(const SegmentSpan& segments, std::span<const uint8_t> layer_shown, bool show_line_weights,
            double scale) const;
  void Clear();
  size_t HeldBytes() const;
  bool empty() const { return cells_.empty(); }

 private:
  friend void PlanBand(const SegmentBand&, const SegmentSpan&, const ItemBox&, const PlanSettings&,
                       PenStamps&, PaintPlan&);
  struct Pen {
    uint32_t color;  // the scene's colour
    int32_t lineweight;
    double width;
  };

  const SegmentEnds* segments_ = nullptr;
  size_t segment_count_ = 0;
  std::vector<uint8_t> layer_shown_;
  bool show_line_weights_ = true;
  int32_t band_ = 0;
  double origin_x_ = 0.0, origin_y_ = 0.0, cell_ = 1.0;
  uint32_t columns_ = 0, rows_ = 0;
  uint32_t pen_bits_ = 0;        // a cell's low bits name its pen (its number, from 1)
  uint32_t rank_shift_ = 0;      // a segment's number shifted right by this is its rank
  std::vector<uint32_t> cells_;  // rank above the pen bits; 0 for an empty cell
  std::vector<Pen> pens_;
  std::vector<uint32_t> lines_;  // the numbers of the segments drawn as lines, ascending
};

// At most this many cells in a band (16 MiB).
inline constexpr uint64_t kMaxBandCells = 4u << 20;
// A segment of a band that reaches at most this many cells from its first end is dots in the cells
// it passes (under 3 pixels long); a longer one is a line.
inline constexpr int64_t kBandDotCells = 4;

// A view is drawn from a band (when its band can be made) once it shows this many segments per
// window pixel: a band's cells come to 2 to 4 per pixel.
inline constexpr uint64_t kBandSegmentsPerPixel = 4;
inline bool DrawsFromBand(uint64_t visible_segments, int32_t w, int32_t h) {
  const int64_t pixels = int64_t{w} * h;
  return w > 0 && h > 0 && pixels <= kMaxLayerPixels &&
         visible_segments >= kBandSegmentsPerPixel * static_cast<uint64_t>(pixels);
}

// Plans a view of a band built for its scale, with level of detail in a window of at most
// kMaxLayerPixels (as DrawsFromBand chooses): the stamps of the cells that fall inside `visible` (the
// query box of the view, in drawing units), then every line of the band, which takes back the
// stamps of earlier segments under it; all handed on at the end. Fills `plan` anew, keeping its
// storage.
void PlanBand(const SegmentBand& band, const SegmentSpan& segments, const ItemBox& visible,
              const PlanSettings& settings, PenStamps& stamps, PaintPlan& plan);

// Plans the segments of `runs` (ascending) in scene order: those on hidden layers (layer_shown[layer]
// 0; layers beyond the list are shown), with a non-finite end, or whose two ends are equal are left
// out, as are those that miss the clip box. Fills `plan` anew, keeping its storage.
void PlanSegments(const SegmentSpan& segments, std::span<const ItemRun> runs,
                  std::span<const uint8_t> layer_shown, const PlanSettings& settings, PenStamps& stamps,
                  PaintPlan& plan);

template <class Pixel>
void PixelLayer::ForEachSet(Pixel pixel) const {
  for (const uint32_t tile : touched_) {
    const int32_t x0 = static_cast<int32_t>(tile % tile_columns_) * kTile;
    const int32_t y0 = static_cast<int32_t>(tile / tile_columns_) * kTile;
    for (int32_t y = y0; y < y0 + kTile && y < height_; ++y) {
      for (int32_t x = x0; x < x0 + kTile && x < width_; ++x) {
        const uint32_t word = words_[static_cast<size_t>(y) * width_ + x];
        if (word != 0) pixel(x, y, word & 0x00FFFFFF);
      }
    }
  }
}

}  // namespace orvane::control
