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
#include <string>
#include <vector>

#include "control/back_buffer.h"
#include "control/load_errors.h"
#include "control/orvane_control.h"
#include "control/text_rendering.h"
#include "control/trace.h"
#include "control/view/paint_math.h"
#include "preview/scene.h"
#include "preview/scene_accessors.h"

namespace orvane::control {

COLORREF TranslateOleColor(OLE_COLOR color) {
  COLORREF translated = 0;
  if (FAILED(OleTranslateColor(color, nullptr, &translated))) return color;
  return translated;
}

namespace {

constexpr DISPID kOnPaint = 208;
constexpr int kMaxBufferSide = 32768;

// GDI objects made for one paint step and deleted with it.
class ScopedGdiObject {
 public:
  explicit ScopedGdiObject(HGDIOBJ object) : object_(object) {}
  ScopedGdiObject(const ScopedGdiObject&) = delete;
  ScopedGdiObject& operator=(const ScopedGdiObject&) = delete;
  ~ScopedGdiObject() {
    if (object_ != nullptr) DeleteObject(object_);
  }
  HGDIOBJ get() const { return object_; }

 private:
  HGDIOBJ object_;
};

void FillSolid(HDC dc, const RECT& rect, COLORREF color) {
  ScopedGdiObject brush(CreateSolidBrush(color));
  if (brush.get() != nullptr) FillRect(dc, &rect, static_cast<HBRUSH>(brush.get()));
}

HFONT PanelFont(int height, int weight) {
  return CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                     L"Microsoft YaHei UI");
}

void DrawPanelText(HDC dc, const std::wstring& text, RECT rect, HFONT font, UINT flags) {
  HGDIOBJ previous = SelectObject(dc, font);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, flags);
  SelectObject(dc, previous);
}

bool LayerHidden(const std::vector<LayerEntry>& layers, uint32_t layer) {
  return layer < layers.size() && !layers[layer].visible;
}

bool Meets(const ItemBox& box, const ItemBox& q) {
  return box.max_x >= q.min_x && q.max_x >= box.min_x && box.max_y >= q.min_y && q.max_y >= box.min_y;
}

uint64_t Ticks() {
  return GetTickCount64();
}

// The drawing-to-screen formula with its trigonometry taken once per paint.
struct ScreenMapper {
  double cx, cy, scale, cos_t, sin_t, ox, oy;
  ViewPoint operator()(double x, double y) const {
    const double dx = (x - cx) * scale;
    const double dy = -(y - cy) * scale;
    return {ox + dx * cos_t - dy * sin_t, oy + dx * sin_t + dy * cos_t};
  }
};

}  // namespace

bool BackBuffer::Ensure(HDC dc, int w, int h) {
  if (dc == nullptr || w <= 0 || h <= 0 || w > kMaxBufferSide || h > kMaxBufferSide) return false;
  if (dc_ != nullptr && w == width_ && h == height_) return true;
  HDC memory = CreateCompatibleDC(dc);
  if (memory == nullptr) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  HGDIOBJ previous = bitmap != nullptr && pixels != nullptr ? SelectObject(memory, bitmap) : nullptr;
  if (previous == nullptr || previous == HGDI_ERROR) {
    if (bitmap != nullptr) DeleteObject(bitmap);
    DeleteDC(memory);
    return false;
  }
  Release();
  dc_ = memory;
  bitmap_ = bitmap;
  previous_ = previous;
  pixels_ = pixels;
  width_ = w;
  height_ = h;
  return true;
}

void BackBuffer::Release() {
  if (dc_ != nullptr) {
    if (previous_ != nullptr) SelectObject(dc_, previous_);
    DeleteDC(dc_);
  }
  if (bitmap_ != nullptr) DeleteObject(bitmap_);
  dc_ = nullptr;
  bitmap_ = nullptr;
  previous_ = nullptr;
  pixels_ = nullptr;
  width_ = 0;
  height_ = 0;
}

COLORREF OrvaneControl::DisplayColor(uint32_t color) const {
  DisplayColorSettings settings;
  settings.colored = settings_.colored;
  settings.draw_mode = settings_.draw_mode;
  settings.foreground = TranslateOleColor(settings_.foreground_color);
  settings.background = TranslateOleColor(settings_.background_color);
  return MapDisplayColor(color, settings);
}

