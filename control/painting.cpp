// Painting: every paint builds the picture in the back buffer and copies it to the target in one
// block transfer. A raster scene is drawn through GDI+, a vector scene with GDI from the items the
// viewport indexes return, and without a scene the progress panel or the last load error.

#include <windows.h>

// GDI+ needs the structured-storage types, which the lean Windows headers leave out.
#include <objidl.h>

#include <gdiplus.h>
#include <olectl.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "control/back_buffer.h"
#include "control/handles.h"
#include "control/load_errors.h"
#include "control/loader_thread.h"
#include "control/orvane_control.h"
#include "control/text_rendering.h"
#include "control/trace.h"
#include "control/view/paint_math.h"
#include "control/view/paint_plan.h"
#include "preview/scene.h"
#include "preview/scene_accessors.h"

namespace orvane::control {

// An OLE_COLOR may name a system colour by index instead of holding red, green and blue, and GDI
// brushes and pens take no such index. A value that cannot be translated is handed back unchanged.
COLORREF TranslateOleColor(OLE_COLOR color) {
  COLORREF translated = 0;
  if (FAILED(OleTranslateColor(color, nullptr, &translated))) return color;
  return translated;
}

namespace {

constexpr DISPID kOnPaint = 208;
// Ensure refuses a buffer with a side above this, and Paint then fills the target with the
// background colour. At 32 bits per pixel, a row at the limit takes 131072 bytes.
constexpr int kMaxBufferSide = 32768;

void FillSolid(HDC dc, const RECT& rect, COLORREF color) {
  UniqueGdiObject<HBRUSH> brush(CreateSolidBrush(color));
  if (brush) FillRect(dc, &rect, brush.get());
}

// A negative height, as the callers here pass (-24, -17), asks GDI for that character height
// without the internal leading; a positive one would mean the height of the whole cell.
UniqueGdiObject<HFONT> PanelFont(int height, int weight) {
  return UniqueGdiObject<HFONT>(CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                            DEFAULT_PITCH | FF_DONTCARE, L"Microsoft YaHei UI"));
}

void DrawPanelText(HDC dc, const std::wstring& text, RECT rect, int height, int weight, UINT flags) {
  const UniqueGdiObject<HFONT> font = PanelFont(height, weight);
  // Declared after the font, so it is destroyed before it: a font must not be deleted while it is
  // still selected into a device context.
  const SelectedObject selected(dc, font.get());
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, flags);
}

// A layer index past the end of the list counts as shown: with three layers, an item on layer 7 is
// still drawn.
bool LayerHidden(const std::vector<LayerEntry>& layers, uint32_t layer) {
  return layer < layers.size() && !layers[layer].visible;
}

// The bounds are inclusive, so boxes that only touch still meet: 0..10 and 10..20 share x = 10. A
// NaN bound makes a comparison false, and with it the result.
bool Meets(const ItemBox& box, const ItemBox& q) {
  return box.max_x >= q.min_x && q.max_x >= box.min_x && box.max_y >= q.min_y && q.max_y >= box.min_y;
}

// The solid pens of one paint's lines by colour and width, selected in turn; the device context's
// own pen goes back before they are deleted.
class PaintPens {
 public:
  explicit PaintPens(HDC dc) : dc_(dc) {}
  ~PaintPens() {
    if (original_ != nullptr) SelectObject(dc_, original_);
  }
  PaintPens(const PaintPens&) = delete;
  PaintPens& operator=(const PaintPens&) = delete;

  // Makes a pen the first time a colour and width pair is asked for and reuses it afterwards.
  // False means that no pen could be made or selected; PlanSender::Draw then counts the batch's
  // segments as failed.
  bool Select(uint32_t color, int32_t width) {
    for (const Pen& pen : pens_) {
      if (pen.color == color && pen.width == width) return Use(pen.handle.get());
    }
    UniqueGdiObject<HPEN> made(CreatePen(PS_SOLID, width, color));
    if (!made) return false;
    // The raw handle is read before the move, since `made` is empty once the list owns the pen.
    HPEN handle = made.get();
    pens_.push_back({color, width, std::move(made)});
    return Use(handle);
  }

 private:
  struct Pen {
    uint32_t color;
    int32_t width;
    UniqueGdiObject<HPEN> handle;
  };
  bool Use(HPEN pen) {
    HGDIOBJ previous = SelectObject(dc_, pen);
    if (previous == nullptr || previous == HGDI_ERROR) return false;
    // What the first selection displaces is the device context's own pen. Later selections
    // displace pens of this list, which must not be remembered, because they are deleted along
    // with it.
    if (original_ == nullptr) original_ = previous;
    return true;
  }

  HDC dc_;
  HGDIOBJ original_ = nullptr;
  std::vector<Pen> pens_;  // a paint uses few: the search is short
};

