/*
 * Runs a blocking library call on a thread of its own while the calling thread keeps dispatching
 * window messages. StartLoaderThread counts the new thread as an owner and passes it a
 * ThreadStart; LoaderThreadProc unpacks that, and RunLoader makes the call, fills the record and
 * drops the thread's share. The waiter may read the results only after WaitForLoaderThread
 * returned true, and it gives up its own share whatever the outcome.
 */
#include "control/loader_thread.h"

#include <algorithm>
#include <cwchar>
#include <memory>

#include "preview/preview.h"
#include "preview/scene_accessors.h"

namespace orvane::control {
namespace {

DWORD RunLoader(LoaderThreadRecord* record, HMODULE module) {
  try {
    CadTqDocument* delivered = nullptr;
    const int32_t result = record->call(reinterpret_cast<const char16_t*>(record->path.c_str()), &delivered);
    OwnedScene document(delivered);
    if (result != 0 || document == nullptr) {
      const auto* text = reinterpret_cast<const wchar_t*>(preview_last_error());
      if (text != nullptr && text[0] != L'\0') {
        const size_t n = std::min(std::wcslen(text), kLoaderErrorUnits - 1);
        std::wmemcpy(record->error, text, n);
        record->error[n] = L'\0';
      }
    }
    record->document = std::move(document);
    record->result = result;
  } catch (...) {
    // An exception leaving a thread routine would end the process, so it becomes a nonzero result,
    // which the waiter treats as a failure.
    record->result = -5;
  }
  ReleaseLoaderRecord(record);
  // FreeLibraryAndExitThread does not return, so no destructor of this frame runs after it. The
  // scene is local to the try block and the record is already released, which must happen while
  // the module is still held.
  if (module != nullptr) FreeLibraryAndExitThread(module, 0);
  return 0;
}

// The module that holds this code, with a reference of the thread's own.
UniqueModuleReference HoldThisModule() {
  UniqueModuleReference module;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&RunLoader),
                          module.put())) {
    return UniqueModuleReference();
  }
  return module;
}

struct ThreadStart {
  LoaderThreadRecord* record;
  UniqueModuleReference module;
};

}  // namespace

LoaderThreadRecord* NewLoaderRecord(const std::wstring& path,
                                    int32_t (*call)(const char16_t*, CadTqDocument**)) {
  auto* record = new LoaderThreadRecord;
  record->path = path;
  record->call = call;
  return record;
}

void ReleaseLoaderRecord(LoaderThreadRecord* record) {
  if (record == nullptr || InterlockedDecrement(&record->owners) != 0) return;
  delete record;  // a document still in it goes with it
}

DWORD WINAPI LoaderThreadProc(LPVOID start) {
  std::unique_ptr<ThreadStart> owned(static_cast<ThreadStart*>(start));
  LoaderThreadRecord* record = owned->record;
  // The reference ends with the thread itself, in FreeLibraryAndExitThread.
  const HMODULE module = owned->module.release();
  // Freed by hand, because RunLoader may end the thread without ever returning here.
  owned.reset();
  return RunLoader(record, module);
}

UniqueKernelHandle StartLoaderThread(LoaderThreadRecord* record) {
  auto start = std::make_unique<ThreadStart>(ThreadStart{record, HoldThisModule()});
  // Counted before the thread exists: a quick thread could otherwise release the record before its
  // share was added, and free it under the caller.
  InterlockedIncrement(&record->owners);
  UniqueKernelHandle thread(CreateThread(nullptr, 0, LoaderThreadProc, start.get(), 0, nullptr));
  if (!thread) {
    const DWORD error = GetLastError();
    InterlockedDecrement(&record->owners);
    // Dropping the start block also drops its module reference, which may change the last error;
    // hence the saved code is set again afterwards.
    start.reset();
    SetLastError(error);
    return thread;
  }
  (void)start.release();  // the thread owns it now
  return thread;
}

bool WaitForLoaderThread(HANDLE thread, uint64_t deadline, const std::function<void()>& each_slice) {
  for (;;) {
    const DWORD waited = WaitForSingleObject(thread, 100);
    if (waited == WAIT_OBJECT_0) return true;
    if (waited != WAIT_TIMEOUT) return false;
    each_slice();
    PumpMessages();
    if (Ticks() > deadline) return false;
  }
}

void PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace orvane::control
