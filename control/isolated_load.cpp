// The isolated load: the 64-bit parser service beside the control reads the file into a preview
// snapshot, through its COM class when the registered class is this package's parser, else as a
// started process. The control polls the progress file and the process, then reads the snapshot on
// a worker thread. It owns both temporary files and deletes them.

#include <windows.h>

#include <oleauto.h>
#include <wrl/client.h>

#include <memory>
#include <string>
#include <vector>

#include "control/load_errors.h"
#include "control/loader_thread.h"
#include "control/module.h"
#include "control/orvane_control.h"
#include "control/parser_prestart.h"
#include "control/trace.h"
#include "control/view/load_decision.h"
#include "control/view/progress_file.h"
#include "preview/preview.h"
#include "preview/snapshot_reader.h"
#include "windows/parser_clsid.h"

namespace orvane::control {
namespace {

using Microsoft::WRL::ComPtr;

constexpr wchar_t kParserName[] = L"OrvaneTqParser.exe";
constexpr wchar_t kParsingStage[] = L"正在安全解析文件（阶段进度）";
constexpr wchar_t kDrawingStage[] = L"正在解析图纸（阶段进度）";
constexpr wchar_t kSnapshotStage[] = L"正在生成预览快照（阶段进度）";
constexpr wchar_t kRestoringStage[] = L"正在恢复图纸对象（阶段进度）";
// How long a parser server started ahead of the activation may take to register its class object.
constexpr uint64_t kParserReadyWaitMs = 10000;

struct ChangeNotificationTraits {
  using Handle = HANDLE;
  static Handle invalid() { return INVALID_HANDLE_VALUE; }
  static void close(Handle h) { FindCloseChangeNotification(h); }
};
using UniqueChangeNotification = UniqueHandle<ChangeNotificationTraits>;

// The executable image of a process, or empty.
std::wstring ProcessImage(HANDLE process) {
  std::vector<wchar_t> buffer(32768);
  DWORD size = static_cast<DWORD>(buffer.size());
  if (!QueryFullProcessImageNameW(process, 0, buffer.data(), &size)) return L"";
  return std::wstring(buffer.data(), size);
}

HRESULT NameToId(IDispatch* service, const wchar_t* name, DISPID& id) {
  LPOLESTR names[1] = {const_cast<LPOLESTR>(name)};
  return service->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
}

// Two empty temporary files (snapshot, progress), deleted again by the owner.
bool MakeTemporaryFiles(std::wstring& snapshot, std::wstring& progress, std::wstring& error) {
  wchar_t folder[MAX_PATH] = {};
  const DWORD n = GetTempPathW(MAX_PATH, folder);
  if (n == 0 || n >= MAX_PATH) {
    error = L"Unable to resolve parser temporary directory " + Win32ErrorText(GetLastError());
    return false;
  }
  wchar_t snapshot_name[MAX_PATH] = {};
  wchar_t progress_name[MAX_PATH] = {};
  const bool made_snapshot = GetTempFileNameW(folder, L"KXS", 0, snapshot_name) != 0;
  const DWORD snapshot_error = GetLastError();
  const bool made_progress = made_snapshot && GetTempFileNameW(folder, L"KXP", 0, progress_name) != 0;
  if (!made_snapshot || !made_progress) {
    const DWORD code = made_snapshot ? GetLastError() : snapshot_error;
    if (made_snapshot) DeleteFileW(snapshot_name);
    error = L"Unable to create parser temporary files " + Win32ErrorText(code);
    return false;
  }
  snapshot = snapshot_name;
  progress = progress_name;
  DeleteFileW(snapshot_name);  // the parser creates the snapshot itself
  return true;
}

bool StartParserProcess(const std::wstring& parser, const std::wstring& input, const std::wstring& snapshot,
                        const std::wstring& progress, std::wstring& error, UniqueKernelHandle& process,
                        std::wstring& mode) {
  process.reset();
  std::wstring command = ParserCommandLine(parser, input, snapshot, progress);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  const std::wstring folder = PathDirectory(parser);
  if (!CreateProcessW(parser.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      folder.c_str(), &startup, &info)) {
    error = L"Unable to start isolated parser directly " + Win32ErrorText(GetLastError());
    const std::wstring zone = parser + L":Zone.Identifier";
    const UniqueFile stream(CreateFileW(zone.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (stream) {
      error +=
          L"; parser carries Windows Internet-zone blocking metadata: unblock the downloaded ZIP before "
          L"extracting";
    }
    return false;
  }
  const UniqueKernelHandle thread(info.hThread);
  process.reset(info.hProcess);
  mode = L"IsolatedProcess";
  return true;
}

// A snapshot deleted on a thread of the system's pool, which holds a reference to this module until
// it is done.
struct SnapshotDeletion {
  std::wstring path;
  UniqueModuleReference module;
};

void CALLBACK DeleteSnapshotNow(PTP_CALLBACK_INSTANCE instance, void* context) {
  const std::unique_ptr<SnapshotDeletion> deletion(static_cast<SnapshotDeletion*>(context));
  DeleteFileW(deletion->path.c_str());
  if (deletion->module) FreeLibraryWhenCallbackReturns(instance, deletion->module.release());
}

// Deleting a snapshot of hundreds of megabytes takes the system about a tenth of a second to give its
// pages back, which the drawing need not wait for: the file is deleted on a pool thread, or here when
// none can take it.
void DeleteSnapshot(const std::wstring& path) {
  auto deletion = std::make_unique<SnapshotDeletion>();
  deletion->path = path;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                          reinterpret_cast<LPCWSTR>(&DeleteSnapshotNow), deletion->module.put()) ||
      !TrySubmitThreadpoolCallback(DeleteSnapshotNow, deletion.get(), nullptr)) {
    DeleteFileW(path.c_str());
    return;
  }
  (void)deletion.release();  // the callback owns it now
}

void ReadParserProgressFile(const std::wstring& path, ParserProgress& state, bool want_message) {
  const UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  uint8_t bytes[kMaxProgressFileBytes];
  DWORD got = 0;
  const bool read = ReadFile(file.get(), bytes, sizeof bytes, &got, nullptr) != FALSE;
  if (read) ParseParserProgress(std::span<const uint8_t>(bytes, got), state, want_message);
}

}  // namespace

std::wstring OrvaneControl::ParserPath() const {
  std::wstring folder = loader_calls_.parser_directory;
  if (folder.empty()) {
    std::wstring module;
    if (!GetControlModulePath(module)) return L"";
    folder = PathDirectory(module);
  }
  return folder + L"\\" + kParserName;
}

bool OrvaneControl::StartParserService(const std::wstring& parser, const std::wstring& input,
                                       const std::wstring& snapshot, const std::wstring& progress,
                                       UniqueKernelHandle& process, std::wstring& error,
                                       bool& job_elsewhere) {
  process.reset();
  job_elsewhere = false;
  PrestartParserServer(parser, kParserReadyWaitMs);
  ComPtr<IDispatch> service;
  HRESULT hr =
      CoCreateInstance(orvane::kParserClsid, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_ACTIVATE_64_BIT_SERVER,
                       IID_IDispatch, reinterpret_cast<void**>(service.GetAddressOf()));
  if (FAILED(hr) || !service) {
    error = L"Parser COM service activation failed: " + FormatErrorCode(FAILED(hr) ? hr : E_NOINTERFACE);
    return false;
  }
  const std::wstring not_ours =
      L"Registered parser does not belong to this OCX package; update the parser registration using this "
      L"package's installer";
  DISPID id = 0;
  VARIANT reported;
  VariantInit(&reported);
  hr = NameToId(service.Get(), L"GetExecutablePath", id);
  if (SUCCEEDED(hr)) {
    DISPPARAMS none{};
    hr = service->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, &reported, nullptr,
                         nullptr);
  }
  const bool accepted = SUCCEEDED(hr) && reported.vt == VT_BSTR && reported.bstrVal != nullptr &&
                        SysStringLen(reported.bstrVal) != 0 &&
                        wcslen(reported.bstrVal) == SysStringLen(reported.bstrVal) &&
                        SamePath(reported.bstrVal, parser);
  VariantClear(&reported);
  if (!accepted) {
    error = not_ours;
    return false;
  }
  hr = NameToId(service.Get(), L"StartParse", id);
  if (FAILED(hr)) {
    error = L"Parser COM service does not expose StartParse: " + FormatErrorCode(hr);
    return false;
  }
  VARIANT arguments[3];
  const std::wstring* texts[3] = {&progress, &snapshot, &input};  // StartParse(input, snapshot, progress)
  bool allocated = true;
  for (int i = 0; i < 3; ++i) {
    VariantInit(&arguments[i]);
    arguments[i].vt = VT_BSTR;
    arguments[i].bstrVal = SysAllocStringLen(texts[i]->c_str(), static_cast<UINT>(texts[i]->size()));
    allocated = allocated && arguments[i].bstrVal != nullptr;
  }
  if (!allocated) {
    for (VARIANT& v : arguments) VariantClear(&v);
    error = L"Parser COM service request allocation failed";
    return false;
  }
  DISPPARAMS params{arguments, nullptr, 3, 0};
  VARIANT result;
  VariantInit(&result);
  hr =
      service->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
  for (VARIANT& v : arguments) VariantClear(&v);
  service.Reset();  // the service keeps the job running on its own
  const LONG pid = result.vt == VT_I4 ? result.lVal : 0;
  VariantClear(&result);
  if (FAILED(hr) || pid <= 0) {
    error = L"Parser COM service could not start the parse job: " +
            FormatErrorCode(FAILED(hr) ? hr : E_UNEXPECTED);
    return false;
  }
  // The path the service reports is its own claim; the image of the process that runs the job is
  // what decides whether this package's parser does the work.
  process.reset(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE,
                            static_cast<DWORD>(pid)));
  if (!process || !SamePath(ProcessImage(process.get()), parser)) {
    process.reset();
    job_elsewhere = true;
    error = not_ours;
    return false;
  }
  return true;
}

