#pragma once

// SipHash-1-3 (one compression round per message block, three finalisation rounds) over a byte
// sequence, as fingerprints of embedded data use it. Keys are two 64-bit words.

#include <cstdint>
#include <span>

namespace korvidan {

// An incremental hasher: bytes may be fed in pieces; finish() gives the same value as hashing their
// concatenation at once.
class SipHasher13 {
 public:
  SipHasher13(uint64_t key0, uint64_t key1);
  void update(std::span<const uint8_t> bytes);
  uint64_t finish() const;

 private:
  void compress(uint64_t m);
  void take_byte(uint8_t b);

  uint64_t v0_;
  uint64_t v1_;
  uint64_t v2_;
  uint64_t v3_;
  uint64_t tail_ = 0;        // pending bytes, little-endian
  unsigned tail_bytes_ = 0;  // 0..7
  uint64_t length_ = 0;
};

uint64_t siphash13(uint64_t key0, uint64_t key1, std::span<const uint8_t> bytes);

// siphash13 of the 8 little-endian bytes of `value`, without the byte loop: the hash of a map key.
uint64_t siphash13_u64(uint64_t key0, uint64_t key1, uint64_t value);

}  // namespace korvidan