// Hands a plan's part on: its lines to GDI, one PolyPolyline per batch, then its stamped pixels
// over them, written straight into the back buffer's DIB (pixel by pixel through GDI where the paint
// goes elsewhere). Counts the segments of batches that failed, which a paint does not count as
// drawn, and how long the pixels took.
struct PlanSender {
  HDC dc;
  PaintPens& pens;
  // Compose gets nothing but this pointer, so the buffer must have exactly the size the plan was
  // made for; PaintVector compares both sides before it sets it.
  uint32_t* dib;  // the back buffer's pixels when `dc` is its device context, else null
  uint64_t calls = 0;
  uint64_t failed_segments = 0;
  uint64_t layer_pixels = 0;
  uint64_t layer_ms = 0;

  // The plan calls this through a plain function pointer, with the sender as context. The counters
  // add up over the calls of one paint, so they are read after planning has ended.
  static void Send(void* context, const PaintPlan& plan) {
    auto& sender = *static_cast<PlanSender*>(context);
    // Draw passes the plan's arrays to PolyPolyline by reinterpreting them instead of copying,
    // which needs elements of equal size.
    static_assert(sizeof(POINT) == sizeof(PlanPoint) && sizeof(DWORD) == sizeof(uint32_t));
    uint64_t first_point = 0;  // the batches follow each other through the polylines
    for (const PlanBatch& batch : plan.batches) {
      if (batch.polylines == 0) continue;
      sender.Draw(plan, batch, first_point);
      // The start of the next batch is found by adding up the points of this one. If its polylines
      // have 3 and 2 points, the next batch starts 5 points further on.
      for (uint32_t k = 0; k < batch.polylines; ++k)
        first_point += plan.polyline_sizes[batch.first_polyline + k];
    }
    if (plan.layer.empty()) return;
    const uint64_t start = Ticks();
    // GDI finishes the lines before the pixels over them are written.
    GdiFlush();
    if (sender.dib != nullptr) {
      sender.layer_pixels += plan.layer.Compose(sender.dib);
    } else {
      plan.layer.ForEachSet([&](int32_t x, int32_t y, uint32_t color) {
        if (SetPixelV(sender.dc, x, y, color)) ++sender.layer_pixels;
      });
    }
    sender.layer_ms += Ticks() - start;
  }

  void Draw(const PaintPlan& plan, const PlanBatch& batch, uint64_t first_point) {
    const uint32_t* sizes = plan.polyline_sizes.data() + batch.first_polyline;
    ++calls;
    if (pens.Select(batch.color, batch.width) &&
        PolyPolyline(dc, reinterpret_cast<const POINT*>(plan.points.data() + first_point),
                     reinterpret_cast<const DWORD*>(sizes), batch.polylines)) {
      return;
    }
    // A polyline of n points holds n - 1 segments, so a failed batch with polylines of 3 and 2
    // points adds 2 + 1 = 3. PaintVector takes the total off the drawn segments that it logs.
    for (uint32_t k = 0; k < batch.polylines; ++k) failed_segments += sizes[k] - 1;
  }
};

// BeginPaint and EndPaint around one paint of a window.
class PaintScope {
 public:
  explicit PaintScope(HWND window) : window_(window), dc_(BeginPaint(window, &paint_)) {}
  ~PaintScope() {
    if (dc_ != nullptr) EndPaint(window_, &paint_);
  }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  HDC dc() const { return dc_; }

 private:
  HWND window_;
  // Must stay declared before `dc_`: members are initialised in declaration order, and BeginPaint
  // fills this structure while `dc_` is initialised. The other way round, the empty initialiser
  // would wipe what EndPaint needs.
  PAINTSTRUCT paint_{};
  HDC dc_;
};

// Saves the back buffer's device-context state for one paint and restores it, unless a nested paint
// (from a host's OnPaint handler) replaced the buffer meanwhile.
class BufferStateGuard {
 public:
  // The buffer is held by reference and its device context by value, so that the destructor can
  // tell whether the buffer still uses the context whose state was saved.
  explicit BufferStateGuard(const BackBuffer& buffer)
      : buffer_(buffer), dc_(buffer.dc()), saved_(SaveDC(buffer.dc())) {}
  ~BufferStateGuard() {
    // Restoring to the saved level also drops states that were saved above it and left there, for
    // example by an OnPaint handler. SaveDC returns 0 when it fails, and then there is nothing to
    // restore.
    if (saved_ != 0 && buffer_.dc() == dc_) RestoreDC(dc_, saved_);
  }
  BufferStateGuard(const BufferStateGuard&) = delete;
  BufferStateGuard& operator=(const BufferStateGuard&) = delete;

 private:
  const BackBuffer& buffer_;
  HDC dc_;
  int saved_;
};

// A fill mode for the length of a scope.
class FillModeScope {
 public:
  FillModeScope(HDC dc, int mode) : dc_(dc), previous_(SetPolyFillMode(dc, mode)) {}
  ~FillModeScope() {
    // SetPolyFillMode returns 0 on failure, in which case the mode was not changed and there is
    // none to put back.
    if (previous_ != 0) SetPolyFillMode(dc_, previous_);
  }
  FillModeScope(const FillModeScope&) = delete;
  FillModeScope& operator=(const FillModeScope&) = delete;

 private:
  HDC dc_;
  int previous_;
};

}  // namespace

