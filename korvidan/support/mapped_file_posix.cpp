/*
 * Maps a file read-only through open, lock, size check and mmap, in that order. Each step stores
 * what it acquired in a Native, whose destructor releases it, so an early return leaves nothing
 * open. System failures become Io errors through errno_error.
 */
#include "korvidan/support/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace korvidan {
namespace {

Error errno_error(int code) {
  char buffer[256] = {};
  // The returned pointer is used, not the buffer, because the GNU strerror_r may return a text
  // stored elsewhere.
  return Error::io(strerror_r(code, buffer, sizeof buffer), code);
}

}  // namespace

struct MappedFile::Native {
  int fd = -1;
  void* view = nullptr;
  size_t size = 0;
  ~Native() {
    if (view != nullptr) ::munmap(view, size);
    if (fd >= 0) ::close(fd);  // also drops the lock
  }
};

// The constructor, moves and destructor are defined here because unique_ptr needs the complete
// Native to delete it.
MappedFile::MappedFile(std::unique_ptr<Native> native) : native_(std::move(native)) {}
MappedFile::MappedFile(MappedFile&&) noexcept = default;
MappedFile& MappedFile::operator=(MappedFile&&) noexcept = default;
MappedFile::~MappedFile() = default;

Result<MappedFile> MappedFile::open(const std::filesystem::path& path) {
  auto native = std::make_unique<Native>();
  do {
    native->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (native->fd < 0 && errno == EINTR);
  if (native->fd < 0) return std::unexpected(errno_error(errno));

  // A shared lock on the whole file, held by this open file description until it is closed.
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  // A length of 0 reaches to the end of the file, however far it grows.
  lock.l_len = 0;
  if (::fcntl(native->fd, F_OFD_SETLK, &lock) != 0) {
    // A conflicting lock means a writer is at work. A file system without locks reads unlocked.
    if (errno == EAGAIN || errno == EACCES) return std::unexpected(errno_error(errno));
  }

  // The size is read after the lock is taken, so writers that respect the lock cannot change it
  // before the mapping is made.
  struct stat st {};
  if (::fstat(native->fd, &st) != 0) return std::unexpected(errno_error(errno));
  // A directory can be opened read-only, so it has to be refused here.
  if (S_ISDIR(st.st_mode)) return std::unexpected(errno_error(EISDIR));
  if (static_cast<uint64_t>(st.st_size) > SIZE_MAX) return std::unexpected(errno_error(EFBIG));
  native->size = static_cast<size_t>(st.st_size);
  // mmap refuses a length of 0, so an empty file keeps a null view and bytes() returns an empty
  // span.
  if (native->size != 0) {
    void* view = ::mmap(nullptr, native->size, PROT_READ, MAP_PRIVATE, native->fd, 0);
    // MAP_FAILED is not null; it stays in the local so that the destructor does not try to unmap
    // it.
    if (view == MAP_FAILED) return std::unexpected(errno_error(errno));
    native->view = view;
  }
  return MappedFile(std::move(native));
}

std::span<const uint8_t> MappedFile::bytes() const {
  if (!native_ || native_->view == nullptr) return {};
  return {static_cast<const uint8_t*>(native_->view), native_->size};
}

}  // namespace korvidan
