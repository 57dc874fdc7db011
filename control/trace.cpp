/*
 * Formats diagnostic lines and appends them to the files that two environment variables name. The
 * trace functions stop early when tracing is off and otherwise go through `write_line`, which
 * builds the UTF-16 line, converts it with `to_utf8` and hands it to `append_to_file`.
 * `AppendPerfLog` uses those last two steps directly and looks its path up again on each call,
 * while the trace path is fixed at its first use. No file handle is kept between lines.
 */
#include "control/trace.h"

#include <objbase.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

#include "control/module.h"
#include "windows/unique_handle.h"

namespace orvane::control {
namespace {

constexpr HRESULT kPendingResult = E_PENDING;  // the hr field of "begin" and "leave_without_result"
constexpr size_t kMaxLineUnits = 8191;
// Longer details are cut: 800 units keep their first 767. From 1024 units on, the text and its
// terminator no longer fit the buffer in `format_detail`, and the detail becomes empty.
constexpr size_t kMaxDetailUnits = 767;
constexpr DWORD kMaxEnvironmentUnits = 32768;

// Every trace operation leaves GetLastError as it found it, so a traced entry point reports the
// same value with and without tracing.
class LastErrorKeeper {
 public:
  LastErrorKeeper() : error_(GetLastError()) {}
  ~LastErrorKeeper() { SetLastError(error_); }

 private:
  DWORD error_;
};

bool is_slash(wchar_t c) {
  return c == L'\\' || c == L'/';
}

// A drive path (X:\ or X:/) or a UNC path (two slashes and a server name); a relative path, which
// would land wherever the host's current folder happens to be, switches tracing off.
bool is_absolute_path(const std::wstring& path) {
  const auto letter = [](wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); };
  // "C:trace.log" fails both tests: it has no slash after the colon, so it is relative to the
  // drive's current folder.
  if (path.size() >= 3 && letter(path[0]) && path[1] == L':' && is_slash(path[2])) return true;
  return path.size() >= 5 && is_slash(path[0]) && is_slash(path[1]) && !is_slash(path[2]);
}

std::wstring compute_trace_path() {
  const DWORD needed = GetEnvironmentVariableW(L"ORVANETQ_INIT_TRACE", nullptr, 0);
  // The size query counts the terminator, so 0 means unset and 1 means an empty value.
  if (needed < 2 || needed > kMaxEnvironmentUnits) return {};
  std::wstring value(needed, L'\0');
  const DWORD got = GetEnvironmentVariableW(L"ORVANETQ_INIT_TRACE", value.data(), needed);
  // A successful read returns the length without the terminator, hence less than `needed`; a
  // larger result means the variable grew between the two calls.
  if (got == 0 || got >= needed) return {};
  value.resize(got);
  return is_absolute_path(value) ? value : std::wstring();
}

// Decided once per process, at the first trace request.
const std::wstring& trace_path() {
  // When memory runs out, the empty path is stored for good and tracing stays off until the
  // process ends. Without the catch, the noexcept lambda would terminate the process.
  static const std::wstring path = []() noexcept {
    try {
      return compute_trace_path();
    } catch (...) {
      return std::wstring();
    }
  }();
  return path;
}

std::string to_utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                      nullptr);
  return out;
}

