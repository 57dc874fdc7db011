#include "preview/raster/picture_headers.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace orvane::preview {
namespace {

uint64_t saturating_product(uint64_t a, uint64_t b) {
  if (a != 0 && b > UINT64_MAX / a) return UINT64_MAX;
  return a * b;
}

uint64_t whole_units(uint64_t n, uint64_t unit) {
  return n / unit + (n % unit != 0 ? 1 : 0);
}

// The picture's bytes in order from a position, read through a window of 64 KiB.
class PictureWindow {
 public:
  PictureWindow(PictureReader& reader, uint64_t at) : reader_(reader), next_at_(at) {}

  // The next byte, or none at the end of the picture (or when it cannot be read).
  std::optional<uint8_t> next() {
    if (used_ == held_ && !refill()) return std::nullopt;
    return buffer_[used_++];
  }
  // Steps over n bytes; false when the picture ends first.
  bool skip(uint64_t n) {
    const uint64_t buffered = held_ - used_;
    if (n <= buffered) {
      used_ += static_cast<size_t>(n);
      return true;
    }
    next_at_ += n - buffered;
    used_ = held_ = 0;
    return next_at_ <= reader_.size();
  }
  bool read(std::span<uint8_t> out) {
    for (uint8_t& b : out) {
      const std::optional<uint8_t> v = next();
      if (!v) return false;
      b = *v;
    }
    return true;
  }

 private:
  bool refill() {
    const uint64_t size = reader_.size();
    if (next_at_ >= size) return false;
    buffer_.resize(static_cast<size_t>(std::min<uint64_t>(kWindow, size - next_at_)));
    if (!reader_.read_at(next_at_, buffer_)) return false;
    next_at_ += buffer_.size();
    held_ = buffer_.size();
    used_ = 0;
    return true;
  }

