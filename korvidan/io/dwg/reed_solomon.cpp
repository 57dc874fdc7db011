#include "korvidan/io/dwg/reed_solomon.h"

#include <algorithm>

#include "korvidan/io/dwg/decompressor_ac21.h"
#include "korvidan/support/internal_failure.h"

namespace korvidan {

namespace {

// The decompressor may read up to this many bytes past a page's data and write as many past its
// size; the slack is zeros going in and discarded coming out.
constexpr uint64_t kSlack = 64;
// No page holds more than this; the callers refuse larger sizes before they get here.
constexpr uint64_t kMaxPageBytes = 100'000'000;

}  // namespace

void reed_solomon_decode(std::span<const uint8_t> source, std::span<uint8_t> destination,
                         uint64_t codeword_count, uint64_t data_bytes_per_codeword) {
  uint64_t remaining = destination.size();
  uint64_t o = 0;
  for (uint64_t j = 0; j < codeword_count && remaining > 0; ++j) {
    if (j >= source.size()) continue;
    const uint64_t m = std::min(data_bytes_per_codeword, remaining);
    remaining -= m;
    // The last source index this codeword reads is j + (m - 1) * codeword_count.
    check_internal(m == 0 || (m - 1 <= (source.size() - 1 - j) / codeword_count),
                   "interleaved codeword outside its source");
    check_internal(m <= destination.size() - o, "de-interleaved bytes outside their destination");
    auto pos = static_cast<std::size_t>(j);
    const auto step = static_cast<std::size_t>(codeword_count);
    auto out = static_cast<std::size_t>(o);
    for (uint64_t t = 0; t < m; ++t, pos += step) destination[out++] = source[pos];
    o += m;
  }
}

Result<std::vector<uint8_t>> reed_solomon_decode_pages(std::span<const uint8_t> raw, uint64_t padded_length,
                                                       uint64_t codeword_count,
                                                       uint64_t data_bytes_per_codeword,
                                                       uint64_t compressed_size, uint64_t uncompressed_size,
                                                       uint64_t* expanded) {
  if (padded_length > kMaxPageBytes || uncompressed_size > kMaxPageBytes) {
    return std::unexpected(Error::invalid_format("page sizes out of range"));
  }
  std::vector<uint8_t> plain(static_cast<std::size_t>(padded_length) +
                             (compressed_size == uncompressed_size ? 0 : kSlack));
  reed_solomon_decode(raw, std::span<uint8_t>(plain).first(static_cast<std::size_t>(padded_length)),
                      codeword_count, data_bytes_per_codeword);
  if (compressed_size == uncompressed_size) {
    plain.resize(static_cast<std::size_t>(std::min(compressed_size, padded_length)));
    if (expanded) *expanded = plain.size();
    return plain;
  }
  std::vector<uint8_t> out(static_cast<std::size_t>(uncompressed_size) + kSlack);
  if (decompress_ac21(plain, 0, static_cast<uint32_t>(compressed_size), out, expanded) ==
      Ac21Status::Damaged) {
    return std::unexpected(Error::decompression("compressed data runs past its buffers"));
  }
  out.resize(static_cast<std::size_t>(uncompressed_size));
  return out;
}

}  // namespace korvidan
