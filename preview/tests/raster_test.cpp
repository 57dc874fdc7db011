#include "preview/raster/raster.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "preview/preview.h"
#include "preview/raster/image_decoder.h"
#include "preview/tests/allocation_probe.h"
#include "preview/tests/test_support.h"
#include "testing/image_writers.h"

namespace orvane::preview {
namespace raster_test {

using testing::fixture;
using testing::LargestAllocation;
using testing::last_error;
using testing::u16;
using testing::write_file;
using orvane::testing::jpeg_file;
using orvane::testing::put_be32;
using orvane::testing::put_bytes;
using orvane::testing::put_le16;
using orvane::testing::put_le32;
using orvane::testing::progressive_jpeg_with_refinements;
using orvane::testing::tiff_file;
using orvane::testing::TiffLayout;
using orvane::testing::TiffStrile;

using Rgba = std::array<uint8_t, 4>;

// The base picture of the fixtures (see tools/make_image_fixtures.py), rows top to bottom.
const Rgba kBase[3][5] = {
    {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}},
    {{128, 128, 128, 255}, {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}, {12, 34, 56, 255}},
    {{200, 100, 50, 255}, {1, 2, 3, 255}, {250, 240, 230, 255}, {64, 32, 16, 255}, {90, 180, 45, 128}},
};

Rgba pixel_of(const BgraRaster& r, uint32_t x, uint32_t y) {
  const uint8_t* p = r.pixels.data() + size_t{y} * r.stride + size_t{x} * 4;
  return {p[2], p[1], p[0], p[3]};  // stored blue, green, red, alpha
}

Rgba same(Rgba c) { return c; }
Rgba opaque(Rgba c) { return {c[0], c[1], c[2], 255}; }
// The GIF keeps one transparent colour: the half-transparent pixel's, which keeps its red, green
// and blue.
Rgba gif_colour(Rgba c) { return c[3] == 255 ? c : Rgba{c[0], c[1], c[2], 0}; }
// Five and six bits widened by repeating their high bits.
Rgba rgb565(Rgba c) {
  auto widen = [](uint32_t v, int bits) {
    const uint32_t q = v >> (8 - bits);
    return static_cast<uint8_t>(bits == 5 ? (q << 3) | (q >> 2) : (q << 2) | (q >> 4));
  };
  return {widen(c[0], 5), widen(c[1], 6), widen(c[2], 5), 255};
}

struct BaseCase {
  const char* file;
  Rgba (*expect)(Rgba);
  const char* why;
};

TEST(DecodeRasterFile, LosslessFormatsGiveTheBasePicture) {
  const BaseCase cases[] = {
      {"rgba_5x3.png", same, "8-bit RGBA PNG keeps its alpha"},
      {"rgb16_5x3.png", opaque, "16-bit samples keep their high byte"},
      {"palette_interlaced_5x3.png", same, "interlaced palette PNG with a transparency chunk"},
      {"png_named.jpg", same, "the content, not the extension, picks PNG"},
      {"palette_5x3.gif", gif_colour, "GIF palette with a transparent colour"},
      {"rgb24_5x3.bmp", opaque, "24-bit bottom-up BMP with padded rows"},
      {"rgb32_topdown_5x3.bmp", opaque, "32-bit top-down BMP: the fourth byte is no alpha"},
      {"palette8_5x3.bmp", opaque, "8-bit palette BMP"},
      {"rle8_5x3.bmp", opaque, "RLE8 BMP"},
      {"rgb565_5x3.bmp", rgb565, "16-bit 5-6-5 bit fields"},
      {"argb32_v5_5x3.bmp", same, "32-bit BMP with an alpha mask"},
      {"rgb_5x3_none.tif", opaque, "uncompressed TIFF"},
      {"rgb_5x3_lzw.tif", opaque, "LZW TIFF"},
      {"rgb_5x3_deflate.tif", opaque, "deflate TIFF"},
  };
  for (const BaseCase& c : cases) {
    SCOPED_TRACE(c.why);
    TextResult<BgraRaster> r = decode_raster_file(fixture(c.file));
    ASSERT_TRUE(r) << c.file << ": " << r.error();
    ASSERT_EQ(r->width, 5u);
    ASSERT_EQ(r->height, 3u);
    ASSERT_EQ(r->stride, 20u);
    ASSERT_EQ(r->pixels.size(), 60u);
    for (uint32_t y = 0; y < 3; ++y) {
      for (uint32_t x = 0; x < 5; ++x) EXPECT_EQ(pixel_of(*r, x, y), c.expect(kBase[y][x])) << c.file << " at " << x << "," << y;
    }
  }
}

// The bilevel picture: black where (x / 2 + y) is even.
TEST(DecodeRasterFile, BilevelPicturesIncludingCcittFax) {
  for (const char* file : {"bilevel_20x6.bmp", "bilevel_20x6_g3.tif", "bilevel_20x6_g4.tif"}) {
    TextResult<BgraRaster> r = decode_raster_file(fixture(file));
    ASSERT_TRUE(r) << file << ": " << r.error();
    ASSERT_EQ(r->width, 20u);
    ASSERT_EQ(r->height, 6u);
    for (uint32_t y = 0; y < 6; ++y) {
      for (uint32_t x = 0; x < 20; ++x) {
        const uint8_t v = (x / 2 + y) % 2 == 0 ? 0 : 255;
        EXPECT_EQ(pixel_of(*r, x, y), (Rgba{v, v, v, 255})) << file << " at " << x << "," << y;
      }
    }
  }
}

TEST(DecodeRasterFile, JpegColoursSurviveWithinTheirLoss) {
  for (const char* file : {"halves_16x8.jpg", "jpeg_named.png"}) {
    TextResult<BgraRaster> r = decode_raster_file(fixture(file));
    ASSERT_TRUE(r) << file << ": " << r.error();
    ASSERT_EQ(r->width, 16u);
    ASSERT_EQ(r->height, 8u);
    const Rgba left = pixel_of(*r, 2, 3);
    const Rgba right = pixel_of(*r, 13, 3);
    EXPECT_GT(left[0], 240);
    EXPECT_LT(left[2], 16);
    EXPECT_LT(right[0], 16);
    EXPECT_GT(right[2], 240);
    EXPECT_EQ(left[3], 255);
  }
}

// Arithmetic-coded data may hold far less than a bit for each 8 x 8 block, and a valid picture
// decodes however little that is: an ordinary picture (128 x 64 pixels of flat blocks whose greys
// vary, see tools/make_image_fixtures.py) and a flat one of 512 x 512 pixels, its left half grey 64
// and its right half grey 192, in fewer than 512 bytes (the 4096 blocks of Huffman-coded data take
// at least 512), sequential and progressive, and as the strip of a TIFF. Both are exact at quality
// 100.
TEST(DecodeRasterFile, ArithmeticCodedJpegsDecodeHoweverFewBytesTheyTake) {
  struct ArithmeticCase {
    const char* file;
    uint32_t side_x;
    uint32_t side_y;
    uint8_t (*grey)(uint32_t x, uint32_t y);
  };
  const auto blocks = [](uint32_t x, uint32_t y) {
    return static_cast<uint8_t>(((x / 8) * 37 + (y / 8) * 91) * 13 % 256);
  };
  const auto halves = [](uint32_t x, uint32_t) { return static_cast<uint8_t>(x < 256 ? 64 : 192); };
  std::vector<ArithmeticCase> files = {
      {"arith_blocks_128x64.jpg", 128, 64, blocks},
      {"arith_progressive_blocks_128x64.jpg", 128, 64, blocks},
      {"arith_greys_512.jpg", 512, 512, halves},
      {"arith_progressive_greys_512.jpg", 512, 512, halves},
  };
#ifndef _WIN32
  // libtiff reads JPEG data in TIFF strips through libjpeg; Wine's imaging component has no such codec.
  files.push_back({"arith_blocks_128x64_jpeg.tif", 128, 64, blocks});
  files.push_back({"arith_greys_512_jpeg.tif", 512, 512, halves});
#endif
  ASSERT_LT(std::filesystem::file_size(fixture("arith_greys_512.jpg")), 512u);
  for (const ArithmeticCase& c : files) {
    TextResult<BgraRaster> r = decode_raster_file(fixture(c.file));
    ASSERT_TRUE(r) << c.file << ": " << r.error();
    ASSERT_EQ(r->width, c.side_x) << c.file;
    ASSERT_EQ(r->height, c.side_y) << c.file;
    for (uint32_t y = 0; y < c.side_y; ++y) {
      for (uint32_t x = 0; x < c.side_x; ++x) {
        const uint8_t grey = c.grey(x, y);
        ASSERT_EQ(pixel_of(*r, x, y), (Rgba{grey, grey, grey, 255})) << c.file << " at " << x << "," << y;
      }
    }
  }
}

TEST(DecodeRasterFile, GreyBecomesEqualChannelsAndRedIsStoredBlueFirst) {
  TextResult<BgraRaster> grey = decode_raster_file(fixture("gray_4x1.png"));
  ASSERT_TRUE(grey) << grey.error();
  EXPECT_EQ(grey->pixels, (std::vector<uint8_t>{0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255}));
  TextResult<BgraRaster> rgba = decode_raster_file(fixture("rgba_5x3.png"));
  ASSERT_TRUE(rgba) << rgba.error();
  EXPECT_EQ(std::vector<uint8_t>(rgba->pixels.begin(), rgba->pixels.begin() + 4), (std::vector<uint8_t>{0x00, 0x00, 0xFF, 0xFF}));
}

struct FailureCase {
  const char* file;
  const char* want;  // the whole message, or its start when prefix is set
  bool prefix;
  const char* why;
};

TEST(DecodeRasterFile, LimitsAndFailures) {
  const FailureCase cases[] = {
      {"big_32768x1025.png", "Image contains too many pixels (maximum 33554432)", false,
       "one row more than 33554432 pixels"},
      {"wide_40000x10.png", "Unable to decode image: ", true, "a side beyond the decoder's limit"},
      {"big16_32768x1025.png", "Unable to decode image: ", true, "more than 256 MiB to decode"},
      {"text_named.png", "Unable to decode image: ", true, "text is no image whatever its name"},
  };
  for (const FailureCase& c : cases) {
    TextResult<BgraRaster> r = decode_raster_file(fixture(c.file));
    ASSERT_FALSE(r) << c.why;
    if (c.prefix) {
      EXPECT_EQ(r.error().rfind(c.want, 0), 0u) << c.why << ": " << r.error();
      EXPECT_GT(r.error().size(), std::string(c.want).size()) << c.why;
    } else {
      EXPECT_EQ(r.error(), c.want) << c.why;
    }
  }
  // A file that cannot be opened gives the system's text, without prefix.
  TextResult<BgraRaster> missing = decode_raster_file(fixture("no_such_file.png"));
  ASSERT_FALSE(missing);
  EXPECT_FALSE(missing.error().empty());
  EXPECT_EQ(missing.error().find("Unable to decode"), std::string::npos) << missing.error();
}

TEST(DecodeRasterFile, TheLargestPictureLoads) {
  TextResult<BgraRaster> r = decode_raster_file(fixture("big_32768x1024.png"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->width, 32768u);
  EXPECT_EQ(r->height, 1024u);
  EXPECT_EQ(r->stride, 131072u);
  EXPECT_EQ(r->pixels.size(), 134217728u);
}

// Pictures written byte by byte (testing/image_writers.h and the writers below).

using Bytes = std::vector<uint8_t>;

struct DecodeCase {
  Bytes file;
  std::vector<Rgba> want;  // rows top to bottom; empty: refused with `error`
  const char* error;
  const char* why;
};

std::expected<DecodedRgba, DecodeFailure> decode_bytes(const Bytes& file) {
  return decode_image_bytes(file, DecoderLimits{kRasterMaxSide, kRasterMaxSide, kDecoderMaxBytes}, {});
}

// Decodes the picture and gives the largest block allocated meanwhile (0 without the probe).
std::expected<DecodedRgba, DecodeFailure> decode_measured(const Bytes& file, size_t& largest) {
  LargestAllocation probe;
  std::expected<DecodedRgba, DecodeFailure> decoded = decode_bytes(file);
  largest = probe.bytes();
  return decoded;
}

Rgba rgba_at(const DecodedRgba& picture, size_t pixel) {
  const uint8_t* p = picture.rgba.data() + pixel * 4;
  return {p[0], p[1], p[2], p[3]};
}

Bytes deflated(const Bytes& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  EXPECT_EQ(compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
  out.resize(size);
  return out;
}

// One row of `width` grey samples of zero, behind the filter byte of a PNG row or not.
Bytes zero_row(uint32_t width, bool filter_byte) {
  return Bytes(width + (filter_byte ? 1 : 0), 0);
}

// The test picture of the layouts below: sample (x, y, s) is x * 11 + y * 3 + s * 50, modulo 256.
uint8_t sample_at(uint32_t x, uint32_t y, uint32_t s) {
  return static_cast<uint8_t>(x * 11 + y * 3 + s * 50);
}

Rgba expected_at(uint32_t x, uint32_t y, uint16_t samples, bool alpha) {
  if (samples == 1) return {sample_at(x, y, 0), sample_at(x, y, 0), sample_at(x, y, 0), 255};
  return {sample_at(x, y, 0), sample_at(x, y, 1), sample_at(x, y, 2),
          alpha ? sample_at(x, y, 3) : uint8_t{255}};
}

void expect_test_picture(const DecodedRgba& picture, uint32_t width, uint32_t height, uint16_t samples,
                         bool alpha, const char* why) {
  ASSERT_EQ(picture.width, width) << why;
  ASSERT_EQ(picture.height, height) << why;
  ASSERT_EQ(picture.rgba.size(), size_t{width} * height * 4) << why;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      ASSERT_EQ(rgba_at(picture, size_t{y} * width + x), expected_at(x, y, samples, alpha))
          << why << " at " << x << "," << y;
    }
  }
}

// The samples of the test picture inside one strip or tile, rows [y0, y0 + rows) and columns
// [x0, x0 + cols), padded with zeros past the picture; one sample only when planes are separate.
Bytes tiff_samples(const TiffLayout& l, uint32_t x0, uint32_t y0, uint32_t cols, uint32_t rows,
                   int only_sample) {
  Bytes b;
  for (uint32_t y = y0; y < y0 + rows; ++y) {
    const uint32_t stored_y = l.orientation == 4 ? l.height - 1 - y : y;  // bottom row first
    for (uint32_t x = x0; x < x0 + cols; ++x) {
      for (uint32_t s = 0; s < l.samples; ++s) {
        if (only_sample >= 0 && s != static_cast<uint32_t>(only_sample)) continue;
        b.push_back(x < l.width && y < l.height ? sample_at(x, stored_y, s) : uint8_t{0});
      }
    }
  }
  return b;
}

Bytes tiff_of_test_picture(const TiffLayout& l) {
  std::vector<TiffStrile> striles;
  const bool tiled = l.rows_per_strip == 0;
  const uint32_t band = tiled ? l.tile_length : l.rows_per_strip;
  const int planes = l.planar == 2 ? l.samples : 1;
  for (int plane = 0; plane < planes; ++plane) {
    for (uint32_t y = 0; y < l.height; y += band) {
      const uint32_t rows = tiled ? band : std::min(band, l.height - y);
      for (uint32_t x = 0; x < l.width; x += tiled ? l.tile_width : l.width) {
        Bytes data = tiff_samples(l, x, y, tiled ? l.tile_width : l.width, rows, l.planar == 2 ? plane : -1);
        if (l.compression == 8) data = deflated(data);
        striles.push_back({static_cast<uint32_t>(data.size()), data});
      }
    }
  }
  return tiff_file(l, striles);
}

// A TIFF whose striles all share the data of the first.
Bytes tiff_sharing_one_strile(const TiffLayout& l, size_t striles, const Bytes& data) {
  std::vector<TiffStrile> all(striles, TiffStrile{static_cast<uint32_t>(data.size()), {}, 0});
  all[0] = {static_cast<uint32_t>(data.size()), data};
  return tiff_file(l, all);
}

// What a picture's header declares is held to the decoder's limit of 268435456 bytes before any
// buffer is taken: every sample of every pixel, every plane, and the whole rows of a tile, however
// far past the picture they reach; a progressive JPEG's scans (each a pass over the picture) to 100;
// a JPEG of several scans, which the decoder holds as the coefficients of every block (128 bytes a
// block) beside the picture, whatever its coding. Ordinary pictures of each kind still decode.
TEST(DecodeImageBytes, TheHeaderIsHeldToTheDecoderLimit) {
  struct HeaderCase {
    Bytes file;
    const char* error;  // null: the picture decodes
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t samples = 0;  // of the test picture; 0: a mid-grey JPEG
    const char* why = "";
  };
  const Bytes one_row = deflated(zero_row(4096, false));
  const HeaderCase cases[] = {
      {tiff_file({20000, 1, 65535, 8, 1, 1, 1, 0, 0, true},
                 {{static_cast<uint32_t>(one_row.size()), one_row}}),
       "the image needs 1310700000 bytes to decode, beyond the limit of 268435456", 0, 0, 0,
       "20000 x 1 pixels of 65535 samples, deflated: 20000 * 65535 bytes"},
      {tiff_of_test_picture({20, 11, 3, 1, 1, 1, 4}), nullptr, 20, 11, 3, "RGB strips"},
      {tiff_sharing_one_strile({32768, 1024, 1000, 8, 2, 1, 1024}, 1000, one_row),
       "the image needs 33554432000 bytes to decode, beyond the limit of 268435456", 0, 0, 0,
       "1000 planes of 32768 x 1024 sharing one deflated strip"},
#ifndef _WIN32
      // Wine's imaging component takes no picture in separate planes.
      {tiff_of_test_picture({20, 11, 3, 8, 2, 1, 4}), nullptr, 20, 11, 3, "RGB in separate deflated planes"},
#endif
      {tiff_file({4096, 16, 1, 8, 1, 1, 0, 4096, 262144}, {{static_cast<uint32_t>(one_row.size()), one_row}}),
       "the image needs 1073741824 bytes to decode, beyond the limit of 268435456", 0, 0, 0,
       "a 4096 x 16 picture in one tile of 262144 rows"},
      {tiff_of_test_picture({40, 19, 1, 8, 1, 1, 0, 16, 32}), nullptr, 40, 19, 1,
       "deflated tiles of 16 x 32 reaching past the picture"},
      {progressive_jpeg_with_refinements(64, 64, 100), "the JPEG file holds more than 100 scans", 0, 0, 0,
       "a DC scan and 100 refinements of the AC coefficients"},
      {progressive_jpeg_with_refinements(64, 64, 99), nullptr, 64, 64, 0, "100 scans"},
      // 16384 x 16384 grey pixels: 268,435,456 bytes of picture and 2048 x 2048 blocks of
      // coefficients, 536,870,912 bytes.
      {jpeg_file(0xCA, 16384, 16384, Bytes(16, 0), true),
       "the image needs 805306368 bytes to decode, beyond the limit of 268435456", 0, 0, 0,
       "progressive arithmetic-coded 16384 x 16384 pixels over 16 bytes"},
      {jpeg_file(0xC2, 16384, 16384, Bytes(16, 0), true),
       "the image needs 805306368 bytes to decode, beyond the limit of 268435456", 0, 0, 0,
       "progressive Huffman-coded 16384 x 16384 pixels over 16 bytes: the limit comes before its data"},
  };
  for (const HeaderCase& c : cases) {
    size_t largest = 0;
    const std::expected<DecodedRgba, DecodeFailure> r = decode_measured(c.file, largest);
    if (c.error != nullptr) {
      ASSERT_FALSE(r) << c.why;
      EXPECT_EQ(r.error().kind, DecodeFailureKind::Decoder) << c.why;
      EXPECT_EQ(r.error().text, c.error) << c.why;
      if (LargestAllocation::available()) {
        EXPECT_LT(largest, size_t{1} << 20) << c.why;
      }
      continue;
    }
    ASSERT_TRUE(r) << c.why << ": " << r.error().text;
    if (c.samples != 0) {
      expect_test_picture(*r, c.width, c.height, c.samples, false, c.why);
      continue;
    }
    ASSERT_EQ(r->rgba.size(), size_t{c.width} * c.height * 4) << c.why;
    for (size_t i = 0; i < size_t{c.width} * c.height; ++i)
      ASSERT_EQ(rgba_at(*r, i), (Rgba{128, 128, 128, 255})) << c.why << ", pixel " << i;
  }
  // The same limits hold for picture files, behind the decode message.
  testing::ScratchDir dir;
  write_file(dir.path("many_scans.jpg"), progressive_jpeg_with_refinements(64, 64, 100));
  TextResult<BgraRaster> raster = decode_raster_file(dir.path("many_scans.jpg"));
  ASSERT_FALSE(raster);
  EXPECT_EQ(raster.error(), "Unable to decode image: the JPEG file holds more than 100 scans");
}

#ifndef _WIN32
// Our own BMP decoder and the one over giflib; on Windows the system's decoders take their place.

// An 8-bit BMP file whose colour i is grey i, uncompressed or RLE8, with the given pixel data.
Bytes bmp8(uint32_t width, uint32_t height, uint32_t compression, const Bytes& data) {
  Bytes b = {'B', 'M'};
  put_le32(b, 1078 + static_cast<uint32_t>(data.size()));
  put_le32(b, 0);
  put_le32(b, 1078);  // 14 + 40 + 256 colours
  put_le32(b, 40);
  put_le32(b, width);
  put_le32(b, height);
  put_le16(b, 1);
  put_le16(b, 8);
  put_le32(b, compression);
  put_le32(b, static_cast<uint32_t>(data.size()));
  put_le32(b, 2835);
  put_le32(b, 2835);
  put_le32(b, 256);
  put_le32(b, 0);
  for (uint32_t i = 0; i < 256; ++i)
    b.insert(b.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0});
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// A GIF of 16 colours (colour i is i * 16, i, 255 - i) whose one picture holds the given indexes in
// file order. Its LZW data never grows the table: a clear code comes before a wider code would.
Bytes gif16(uint32_t width, uint32_t height, bool interlaced, const Bytes& indexes) {
  Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
  put_le16(b, width);
  put_le16(b, height);
  b.insert(b.end(), {0xF3, 0, 0});
  for (int i = 0; i < 16; ++i)
    b.insert(b.end(), {static_cast<uint8_t>(i * 16), static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i)});
  b.push_back(0x2C);
  put_le32(b, 0);
  put_le16(b, width);
  put_le16(b, height);
  b.push_back(interlaced ? 0x40 : 0);
  b.push_back(4);                 // LZW minimum code size: codes of 5 bits, clear 16, end 17
  if (indexes.empty()) return b;  // the picture's data is missing
  std::vector<uint32_t> codes;
  int run = 0;
  for (const uint8_t index : indexes) {
    if (run == 0) codes.push_back(16);
    codes.push_back(index);
    if (++run == 14) run = 0;
  }
  codes.push_back(17);
  Bytes packed;
  uint32_t bits = 0;
  int held = 0;
  for (const uint32_t code : codes) {
    bits |= code << held;
    for (held += 5; held >= 8; held -= 8, bits >>= 8) packed.push_back(static_cast<uint8_t>(bits));
  }
  if (held > 0) packed.push_back(static_cast<uint8_t>(bits));
  for (size_t at = 0; at < packed.size(); at += 255) {
    const size_t n = std::min<size_t>(255, packed.size() - at);
    b.push_back(static_cast<uint8_t>(n));
    b.insert(b.end(), packed.begin() + static_cast<ptrdiff_t>(at),
             packed.begin() + static_cast<ptrdiff_t>(at + n));
  }
  b.insert(b.end(), {0, 0x3B});
  return b;
}