void OrvaneControl::SetLoadProgress(int32_t percent, const wchar_t* status, uint64_t elapsed_ms) {
  load_.progress_percent = std::clamp(percent, 0, 100);
  load_.status = status != nullptr ? status : L"";
  load_.elapsed_seconds = elapsed_ms / 1000;
  if (window_ != nullptr) {
    InvalidateRect(window_, nullptr, FALSE);
    UpdateWindow(window_);
  }
}

void OrvaneControl::Paint(HWND window, HDC target, bool print_client) {
  PAINTSTRUCT paint{};
  const bool began = target == nullptr;
  HDC dc = began ? BeginPaint(window, &paint) : target;
  if (dc == nullptr) return;
  RECT client{};
  GetClientRect(window, &client);
  const int w = client.right;
  const int h = client.bottom;
  const COLORREF background = TranslateOleColor(settings_.background_color);
  if (!back_buffer_.Ensure(dc, std::max(w, 1), std::max(h, 1))) {
    FillSolid(dc, client, background);
    if (began) EndPaint(window, &paint);
    return;
  }
  HDC memory = back_buffer_.dc();
  const int saved = SaveDC(memory);
  FillSolid(memory, client, background);
  try {
    PaintContent(memory, client);
  } catch (...) {
    // A paint that fails part-way shows the background rather than half a picture.
    RestoreDC(memory, saved);
    SaveDC(memory);
    FillSolid(memory, client, background);
  }
  if (!settings_.is_without_border && settings_.border_width > 0) {
    ScopedGdiObject pen(CreatePen(PS_SOLID, settings_.border_width, RGB(90, 100, 112)));
    HGDIOBJ old_pen = SelectObject(memory, pen.get());
    HGDIOBJ old_brush = SelectObject(memory, GetStockObject(NULL_BRUSH));
    Rectangle(memory, 0, 0, w, h);
    SelectObject(memory, old_brush);
    SelectObject(memory, old_pen);
  }
  POINT cursor{};
  if (settings_.show_crosshair && GetFocus() == window && GetCursorPos(&cursor) &&
      ScreenToClient(window, &cursor) && cursor.x >= 0 && cursor.y >= 0 && cursor.x < w && cursor.y < h) {
    ScopedGdiObject pen(CreatePen(PS_DOT, 1, RGB(130, 140, 150)));
    HGDIOBJ old_pen = SelectObject(memory, pen.get());
    MoveToEx(memory, 0, cursor.y, nullptr);
    LineTo(memory, w, cursor.y);
    MoveToEx(memory, cursor.x, 0, nullptr);
    LineTo(memory, cursor.x, h);
    SelectObject(memory, old_pen);
  }
  if (!print_client) {
    HDC previous = paint_dc_;
    paint_dc_ = memory;
    FireEventNoArgs(kOnPaint);
    paint_dc_ = previous;
  }
  // A handler may have resized the window and so replaced the buffer; copy what is current.
  if (back_buffer_.dc() != nullptr) BitBlt(dc, 0, 0, w, h, back_buffer_.dc(), 0, 0, SRCCOPY);
  if (back_buffer_.dc() == memory) RestoreDC(memory, saved);
  if (began) EndPaint(window, &paint);
}

void OrvaneControl::PaintContent(HDC dc, const RECT& client) {
  if (scene_ == nullptr) {
    PaintNoScene(dc, client);
    return;
  }
  if (preview_raster_width(scene_) != 0 && preview_raster_height(scene_) != 0) {
    const uint64_t start = Ticks();
    PaintRaster(dc, client);
    AppendPerfLog((L"paint raster_ms=" + std::to_wstring(Ticks() - start) + L" size=" +
                   std::to_wstring(preview_raster_width(scene_)) + L"x" +
                   std::to_wstring(preview_raster_height(scene_)))
                      .c_str());
    return;
  }
  PaintVector(dc, client);
}

