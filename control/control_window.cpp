/*
 * Connects a window to its control through the window's user data and turns the messages it
 * receives into events for the host and changes of the view. A message passes the container's
 * filter first, then HandleWindowMessage, and the filter again afterwards if it asked for that.
 * Input is reported through FireEvent before the control acts on it, so handlers run while the old
 * view is still in place. A drag spans several messages and lives in input_: a button press starts
 * it, moves pan by the distance travelled, and a release or lost capture ends it.
 */
#include "control/control_window.h"

#include <windowsx.h>

#include <cmath>
#include <string>

#include "control/help_launcher.h"
#include "control/module.h"
#include "control/orvane_control.h"
#include "preview/scene_accessors.h"

namespace orvane::control {
namespace {

constexpr DISPID kOnClick = 202;
constexpr DISPID kOnDblClick = 204;
constexpr DISPID kOnKeyPress = 207;
constexpr DISPID kOnMouseWheelDown = 209;
constexpr DISPID kOnMouseWheelUp = 210;
constexpr DISPID kOnMouseDown = 213;
constexpr DISPID kOnMouseUp = 214;
constexpr DISPID kOnMouseMove = 215;
constexpr DISPID kOnKeyDown = 220;
constexpr long kLeftButton = 0;
constexpr long kRightButton = 1;
constexpr long kMiddleButton = 2;

// Null before WM_NCCREATE has stored the pointer and after WM_NCDESTROY has cleared it; such
// messages get default handling.
OrvaneControl* control_of(HWND window) {
  return reinterpret_cast<OrvaneControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

bool KeyDown(int key) {
  return GetKeyState(key) < 0;
}

// The bits add up: Shift with Ctrl gives 1 | 4 = 5.
long KeyShiftState() {
  return (KeyDown(VK_SHIFT) ? 1 : 0) | (KeyDown(VK_MENU) ? 2 : 0) | (KeyDown(VK_CONTROL) ? 4 : 0);
}

// Holds the simple-frame site for the length of one message.
class SiteReference {
 public:
  explicit SiteReference(ISimpleFrameSite* site) : site_(site) {
    if (site_ != nullptr) site_->AddRef();
  }
  ~SiteReference() {
    if (site_ != nullptr) site_->Release();
  }
  // A copy would release the site a second time without having added a reference.
  SiteReference(const SiteReference&) = delete;
  SiteReference& operator=(const SiteReference&) = delete;
  ISimpleFrameSite* get() const { return site_; }

 private:
  ISimpleFrameSite* site_;
};

}  // namespace

// Alt has no MK_ flag, so the modifiers come from the key state and only the buttons from the
// message. Ctrl with the left button gives 4 | 8 = 12.
long MouseShiftState(WPARAM flags) {
  return KeyShiftState() | ((flags & MK_LBUTTON) ? 8 : 0) | ((flags & MK_RBUTTON) ? 16 : 0) |
         ((flags & MK_MBUTTON) ? 32 : 0);
}

bool NoModifierKeysDown() {
  return !KeyDown(VK_CONTROL) && !KeyDown(VK_MENU) && !KeyDown(VK_SHIFT) && !KeyDown(VK_LWIN) &&
         !KeyDown(VK_RWIN);
}

void RegisterControlWindowClass(HINSTANCE instance) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  // Without CS_DBLCLKS no double-click message would arrive; with it, the second press comes as a
  // double click and not as another button-down.
  window_class.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = ControlWindowProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = kControlWindowClass;
  RegisterClassExW(&window_class);
}

LRESULT CALLBACK ControlWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Nothing thrown below may cross into the window manager: a message that fails is answered as
  // handled with 0, and a failed paint has already left the background.
  OrvaneControl* control = nullptr;
  bool referenced = false;
  try {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      // Stored before the lookup below, so WM_NCCREATE itself already reaches the control.
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    control = control_of(window);
    if (control == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    // A control whose count has reached zero cannot be revived by a new reference, so its last
    // messages are handled without one.
    if (!control->destroying() && control->reference_count() >= 1) {
      control->AddControlReference();
      referenced = true;
    }
    LRESULT result = 0;
    {
      // The enclosing block gives the site back before the control's own reference is released
      // below.
      SiteReference site(control->simple_frame_site());
      if (site.get() != nullptr) {
        DWORD cookie = 0;
        const HRESULT pre = site.get()->PreMessageFilter(window, message, wparam, lparam, &result, &cookie);
        // S_FALSE means the site consumed the message, and its result stands. Other codes,
        // failures included, let the control handle it, but only S_OK also earns the post filter.
        if (pre != S_FALSE) {
          result = control->HandleWindowMessage(window, message, wparam, lparam);
          if (pre == S_OK) {
            LRESULT post = result;
            if (site.get()->PostMessageFilter(window, message, wparam, lparam, &post, cookie) == S_OK)
              result = post;
          }
        }
      } else {
        result = control->HandleWindowMessage(window, message, wparam, lparam);
      }
    }
    if (message == WM_NCDESTROY) {
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      // The control is told only if this is still its current window.
      if (control->window() == window) control->WindowDestroyed();
    }
    if (referenced) control->ReleaseControlReference();
    return result;
  } catch (...) {
    if (referenced && control != nullptr) control->ReleaseControlReference();
    return 0;
  }
}

LRESULT OrvaneControl::HandleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Signed extraction matters: with the mouse captured, positions left of or above the client area
  // are negative.
  const int x = GET_X_LPARAM(lparam);
  const int y = GET_Y_LPARAM(lparam);
  switch (message) {
    case WM_SIZE: {
      // A drawing opened before the window had its size was fitted to no size at all: it is fitted to
      // the first real size, unless the host has navigated since.
      RECT client{};
      GetClientRect(window, &client);
      navigator_.RefitForClient(ViewClient{client.right, client.bottom});
      InvalidateRect(window, nullptr, FALSE);
      return DefWindowProcW(window, message, wparam, lparam);
    }
    case WM_PAINT:
      Paint(window, reinterpret_cast<HDC>(wparam), false);
      return 0;
    case WM_PRINTCLIENT:
      Paint(window, reinterpret_cast<HDC>(wparam), true);
      return 0;
    case WM_KEYDOWN:
      OnKeyDown(wparam, lparam);
      return 0;
    case WM_CHAR: {
      VARIANT key;
      VariantInit(&key);
      // Handlers receive the address of this local, which is valid only until FireEvent returns.
      short character = static_cast<short>(LOWORD(wparam));
      key.vt = VT_I2 | VT_BYREF;
      key.piVal = &character;
      FireEvent(kOnKeyPress, &key, 1);
      return 0;
    }
    case WM_MOUSEMOVE: {
      const ViewPoint at = ScreenToCAD(x, y, GetViewClientRect());
      // Updated before the event fires, so the position is current while handlers run.
      input_.cursor_x = at.x;
      input_.cursor_y = at.y;
      VARIANT args[3];
      for (VARIANT& a : args) VariantInit(&a);
      // Dispatch arguments are stored last first: shift state, x, y in the handler's order.
      args[2].vt = VT_I4;
      args[2].lVal = MouseShiftState(wparam);
      args[1].vt = VT_I4;
      args[1].lVal = x;
      args[0].vt = VT_I4;
      args[0].lVal = y;
      FireEvent(kOnMouseMove, args, 3);
      if (input_.dragging) {
        navigator_.DragBy(x - input_.last_mouse.x, y - input_.last_mouse.y);
        // Moving the origin along makes the next step relative: from (100, 50) to (103, 48) pans
        // by (3, -2), and the next move counts from (103, 48).
        input_.last_mouse = POINT{x, y};
        InvalidateRect(window, nullptr, FALSE);
      } else if (settings_.show_crosshair) {
        InvalidateRect(window, nullptr, FALSE);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
      FireEventNoArgs(kOnClick);
      FireMouseEvent(kOnMouseDown, message == WM_LBUTTONDOWN ? kLeftButton : kMiddleButton, wparam, x, y);
      SetFocus(window);
      SetCapture(window);
      // Saves the view as it was before the drag can change it.
      PushViewHistory();
      input_.dragging = true;
      input_.last_mouse = POINT{x, y};
      return 0;
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
      FireMouseEvent(kOnMouseUp, message == WM_LBUTTONUP ? kLeftButton : kMiddleButton, wparam, x, y);
      if (input_.dragging) {
        // Cleared first because ReleaseCapture sends WM_CAPTURECHANGED back into this procedure
        // before it returns.
        input_.dragging = false;
        ReleaseCapture();
      }
      return 0;
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      FireEventNoArgs(kOnDblClick);
      ZoomExtents(true);
      return 0;
    case WM_RBUTTONDOWN:
      FireMouseEvent(kOnMouseDown, kRightButton, wparam, x, y);
      return 0;
    case WM_RBUTTONUP:
      FireMouseEvent(kOnMouseUp, kRightButton, wparam, x, y);
      if (settings_.self_popup_menu) {
        POINT at{x, y};
        ClientToScreen(window, &at);
        ShowContextMenu(at.x, at.y);
      }
      return 0;
    case WM_MOUSEWHEEL:
      OnMouseWheel(window, wparam, lparam);
      return 0;
    case WM_CAPTURECHANGED:
      // Once capture is lost the button release may never arrive here, and later moves would go on
      // panning.
      input_.dragging = false;
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

void OrvaneControl::OnKeyDown(WPARAM wparam, LPARAM lparam) {
  // Passed by reference to all sinks in turn, so the last value written decides the switch below.
  short key = static_cast<short>(LOWORD(wparam));
  VARIANT args[2];
  VariantInit(&args[0]);
  VariantInit(&args[1]);
  args[1].vt = VT_I2 | VT_BYREF;
  args[1].piVal = &key;
  args[0].vt = VT_I4;
  args[0].lVal = KeyShiftState();
  FireEvent(kOnKeyDown, args, 2);
  // The host may have replaced the key; 0 suppresses the control's own handling.
  switch (static_cast<unsigned short>(key)) {
    case VK_F1:
      // Bit 30 is set when the key was already down, so holding F1 does not open the help
      // repeatedly.
      if (NoModifierKeysDown() && (lparam & (1 << 30)) == 0) {
        std::wstring module;
        const std::wstring folder = GetControlModulePath(module) ? PathDirectory(module) : L".";
        if (preview_open_help(reinterpret_cast<const char16_t*>(folder.c_str())) != 0) {
          // Copied before the message box, whose message loop can run other code that replaces the
          // last error.
          const std::wstring text(reinterpret_cast<const wchar_t*>(preview_last_error()));
          MessageBoxW(window_, text.c_str(), L"本地帮助", MB_OK | MB_ICONINFORMATION);
        }
      }
      break;
    case VK_HOME:
      ZoomExtents(true);
      break;
    case VK_ADD:
      ZoomAt(kZoomStepIn, -1, -1);
      break;
    case VK_SUBTRACT:
      ZoomAt(kZoomStepOut, -1, -1);
      break;
    default:
      break;
  }
}

void OrvaneControl::OnMouseWheel(HWND window, WPARAM wparam, LPARAM lparam) {
  // Unlike the other mouse messages, the wheel reports screen coordinates.
  POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
  ScreenToClient(window, &at);
  const short delta = GET_WHEEL_DELTA_WPARAM(wparam);
  if (sinks_.count() > 0) {
    // Shared by the sinks through a reference; a handler that sets it stops the zoom below.
    VARIANT_BOOL handled = VARIANT_FALSE;
    VARIANT args[4];
    for (VARIANT& a : args) VariantInit(&a);
    args[3].vt = VT_I4;
    args[3].lVal = MouseShiftState(GET_KEYSTATE_WPARAM(wparam));
    args[2].vt = VT_I4;
    args[2].lVal = at.x;
    args[1].vt = VT_I4;
    args[1].lVal = at.y;
    args[0].vt = VT_BOOL | VT_BYREF;
    args[0].pboolVal = &handled;
    FireEvent(delta > 0 ? kOnMouseWheelUp : kOnMouseWheelDown, args, 4);
    if (handled != VARIANT_FALSE) return;
  }
  // One notch is 120: forward scales by 1.6, backward by 1 / 1.6 = 0.625, so opposite notches
  // cancel out. The floating-point division keeps partial notches, 60 giving about 1.26.
  if (settings_.mouse_wheel_zoom && delta != 0) ZoomAt(std::pow(1.6, delta / 120.0), at.x, at.y);
}

}  // namespace orvane::control