TEST(DecodeImageBytes, RleDataMustReachTheEndOfThePicture) {
  // 2 x 2 pictures, stored from the bottom row: runs (count, colour), 0 0 ends a row, 0 1 the
  // picture, 0 2 dx dy moves.
  const Rgba none{0, 0, 0, 0};
  const Rgba c7{7, 7, 7, 255};
  const Rgba c9{9, 9, 9, 255};
  const char* ends_early = "the BMP compressed data ends before the picture does";
  const DecodeCase cases[] = {
      {bmp8(2, 2, 1, {2, 7, 0, 0, 2, 9, 0, 1}),
       {c9, c9, c7, c7},
       nullptr,
       "two rows and the end of the picture"},
      {bmp8(2, 2, 1, {2, 7, 0, 0, 2, 9}),
       {c9, c9, c7, c7},
       nullptr,
       "the last row filled without an end code"},
      {bmp8(2, 2, 1, {2, 7, 0, 1}),
       {none, none, c7, c7},
       nullptr,
       "an early end leaves the rest transparent"},
      {bmp8(2, 2, 1, {2, 7, 0, 2, 0, 5}),
       {none, none, c7, c7},
       nullptr,
       "a move past the top ends the picture"},
      {bmp8(255, 1, 1, {0, 1}), std::vector<Rgba>(255, none), nullptr,
       "an end at once leaves as many pixels as its two bytes could write"},
      {bmp8(256, 1, 1, {0, 1}),
       {},
       ends_early,
       "an end at once leaves more pixels than two bytes could write"},
      {bmp8(2, 2, 1, {}), {}, ends_early, "a header without data"},
      {bmp8(2, 2, 1, {2, 7, 0, 0}), {}, ends_early, "the data stops after the first row"},
      {bmp8(2, 2, 1, {2, 7, 0, 0, 1, 9}), {}, ends_early, "the data stops inside the last row"},
      {bmp8(2, 2, 0, {7, 7, 0, 0}),
       {},
       "the BMP pixel data is truncated",
       "an uncompressed picture one row short"},
  };
  for (const DecodeCase& c : cases) {
    const std::expected<DecodedRgba, DecodeFailure> r = decode_bytes(c.file);
    if (c.want.empty()) {
      ASSERT_FALSE(r) << c.why;
      EXPECT_EQ(r.error().text, c.error) << c.why;
      continue;
    }
    ASSERT_TRUE(r) << c.why << ": " << r.error().text;
    ASSERT_EQ(r->rgba.size(), c.want.size() * 4) << c.why;
    for (size_t i = 0; i < c.want.size(); ++i)
      EXPECT_EQ(rgba_at(*r, i), c.want[i]) << c.why << ", pixel " << i;
  }
}

