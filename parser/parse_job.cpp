#include "parser/parse_job.h"

#include <charconv>
#include <exception>
#include <iterator>
#include <memory>
#include <string_view>
#include <type_traits>

#include "parser/com_server.h"
#include "preview/last_error.h"
#include "preview/scene.h"
#include "windows/unique_handle.h"

namespace orvane::parser {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the library takes the UTF-16 of wide strings");

const char16_t* as_utf16(const std::wstring& text) {
  return reinterpret_cast<const char16_t*>(text.c_str());
}

// Gathers the bytes of one update in a fixed buffer and hands them to the file whenever it fills.
// An update thus needs no memory of its own, so a job that ran out of memory can still report it.
template <size_t Capacity>
class BufferedWriter {
 public:
  explicit BufferedWriter(HANDLE file) noexcept : file_(file) {}

  void put(char byte) noexcept {
    if (used_ == sizeof buffer_) flush();
    buffer_[used_++] = byte;
  }
  void put(std::string_view text) noexcept {
    for (char byte : text) put(byte);
  }
  void put_decimal(uint32_t value) noexcept {
    char digits[16];
    put(std::string_view(digits, std::to_chars(digits, digits + sizeof digits, value).ptr));
  }
  // One byte per unit of the text, at most `limit` of them: the unit itself below 0x80, "?" from
  // there on and for control characters, so that no text can break a line of its own.
  template <class Unit>
  void put_units(const Unit* text, size_t limit = SIZE_MAX) noexcept {
    for (size_t n = 0; *text != Unit{} && n < limit; ++text, ++n) {
      const auto unit = static_cast<std::make_unsigned_t<Unit>>(*text);
      put(unit >= 0x20 && unit < 0x7F ? static_cast<char>(unit) : '?');
    }
  }
  void flush() noexcept {
    DWORD written = 0;
    if (used_ != 0) WriteFile(file_, buffer_, static_cast<DWORD>(used_), &written, nullptr);
    used_ = 0;
  }

