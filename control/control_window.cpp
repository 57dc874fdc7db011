#include "control/control_window.h"

#include <olectl.h>

#include "control/orvane_control.h"

namespace orvane::control {
namespace {

OrvaneControl* control_of(HWND window) {
  return reinterpret_cast<OrvaneControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void fill_background(HWND window, HDC dc, OrvaneControl* control) {
  RECT client{};
  GetClientRect(window, &client);
  COLORREF color = 0;
  if (control == nullptr || FAILED(OleTranslateColor(control->background_color(), nullptr, &color))) {
    color = control ? control->background_color() : 0;
  }
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
}

}  // namespace

void RegisterControlWindowClass(HINSTANCE instance) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = ControlWindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = kControlWindowClass;
  RegisterClassExW(&window_class);
}

LRESULT CALLBACK ControlWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      break;
    }
    case WM_ERASEBKGND:
      fill_background(window, reinterpret_cast<HDC>(wparam), control_of(window));
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      fill_background(window, dc, control_of(window));
      EndPaint(window, &paint);
      return 0;
    }
    case WM_NCDESTROY:
      if (OrvaneControl* control = control_of(window)) control->WindowDestroyed();
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace orvane::control
