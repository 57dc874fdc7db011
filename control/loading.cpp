// Load orchestration and the direct load: OpenFile chooses between reading the file in the control
// and reading it through the parser service, falls back from the first to the second, and adopts
// the scene with its layers and a fitted view. Waits dispatch window messages every 100 ms, so the
// host stays responsive; a second load meanwhile is refused.

#include <windows.h>

#include <cmath>
#include <exception>
#include <memory>
#include <string>

#include "control/load_errors.h"
#include "control/loader_thread.h"
#include "control/module.h"
#include "control/orvane_control.h"
#include "control/text_rendering.h"
#include "control/trace.h"
#include "control/view/load_decision.h"
#include "control/view/load_texts.h"
#include "preview/preview.h"
#include "preview/scene.h"
#include "preview/scene_accessors.h"
#include "preview/scene_validation.h"
#include "preview/snapshot_reader.h"
#include "preview/utf16.h"

namespace orvane::control {
namespace {

constexpr DISPID kOnBeforeLoad = 216;
constexpr DISPID kOnAfterLoad = 217;

constexpr wchar_t kParserStarting[] = L"正在启动安全解析器";
constexpr wchar_t kReadingFast[] = L"正在快速读取文件";
constexpr wchar_t kReadingEstimated[] = L"正在读取文件（估算进度）";
constexpr wchar_t kPreparingDisplay[] = L"正在准备显示（阶段进度）";

// Copies unit by unit, since wchar_t holds one UTF-16 unit on Windows.
std::wstring Widen(const std::string& text) {
  const std::u16string units = preview::utf16_from_utf8(text);
  return std::wstring(units.begin(), units.end());
}

}  // namespace

// The system allocates the buffer, and UniqueLocalMemory frees it on every return. Inserts are
// ignored because no arguments are passed for placeholders such as %1.
std::wstring FormatSystemMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  const UniqueLocalMemory owned(buffer);
  if (n == 0 || buffer == nullptr) return L"";
  std::wstring text(buffer, n);
  while (!text.empty() &&
         (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' || text.back() == L'.')) {
    text.pop_back();
  }
  return text;
}

std::wstring FormatErrorCode(HRESULT hr) {
  wchar_t hex[16];
  swprintf(hex, 16, L"%lX", static_cast<unsigned long>(static_cast<uint32_t>(hr)));
  std::wstring text = L"HRESULT 0x";
  text += hex;
  // The mask drops the severity and the other top bits to leave the facility. For 0x80070005 the
  // shift gives 0x8007 and the mask 7, the Win32 facility, so error 5 and its text are appended.
  if (((static_cast<uint32_t>(hr) >> 16) & 0x1FFF) == FACILITY_WIN32) {
    const DWORD low = static_cast<uint32_t>(hr) & 0xFFFF;
    text += L" (Win32 error " + std::to_wstring(low) + L": " + FormatSystemMessage(low) + L")";
  }
  return text;
}

std::wstring Win32ErrorText(DWORD code) {
  return L"(Win32 error " + std::to_wstring(code) + L": " + FormatSystemMessage(code) + L")";
}

void OrvaneControl::SetLoadError(const std::wstring& text, LoadFailure failure) {
  load_.last_error = ComposeLoadError(text, failure);
  Repaint(true);
}

// Collects what the decision needs: path, size, host executable and available address space.
// `size` is also a result, from which OpenFile derives the expected duration; it is 0 when the
// attributes cannot be read.
bool OrvaneControl::ChooseIsolatedLoad(const std::wstring& path, uint64_t& size) const {
  IsolatedLoadInputs inputs;
  inputs.path = path;
  inputs.always_use_parser_process = load_.always_use_parser_process;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  inputs.attributes_readable = GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) != FALSE;
  size =
      inputs.attributes_readable ? (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow : 0;
  inputs.size = size;
  wchar_t host[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(nullptr, host, MAX_PATH);
  // A return of MAX_PATH means the path was cut off, so the host then counts as unknown (empty)
  // rather than under a partial name.
  const std::wstring host_path = n > 0 && n < MAX_PATH ? std::wstring(host, n) : std::wstring();
  inputs.host_executable = host_path;
  MEMORYSTATUSEX memory{};
  memory.dwLength = sizeof memory;
  if (GlobalMemoryStatusEx(&memory)) inputs.available_virtual_bytes = memory.ullAvailVirtual;
  // Qualified, because the plain name would find this member function instead of the free one.
  return orvane::control::ChooseIsolatedLoad(inputs);
}

// Parses on a loader thread and waits for it, then takes the scene only if it validates and was
// not cut by its budget. On false, `scene` is empty and `error` holds the reason, which OpenFile
// joins with the reason of the fallback if that fails too.
bool OrvaneControl::LoadDirect(const std::wstring& path, OwnedScene& scene, std::wstring& error) {
  scene.reset();
  SetLoadProgress(10, kReadingEstimated, 0);
  if (load_.progress_delay_seconds == 0) FireProgress(kProgressRunning, 10, L"Direct parser");
  // The library's worker pool lives in this module from the first read on.
  PinControlModule();
  LoaderThreadRecord* record =
      NewLoaderRecord(path, loader_calls_.parse != nullptr ? loader_calls_.parse : preview_parse);
  const UniqueKernelHandle thread = StartLoaderThread(record);
  if (!thread) {
    // Read before the release, which could overwrite the last error.
    const DWORD code = GetLastError();
    ReleaseLoaderRecord(record);
    error = L"Unable to start direct preview loader " + Win32ErrorText(code);
    return false;
  }
  const uint64_t start = Ticks();
  // Matches no real second, so the first slice that times out reports at once.
  uint64_t shown_second = UINT64_MAX;
  // With this deadline the wait has no time limit, and false can only mean that the wait itself
  // failed. The callback runs about every 100 ms but reports once per second: at 1100 ms it shows
  // second 1, and the slices up to 1999 ms return early.
  const bool ended = WaitForLoaderThread(thread.get(), UINT64_MAX, [&] {
    const uint64_t elapsed = Ticks() - start;
    const uint64_t seconds = elapsed / 1000;
    if (seconds == shown_second) return;
    shown_second = seconds;
    const int32_t percent = EstimatedDirectPercent(elapsed, load_.expected_duration_ms);
    SetLoadProgress(percent, kReadingEstimated, elapsed);
    // The control's own progress is updated from the start, while events to the host wait for the
    // delay: with a delay of 2, the first comes at 2000 ms or later.
    if (elapsed >= static_cast<uint64_t>(load_.progress_delay_seconds) * 1000) {
      FireProgress(kProgressRunning, static_cast<BYTE>(percent), L"Direct parser");
    }
  });
  if (!ended) {
    // The thread keeps its share of the record and frees what it delivers.
    ReleaseLoaderRecord(record);
    error = L"Unable to wait for direct preview loader";
    return false;
  }
  // The thread has ended and dropped its share, so the record can be read without locking.
  // Everything needed is moved or copied out first, as the release below frees it.
  OwnedScene document = std::move(record->document);
  const int32_t result = record->result;
  const std::wstring record_error = record->error;
  ReleaseLoaderRecord(record);
  if (result == 0 && document) {
    // A scene from the library still passes the checks a snapshot passes before the view trusts it.
    preview::TextResult<void> valid = preview::validate_preview_document(*document);
    if (!valid) {
      error = Widen(valid.error());
      return false;
    }
    // A scene that its build cut short at its budget holds less than the drawing draws; the parser
    // service builds the drawing in a process of its own, to the budget of what the control accepts
    // from a snapshot, and is asked instead.
    if (document->budget_cut) {
      error = L"Direct preview scene was cut by its budget";
      return false;
    }
    scene = std::move(document);
    return true;
  }
  // The record has no text when the library gave none or when the call threw.
  error = record_error.empty() ? L"Direct preview parser rejected the drawing" : record_error;
  return false;
}

// Takes ownership of a validated scene and rebuilds what depends on it. scene_ is set first,
// because the session, the extents and the layer list all work from its raw pointer.
void OrvaneControl::AdoptScene(OwnedScene scene, const std::wstring& path) {
  const uint64_t elapsed = Ticks() - load_.start_tick;
  SetLoadProgress(95, kPreparingDisplay, elapsed);
  if (elapsed >= static_cast<uint64_t>(load_.progress_delay_seconds) * 1000) {
    FireProgress(kProgressRunning, 95, L"Control: preparing display");
  }
  scene_ = std::move(scene);
  settings_.file_name = path;
  load_.last_error.clear();
  session_->SetScene(scene_.get());
  double min_x = 0, min_y = 0, max_x = 1, max_y = 1;
  preview_get_extents(scene_.get(), &min_x, &min_y, &max_x, &max_y);
  RebuildViewIndex();
  layers_.clear();
  const SceneLayer* layers = preview_layers(scene_.get());
  const uint16_t* names = preview_layer_name_chars(scene_.get());
  for (uint32_t i = 0; i < preview_layer_count(scene_.get()); ++i) {
    const SceneLayer& layer = layers[i];
    LayerEntry entry;
    if (layer.name_len != 0) {
      // Names are slices of one shared character array, given by start and length, so the length
      // must be passed and no terminator expected.
      entry.name.assign(reinterpret_cast<const wchar_t*>(names + layer.name_start), layer.name_len);
    }
    entry.color = layer.color;
    // Either of the two low flag bits hides the layer: flags 0 and 4 are visible, 1, 2 and 3 are
    // not.
    entry.visible = (layer.flags & 3u) == 0;
    layers_.push_back(std::move(entry));
  }
  navigator_.set_has_scene(true);
  navigator_.ResetForScene(min_x, min_y, max_x, max_y, Client());
  Repaint(false);
  // Cleared before OpenFile fires its closing events, so a host handler may start another load
  // from them.
  load_.loading = false;
  load_.progress_percent = 100;
  AppendPerfLog(L"load total_ms=" + std::to_wstring(Ticks() - load_.start_tick) + L" mode=" +
                load_.last_mode);
}

HRESULT OrvaneControl::OpenFile(const std::wstring& path) {
  const uint64_t entry = Ticks();
  if (load_.loading) return S_FALSE;
  try {
    FireEventNoArgs(kOnBeforeLoad);
    FireProgress(kProgressStarting, 0, L"Opening");
    ReleaseDrawing(true);
    // A folder is no drawing: it fails like a missing file.
    const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(path.c_str());
    // An empty path counts as missing without asking the system. `loading` is not yet set here, so
    // this return has nothing to undo.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      SetLoadError(L"File not found");
      FireProgress(kProgressEnding, 0, L"File not found");
      return S_OK;
    }
    uint64_t size = 0;
    const bool isolated = ChooseIsolatedLoad(path, size);
    load_.last_mode = isolated ? L"Isolated" : L"Direct";
    load_.expected_duration_ms = ExpectedLoadDurationMs(size);
    load_.start_tick = Ticks();
    // Set before any wait, since the waits dispatch messages through which the host could call
    // OpenFile again.
    load_.loading = true;
    load_.progress_percent = isolated ? 3 : 10;
    load_.elapsed_seconds = 0;
    load_.status = isolated ? kParserStarting : kReadingFast;
    if (window_ != nullptr) {
      InvalidateRect(window_, nullptr, FALSE);
      // InvalidateRect only marks the window; without a delay the status is painted now, before
      // the load begins.
      if (load_.progress_delay_seconds == 0) UpdateWindow(window_);
    }
    OwnedScene scene;
    std::wstring error;
    bool ok = false;
    // The parser's "cannot read this input" on the last road: the texts are the readers'.
    bool unreadable_input = false;
    if (isolated) {
      std::wstring mode;
      ok = LoadIsolated(path, scene, error, mode, unreadable_input);
      // LoadIsolated may name a more exact mode; an empty one keeps the mode set above.
      if (!mode.empty()) load_.last_mode = mode;
    } else {
      std::wstring direct_error;
      ok = LoadDirect(path, scene, direct_error);
      if (!ok) {
        scene.reset();
        load_.last_mode = L"DirectFallbackIsolated";
        // Progress and elapsed time begin again, so the parser service is not charged with the
        // time the direct attempt took.
        load_.start_tick = Ticks();
        load_.progress_percent = 3;
        load_.elapsed_seconds = 0;
        load_.status = kParserStarting;
        Repaint(false);
        std::wstring mode;
        std::wstring isolated_error;
        ok = LoadIsolated(path, scene, isolated_error, mode, unreadable_input);
        if (!mode.empty()) load_.last_mode = L"DirectFallback" + mode;
        error = isolated_error;
        if (!ok && !direct_error.empty()) {
          // Both reasons are kept when both roads fail: "A" and "B" give "A; parser fallback: B".
          // If only the direct one has a text, it stands alone.
          error =
              isolated_error.empty() ? direct_error : direct_error + L"; parser fallback: " + isolated_error;
        }
      }
    }
    if (ok && scene) {
      AdoptScene(std::move(scene), path);
      const uint64_t events_start = Ticks();
      FireProgress(kProgressEnding, 100, L"Loaded");
      FireEventNoArgs(kOnAfterLoad);
      const uint64_t present_start = Ticks();
      // The handlers just called may have dropped the scene or begun another load, so the state is
      // checked again. UpdateWindow paints at once, which lets present_ms include the first
      // painting.
      if (scene_ && !load_.loading && paint_dc_ == nullptr && window_ != nullptr) UpdateWindow(window_);
      const uint64_t end = Ticks();
      AppendPerfLog(L"load complete_ms=" + std::to_wstring(end - entry) + L" loaded_events_ms=" +
                    std::to_wstring(present_start - events_start) + L" present_ms=" +
                    std::to_wstring(end - present_start) + L" mode=" + load_.last_mode);
      return S_OK;
    }
    scene.reset();
    // Cleared before the error is shown and the ending event fired; left set, it would make each
    // later OpenFile return S_FALSE.
    load_.loading = false;
    SetLoadError(error, unreadable_input ? LoadFailure::UnreadableInput : LoadFailure::Any);
    FireProgress(kProgressEnding, 0, error.c_str());
  } catch (const std::exception& failure) {
    load_.loading = false;
    ReleaseDrawing(false);
    SetLoadError(L"Preview control error: " + Widen(failure.what()));
  } catch (...) {
    load_.loading = false;
    ReleaseDrawing(false);
    SetLoadError(L"Preview control stopped unexpectedly");
  }
  return S_OK;
}

}  // namespace orvane::control
