#pragma once

// Texts are drawn with GDI TrueType fonts turned, stretched and slanted by a world transform. The
// scene's text height is the height of a capital letter, so a font is chosen whose "H" is that tall.
// Fonts are cached per thread and go with the last control of their thread.

#include <windows.h>

#include <cstdint>
#include <map>
#include <tuple>

#include "control/handles.h"

namespace orvane::control {

inline constexpr size_t kMaxThreadFonts = 192;
inline constexpr uint32_t kMaxTextUnits = 1000000;

struct FontCacheEntry {
  UniqueGdiObject<HFONT> font;
  uint32_t cap_height = 0;  // pixels of the black box of "H"; 0 until measured
  bool measured = false;
  uint64_t last_use = 0;
};

// The result for one text: the font selected, the characters, the offsets for TextOutW, the
// unscaled extent and the world transform.
struct TextPlacement {
  FontCacheEntry* entry = nullptr;
  const wchar_t* chars = nullptr;
  uint32_t length = 0;
  int32_t x_offset = 0;
  int32_t y_offset = 0;
  int32_t cx = 0;
  int32_t cy = 0;
  XFORM transform{};
};

class ThreadFontCache {
 public:
  // The calling thread's cache, made on first use; the module pins itself then, because the cache's
  // fonts are deleted by code of this module when the thread ends.
  static ThreadFontCache& Current();
  // The calling thread's cache when it exists, else null.
  static ThreadFontCache* Existing();

  ThreadFontCache() = default;
  ThreadFontCache(const ThreadFontCache&) = delete;
  ThreadFontCache& operator=(const ThreadFontCache&) = delete;
  ~ThreadFontCache() { Clear(); }

  // The font for the key, created on demand; the least recently used goes beyond 192 fonts. Null
  // when the font cannot be created.
  FontCacheEntry* Get(int32_t pixel_height, bool cjk, int32_t dpi, BYTE quality);
  // Deletes every font (when the thread's last control goes).
  void Clear();
  size_t size() const { return entries_.size(); }

 private:
  using Key = std::tuple<int32_t, bool, BYTE, int32_t>;
  std::map<Key, FontCacheEntry> entries_;
  uint64_t use_counter_ = 0;
};

// Controls alive on the calling thread; when the last one goes, the thread's fonts go too.
void ThreadControlCreated();
void ThreadControlDestroyed();

// Keeps the module loaded until the process ends: once the library's worker pool or a thread's font
// cache exists, code of this module may run at thread or process end.
void PinControlModule();

}  // namespace orvane::control
