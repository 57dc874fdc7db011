#pragma once

// The control's child window class "OrvaneTq.Control.Window" and its window procedure: it finds
// the control that owns the window, keeps it alive for the length of one message, lets the
// container's simple-frame site filter the message and hands it to the control. Nothing thrown below
// it leaves it.

#include <windows.h>

namespace orvane::control {

inline constexpr wchar_t kControlWindowClass[] = L"OrvaneTq.Control.Window";

// Registers the class once per process; the result is not checked (activation reports a window
// that cannot be created).
void RegisterControlWindowClass(HINSTANCE instance);

LRESULT CALLBACK ControlWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The TxShiftState bits of a mouse message: Shift, Alt and Ctrl from the key state, and the
// buttons of the message's key flags.
long MouseShiftState(WPARAM flags);
// True when none of Ctrl, Alt, Shift and the two Windows keys is down.
bool NoModifierKeysDown();

}  // namespace orvane::control
