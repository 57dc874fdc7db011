// BMP and DIB pictures: the decoder is our own (Debian has no BMP library). It reads the file
// header, the info header in its core, version 3, 4 and 5 forms, palettes, bit fields and the RLE8
// and RLE4 compressions; rows may be stored bottom-up (the usual case) or top-down.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "preview/raster/codecs_posix.h"

namespace orvane::preview::codecs {
namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;

// Little-endian fields of the header bytes; a field past the end reads as absent.
struct HeaderBytes {
  const uint8_t* data;
  size_t size;
  bool fits(size_t offset, size_t n) const { return offset <= size && n <= size - offset; }
  uint16_t u16(size_t at) const { return static_cast<uint16_t>(data[at] | (data[at + 1] << 8)); }
  uint32_t u32(size_t at) const {
    return uint32_t{data[at]} | (uint32_t{data[at + 1]} << 8) | (uint32_t{data[at + 2]} << 16) |
           (uint32_t{data[at + 3]} << 24);
  }
};

// One colour channel of a packed pixel: where its bits are and how to widen them to 8 bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  static Channel of(uint32_t mask) {
    Channel c;
    c.mask = mask;
    if (mask == 0) return c;
    while (((mask >> c.shift) & 1u) == 0) ++c.shift;
    while (c.shift + c.bits < 32 && ((mask >> (c.shift + c.bits)) & 1u) != 0) ++c.bits;
    return c;
  }
  // Narrow channels repeat their bits downwards (5 bits abcde give abcdeabc), as Windows does.
  uint8_t extract(uint32_t pixel) const {
    if (bits == 0) return 0;
    const uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
    uint32_t out = 0;
    for (int filled = 0; filled < 8; filled += bits) {
      const int at = 8 - filled - bits;
      out |= at >= 0 ? v << at : v >> -at;
    }
    return static_cast<uint8_t>(out);
  }
};

struct BmpLayout {
  uint32_t width = 0;
  uint32_t height = 0;
  bool top_down = false;
  uint32_t bits = 0;
  uint32_t compression = kBiRgb;
  uint32_t pixel_offset = 0;
  std::array<uint8_t, 256 * 4> palette{};  // RGBA
  uint32_t palette_size = 0;
  Channel red, green, blue, alpha;
  bool has_alpha = false;
};

using LayoutResult = std::expected<BmpLayout, DecodeFailure>;

LayoutResult truncated() { return std::unexpected(decoder_failure("the BMP file is truncated")); }

