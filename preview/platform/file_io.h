#pragma once

// The files, environment and process facts that the preview pipeline needs from the platform.
// Every failure carries the system's own description of the error, without prefix.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::preview::platform {

template <class T>
using SystemResult = std::expected<T, std::string>;

// A file opened for reading; other processes may read, write and delete it meanwhile.
class InputFile {
 public:
  [[nodiscard]] static SystemResult<InputFile> open(const std::filesystem::path& path);

  InputFile(InputFile&& other) noexcept : handle_(other.handle_) { other.handle_ = kClosed; }
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Reads up to buffer.size() bytes; 0 means the end of the file. Interrupted reads are retried.
  [[nodiscard]] SystemResult<size_t> read(std::span<uint8_t> buffer);
  // Reads until the buffer is full or the file ends; returns the count read.
  [[nodiscard]] SystemResult<size_t> read_full(std::span<uint8_t> buffer);
  [[nodiscard]] SystemResult<void> seek(uint64_t offset);
  // The size, found by seeking to the end; the position is left at the end.
  [[nodiscard]] SystemResult<uint64_t> seek_end();

 private:
  static constexpr intptr_t kClosed = -1;
  explicit InputFile(intptr_t handle) : handle_(handle) {}
  intptr_t handle_ = kClosed;
};

// A file created for writing (truncated when present); others may read, write and delete it.
class OutputFile {
 public:
  [[nodiscard]] static SystemResult<OutputFile> create(const std::filesystem::path& path);

  OutputFile(OutputFile&& other) noexcept : handle_(other.handle_) { other.handle_ = kClosed; }
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  [[nodiscard]] SystemResult<void> write_all(std::span<const uint8_t> bytes);

 private:
  static constexpr intptr_t kClosed = -1;
  explicit OutputFile(intptr_t handle) : handle_(handle) {}
  intptr_t handle_ = kClosed;
};

// The file's size from its metadata, without opening it for reading.
[[nodiscard]] SystemResult<uint64_t> file_size(const std::filesystem::path& path);

// Reads the whole file, but never more than limit + 1 bytes: a caller that gets more than `limit`
// bytes knows the file is over its limit, however its size changed after it was measured.
[[nodiscard]] SystemResult<std::vector<uint8_t>> read_file_limited(const std::filesystem::path& path,
                                                                   uint64_t limit);

// Appends the bytes to the file, creating it when missing, opened shared for reading, writing and
// deleting and closed again. Returns false when the file could not be opened or written.
bool append_to_file(const std::filesystem::path& path, std::string_view bytes);

uint32_t current_process_id();

// The value of an environment variable as a path; none when it is unset or empty.
std::optional<std::filesystem::path> environment_path(const char* name);

}  // namespace orvane::preview::platform