// Draws one white line from the centre of a small black bitmap and collects the pixels that
// changed, as offsets from the line's first end. An empty result means that a GDI step failed.
std::vector<PlanPoint> LearnPenStamp(void*, int32_t width, int32_t dx, int32_t dy) {
  std::vector<PlanPoint> stamp;
  // A segment within one pixel: GDI sets one pixel for the thinnest pen, and draws towards the pixel
  // on the right with the others.
  if (dx == 0 && dy == 0) {
    if (width <= 1) return {PlanPoint{0, 0}};
    dx = 1;
  }
  // Leaves room for the pen's width on both sides of the line, plus a few pixels. A pen of width 3
  // gives a side of 14 with the centre at 7.
  const int side = 2 * width + 8;
  const int centre = side / 2;
  const UniqueMemoryDc memory(CreateCompatibleDC(nullptr));
  if (!memory) return stamp;
  BITMAPINFO info{};
  // The negative height makes the rows run from the top down, so that row y in memory is y in
  // device coordinates and the offsets need no flipping.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), side, -side, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const UniqueGdiObject<HBITMAP> bitmap(
      CreateDIBSection(memory.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  const UniqueGdiObject<HPEN> pen(CreatePen(PS_SOLID, width, RGB(255, 255, 255)));
  if (!bitmap || bits == nullptr || !pen) return stamp;
  const SelectedObject selected_bitmap(memory.get(), bitmap.get());
  const SelectedObject selected_pen(memory.get(), pen.get());
  if (!MoveToEx(memory.get(), centre, centre, nullptr) || !LineTo(memory.get(), centre + dx, centre + dy))
    return stamp;
  // GDI may still hold the line in its batch; without the flush the loop below could read the
  // bitmap before the line is in it.
  GdiFlush();
  const auto* pixels = static_cast<const uint32_t*>(bits);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      if (pixels[static_cast<size_t>(y) * side + x] != 0) stamp.push_back({x - centre, y - centre});
    }
  }
  return stamp;
}

// Makes the buffer exactly w by h and keeps the present one if it already has that size. On
// failure it returns false and leaves the earlier buffer as it was, because the new one is built
// completely before anything is replaced.
bool BackBuffer::Ensure(HDC dc, int w, int h) {
  if (dc == nullptr || w <= 0 || h <= 0 || w > kMaxBufferSide || h > kMaxBufferSide) return false;
  if (dc_ && w == width_ && h == height_) return true;
  UniqueMemoryDc memory(CreateCompatibleDC(dc));
  if (!memory) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  UniqueGdiObject<HBITMAP> bitmap(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0));
  if (!bitmap || pixels == nullptr) return false;
  // The bitmap that the new device context came with is kept, because Release must select it back
  // before the buffer's own bitmap can be deleted.
  HGDIOBJ previous = SelectObject(memory.get(), bitmap.get());
  if (previous == nullptr || previous == HGDI_ERROR) return false;
  Release();
  dc_ = std::move(memory);
  bitmap_ = std::move(bitmap);
  previous_ = previous;
  pixels_ = pixels;
  width_ = w;
  height_ = h;
  return true;
}

void BackBuffer::Release() {
  // The bitmap is deselected before the device context goes, and deleted after it.
  if (dc_ && previous_ != nullptr) SelectObject(dc_.get(), previous_);
  dc_.reset();
  bitmap_.reset();
  previous_ = nullptr;
  pixels_ = nullptr;
  width_ = 0;
  height_ = 0;
}

DisplayColorSettings OrvaneControl::DisplayColors() const {
  DisplayColorSettings colors;
  colors.colored = settings_.colored;
  colors.draw_mode = settings_.draw_mode;
  colors.foreground = TranslateOleColor(settings_.foreground_color);
  colors.background = TranslateOleColor(settings_.background_color);
  return colors;
}

// Stores the progress and repaints at once. UpdateWindow sends WM_PAINT directly instead of
// waiting for the message loop, so the panel advances while a load keeps the UI thread busy. The
// clamp keeps the bar inside its frame; 2500 ms elapsed is shown as 2 seconds.
void OrvaneControl::SetLoadProgress(int32_t percent, const wchar_t* status, uint64_t elapsed_ms) {
  load_.progress_percent = std::clamp(percent, 0, 100);
  load_.status = status != nullptr ? status : L"";
  load_.elapsed_seconds = elapsed_ms / 1000;
  if (window_ != nullptr) {
    InvalidateRect(window_, nullptr, FALSE);
    UpdateWindow(window_);
  }
}

