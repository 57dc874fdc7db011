#include "korvidan/io/dwg/reed_solomon.h"

#include <algorithm>
#include <array>

#include "korvidan/io/dwg/decompressor_ac21.h"
#include "korvidan/support/internal_failure.h"

namespace korvidan {

namespace {

// The decompressor may read up to this many bytes past a page's data and write as many past its
// size; the slack is zeros going in and discarded coming out.
constexpr uint64_t kSlack = 64;
// No page's padded data is more than this (the page geometry refuses larger ones before they get
// here). What a page expands to is the caller's to bound: it takes the buffer from the read's
// allowance first.
constexpr uint64_t kMaxPageBytes = 100'000'000;
constexpr unsigned kCodewordBytes = 255;
constexpr unsigned kMostParity = 16;

// GF(2^8) built on a field polynomial, with the powers of its generator and their logarithms.
struct GaloisField {
  std::array<uint8_t, 2 * kCodewordBytes> exp{};
  std::array<uint8_t, 256> log{};

  constexpr explicit GaloisField(unsigned polynomial) {
    unsigned x = 1;
    for (unsigned i = 0; i < kCodewordBytes; ++i) {
      exp[i] = static_cast<uint8_t>(x);
      log[x] = static_cast<uint8_t>(i);
      x <<= 1;
      if (x & 0x100) x ^= polynomial;
    }
    for (unsigned i = kCodewordBytes; i < exp.size(); ++i) exp[i] = exp[i - kCodewordBytes];
  }
  constexpr uint8_t mul(uint8_t a, uint8_t b) const { return a == 0 || b == 0 ? 0 : exp[log[a] + log[b]]; }
  // a / b for b != 0.
  constexpr uint8_t div(uint8_t a, uint8_t b) const {
    return a == 0 ? 0 : exp[log[a] + kCodewordBytes - log[b]];
  }
  // The generator to the power e.
  constexpr uint8_t power(unsigned e) const { return exp[e % kCodewordBytes]; }
};

// One of the format's codes: its field, its parity bytes and, per root a^i (i = 1 .. parity), the
// product of every byte with it, so that a syndrome step is one lookup.
struct Code {
  GaloisField field;
  unsigned parity;
  std::array<std::array<uint8_t, 256>, kMostParity> times_root{};

