/*
 * Builds small PSD files in memory and checks what the decoder makes of them: the pixels of good
 * files and the messages for refused ones. Psd turns its fields into bytes, planes and
 * zlib_compress prepare its image data, and rgba_of packs the decoded picture into numbers to
 * compare. The row decoder and the cursor are also driven directly, where row lengths and offsets
 * can be chosen freely. Further tests bound the memory used for a large picture and the size of a
 * file on disk.
 */
#include "preview/raster/psd.h"

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "preview/platform/file_io.h"
#include "preview/tests/allocation_probe.h"
#include "preview/tests/test_support.h"
#include "testing/image_writers.h"

namespace orvane::preview {
namespace psd_test {

using testing::ScratchDir;
using testing::write_file;
using orvane::testing::put_be16;
using orvane::testing::put_be32;

using Bytes = std::vector<uint8_t>;

// A PSD file: header fields, three empty sections (unless given), compression and image data.
struct Psd {
  // The defaults describe a 2 x 1 RGB picture, which needs 6 data bytes when raw. Designated
  // initialisers must name fields in declaration order, so reordering these breaks the cases.
  uint32_t channels = 3;
  uint32_t width = 2;
  uint32_t height = 1;
  uint32_t depth = 8;
  uint32_t mode = 3;
  uint32_t version = 1;
  uint32_t compression = 0;
  Bytes resources = {};
  Bytes data = {};

