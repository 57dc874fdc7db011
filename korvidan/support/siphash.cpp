/*
 * Computes a keyed 64-bit hash, either incrementally or in one call. Input bytes are gathered into
 * little-endian words, each word is mixed into four state words, and finishing works on a copy of
 * them. A separate path for a single 64-bit value repeats the same steps inline, so the two must
 * change together.
 */
#include "korvidan/support/siphash.h"

#include <bit>
#include <cstddef>

namespace korvidan {

namespace {

// Holds references, so a round changes the caller's four words in place.
struct State {
  uint64_t& v0;
  uint64_t& v1;
  uint64_t& v2;
  uint64_t& v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }
};

}  // namespace

SipHasher13::SipHasher13(uint64_t key0, uint64_t key1)
    : v0_(key0 ^ 0x736f6d6570736575ull),
      v1_(key1 ^ 0x646f72616e646f6dull),
      v2_(key0 ^ 0x6c7967656e657261ull),
      v3_(key1 ^ 0x7465646279746573ull) {}

void SipHasher13::compress(uint64_t m) {
  v3_ ^= m;
  State{v0_, v1_, v2_, v3_}.round();
  v0_ ^= m;
}

// Pending bytes are topped up first, so the split of the input does not matter: 3 bytes and then
// 13 make two full blocks and leave no tail.
void SipHasher13::update(std::span<const uint8_t> bytes) {
  length_ += bytes.size();
  std::size_t at = 0;
  for (; tail_bytes_ != 0 && at < bytes.size(); ++at) take_byte(bytes[at]);
  // Whole blocks go to the compression a word at a time; the pending tail is empty here unless the
  // bytes ran out first.
  for (; at + 8 <= bytes.size(); at += 8) {
    uint64_t m = 0;
    for (unsigned i = 0; i < 8; ++i) m |= static_cast<uint64_t>(bytes[at + i]) << (8 * i);
    compress(m);
  }
  for (; at < bytes.size(); ++at) take_byte(bytes[at]);
}

void SipHasher13::take_byte(uint8_t b) {
  tail_ |= static_cast<uint64_t>(b) << (8 * tail_bytes_);
  if (++tail_bytes_ == 8) {
    compress(tail_);
    tail_ = 0;
    tail_bytes_ = 0;
  }
}

uint64_t SipHasher13::finish() const {
  uint64_t v0 = v0_;
  uint64_t v1 = v1_;
  uint64_t v2 = v2_;
  uint64_t v3 = v3_;
  // The rounds act on the local copies, so the hasher can take more bytes afterwards.
  State s{v0, v1, v2, v3};
  // At most 7 bytes are pending, which leaves the top byte free for the length modulo 256.
  const uint64_t last = tail_ | (length_ & 0xFF) << 56;
  v3 ^= last;
  s.round();
  v0 ^= last;
  v2 ^= 0xFF;
  s.round();
  s.round();
  s.round();
  return v0 ^ v1 ^ v2 ^ v3;
}

uint64_t siphash13(uint64_t key0, uint64_t key1, std::span<const uint8_t> bytes) {
  SipHasher13 hasher(key0, key1);
  hasher.update(bytes);
  return hasher.finish();
}

uint64_t siphash13_u64(uint64_t key0, uint64_t key1, uint64_t value) {
  uint64_t v0 = key0 ^ 0x736f6d6570736575ull;
  uint64_t v1 = key1 ^ 0x646f72616e646f6dull;
  uint64_t v2 = key0 ^ 0x6c7967656e657261ull;
  uint64_t v3 = key1 ^ 0x7465646279746573ull;
  State s{v0, v1, v2, v3};
  v3 ^= value;
  s.round();
  v0 ^= value;
  constexpr uint64_t kLast = uint64_t{8} << 56;  // no bytes left over, the length 8 in the top byte
  v3 ^= kLast;
  s.round();
  v0 ^= kLast;
  v2 ^= 0xFF;
  s.round();
  s.round();
  s.round();
  return v0 ^ v1 ^ v2 ^ v3;
}

}  // namespace korvidan
