#pragma once

// The control's child window class "OrvaneTq.Control.Window". Until the view code takes over
// painting and input, the window procedure keeps the control pointer it was created with, fills
// the background with the control's background colour and tells the control when the window is
// gone.

#include <windows.h>

namespace orvane::control {

inline constexpr wchar_t kControlWindowClass[] = L"OrvaneTq.Control.Window";

// Registers the class once per process; the result is not checked (activation reports a window
// that cannot be created).
void RegisterControlWindowClass(HINSTANCE instance);

LRESULT CALLBACK ControlWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace orvane::control