  // Height goes before width, and numbers are big-endian. The reserved bytes fall at offsets 6 to
  // 11 and the resources length at 30 to 33; RejectionsInFileOrder patches bytes 9 and 30, so a
  // change of layout must be followed there. The data is written as given, without a check against
  // the dimensions, which lets cases hold too little or too much.
  Bytes bytes() const {
    Bytes b = {'8', 'B', 'P', 'S'};
    put_be16(b, version);
    b.insert(b.end(), 6, 0);
    put_be16(b, channels);
    put_be32(b, height);
    put_be32(b, width);
    put_be16(b, depth);
    put_be16(b, mode);
    put_be32(b, 0);  // colour mode data
    put_be32(b, static_cast<uint32_t>(resources.size()));
    b.insert(b.end(), resources.begin(), resources.end());
    put_be32(b, 0);  // layers and masks
    put_be16(b, compression);
    b.insert(b.end(), data.begin(), data.end());
    return b;
  }
};

// Planes of raw 8-bit samples, channel after channel.
Bytes planes(std::initializer_list<Bytes> channels) {
  Bytes out;
  for (const Bytes& c : channels) out.insert(out.end(), c.begin(), c.end());
  return out;
}

Bytes zlib_compress(const Bytes& raw) {
  // compress() takes size as the buffer's capacity and overwrites it with the bytes written, so
  // the resize below cuts off the unused tail.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
  out.resize(size);
  return out;
}

// The decoded pixels, as red, green, blue, alpha quadruples.
std::vector<uint32_t> rgba_of(const BgraRaster& r) {
  std::vector<uint32_t> out;
  // Walks the pixels as one run, which fits rows without padding; ChannelsBecomePixels checks the
  // stride for that. Stored bytes 50, 30, 10, 70 become 0x0A1E3246.
  for (size_t i = 0; i < r.pixels.size(); i += 4) {
    out.push_back((uint32_t{r.pixels[i + 2]} << 24) | (uint32_t{r.pixels[i + 1]} << 16) |
                  (uint32_t{r.pixels[i]} << 8) | r.pixels[i + 3]);
  }
  return out;
}

struct PixelCase {
  Psd psd;
  std::vector<uint32_t> want;  // 0xRRGGBBAA per pixel
  const char* why;
};

TEST(DecodePsd, ChannelsBecomePixels) {
  Psd rgba{.channels = 4, .data = planes({{10, 20}, {30, 40}, {50, 60}, {70, 80}})};
  Psd rgb{.channels = 3, .data = planes({{10, 20}, {30, 40}, {50, 60}})};
  Psd five{.channels = 5, .data = planes({{10, 20}, {30, 40}, {50, 60}, {70, 80}, {90, 99}})};
  Psd grey_alpha{.channels = 2, .mode = 1, .data = planes({{10, 20}, {70, 80}})};
  Psd grey{.channels = 1, .mode = 1, .data = planes({{10, 20}})};
  Psd deep{.channels = 3, .width = 1, .depth = 16, .data = {0x12, 0xAB, 0x34, 0xCD, 0x56, 0xEF}};
  // In PackBits a control byte n above 0x80 repeats the next byte 257 - n times, and one below
  // 0x80 copies n + 1 literal bytes. 0xFE 0x41 gives three 0x41; the blue row joins one literal 1
  // and two repeated 2s.
  Psd packbits{.channels = 3,
               .width = 3,
               .compression = 1,
               .data = {0, 2, 0, 2, 0, 4,                   // row byte counts
                        0xFE, 0x41, 0xFE, 0x42, 0x00, 0x01, 0xFF, 0x02}};
  Psd zip{.channels = 3, .compression = 2, .data = zlib_compress(planes({{10, 20}, {30, 40}, {50, 60}}))};
  // Sums wrap at 256: red 10, 5, 5 becomes 10, 15, 20, and blue 200, 100, 0 becomes 200, 44, 44.
  // The sum starts afresh in each plane.
  Psd predicted{.channels = 3, .width = 3, .compression = 3,
                .data = zlib_compress(planes({{10, 5, 5}, {1, 1, 1}, {200, 100, 0}}))};
  // The odd length shows that the section is skipped by its exact size, with no padding to an even
  // offset.
  Psd with_resources{.channels = 3, .resources = Bytes(37, 0xEE), .data = planes({{1, 2}, {3, 4}, {5, 6}})};
  const PixelCase cases[] = {
      {rgba, {0x0A1E3246, 0x14283C50}, "the fourth RGB channel is alpha"},
      {rgb, {0x0A1E32FF, 0x14283CFF}, "three channels: opaque"},
      {five, {0x0A1E3246, 0x14283C50}, "a fifth channel is read and dropped"},
      {grey_alpha, {0x0A0A0A46, 0x14141450}, "grey with alpha"},
      {grey, {0x0A0A0AFF, 0x141414FF}, "grey"},
      {deep, {0x123456FF}, "a 16-bit sample keeps its high byte"},
      {packbits, {0x414201FF, 0x414202FF, 0x414202FF}, "PackBits rows"},
      {zip, {0x0A1E32FF, 0x14283CFF}, "zlib planes"},
      {predicted, {0x0A01C8FF, 0x0F022CFF, 0x14032CFF}, "prediction adds each byte to the one before"},
      {with_resources, {0x010305FF, 0x020406FF}, "sections are skipped"},
  };
  for (const PixelCase& c : cases) {
    TextResult<BgraRaster> r = decode_psd_bytes(c.psd.bytes());
    ASSERT_TRUE(r) << c.why << ": " << r.error();
    EXPECT_EQ(r->width, c.psd.width) << c.why;
    EXPECT_EQ(r->stride, c.psd.width * 4) << c.why;
    EXPECT_EQ(rgba_of(*r), c.want) << c.why;
  }
}

struct RejectCase {
  Bytes file;
  const char* want;
  const char* why;
};

// Takes the Psd by value, so a change never reaches the shared good file.
Bytes with(Psd psd, void (*change)(Psd&)) {
  change(psd);
  return psd.bytes();
}

TEST(DecodePsd, RejectionsInFileOrder) {
  const Psd good{.data = planes({{1, 2}, {3, 4}, {5, 6}})};
  Bytes bad_reserved = good.bytes();
  bad_reserved[9] = 1;
  Bytes section_past_end = good.bytes();
  section_past_end[30] = 0x7F;  // image resources length
  Bytes five_bytes = {'8', 'B', 'P', 'S', 0};
  // Where a file breaks several rules, the earlier check must win. The 32768 x 1025 case has only
  // 6 data bytes, yet must fail on its 33587200 pixels, so dimensions are checked before image
  // data is read.
  const RejectCase cases[] = {
      {{'8', 'B', 'P'}, "PSD file is truncated", "three bytes"},
      {five_bytes, "PSD file is truncated", "signature and one byte"},
      {{'8', 'B', 'P', 'X', 0, 1}, "Invalid PSD signature", "wrong signature"},
      {with(good, [](Psd& p) { p.version = 2; }), "Only standard PSD version 1 is supported", "version 2"},
      {bad_reserved, "Invalid PSD header", "reserved byte set"},
      {with(good, [](Psd& p) { p.channels = 0; }), "PSD channel count is unsupported", "no channel"},
      {with(good, [](Psd& p) { p.channels = 9; }), "PSD channel count is unsupported", "nine channels"},
      {with(good, [](Psd& p) { p.depth = 32; }), "Only 8-bit and 16-bit PSD previews are supported", "32 bits"},
      {with(good, [](Psd& p) { p.mode = 4; }), "Only RGB and grayscale PSD composite previews are supported", "CMYK"},
      {with(good, [](Psd& p) { p.channels = 1; }), "PSD is missing required color channels", "RGB with one channel"},
      {with(good, [](Psd& p) { p.width = 0; }), "Image dimensions are unsupported or exceed the 32768 pixel side limit",
       "no width"},
      {with(good, [](Psd& p) { p.width = 32768, p.height = 1025; }), "Image contains too many pixels (maximum 33554432)",
       "too many pixels"},
      {section_past_end, "PSD file is truncated", "a section beyond the file"},
      {with(good, [](Psd& p) { p.data.pop_back(); }), "PSD file is truncated", "a raw row short"},
      {with(good, [](Psd& p) { p.compression = 4; }), "PSD compression method is unsupported", "compression 4"},
      {with(good, [](Psd& p) { p.depth = 16, p.compression = 3; }),
       "ZIP-predicted 16-bit PSD previews are not supported", "prediction on 16 bits"},
      {with(good, [](Psd& p) { p.compression = 2, p.data = zlib_compress({1, 2, 3, 4, 5}); }),
       "PSD ZIP data has an invalid decoded length", "zlib data one byte short"},
      {with(good, [](Psd& p) { p.compression = 2, p.data = zlib_compress(Bytes(7, 1)); }),
       "PSD ZIP data has an invalid decoded length", "zlib data one byte long"},
      {with(good, [](Psd& p) { p.compression = 1, p.data = {0, 0, 0, 2, 0, 2, 0xFF, 1, 0xFF, 1}; }),
       "PSD RLE row has an invalid decoded length", "a row count of 0"},
      {with(good,
            [](Psd& p) {
              // Four rows hold a complete repeat run, but the fifth holds 0xFF without the byte to
              // repeat. That channel adds nothing to the picture and still has to be decoded.
              p.channels = 5, p.compression = 1;
              p.data = {0, 2, 0, 2, 0, 2, 0, 2, 0, 1, 0xFF, 1, 0xFF, 1, 0xFF, 1, 0xFF, 1, 0xFF};
            }),
       "PSD RLE repeat run is truncated", "a damaged dropped channel fails the file too"},
  };
  for (const RejectCase& c : cases) {
    TextResult<BgraRaster> r = decode_psd_bytes(c.file);
    ASSERT_FALSE(r) << c.why;
    EXPECT_EQ(r.error(), c.want) << c.why;
  }
  // 0x78 0x9C is a valid zlib header, so the failure comes from the compressed data after it. Only
  // the start of the message is compared, leaving the detail after the colon open.
  TextResult<BgraRaster> damaged = decode_psd_bytes(with(good, [](Psd& p) { p.compression = 2, p.data = {0x78, 0x9C, 0xFF, 0xFF, 0xFF}; }));
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error().rfind("Unable to decompress PSD image data: ", 0), 0u) << damaged.error();
}

struct PackBitsCase {
  Bytes data = {};
  size_t row_length;
  Bytes want;         // when no error
  const char* error;  // null: decodes
};

TEST(DecodePsd, ZipDataIsDecompressedRowByRowIntoTheKeptPlanes) {
  // Eight 16-bit channels inflate to 16 bytes a pixel, four times the picture: only the kept
  // planes' high bytes may stay in memory, never the whole decompressed stream.
  const uint32_t side = 1024;
  Psd psd{.channels = 8, .width = side, .height = side, .depth = 16, .compression = 2};
  Bytes stream(size_t{8} * 2 * side * side, 0);
  stream[size_t{3} * 2 * side * side] = 0x7F;  // the alpha channel's first sample
  psd.data = zlib_compress(stream);
  stream = Bytes();
  const Bytes file = psd.bytes();
  size_t largest = 0;
  TextResult<BgraRaster> r = [&] {
    testing::LargestAllocation probe;
    TextResult<BgraRaster> decoded = decode_psd_bytes(file);
    // The size must be read while the probe is alive. Ending its scope here also keeps the vector
    // built by rgba_of out of the measurement.
    largest = probe.bytes();
    return decoded;
  }();
  ASSERT_TRUE(r) << r.error();
  const std::vector<uint32_t> pixels = rgba_of(*r);
  EXPECT_EQ(pixels[0], 0x0000007Fu);
  EXPECT_EQ(pixels[1], 0x00000000u);
  if (testing::LargestAllocation::available()) {
    // The limit is 4 MiB, while the decompressed stream is 16 MiB, so one buffer for the whole
    // stream would exceed it.
    EXPECT_LE(largest, size_t{4} * side * side) << "the picture itself";
  }
}

TEST(DecodePackbitsRow, RunsAndTheirFaults) {
  // 0x80 is a no-op, so the second row starts with the literal after it. 0xFD asks for four copies
  // in a row of three and is refused, not cut short.
  const PackBitsCase cases[] = {
      {{0xFE, 0x41}, 3, {0x41, 0x41, 0x41}, nullptr},
      {{0x80, 0x00, 0x41}, 1, {0x41}, nullptr},
      {{0x01, 0x41, 0x42, 0x99}, 2, {0x41, 0x42}, nullptr},  // bytes after a complete row are ignored
      {{0xFE}, 3, {}, "PSD RLE repeat run is truncated"},
      {{0xFD, 0x41}, 3, {}, "PSD RLE repeat run is invalid"},
      {{0x00, 0x41}, 2, {}, "PSD RLE row has an invalid decoded length"},
      {{0x02, 0x41}, 3, {}, "PSD RLE literal run is invalid"},                   // the run leaves the data
      {{0x02, 0x41, 0x42, 0x43}, 2, {}, "PSD RLE literal run is invalid"},       // the run overfills the row
      {{}, 1, {}, "PSD RLE row has an invalid decoded length"},
  };
  // Shared by all cases, so the decoder must replace old contents: the second case wants one byte
  // after the first left three.
  std::vector<uint8_t> out;
  for (const PackBitsCase& c : cases) {
    TextResult<void> r = decode_packbits_row(c.data, c.row_length, out);
    if (c.error == nullptr) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(out, c.want);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.error);
    }
  }
}