  static constexpr uint64_t kWindow = uint64_t{1} << 16;
  PictureReader& reader_;
  uint64_t next_at_;  // where the byte after the window lies
  std::vector<uint8_t> buffer_;
  size_t held_ = 0;
  size_t used_ = 0;
};

// ----------------------------------------------------------------------------------------- JPEG

// The next marker's code: bytes before it are skipped, as the decoder skips them, and so are fill
// bytes (0xFF) and stuffed zeros. None at the end of the picture.
std::optional<uint8_t> next_jpeg_marker(PictureWindow& w) {
  for (;;) {
    std::optional<uint8_t> b = w.next();
    while (b && *b != 0xFF) b = w.next();
    while (b && *b == 0xFF) b = w.next();
    if (!b || *b != 0) return b;
  }
}

// Steps over the entropy-coded data of a scan, counting its bytes, up to the marker that ends it
// (restart markers belong to the scan). Returns that marker's code, or none at the end.
std::optional<uint8_t> skip_jpeg_scan_data(PictureWindow& w, uint64_t& bytes) {
  for (;;) {
    std::optional<uint8_t> b = w.next();
    if (!b) return std::nullopt;
    ++bytes;
    if (*b != 0xFF) continue;
    do {
      b = w.next();
      if (!b) return std::nullopt;
      ++bytes;
    } while (*b == 0xFF);
    if (*b != 0 && (*b < 0xD0 || *b > 0xD7)) return b;
  }
}

bool is_jpeg_frame_marker(uint8_t m) {
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// What a frame header declares: the 8 x 8 blocks of every component as the decoder lays them out
// (a component sampled h of the largest hmax times across covers width * h / hmax columns), the
// same blocks padded to whole MCUs as the decoder keeps them when it buffers a whole picture of
// coefficients, and the picture's bytes in its own format (a byte a sample).
struct JpegFrame {
  uint64_t blocks = 0;
  uint64_t buffered_blocks = 0;
  uint64_t picture_bytes = 0;
};

std::optional<JpegFrame> jpeg_frame(std::span<const uint8_t> frame) {
  if (frame.size() < 6) return std::nullopt;
  const uint64_t height = (uint32_t{frame[1]} << 8) | frame[2];
  const uint64_t width = (uint32_t{frame[3]} << 8) | frame[4];
  const size_t components = frame[5];
  if (components == 0 || frame.size() < 6 + 3 * components) return std::nullopt;
  uint64_t hmax = 0;
  uint64_t vmax = 0;
  for (size_t c = 0; c < components; ++c) {
    const uint8_t sampling = frame[6 + 3 * c + 1];
    if ((sampling >> 4) == 0 || (sampling & 15) == 0) return std::nullopt;
    hmax = std::max<uint64_t>(hmax, sampling >> 4);
    vmax = std::max<uint64_t>(vmax, sampling & 15);
  }
  JpegFrame out;
  for (size_t c = 0; c < components; ++c) {
    const uint8_t sampling = frame[6 + 3 * c + 1];
    const uint64_t h = sampling >> 4;
    const uint64_t v = sampling & 15;
    const uint64_t across = whole_units(width * h, hmax * 8);
    const uint64_t down = whole_units(height * v, vmax * 8);
    out.blocks += across * down;
    out.buffered_blocks += whole_units(across, h) * h * whole_units(down, v) * v;
  }
  out.picture_bytes = width * height * components;
  return out;
}

// Each buffered block holds 64 coefficients of two bytes.
constexpr uint64_t kJpegBlockBytes = 128;

bool is_arithmetic_frame(uint8_t m) {
  return m >= 0xC9 && m <= 0xCF && m != 0xCC;
}

bool is_progressive_frame(uint8_t m) {
  return m == 0xC2 || m == 0xC6 || m == 0xCA || m == 0xCE;
}

std::optional<DecodeFailure> check_jpeg_header(PictureReader& reader, const DecoderLimits& limits) {
  PictureWindow w(reader, 2);  // after the start-of-image marker
  std::optional<JpegFrame> declared;
  uint8_t frame_marker = 0;
  uint32_t scans = 0;
  uint64_t scan_bytes = 0;
  std::array<uint8_t, 2> length_bytes{};
  std::vector<uint8_t> frame;
  std::optional<uint8_t> marker = next_jpeg_marker(w);
  while (marker && *marker != 0xD9) {  // up to the end-of-image marker
    const uint8_t m = *marker;
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD8)) {  // markers without a length
      marker = next_jpeg_marker(w);
      continue;
    }
    if (!w.read(length_bytes)) break;
    const uint32_t length = (uint32_t{length_bytes[0]} << 8) | length_bytes[1];
    if (length < 2 && (is_jpeg_frame_marker(m) || m == 0xDA)) break;  // the decoder stops there
    const uint32_t payload = length < 2 ? 0 : length - 2;  // other segments: the decoder reads on
    if (is_jpeg_frame_marker(m) && !declared && frame.empty()) {
      frame.resize(payload);
      if (!w.read(frame)) break;
      declared = jpeg_frame(frame);
      frame_marker = m;
    } else if (!w.skip(payload)) {
      break;
    }
    if (m != 0xDA) {
      marker = next_jpeg_marker(w);
      continue;
    }
    if (++scans > kMaxJpegScans) {
      return DecodeFailure{DecodeFailureKind::Decoder,
                           "the JPEG file holds more than " + std::to_string(kMaxJpegScans) + " scans"};
    }
    marker = skip_jpeg_scan_data(w, scan_bytes);
  }
  if (!declared || scans == 0) return std::nullopt;
  // The decoder holds the picture in its own format, and a picture of several scans also as the
  // coefficients of every block, before the first row comes out: a header that declares more than
  // the decoder may take fails here, whatever the data.
  const bool buffered = is_progressive_frame(frame_marker) || scans > 1;
  const uint64_t needed =
      declared->picture_bytes + (buffered ? declared->buffered_blocks * kJpegBlockBytes : 0);
  if (needed > limits.max_bytes) return decoded_size_failure(needed, limits.max_bytes);
  // Huffman-coded data spends at least one bit on every block in the first scan that covers it, so
  // less data than that is a file cut short. Arithmetic-coded data may spend a small fraction of a
  // bit on a block (a flat picture of 2048 x 2048 pixels takes a few hundred bytes): it is held to
  // nothing but the decoder's limit.
  if (!is_arithmetic_frame(frame_marker) && scan_bytes < declared->blocks / 8) {
    return DecodeFailure{DecodeFailureKind::Decoder, "the JPEG data ends before the picture does"};
  }
  return std::nullopt;
}

// ----------------------------------------------------------------------------------------- TIFF

// Fields of a TIFF file in its byte order.
struct TiffFields {
  PictureReader& reader;
  bool big_endian = false;
  bool big_tiff = false;

  std::optional<uint64_t> number(uint64_t at, size_t bytes) const {
    std::array<uint8_t, 8> b{};
    if (!reader.read_at(at, std::span<uint8_t>(b.data(), bytes))) return std::nullopt;
    uint64_t v = 0;
    for (size_t i = 0; i < bytes; ++i) v |= uint64_t{b[big_endian ? bytes - 1 - i : i]} << (8 * i);
    return v;
  }

  // The first value of the directory entry at `entry` (after its tag): a byte, short, long or
  // 8-byte long, in the entry or where it points when the values do not fit there.
  std::optional<uint64_t> first_value(uint64_t entry) const {
    const std::optional<uint64_t> type = number(entry, 2);
    if (!type) return std::nullopt;
    size_t bytes = 0;
    switch (*type) {
      case 1: bytes = 1; break;   // BYTE
      case 3: bytes = 2; break;   // SHORT
      case 4: bytes = 4; break;   // LONG
      case 16: bytes = 8; break;  // LONG8
      default: return std::nullopt;
    }
    const size_t count_bytes = big_tiff ? 8 : 4;
    const std::optional<uint64_t> count = number(entry + 2, count_bytes);
    if (!count || *count == 0) return std::nullopt;
    const uint64_t value_at = entry + 2 + count_bytes;
    if (saturating_product(*count, bytes) <= count_bytes) return number(value_at, bytes);
    const std::optional<uint64_t> offset = number(value_at, count_bytes);
    if (!offset) return std::nullopt;
    return number(*offset, bytes);
  }
};