// FILE_APPEND_DATA without general write access makes the system put the bytes at the current end
// of the file, so threads and processes can share one file without seeking. OPEN_ALWAYS creates a
// missing file but not a missing folder; in that case the line is dropped.
void append_to_file(const wchar_t* path, DWORD share, const std::string& bytes) {
  UniqueFile file(
      CreateFileW(path, FILE_APPEND_DATA, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  DWORD written = 0;
  WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::wstring format_detail(const wchar_t* format, va_list args) {
  if (format == nullptr) return {};
  wchar_t buffer[1024];
  const int n = vswprintf(buffer, std::size(buffer), format, args);
  if (n < 0) return {};
  return std::wstring(buffer, std::min<size_t>(static_cast<size_t>(n), kMaxDetailUnits));
}

// The noexcept matters because the `TraceScope` destructor calls this, perhaps while an exception
// unwinds the stack. The function-level try covers the allocations in the body.
void write_line(HMODULE module, const void* instance, const wchar_t* event, const wchar_t* phase, HRESULT hr,
                const IID* iid, const wchar_t* detail) noexcept try {
  std::wstring module_path;
  if (!GetControlModulePath(module, module_path)) module_path = L"[unknown]";
  // A GUID in braces takes 38 units plus the terminator. Without an interface identifier the field
  // stays empty.
  wchar_t iid_text[40] = L"";
  if (iid != nullptr) StringFromGUID2(*iid, iid_text, 40);
  // The instance as a pointer: as many upper-case hexadecimal digits as a pointer has.
  std::vector<wchar_t> buffer(module_path.size() + kMaxLineUnits + 1);
  const int n =
      swprintf(buffer.data(), buffer.size(),
               L"tick=%llu pid=%lu tid=%lu instance=%0*llX module=\"%ls\" event=%ls phase=%ls hr=0x%08lX "
               L"iid=%ls %ls\r\n",
               static_cast<unsigned long long>(GetTickCount64()), GetCurrentProcessId(), GetCurrentThreadId(),
               static_cast<int>(2 * sizeof(void*)),
               static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(instance)), module_path.c_str(),
               event, phase, static_cast<unsigned long>(hr), iid_text, detail ? detail : L"");
  if (n < 0) return;
  // The buffer has room for the module path on top of the limit, so `n` can exceed `kMaxLineUnits`
  // and has to be capped.
  const std::wstring line(buffer.data(), std::min<size_t>(static_cast<size_t>(n), kMaxLineUnits));
  append_to_file(trace_path().c_str(), FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, to_utf8(line));
} catch (...) {
  // A line that cannot be built is dropped; tracing never fails its caller.
}

}  // namespace

void WriteTraceLine(HMODULE module, const void* instance, const wchar_t* event, const wchar_t* phase,
                    HRESULT hr, const IID* iid, const wchar_t* detail) {
  // Has to be the first local: it reads the error before the path lookup can change it and, being
  // destroyed last, restores it after the other work is done.
  LastErrorKeeper keep;
  if (trace_path().empty()) return;
  write_line(module, instance, event, phase, hr, iid, detail);
}

void TracePoint(HMODULE module, const void* instance, const wchar_t* event, HRESULT hr, const wchar_t* format,
                ...) {
  LastErrorKeeper keep;
  if (trace_path().empty()) return;
  va_list args;
  va_start(args, format);
  const std::wstring detail = format_detail(format, args);
  va_end(args);
  write_line(module, instance, event, L"point", hr, nullptr, detail.c_str());
}

// Keeps the `event` and `instance` pointers but copies the IID, so the event text must outlive the
// scope while the caller's `iid` need not. With tracing off, `active_` stays false, and `End` and
// the destructor write nothing.
TraceScope::TraceScope(HMODULE module, const void* instance, const wchar_t* event, const IID* iid,
                       const wchar_t* format, ...)
    : module_(module), instance_(instance), event_(event) {
  LastErrorKeeper keep;
  if (iid != nullptr) {
    iid_ = *iid;
    has_iid_ = true;
  }
  if (trace_path().empty()) return;
  active_ = true;
  start_ = GetTickCount64();
  va_list args;
  va_start(args, format);
  const std::wstring detail = format_detail(format, args);
  va_end(args);
  write_line(module_, instance_, event_, L"begin", kPendingResult, has_iid_ ? &iid_ : nullptr,
             detail.c_str());
}

TraceScope::~TraceScope() {
  if (!active_) return;
  LastErrorKeeper keep;
  write_line(module_, instance_, event_, L"leave_without_result", kPendingResult, has_iid_ ? &iid_ : nullptr,
             nullptr);
}

HRESULT TraceScope::End(HRESULT hr) {
  if (!active_) return hr;
  LastErrorKeeper keep;
  // Cleared before the line is written, so a second `End` and the destructor stay silent: one
  // scope yields one closing line.
  active_ = false;
  wchar_t detail[64];
  // The tick count advances in steps of roughly 10 to 16 ms, so a short call may show 0.
  swprintf(detail, std::size(detail), L"elapsed_ms=%llu",
           static_cast<unsigned long long>(GetTickCount64() - start_));
  write_line(module_, instance_, event_, L"end", hr, has_iid_ ? &iid_ : nullptr, detail);
  return hr;
}

void AppendPerfLog(std::wstring_view line) {
  LastErrorKeeper keep;
  try {
    // On the heap, because 32768 units of 2 bytes are 64 KB, a lot for a host thread's stack.
    std::vector<wchar_t> path(kMaxEnvironmentUnits);
    const DWORD got = GetEnvironmentVariableW(L"ORVANETQ_PERF_LOG", path.data(), kMaxEnvironmentUnits);
    // 0 means unset or empty, which leaves the log off; a result of at least the buffer size means
    // the value did not fit.
    if (got == 0 || got >= kMaxEnvironmentUnits) return;
    std::string bytes = to_utf8(std::wstring(line));
    bytes += "\r\n";
    // Delete sharing is not granted here, unlike for the trace, so others cannot delete or rename
    // the file while this handle is open.
    append_to_file(path.data(), FILE_SHARE_READ | FILE_SHARE_WRITE, bytes);
  } catch (...) {
    // Out of memory: the line is lost, the caller goes on.
  }
}

}  // namespace orvane::control
