#pragma once

// A read-only memory mapping of a whole input file (the DWG reader works on the mapping instead of
// a copy). While the mapping lives, the file is held open so that no other process can shrink it
// under the reader, where touching a vanished page would fault the process:
// - Windows: the file is opened without FILE_SHARE_WRITE, so no one can open it for writing (or
//   truncate it) meanwhile, and opening fails while someone else has it open for writing.
// - POSIX has no sharing modes. The file is opened read-only and a shared lock on the whole file
//   (an open-file-description lock) is held; opening fails while another process holds a write lock,
//   and writers that lock are kept out. A writer that takes no lock is not stopped: that is the
//   limit of what the platform offers short of copying the file.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "korvidan/support/error.h"

namespace korvidan {

class MappedFile {
 public:
  // Opens and maps the whole file. An empty file maps as zero bytes. Failure: an Error of kind Io
  // with the system's description.
  [[nodiscard]] static Result<MappedFile> open(const std::filesystem::path& path);

  MappedFile(MappedFile&&) noexcept;
  MappedFile& operator=(MappedFile&&) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  // The file's bytes, valid while this object lives.
  std::span<const uint8_t> bytes() const;

 private:
  struct Native;  // the platform's handles
  explicit MappedFile(std::unique_ptr<Native> native);
  std::unique_ptr<Native> native_;
};

}  // namespace korvidan