// Builds the picture in layers: background, content, border, crosshair, then whatever the host
// draws in its OnPaint handler, and one copy to the target. With a target given it draws there;
// without one it opens a paint cycle on the window, which ends when `scope` is destroyed.
void OrvaneControl::Paint(HWND window, HDC target, bool print_client) {
  // WM_PRINTCLIENT names the device context to print into; without one there is nothing to draw on,
  // and BeginPaint would validate the window's update region behind its back.
  if (print_client && target == nullptr) return;
  std::optional<PaintScope> scope;
  if (target == nullptr) scope.emplace(window);
  HDC dc = scope ? scope->dc() : target;
  if (dc == nullptr) return;
  const uint64_t paint_start = Ticks();
  RECT client{};
  GetClientRect(window, &client);
  const int w = client.right;
  const int h = client.bottom;
  const COLORREF background = TranslateOleColor(settings_.background_color);
  // A window with no width or height still gets a buffer of one pixel, since Ensure refuses empty
  // sizes. When no buffer can be had, the paint ends with the background alone and fires no event.
  if (!back_buffer_.Ensure(dc, std::max(w, 1), std::max(h, 1))) {
    FillSolid(dc, client, background);
    return;
  }
  HDC memory = back_buffer_.dc();
  const BufferStateGuard state(back_buffer_);
  FillSolid(memory, client, background);
  try {
    // Lives inside the try block, so on an exception it is destroyed before the handler runs, and
    // the fill there does not work with settings that the failed content left behind.
    const SavedDcState content_state(memory);
    PaintContent(memory, client);
  } catch (...) {
    // A paint that fails part-way shows the background rather than half a picture.
    FillSolid(memory, client, background);
  }
  if (!settings_.is_without_border && settings_.border_width > 0) {
    const UniqueGdiObject<HPEN> pen(CreatePen(PS_SOLID, settings_.border_width, RGB(90, 100, 112)));
    const SelectedObject selected_pen(memory, pen.get());
    const SelectedObject selected_brush(memory, GetStockObject(NULL_BRUSH));
    Rectangle(memory, 0, 0, w, h);
  }
  POINT cursor{};
  // The crosshair needs the keyboard focus and a cursor inside the client area. GetCursorPos
  // answers in screen coordinates, so the position is converted before it is compared with the
  // window's size.
  if (settings_.show_crosshair && GetFocus() == window && GetCursorPos(&cursor) &&
      ScreenToClient(window, &cursor) && cursor.x >= 0 && cursor.y >= 0 && cursor.x < w && cursor.y < h) {
    const UniqueGdiObject<HPEN> pen(CreatePen(PS_DOT, 1, RGB(130, 140, 150)));
    const SelectedObject selected_pen(memory, pen.get());
    MoveToEx(memory, 0, cursor.y, nullptr);
    LineTo(memory, w, cursor.y);
    MoveToEx(memory, cursor.x, 0, nullptr);
    LineTo(memory, cursor.x, h);
  }
  if (!print_client) {
    // A handler may cause another paint of this control, which sets the member for itself. Putting
    // back the earlier value, on an exception too, gives the outer paint its own again and leaves
    // null after the outermost one.
    HDC previous = paint_dc_;
    paint_dc_ = memory;
    try {
      FireEventNoArgs(kOnPaint);
    } catch (...) {
      paint_dc_ = previous;
      throw;
    }
    paint_dc_ = previous;
  }
  // A handler may have resized the window and so replaced the buffer; copy what is current.
  if (back_buffer_.dc() != nullptr) BitBlt(dc, 0, 0, w, h, back_buffer_.dc(), 0, 0, SRCCOPY);
  // The scene is tested again here because the OnPaint handler may have released it. The logged
  // time includes the time spent in that handler.
  if (scene_) {
    AppendPerfLog((L"repaint ms=" + std::to_wstring(Ticks() - paint_start) + L" size=" + std::to_wstring(w) +
                   L"x" + std::to_wstring(h) + L" print=" + (print_client ? L"1" : L"0"))
                      .c_str());
  }
}

// A scene with a nonzero raster width and height is painted as an image, any other as vectors.
// PaintRaster's result is not used: where it draws nothing, the background filled by Paint stays
// visible.
void OrvaneControl::PaintContent(HDC dc, const RECT& client) {
  if (!scene_) {
    PaintNoScene(dc, client);
    return;
  }
  if (preview_raster_width(scene_.get()) != 0 && preview_raster_height(scene_.get()) != 0) {
    const uint64_t start = Ticks();
    PaintRaster(dc, client);
    AppendPerfLog((L"paint raster_ms=" + std::to_wstring(Ticks() - start) + L" size=" +
                   std::to_wstring(preview_raster_width(scene_.get())) + L"x" +
                   std::to_wstring(preview_raster_height(scene_.get())))
                      .c_str());
    return;
  }
  PaintVector(dc, client);
}

