#include "korvidan/support/keyed_hash.h"

#include <chrono>
#include <random>
#include <span>

namespace korvidan {

namespace {

ProcessHashKey draw_process_hash_key() {
  // The clocks and the addresses of a local and of a static (which address randomisation moves)
  // stand in when the system's random source cannot be had.
  static const char anchor = 0;
  const int local = 0;
  const uint64_t clocks = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                          static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  ProcessHashKey key{siphash13_u64(clocks, reinterpret_cast<std::uintptr_t>(&local), 0),
                     siphash13_u64(clocks, reinterpret_cast<std::uintptr_t>(&anchor), 1)};
  try {
    std::random_device source;
    key.key0 ^= (uint64_t{source()} << 32) ^ source();
    key.key1 ^= (uint64_t{source()} << 32) ^ source();
  } catch (...) {  // no random source: the clocks and addresses remain
  }
  return key;
}

}  // namespace

const ProcessHashKey& process_hash_key() {
  static const ProcessHashKey key = draw_process_hash_key();
  return key;
}

SipHasher13 keyed_hasher() {
  const ProcessHashKey& key = process_hash_key();
  return SipHasher13(key.key0, key.key1);
}

std::size_t KeyedHash::operator()(std::string_view text) const noexcept {
  SipHasher13 hasher = keyed_hasher();
  hasher.update(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  return static_cast<std::size_t>(hasher.finish());
}

std::size_t KeyedHash::hash_u64(uint64_t value) noexcept {
  const ProcessHashKey& key = process_hash_key();
  return static_cast<std::size_t>(siphash13_u64(key.key0, key.key1, value));
}

}  // namespace korvidan
