/*
 * Asks the kernel for huge pages over a caller's memory, and maps single aligned blocks that use
 * the same request. Without MADV_HUGEPAGE the request does nothing and no block is mapped.
 */
#include "korvidan/support/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace korvidan {

void advise_huge_pages(void* data, std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  if (data == nullptr || bytes > UINTPTR_MAX - begin) return;
  // The start rounds up and the end rounds down, so memory outside the range is never advised. A
  // range from 0x250000 to 0x750000 leaves 0x400000 to 0x600000, one huge page; a range that holds
  // no whole page leaves last at or below first.
  const std::uintptr_t first = (begin + kHugePageBytes - 1) & ~(std::uintptr_t{kHugePageBytes} - 1);
  const std::uintptr_t last = (begin + bytes) & ~(std::uintptr_t{kHugePageBytes} - 1);
  if (last > first) (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

std::byte* map_huge_block() {
#if defined(MADV_HUGEPAGE)
  // Twice the size, then the unaligned ends given back.
  const std::size_t span = 2 * kHugePageBytes;
  void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto begin = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (begin + kHugePageBytes - 1) & ~(std::uintptr_t{kHugePageBytes} - 1);
  // A 4 MiB mapping at 0x300000 would keep 0x400000 to 0x600000 and give back 1 MiB at each end.
  // If the start is already aligned, only the tail goes.
  if (aligned > begin) (void)munmap(mapped, aligned - begin);
  const std::uintptr_t end = aligned + kHugePageBytes;
  if (begin + span > end) (void)munmap(reinterpret_cast<void*>(end), begin + span - end);
  advise_huge_pages(reinterpret_cast<void*>(aligned), kHugePageBytes);
  return reinterpret_cast<std::byte*>(aligned);
#else
  return nullptr;
#endif
}

void release_huge_block(std::byte* block) {
  // Only the aligned middle is still mapped, so this one length frees the whole block.
  if (block != nullptr) (void)munmap(block, kHugePageBytes);
}

}  // namespace korvidan