std::optional<DecodeFailure> check_tiff_header(PictureReader& reader, const DecoderLimits& limits) {
  std::array<uint8_t, 4> head{};
  if (!reader.read_at(0, head)) return std::nullopt;
  TiffFields f{reader, head[0] == 'M', head[2] == '+' || head[3] == '+'};
  const size_t count_bytes = f.big_tiff ? 8 : 2;
  const size_t entry_bytes = f.big_tiff ? 20 : 12;
  const std::optional<uint64_t> directory = f.big_tiff ? f.number(8, 8) : f.number(4, 4);
  if (!directory) return std::nullopt;
  const std::optional<uint64_t> entries = f.number(*directory, count_bytes);
  if (!entries) return std::nullopt;

  uint64_t width = 0, height = 0, tile_width = 0, tile_length = 0;
  uint64_t bits = 1, samples = 1, planar = 1;  // the defaults of absent fields
  bool tiled = false;
  // Only entries the file holds are read, and at most the 65535 that a classic directory can count
  // (the size fields lead the tag order that directories keep).
  const uint64_t first = *directory + count_bytes;
  const uint64_t room = reader.size() > first ? (reader.size() - first) / entry_bytes : 0;
  const uint64_t readable = std::min({*entries, room, uint64_t{65535}});
  for (uint64_t i = 0; i < readable; ++i) {
    const uint64_t entry = first + i * entry_bytes;
    const std::optional<uint64_t> tag = f.number(entry, 2);
    if (!tag) break;
    uint64_t* field = nullptr;
    switch (*tag) {
      case 256: field = &width; break;
      case 257: field = &height; break;
      case 258: field = &bits; break;  // the decoder takes one size for every sample
      case 277: field = &samples; break;
      case 284: field = &planar; break;
      case 322: field = &tile_width; tiled = true; break;
      case 323: field = &tile_length; tiled = true; break;
      default: continue;
    }
    if (const std::optional<uint64_t> v = f.first_value(entry + 2)) *field = *v;
  }
  if (width == 0 || height == 0 || bits == 0 || samples == 0 || (tiled && (tile_width == 0 || tile_length == 0))) {
    return std::nullopt;  // no picture the decoder would take
  }
  // Whole tiles are decoded, however far they reach past the picture; strips end with it.
  const uint64_t columns = tiled ? saturating_product(whole_units(width, tile_width), tile_width) : width;
  const uint64_t rows = tiled ? saturating_product(whole_units(height, tile_length), tile_length) : height;
  const bool separate = planar == 2 && samples > 1;
  const uint64_t row_samples = saturating_product(columns, separate ? 1 : samples);
  const uint64_t row_bytes = whole_units(saturating_product(row_samples, bits), 8);
  const uint64_t decoded = saturating_product(saturating_product(row_bytes, rows), separate ? samples : 1);
  if (decoded > limits.max_bytes) return decoded_size_failure(decoded, limits.max_bytes);
  return std::nullopt;
}

}  // namespace

bool jpeg_is_arithmetic(std::span<const uint8_t> stream) {
  // Markers from the start of the stream, each segment skipped by its length, up to the first
  // frame header or scan.
  size_t i = 0;
  while (i + 4 <= stream.size()) {
    if (stream[i] != 0xFF) return false;
    const uint8_t m = stream[i + 1];
    if (m == 0xFF) {  // a fill byte
      ++i;
      continue;
    }
    if (m == 0xD8 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {  // markers without a length
      i += 2;
      continue;
    }
    if (is_jpeg_frame_marker(m)) return is_arithmetic_frame(m);
    if (m == 0xDA || m == 0xD9) return false;
    i += 2 + ((size_t{stream[i + 2]} << 8) | stream[i + 3]);
  }
  return false;
}

DecodeFailure decoded_size_failure(uint64_t bytes, uint64_t limit) {
  return DecodeFailure{DecodeFailureKind::Decoder, "the image needs " + std::to_string(bytes) +
                                                       " bytes to decode, beyond the limit of " +
                                                       std::to_string(limit)};
}

std::optional<DecodeFailure> check_picture_header(PictureReader& reader, const DecoderLimits& limits) {
  std::array<uint8_t, 4> head{};
  if (!reader.read_at(0, head)) return std::nullopt;
  if (head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return check_jpeg_header(reader, limits);
  const bool intel = head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0;
  const bool motorola = head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43);
  if (intel || motorola) return check_tiff_header(reader, limits);
  return std::nullopt;
}

}  // namespace orvane::preview
