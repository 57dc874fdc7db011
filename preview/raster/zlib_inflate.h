#pragma once

// zlib decompression (RFC 1950 around deflate, RFC 1951) of one stream held in memory, piece by
// piece, so that a caller keeps only the part of the output it needs.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "preview/text_result.h"

struct z_stream_s;

namespace orvane::preview {

class ZlibReader {
 public:
  // Reads the stream at the start of `input`; bytes after its end are ignored.
  explicit ZlibReader(std::span<const uint8_t> input);
  ~ZlibReader();
  ZlibReader(const ZlibReader&) = delete;
  ZlibReader& operator=(const ZlibReader&) = delete;

  // Fills `out` with the next bytes of the output; fewer only where the stream ends. Failure: the
  // decompressor's description of the damage, also when the input ends inside the stream.
  [[nodiscard]] TextResult<size_t> read(std::span<uint8_t> out);

 private:
  std::span<const uint8_t> rest_;
  std::unique_ptr<z_stream_s> z_;
  bool started_ = false;
  bool ended_ = false;
};

}  // namespace orvane::preview