bool OrvaneControl::PaintRaster(HDC dc, const RECT& client) {
  const uint32_t width = preview_raster_width(scene_);
  const uint32_t height = preview_raster_height(scene_);
  const uint32_t stride = preview_raster_stride(scene_);
  const uint8_t* pixels = preview_raster_pixels(scene_);
  if (dc == nullptr || width == 0 || height == 0 || pixels == nullptr || static_cast<int32_t>(width) < 0 ||
      static_cast<int32_t>(height) < 0 || static_cast<int32_t>(stride) < 0) {
    return false;
  }
  if (gdiplus_token_ == 0) {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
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

void OrvaneControl::PaintVector(HDC dc, const RECT& client) {
  const ViewClient view_client{client.right, client.bottom};
  const ViewState& view = navigator_.state();
  const int w = client.right;
  const int h = client.bottom;
  ItemBox q{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const POINT corner : {POINT{0, 0}, POINT{w, 0}, POINT{w, h}, POINT{0, h}}) {
    const ViewPoint p = view.ScreenToCAD(corner.x, corner.y, view_client);
    q.min_x = std::min(q.min_x, p.x);
    q.min_y = std::min(q.min_y, p.y);
    q.max_x = std::max(q.max_x, p.x);
    q.max_y = std::max(q.max_y, p.y);
  }
  const double margin = std::max(4.0 / std::max(view.scale, 1e-9), 1e-9);
  q.min_x -= margin;
  q.min_y -= margin;
  q.max_x += margin;
  q.max_y += margin;

  const uint64_t start = Ticks();
  const double theta = view.rotation * 3.14159265358979323846 / 180.0;
  const ScreenMapper map{(view.min_x + view.max_x) * 0.5,
                         (view.min_y + view.max_y) * 0.5,
                         view.scale,
                         std::cos(theta),
                         std::sin(theta),
                         w * 0.5 + view.pan_x,
                         h * 0.5 + view.pan_y};
  const auto on_window = [&](const ViewPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && p.x >= -kPolygonReach && p.x <= w + kPolygonReach &&
           p.y >= -kPolygonReach && p.y <= h + kPolygonReach;
  };
  std::vector<uint32_t> found;
  ViewportQueryStats stats[3];
  uint64_t query_ms = 0;
  uint64_t drawn_fills = 0, drawn_segments = 0, text_calls = 0;
  size_t returned[3] = {0, 0, 0};

  // Fills, without outlines.
  {
    uint64_t t = Ticks();
    scene_index_.fills.Query(q, scene_index_.fill_boxes, found, &stats[1]);
    query_ms += Ticks() - t;
    returned[1] = found.size();
    const int previous_mode = SetPolyFillMode(dc, ALTERNATE);
    HGDIOBJ previous_pen = SelectObject(dc, GetStockObject(NULL_PEN));
    const SceneFill* fills = preview_fills(scene_);
    const CadTqPoint* points = preview_fill_points(scene_);
    std::vector<POINT> ring_points;
    std::vector<INT> ring_counts;
    for (uint32_t i : found) {
      const SceneFill& fill = fills[i];
      if (LayerHidden(layers_, fill.layer)) continue;
      const ItemBox& box = scene_index_.fill_boxes[i];
      if (!ViewportIndex::IsFiniteBox(box) || !Meets(box, q)) continue;
      if ((box.max_x - box.min_x) * view.scale < 0.75 && (box.max_y - box.min_y) * view.scale < 0.75)
        continue;
      ring_points.clear();
      ring_counts.clear();
      size_t ring_start = 0;
      const auto close_ring = [&] {
        const size_t n = ring_points.size() - ring_start;
        if (n >= 3) {
          ring_counts.push_back(static_cast<INT>(n));
          ring_start = ring_points.size();
        } else {
          ring_points.resize(ring_start);
        }
      };
      for (uint32_t k = 0; k < fill.point_count; ++k) {
        const CadTqPoint& p = points[static_cast<size_t>(fill.point_start) + k];
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
          close_ring();
          continue;
        }
        const ViewPoint s = map(p.x, p.y);
        if (!std::isfinite(s.x) || !std::isfinite(s.y)) continue;
        ring_points.push_back({ClampPolygonCoordinate(s.x, w), ClampPolygonCoordinate(s.y, h)});
      }
      close_ring();
      if (ring_counts.empty()) continue;
      SetPolyFillMode(dc, fill.kind == 1 ? WINDING : ALTERNATE);
      ScopedGdiObject brush(CreateSolidBrush(DisplayColor(fill.color)));
      HGDIOBJ previous_brush = SelectObject(dc, brush.get());
      if (PolyPolygon(dc, ring_points.data(), ring_counts.data(), static_cast<int>(ring_counts.size()))) {
        ++drawn_fills;
      }
      SelectObject(dc, previous_brush);
    }
    SelectObject(dc, previous_pen);
    SetPolyFillMode(dc, previous_mode);
  }

  // Segments, clipped to the clip box so their coordinates always fit GDI.
  {
    uint64_t t = Ticks();
    scene_index_.segments.Query(q, scene_index_.segment_boxes, found, &stats[0]);
    query_ms += Ticks() - t;
    returned[0] = found.size();
    RECT clip_rect{};
    const int region = GetClipBox(dc, &clip_rect);
    const bool clip_valid = region != ERROR && region != NULLREGION && clip_rect.left < clip_rect.right &&
                            clip_rect.top < clip_rect.bottom;
    const PaintClip clip{{static_cast<double>(clip_rect.left), static_cast<double>(clip_rect.top),
                          static_cast<double>(clip_rect.right), static_cast<double>(clip_rect.bottom)}};
    const CadTqSegment* segments = preview_segments(scene_);
    HPEN pen = nullptr;
    HGDIOBJ original_pen = nullptr;
    COLORREF pen_color = 0;
    int32_t pen_width = 0;
    for (uint32_t i : clip_valid ? found : std::vector<uint32_t>{}) {
      const CadTqSegment& s = segments[i];
      if (LayerHidden(layers_, s.layer)) continue;
      if (!ViewportIndex::IsFiniteBox(scene_index_.segment_boxes[i])) continue;
      const COLORREF color = DisplayColor(s.color);
      const int32_t width = SegmentPenWidth(settings_.show_line_weights, s.width, s.lineweight, view.scale);
      if (pen == nullptr || color != pen_color || width != pen_width) {
        HPEN next = CreatePen(PS_SOLID, width, color);
        if (next == nullptr) continue;
        HGDIOBJ before = SelectObject(dc, next);
        if (pen == nullptr) {
          original_pen = before;
        } else {
          DeleteObject(pen);
        }
        pen = next;
        pen_color = color;
        pen_width = width;
      }
      if (s.x1 == s.x2 && s.y1 == s.y2) continue;
      ViewPoint a = map(s.x1, s.y1);
      ViewPoint b = map(s.x2, s.y2);
      if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) continue;
      if (!clip.ClipSegment(a.x, a.y, b.x, b.y, width)) continue;
      const int x1 = SaturatingRound(a.x), y1 = SaturatingRound(a.y);
      const int x2 = SaturatingRound(b.x), y2 = SaturatingRound(b.y);
      bool ok = false;
      if (x1 == x2 && y1 == y2) {
        ok = width <= 1 ? SetPixelV(dc, x1, y1, color) != FALSE
                        : (MoveToEx(dc, x1, y1, nullptr) != FALSE && LineTo(dc, x1 + 1, y1) != FALSE);
      } else {
        ok = MoveToEx(dc, x1, y1, nullptr) != FALSE && LineTo(dc, x2, y2) != FALSE;
      }
      if (ok) ++drawn_segments;
    }
    if (pen != nullptr) {
      SelectObject(dc, original_pen);
      DeleteObject(pen);
    }
  }

  // Texts, each inside its own saved device-context state.
  {
    uint64_t t = Ticks();
    scene_index_.texts.Query(q, scene_index_.text_boxes, found, &stats[2]);
    query_ms += Ticks() - t;
    returned[2] = found.size();
    SetBkMode(dc, TRANSPARENT);
    const CadTqText* texts = preview_texts(scene_);
    const uint16_t* chars = preview_text_chars(scene_);
    const double view_rotation = theta;
    for (uint32_t i : found) {
      const CadTqText& text = texts[i];
      if (LayerHidden(layers_, text.layer)) continue;
      const ItemBox& box = scene_index_.text_boxes[i];
      if (!ViewportIndex::IsFiniteBox(box) || !Meets(box, q)) continue;
      const ViewPoint at = map(text.x, text.y);
      if (!on_window(at)) continue;
      SetTextColor(dc, DisplayColor(text.color));
      const double pixel_height = std::fabs(text.height * view.scale);
      if (!(pixel_height >= 3)) continue;
      const int saved = SaveDC(dc);
      ++text_calls;
      TextPlacement placement;
      if (PrepareTextFont(dc, scene_, i, text, chars, at.x, at.y, pixel_height, view_rotation,
                          ANTIALIASED_QUALITY, placement)) {
        SetGraphicsMode(dc, GM_ADVANCED);
        if (SetWorldTransform(dc, &placement.transform)) {
          SetTextAlign(dc, TA_BASELINE);
          SetBkMode(dc, TRANSPARENT);
          TextOutW(dc, placement.x_offset, placement.y_offset, placement.chars,
                   static_cast<int>(placement.length));
        }
      }
      RestoreDC(dc, saved);
    }
  }

  const auto sum = [&](uint64_t ViewportQueryStats::*field) {
    return std::to_wstring(stats[0].*field + stats[1].*field + stats[2].*field);
  };
  AppendPerfLog(
      (L"paint ms=" + std::to_wstring(Ticks() - start) + L" segments=" + std::to_wstring(returned[0]) + L"/" +
       std::to_wstring(preview_segment_count(scene_)) + L" fills=" + std::to_wstring(returned[1]) + L"/" +
       std::to_wstring(preview_fill_count(scene_)) + L" texts=" + std::to_wstring(returned[2]) + L"/" +
       std::to_wstring(preview_text_count(scene_)) + L" query_ms=" + std::to_wstring(query_ms) +
       L" drawn_segments=" + std::to_wstring(drawn_segments) + L" drawn_fills=" +
       std::to_wstring(drawn_fills) + L" text_calls=" + std::to_wstring(text_calls) + L" query_tested=" +
       sum(&ViewportQueryStats::tested) + L" query_entries=" + sum(&ViewportQueryStats::entries) +
       L" query_overflow=" + sum(&ViewportQueryStats::overflow) + L" query_fullview=" +
       (stats[0].full_view ? L"1" : L"0") + L"/" + (stats[1].full_view ? L"1" : L"0") + L"/" +
       (stats[2].full_view ? L"1" : L"0"))
          .c_str());
}

