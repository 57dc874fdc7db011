/*
 * Opens, reads, seeks and writes files through Win32 handles, and turns most failures into the
 * system's error text. InputFile and OutputFile each own one handle, stored as an integer, with
 * kClosed marking an object that owns none: a move hands the handle over and the destructor closes
 * it. Reads advance a position inside the handle, which the seeks move. read_file_limited builds
 * on InputFile, while append_to_file opens and closes a handle of its own and reports only true or
 * false.
 */
#include "preview/platform/file_io.h"

#include <windows.h>

#include <algorithm>

#include "preview/platform/system_error.h"

namespace orvane::preview::platform {
namespace {

// Lets other handles read, write, rename or delete a file while it is open here.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE as_handle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }
intptr_t as_int(HANDLE h) { return reinterpret_cast<intptr_t>(h); }

// Must run straight after the failing call, since another API call in between may overwrite the
// thread's error code.
template <class T>
SystemResult<T> last_error() {
  return std::unexpected(describe_win32_error(GetLastError()));
}

// Windows writes and reads at most 4 GiB - 1 at once.
constexpr size_t kMaxIo = 1u << 30;

}  // namespace

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    // The old handle is closed before it is overwritten, or it would leak; the self-check above
    // keeps a self-move from closing the handle it is meant to keep.
    if (handle_ != kClosed) CloseHandle(as_handle(handle_));
    handle_ = other.handle_;
    other.handle_ = kClosed;
  }
  return *this;
}

InputFile::~InputFile() {
  if (handle_ != kClosed) CloseHandle(as_handle(handle_));
}

SystemResult<InputFile> InputFile::open(const std::filesystem::path& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_error<InputFile>();
  return InputFile(as_int(h));
}

// One call delivers at most kMaxIo bytes and may deliver fewer; 0 means the end of the file, or an
// empty buffer.
SystemResult<size_t> InputFile::read(std::span<uint8_t> buffer) {
  DWORD got = 0;
  const DWORD want = static_cast<DWORD>(std::min(buffer.size(), kMaxIo));
  if (!ReadFile(as_handle(handle_), buffer.data(), want, &got, nullptr)) {
    if (GetLastError() == ERROR_HANDLE_EOF) return size_t{0};
    return last_error<size_t>();
  }
  return static_cast<size_t>(got);
}

// Repeats read until the buffer is full or the file ends, so a count below the buffer's size means
// the end was reached. An error drops the count of bytes already read.
SystemResult<size_t> InputFile::read_full(std::span<uint8_t> buffer) {
  size_t done = 0;
  while (done < buffer.size()) {
    SystemResult<size_t> n = read(buffer.subspan(done));
    if (!n) return n;
    if (*n == 0) break;
    done += *n;
  }
  return done;
}

SystemResult<void> InputFile::seek(uint64_t offset) {
  LARGE_INTEGER distance;
  distance.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(as_handle(handle_), distance, nullptr, FILE_BEGIN)) return last_error<void>();
  return {};
}

// Moves the position as well as returning it: a read that follows finds the end until seek goes
// back.
SystemResult<uint64_t> InputFile::seek_end() {
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  LARGE_INTEGER end;
  if (!SetFilePointerEx(as_handle(handle_), zero, &end, FILE_END)) return last_error<uint64_t>();
  return static_cast<uint64_t>(end.QuadPart);
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    if (handle_ != kClosed) CloseHandle(as_handle(handle_));
    handle_ = other.handle_;
    other.handle_ = kClosed;
  }
  return *this;
}

OutputFile::~OutputFile() {
  if (handle_ != kClosed) CloseHandle(as_handle(handle_));
}

// CREATE_ALWAYS empties a file that already exists.
SystemResult<OutputFile> OutputFile::create(const std::filesystem::path& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_error<OutputFile>();
  return OutputFile(as_int(h));
}

SystemResult<void> OutputFile::write_all(std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD want = static_cast<DWORD>(std::min(bytes.size(), kMaxIo));
    if (!WriteFile(as_handle(handle_), bytes.data(), want, &written, nullptr)) return last_error<void>();
    // A write may take only part of the bytes; the rest goes out in the next round.
    bytes = bytes.subspan(written);
  }
  return {};
}

SystemResult<uint64_t> file_size(const std::filesystem::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return last_error<uint64_t>();
  // The size comes in two 32-bit halves: high 1 and low 5 give 4294967296 + 5 = 4294967301.
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

SystemResult<std::vector<uint8_t>> read_file_limited(const std::filesystem::path& path, uint64_t limit) {
  SystemResult<InputFile> file = InputFile::open(path);
  if (!file) return std::unexpected(file.error());
  std::vector<uint8_t> bytes;
  // One byte beyond the limit is let in, so that a caller can tell a file that is too long from
  // one that just fits: with limit 10, a 10-byte file gives 10 bytes and a 20-byte file gives 11,
  // without an error.
  const uint64_t cap = limit + 1;
  constexpr size_t kChunk = 1 << 20;
  while (bytes.size() < cap) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, cap - bytes.size()));
    const size_t old_size = bytes.size();
    bytes.resize(old_size + want);
    SystemResult<size_t> n = file->read(std::span(bytes).subspan(old_size));
    if (!n) return std::unexpected(n.error());
    // Cuts off the part of the chunk that read did not fill, so the size always equals the bytes
    // received.
    bytes.resize(old_size + *n);
    if (*n == 0) break;
  }
  return bytes;
}

bool append_to_file(const std::filesystem::path& path, std::string_view bytes) {
  // FILE_APPEND_DATA without general write access makes every write land at the current end of the
  // file, even if others append to it too.
  HANDLE h = CreateFileW(path.c_str(), FILE_APPEND_DATA, kShareAll, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(h, bytes.data(), static_cast<DWORD>(std::min(bytes.size(), kMaxIo)), &written, nullptr)) {
      ok = false;
      break;
    }
    bytes.remove_prefix(written);
  }
  CloseHandle(h);
  return ok;
}

uint32_t current_process_id() { return GetCurrentProcessId(); }

std::optional<std::filesystem::path> environment_path(const char* name) {
  std::wstring wide_name(name, name + std::char_traits<char>::length(name));
  const DWORD needed = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  // The count includes the terminating zero, so 0 is an unset variable and 1 an empty one; both
  // give no path.
  if (needed <= 1) return std::nullopt;
  std::wstring value(needed, L'\0');
  const DWORD got = GetEnvironmentVariableW(wide_name.c_str(), value.data(), needed);
  // On success the count leaves out the zero: a 4-character value has needed 5 and got 4. A got of
  // needed or more means the value grew between the two calls.
  if (got == 0 || got >= needed) return std::nullopt;
  value.resize(got);
  return std::filesystem::path(value);
}

}  // namespace orvane::preview::platform