// Places the image by three of its corners, which is enough for GDI+ to scale and rotate it. The
// drawing's y axis points up, so the first pixel row lies at y = height: an 800 by 600 image has
// its upper left corner at (0, 600) and its lower left at (0, 0).
bool OrvaneControl::PaintRaster(HDC dc, const RECT& client) {
  const uint32_t width = preview_raster_width(scene_.get());
  const uint32_t height = preview_raster_height(scene_.get());
  const uint32_t stride = preview_raster_stride(scene_.get());
  const uint8_t* pixels = preview_raster_pixels(scene_.get());
  // GDI+ takes these sizes as signed integers. A value of 2^31 or more would turn negative in the
  // casts below, so it is refused here.
  if (dc == nullptr || width == 0 || height == 0 || pixels == nullptr || static_cast<int32_t>(width) < 0 ||
      static_cast<int32_t>(height) < 0 || static_cast<int32_t>(stride) < 0) {
    return false;
  }
  if (gdiplus_token_ == 0) {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    // A failed start leaves the token at 0, so the next raster paint tries again.
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
    gdiplus_token_ = token;
  }
  const ViewClient view_client{client.right, client.bottom};
  const ViewState& view = navigator_.state();
  const ViewPoint upper_left = view.CADToScreen(0, height, view_client);
  const ViewPoint upper_right = view.CADToScreen(width, height, view_client);
  const ViewPoint lower_left = view.CADToScreen(0, 0, view_client);
  for (const ViewPoint& p : {upper_left, upper_right, lower_left}) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  }
  // The GDI+ bitmap uses the scene's pixel memory without copying it, so it has to be disposed of
  // before the scene can go. That is why it is made and disposed of within this call.
  Gdiplus::GpBitmap* bitmap = nullptr;
  // GDI+ only reads the pixels: the scene stays unchanged.
  if (Gdiplus::DllExports::GdipCreateBitmapFromScan0(static_cast<INT>(width), static_cast<INT>(height),
                                                     static_cast<INT>(stride), PixelFormat32bppARGB,
                                                     const_cast<BYTE*>(pixels), &bitmap) != Gdiplus::Ok) {
    return false;
  }
  bool drawn = false;
  Gdiplus::GpGraphics* graphics = nullptr;
  if (Gdiplus::DllExports::GdipCreateFromHDC(dc, &graphics) == Gdiplus::Ok) {
    using namespace Gdiplus::DllExports;
    GdipSetCompositingMode(graphics, Gdiplus::CompositingModeSourceOver);
    GdipSetCompositingQuality(graphics, Gdiplus::CompositingQualityHighQuality);
    GdipSetInterpolationMode(graphics, Gdiplus::InterpolationModeHighQualityBicubic);
    // Shifts sampling by half a pixel, so that the image's edges, not the centres of its outer
    // pixels, fall on the mapped corners.
    GdipSetPixelOffsetMode(graphics, Gdiplus::PixelOffsetModeHalf);
    const Gdiplus::PointF points[3] = {
        {static_cast<Gdiplus::REAL>(upper_left.x), static_cast<Gdiplus::REAL>(upper_left.y)},
        {static_cast<Gdiplus::REAL>(upper_right.x), static_cast<Gdiplus::REAL>(upper_right.y)},
        {static_cast<Gdiplus::REAL>(lower_left.x), static_cast<Gdiplus::REAL>(lower_left.y)}};
    drawn = GdipDrawImagePointsRect(graphics, bitmap, points, 3, 0, 0, static_cast<Gdiplus::REAL>(width),
                                    static_cast<Gdiplus::REAL>(height), Gdiplus::UnitPixel, nullptr, nullptr,
                                    nullptr) == Gdiplus::Ok;
    GdipDeleteGraphics(graphics);
  }
  Gdiplus::DllExports::GdipDisposeImage(bitmap);
  return drawn;
}

