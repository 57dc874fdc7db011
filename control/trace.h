#pragma once

// Two diagnostic outputs, off unless the environment asks for them. The COM-entry trace
// (ORVANETQ_INIT_TRACE, an absolute path) records entry into and exit from the control's COM entry
// points and single points inside them, one UTF-8 line each. The performance log
// (ORVANETQ_PERF_LOG) receives timing lines in the file the drawing library writes its stage times
// into. Both only append, never fail their caller and leave the thread's last-error value alone.

#include <windows.h>

#include <string_view>

namespace orvane::control {

// Formats one line and appends it to the trace file.
void WriteTraceLine(HMODULE module, const void* instance, const wchar_t* event, const wchar_t* phase,
                    HRESULT hr, const IID* iid, const wchar_t* detail);

// A "point" line without interface identifier; the detail is a printf format or null.
void TracePoint(HMODULE module, const void* instance, const wchar_t* event, HRESULT hr,
                const wchar_t* format = nullptr, ...);

// One traced entry: a "begin" line now, an "end" line with the result and the elapsed milliseconds
// from End, or a "leave_without_result" line when the scope is left without End.
class TraceScope {
 public:
  TraceScope(HMODULE module, const void* instance, const wchar_t* event, const IID* iid,
             const wchar_t* format = nullptr, ...);
  ~TraceScope();
  TraceScope(const TraceScope&) = delete;
  TraceScope& operator=(const TraceScope&) = delete;

  // Writes the "end" line when the scope is active; returns `hr` unchanged in every case.
  HRESULT End(HRESULT hr);

 private:
  HMODULE module_;
  const void* instance_;
  const wchar_t* event_;
  IID iid_{};
  bool has_iid_ = false;
  bool active_ = false;
  ULONGLONG start_ = 0;
};

// Appends the line and CR LF to the file that ORVANETQ_PERF_LOG names, read anew for every line.
void AppendPerfLog(std::wstring_view line);

}  // namespace orvane::control
