#pragma once

// The PSD decoder: the composite (flattened) picture of a PSD file, greyscale or RGB, 8 or 16 bits
// a sample, stored raw, PackBits run-length encoded or zlib-compressed (with or without
// prediction). Layers, masks, resources and colour profiles are skipped. All integers are
// big-endian.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "preview/raster/raster.h"
#include "preview/text_result.h"

namespace orvane::preview {

// Files above 512 MiB are refused before they are read.
inline constexpr uint64_t kPsdMaxFileBytes = 536870912;

// The whole file and a read position; every read is checked against what is left.
struct PsdCursor {
  std::span<const uint8_t> bytes;
  size_t pos = 0;  // never beyond bytes.size()

  // The next n bytes: "PSD section length overflow" when the position plus n does not fit a size,
  // "PSD file is truncated" when fewer remain.
  [[nodiscard]] TextResult<std::span<const uint8_t>> take(uint64_t n);
  [[nodiscard]] TextResult<uint16_t> read_u16();
  [[nodiscard]] TextResult<uint32_t> read_u32();
};

// Decodes one PackBits row to exactly row_length bytes into `out` (replaced); input left over after
// a complete row is ignored.
[[nodiscard]] TextResult<void> decode_packbits_row(std::span<const uint8_t> data, size_t row_length,
                                                   std::vector<uint8_t>& out);

// Writes the first byte of every sample of one decoded row into the plane's row.
void store_plane_row(std::span<const uint8_t> row, uint32_t depth, uint32_t width, uint32_t row_index,
                     std::span<uint8_t> plane);

// Decodes a PSD file held in memory.
[[nodiscard]] TextResult<BgraRaster> decode_psd_bytes(std::span<const uint8_t> file);

// Measures the file (512 MiB at most), reads it (never more than the limit plus one byte, so a file
// that grows meanwhile is refused too) and decodes it.
[[nodiscard]] TextResult<BgraRaster> decode_psd_file(const std::filesystem::path& path);

}  // namespace orvane::preview
