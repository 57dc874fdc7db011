/*
 * Inflates a zlib stream held in memory on demand. The decompressor starts at the first read, and
 * its state, the unread input and the end mark carry over, so successive reads continue one
 * output. Once the end is seen, read returns 0.
 */
#include "preview/raster/zlib_inflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <string>

namespace orvane::preview {

ZlibReader::ZlibReader(std::span<const uint8_t> input) : rest_(input), z_(std::make_unique<z_stream>()) {}

ZlibReader::~ZlibReader() {
  // Only a state that inflateInit accepted may be ended.
  if (started_) inflateEnd(z_.get());
}

TextResult<size_t> ZlibReader::read(std::span<uint8_t> out) {
  if (!started_) {
    if (inflateInit(z_.get()) != Z_OK)
      return std::unexpected(std::string("the decompressor could not be started"));
    started_ = true;
  }
  size_t filled = 0;
  while (filled < out.size() && !ended_) {
    // zlib counts in 32-bit uInt, so larger spans go through in several passes of the loop.
    const size_t feed = std::min<size_t>(rest_.size(), UINT_MAX);
    const size_t room = std::min<size_t>(out.size() - filled, UINT_MAX);
    z_->next_in = const_cast<Bytef*>(rest_.data());
    z_->avail_in = static_cast<uInt>(feed);
    z_->next_out = out.data() + filled;
    z_->avail_out = static_cast<uInt>(room);
    const int rc = inflate(z_.get(), Z_NO_FLUSH);
    const size_t consumed = feed - z_->avail_in;
    const size_t produced = room - z_->avail_out;
    rest_ = rest_.subspan(consumed);
    filled += produced;
    if (rc == Z_STREAM_END) {
      ended_ = true;
    } else if (rc == Z_BUF_ERROR && rest_.empty()) {
      // zlib reports Z_BUF_ERROR when it can make no progress; with no input left, more output can
      // never come.
      return std::unexpected(std::string("the compressed data ends early"));
    } else if (rc != Z_OK && !(rc == Z_BUF_ERROR && (consumed != 0 || produced != 0))) {
      return std::unexpected(std::string(z_->msg != nullptr ? z_->msg : zError(rc)));
    }
  }
  return filled;
}

}  // namespace orvane::preview
