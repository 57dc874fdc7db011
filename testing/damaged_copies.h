#pragma once

// Damaged copies of drawings, made at test time from the corpus: a file cut in the middle, and a
// file with bytes turned over at evenly spaced places. Header-only, so that the library's suites and
// the control's Windows suite share it without another library.

#include <cstddef>

namespace orvane::testing {

// The first half of the file (rounded down), as a copy cut off by a failed download or a full disk.
template <class Bytes>
Bytes first_half(Bytes bytes) {
  bytes.resize(bytes.size() / 2);
  return bytes;
}

// `count` bytes with every bit turned over, one in the middle of each of `count` equal stretches of
// the file (so not the version signature at its start).
template <class Bytes>
Bytes with_bytes_flipped(Bytes bytes, size_t count) {
  const size_t stretch = bytes.size() / count;
  for (size_t i = 0; i < count && stretch > 0; ++i) {
    const size_t at = stretch * i + stretch / 2;
    bytes[at] = static_cast<typename Bytes::value_type>(~bytes[at]);
  }
  return bytes;
}

}  // namespace orvane::testing
