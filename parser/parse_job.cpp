#include "parser/parse_job.h"

#include <charconv>
#include <memory>

#include "parser/com_server.h"
#include "parser/unique_handle.h"
#include "preview/preview.h"

namespace orvane::parser {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "the library takes the UTF-16 of wide strings");

const char16_t* as_utf16(const std::wstring& text) { return reinterpret_cast<const char16_t*>(text.c_str()); }

}  // namespace

void WriteProgressFile(const std::wstring& progress, uint32_t percent, const wchar_t* message, bool done,
                       uint32_t code) {
  if (progress.empty()) return;
  std::string bytes;
  char digits[16];
  bytes.append(digits, std::to_chars(digits, digits + sizeof digits, percent).ptr);
  bytes += '\n';
  for (const wchar_t* unit = message; *unit != L'\0'; ++unit) {
    bytes += *unit < 0x80 ? static_cast<char>(*unit) : '?';
  }
  bytes += '\n';
  bytes += done ? "done " : "running ";
  bytes.append(digits, std::to_chars(digits, digits + sizeof digits, code).ptr);
  bytes += '\n';

  UniqueFile file(CreateFileW(progress.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  DWORD written = 0;
  WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

int32_t RunParseJob(const std::wstring& input, const std::wstring& snapshot, const std::wstring& progress,
                    int32_t owner_pid) {
  if (input.empty() || snapshot.empty()) {
    WriteProgressFile(progress, 0, L"Invalid parser arguments", true, kJobInvalidArguments);
    return kJobInvalidArguments;
  }
  if (owner_pid != 0) {
    // This parser serves no model sessions; the owner process id is used for nothing else.
    WriteProgressFile(progress, 0, L"Model sessions require a legacy parser", true, kJobOwnerRefused);
    return kJobOwnerRefused;
  }
  WriteProgressFile(progress, 5, L"Reading drawing", false, 0);
  CadTqDocument* document = nullptr;
  // The library's own error text stays in the library: the progress file carries fixed texts only.
  if (preview_parse(as_utf16(input), &document) != 0 || document == nullptr) {
    WriteProgressFile(progress, 0, L"Parse failed", true, kJobParseFailed);
    return kJobParseFailed;
  }
  WriteProgressFile(progress, 90, L"Writing preview snapshot", false, 0);
  const int32_t saved = preview_save_snapshot(document, as_utf16(snapshot));
  preview_free(document);
  if (saved != 0) {
    WriteProgressFile(progress, 0, L"Snapshot failed", true, kJobSnapshotFailed);
    return kJobSnapshotFailed;
  }
  WriteProgressFile(progress, 100, L"Complete", true, kJobComplete);
  return kJobComplete;
}

DWORD WINAPI ParseJobThreadProc(LPVOID raw) {
  DWORD result = kJobParseFailed;
  try {
    std::unique_ptr<ParseJob> job(static_cast<ParseJob*>(raw));
    result = static_cast<DWORD>(RunParseJob(job->input, job->snapshot, job->progress, job->owner_pid));
  } catch (...) {
    // Nothing thrown may leave the thread; the job's last progress update stands as written.
  }
  NoteJobFinished();
  return result;
}

}  // namespace orvane::parser