bool OrvaneControl::LoadIsolated(const std::wstring& input, OwnedScene& scene, std::wstring& error,
                                 std::wstring& mode, bool& unreadable_input) {
  scene.reset();
  mode.clear();
  unreadable_input = false;
  const std::wstring parser = ParserPath();
  if (parser.empty() || GetFileAttributesW(parser.c_str()) == INVALID_FILE_ATTRIBUTES) {
    error = std::wstring(kParserName) + L" not found beside the OCX";
    return false;
  }
  std::wstring snapshot, progress;
  if (!MakeTemporaryFiles(snapshot, progress, error)) return false;

  UniqueKernelHandle process;
  std::wstring com_error, process_error;
  bool job_elsewhere = false;
  if (StartParserService(parser, input, snapshot, progress, process, com_error, job_elsewhere)) {
    mode = L"IsolatedCom";
  } else {
    if (job_elsewhere) {
      // A foreign process holds the names of both files: the process road gets new ones.
      DeleteFileW(progress.c_str());
      DeleteFileW(snapshot.c_str());
      if (!MakeTemporaryFiles(snapshot, progress, error)) return false;
    }
    if (!StartParserProcess(parser, input, snapshot, progress, process_error, process, mode)) {
      error = com_error + L"; " + process_error;
      DeleteFileW(progress.c_str());
      return false;
    }
  }

  // Parser phase.
  const uint64_t t0 = Ticks();
  SetLoadProgress(5, kParsingStage, 0);
  if (load_.progress_delay_seconds == 0) FireProgress(kProgressRunning, 5, L"Parser: starting");
  // The parser rewrites the progress file at each of its steps. A change in the file's folder ends a
  // wait at once, so the done line is read as soon as it is written, not at the next poll or when the
  // parser's process has ended (which, for a large drawing, first gives back the scene's memory).
  UniqueChangeNotification progress_changes(FindFirstChangeNotificationW(
      PathDirectory(progress).c_str(), FALSE, FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE));
  ParserProgress state;
  bool finished = false;
  int32_t shown_percent = -1;
  uint64_t shown_second = UINT64_MAX;
  const uint64_t delay_ms = static_cast<uint64_t>(load_.progress_delay_seconds) * 1000;
  error.clear();
  for (;;) {
    ReadParserProgressFile(progress, state, true);
    if (state.finished) {
      finished = true;
      break;
    }
    HANDLE waits[2] = {};
    DWORD wait_count = 0;
    if (process) waits[wait_count++] = process.get();
    if (progress_changes) waits[wait_count++] = progress_changes.get();
    DWORD waited = wait_count == 0 ? WAIT_TIMEOUT : WaitForMultipleObjects(wait_count, waits, FALSE, 100);
    if (waited == WAIT_FAILED && !process) {
      progress_changes.reset();  // polling alone from here on
      waited = WAIT_TIMEOUT;
      wait_count = 0;
    }
    if (wait_count == 0) Sleep(100);
    if (progress_changes && waited == WAIT_OBJECT_0 + wait_count - 1) {
      // Something in the progress file's folder changed: read the file again at once.
      FindNextChangeNotification(progress_changes.get());
    } else if (process) {
      if (waited == WAIT_OBJECT_0) {
        if (mode == L"IsolatedCom") {
          ReadParserProgressFile(progress, state, false);
        } else {
          DWORD exit_code = kNoResultCode;
          GetExitCodeProcess(process.get(), &exit_code);
          state.code = exit_code;
        }
        finished = true;
        break;
      }
      if (waited == WAIT_FAILED) {
        error = L"Unable to wait for isolated parser";
        break;
      }
    }
    const uint64_t elapsed = Ticks() - t0;
    const uint64_t seconds = elapsed / 1000;
    const int32_t overlay = ParserOverlayPercent(state.percent);
    if (overlay != shown_percent || seconds != shown_second) {
      shown_percent = overlay;
      shown_second = seconds;
      SetLoadProgress(overlay, state.percent < 90 ? kDrawingStage : kSnapshotStage, elapsed);
      const std::wstring text = L"Parser: " + state.message + L"; elapsed=" + std::to_wstring(seconds) + L"s";
      if (elapsed >= delay_ms) FireProgress(kProgressRunning, static_cast<BYTE>(overlay), text.c_str());
    }
    PumpMessages();
    if (elapsed > loader_calls_.parser_timeout_ms) {
      if (process) TerminateProcess(process.get(), 17);
      error =
          L"Parser timeout after " + std::to_wstring(loader_calls_.parser_timeout_ms / 1000) + L" seconds";
      break;
    }
  }
  process.reset();
  if (finished && state.code != 0 && error.empty()) {
    // The done line may have come with the process's end, after the last read that kept a message.
    ParserProgress last;
    last.message.clear();
    ReadParserProgressFile(progress, last, true);
    error = ParserFailureText(state.code, last);
    unreadable_input = state.code == kParserCannotRead;
  }
  DeleteFileW(progress.c_str());
  AppendPerfLog(L"load parser_ms=" + std::to_wstring(Ticks() - t0) + L" mode=" + mode + L" result=" +
                std::to_wstring(state.code));

  bool ok = false;
  if (!finished || state.code != 0) {
    if (error.empty()) error = ParserFailureText(state.code, ParserProgress{});
  } else {
    // Snapshot phase.
    LoaderThreadRecord* record =
        NewLoaderRecord(snapshot, loader_calls_.load_snapshot != nullptr ? loader_calls_.load_snapshot
                                                                         : preview_load_snapshot);
    const UniqueKernelHandle thread = StartLoaderThread(record);
    if (!thread) {
      ReleaseLoaderRecord(record);
      error = L"Unable to start preview snapshot loader";
    } else {
      const uint64_t t1 = Ticks();
      SetLoadProgress(85, kRestoringStage, t1 - t0);
      if (t1 - t0 >= delay_ms) FireProgress(kProgressRunning, 85, L"Snapshot: restoring drawing objects");
      uint64_t shown = UINT64_MAX;
      const uint64_t deadline = t1 + loader_calls_.snapshot_timeout_ms;
      const bool ended = WaitForLoaderThread(thread.get(), deadline < t1 ? UINT64_MAX : deadline, [&] {
        const uint64_t elapsed = Ticks() - t0;
        if (elapsed / 1000 == shown) return;
        shown = elapsed / 1000;
        SetLoadProgress(85, kRestoringStage, elapsed);
        const std::wstring text =
            L"Snapshot: restoring drawing objects; elapsed=" + std::to_wstring(shown) + L"s";
        if (elapsed >= delay_ms) FireProgress(kProgressRunning, 85, text.c_str());
      });
      if (ended) {
        AppendPerfLog(L"load snapshot_ms=" + std::to_wstring(Ticks() - t1) + L" result=" +
                      std::to_wstring(record->result));
        if (record->document) {
          scene = std::move(record->document);
          ok = true;
        } else {
          error = record->error[0] != L'\0' ? std::wstring(record->error) : L"Invalid preview snapshot";
        }
      } else {
        // The thread is abandoned, never terminated: it frees the record, and a document it delivers
        // late, when it ends.
        AppendPerfLog(L"load snapshot_ms=" + std::to_wstring(Ticks() - t1) + L" result=-1");
        error = L"Invalid preview snapshot";
      }
      ReleaseLoaderRecord(record);
    }
  }
  DeleteSnapshot(snapshot);
  return ok;
}

}  // namespace orvane::control
