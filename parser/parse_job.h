#pragma once

// One parse job: read a drawing or image with the library, write its preview snapshot, and report
// progress and the outcome in the progress file.
//
// The progress file holds exactly one update, rewritten whole each time, three lines each ended by
// one line feed: the percent in decimal; the message, one byte per UTF-16 unit (units from 0x80 on
// and control characters become "?"); "running " or "done " and the result code in decimal.

#include <windows.h>

#include <cstdint>
#include <string>

#include "preview/last_error.h"
#include "preview/preview.h"

namespace orvane::parser {

// Result codes of a job (also the exit codes of a job run from the command line).
inline constexpr int32_t kJobComplete = 0;
inline constexpr int32_t kJobInvalidArguments = 10;
inline constexpr int32_t kJobOwnerRefused = 12;
inline constexpr int32_t kJobParseFailed = 20;
inline constexpr int32_t kJobSnapshotFailed = 30;

// A job started through COM, owned and freed by its thread.
struct ParseJob {
  std::wstring input;
  std::wstring snapshot;
  std::wstring progress;  // empty: no progress is written
  int32_t owner_pid = 0;  // always 0 for COM jobs
};

// The library calls a job makes. Jobs use the library's own; tests put others in place to reach
// failures the library cannot be made to show, such as a call that throws.
struct PreviewCalls {
  int32_t (*parse)(const char16_t* path, CadTqDocument** out) = preview_parse;
  int32_t (*save_snapshot)(const CadTqDocument* document, const char16_t* path) = preview_save_snapshot;
  void (*release)(CadTqDocument* document) = preview_free;
  // The calling thread's last-error text after a failed parse; null leaves the text out.
  const char16_t* (*last_error)() = preview::last_error_text;
};

// Runs one job on the calling thread and returns its result code (0, 10, 12, 20 or 30). An input
// the library cannot read ends with the done line "Parse failed: " and the library's last-error
// text (printable ASCII, other units as "?", cut to 1024 units), or "Parse failed" alone when the
// text is empty. Nothing thrown leaves it: a job that throws ends as the failure of the step it was
// in, with the fixed done line "Parse failed" and 20 (or "Snapshot failed" and 30 once the snapshot
// is being written); the text of what was thrown, cut to 512 bytes, goes to the performance log
// (ORVANETQ_PERF_LOG).
int32_t RunParseJob(const std::wstring& input, const std::wstring& snapshot, const std::wstring& progress,
                    int32_t owner_pid) noexcept;
int32_t RunParseJob(const PreviewCalls& calls, const std::wstring& input, const std::wstring& snapshot,
                    const std::wstring& progress, int32_t owner_pid) noexcept;

// One update of the progress file. A file that cannot be opened is not written; the job goes on.
void WriteProgressFile(const std::wstring& progress, uint32_t percent, const wchar_t* message, bool done,
                       uint32_t code) noexcept;

// Thread routine of a job started through COM: runs it, frees it, and tells the server that one job
// fewer is running.
DWORD WINAPI ParseJobThreadProc(LPVOID job);

}  // namespace orvane::parser
