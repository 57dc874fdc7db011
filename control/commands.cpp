// The control's small built-in interface: the context menu, the layer menu, the tool-button
// commands and the About box, and the two ways the view leaves the control: a bitmap on the
// clipboard and a 32-bit BMP file. Both capture the picture through WM_PRINTCLIENT, so a window that
// is covered or off-screen still gives its own picture.

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "control/handles.h"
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
  UINT command = 0;
  {
    const UniqueMenu menu(CreatePopupMenu());
    if (!menu) return;
    AppendMenuW(menu.get(), MF_STRING, kZoomExtentsCommand, L"Zoom Extents");
    AppendMenuW(menu.get(), MF_STRING, kZoomInCommand, L"Zoom In");
    AppendMenuW(menu.get(), MF_STRING, kZoomOutCommand, L"Zoom Out");
    AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu.get(), MF_STRING, kRotateClockwiseCommand, L"Rotate Clockwise");
    AppendMenuW(menu.get(), MF_STRING, kRotateCounterclockwiseCommand, L"Rotate Counterclockwise");
    AppendMenuW(menu.get(), MF_STRING, kLayersCommand, L"Layers...");
    AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu.get(), MF_STRING, kCopyViewCommand, L"Copy Current View");
    command = static_cast<UINT>(
        TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_NONOTIFY, x, y, 0, window_, nullptr));
  }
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
  // The menu's modal loop dispatches messages: a host may load another drawing (or close this one)
  // while it is open, and a number chosen from the old list must not toggle a layer of the new one.
  const uint64_t drawing = session_->generation();
  UINT command = 0;
  {
    const UniqueMenu menu(CreatePopupMenu());
    if (!menu) return;
    const size_t shown = std::min(layers_.size(), kMaxLayerMenuItems);
    for (size_t i = 0; i < shown; ++i) {
      AppendMenuW(menu.get(), MF_STRING | (layers_[i].visible ? MF_CHECKED : MF_UNCHECKED),
                  kFirstLayerCommand + static_cast<UINT>(i), layers_[i].name.c_str());
    }
    command = static_cast<UINT>(
        TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_NONOTIFY, x, y, 0, window_, nullptr));
  }
  if (session_->generation() != drawing) return;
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
  UniqueGdiObject<HBITMAP> bitmap;
  bool printed = false;
  {
    const WindowDc window_dc(window_);
    const UniqueMemoryDc memory(CreateCompatibleDC(window_dc.get()));
    bitmap.reset(CreateCompatibleBitmap(window_dc.get(), w, h));
    if (!memory || !bitmap) return false;
    const SelectedObject selected(memory.get(), bitmap.get());
    printed = PrintWindow(window_, memory.get(), PW_CLIENTONLY) != FALSE;
    if (!printed) BitBlt(memory.get(), 0, 0, w, h, window_dc.get(), 0, 0, SRCCOPY);
  }
  if (!OpenClipboard(window_)) return false;
  EmptyClipboard();
  // The clipboard owns the bitmap once it took it.
  if (SetClipboardData(CF_BITMAP, bitmap.get()) != nullptr) (void)bitmap.release();
  CloseClipboard();
  return printed;
}

bool OrvaneControl::ExportViewToBMP(const std::wstring& path) {
  if (window_ == nullptr || path.empty()) return false;
  const RECT client = GetViewClientRect();
  const int w = std::max<int>(client.right, 1);
  const int h = std::max<int>(client.bottom, 1);
  const WindowDc window_dc(window_);
  const UniqueMemoryDc memory(CreateCompatibleDC(window_dc.get()));
  if (!memory) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = h;  // bottom-up, as the file stores its rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* pixels = nullptr;
  const UniqueGdiObject<HBITMAP> dib(
      CreateDIBSection(window_dc.get(), &info, DIB_RGB_COLORS, &pixels, nullptr, 0));
  if (!dib || pixels == nullptr) return false;
  const SelectedObject selected(memory.get(), dib.get());
  // The control paints itself into the bitmap: the screen may show another window over it.
  SendMessageW(window_, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory.get()), PRF_CLIENT);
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
    const UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) {
      ok = WriteAll(file.get(), header, 14) && WriteAll(file.get(), header + 14, 40) &&
           WriteAll(file.get(), pixels, static_cast<DWORD>(pixel_bytes));
    }
  }
  return ok;
}

}  // namespace orvane::control
