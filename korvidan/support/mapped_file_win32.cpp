/*
 * Maps a file read-only by way of a file handle, a mapping object and a view, each made from the
 * one before. All three live in a Native, so a failure at a later step releases the earlier ones
 * when open returns. win32_error turns a system code into an Io error with UTF-8 text.
 */
#include "korvidan/support/mapped_file.h"

#include <windows.h>

#include <string>

namespace korvidan {
namespace {

Error win32_error(DWORD code) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in `text`, which is
  // why a pointer to the pointer is passed and LocalFree follows. IGNORE_INSERTS leaves
  // placeholders such as %1 alone, as there are no arguments to fill them.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message;
  if (length != 0 && text != nullptr) {
    // The first call only measures the UTF-8 size and the second writes. The explicit length means
    // no terminator is counted.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    message.resize(static_cast<size_t>(bytes > 0 ? bytes : 0));
    if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), message.data(), bytes, nullptr, nullptr);
    // System messages usually end in a line break, which would split the display text.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
      message.pop_back();
    }
  }
  if (text != nullptr) LocalFree(text);
  if (message.empty()) message = "Windows error " + std::to_string(code);
  return Error::io(std::move(message), static_cast<int32_t>(code));
}

}  // namespace

struct MappedFile::Native {
  // The empty marks differ because CreateFileW reports failure as INVALID_HANDLE_VALUE and
  // CreateFileMappingW as null.
  HANDLE file = INVALID_HANDLE_VALUE;
  HANDLE mapping = nullptr;
  const void* view = nullptr;
  size_t size = 0;
  ~Native() {
    // Released in the reverse of the order in which open acquires them.
    if (view != nullptr) UnmapViewOfFile(view);
    if (mapping != nullptr) CloseHandle(mapping);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
};

MappedFile::MappedFile(std::unique_ptr<Native> native) : native_(std::move(native)) {}
MappedFile::MappedFile(MappedFile&&) noexcept = default;
MappedFile& MappedFile::operator=(MappedFile&&) noexcept = default;
MappedFile::~MappedFile() = default;

Result<MappedFile> MappedFile::open(const std::filesystem::path& path) {
  auto native = std::make_unique<Native>();
  // No FILE_SHARE_WRITE: nobody may write to (or truncate) the file while it is mapped.
  native->file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  // The error code is read before `native` is destroyed, since the cleanup calls could replace it.
  if (native->file == INVALID_HANDLE_VALUE) return std::unexpected(win32_error(GetLastError()));
  LARGE_INTEGER size;
  if (!GetFileSizeEx(native->file, &size)) return std::unexpected(win32_error(GetLastError()));
  if (static_cast<uint64_t>(size.QuadPart) > SIZE_MAX) return std::unexpected(win32_error(ERROR_FILE_TOO_LARGE));
  native->size = static_cast<size_t>(size.QuadPart);
  // Windows refuses to map a file of length 0, so an empty file succeeds without a mapping or
  // view.
  if (native->size != 0) {
    native->mapping = CreateFileMappingW(native->file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (native->mapping == nullptr) return std::unexpected(win32_error(GetLastError()));
    // The zero offsets and length select the whole mapping, which the zero sizes above made as
    // long as the file.
    native->view = MapViewOfFile(native->mapping, FILE_MAP_READ, 0, 0, 0);
    if (native->view == nullptr) return std::unexpected(win32_error(GetLastError()));
  }
  return MappedFile(std::move(native));
}

std::span<const uint8_t> MappedFile::bytes() const {
  // A moved-from object has no Native, so it gives an empty span like an empty file does.
  if (!native_ || native_->view == nullptr) return {};
  return {static_cast<const uint8_t*>(native_->view), native_->size};
}

}  // namespace korvidan
