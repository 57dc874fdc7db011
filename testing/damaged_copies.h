#pragma once

// Damaged copies of drawings, made at test time from the corpus: a file cut in the middle, a file
// with bytes turned over at evenly spaced places, and a file with a run of bytes turned over. Header-only, so that the library's suites and
// the control's Windows suite share it without another library.

#include <cstddef>
#include <utility>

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

// `length` bytes in a row with every bit turned over, from the middle of the file on: damage in one
// place, such as a bad sector, beyond what a page's own error correction can repair.
template <class Bytes>
Bytes with_run_turned(Bytes bytes, size_t length) {
  for (size_t at = bytes.size() / 2; at < bytes.size() && length > 0; ++at, --length)
    bytes[at] = static_cast<typename Bytes::value_type>(~bytes[at]);
  return bytes;
}

// The damage the suites give corpus copies.
enum class Damage {
  Cut,                  // first_half
  HundredBytesTurned,   // with_bytes_flipped(100)
  ThousandBytesTurned,  // with_bytes_flipped(1000)
  RunTurned,            // with_run_turned(4096)
};

template <class Bytes>
Bytes damaged(Bytes bytes, Damage damage) {
  switch (damage) {
    case Damage::Cut:
      return first_half(std::move(bytes));
    case Damage::HundredBytesTurned:
      return with_bytes_flipped(std::move(bytes), 100);
    case Damage::ThousandBytesTurned:
      return with_bytes_flipped(std::move(bytes), 1000);
    case Damage::RunTurned:
      return with_run_turned(std::move(bytes), 4096);
  }
  return bytes;
}

}  // namespace orvane::testing