TEST(DecodeImageBytes, InterlacedGifRowsLandInTheirPlace) {
  // One column of nine rows, row r of colour r; interlaced files store rows 0 8, 4, 2 6, 1 3 5 7.
  const std::expected<DecodedRgba, DecodeFailure> r =
      decode_bytes(gif16(1, 9, true, {0, 8, 4, 2, 6, 1, 3, 5, 7}));
  ASSERT_TRUE(r) << r.error().text;
  ASSERT_EQ(r->rgba.size(), 36u);
  for (uint8_t row = 0; row < 9; ++row) {
    EXPECT_EQ(rgba_at(*r, row),
              (Rgba{static_cast<uint8_t>(row * 16), row, static_cast<uint8_t>(255 - row), 255}))
        << "row " << int{row};
  }
}

// A PNG of 8-bit samples (colour type 0 grey, 6 RGBA) whose image data is `raw`: filter bytes and
// samples, already in pass order when interlaced.
Bytes png_file(uint32_t width, uint32_t height, uint8_t colour_type, bool interlaced, const Bytes& raw) {
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto chunk = [&](const char* kind, const Bytes& payload) {
    put_be32(b, static_cast<uint32_t>(payload.size()));
    const size_t at = b.size();
    b.insert(b.end(), kind, kind + 4);
    put_bytes(b, payload);
    put_be32(b, static_cast<uint32_t>(crc32(0, b.data() + at, static_cast<uInt>(b.size() - at))));
  };
  Bytes ihdr;
  put_be32(ihdr, width);
  put_be32(ihdr, height);
  ihdr.insert(ihdr.end(), {8, colour_type, 0, 0, static_cast<uint8_t>(interlaced ? 1 : 0)});
  chunk("IHDR", ihdr);
  chunk("IDAT", deflated(raw));
  chunk("IEND", {});
  return b;
}


