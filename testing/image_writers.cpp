/*
 * Builds TIFF and JPEG files by appending bytes to a vector. The TIFF writer puts the pixel data
 * before the directory, and works out each offset from the sizes gathered so far. The JPEG writers
 * use Huffman tables with a single one-bit code, so that scan data can be plain zero bits; the
 * progressive one takes an unfinished file from the basic one and appends further scans and the
 * end marker. Sizes and byte counts given by the caller are written as they are, without a check
 * against the data.
 */
#include "testing/image_writers.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace orvane::testing {
namespace {

// A Huffman table of one code, a single 0 bit, for `symbol`: class 0 DC, 1 AC.
void put_one_code_table(ImageBytes& b, uint8_t table_class, uint8_t symbol) {
  // The segment length 20 is 2 bytes of length, 1 of class and table number, 16 code counts and 1
  // symbol. The first count, 1, is for codes of one bit; the 15 zeros that follow are for the
  // longer lengths.
  b.insert(b.end(), {0xFF, 0xC4, 0, 20, static_cast<uint8_t>(table_class << 4), 1});
  b.insert(b.end(), 15, 0);
  b.push_back(symbol);
}

}  // namespace

// Keeps the low 16 bits and drops the rest: 0x1234 is written as 34 12.
void put_le16(ImageBytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put_le32(ImageBytes& b, uint32_t v) {
  put_le16(b, v & 0xFFFF);
  put_le16(b, v >> 16);
}
void put_be16(ImageBytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
void put_be32(ImageBytes& b, uint32_t v) {
  put_be16(b, v >> 16);
  put_be16(b, v & 0xFFFF);
}
// The two vectors must be distinct, since inserting a vector's own range into itself is undefined.
void put_bytes(ImageBytes& b, const ImageBytes& more) {
  b.insert(b.end(), more.begin(), more.end());
}

ImageBytes tiff_file(const TiffLayout& l, const std::vector<TiffStrile>& striles) {
  struct Entry {
    uint16_t tag;
    uint16_t type;  // 3 short, 4 long
    std::vector<uint32_t> values;
  };
  const bool tiled = l.rows_per_strip == 0;
  std::vector<uint32_t> offsets;
  std::vector<uint32_t> counts;
  ImageBytes data;
  for (const TiffStrile& s : striles) {
    // The index must name an earlier strile, whose offset is already in the list; at() throws for
    // a later one.
    if (s.shares >= 0) {
      offsets.push_back(offsets.at(static_cast<size_t>(s.shares)));
    } else {
      // The data starts right after the 8-byte file header.
      offsets.push_back(8 + static_cast<uint32_t>(data.size()));
      put_bytes(data, s.data);
    }
    counts.push_back(s.claimed);
  }
  std::vector<Entry> entries = {
      {256, 4, {l.width}},
      {257, 4, {l.height}},
      {258, 3, std::vector<uint32_t>(l.one_bits_value ? 1 : l.samples, 8)},
      {259, 3, {l.compression}},
      {262, 3, {l.samples == 3 ? 2u : 1u}},
      {tiled ? uint16_t{324} : uint16_t{273}, 4, offsets},
      {274, 3, {l.orientation}},
      {277, 3, {l.samples}},
      {tiled ? uint16_t{325} : uint16_t{279}, 4, counts},
      {284, 3, {l.planar}},
  };
  if (tiled) {
    entries.push_back({322, 4, {l.tile_width}});
    entries.push_back({323, 4, {l.tile_length}});
  } else {
    entries.push_back({278, 4, {l.rows_per_strip}});
  }
  // TIFF wants directory entries in ascending tag order, and the tile or strip tags were appended
  // out of place.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });

  ImageBytes b = {'I', 'I', 42, 0};
  const uint32_t ifd_at = 8 + static_cast<uint32_t>(data.size());
  put_le32(b, ifd_at);
  put_bytes(b, data);
  ImageBytes out_of_line;
  // The directory takes 2 bytes for its count, 12 for each entry and 4 for the next-directory
  // offset: 138 bytes for the 11 entries of a stripped file.
  const uint32_t out_of_line_at = ifd_at + 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
  put_le16(b, static_cast<uint32_t>(entries.size()));
  for (const Entry& e : entries) {
    put_le16(b, e.tag);
    put_le16(b, e.type);
    put_le32(b, static_cast<uint32_t>(e.values.size()));
    ImageBytes value;
    for (const uint32_t v : e.values) e.type == 3 ? put_le16(value, v) : put_le32(value, v);
    // A value of up to 4 bytes lies in the entry itself, padded with zeros. Three shorts, as for
    // the bits of RGB samples, take 6 bytes and go behind the directory.
    if (value.size() <= 4) {
      value.resize(4, 0);
      put_bytes(b, value);
    } else {
      put_le32(b, out_of_line_at + static_cast<uint32_t>(out_of_line.size()));
      put_bytes(out_of_line, value);
    }
  }
  // A zero offset says that no further directory follows.
  put_le32(b, 0);
  put_bytes(b, out_of_line);
  return b;
}

ImageBytes jpeg_file(uint8_t frame_marker, uint32_t width, uint32_t height, const ImageBytes& scan, bool eoi) {
  // The quantisation table's length 67 is 2 + 1 + 64, and all its 64 steps are 1.
  ImageBytes b = {0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0};
  b.insert(b.end(), 64, 1);
  b.insert(b.end(), {0xFF, frame_marker, 0, 11, 8});
  put_be16(b, height);
  put_be16(b, width);
  b.insert(b.end(), {1, 1, 0x11, 0});
  put_one_code_table(b, 0, 0);
  put_one_code_table(b, 1, 0);
  const bool progressive = frame_marker == 0xC2 || frame_marker == 0xCA;
  // A progressive DC scan has to end its band at coefficient 0; a sequential scan covers 0 to 63.
  b.insert(b.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, static_cast<uint8_t>(progressive ? 0 : 63), 0});
  put_bytes(b, scan);
  if (eoi) b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

// For 1024 by 1024 there are 16384 blocks, so one run covers them: run_bits is 14, the symbol
// 0xE0, and each refinement takes 15 bits, padded to 2 bytes.
ImageBytes progressive_jpeg_with_refinements(uint32_t width, uint32_t height, uint32_t refinements) {
  const uint64_t blocks = uint64_t{width / 8} * (height / 8);
  constexpr uint64_t kLongestRun = 16384;  // the longest run of one code without extra bits
  if (width % 8 != 0 || height % 8 != 0 || blocks == 0 ||
      (blocks < kLongestRun ? !std::has_single_bit(blocks) : blocks % kLongestRun != 0)) {
    throw std::invalid_argument("progressive_jpeg_with_refinements: blocks must be 2^n or a multiple of 16384");
  }
  const uint64_t run = std::min(blocks, kLongestRun);
  // The run is a power of two here, so its trailing zeros are its logarithm.
  const int run_bits = std::countr_zero(run);
  // The first DC scan: one 0 bit a block.
  ImageBytes b = jpeg_file(0xC2, width, height, ImageBytes((blocks + 7) / 8, 0), false);
  // Each refinement is the code of a run of 2^n ends of band (one 0 bit) and its n extra bits, all
  // 0, over every block.
  put_one_code_table(b, 1, static_cast<uint8_t>(run_bits << 4));
  const ImageBytes data((blocks / run * (1 + run_bits) + 7) / 8, 0);
  for (uint32_t i = 0; i < refinements; ++i) {
    // The scan covers coefficients 1 to 63; 0x10 marks it as a refinement from bit position 1 down
    // to 0.
    b.insert(b.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 1, 63, 0x10});
    put_bytes(b, data);
  }
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

}  // namespace orvane::testing
