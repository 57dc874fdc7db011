/*
 * Decodes an image from a path, a block of bytes or a bare device-independent bitmap into RGBA on
 * POSIX systems. The bitmap form gets a file header put in front and continues as bytes, bytes are
 * wrapped in a memory stream, and a path is opened as a file, so all three end in decode_stream.
 * That function checks the declared header against the limits, then hands the rewound stream to
 * the codec chosen by its first bytes. The helpers in the codecs namespace are shared with the
 * codecs, which size, grow and refuse pictures through them.
 */
#include "preview/raster/image_decoder.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "preview/raster/codecs_posix.h"
#include "preview/raster/picture_headers.h"

namespace orvane::preview {
namespace {

enum class ImageFormat { Unknown, Png, Jpeg, Gif, Bmp, Tiff };

// The length is tested before the compare, so a file shorter than a signature simply fails to
// match it.
ImageFormat guess_format(const uint8_t* b, size_t n) {
  auto starts = [&](const char* sig, size_t len) { return n >= len && std::memcmp(b, sig, len) == 0; };
  if (starts("\x89PNG\r\n\x1a\n", 8)) return ImageFormat::Png;
  if (starts("\xFF\xD8\xFF", 3)) return ImageFormat::Jpeg;
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return ImageFormat::Gif;
  if (starts("BM", 2)) return ImageFormat::Bmp;
  // Lengths are passed explicitly because these signatures contain a zero byte, where a string
  // function would stop. II is little-endian and MM big-endian; '*' (42) marks classic TIFF and
  // '+' (43) BigTIFF.
  if (starts("II*\0", 4) || starts("MM\0*", 4) || starts("II+\0", 4) || starts("MM\0+", 4))
    return ImageFormat::Tiff;
  return ImageFormat::Unknown;
}

std::string errno_text(int code) {
  char buffer[256] = {};
  // Relies on the GNU strerror_r, which returns the text and may leave the buffer unused; the XSI
  // variant returns an int and would not compile here.
  return strerror_r(code, buffer, sizeof buffer);
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// An open stream read at offsets; each read leaves the stream where the read ended.
class StreamPicture final : public PictureReader {
 public:
  // Borrows the stream: the caller keeps it open and closes it.
  StreamPicture(std::FILE* file, uint64_t size) : file_(file), size_(size) {}
  uint64_t size() const override { return size_; }
  bool read_at(uint64_t offset, std::span<uint8_t> out) override {
    // The offset is compared first so that size_ - offset cannot wrap. With a size of 100, a read
    // of 4 bytes at 98 fails because only 2 remain. The LONG_MAX test keeps the cast for fseek
    // from changing the offset where long has 32 bits.
    return offset <= size_ && out.size() <= size_ - offset && offset <= static_cast<uint64_t>(LONG_MAX) &&
           std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fread(out.data(), 1, out.size(), file_) == out.size();
  }

 private:
  std::FILE* file_;
  uint64_t size_;
};

}  // namespace

namespace codecs {

// Returns nothing when decoding may go on. The caller's check runs last, so it is asked only about
// pictures already within the decoder's own limits, and an empty check accepts them.
std::optional<DecodeFailure> check_picture_size(uint32_t width, uint32_t height, uint64_t decoded_bytes,
                                                const DecoderLimits& limits, const ImageSizeCheck& check) {
  if (width > limits.max_width || height > limits.max_height) {
    return decoder_failure("the image is " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels, beyond the decoder's limit of " + std::to_string(limits.max_width) +
                           " x " + std::to_string(limits.max_height));
  }
  if (decoded_bytes > limits.max_bytes) return decoded_size_failure(decoded_bytes, limits.max_bytes);
  if (check) {
    if (std::optional<std::string> refused = check(width, height)) {
      return DecodeFailure{DecodeFailureKind::Rejected, std::move(*refused)};
    }
  }
  return std::nullopt;
}

// Capacity at least doubles but stops at the final size: from 1000 bytes, a request for 1200 out
// of 1500 reserves 1500, not 2000. Growth may move the data, so pointers into the picture must be
// taken again after each call.
void grow_picture(std::vector<uint8_t>& picture, size_t size, size_t final_size) {
  if (size > picture.capacity())
    picture.reserve(std::min(final_size, std::max(size, 2 * picture.capacity())));
  picture.resize(size);
}

void flip_rows(std::vector<uint8_t>& rgba, uint32_t width, uint32_t height) {
  const size_t row_bytes = size_t{width} * 4;
  // Each row in the upper half swaps with its mirror, so with 5 rows, 0 and 4 then 1 and 3 change
  // places and row 2 stays.
  for (uint32_t top = 0; top < height / 2; ++top) {
    uint8_t* upper = rgba.data() + size_t{top} * row_bytes;
    std::swap_ranges(upper, upper + row_bytes, rgba.data() + size_t{height - 1 - top} * row_bytes);
  }
}

// Measures by seeking to the end and back, so on success the position is unchanged; after a
// failure it may not be.
std::optional<uint64_t> bytes_left(std::FILE* file) {
  const long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return std::nullopt;
  const long end = std::ftell(file);
  if (end < 0 || std::fseek(file, here, SEEK_SET) != 0) return std::nullopt;
  return end > here ? static_cast<uint64_t>(end - here) : 0;
}

}  // namespace codecs

namespace {

// Decodes the picture of an open stream positioned at its start, by its first bytes.
std::expected<DecodedRgba, DecodeFailure> decode_stream(std::FILE* file, const DecoderLimits& limits,
                                                        const ImageSizeCheck& check) {
  uint8_t head[16] = {};
  const size_t got = std::fread(head, 1, sizeof head, file);
  // A short read alone is no error: a tiny file goes on with the count in got, and only a real
  // read error ends here.
  if (std::ferror(file)) return std::unexpected(DecodeFailure{DecodeFailureKind::System, errno_text(errno)});
  // Back to the start, so that bytes_left yields the size of the whole stream, which StreamPicture
  // needs for its absolute offsets.
  if (std::fseek(file, 0, SEEK_SET) != 0) {
    return std::unexpected(DecodeFailure{DecodeFailureKind::System, errno_text(errno)});
  }
  // The limits that the picture's header declares are checked before any decoder takes a buffer.
  if (const std::optional<uint64_t> size = codecs::bytes_left(file)) {
    StreamPicture picture(file, *size);
    if (std::optional<DecodeFailure> refused = check_picture_header(picture, limits)) {
      return std::unexpected(std::move(*refused));
    }
  }
  // The header check leaves the stream wherever its last read ended, while the codecs read from
  // the current position.
  if (std::fseek(file, 0, SEEK_SET) != 0) {
    return std::unexpected(DecodeFailure{DecodeFailureKind::System, errno_text(errno)});
  }
  switch (guess_format(head, got)) {
    case ImageFormat::Png:
      return codecs::decode_png(file, limits, check);
    case ImageFormat::Jpeg:
      return codecs::decode_jpeg(file, limits, check);
    case ImageFormat::Gif:
      return codecs::decode_gif(file, limits, check);
    case ImageFormat::Bmp:
      return codecs::decode_bmp(file, limits, check);
    case ImageFormat::Tiff:
      return codecs::decode_tiff(file, limits, check);
    case ImageFormat::Unknown:
      break;
  }
  return std::unexpected(codecs::decoder_failure("the image format could not be determined"));
}

}  // namespace

std::expected<DecodedRgba, DecodeFailure> decode_image_file(const std::filesystem::path& path,
                                                            const DecoderLimits& limits,
                                                            const ImageSizeCheck& check) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::unexpected(DecodeFailure{DecodeFailureKind::System, errno_text(errno)});
  // setvbuf is only valid before any other operation on the stream, so it has to stay ahead of
  // decode_stream.
  std::setvbuf(file.get(), nullptr, _IOFBF, 8192);
  return decode_stream(file.get(), limits, check);
}

std::expected<DecodedRgba, DecodeFailure> decode_image_bytes(std::span<const uint8_t> bytes,
                                                             const DecoderLimits& limits,
                                                             const ImageSizeCheck& check) {
  // Some fmemopen implementations refuse a size of zero, which would surface as a system error
  // instead of an unknown format.
  if (bytes.empty())
    return std::unexpected(codecs::decoder_failure("the image format could not be determined"));
  // A read-only memory stream: the decoders read it like a file and never write to it.
  std::unique_ptr<std::FILE, FileCloser> file(
      fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb"));  // NOLINT: opened for reading only
  if (!file) return std::unexpected(DecodeFailure{DecodeFailureKind::System, errno_text(errno)});
  return decode_stream(file.get(), limits, check);
}

std::expected<DecodedRgba, DecodeFailure> decode_dib_bytes(std::span<const uint8_t> bytes,
                                                           const DecoderLimits& limits,
                                                           const ImageSizeCheck& check) {
  std::optional<std::vector<uint8_t>> file = bmp_file_header_for_dib(bytes);
  if (!file) return std::unexpected(codecs::decoder_failure("the bitmap information header is not readable"));
  // Header and bitmap must be contiguous for the memory stream, hence the copy; the vector
  // outlives the decoding call that reads it.
  file->insert(file->end(), bytes.begin(), bytes.end());
  return decode_image_bytes(*file, limits, check);
}

}  // namespace orvane::preview
