#pragma once

// The library's errors: `Error`, one of the 17 error kinds with its payload and display text, and
// `Result<T>`, what every fallible call returns. Also `Handle`, the 64-bit record identifier that
// nearly every record carries, kept here at the bottom of the library so that every layer can name it.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace korvidan {

// Unsigned 64-bit record identifier of a drawing.
using Handle = uint64_t;
inline constexpr Handle kLargestHandle = ~Handle{0};

// The library's error kinds; the number is the kind's order.
enum class ErrorKind : uint8_t {
  Io,
  UnsupportedVersion,
  Compression,
  Parse,
  InvalidDxfCode,
  InvalidHandle,
  ObjectNotFound,
  InvalidEntityType,
  ChecksumMismatch,
  InvalidHeader,
  InvalidFormat,
  InvalidSentinel,
  Decompression,
  Decryption,
  Encoding,
  NotImplemented,
  Other,
};

// A problem that ends an operation: one kind plus its payload. Callers branch on `kind`; the
// display text (fmt, to_string) is for people.
struct Error {
  ErrorKind kind = ErrorKind::Other;
  std::string text;        // the payload of the text kinds; the platform message of Io
  int32_t dxf_code = 0;    // InvalidDxfCode
  Handle handle = 0;       // InvalidHandle, ObjectNotFound
  uint32_t expected = 0;   // ChecksumMismatch
  uint32_t actual = 0;     // ChecksumMismatch
  int32_t io_code = 0;     // Io: the platform's error number, 0 when unknown

  static Error io(std::string platform_message, int32_t code = 0);
  static Error unsupported_version(std::string t) { return with_text(ErrorKind::UnsupportedVersion, std::move(t)); }
  static Error compression(std::string t) { return with_text(ErrorKind::Compression, std::move(t)); }
  static Error parse(std::string t) { return with_text(ErrorKind::Parse, std::move(t)); }
  static Error invalid_dxf_code(int32_t code);
  static Error invalid_handle(Handle h);
  static Error object_not_found(Handle h);
  static Error invalid_entity_type(std::string t) { return with_text(ErrorKind::InvalidEntityType, std::move(t)); }
  static Error checksum_mismatch(uint32_t expected_value, uint32_t actual_value);
  static Error invalid_header(std::string t) { return with_text(ErrorKind::InvalidHeader, std::move(t)); }
  static Error invalid_format(std::string t) { return with_text(ErrorKind::InvalidFormat, std::move(t)); }
  static Error invalid_sentinel(std::string t) { return with_text(ErrorKind::InvalidSentinel, std::move(t)); }
  static Error decompression(std::string t) { return with_text(ErrorKind::Decompression, std::move(t)); }
  static Error decryption(std::string t) { return with_text(ErrorKind::Decryption, std::move(t)); }
  static Error encoding(std::string t) { return with_text(ErrorKind::Encoding, std::move(t)); }
  static Error not_implemented(std::string t) { return with_text(ErrorKind::NotImplemented, std::move(t)); }
  static Error other(std::string t) { return with_text(ErrorKind::Other, std::move(t)); }

  // InvalidHeader with "Invalid or damaged DWG file header".
  static Error damaged_dwg_header();

  // Appends the display text to `sink`.
  void fmt(std::string& sink) const;
  std::string to_string() const;

 private:
  static Error with_text(ErrorKind k, std::string t) {
    Error e;
    e.kind = k;
    e.text = std::move(t);
    return e;
  }
};

template <class T>
using Result = std::expected<T, Error>;

// "0x" followed by the upper-case hexadecimal digits without leading zeros (0 gives "0x0").
std::string hex_form(uint64_t value);

// Succeeds when the bytes start with "AC" and four ASCII digits; otherwise the damaged-header
// error. It does not decide whether the version is supported.
[[nodiscard]] Result<void> check_dwg_signature(std::span<const uint8_t> bytes);

}  // namespace korvidan
