/*
 * Carries out file access and process queries with POSIX calls, turning a failed call into the
 * system's error text. Descriptors come from one helper that repeats an interrupted open; the file
 * classes then own theirs until destruction or move, with -1 marking an object that holds none.
 * Reading, seeking and measuring by seek share the descriptor's single file position, so a caller
 * that measures an open file must seek back before reading it.
 */
#include "preview/platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace orvane::preview::platform {
namespace {

std::string errno_text(int code) {
  char buffer[256] = {};
  // The GNU strerror_r returns its text, which may or may not live in the buffer.
  return strerror_r(code, buffer, sizeof buffer);
}

// Call this directly after the failing call: any later library call may overwrite errno.
template <class T>
SystemResult<T> last_errno() {
  return std::unexpected(errno_text(errno));
}

// `mode` counts only when `flags` holds O_CREAT. O_CLOEXEC keeps the descriptor from leaking into
// programs started by exec.
SystemResult<int> open_fd(const std::filesystem::path& path, int flags, mode_t mode = 0) {
  for (;;) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (errno != EINTR) return last_errno<int>();
  }
}

}  // namespace

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  // Without this test a self-move would close the descriptor and then mark the object closed.
  if (this != &other) {
    if (handle_ != kClosed) ::close(static_cast<int>(handle_));
    handle_ = other.handle_;
    other.handle_ = kClosed;
  }
  return *this;
}

InputFile::~InputFile() {
  if (handle_ != kClosed) ::close(static_cast<int>(handle_));
}

SystemResult<InputFile> InputFile::open(const std::filesystem::path& path) {
  SystemResult<int> fd = open_fd(path, O_RDONLY);
  if (!fd) return std::unexpected(fd.error());
  struct stat st {};
  // A read-only open succeeds on a directory, so it is turned away here rather than at the first
  // read. The error is named outright because errno holds no failure at this point.
  if (::fstat(*fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(*fd);
    return std::unexpected(errno_text(EISDIR));
  }
  return InputFile(*fd);
}

SystemResult<size_t> InputFile::read(std::span<uint8_t> buffer) {
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(handle_), buffer.data(), buffer.size());
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return last_errno<size_t>();
  }
}

SystemResult<size_t> InputFile::read_full(std::span<uint8_t> buffer) {
  size_t done = 0;
  while (done < buffer.size()) {
    // One read may return less than asked, so the rest is requested until a read gives 0. An error
    // drops the count read so far.
    SystemResult<size_t> n = read(buffer.subspan(done));
    if (!n) return n;
    if (*n == 0) break;
    done += *n;
  }
  return done;
}

SystemResult<void> InputFile::seek(uint64_t offset) {
  if (::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_SET) < 0) return last_errno<void>();
  return {};
}

SystemResult<uint64_t> InputFile::seek_end() {
  const off_t end = ::lseek(static_cast<int>(handle_), 0, SEEK_END);
  if (end < 0) return last_errno<uint64_t>();
  return static_cast<uint64_t>(end);
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    if (handle_ != kClosed) ::close(static_cast<int>(handle_));
    handle_ = other.handle_;
    other.handle_ = kClosed;
  }
  return *this;
}

OutputFile::~OutputFile() {
  if (handle_ != kClosed) ::close(static_cast<int>(handle_));
}

SystemResult<OutputFile> OutputFile::create(const std::filesystem::path& path) {
  // The process's umask takes bits away from 0666.
  SystemResult<int> fd = open_fd(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (!fd) return std::unexpected(fd.error());
  return OutputFile(*fd);
}

SystemResult<void> OutputFile::write_all(std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_errno<void>();
    }
    // A write may accept only part: if 100 of 300 bytes go out, the next round sends the remaining
    // 200.
    bytes = bytes.subspan(static_cast<size_t>(n));
  }
  return {};
}

SystemResult<uint64_t> file_size(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return last_errno<uint64_t>();
  return static_cast<uint64_t>(st.st_size);
}

SystemResult<std::vector<uint8_t>> read_file_limited(const std::filesystem::path& path, uint64_t limit) {
  SystemResult<InputFile> file = InputFile::open(path);
  if (!file) return std::unexpected(file.error());
  std::vector<uint8_t> bytes;
  // The extra byte reveals an oversized file: with a limit of 10, a 50-byte file yields 11 bytes
  // and a 3-byte file yields 3.
  const uint64_t cap = limit + 1;
  constexpr size_t kChunk = 1 << 20;
  while (bytes.size() < cap) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, cap - bytes.size()));
    const size_t old_size = bytes.size();
    bytes.resize(old_size + want);
    SystemResult<size_t> n = file->read(std::span(bytes).subspan(old_size));
    if (!n) return std::unexpected(n.error());
    // Cuts off the part of the chunk that the read did not fill; at the end of the file that is
    // all of it.
    bytes.resize(old_size + *n);
    if (*n == 0) break;
  }
  return bytes;
}

bool append_to_file(const std::filesystem::path& path, std::string_view bytes) {
  // O_APPEND moves to the current end at each write, so text added by another process in between
  // is not overwritten.
  SystemResult<int> fd = open_fd(path, O_WRONLY | O_CREAT | O_APPEND, 0666);
  if (!fd) return false;
  bool ok = true;
  while (!bytes.empty()) {
    const ssize_t n = ::write(*fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  ::close(*fd);
  return ok;
}

uint32_t current_process_id() { return static_cast<uint32_t>(::getpid()); }

std::optional<std::filesystem::path> environment_path(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::filesystem::path(value);
}

}  // namespace orvane::preview::platform