TEST(DecodeImageBytes, AHeaderWithoutItsDataCostsNoPictureOfMemory) {
  // Headers that promise 5792 x 5792 pixels (128 MiB as RGBA, 32 MiB as grey samples) over their
  // first row of data at most, and a tile far wider than its picture.
  constexpr uint32_t kSide = 5792;
  const char* rle_ends = "the BMP compressed data ends before the picture does";
  const char* jpeg_ends = "the JPEG data ends before the picture does";
  const DecodeCase cases[] = {
      {bmp8(kSide, kSide, 0, {}), {}, "the BMP pixel data is truncated", "uncompressed BMP"},
      {bmp8(kSide, kSide, 1, {}), {}, rle_ends, "RLE8 BMP"},
      {bmp8(kSide, kSide, 1, {0, 1}), {}, rle_ends, "RLE8 BMP that ends at once"},
      {bmp8(kSide, kSide, 1, {0, 2, 0, 255, 1, 7, 0, 1}), {}, rle_ends, "RLE8 BMP that moves up 255 rows"},
      {gif16(kSide, kSide, false, {}), {}, nullptr, "GIF"},
      {gif16(kSide, kSide, true, {}), {}, nullptr, "interlaced GIF"},
      {png_file(kSide, kSide, 0, false, zero_row(kSide, true)), {}, nullptr, "PNG with one row"},
      {png_file(kSide, kSide, 0, true, zero_row(kSide / 8, true)),
       {},
       nullptr,
       "interlaced PNG with one row"},
      {jpeg_file(0xC0, kSide, kSide, {}, true), {}, jpeg_ends, "baseline JPEG without data"},
      {jpeg_file(0xC0, kSide, kSide, Bytes(kSide / 32, 0), false),
       {},
       jpeg_ends,
       "baseline JPEG with one row of blocks, cut off"},
      {jpeg_file(0xC2, kSide, kSide, {}, true), {}, jpeg_ends, "progressive JPEG without data"},
      {tiff_file({kSide, kSide, 1, 1, 1, 1, kSide}, {{kSide * kSide, {}}}),
       {},
       nullptr,
       "uncompressed TIFF strip that is not there"},
      {tiff_file({kSide, kSide, 1, 8, 1, 1, kSide}, {{100, deflated(zero_row(kSide, false))}}),
       {},
       nullptr,
       "deflated TIFF strip of one row"},
      {tiff_file({kSide, kSide, 1, 8, 1, 1, 0, kSide, kSide}, {{100, deflated(zero_row(kSide, false))}}),
       {},
       nullptr,
       "deflated TIFF tile of one row"},
      {tiff_file({16, 16, 1, 8, 1, 1, 0, 1u << 20, 16}, {{100, deflated(zero_row(16, false))}}),
       {},
       "the TIFF tiles are wider than the picture",
       "TIFF tile far wider than its picture"},
  };
  for (const DecodeCase& c : cases) {
    size_t largest = 0;
    const std::expected<DecodedRgba, DecodeFailure> r = decode_measured(c.file, largest);
    if (LargestAllocation::available()) {
      EXPECT_LT(largest, size_t{1} << 20) << c.why;
    }
    EXPECT_FALSE(r) << c.why;
    if (r) continue;
    EXPECT_EQ(r.error().kind, DecodeFailureKind::Decoder) << c.why;
    if (c.error != nullptr) {
      EXPECT_EQ(r.error().text, c.error) << c.why;
    }
  }
}

