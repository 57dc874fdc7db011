/*
 * Locates the data of a framed section by computing its start from the version, then checking the
 * stored size and trailer against the bytes at hand before slicing.
 */
#include "korvidan/io/dwg/dwg_stream_readers/section_frame.h"

namespace korvidan {

uint64_t section_data_start(DwgVersion version, uint8_t maintenance_version) {
  if (version >= DwgVersion::AC1032) return 24;
  if ((version == DwgVersion::AC1024 || version == DwgVersion::AC1027) && maintenance_version >= 4) return 24;
  return 20;
}

Result<std::span<const uint8_t>> section_data(std::span<const uint8_t> section, DwgVersion version,
                                              uint8_t maintenance_version, uint64_t trailer,
                                              const std::string& what) {
  const uint64_t start = section_data_start(version, maintenance_version);
  const auto size = static_cast<int32_t>(
      static_cast<uint32_t>(section[16]) | static_cast<uint32_t>(section[17]) << 8 |
      static_cast<uint32_t>(section[18]) << 16 | static_cast<uint32_t>(section[19]) << 24);
  const uint64_t length = section.size();
  // Each subtraction is covered by the test before it, so the unsigned values cannot wrap. With
  // 100 bytes, start 20, size 70 and trailer 16, only 10 bytes remain and the section is refused.
  if (size < 0 || start > length || static_cast<uint64_t>(size) > length - start ||
      trailer > length - start - static_cast<uint64_t>(size)) {
    return std::unexpected(Error::parse(what + " data truncated"));
  }
  return section.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(size));
}

}  // namespace korvidan
