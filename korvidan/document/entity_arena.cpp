#include "korvidan/document/entity_arena.h"

#include <cstdint>

#include "korvidan/support/internal_failure.h"

namespace korvidan {

namespace {

constexpr std::size_t kMaxSlabBytes = 1024 * 1024;

}  // namespace

void* EntityArena::allocate(std::size_t bytes, std::size_t alignment) {
  check_internal(
      alignment != 0 && alignment <= alignof(std::max_align_t) && (alignment & (alignment - 1)) == 0,
      "entity arena asked for an alignment it cannot give");
  const std::lock_guard<std::mutex> lock(mutex_);
  const std::size_t skip = (alignment - reinterpret_cast<std::uintptr_t>(next_) % alignment) % alignment;
  if (next_ == nullptr || skip > left_ || bytes > left_ - skip) {
    // A record larger than a slab gets a slab of its own size.
    std::size_t slab_bytes = next_slab_bytes_ > bytes ? next_slab_bytes_ : bytes;
    slabs_.push_back(std::unique_ptr<std::byte[]>(new std::byte[slab_bytes]));
    reserved_ += slab_bytes;
    next_ = slabs_.back().get();  // new[] gives memory aligned for any fundamental type
    left_ = slab_bytes;
    if (next_slab_bytes_ < kMaxSlabBytes) next_slab_bytes_ *= 2;
    void* result = next_;
    next_ += bytes;
    left_ -= bytes;
    return result;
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
