// The control's small built-in interface: the context menu, the layer menu, the tool-button
// commands and the About box, and the two ways the view leaves the control: a bitmap on the
// clipboard and a 32-bit BMP file. Both capture the picture through WM_PRINTCLIENT, so a window that
// is covered or off-screen still gives its own picture.

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "control/orvane_control.h"

namespace orvane::control {
namespace {

constexpr DISPID kOnToolButtonClick = 211;
constexpr UINT kFirstLayerCommand = 40000;
constexpr size_t kMaxLayerMenuItems = 1000;

enum ContextCommand : UINT {
  kZoomExtentsCommand = 1,
  kZoomInCommand,
  kZoomOutCommand,
  kRotateClockwiseCommand,
  kRotateCounterclockwiseCommand,
  kLayersCommand,
  kCopyViewCommand,
};

// A device context of the window, released with the scope.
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

bool WriteAll(HANDLE file, const void* bytes, DWORD size) {
  DWORD written = 0;
  return WriteFile(file, bytes, size, &written, nullptr) && written == size;
}

template <class T>
void Put(uint8_t* at, T value) {
  std::memcpy(at, &value, sizeof value);
}

}  // namespace

void OrvaneControl::ShowContextMenu(int x, int y) {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  AppendMenuW(menu, MF_STRING, kZoomExtentsCommand, L"Zoom Extents");
  AppendMenuW(menu, MF_STRING, kZoomInCommand, L"Zoom In");
  AppendMenuW(menu, MF_STRING, kZoomOutCommand, L"Zoom Out");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kRotateClockwiseCommand, L"Rotate Clockwise");
  AppendMenuW(menu, MF_STRING, kRotateCounterclockwiseCommand, L"Rotate Counterclockwise");
  AppendMenuW(menu, MF_STRING, kLayersCommand, L"Layers...");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kCopyViewCommand, L"Copy Current View");
  const UINT command =
      static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, x, y, 0, window_, nullptr));
  DestroyMenu(menu);
  switch (command) {
    case kZoomExtentsCommand:
      ZoomExtents(true);
      break;
    case kZoomInCommand:
      ZoomAt(kZoomStepIn, -1, -1);
      break;
    case kZoomOutCommand:
      ZoomAt(kZoomStepOut, -1, -1);
      break;
    case kRotateClockwiseCommand:  // a positive rotation turns the picture clockwise
      RotateView(-90);
      break;
    case kRotateCounterclockwiseCommand:
      RotateView(90);
      break;
    case kLayersCommand:
      ShowLayersMenu(x, y);
      break;
    case kCopyViewCommand:
      CopyViewToClipboard();
      break;
    default:
      break;
  }
}

void OrvaneControl::ShowLayersMenu(int x, int y) {
  if (layers_.empty()) return;
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  const size_t shown = std::min(layers_.size(), kMaxLayerMenuItems);
  for (size_t i = 0; i < shown; ++i) {
    AppendMenuW(menu, MF_STRING | (layers_[i].visible ? MF_CHECKED : MF_UNCHECKED),
                kFirstLayerCommand + static_cast<UINT>(i), layers_[i].name.c_str());
  }
  const UINT command =
      static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, x, y, 0, window_, nullptr));
  DestroyMenu(menu);
  if (command >= kFirstLayerCommand && command - kFirstLayerCommand < layers_.size()) {
    LayerEntry& layer = layers_[command - kFirstLayerCommand];
    layer.visible = !layer.visible;
    Repaint(false);
  }
}

