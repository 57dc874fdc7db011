#include "korvidan/document/entity_arena.h"

#include <algorithm>
#include <cstdint>

#include "korvidan/support/huge_pages.h"
#include "korvidan/support/internal_failure.h"

namespace korvidan {

namespace {

// Slabs double up to one huge page; where the platform maps huge pages on request (see
// huge_pages.h), each slab of that size is one, which is most of what a first read of a large
// drawing saves on faulting its records in. Such a slab is unmapped as it is released, so repeated
// reads do not leave the heap holding aligned holes.
constexpr std::size_t kMaxSlabBytes = kHugePageBytes;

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
    next_ = new_slab(slab_bytes);
    reserved_ += slab_bytes;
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

std::byte* EntityArena::new_slab(std::size_t slab_bytes) {
  // Room first, so that keeping the slab cannot fail once it is taken.
  if (slabs_.size() == slabs_.capacity()) slabs_.reserve(std::max<std::size_t>(8, 2 * slabs_.size()));
  if (slab_bytes == kHugePageBytes) {
    if (std::byte* mapped = map_huge_block(); mapped != nullptr) {
      slabs_.emplace_back(mapped, SlabRelease{true});
      return mapped;
    }
  }
  slabs_.emplace_back(new std::byte[slab_bytes], SlabRelease{false});
  return slabs_.back().get();
}

void EntityArena::SlabRelease::operator()(std::byte* slab) const noexcept {
  if (huge) {
    release_huge_block(slab);
  } else {
    delete[] slab;
  }
}

std::size_t EntityArena::reserved_bytes() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return reserved_;
}

}  // namespace korvidan
