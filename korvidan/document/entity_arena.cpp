#include "korvidan/document/entity_arena.h"

#include <algorithm>
#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "korvidan/support/internal_failure.h"

namespace korvidan {

namespace {

#if defined(__linux__)
// On Linux the largest slabs are one huge page each, aligned to it and marked for the kernel to
// back with a huge page: a document of a few hundred thousand entities then faults its records in
// once per 2 MiB rather than once per 4 KiB, which is most of what a first read pays for them (where
// the system gives huge pages only on request, and gives them at all; elsewhere the hint is
// ignored). Other systems keep 1 MiB slabs of the ordinary heap.
constexpr std::size_t kMaxSlabBytes = 2 * 1024 * 1024;
constexpr std::size_t kLargeSlabAlignment = kMaxSlabBytes;
#else
constexpr std::size_t kMaxSlabBytes = 1024 * 1024;
constexpr std::size_t kLargeSlabAlignment = alignof(std::max_align_t);
#endif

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
    const std::size_t slab_alignment =
        slab_bytes == kMaxSlabBytes ? kLargeSlabAlignment : alignof(std::max_align_t);
    slabs_.push_back(Slab(static_cast<std::byte*>(::operator new(slab_bytes, std::align_val_t{slab_alignment})),
                          SlabRelease{slab_alignment}));
#if defined(__linux__)
    if (slab_alignment == kLargeSlabAlignment) (void)madvise(slabs_.back().get(), slab_bytes, MADV_HUGEPAGE);
#endif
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

void EntityArena::SlabRelease::operator()(std::byte* slab) const noexcept {
  ::operator delete(slab, std::align_val_t{alignment});
}

std::size_t EntityArena::reserved_bytes() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return reserved_;
}

}  // namespace korvidan
