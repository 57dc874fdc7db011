#include "preview/raster/zlib_inflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <string>

namespace orvane::preview {

TextResult<std::vector<uint8_t>> inflate_zlib(std::span<const uint8_t> input, uint64_t max_output) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::unexpected(std::string("the decompressor could not be started"));
  struct End {
    z_stream* z;
    ~End() { inflateEnd(z); }
  } end{&z};

  std::vector<uint8_t> out;
  // The output grows as data actually comes out, never on the strength of the expected size alone.
  constexpr uint64_t kFirstChunk = uint64_t{1} << 16;
  std::span<const uint8_t> rest = input;
  for (;;) {
    if (out.size() >= max_output) break;
    if (out.size() == out.capacity() || out.capacity() == 0) {
      const uint64_t grown = std::max<uint64_t>(kFirstChunk, uint64_t{out.capacity()} * 2);
      out.reserve(static_cast<size_t>(std::min<uint64_t>(grown, max_output)));
    }
    const size_t old_size = out.size();
    const size_t room = std::min<size_t>(out.capacity() - old_size, UINT_MAX);
    out.resize(old_size + room);
    const size_t feed = std::min<size_t>(rest.size(), UINT_MAX);
    z.next_in = const_cast<Bytef*>(rest.data());
    z.avail_in = static_cast<uInt>(feed);
    z.next_out = out.data() + old_size;
    z.avail_out = static_cast<uInt>(room);
    const int rc = inflate(&z, Z_NO_FLUSH);
    const size_t consumed = feed - z.avail_in;
    const size_t produced = room - z.avail_out;
    rest = rest.subspan(consumed);
    out.resize(old_size + produced);
    if (rc == Z_STREAM_END) break;
    if (rc == Z_OK) continue;
    if (rc == Z_BUF_ERROR && rest.empty()) return std::unexpected(std::string("the compressed data ends early"));
    if (rc == Z_BUF_ERROR && (consumed != 0 || produced != 0)) continue;
    return std::unexpected(std::string(z.msg != nullptr ? z.msg : zError(rc)));
  }
  return out;
}

}  // namespace orvane::preview
