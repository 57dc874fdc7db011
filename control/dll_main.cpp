// The entry point of the control module Orvane.ocx: nothing starts at load but the window class.

#include "control/module.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    orvane::control::InitializeControlModule(instance);
  }
  return TRUE;  // nothing happens at detach: the class stays registered until the process ends
}
