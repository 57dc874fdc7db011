#pragma once

// DWG format versions: the exact release (`DwgVersion`, from the file's "AC10nn" code) and the
// layout family that decides how a file is read (`DwgFormatClass`), their conversions and texts.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "korvidan/support/error.h"

namespace korvidan {

// The exact release of the DWG format, in release order.
enum class DwgVersion : uint8_t {
  Unknown = 0,
  AC1012 = 1,
  AC1014 = 2,
  AC1015 = 3,
  AC1018 = 4,
  AC1021 = 5,
  AC1024 = 6,
  AC1027 = 7,
  AC1032 = 8,
};

// The layout family of a DWG file, in order: "R2004 and later" means a value of 2 or more.
enum class DwgFormatClass : uint8_t {
  R13R14 = 0,
  R2000 = 1,
  R2004 = 2,
  R2007 = 3,
  R2010Plus = 4,
};

// The byte that stands for "no version" where the result travels as one byte.
inline constexpr uint8_t kNoVersionByte = 255;

// from_code<DwgVersion>: exactly six bytes "AC10nn" or "AD10nn" with nn one of 12 14 15 18 21 24
// 27 32, compared as raw bytes; anything else gives no version.
// from_code<DwgFormatClass>: the same sixteen codes mapped to their layout family.
template <class T>
std::optional<T> from_code(std::span<const uint8_t> code);
template <>
std::optional<DwgVersion> from_code<DwgVersion>(std::span<const uint8_t> code);
template <>
std::optional<DwgFormatClass> from_code<DwgFormatClass>(std::span<const uint8_t> code);

template <class T>
std::optional<T> from_code(std::string_view code) {
  return from_code<T>(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(code.data()), code.size()));
}

// The layout family of a version; Unknown fails with "Unsupported CAD version: Unknown".
[[nodiscard]] Result<DwgFormatClass> from_version(DwgVersion version);

// "Unknown", "AC1012", ... "AC1032".
std::string_view display_text(DwgVersion version);
// "AC12", "AC15", "AC18", "AC21", "AC24".
std::string_view display_text(DwgFormatClass format_class);

// The version code stored by the document model: "UNKNOWN" for Unknown, else the code.
std::string_view version_code_text(DwgVersion version);

}  // namespace korvidan