TEST(PsdCursor, RefusesLengthsBeyondTheFileOrTheAddressSpace) {
  const Bytes bytes(10, 0);
  PsdCursor c{bytes, 4};
  // From offset 4 this length would wrap to an end of 3, which looks inside the file, so overflow
  // needs its own check before the bounds check.
  EXPECT_EQ(c.take(UINT64_MAX).error(), "PSD section length overflow");
  EXPECT_EQ(c.take(7).error(), "PSD file is truncated");
  // Exactly 6 bytes remain, so this succeeds only if the two refused calls left the position
  // alone.
  EXPECT_TRUE(c.take(6));
  EXPECT_EQ(c.read_u16().error(), "PSD file is truncated");
}

TEST(DecodePsdFile, FileSizeLimit) {
  ScratchDir dir;
  // A sparse file costs no disk: one byte over 512 MiB is refused before reading.
  const std::filesystem::path big = dir.path("big.psd");
  write_file(big, {'8', 'B', 'P', 'S'});
  std::filesystem::resize_file(big, kPsdMaxFileBytes + 1);
  EXPECT_EQ(decode_psd_file(big).error(), "PSD file exceeds the 512 MiB safety limit");

  // Reading never goes more than one byte past the limit, so a file that grew after it was measured
  // is refused too.
  const std::filesystem::path ten = dir.path("ten.bin");
  write_file(ten, Bytes(10, 1));
  // Going over the limit is not an error here: the call succeeds with 5 bytes, and the caller has
  // to compare the size with its limit.
  platform::SystemResult<Bytes> capped = platform::read_file_limited(ten, 4);
  ASSERT_TRUE(capped);
  EXPECT_EQ(capped->size(), 5u);

  EXPECT_FALSE(decode_psd_file(dir.path("missing.psd")).error().empty());
}

}  // namespace
}  // namespace orvane::preview
