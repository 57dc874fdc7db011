#pragma once

// Writes small TIFF and JPEG files byte by byte for the raster tests and benchmarks: pictures of
// every strip, tile and plane layout, and headers that declare more than their data holds.

#include <cstdint>
#include <vector>

namespace orvane::testing {

using ImageBytes = std::vector<uint8_t>;

// Fields appended in either byte order, and bytes appended whole.
void put_le16(ImageBytes& b, uint32_t v);
void put_le32(ImageBytes& b, uint32_t v);
void put_be16(ImageBytes& b, uint32_t v);
void put_be32(ImageBytes& b, uint32_t v);
void put_bytes(ImageBytes& b, const ImageBytes& more);

// One strip or tile of a TIFF: the byte count its entry claims and the bytes the file holds. A
// strile with `shares` set holds nothing of its own and points at that earlier strile's bytes.
struct TiffStrile {
  uint32_t claimed = 0;
  ImageBytes data;
  int shares = -1;
};

struct TiffLayout {
  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t samples = 1;  // 1 grey, 3 RGB; others grey with extra samples
  uint16_t compression = 1;
  uint16_t planar = 1;  // 2: one strip or tile per sample
  uint16_t orientation = 1;
  uint32_t rows_per_strip = 0;  // 0: tiled
  uint32_t tile_width = 0;
  uint32_t tile_length = 0;
  // BitsPerSample as one value (8) for every sample, as a file may state it, rather than one each.
  bool one_bits_value = false;
};

// A little-endian TIFF of 8-bit samples with one directory; the striles' data follows the header.
ImageBytes tiff_file(const TiffLayout& layout, const std::vector<TiffStrile>& striles);

// A JPEG of one grey component whose Huffman tables hold one code each, a single 0 bit: the DC
// difference 0 and the end of block. Every block of a sequential scan is two 0 bits, every block of
// a progressive DC scan one, and the picture is mid-grey. `scan` follows the scan header; `eoi`
// ends the file with its marker. Frame markers of arithmetic coding (0xC9, 0xCA) keep the tables,
// which their decoder ignores.
ImageBytes jpeg_file(uint8_t frame_marker, uint32_t width, uint32_t height, const ImageBytes& scan, bool eoi);

// A progressive grey JPEG (as jpeg_file) of a first DC scan and then `refinements` scans that refine
// AC coefficients 1 to 63 of every block, each a run of ends of band over all the blocks, in runs of
// 2^n blocks of one code: the scan a decoder repeats at the cost of a pass over every coefficient
// of the picture. The blocks (width / 8 * height / 8, sides multiples of 8) must be a power of two
// up to 16384 or a multiple of 16384.
ImageBytes progressive_jpeg_with_refinements(uint32_t width, uint32_t height, uint32_t refinements);

}  // namespace orvane::testing
