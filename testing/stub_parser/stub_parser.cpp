// A stand-in for the parser service in the control's tests, built as OrvaneTqParser.exe in a folder
// of its own. It takes the parser's command line and behaves as ORVANE_STUB_PARSER asks:
//   "code:<n>"  writes a done line with result code n and exits with 0, as the parser does
//   "exit:<n>"  writes a running line and exits with n, without a done line
//   "hang"      writes a running line and waits until it is ended
// ORVANE_STUB_PARSER_PID, when set, names a file that receives the process id first.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

std::wstring Environment(const wchar_t* name) {
  wchar_t value[4096];
  const DWORD n = GetEnvironmentVariableW(name, value, 4096);
  return n > 0 && n < 4096 ? std::wstring(value, n) : std::wstring();
}

void WriteText(const std::wstring& path, const std::string& text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring progress;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::wcscmp(argv[i], L"--progress") == 0) progress = argv[i + 1];
  }
  const std::wstring pid_file = Environment(L"ORVANE_STUB_PARSER_PID");
  if (!pid_file.empty()) WriteText(pid_file, std::to_string(GetCurrentProcessId()));
  const std::wstring mode = Environment(L"ORVANE_STUB_PARSER");
  if (mode.rfind(L"code:", 0) == 0) {
    const int code = std::wcstol(mode.c_str() + 5, nullptr, 10);
    WriteText(progress, "100\nstub finished\ndone " + std::to_string(code) + "\n");
    return 0;
  }
  WriteText(progress, "40\nstub working\nrunning 0\n");
  if (mode.rfind(L"exit:", 0) == 0) return std::wcstol(mode.c_str() + 5, nullptr, 10);
  for (;;) Sleep(1000);
}
