/*
 * Turns the flattened picture of a PSD into a BGRA raster. Loading is bounded first, then one
 * PsdCursor walks the bytes in file order: header, three skipped sections, the compression word
 * and the channel data. Samples are stored a whole channel at a time, so each decoded row goes
 * into a plane of its channel, and the planes are interleaved to RGBA only once all rows are in.
 * The first failure ends the decode with its text, and no partial picture is returned.
 */
#include "preview/raster/psd.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "preview/platform/file_io.h"
#include "preview/raster/zlib_inflate.h"

namespace orvane::preview {
namespace {

const char kTruncated[] = "PSD file is truncated";

// T is the value type of the caller's own result; it cannot be deduced from the text, so each call
// spells it out.
template <class T>
TextResult<T> fail(const char* text) {
  return std::unexpected(std::string(text));
}

// The values are the words stored in the file and are cast straight from it, so they must keep
// their numbers.
enum class Compression : uint16_t { Raw = 0, PackBits = 1, Zip = 2, ZipPredicted = 3 };

}  // namespace

// Both checks compare n with the room left instead of adding it to pos, so a huge length cannot
// wrap round. At pos 10 of 12 bytes, take(3) fails because 3 > 2, and pos stays at 10. The span
// returned is a view into the file's bytes, not a copy, and lasts only as long as they do.
TextResult<std::span<const uint8_t>> PsdCursor::take(uint64_t n) {
  if (n > SIZE_MAX - pos) return fail<std::span<const uint8_t>>("PSD section length overflow");
  if (n > bytes.size() - pos) return fail<std::span<const uint8_t>>(kTruncated);
  const std::span<const uint8_t> out = bytes.subspan(pos, static_cast<size_t>(n));
  pos += static_cast<size_t>(n);
  return out;
}

TextResult<uint16_t> PsdCursor::read_u16() {
  TextResult<std::span<const uint8_t>> b = take(2);
  if (!b) return std::unexpected(std::move(b.error()));
  return static_cast<uint16_t>(((*b)[0] << 8) | (*b)[1]);
}

TextResult<uint32_t> PsdCursor::read_u32() {
  TextResult<std::span<const uint8_t>> b = take(4);
  if (!b) return std::unexpected(std::move(b.error()));
  // Each byte is widened before its shift; as a plain int, a first byte of 0x80 or more would be
  // shifted into the sign bit.
  return (uint32_t{(*b)[0]} << 24) | (uint32_t{(*b)[1]} << 16) | (uint32_t{(*b)[2]} << 8) | uint32_t{(*b)[3]};
}

// Each run starts with a header byte that says whether literal bytes or one repeated byte follow.
// For a row of 5, the input 02 10 20 30 FF 07 copies three literals, then repeats 07 twice (257 -
// 255), giving 10 20 30 07 07. A run may not cross the end of the row.
TextResult<void> decode_packbits_row(std::span<const uint8_t> data, size_t row_length, std::vector<uint8_t>& out) {
  out.clear();
  size_t p = 0;
  while (p < data.size() && out.size() < row_length) {
    const uint8_t h = data[p];
    if (h <= 127) {
      const size_t run = size_t{h} + 1;
      // The loop condition keeps p below data.size() and out shorter than the row, so neither
      // subtraction can wrap.
      if (run > data.size() - p - 1 || run > row_length - out.size()) return fail<void>("PSD RLE literal run is invalid");
      out.insert(out.end(), data.begin() + static_cast<ptrdiff_t>(p + 1), data.begin() + static_cast<ptrdiff_t>(p + 1 + run));
      p += 1 + run;
    } else if (h == 128) {
      ++p;  // no operation
    } else {
      // Headers 129 to 255 give 128 down to 2 copies.
      const size_t run = 257 - size_t{h};
      if (data.size() - p < 2) return fail<void>("PSD RLE repeat run is truncated");
      if (run > row_length - out.size()) return fail<void>("PSD RLE repeat run is invalid");
      out.insert(out.end(), run, data[p + 1]);
      p += 2;
    }
  }
  // Reached with a short row when the input ran out first; a row that is too long was already
  // refused at its run.
  if (out.size() != row_length) return fail<void>("PSD RLE row has an invalid decoded length");
  return {};
}

// The caller must pass a row of width whole samples and a plane that already reaches the end of
// row row_index; nothing is checked here. At depth 16, pixel 3 comes from byte 6 of the row.
void store_plane_row(std::span<const uint8_t> row, uint32_t depth, uint32_t width, uint32_t row_index,
                     std::span<uint8_t> plane) {
  const size_t sample_bytes = depth / 8;
  uint8_t* target = plane.data() + size_t{row_index} * width;
  for (uint32_t x = 0; x < width; ++x) target[x] = row[x * sample_bytes];  // the high byte of a 16-bit sample
}

TextResult<BgraRaster> decode_psd_bytes(std::span<const uint8_t> file) {
  PsdCursor c{file, 0};
  // Fields are read and checked in file order, so the first problem met decides the message.
  TextResult<std::span<const uint8_t>> signature = c.take(4);
  if (!signature) return std::unexpected(std::move(signature.error()));
  if (std::memcmp(signature->data(), "8BPS", 4) != 0) return fail<BgraRaster>("Invalid PSD signature");
  TextResult<uint16_t> version = c.read_u16();
  if (!version) return std::unexpected(std::move(version.error()));
  if (*version != 1) return fail<BgraRaster>("Only standard PSD version 1 is supported");
  TextResult<std::span<const uint8_t>> reserved = c.take(6);
  if (!reserved) return std::unexpected(std::move(reserved.error()));
  for (uint8_t b : *reserved) {
    if (b != 0) return fail<BgraRaster>("Invalid PSD header");
  }
  TextResult<uint16_t> channel_count = c.read_u16();
  if (!channel_count) return std::unexpected(std::move(channel_count.error()));
  const uint32_t channels = *channel_count;
  if (channels < 1 || channels > 8) return fail<BgraRaster>("PSD channel count is unsupported");
  TextResult<uint32_t> height_field = c.read_u32();
  if (!height_field) return std::unexpected(std::move(height_field.error()));
  TextResult<uint32_t> width_field = c.read_u32();
  if (!width_field) return std::unexpected(std::move(width_field.error()));
  const uint32_t height = *height_field;
  const uint32_t width = *width_field;
  TextResult<uint16_t> depth_field = c.read_u16();
  if (!depth_field) return std::unexpected(std::move(depth_field.error()));
  const uint32_t depth = *depth_field;
  if (depth != 8 && depth != 16) return fail<BgraRaster>("Only 8-bit and 16-bit PSD previews are supported");
  TextResult<uint16_t> mode_field = c.read_u16();
  if (!mode_field) return std::unexpected(std::move(mode_field.error()));
  const uint32_t mode = *mode_field;
  if (mode != 1 && mode != 3) return fail<BgraRaster>("Only RGB and grayscale PSD composite previews are supported");
  const uint32_t required = mode == 3 ? 3 : 1;
  if (channels < required) return fail<BgraRaster>("PSD is missing required color channels");
  // Settles the size before any plane is allocated: zero or oversized sides end here, and the byte
  // length is used again for the final buffer.
  TextResult<RasterLayout> layout = raster_layout(width, height);
  if (!layout) return std::unexpected(std::move(layout.error()));
  for (int section = 0; section < 3; ++section) {  // colour mode data, image resources, layers and masks
    TextResult<uint32_t> length = c.read_u32();
    if (!length) return std::unexpected(std::move(length.error()));
    // A section of length zero moves nothing, and one that claims more than the file holds fails
    // in take.
    TextResult<std::span<const uint8_t>> skipped = c.take(*length);
    if (!skipped) return std::unexpected(std::move(skipped.error()));
  }
  TextResult<uint16_t> compression_field = c.read_u16();
  if (!compression_field) return std::unexpected(std::move(compression_field.error()));
  const uint16_t compression_word = *compression_field;

  // The first channel past the colour ones is kept as alpha and the rest are dropped: RGB with 5
  // channels keeps 4, greyscale with 3 keeps 2.
  const uint32_t kept = channels > required ? required + 1 : required;
  const size_t sample_bytes = depth / 8;
  const size_t row_bytes = sample_bytes * width;
  const size_t plane_pixels = size_t{width} * height;
  const auto compression = static_cast<Compression>(compression_word);
  // The enum has a fixed underlying type, so the cast above is valid for any word; this check is
  // what limits the switch to its four cases.
  if (compression_word > 3) return fail<BgraRaster>("PSD compression method is unsupported");
  if (compression == Compression::ZipPredicted && depth == 16) {
    return fail<BgraRaster>("ZIP-predicted 16-bit PSD previews are not supported");
  }
  // The planes grow row by row as rows are decoded, so a header that promises a large picture
  // costs no memory unless the file really holds its rows. Rows arrive in order within a channel.
  std::vector<std::vector<uint8_t>> planes(kept);
  // Rows of a channel must come with y rising from 0, since the resize sets the plane's length to
  // exactly y + 1 rows. With width 100, row 2 makes the plane 300 bytes long and fills bytes 200
  // to 299.
  auto store = [&](std::span<const uint8_t> row, uint32_t channel, uint32_t y) {
    std::vector<uint8_t>& plane = planes[channel];
    plane.resize(size_t{y + 1} * width);
    store_plane_row(row, depth, width, y, plane);
  };

  switch (compression) {
    case Compression::Raw:
      for (uint32_t ch = 0; ch < channels; ++ch) {
        for (uint32_t y = 0; y < height; ++y) {
          TextResult<std::span<const uint8_t>> row = c.take(row_bytes);
          if (!row) return std::unexpected(std::move(row.error()));
          // Rows of dropped channels are still taken, so a file cut short within them fails as
          // well.
          if (ch < kept) store(*row, ch, y);
        }
      }
      break;
    case Compression::PackBits: {
      // The packed lengths of all rows of all channels come before the first packed row, two bytes
      // each: 3 channels of 10 rows take 60 bytes. That is why entry runs on from one channel to
      // the next.
      TextResult<std::span<const uint8_t>> table = c.take(uint64_t{channels} * height * 2);
      if (!table) return std::unexpected(std::move(table.error()));
      std::vector<uint8_t> decoded;
      decoded.reserve(row_bytes);
      size_t entry = 0;
      for (uint32_t ch = 0; ch < channels; ++ch) {
        for (uint32_t y = 0; y < height; ++y, ++entry) {
          const uint16_t count = static_cast<uint16_t>(((*table)[entry * 2] << 8) | (*table)[entry * 2 + 1]);
          TextResult<std::span<const uint8_t>> packed = c.take(count);
          if (!packed) return std::unexpected(std::move(packed.error()));
          // Channels past the kept ones are decoded too, so a damaged one fails the file.
          TextResult<void> row = decode_packbits_row(*packed, row_bytes, decoded);
          if (!row) return std::unexpected(std::move(row.error()));
          if (ch < kept) store(decoded, ch, y);
        }
      }
      break;
    }
    case Compression::Zip:
    case Compression::ZipPredicted: {
      // The stream is decompressed a row at a time: only the kept planes are stored, so samples
      // of discarded channels and the low bytes of 16-bit samples never take memory.
      ZlibReader zlib(file.subspan(c.pos));
      std::vector<uint8_t> row(row_bytes);
      auto decompression_failed = [](std::string why) {
        return "Unable to decompress PSD image data: " + why;
      };
      for (uint32_t ch = 0; ch < channels; ++ch) {
        for (uint32_t y = 0; y < height; ++y) {
          TextResult<size_t> got = zlib.read(row);
          if (!got) return std::unexpected(decompression_failed(std::move(got.error())));
          // One zlib stream holds the rows of all channels end to end, so a short count means it
          // finished before the picture did.
          if (*got != row_bytes) return fail<BgraRaster>("PSD ZIP data has an invalid decoded length");
          if (compression == Compression::ZipPredicted) {
            // Each byte is stored as its difference from the left neighbour, so the sum must run
            // left to right over restored values, modulo 256: 10, 5, 255 becomes 10, 15, 14. The
            // first byte of each row stands as it is.
            for (size_t i = 1; i < row_bytes; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - 1]);
          }
          if (ch < kept) store(row, ch, y);
        }
      }
      // Asks for one byte past the last row; a stream that still yields data does not match the
      // header's size and is refused.
      uint8_t beyond = 0;
      TextResult<size_t> extra = zlib.read(std::span<uint8_t>(&beyond, 1));
      if (!extra) return std::unexpected(decompression_failed(std::move(extra.error())));
      if (*extra != 0) return fail<BgraRaster>("PSD ZIP data has an invalid decoded length");
      break;
    }
  }