TEST(DecodeImageBytes, InterlacedPngPassesLandInTheirPlace) {
  // Sides that are no multiple of 8 leave some passes short or empty.
  struct Pass {
    uint32_t x0, y0, dx, dy;
  };
  constexpr Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  for (const auto& [width, height] : {std::pair{13u, 9u}, std::pair{1u, 6u}, std::pair{6u, 1u}}) {
    Bytes raw;
    for (const Pass& p : kAdam7) {
      if (p.x0 >= width) continue;
      for (uint32_t y = p.y0; y < height; y += p.dy) {
        raw.push_back(0);
        for (uint32_t x = p.x0; x < width; x += p.dx) {
          for (uint32_t s = 0; s < 4; ++s) raw.push_back(sample_at(x, y, s));
        }
      }
    }
    const std::expected<DecodedRgba, DecodeFailure> r = decode_bytes(png_file(width, height, 6, true, raw));
    const std::string why = "interlaced " + std::to_string(width) + " x " + std::to_string(height);
    ASSERT_TRUE(r) << why << ": " << r.error().text;
    expect_test_picture(*r, width, height, 3, true, why.c_str());
  }
}

TEST(DecodeImageBytes, JpegDataMustBackThePicture) {
  // 64 x 64 pixels: 64 blocks of two bits, 16 bytes of data.
  const Rgba grey{128, 128, 128, 255};
  const char* ends_early = "the JPEG data ends before the picture does";
  const DecodeCase cases[] = {
      {jpeg_file(0xC0, 64, 64, Bytes(16, 0), true), {grey}, nullptr, "the whole picture"},
      {jpeg_file(0xC0, 64, 64, Bytes(16, 0), false),
       {grey},
       nullptr,
       "the whole picture without its end marker"},
      {jpeg_file(0xC2, 64, 64, Bytes(8, 0), true), {grey}, nullptr, "a progressive picture of one DC scan"},
      {jpeg_file(0xC0, 64, 64, Bytes(1, 0), true), {}, ends_early, "data for four blocks"},
      {jpeg_file(0xC2, 64, 64, Bytes(4, 0), true), {}, ends_early, "a progressive scan for half the blocks"},
  };
  for (const DecodeCase& c : cases) {
    const std::expected<DecodedRgba, DecodeFailure> r = decode_bytes(c.file);
    if (c.want.empty()) {
      EXPECT_FALSE(r) << c.why;
      if (!r) {
        EXPECT_EQ(r.error().text, c.error) << c.why;
      }
      continue;
    }
    ASSERT_TRUE(r) << c.why << ": " << r.error().text;
    ASSERT_EQ(r->rgba.size(), size_t{64} * 64 * 4) << c.why;
    for (size_t i = 0; i < size_t{64} * 64; ++i)
      ASSERT_EQ(rgba_at(*r, i), c.want[0]) << c.why << ", pixel " << i;
  }
}

