/*
 * Builds the errors whose payload is more than a caller's text, renders errors for display and
 * tests the first bytes of a DWG file. Each factory starts from a default Error and sets the kind
 * along with the fields that fmt reads for that kind, so the two must stay in step. to_string goes
 * through fmt, and the numeric kinds go through hex_form or a decimal conversion.
 */
#include "korvidan/support/error.h"

#include <charconv>

namespace korvidan {

Error Error::io(std::string platform_message, int32_t code) {
  Error e = with_text(ErrorKind::Io, std::move(platform_message));
  // with_text fills only the kind and the text, so the platform's number is added afterwards; fmt
  // does not print it.
  e.io_code = code;
  return e;
}

Error Error::invalid_dxf_code(int32_t code) {
  Error e;
  e.kind = ErrorKind::InvalidDxfCode;
  e.dxf_code = code;
  return e;
}

Error Error::invalid_handle(Handle h) {
  Error e;
  e.kind = ErrorKind::InvalidHandle;
  e.handle = h;
  return e;
}

Error Error::object_not_found(Handle h) {
  Error e;
  e.kind = ErrorKind::ObjectNotFound;
  e.handle = h;
  return e;
}

Error Error::checksum_mismatch(uint32_t expected_value, uint32_t actual_value) {
  Error e;
  e.kind = ErrorKind::ChecksumMismatch;
  e.expected = expected_value;
  e.actual = actual_value;
  return e;
}

Error Error::damaged_dwg_header() { return invalid_header("Invalid or damaged DWG file header"); }

std::string hex_form(uint64_t value) {
  char digits[16];
  // Sixteen digits hold the largest 64-bit value, so the conversion cannot run out of room and ec
  // needs no test. to_chars writes lower-case digits and no terminator, hence the loop up to end
  // that raises a to f: 6699 gives "1a2b" and then "0x1A2B".
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value, 16);
  std::string out = "0x";
  for (const char* p = digits; p != end; ++p) out += (*p >= 'a' && *p <= 'f') ? static_cast<char>(*p - 'a' + 'A') : *p;
  return out;
}

void Error::fmt(std::string& sink) const {
  // Kinds with a payload of their own return from their case; the text kinds break out to the
  // shared append after the switch. A new kind that prints numbers must return too, or its text
  // field is added at the end.
  switch (kind) {
    case ErrorKind::Io: sink += "IO error: "; sink += text; return;
    case ErrorKind::UnsupportedVersion: sink += "Unsupported CAD version: "; break;
    case ErrorKind::Compression: sink += "Compression error: "; break;
    case ErrorKind::Parse: sink += "Parse error: "; break;
    case ErrorKind::InvalidDxfCode: sink += "Invalid DXF code: "; sink += std::to_string(dxf_code); return;
    case ErrorKind::InvalidHandle: sink += "Invalid handle: "; sink += hex_form(handle); return;
    case ErrorKind::ObjectNotFound: sink += "Object not found: handle "; sink += hex_form(handle); return;
    case ErrorKind::InvalidEntityType: sink += "Invalid entity type: "; break;
    case ErrorKind::ChecksumMismatch:
      sink += "CRC checksum mismatch: expected ";
      sink += hex_form(expected);
      sink += ", got ";
      sink += hex_form(actual);
      return;
    case ErrorKind::InvalidHeader: sink += "Invalid file header: "; break;
    case ErrorKind::InvalidFormat: sink += "Invalid file format: "; break;
    case ErrorKind::InvalidSentinel: sink += "Invalid sentinel: "; break;
    case ErrorKind::Decompression: sink += "Decompression error: "; break;
    case ErrorKind::Decryption: sink += "Decryption error: "; break;
    case ErrorKind::Encoding: sink += "Encoding error: "; break;
    case ErrorKind::NotImplemented: sink += "Not implemented: "; break;
    case ErrorKind::Other: break;
  }
  sink += text;
}

std::string Error::to_string() const {
  std::string out;
  fmt(out);
  return out;
}

Result<void> check_dwg_signature(std::span<const uint8_t> bytes) {
  // The length test comes first because the index reads after it are unchecked. "AC1032" passes,
  // while "AC10" is refused for its length and "AC10x2" in the loop at index 4.
  if (bytes.size() < 6 || bytes[0] != 'A' || bytes[1] != 'C') return std::unexpected(Error::damaged_dwg_header());
  for (std::size_t i = 2; i < 6; ++i) {
    if (bytes[i] < '0' || bytes[i] > '9') return std::unexpected(Error::damaged_dwg_header());
  }
  return {};
}

}  // namespace korvidan