  // By now each kept plane holds plane_pixels bytes, so one index i serves them all.
  std::vector<uint8_t> rgba(static_cast<size_t>(layout->byte_length));
  for (size_t i = 0; i < plane_pixels; ++i) {
    uint8_t* px = rgba.data() + i * 4;
    if (mode == 3) {
      px[0] = planes[0][i];
      px[1] = planes[1][i];
      px[2] = planes[2][i];
      px[3] = kept == 4 ? planes[3][i] : 255;
    } else {
      px[0] = px[1] = px[2] = planes[0][i];
      px[3] = kept == 2 ? planes[1][i] : 255;
    }
  }
  return into_bgra_raster(width, height, std::move(rgba));
}

TextResult<BgraRaster> decode_psd_file(const std::filesystem::path& path) {
  platform::SystemResult<uint64_t> size = platform::file_size(path);
  if (!size) return std::unexpected(std::move(size.error()));
  if (*size > kPsdMaxFileBytes) return fail<BgraRaster>("PSD file exceeds the 512 MiB safety limit");
  platform::SystemResult<std::vector<uint8_t>> bytes = platform::read_file_limited(path, kPsdMaxFileBytes);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  // The file may have grown since it was measured; what was read past the limit refuses it the same way.
  if (bytes->size() > kPsdMaxFileBytes) return fail<BgraRaster>("PSD file exceeds the 512 MiB safety limit");
  return decode_psd_bytes(*bytes);
}

}  // namespace orvane::preview