void OrvaneControl::ShowAbout() {
  const std::wstring caption = L"OrvaneTq Lightweight CAD/Image Viewer";
  const std::wstring text = caption + L"\nSingle-process 32-bit ActiveX control\nVersion 2.0";
  MessageBoxW(window_, text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
}

HRESULT OrvaneControl::DoToolButtonClick(int32_t button) {
  VARIANT argument;
  VariantInit(&argument);
  argument.vt = VT_I4;
  argument.lVal = button;
  FireEvent(kOnToolButtonClick, &argument, 1);
  POINT cursor{};
  switch (button) {
    case 2:  // tbZoomIn
      ZoomAt(kZoomStepIn, -1, -1);
      break;
    case 3:  // tbZoomOut
      ZoomAt(kZoomStepOut, -1, -1);
      break;
    case 4:  // tbFitToWindow
      ZoomExtents(true);
      break;
    case 5:  // tbColored
      settings_.colored = true;
      settings_.draw_mode = 0;
      Repaint(false);
      break;
    case 6:  // tbBlack
      settings_.colored = false;
      Repaint(false);
      break;
    case 7:  // tbBackWhite
      settings_.background_color = 0x00FFFFFF;
      Repaint(true);
      break;
    case 8:  // tbBackBlack
      settings_.background_color = 0;
      Repaint(true);
      break;
    case 9:  // tbRotClockwise
      RotateView(-90);
      break;
    case 10:  // tbRotateCounterclockwise
      RotateView(90);
      break;
    case 14:  // tbPrint: the control has no printing; the view goes to the clipboard
    case 19:  // tbCopyBMP
      CopyViewToClipboard();
      break;
    case 16:  // tbLayers
      GetCursorPos(&cursor);
      ShowLayersMenu(cursor.x, cursor.y);
      break;
    case 18:  // tbBorder
      settings_.is_without_border = !settings_.is_without_border;
      Repaint(true);
      break;
    case 21:  // tbAbout
      ShowAbout();
      break;
    default:
      break;
  }
  return S_OK;
}

bool OrvaneControl::CopyViewToClipboard() {
  if (window_ == nullptr) return false;
  const RECT client = GetViewClientRect();
  const int w = std::max<int>(client.right, 1);
  const int h = std::max<int>(client.bottom, 1);
  HBITMAP bitmap = nullptr;
  bool printed = false;
  {
    WindowDc window_dc(window_);
    HDC memory = CreateCompatibleDC(window_dc.get());
    bitmap = CreateCompatibleBitmap(window_dc.get(), w, h);
    if (memory == nullptr || bitmap == nullptr) {
      if (memory != nullptr) DeleteDC(memory);
      if (bitmap != nullptr) DeleteObject(bitmap);
      return false;
    }
    HGDIOBJ previous = SelectObject(memory, bitmap);
    printed = PrintWindow(window_, memory, PW_CLIENTONLY) != FALSE;
    if (!printed) BitBlt(memory, 0, 0, w, h, window_dc.get(), 0, 0, SRCCOPY);
    SelectObject(memory, previous);
    DeleteDC(memory);
  }
  if (!OpenClipboard(window_)) {
    DeleteObject(bitmap);
    return false;
  }
  EmptyClipboard();
  if (SetClipboardData(CF_BITMAP, bitmap) == nullptr) DeleteObject(bitmap);  // else the clipboard owns it
  CloseClipboard();
  return printed;
}

bool OrvaneControl::ExportViewToBMP(const std::wstring& path) {
  if (window_ == nullptr || path.empty()) return false;
  const RECT client = GetViewClientRect();
  const int w = std::max<int>(client.right, 1);
  const int h = std::max<int>(client.bottom, 1);
  WindowDc window_dc(window_);
  HDC memory = CreateCompatibleDC(window_dc.get());
  if (memory == nullptr) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = h;  // bottom-up, as the file stores its rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  HBITMAP dib = CreateDIBSection(window_dc.get(), &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
  if (dib == nullptr || pixels == nullptr) {
    if (dib != nullptr) DeleteObject(dib);
    DeleteDC(memory);
    return false;
  }
  HGDIOBJ previous = SelectObject(memory, dib);
  // The control paints itself into the bitmap: the screen may show another window over it.
  SendMessageW(window_, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
  GdiFlush();
  const uint64_t pixel_bytes = static_cast<uint64_t>(w) * h * 4;
  bool ok = false;
  if (pixel_bytes + 54 <= UINT32_MAX) {
    uint8_t header[54] = {};
    header[0] = 'B';
    header[1] = 'M';
    Put<uint32_t>(header + 2, static_cast<uint32_t>(pixel_bytes + 54));
    Put<uint32_t>(header + 10, 54);
    Put<uint32_t>(header + 14, 40);
    Put<int32_t>(header + 18, w);
    Put<int32_t>(header + 22, h);
    Put<uint16_t>(header + 26, 1);
    Put<uint16_t>(header + 28, 32);
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      ok = WriteAll(file, header, 14) && WriteAll(file, header + 14, 40) &&
           WriteAll(file, pixels, static_cast<DWORD>(pixel_bytes));
      CloseHandle(file);
    }
  }
  SelectObject(memory, previous);
  DeleteObject(dib);
  DeleteDC(memory);
  return ok;
}

}  // namespace orvane::control
