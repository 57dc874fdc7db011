// The BMP file header of a packed bitmap: where its rows begin follows from its information header.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "preview/raster/image_decoder.h"

namespace orvane::preview {
namespace {

uint32_t le32(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}
uint16_t le16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

void put32(std::vector<uint8_t>& out, uint64_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

std::optional<std::vector<uint8_t>> bmp_file_header_for_dib(std::span<const uint8_t> dib) {
  if (dib.size() < 12) return std::nullopt;
  const uint32_t info_size = le32(dib, 0);
  uint64_t table = 0;  // bytes of colour table or masks between the header and the rows
  if (info_size == 12) {
    const uint16_t bits = le16(dib, 10);
    table = bits <= 8 ? 3ull << bits : 0;
  } else if (info_size >= 40 && info_size <= 124 && dib.size() >= 40) {
    const uint16_t bits = le16(dib, 14);
    const uint32_t compression = le32(dib, 16);
    const uint32_t colours = le32(dib, 32);
    // A version 3 header keeps its colour masks after it; later versions hold them inside.
    if (info_size == 40 && compression == 3) table = 12;
    if (info_size == 40 && compression == 6) table = 16;
    if (bits <= 8) {
      table += 4 * uint64_t{colours == 0 || colours > (1u << bits) ? (1u << bits) : colours};
    } else {
      table += 4 * uint64_t{colours};  // an optional table that some writers leave in front of the rows
    }
  } else {
    return std::nullopt;
  }
  const uint64_t offset = 14 + uint64_t{info_size} + table;
  if (offset > UINT32_MAX) return std::nullopt;
  std::vector<uint8_t> header = {'B', 'M'};
  put32(header, 14 + uint64_t{dib.size()} > UINT32_MAX ? 0 : 14 + dib.size());
  put32(header, 0);
  put32(header, offset);
  return header;
}

}  // namespace orvane::preview