void OrvaneControl::PaintNoScene(HDC dc, const RECT& client) {
  const int w = client.right;
  const int h = client.bottom;
  const uint64_t delay_ms = static_cast<uint64_t>(load_.progress_delay_seconds) * 1000;
  if (load_.loading && Ticks() - load_.start_tick >= delay_ms) {
    const COLORREF background = TranslateOleColor(settings_.background_color);
    const bool dark = GetRValue(background) + GetGValue(background) + GetBValue(background) < 421;
    SetTextColor(dc, dark ? RGB(232, 236, 240) : RGB(45, 50, 58));
    SetBkMode(dc, TRANSPARENT);
    const int cx = w / 2;
    const int cy = h / 2;
    {
      ScopedGdiObject font(PanelFont(-24, FW_BOLD));
      DrawPanelText(dc, load_.status, RECT{24, std::max(cy - 82, 16), std::max(w - 24, 24), cy - 34},
                    static_cast<HFONT>(font.get()), DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    const int half = std::max(std::min((w - 48) / 2, 220), 50);
    const RECT bar{cx - half, cy - 18, cx + half, cy + 14};
    FillSolid(dc, bar, dark ? RGB(58, 66, 74) : RGB(218, 222, 226));
    FrameRect(dc, &bar, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    const RECT done{
        bar.left + 3, bar.top + 3,
        bar.left + 3 + std::max<LONG>(0, (bar.right - bar.left - 6) * load_.progress_percent / 100),
        bar.bottom - 3};
    FillSolid(dc, done, RGB(35, 180, 95));
    const std::wstring line = L"约 " + std::to_wstring(load_.progress_percent) + L"%    已用 " +
                              std::to_wstring(load_.elapsed_seconds) + L" 秒";
    ScopedGdiObject font(PanelFont(-17, FW_NORMAL));
    DrawPanelText(dc, line, RECT{24, cy + 22, std::max(w - 24, 24), cy + 58}, static_cast<HFONT>(font.get()),
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    return;
  }
  if (!load_.last_error.empty()) {
    SetTextColor(dc, RGB(145, 45, 45));
    SetBkMode(dc, TRANSPARENT);
    ScopedGdiObject font(PanelFont(-24, FW_BOLD));
    DrawPanelText(dc, load_.last_error, RECT{32, 32, std::max(w - 32, 32), std::max(h - 32, 32)},
                  static_cast<HFONT>(font.get()), DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_NOPREFIX);
  }
}

}  // namespace orvane::control
