/*
 * Runs a job on a new Win32 thread and blocks until it ends. The thread names itself first, then
 * calls the body; its Start lives on the caller's stack, so the wait must come before the return.
 */
#include "preview/platform/worker_thread.h"

#include <windows.h>

#include <iterator>

#include "preview/platform/system_error.h"

namespace orvane::preview::platform {
namespace {

struct Start {
  const char* name;
  ThreadBody body;
  void* context;
};

// SetThreadDescription exists from Windows 10 1607 on; older systems simply keep the thread unnamed.
void name_current_thread(const char* name) {
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  // Looked up at run time because a direct import would keep the program from loading where the
  // function is missing.
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return;
  const auto set = reinterpret_cast<SetDescription>(
      reinterpret_cast<void (*)()>(GetProcAddress(kernel, "SetThreadDescription")));
  if (set == nullptr) return;
  wchar_t wide[64] = {};
  // Widens byte by byte, which suits ASCII names, and keeps at most 63 characters so the
  // terminator remains.
  for (size_t i = 0; i + 1 < std::size(wide) && name[i] != '\0'; ++i) wide[i] = static_cast<unsigned char>(name[i]);
  set(GetCurrentThread(), wide);
}

DWORD WINAPI thread_main(void* raw) {
  const auto* start = static_cast<const Start*>(raw);
  name_current_thread(start->name);
  start->body(start->context);
  return 0;
}

}  // namespace

SystemResult<void> run_on_named_thread(const char* name, size_t stack_bytes, ThreadBody body, void* context) {
  Start start{name, body, context};
  // The flag makes stack_bytes the reserved size; without it the value would set only the
  // initially committed part.
  HANDLE thread = CreateThread(nullptr, stack_bytes, thread_main, &start, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) return std::unexpected(describe_win32_error(GetLastError()));
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return {};
}

}  // namespace orvane::preview::platform