// Draws fills first, then segments, then texts, so that lines cover areas and texts lie over both.
// Each kind asks its viewport index for the items near the visible part of the drawing, and the
// counts and times go to the performance log.
void OrvaneControl::PaintVector(HDC dc, const RECT& client) {
  const ViewClient view_client{client.right, client.bottom};
  const ViewState& view = navigator_.state();
  const int w = client.right;
  const int h = client.bottom;
  ItemBox q{INFINITY, INFINITY, -INFINITY, -INFINITY};
  // All four corners are needed because the view may be rotated: turned by 45 degrees at scale 1,
  // a window of 100 by 100 pixels needs a box about 141 units wide. The box starts inverted, so
  // the first corner sets all its bounds.
  for (const POINT corner : {POINT{0, 0}, POINT{w, 0}, POINT{w, h}, POINT{0, h}}) {
    const ViewPoint p = view.ScreenToCAD(corner.x, corner.y, view_client);
    q.min_x = std::min(q.min_x, p.x);
    q.min_y = std::min(q.min_y, p.y);
    q.max_x = std::max(q.max_x, p.x);
    q.max_y = std::max(q.max_y, p.y);
  }
  // Four pixels expressed in drawing units: at a scale of 2 pixels per unit the box grows by 2
  // units on each side. Items just outside are then still found, since a wide pen reaches past its
  // line. The inner floor keeps a zero scale from dividing by zero.
  const double margin = std::max(4.0 / std::max(view.scale, 1e-9), 1e-9);
  q.min_x -= margin;
  q.min_y -= margin;
  q.max_x += margin;
  q.max_y += margin;

  const uint64_t start = Ticks();
  const double theta = view.rotation * 3.14159265358979323846 / 180.0;
  const ScreenMapping map = ScreenMapping::Of(view, view_client);
  // Used for the anchor points of texts: an anchor that is not finite or lies more than
  // kPolygonReach outside the window drops its text.
  const auto on_window = [&](const ViewPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && p.x >= -kPolygonReach && p.x <= w + kPolygonReach &&
           p.y >= -kPolygonReach && p.y <= h + kPolygonReach;
  };
  std::vector<uint32_t> found;
  // Entry 0 is for segments, 1 for fills and 2 for texts, here and in `returned`, although fills
  // are queried first.
  ViewportQueryStats stats[3];
  uint64_t query_ms = 0;
  uint64_t drawn_fills = 0, drawn_segments = 0, text_calls = 0;
  size_t returned[3] = {0, 0, 0};

  // The OLE colours are translated once for the whole paint.
  const DisplayColorSettings colors = DisplayColors();

  // Fills, without outlines.
  {
    uint64_t t = Ticks();
    scene_index_.fills.Query(q, scene_index_.fill_boxes, found, &stats[1]);
    query_ms += Ticks() - t;
    returned[1] = found.size();
    // The loop below sets the mode for each fill; this puts the earlier one back once the fills
    // are done.
    const FillModeScope fill_mode(dc, ALTERNATE);
    const SelectedObject no_outline(dc, GetStockObject(NULL_PEN));
    const SceneFill* fills = preview_fills(scene_.get());
    const CadTqPoint* points = preview_fill_points(scene_.get());
    const ClipBox reach = PolygonReach(w, h);
    std::vector<ViewPoint> ring, scratch;
    std::vector<POINT> ring_points;
    std::vector<INT> ring_counts;
    // A ring of three points or more is clipped to the reach in doubles, then rounded; shorter rings
    // and rings that miss the reach are dropped.
    const auto close_ring = [&] {
      if (ring.size() >= 3) {
        ClipRing(ring, reach, scratch);
        if (ring.size() >= 3) {
          for (const ViewPoint& p : ring) ring_points.push_back({SaturatingRound(p.x), SaturatingRound(p.y)});
          ring_counts.push_back(static_cast<INT>(ring.size()));
        }
      }
      ring.clear();
    };
    for (uint32_t i : found) {
      const SceneFill& fill = fills[i];
      if (LayerHidden(layers_, fill.layer)) continue;
      const ItemBox& box = scene_index_.fill_boxes[i];
      // The index may return more than what meets the view, so each candidate's own box is tested
      // again.
      if (!ViewportIndex::IsFiniteBox(box) || !Meets(box, q)) continue;
      // A fill is skipped when it is under 0.75 pixels in both directions. At scale 0.01, a 50 by
      // 50 unit area is half a pixel each way and is left out, while one of 50 by 1000 units is 10
      // pixels long and stays.
      if ((box.max_x - box.min_x) * view.scale < 0.75 && (box.max_y - box.min_y) * view.scale < 0.75)
        continue;
      ring_points.clear();
      ring_counts.clear();
      for (uint32_t k = 0; k < fill.point_count; ++k) {
        const CadTqPoint& p = points[static_cast<size_t>(fill.point_start) + k];
        // A point that is not finite in the scene separates two rings: A, B, C, NaN, D, E, F, G
        // gives rings of 3 and 4 points. A finite point whose screen position is not finite is
        // left out without ending its ring.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
          close_ring();
          continue;
        }
        const ViewPoint s = map(p.x, p.y);
        if (!std::isfinite(s.x) || !std::isfinite(s.y)) continue;
        ring.push_back(s);
      }
      close_ring();
      if (ring_counts.empty()) continue;
      SetPolyFillMode(dc, fill.kind == 1 ? WINDING : ALTERNATE);
      const UniqueGdiObject<HBRUSH> brush(CreateSolidBrush(MapDisplayColor(fill.color, colors)));
      const SelectedObject selected_brush(dc, brush.get());
      // The rings of a fill go out in one call, because the fill mode acts between them: under
      // ALTERNATE a ring inside another leaves a hole. Drawn one by one, the inner ring would be
      // painted over the outer.
      if (PolyPolygon(dc, ring_points.data(), ring_counts.data(), static_cast<int>(ring_counts.size()))) {
        ++drawn_fills;
      }
    }
  }

  // Segments: the plan clips them to the clip box, so their coordinates always fit GDI; its lines go
  // to GDI as the plan makes them, its layer of stamped pixels over them into the buffer.
  uint64_t segments_ms = 0, band_ms = 0, layer_ms = 0, layer_pixels = 0, line_calls = 0;
  const wchar_t* lod_mode = L"0";
  {
    uint64_t t = Ticks();
    scene_index_.segments.QueryRuns(q, scene_index_.segment_boxes(), segment_runs_, &stats[0]);
    query_ms += Ticks() - t;
    // Runs are half open, so one from 10 to 14 stands for 4 segments.
    for (const ItemRun& run : segment_runs_) returned[0] += run.end - run.first;
    RECT clip_rect{};
    const int region = GetClipBox(dc, &clip_rect);
    const bool clip_valid = region != ERROR && region != NULLREGION && clip_rect.left < clip_rect.right &&
                            clip_rect.top < clip_rect.bottom;
    // One flag per layer, refreshed for each paint from the current visibility. The plan and the
    // band take these flags instead of the layer list.
    layer_shown_.assign(layers_.size(), 1);
    for (size_t i = 0; i < layers_.size(); ++i) layer_shown_[i] = layers_[i].visible ? 1 : 0;
    PlanSettings plan_settings;
    plan_settings.map = map;
    plan_settings.scale = view.scale;
    plan_settings.show_line_weights = settings_.show_line_weights;
    plan_settings.colors = colors;
    if (clip_valid) {
      plan_settings.clip = {static_cast<double>(clip_rect.left), static_cast<double>(clip_rect.top),
                            static_cast<double>(clip_rect.right), static_cast<double>(clip_rect.bottom)};
    }
    plan_settings.width = w;
    plan_settings.height = h;
    plan_settings.level_of_detail = level_of_detail_;
    PaintPens pens(dc);
    // The layer covers the window; the back buffer is as large.
    const bool into_dib = dc == back_buffer_.dc() && back_buffer_.pixels() != nullptr &&
                          back_buffer_.width() == w && back_buffer_.height() == h;
    PlanSender sender{dc, pens, into_dib ? back_buffer_.pixels() : nullptr};
    plan_settings.flush = &PlanSender::Send;
    // The plan calls back into `sender` while it is being made, so `sender` and the pens it refers
    // to must live until PlanBand or PlanSegments returns.
    plan_settings.flush_context = &sender;
    t = Ticks();
    const SegmentSpan segments = SegmentsOf(scene_.get());
    // A view of very many segments per pixel is drawn from the band of its scale, made for it the
    // first time.
    bool from_band = level_of_detail_ && DrawsFromBand(returned[0], w, h);
    // The band is kept between paints and built anew when it does not fit the present segments,
    // layer flags, line weight setting or scale. If Build returns false, the paint falls back to
    // planning from the queried runs.
    if (from_band && !segment_band_.Fits(segments, layer_shown_, settings_.show_line_weights, view.scale)) {
      const uint64_t b = Ticks();
      ItemBox extents{};
      preview_get_extents(scene_.get(), &extents.min_x, &extents.min_y, &extents.max_x, &extents.max_y);
      from_band =
          segment_band_.Build(segments, layer_shown_, settings_.show_line_weights, extents, view.scale);
      band_ms = Ticks() - b;
    }
    if (from_band) {
      PlanBand(segment_band_, segments, q, plan_settings, pen_stamps_, segment_plan_);
    } else {
      PlanSegments(segments, segment_runs_, layer_shown_, plan_settings, pen_stamps_, segment_plan_);
    }
    // Covers planning, the GDI calls made during it and any building of the band, so the logged
    // `band_ms` and `layer_ms` are parts of this figure and not additions to it.
    segments_ms = Ticks() - t;
    layer_ms = sender.layer_ms;
    layer_pixels = sender.layer_pixels;
    lod_mode = !level_of_detail_ ? L"0" : from_band ? L"band" : L"1";
    drawn_segments = segment_plan_.segments - sender.failed_segments;
    line_calls = sender.calls;
  }

  // Texts, each inside its own saved device-context state.
  {
    uint64_t t = Ticks();
    // The query's answer replaces the fill indexes left in `found`, which from here on are indexes
    // of texts.
    scene_index_.texts.Query(q, scene_index_.text_boxes, found, &stats[2]);
    query_ms += Ticks() - t;
    returned[2] = found.size();
    SetBkMode(dc, TRANSPARENT);
    const CadTqText* texts = preview_texts(scene_.get());
    const uint16_t* chars = preview_text_chars(scene_.get());
    const double view_rotation = theta;
    for (uint32_t i : found) {
      const CadTqText& text = texts[i];
      if (LayerHidden(layers_, text.layer)) continue;
      const ItemBox& box = scene_index_.text_boxes[i];
      if (!ViewportIndex::IsFiniteBox(box) || !Meets(box, q)) continue;
      const ViewPoint at = map(text.x, text.y);
      if (!on_window(at)) continue;
      SetTextColor(dc, MapDisplayColor(text.color, colors));
      const double pixel_height = std::fabs(text.height * view.scale);
      // Texts under 3 pixels high are left out: a height of 2.5 units at scale 1 is not drawn.
      // Written as a negation, the test also skips a height that is NaN.
      if (!(pixel_height >= 3)) continue;
      const SavedDcState text_state(dc);
      ++text_calls;
      TextPlacement placement;
      if (PrepareTextFont(dc, scene_.get(), i, text, chars, at.x, at.y, pixel_height, view_rotation,
                          ANTIALIASED_QUALITY, placement)) {
        // SetWorldTransform fails unless the device context is in advanced graphics mode, so this
        // call has to come first. The saved state around each text keeps the mode and the
        // transform from reaching the next one.
        SetGraphicsMode(dc, GM_ADVANCED);
        if (SetWorldTransform(dc, &placement.transform)) {
          SetTextAlign(dc, TA_BASELINE);
          SetBkMode(dc, TRANSPARENT);
          TextOutW(dc, placement.x_offset, placement.y_offset, placement.chars,
                   static_cast<int>(placement.length));
        }
      }
    }
  }

  // Adds one counter over the three queries; the counter is chosen by a pointer to member.
  const auto sum = [&](uint64_t ViewportQueryStats::*field) {
    return std::to_wstring(stats[0].*field + stats[1].*field + stats[2].*field);
  };
  AppendPerfLog(
      (L"paint ms=" + std::to_wstring(Ticks() - start) + L" segments=" + std::to_wstring(returned[0]) + L"/" +
       std::to_wstring(preview_segment_count(scene_.get())) + L" fills=" + std::to_wstring(returned[1]) +
       L"/" + std::to_wstring(preview_fill_count(scene_.get())) + L" texts=" + std::to_wstring(returned[2]) +
       L"/" + std::to_wstring(preview_text_count(scene_.get())) + L" query_ms=" + std::to_wstring(query_ms) +
       L" drawn_segments=" + std::to_wstring(drawn_segments) + L" drawn_fills=" +
       std::to_wstring(drawn_fills) + L" text_calls=" + std::to_wstring(text_calls) + L" query_tested=" +
       sum(&ViewportQueryStats::tested) + L" query_entries=" + sum(&ViewportQueryStats::entries) +
       L" query_overflow=" + sum(&ViewportQueryStats::overflow) + L" query_fullview=" +
       (stats[0].full_view ? L"1" : L"0") + L"/" + (stats[1].full_view ? L"1" : L"0") + L"/" +
       (stats[2].full_view ? L"1" : L"0"))
          .c_str());
  AppendPerfLog((L"paint segments lod=" + std::wstring(lod_mode) + L" ms=" + std::to_wstring(segments_ms) +
                 L" band_ms=" + std::to_wstring(band_ms) + L" layer_ms=" + std::to_wstring(layer_ms) +
                 L" lines=" + std::to_wstring(segment_plan_.line_segments) + L" line_calls=" +
                 std::to_wstring(line_calls) + L" stamps=" + std::to_wstring(segment_plan_.stamps) +
                 L" layer_pixels=" + std::to_wstring(layer_pixels))
                    .c_str());
}

