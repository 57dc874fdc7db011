#include "control/text_rendering.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "control/module.h"
#include "control/orvane_control.h"
#include "preview/scene.h"
#include "preview/scene_accessors.h"

namespace orvane::control {
namespace {

thread_local std::unique_ptr<ThreadFontCache> t_font_cache;
thread_local int t_live_controls = 0;

}  // namespace

void PinControlModule() {
  static const bool pinned = [] {
    HMODULE module = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                              reinterpret_cast<LPCWSTR>(&PinControlModule), &module) != FALSE;
  }();
  (void)pinned;
}

ThreadFontCache& ThreadFontCache::Current() {
  if (!t_font_cache) {
    PinControlModule();
    t_font_cache = std::make_unique<ThreadFontCache>();
  }
  return *t_font_cache;
}

ThreadFontCache* ThreadFontCache::Existing() {
  return t_font_cache.get();
}

void ThreadControlCreated() {
  ++t_live_controls;
}

void ThreadControlDestroyed() {
  if (--t_live_controls <= 0) {
    t_live_controls = 0;
    if (t_font_cache) t_font_cache->Clear();
  }
}

FontCacheEntry* ThreadFontCache::Get(int32_t pixel_height, bool cjk, int32_t dpi, BYTE quality) {
  const Key key{pixel_height, cjk, quality, dpi};
  if (auto found = entries_.find(key); found != entries_.end()) {
    found->second.last_use = ++use_counter_;
    return &found->second;
  }
  if (entries_.size() >= kMaxThreadFonts) {
    auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
      return a.second.last_use < b.second.last_use;
    });
    entries_.erase(oldest);  // its font goes with it
  }
  UniqueGdiObject<HFONT> font(CreateFontW(-pixel_height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                          DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, quality,
                                          DEFAULT_PITCH | FF_DONTCARE, cjk ? L"SimSun" : L"Microsoft YaHei"));
  if (!font) return nullptr;
  FontCacheEntry& entry = entries_[key];
  entry = FontCacheEntry{std::move(font), 0, false, ++use_counter_};
  return &entry;
}

void ThreadFontCache::Clear() {
  entries_.clear();  // the fonts go with their entries
}

namespace {

// Selects the font whose capital "H" is `cap_pixels` tall (3 to 512): the font of that em height is
// measured once, and when its "H" is shorter or taller, the font scaled by the difference is taken
// instead. Null when a font cannot be had; the font selected before is then selected again.
FontCacheEntry* SelectCapHeightFont(HDC dc, double cap_pixels, bool cjk, BYTE quality) {
  const double h = std::clamp(cap_pixels, 3.0, 512.0);
  const int32_t dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ThreadFontCache& cache = ThreadFontCache::Current();
  FontCacheEntry* entry =
      cache.Get(std::max<int32_t>(static_cast<int32_t>(std::lround(h)), 3), cjk, dpi, quality);
  if (entry == nullptr) return nullptr;
  HGDIOBJ previous = SelectObject(dc, entry->font.get());
  if (!entry->measured) {
    GLYPHMETRICS metrics{};
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    if (GetGlyphOutlineW(dc, L'H', GGO_METRICS, &metrics, 0, nullptr, &identity) != GDI_ERROR) {
      entry->cap_height = metrics.gmBlackBoxY;
    }
    entry->measured = true;
  }
  if (entry->cap_height != 0) {
    const double v = entry->cap_height;
    SelectObject(dc, previous);
    // `entry` may be evicted by the next Get; only the new one is used from here on.
    entry = cache.Get(std::max<int32_t>(static_cast<int32_t>(std::lround(h * h / v)), 3), cjk, dpi, quality);
    if (entry == nullptr) return nullptr;
    SelectObject(dc, entry->font.get());
  }
  return entry;
}

}  // namespace

bool OrvaneControl::PrepareTextFont(HDC dc, const CadTqDocument* scene, uint32_t index, const CadTqText& text,
                                    const uint16_t* chars, double x, double y, double pixel_height,
                                    double view_rotation, BYTE quality, TextPlacement& out) const {
  if (dc == nullptr || chars == nullptr || text.text_len == 0 || text.text_len > kMaxTextUnits ||
      !std::isfinite(pixel_height) || !(pixel_height > 0)) {
    return false;
  }
  PreviewTextLayout layout{0.0, 0.0, 1.0, 0.0, 0};
  if (preview_text_layout(scene, index, &layout) != 0) return false;
  PreviewTextSpan span{0.0, 0};
  if (preview_text_span(scene, index, &span) != 0) return false;
  double h = std::clamp(pixel_height, 3.0, 512.0);
  const bool cjk = layout.cjk_font != 0;
  FontCacheEntry* entry = SelectCapHeightFont(dc, h, cjk, quality);
  if (entry == nullptr) return false;
  const auto* units = reinterpret_cast<const wchar_t*>(chars + text.text_start);
  SIZE extent{};
  if (!GetTextExtentPoint32W(dc, units, static_cast<int>(text.text_len), &extent)) return false;
  double w = layout.width_factor;
  // An aligned or fit text is stretched to its span, measured on the screen as its height is. An
  // aligned one first takes the height at which its string, at its width factor, fills the span.
  const double span_pixels = span.length * pixel_height / std::fabs(text.height);
  if (span.length > 0 && std::isfinite(span_pixels) && extent.cx > 0) {
    if (span.scales_height != 0 && w != 0) {
      h = std::clamp(h * span_pixels / (extent.cx * std::fabs(w)), 3.0, 512.0);
      entry = SelectCapHeightFont(dc, h, cjk, quality);
      if (entry == nullptr) return false;
      if (!GetTextExtentPoint32W(dc, units, static_cast<int>(text.text_len), &extent) || extent.cx <= 0)
        return false;
    }
    w = std::copysign(span_pixels / extent.cx, w);
  }
  const double a = text.rotation - view_rotation;
  const double t = -std::tan(layout.oblique);
  const double c = std::cos(a);
  const double s = std::sin(a);
  out.entry = entry;
  out.chars = units;
  out.length = text.text_len;
  out.cx = extent.cx;
  out.cy = extent.cy;
  out.x_offset = static_cast<int32_t>(std::lround(-layout.anchor_x * extent.cx));
  out.y_offset = static_cast<int32_t>(std::lround(layout.anchor_y * h));
  out.transform.eM11 = static_cast<FLOAT>(c * w);
  out.transform.eM12 = static_cast<FLOAT>(-s * w);
  out.transform.eM21 = static_cast<FLOAT>(t * c + s);
  out.transform.eM22 = static_cast<FLOAT>(c - t * s);
  out.transform.eDx = static_cast<FLOAT>(x);
  out.transform.eDy = static_cast<FLOAT>(y);
  return true;
}

}  // namespace orvane::control