  constexpr Code(unsigned polynomial, unsigned parity_bytes) : field(polynomial), parity(parity_bytes) {
    for (unsigned i = 0; i < parity; ++i) {
      for (unsigned b = 0; b < 256; ++b)
        times_root[i][b] = field.mul(static_cast<uint8_t>(b), field.power(i + 1));
    }
  }
};

constexpr Code kSystemCode(0x169, 16);  // k = 239: the file header block and the system pages
constexpr Code kDataCode(0x11D, 4);     // k = 251: the data pages

const Code* code_of(uint64_t data_bytes_per_codeword) {
  if (data_bytes_per_codeword == kCodewordBytes - kSystemCode.parity) return &kSystemCode;
  if (data_bytes_per_codeword == kCodewordBytes - kDataCode.parity) return &kDataCode;
  return nullptr;
}

using Codeword = std::array<uint8_t, kCodewordBytes>;
using Syndromes = std::array<uint8_t, kMostParity>;

Syndromes syndromes_of(const Code& code, const Codeword& word) {
  Syndromes s{};
  for (unsigned t = kCodewordBytes; t-- > 0;) {
    for (unsigned i = 0; i < code.parity; ++i) s[i] = code.times_root[i][s[i]] ^ word[t];
  }
  return s;
}

// Corrects the word in place: Berlekamp-Massey for the error locator, a search of its roots for
// the damaged positions, Forney's formula for the values. Returns the bytes corrected, or 0 when
// the damage is beyond the code (the word is then left as it was).
[[gnu::cold]] unsigned correct_codeword(const Code& code, Codeword& word, const Syndromes& s) {
  const GaloisField& gf = code.field;
  const unsigned n = code.parity;
  std::array<uint8_t, kMostParity + 1> locator{1};
  std::array<uint8_t, kMostParity + 1> previous{1};
  unsigned degree = 0;
  unsigned shift = 1;
  uint8_t previous_discrepancy = 1;
  for (unsigned r = 0; r < n; ++r) {
    uint8_t discrepancy = s[r];
    for (unsigned i = 1; i <= degree; ++i) discrepancy ^= gf.mul(locator[i], s[r - i]);
    if (discrepancy == 0) {
      ++shift;
      continue;
    }
    const uint8_t factor = gf.div(discrepancy, previous_discrepancy);
    const std::array<uint8_t, kMostParity + 1> before = locator;
    for (unsigned i = 0; i + shift <= n; ++i) locator[i + shift] ^= gf.mul(factor, previous[i]);
    if (2 * degree <= r) {
      degree = r + 1 - degree;
      previous = before;
      previous_discrepancy = discrepancy;
      shift = 1;
    } else {
      ++shift;
    }
  }
  if (degree == 0 || 2 * degree > n) return 0;

  // The evaluator: the syndromes times the locator, below x^n.
  std::array<uint8_t, kMostParity> evaluator{};
  for (unsigned i = 0; i < n; ++i) {
    for (unsigned j = 0; j <= std::min(i, degree); ++j) evaluator[i] ^= gf.mul(s[i - j], locator[j]);
  }
  Codeword fixed = word;
  unsigned found = 0;
  for (unsigned position = 0; position < kCodewordBytes; ++position) {
    // The locator vanishes at the inverse of a^position where byte `position` is damaged.
    const uint8_t inverse = gf.power(kCodewordBytes - position);
    uint8_t value = 0;
    uint8_t term = 1;
    for (unsigned i = 0; i <= degree; ++i, term = gf.mul(term, inverse)) value ^= gf.mul(locator[i], term);
    if (value != 0) continue;
    uint8_t numerator = 0;
    term = 1;
    for (unsigned i = 0; i < n; ++i, term = gf.mul(term, inverse)) numerator ^= gf.mul(evaluator[i], term);
    // The formal derivative keeps the odd terms of the locator.
    uint8_t denominator = 0;
    const uint8_t inverse_squared = gf.mul(inverse, inverse);
    term = 1;
    for (unsigned i = 1; i <= degree; i += 2, term = gf.mul(term, inverse_squared))
      denominator ^= gf.mul(locator[i], term);
    if (denominator == 0) return 0;
    fixed[position] ^= gf.div(numerator, denominator);
    ++found;
  }
  if (found != degree) return 0;
  const Syndromes after = syndromes_of(code, fixed);
  for (unsigned i = 0; i < n; ++i) {
    if (after[i] != 0) return 0;
  }
  word = fixed;
  return found;
}

// The de-interleaving alone: codeword j's first data bytes to the destination, in order.
void deinterleave(std::span<const uint8_t> source, std::span<uint8_t> destination, uint64_t codeword_count,
                  uint64_t data_bytes_per_codeword) {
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

}  // namespace

ReedSolomonCheck reed_solomon_decode(std::span<const uint8_t> source, std::span<uint8_t> destination,
                                     uint64_t codeword_count, uint64_t data_bytes_per_codeword) {
  deinterleave(source, destination, codeword_count, data_bytes_per_codeword);
  ReedSolomonCheck check;
  const Code* code = code_of(data_bytes_per_codeword);
  if (code == nullptr || codeword_count == 0 || codeword_count > source.size() / kCodewordBytes) return check;

  // The syndromes of every codeword at once, a row of the interleaved block at a time, so that the
  // source is read in order.
  // Syndrome i of codeword j is at i * n + j.
  const auto n = static_cast<std::size_t>(codeword_count);
  const unsigned parity = code->parity;
  std::vector<uint8_t> syndromes(n * parity, 0);
  for (std::size_t t = kCodewordBytes; t-- > 0;) {
    const std::span<const uint8_t> row = source.subspan(t * n, n);
    for (unsigned i = 0; i < parity; ++i) {
      const std::array<uint8_t, 256>& times = code->times_root[i];
      uint8_t* s = syndromes.data() + i * n;
      for (std::size_t j = 0; j < n; ++j) s[j] = times[s[j]] ^ row[j];
    }
  }
  check.codewords_checked = codeword_count;
  for (std::size_t j = 0; j < n; ++j) {
    Syndromes s{};
    bool damaged = false;
    for (unsigned i = 0; i < parity; ++i) {
      s[i] = syndromes[i * n + j];
      damaged |= s[i] != 0;
    }
    if (!damaged) continue;
    Codeword word{};
    for (std::size_t t = 0; t < kCodewordBytes; ++t) word[t] = source[j + t * n];
    const unsigned corrected = correct_codeword(*code, word, s);
    if (corrected == 0) {
      ++check.codewords_uncorrectable;
      continue;
    }
    ++check.codewords_corrected;
    check.bytes_corrected += corrected;
    // Codeword j's data bytes start at j * k in the destination, as many as it holds.
    const uint64_t first = j * data_bytes_per_codeword;
    if (first >= destination.size()) continue;
    const uint64_t count = std::min<uint64_t>(data_bytes_per_codeword, destination.size() - first);
    std::copy_n(word.begin(), static_cast<std::size_t>(count),
                destination.begin() + static_cast<std::ptrdiff_t>(first));
  }
  return check;
}

namespace {

// The de-interleaved (and checked) bytes of a page, with the decompressor's slack after them when
// it is compressed.
std::vector<uint8_t> plain_page(std::span<const uint8_t> raw, uint64_t padded_length, uint64_t codeword_count,
                                uint64_t data_bytes_per_codeword, bool compressed, ReedSolomonCheck* check) {
  std::vector<uint8_t> plain(static_cast<std::size_t>(padded_length) + (compressed ? kSlack : 0));
  const ReedSolomonCheck found =
      reed_solomon_decode(raw, std::span<uint8_t>(plain).first(static_cast<std::size_t>(padded_length)),
                          codeword_count, data_bytes_per_codeword);
  if (check) *check = found;
  return plain;
}

}  // namespace

Result<std::vector<uint8_t>> reed_solomon_decode_pages(std::span<const uint8_t> raw, uint64_t padded_length,
                                                       uint64_t codeword_count,
                                                       uint64_t data_bytes_per_codeword,
                                                       uint64_t compressed_size, uint64_t uncompressed_size,
                                                       uint64_t* expanded, ReedSolomonCheck* check) {
  if (padded_length > kMaxPageBytes) return std::unexpected(Error::invalid_format("page sizes out of range"));
  std::vector<uint8_t> plain = plain_page(raw, padded_length, codeword_count, data_bytes_per_codeword,
                                          compressed_size != uncompressed_size, check);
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

Result<bool> reed_solomon_decode_page_into(std::span<const uint8_t> raw, uint64_t padded_length,
                                           uint64_t codeword_count, uint64_t data_bytes_per_codeword,
                                           uint64_t compressed_size, std::span<uint8_t> destination,
                                           uint64_t* expanded, ReedSolomonCheck* check) {
  const uint64_t uncompressed_size = destination.size();
  if (padded_length > kMaxPageBytes) return std::unexpected(Error::invalid_format("page sizes out of range"));
  const std::vector<uint8_t> plain = plain_page(raw, padded_length, codeword_count, data_bytes_per_codeword,
                                                compressed_size != uncompressed_size, check);
  if (compressed_size == uncompressed_size) {
    const auto n = static_cast<std::size_t>(std::min(compressed_size, padded_length));
    std::copy_n(plain.begin(), n, destination.begin());
    if (expanded) *expanded = n;
    return true;
  }
  // Without the slack after it, a stream that writes past the page's size is damaged here: the
  // caller decodes such a page apart.
  uint64_t end = 0;
  if (decompress_ac21(plain, 0, static_cast<uint32_t>(compressed_size), destination, &end) ==
      Ac21Status::Damaged) {
    return false;
  }
  if (expanded) *expanded = end;
  return true;
}

}  // namespace korvidan
