#include "korvidan/document/entity_arena.h"

#include <algorithm>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "korvidan/support/internal_failure.h"

namespace korvidan {

namespace {

#if defined(__linux__)
// On Linux the largest slabs are one huge page each: mapped on their own, aligned to the page and
// marked for the kernel to back with a huge page. A document of a few hundred thousand entities
// then faults its records in once per 2 MiB rather than once per 4 KiB, which is most of what a
// first read pays for them (where the system hands out huge pages on request; elsewhere the hint
// changes nothing). Each is unmapped as it is released, so repeated reads do not leave the heap
// holding aligned holes. Other systems keep 1 MiB slabs of the ordinary heap.
constexpr std::size_t kMaxSlabBytes = 2 * 1024 * 1024;

// A mapping of kMaxSlabBytes aligned to its size and marked for a huge page, or null when the
// system gives none (the slab then comes from the heap).
std::byte* map_huge_slab() {
  const std::size_t span = 2 * kMaxSlabBytes;
  void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto begin = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (begin + kMaxSlabBytes - 1) & ~(std::uintptr_t{kMaxSlabBytes} - 1);
  if (aligned > begin) (void)munmap(mapped, aligned - begin);
  const std::uintptr_t tail = aligned + kMaxSlabBytes;
  if (begin + span > tail) (void)munmap(reinterpret_cast<void*>(tail), begin + span - tail);
  (void)madvise(reinterpret_cast<void*>(aligned), kMaxSlabBytes, MADV_HUGEPAGE);
  return reinterpret_cast<std::byte*>(aligned);
}
#else
constexpr std::size_t kMaxSlabBytes = 1024 * 1024;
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
#if defined(__linux__)
  if (slab_bytes == kMaxSlabBytes) {
    if (std::byte* mapped = map_huge_slab(); mapped != nullptr) {
      slabs_.emplace_back(mapped, SlabRelease{kMaxSlabBytes});
      return mapped;
    }
  }
#endif
  slabs_.emplace_back(new std::byte[slab_bytes], SlabRelease{0});
  return slabs_.back().get();
}

void EntityArena::SlabRelease::operator()(std::byte* slab) const noexcept {
#if defined(__linux__)
  if (mapped_bytes != 0) {
    (void)munmap(slab, mapped_bytes);
    return;
  }
#endif
  delete[] slab;
}

std::size_t EntityArena::reserved_bytes() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return reserved_;
}

}  // namespace korvidan