LayoutResult read_layout(const HeaderBytes& h) {
  BmpLayout l;
  if (!h.fits(0, 18)) return truncated();
  if (h.data[0] != 'B' || h.data[1] != 'M') return std::unexpected(decoder_failure("the file is not a BMP picture"));
  l.pixel_offset = h.u32(10);
  const uint32_t info_size = h.u32(14);
  size_t palette_at = 0;
  size_t palette_entry = 4;
  if (info_size == 12) {
    if (!h.fits(14, 12)) return truncated();
    l.width = h.u16(18);
    l.height = h.u16(20);
    l.bits = h.u16(24);
    palette_at = 26;
    palette_entry = 3;
  } else if (info_size >= 40 && info_size <= 124) {
    if (!h.fits(14, 40)) return truncated();
    const auto width = static_cast<int32_t>(h.u32(18));
    const auto height = static_cast<int32_t>(h.u32(22));
    if (width <= 0 || height == 0 || height == INT32_MIN) {
      return std::unexpected(decoder_failure("the BMP picture has an invalid size"));
    }
    l.width = static_cast<uint32_t>(width);
    l.top_down = height < 0;
    l.height = static_cast<uint32_t>(height < 0 ? -height : height);
    l.bits = h.u16(28);
    l.compression = h.u32(30);
    l.palette_size = h.u32(46);
    palette_at = 14 + size_t{info_size};
    if (l.compression == kBiBitfields || l.compression == kBiAlphaBitfields) {
      // A version 3 header keeps its masks after the header; later versions inside it.
      const size_t masks_at = info_size >= 52 ? 54 : palette_at;
      const size_t mask_count = (info_size >= 56 || l.compression == kBiAlphaBitfields) ? 4 : 3;
      if (!h.fits(masks_at, 4 * mask_count)) return truncated();
      l.red = Channel::of(h.u32(masks_at));
      l.green = Channel::of(h.u32(masks_at + 4));
      l.blue = Channel::of(h.u32(masks_at + 8));
      if (mask_count == 4) l.alpha = Channel::of(h.u32(masks_at + 12));
      l.has_alpha = l.alpha.mask != 0;
      if (info_size < 52) palette_at += 4 * mask_count;
    }
  } else {
    return std::unexpected(decoder_failure("the BMP info header of " + std::to_string(info_size) + " bytes is not supported"));
  }

  switch (l.bits) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return std::unexpected(decoder_failure("BMP pictures of " + std::to_string(l.bits) + " bits per pixel are not supported"));
  }
  const bool rle = l.compression == kBiRle8 || l.compression == kBiRle4;
  const bool fields = l.compression == kBiBitfields || l.compression == kBiAlphaBitfields;
  if (!(l.compression == kBiRgb || (l.compression == kBiRle8 && l.bits == 8) ||
        (l.compression == kBiRle4 && l.bits == 4) || (fields && (l.bits == 16 || l.bits == 32)))) {
    return std::unexpected(decoder_failure("BMP compression " + std::to_string(l.compression) + " is not supported"));
  }
  if (rle && l.top_down) return std::unexpected(decoder_failure("a compressed BMP picture cannot be stored top-down"));

  if (l.compression == kBiRgb && l.bits == 16) {
    l.red = Channel::of(0x7C00), l.green = Channel::of(0x03E0), l.blue = Channel::of(0x001F);
  } else if (l.compression == kBiRgb && l.bits == 32) {
    // Plain 32-bit pixels carry no alpha: the fourth byte is unused.
    l.red = Channel::of(0xFF0000), l.green = Channel::of(0xFF00), l.blue = Channel::of(0xFF);
  }

  if (l.bits <= 8) {
    const uint32_t most = 1u << l.bits;
    const uint32_t count = (l.palette_size == 0 || l.palette_size > most) ? most : l.palette_size;
    l.palette_size = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const size_t at = palette_at + i * palette_entry;
      if (!h.fits(at, palette_entry)) break;  // a short palette leaves the rest black
      l.palette[i * 4 + 0] = h.data[at + 2];
      l.palette[i * 4 + 1] = h.data[at + 1];
      l.palette[i * 4 + 2] = h.data[at + 0];
      l.palette[i * 4 + 3] = 255;
      l.palette_size = i + 1;
    }
    if (l.palette_size == 0) return std::unexpected(decoder_failure("the BMP picture has no colour table"));
  }
  return l;
}

void put_index(const BmpLayout& l, uint32_t index, uint8_t* px) {
  if (index < l.palette_size) {
    std::memcpy(px, &l.palette[index * 4], 4);
  } else {
    px[0] = px[1] = px[2] = 0;
    px[3] = 255;
  }
}

void convert_row(const BmpLayout& l, const uint8_t* row, uint8_t* out) {
  for (uint32_t x = 0; x < l.width; ++x, out += 4) {
    switch (l.bits) {
      case 1: put_index(l, (row[x >> 3] >> (7 - (x & 7))) & 1u, out); break;
      case 4: put_index(l, (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xFu, out); break;
      case 8: put_index(l, row[x], out); break;
      case 24:
        out[0] = row[x * 3 + 2], out[1] = row[x * 3 + 1], out[2] = row[x * 3], out[3] = 255;
        break;
      case 16:
      case 32: {
        const uint32_t p = l.bits == 16
                               ? uint32_t{row[x * 2]} | (uint32_t{row[x * 2 + 1]} << 8)
                               : uint32_t{row[x * 4]} | (uint32_t{row[x * 4 + 1]} << 8) |
                                     (uint32_t{row[x * 4 + 2]} << 16) | (uint32_t{row[x * 4 + 3]} << 24);
        out[0] = l.red.extract(p);
        out[1] = l.green.extract(p);
        out[2] = l.blue.extract(p);
        out[3] = l.has_alpha ? l.alpha.extract(p) : 255;
        break;
      }
      default: break;
    }
  }
}

// Decodes RLE8 and RLE4 data into rows stored bottom row first. The rows grow as the stream
// reaches them, so a header costs no memory that its data does not fill; pixels the stream skips
// stay transparent and runs past the right edge are cut. The picture is complete when the stream
// says so (end of picture, or a move past its top) or fills its last row; data that runs out
// before that is refused, so that a header without its data never passes for a picture.
bool decode_rle(const BmpLayout& l, const std::vector<uint8_t>& data, std::vector<uint8_t>& rgba) {
  const bool four = l.compression == kBiRle4;
  const size_t row_bytes = size_t{l.width} * 4;
  uint32_t x = 0;
  uint32_t y = 0;  // from the bottom
  size_t p = 0;
  auto put = [&](uint32_t index) {
    if (x < l.width && y < l.height) {
      if (rgba.size() < (size_t{y} + 1) * row_bytes) rgba.resize((size_t{y} + 1) * row_bytes);
      put_index(l, index, rgba.data() + size_t{y} * row_bytes + size_t{x} * 4);
    }
    ++x;
  };
  auto complete = [&] { return y >= l.height || (y == l.height - 1 && x >= l.width); };
  while (y < l.height && data.size() - p >= 2) {
    const uint8_t count = data[p];
    const uint8_t value = data[p + 1];
    p += 2;
    if (count > 0) {
      for (uint32_t i = 0; i < count; ++i) put(four ? ((i & 1) ? (value & 0xF) : (value >> 4)) : value);
      continue;
    }
    if (value == 0) {
      x = 0, ++y;
    } else if (value == 1) {
      return true;
    } else if (value == 2) {
      if (data.size() - p < 2) return complete();
      x += data[p];
      y += data[p + 1];
      p += 2;
    } else {
      const size_t bytes = four ? (size_t{value} + 1) / 2 : value;
      const size_t padded = (bytes + 1) & ~size_t{1};
      if (data.size() - p < bytes) return complete();
      for (uint32_t i = 0; i < value; ++i) {
        put(four ? ((i & 1) ? (data[p + i / 2] & 0xF) : (data[p + i / 2] >> 4)) : data[p + i]);
      }
      p += std::min(padded, data.size() - p);
    }
  }
  return complete();
}

}  // namespace

