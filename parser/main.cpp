// OrvaneTqParser: the 64-bit parser service. A program of the GUI subsystem with no console and no
// window: it reports through its exit code, the progress file and the snapshot file.

#include <windows.h>
#include <shellapi.h>

#include "parser/command_line.h"
#include "windows/unique_handle.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr) return orvane::parser::kCommandLineNotSplit;
  const orvane::UniqueLocalMemory owned(argv);
  int result = 0;
  try {
    result = orvane::parser::DispatchCommandLine(argc, argv);
  } catch (...) {
    // Only memory for the job's own strings can run out here; nothing thrown leaves the program.
    result = ERROR_NOT_ENOUGH_MEMORY;
  }
  return result;
}