// The progress panel appears only after a load has run for the set delay, 5 seconds by default, so
// short loads do not flash it. Until then, and when no load is running, the last load error is
// shown if there is one; otherwise the background stays empty.
void OrvaneControl::PaintNoScene(HDC dc, const RECT& client) {
  const int w = client.right;
  const int h = client.bottom;
  const uint64_t delay_ms = static_cast<uint64_t>(load_.progress_delay_seconds) * 1000;
  if (load_.loading && Ticks() - load_.start_tick >= delay_ms) {
    const COLORREF background = TranslateOleColor(settings_.background_color);
    // The three channels are added, up to 765: a grey of 140 gives 420 and counts as dark, one of
    // 141 gives 423 and counts as light. The result picks the colours of the text and of the bar's
    // trough.
    const bool dark = GetRValue(background) + GetGValue(background) + GetBValue(background) < 421;
    SetTextColor(dc, dark ? RGB(232, 236, 240) : RGB(45, 50, 58));
    SetBkMode(dc, TRANSPARENT);
    const int cx = w / 2;
    const int cy = h / 2;
    DrawPanelText(dc, load_.status, RECT{24, std::max(cy - 82, 16), std::max(w - 24, 24), cy - 34}, -24,
                  FW_BOLD, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // Half the bar's width, kept between 50 and 220 pixels. A window 500 wide gives 220, one 200
    // wide gives 76, and one 100 wide gives 50, where the bar fills the whole width.
    const int half = std::max(std::min((w - 48) / 2, 220), 50);
    const RECT bar{cx - half, cy - 18, cx + half, cy + 14};
    FillSolid(dc, bar, dark ? RGB(58, 66, 74) : RGB(218, 222, 226));
    FrameRect(dc, &bar, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    // The filled part lies 3 pixels inside the frame and grows with the percentage: in a bar 440
    // wide, 434 pixels are available and 50 percent fills 217 of them. Multiplying before dividing
    // keeps the integer arithmetic from rounding to 0.
    const RECT done{
        bar.left + 3, bar.top + 3,
        bar.left + 3 + std::max<LONG>(0, (bar.right - bar.left - 6) * load_.progress_percent / 100),
        bar.bottom - 3};
    FillSolid(dc, done, RGB(35, 180, 95));
    const std::wstring line = L"约 " + std::to_wstring(load_.progress_percent) + L"%    已用 " +
                              std::to_wstring(load_.elapsed_seconds) + L" 秒";
    DrawPanelText(dc, line, RECT{24, cy + 22, std::max(w - 24, 24), cy + 58}, -17, FW_NORMAL,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    return;
  }
  if (!load_.last_error.empty()) {
    SetTextColor(dc, RGB(145, 45, 45));
    SetBkMode(dc, TRANSPARENT);
    // The error is wrapped at word breaks inside a margin of 32 pixels. The lower bounds keep the
    // rectangle from turning inside out in a very small window.
    DrawPanelText(dc, load_.last_error, RECT{32, 32, std::max(w - 32, 32), std::max(h - 32, 32)}, -24,
                  FW_BOLD, DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_NOPREFIX);
  }
}

}  // namespace orvane::control
