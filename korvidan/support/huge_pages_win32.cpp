#include "korvidan/support/huge_pages.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

namespace korvidan {
namespace {

constexpr std::size_t kPageBytes = 4096;
// The longest run of pages brought in at once, and the shortest worth a call.
constexpr std::size_t kLongestRun = std::size_t{4} * 1024 * 1024;
constexpr std::size_t kShortestRun = std::size_t{64} * 1024;

// Brings the whole pages of [data, data + bytes) into memory now. VirtualLock faults a run of pages
// in with one call, and VirtualUnlock lets them go again at once: they stay in memory like any page
// that was touched. A run that cannot be locked (a working set too small for it, or Wine under a
// small limit on locked memory) is tried again shorter; below the shortest run the rest is left to
// fault in page by page on first touch, as it would have anyway.
void bring_in(void* data, std::size_t bytes) {
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  if (data == nullptr || bytes > UINTPTR_MAX - begin) return;
  std::uintptr_t at = (begin + kPageBytes - 1) & ~(std::uintptr_t{kPageBytes} - 1);
  const std::uintptr_t end = (begin + bytes) & ~(std::uintptr_t{kPageBytes} - 1);
  std::size_t run = kLongestRun;
  while (at < end) {
    const std::size_t n = std::min<std::size_t>(run, end - at);
    void* const start = reinterpret_cast<void*>(at);
    if (VirtualLock(start, n)) {
      VirtualUnlock(start, n);
      at += n;
    } else if (run > kShortestRun) {
      run /= 4;
    } else {
      return;
    }
  }
}

}  // namespace

// Windows gives large pages only to a process that holds the lock-memory privilege, which the
// processes that load the library do not hold. What a huge page saves, one fault per small page on
// first touch, is saved by bringing the block's pages in at once instead.
void advise_huge_pages(void* data, std::size_t bytes) {
  bring_in(data, bytes);
}

std::byte* map_huge_block() {
  void* block = VirtualAlloc(nullptr, kHugePageBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (block == nullptr) return nullptr;
  bring_in(block, kHugePageBytes);
  return static_cast<std::byte*>(block);
}

void release_huge_block(std::byte* block) {
  if (block != nullptr) VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace korvidan
