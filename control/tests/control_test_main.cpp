// The control's test program under Wine: an OLE apartment on the main thread, and the control's
// module state set up with this program as the module (which carries the type library too).

#include <windows.h>

#include <ole2.h>

#include <gtest/gtest.h>

#include "control/module.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (FAILED(OleInitialize(nullptr))) return 2;
  orvane::control::InitializeControlModule(GetModuleHandleW(nullptr));
  const int result = RUN_ALL_TESTS();
  OleUninitialize();
  return result;
}