TEST(DecodeImageBytes, TiffBandsOfEveryLayoutMakeOnePicture) {
  const struct {
    TiffLayout layout;
    const char* why;
  } cases[] = {
      {{20, 11, 1, 1, 1, 1, 11}, "one strip"},
      {{20, 11, 1, 8, 1, 1, 4}, "deflated strips of four rows, the last one short"},
      {{20, 11, 1, 1, 1, 4, 3}, "rows stored bottom first"},
      {{20, 11, 3, 1, 2, 1, 4}, "RGB in separate planes"},
      {{40, 19, 1, 8, 1, 1, 0, 16, 16}, "deflated tiles of 16 x 16, the right and bottom ones padded"},
      // libtiff's RGBA reader takes uncompressed tiles only when their size is a multiple of 1024.
      {{20, 11, 3, 1, 1, 4, 0, 32, 32}, "an uncompressed RGB tile stored bottom first"},
  };
  for (const auto& c : cases) {
    const std::expected<DecodedRgba, DecodeFailure> r = decode_bytes(tiff_of_test_picture(c.layout));
    ASSERT_TRUE(r) << c.why << ": " << r.error().text;
    expect_test_picture(*r, c.layout.width, c.layout.height, c.layout.samples, false, c.why);
  }
}
#endif

struct LayoutCase {
  uint32_t width;
  uint32_t height;
  const char* error;  // null: accepted
};

