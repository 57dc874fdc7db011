#include "korvidan/support/huge_pages.h"

namespace korvidan {

// Large pages need the SeLockMemoryPrivilege, which the processes that load the library do not
// hold: nothing is asked for.
void advise_huge_pages(void*, std::size_t) {}

std::byte* map_huge_block() {
  return nullptr;
}

void release_huge_block(std::byte*) {}

}  // namespace korvidan
