#include "korvidan/document/entity_arena.h"

#include <algorithm>
#include <cstdint>

#include "korvidan/support/internal_failure.h"

namespace korvidan {

namespace {

constexpr std::size_t kMaxSlabBytes = 1024 * 1024;

// The bytes to skip at `at` to reach an address aligned to `alignment` (a power of two).
std::size_t padding(const std::byte* at, std::size_t alignment) {
  return (alignment - reinterpret_cast<std::uintptr_t>(at) % alignment) % alignment;
}

}  // namespace

void* EntityArena::allocate(std::size_t bytes, std::size_t alignment) {
  check_internal(
      alignment != 0 && alignment <= alignof(std::max_align_t) && (alignment & (alignment - 1)) == 0,
      "entity arena asked for an alignment it cannot give");
  const std::lock_guard<std::mutex> lock(mutex_);
  std::size_t skip = next_ == nullptr ? 0 : padding(next_, alignment);
  if (next_ == nullptr || skip > left_ || bytes > left_ - skip) {
    // A new slab. A record larger than a slab gets a slab of its own size; either has room to align
    // the record, whatever alignment the heap gives the slab (less than 16 bytes on some 32-bit
    // heaps).
    const std::size_t slab_bytes = std::max(next_slab_bytes_, bytes + alignment - 1);
    slabs_.push_back(std::unique_ptr<std::byte[]>(new std::byte[slab_bytes]));
    reserved_ += slab_bytes;
    next_ = slabs_.back().get();
    left_ = slab_bytes;
    if (next_slab_bytes_ < kMaxSlabBytes) next_slab_bytes_ *= 2;
    skip = padding(next_, alignment);
  }
  next_ += skip;
  left_ -= skip;
  void* result = next_;
  next_ += bytes;
  left_ -= bytes;
  return result;
}

std::size_t EntityArena::reserved_bytes() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return reserved_;
}

}  // namespace korvidan
