#pragma once

// Scope-bound owners of the control's Windows resources and of its scene: kernel handles, files and
// memory of the local heap (the owners it shares with the parser, windows/unique_handle.h), GDI
// objects, memory device contexts, menus and module references; guards that put back what a device
// context had selected or saved. Whatever leaves a scope early, a thrown failure included, gives
// everything back.

#include <windows.h>

#include <memory>

#include "windows/unique_handle.h"

struct CadTqDocument;

namespace orvane::control {

template <class GdiHandle>
struct GdiObjectTraits {
  using Handle = GdiHandle;
  static Handle invalid() { return nullptr; }
  static void close(Handle h) { DeleteObject(h); }
};
template <class GdiHandle>
using UniqueGdiObject = UniqueHandle<GdiObjectTraits<GdiHandle>>;

struct MemoryDcTraits {
  using Handle = HDC;
  static Handle invalid() { return nullptr; }
  static void close(Handle h) { DeleteDC(h); }
};
using UniqueMemoryDc = UniqueHandle<MemoryDcTraits>;

struct MenuTraits {
  using Handle = HMENU;
  static Handle invalid() { return nullptr; }
  static void close(Handle h) { DestroyMenu(h); }
};
using UniqueMenu = UniqueHandle<MenuTraits>;

// A reference to a module, as LoadLibrary or GetModuleHandleEx gives one.
struct ModuleReferenceTraits {
  using Handle = HMODULE;
  static Handle invalid() { return nullptr; }
  static void close(Handle h) { FreeLibrary(h); }
};
using UniqueModuleReference = UniqueHandle<ModuleReferenceTraits>;

// The scene the control adopted or a loader delivered; freed with the library's preview_free.
struct SceneDeleter {
  void operator()(CadTqDocument* scene) const;
};
using OwnedScene = std::unique_ptr<CadTqDocument, SceneDeleter>;

// Selects an object into a device context and selects the previous one back with the scope. The
// guard is made after the owner of the object, so the object is deselected before it is deleted.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  ~SelectedObject() {
    if (previous_ != nullptr && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
  }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;
  bool selected() const { return previous_ != nullptr && previous_ != HGDI_ERROR; }

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// Saves the state of a device context (selections, modes, transform) and restores it with the scope.
class SavedDcState {
 public:
  explicit SavedDcState(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
  ~SavedDcState() {
    if (saved_ != 0) RestoreDC(dc_, saved_);
  }
  SavedDcState(const SavedDcState&) = delete;
  SavedDcState& operator=(const SavedDcState&) = delete;

 private:
  HDC dc_;
  int saved_;
};

// A device context of a window, released with the scope.
class WindowDc {
 public:
  explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~WindowDc() {
    if (dc_ != nullptr) ReleaseDC(window_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

}  // namespace orvane::control
