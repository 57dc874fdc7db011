// The control's test program under Wine: an OLE apartment on the main thread, and the control's
// module state set up with this program as the module (which carries the type library too). Message
// boxes the control shows (the About box, a help failure) are answered at once, so no test waits
// for a user.

#include <windows.h>

#include <ole2.h>

#include <cwchar>

#include <gtest/gtest.h>

#include "control/module.h"

namespace {

LRESULT CALLBACK AnswerDialogs(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_ACTIVATE) {
    const HWND window = reinterpret_cast<HWND>(wparam);
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (std::wcscmp(name, L"#32770") == 0) PostMessageW(window, WM_COMMAND, IDOK, 0);
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (FAILED(OleInitialize(nullptr))) return 2;
  orvane::control::InitializeControlModule(GetModuleHandleW(nullptr));
  SetWindowsHookExW(WH_CBT, AnswerDialogs, nullptr, GetCurrentThreadId());
  const int result = RUN_ALL_TESTS();
  OleUninitialize();
  return result;
}