 private:
  HANDLE file_;
  char buffer_[Capacity];
  size_t used_ = 0;
};
using ProgressWriter = BufferedWriter<256>;

// The longest text of the library that a done line carries after its fixed message. The control
// reads at most 4096 bytes of the progress file, so the line stays well within them.
constexpr size_t kMaxReportedDetail = 1024;

// One update; a detail that is not empty follows the message after ": ", cut to kMaxReportedDetail.
template <class Unit>
void write_update(const std::wstring& progress, uint32_t percent, const Unit* message, bool done,
                  uint32_t code, const char16_t* detail = nullptr) noexcept {
  if (progress.empty()) return;
  UniqueFile file(CreateFileW(progress.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  ProgressWriter out(file.get());
  out.put_decimal(percent);
  out.put('\n');
  out.put_units(message);
  if (detail != nullptr && *detail != u'\0') {
    out.put(": ");
    out.put_units(detail, kMaxReportedDetail);
  }
  out.put('\n');
  out.put(done ? "done " : "running ");
  out.put_decimal(code);
  out.put('\n');
  out.flush();
}

// The longest detail of a failure that goes to the log; a longer one is cut and marked.
constexpr size_t kMaxLoggedDetail = 512;
// One log line holds the prefix, the detail and its mark, so it reaches the file in one write.
using LogLineWriter = BufferedWriter<kMaxLoggedDetail + 128>;

// Appends "parser job_failed code=<code> pid=<pid> detail=<text>" and a line feed to the file that
// ORVANETQ_PERF_LOG names, where the library logs its stage times in this process. Bytes outside
// printable ASCII become "?", so a detail cannot start a line of its own. Needs no memory.
void log_job_failure(int32_t code, const char* detail) noexcept {
  wchar_t path[MAX_PATH * 4];
  const DWORD n = GetEnvironmentVariableW(L"ORVANETQ_PERF_LOG", path, static_cast<DWORD>(std::size(path)));
  if (n == 0 || n >= std::size(path)) return;
  const UniqueFile file(CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  LogLineWriter out(file.get());
  out.put("parser job_failed code=");
  out.put_decimal(static_cast<uint32_t>(code));
  out.put(" pid=");
  out.put_decimal(GetCurrentProcessId());
  out.put(" detail=");
  size_t i = 0;
  for (; detail[i] != '\0' && i < kMaxLoggedDetail; ++i) {
    const auto byte = static_cast<unsigned char>(detail[i]);
    out.put(byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?');
  }
  if (detail[i] != '\0') out.put(" [cut]");
  out.put('\n');
  out.flush();
}

// The last update of a job that threw: the fixed text of the step that failed, as for any other
// failure of that step. The text of what was thrown is for the log only: it can be of any length,
// and a progress file longer than the control reads would never show its done line.
void report_thrown(const std::wstring& progress, const char* what, int32_t code) noexcept {
  log_job_failure(code, what != nullptr && *what != '\0' ? what : "unknown failure");
  write_update(progress, 0, code == kJobSnapshotFailed ? L"Snapshot failed" : L"Parse failed", true,
               static_cast<uint32_t>(code));
}

struct ReleaseDocument {
  void (*release)(CadTqDocument*);
  void operator()(CadTqDocument* document) const noexcept { release(document); }
};
using OwnedDocument = std::unique_ptr<CadTqDocument, ReleaseDocument>;

// The steps of a job. `failure` follows them: the code the job ends with should one of them throw.
int32_t run_steps(const PreviewCalls& calls, const std::wstring& input, const std::wstring& snapshot,
                  const std::wstring& progress, int32_t owner_pid, int32_t& failure) {
  if (input.empty() || snapshot.empty()) {
    WriteProgressFile(progress, 0, L"Invalid parser arguments", true, kJobInvalidArguments);
    return kJobInvalidArguments;
  }
  if (owner_pid != 0) {
    // This parser serves no model sessions; the owner process id is used for nothing else.
    WriteProgressFile(progress, 0, L"Model sessions require a legacy parser", true, kJobOwnerRefused);
    return kJobOwnerRefused;
  }
  failure = kJobParseFailed;
  WriteProgressFile(progress, 5, L"Reading drawing", false, 0);
  CadTqDocument* parsed = nullptr;
  const int32_t parse_result = calls.parse(as_utf16(input), &parsed);
  OwnedDocument document(parsed, ReleaseDocument{calls.release});
  // The done line of an input the library cannot read carries the library's text after the fixed
  // one, so that the control can tell a damaged file from a parser that failed, and say why.
  if (parse_result != 0 || document == nullptr) {
    write_update(progress, 0, L"Parse failed", true, kJobParseFailed,
                 calls.last_error != nullptr ? calls.last_error() : nullptr);
    return kJobParseFailed;
  }
  // A scene that left content out (a picture that could not be shown, a drawing cut by the
  // scene's limits) is still written, and the result says it is not whole.
  const bool incomplete = document->images.omitted_count != 0;
  failure = kJobSnapshotFailed;
  WriteProgressFile(progress, 90, L"Writing preview snapshot", false, 0);
  const int32_t saved = calls.save_snapshot(document.get(), as_utf16(snapshot));
  // The done line goes out before the scene is released: the control reads the snapshot while
  // this process gives back the scene's memory, which takes a while for a large drawing.
  if (saved != 0) {
    WriteProgressFile(progress, 0, L"Snapshot failed", true, kJobSnapshotFailed);
    return kJobSnapshotFailed;
  }
  WriteProgressFile(progress, 100, incomplete ? L"Complete; part of the drawing was left out" : L"Complete",
                    true, kJobComplete);
  return kJobComplete;
}

}  // namespace

void WriteProgressFile(const std::wstring& progress, uint32_t percent, const wchar_t* message, bool done,
                       uint32_t code) noexcept {
  write_update(progress, percent, message, done, code);
}

int32_t RunParseJob(const std::wstring& input, const std::wstring& snapshot, const std::wstring& progress,
                    int32_t owner_pid) noexcept {
  return RunParseJob(PreviewCalls{}, input, snapshot, progress, owner_pid);
}

int32_t RunParseJob(const PreviewCalls& calls, const std::wstring& input, const std::wstring& snapshot,
                    const std::wstring& progress, int32_t owner_pid) noexcept {
  // This is the border of the job's thread (the main thread of a command-line run, or the thread of
  // a StartParse job). Whatever is thrown ends here with a done line, so the control that polls the
  // progress file learns of the failure at once instead of waiting out its time limit.
  int32_t failure = kJobParseFailed;
  try {
    return run_steps(calls, input, snapshot, progress, owner_pid, failure);
  } catch (const std::exception& thrown) {
    report_thrown(progress, thrown.what(), failure);
  } catch (...) {
    report_thrown(progress, nullptr, failure);
  }
  return failure;
}

DWORD WINAPI ParseJobThreadProc(LPVOID raw) {
  std::unique_ptr<ParseJob> job(static_cast<ParseJob*>(raw));
  // RunParseJob lets nothing out, so the job always ends with a done line.
  const DWORD result =
      static_cast<DWORD>(RunParseJob(job->input, job->snapshot, job->progress, job->owner_pid));
  job.reset();
  NoteJobFinished();
  return result;
}

}  // namespace orvane::parser