TEST(RasterLayout, SidesFirstThenPixels) {
  const char* side = "Image dimensions are unsupported or exceed the 32768 pixel side limit";
  const char* pixels = "Image contains too many pixels (maximum 33554432)";
  const LayoutCase cases[] = {
      {1, 1, nullptr},      {32768, 1024, nullptr}, {32768, 1025, pixels}, {0, 5, side},
      {5, 0, side},         {32769, 1, side},       {1, 32769, side},      {32769, 32769, side},
  };
  for (const LayoutCase& c : cases) {
    TextResult<RasterLayout> layout = raster_layout(c.width, c.height);
    if (c.error == nullptr) {
      ASSERT_TRUE(layout) << c.width << "x" << c.height;
      EXPECT_EQ(layout->stride, c.width * 4);
      EXPECT_EQ(layout->byte_length, uint64_t{c.width} * c.height * 4);
    } else {
      ASSERT_FALSE(layout) << c.width << "x" << c.height;
      EXPECT_EQ(layout.error(), c.error);
    }
  }
}

TEST(RasterScene, HoldsTheRasterAndNothingElse) {
  TextResult<BgraRaster> raster = into_bgra_raster(200, 100, std::vector<uint8_t>(80000, 7));
  ASSERT_TRUE(raster);
  const CadTqDocument scene = raster_scene(std::move(*raster));
  EXPECT_EQ(scene.raster_width, 200u);
  EXPECT_EQ(scene.raster_height, 100u);
  EXPECT_EQ(scene.raster_stride, 800u);
  EXPECT_EQ(scene.raster_pixels.size(), 80000u);
  EXPECT_EQ(scene.extents.min_x, 0.0);
  EXPECT_EQ(scene.extents.min_y, 0.0);
  EXPECT_EQ(scene.extents.max_x, 200.0);
  EXPECT_EQ(scene.extents.max_y, 100.0);
  EXPECT_TRUE(scene.layers.empty());
  EXPECT_TRUE(scene.segments.empty());
  EXPECT_TRUE(scene.images.assets.empty());
}

TEST(PreviewParse, ImagesAndPsdFilesOpenAsRasterScenes) {
  for (const char* file : {"rgba_5x3.png", "rgba_5x3_packbits.psd", "palette_5x3.gif", "rgb_5x3_lzw.tif",
                           "rgb24_5x3.bmp", "halves_16x8.jpg"}) {
    const std::u16string path = u16(fixture(file));
    CadTqDocument* out = nullptr;
    ASSERT_EQ(preview_parse(path.c_str(), &out), 0) << file << ": " << last_error();
    EXPECT_GT(out->raster_width, 0u);
    EXPECT_EQ(out->raster_stride, out->raster_width * 4);
    EXPECT_EQ(out->raster_pixels.size(), size_t{out->raster_stride} * out->raster_height);
    EXPECT_EQ(out->extents.max_x, out->raster_width);
    EXPECT_TRUE(out->layers.empty());
    preview_free(out);
  }
}

}  // namespace
}  // namespace orvane::preview
