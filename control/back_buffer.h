#pragma once

// The off-screen 32-bit top-down DIB that every paint draws into before one block transfer to the
// window, so the window never shows a half-drawn picture.

#include <windows.h>

#include "control/handles.h"

namespace orvane::control {

class BackBuffer {
 public:
  BackBuffer() = default;
  BackBuffer(const BackBuffer&) = delete;
  BackBuffer& operator=(const BackBuffer&) = delete;
  ~BackBuffer() { Release(); }

  // A buffer of exactly w x h compatible with `dc`: kept when it has that size, made anew otherwise.
  // False for a null device context, a size outside 1..32768 or a GDI failure (the old buffer stays).
  bool Ensure(HDC dc, int w, int h);
  // Selects the old bitmap back, deletes the DIB and the memory device context, zeroes the fields.
  void Release();

  HDC dc() const { return dc_.get(); }
  // The DIB's pixels, blue in the low byte; call GdiFlush before touching what GDI drew.
  uint32_t* pixels() const { return static_cast<uint32_t*>(pixels_); }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  UniqueMemoryDc dc_;
  UniqueGdiObject<HBITMAP> bitmap_;
  HGDIOBJ previous_ = nullptr;  // the bitmap selected before, put back before the device context goes
  void* pixels_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace orvane::control
