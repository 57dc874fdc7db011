#include "control/parser_prestart.h"

#include <windows.h>

#include <vector>

#include "control/loader_thread.h"
#include "control/module.h"
#include "windows/parser_clsid.h"
#include "windows/parser_ready_event.h"
#include "windows/unique_handle.h"

namespace orvane::control {
namespace {

// The LocalServer32 value of the parser's class in the 64-bit view, which a 64-bit server's
// activation reads; empty when there is none.
std::wstring RegisteredLocalServer() {
  wchar_t clsid[40] = {};
  if (StringFromGUID2(kParserClsid, clsid, 40) == 0) return L"";
  const std::wstring key = std::wstring(L"CLSID\\") + clsid + L"\\LocalServer32";
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &opened) !=
      ERROR_SUCCESS) {
    return L"";
  }
  const UniqueRegKey owned(opened);
  DWORD bytes = 0;
  // A REG_EXPAND_SZ value is expanded and comes back as REG_SZ.
  const DWORD kinds = RRF_RT_REG_SZ;
  if (RegGetValueW(opened, nullptr, nullptr, kinds, nullptr, nullptr, &bytes) != ERROR_SUCCESS ||
      bytes == 0 || bytes > 65536) {
    return L"";
  }
  std::vector<wchar_t> value(bytes / sizeof(wchar_t) + 1);
  bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (RegGetValueW(opened, nullptr, nullptr, kinds, nullptr, value.data(), &bytes) != ERROR_SUCCESS)
    return L"";
  value.back() = L'\0';
  return value.data();
}

}  // namespace

std::wstring LocalServerProgram(std::wstring_view value) {
  const size_t first = value.find_first_not_of(L" \t");
  if (first == std::wstring_view::npos) return L"";
  value.remove_prefix(first);
  if (value.front() == L'"') {
    const size_t close = value.find(L'"', 1);
    if (close == std::wstring_view::npos) return L"";
    return std::wstring(value.substr(1, close - 1));
  }
  return std::wstring(value.substr(0, value.find_last_not_of(L" \t") + 1));
}

bool PrestartParserServer(const std::wstring& parser, uint64_t wait_ms) {
  const std::wstring registered = LocalServerProgram(RegisteredLocalServer());
  if (registered.empty() || !SamePath(registered, parser)) return false;

  // The command line COM gives a registered local server. The process stays suspended until its
  // event exists, so that it cannot look for the event before there is one.
  std::wstring command = L"\"" + parser + L"\" -Embedding";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  const std::wstring folder = PathDirectory(parser);
  if (!CreateProcessW(parser.c_str(), command.data(), nullptr, nullptr, FALSE,
                      CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, folder.c_str(), &startup, &info)) {
    return false;
  }
  const UniqueKernelHandle process(info.hProcess);
  const UniqueKernelHandle thread(info.hThread);
  // An event of that name made by someone else is not trusted: the server is not run at all.
  const UniqueKernelHandle ready(
      CreateEventW(nullptr, TRUE, FALSE, ParserReadyEventName(info.dwProcessId).c_str()));
  if (!ready || GetLastError() == ERROR_ALREADY_EXISTS ||
      ResumeThread(thread.get()) == static_cast<DWORD>(-1)) {
    TerminateProcess(process.get(), 1);
    return false;
  }

  const HANDLE handles[2] = {ready.get(), process.get()};
  const uint64_t deadline = Ticks() + wait_ms;
  for (;;) {
    const DWORD waited = WaitForMultipleObjects(2, handles, FALSE, 100);
    if (waited == WAIT_OBJECT_0) return true;
    // The server ended (it could not register its class) or the wait failed: COM starts its own.
    if (waited != WAIT_TIMEOUT) return false;
    PumpMessages();
    // A server that is slow to register is left to COM, which finds it or starts another; an
    // unserved server ends by itself.
    if (Ticks() > deadline) return false;
  }
}

}  // namespace orvane::control