CodecResult decode_bmp(std::FILE* file, const DecoderLimits& limits, const ImageSizeCheck& check) {
  std::array<uint8_t, 14 + 124 + 16 + 256 * 4> head{};
  const size_t got = std::fread(head.data(), 1, head.size(), file);
  LayoutResult layout = read_layout(HeaderBytes{head.data(), got});
  if (!layout) return std::unexpected(std::move(layout.error()));
  const BmpLayout& l = *layout;

  const uint64_t stride = ((uint64_t{l.width} * l.bits + 31) / 32) * 4;
  if (std::optional<DecodeFailure> refused = check_picture_size(l.width, l.height, stride * l.height, limits, check)) {
    return std::unexpected(std::move(*refused));
  }
  if (std::fseek(file, static_cast<long>(l.pixel_offset), SEEK_SET) != 0) {
    return std::unexpected(decoder_failure("the BMP file is truncated"));
  }

  DecodedRgba out;
  out.width = l.width;
  out.height = l.height;
  if (l.compression == kBiRle8 || l.compression == kBiRle4) {
    // The compressed stream can never be longer than the decoder may allocate.
    std::vector<uint8_t> data;
    constexpr size_t kChunk = 1 << 16;
    while (data.size() < limits.max_bytes) {
      const size_t old = data.size();
      data.resize(old + kChunk);
      const size_t n = std::fread(data.data() + old, 1, kChunk, file);
      data.resize(old + n);
      if (n < kChunk) break;
    }
    // Two bytes of a run write at most 255 pixels, but a move or an early end leaves the rest of
    // the picture unwritten: a few bytes could stand for a picture of any size. The picture is
    // held to what its data could write.
    if (uint64_t{l.width} * l.height > uint64_t{data.size() / 2} * 255 || !decode_rle(l, data, out.rgba)) {
      return std::unexpected(decoder_failure("the BMP compressed data ends before the picture does"));
    }
    out.rgba.resize(size_t{l.width} * l.height * 4);  // rows the stream never reached stay transparent
    flip_rows(out.rgba, l.width, l.height);
    return out;
  }
  // Rows are stored whole, so the stream must hold all of them before the picture is allocated.
  const std::optional<uint64_t> left = bytes_left(file);
  if (!left || *left / stride < l.height)
    return std::unexpected(decoder_failure("the BMP pixel data is truncated"));
  out.rgba.resize(size_t{l.width} * l.height * 4);
  std::vector<uint8_t> row(static_cast<size_t>(stride));
  for (uint32_t r = 0; r < l.height; ++r) {
    if (std::fread(row.data(), 1, row.size(), file) != row.size()) {
      return std::unexpected(decoder_failure("the BMP pixel data is truncated"));
    }
    const uint32_t y = l.top_down ? r : l.height - 1 - r;
    convert_row(l, row.data(), out.rgba.data() + size_t{y} * l.width * 4);
  }
  return out;
}

}  // namespace orvane::preview::codecs
