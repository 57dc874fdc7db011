#pragma once

// Huge pages for the few large blocks of memory that a read or a scene build fills front to back
// (the entity arena's largest slabs, the scene's segment list). Fresh memory costs a page fault per
// page on first touch, and on a virtual machine each fault is dear: asking for 2 MiB pages where the
// system hands them out on request makes that one fault per 2 MiB instead of one per 4 KiB. Where
// the platform has no such request (Windows gives large pages only to a process that holds a
// privilege) these do nothing and the callers keep the ordinary heap.

#include <cstddef>

namespace korvidan {

inline constexpr std::size_t kHugePageBytes = std::size_t{2} * 1024 * 1024;

// Asks for the whole huge pages inside [data, data + bytes) to be backed by huge pages when they
// are first touched. A hint: it never fails and changes no contents.
void advise_huge_pages(void* data, std::size_t bytes);

// kHugePageBytes of fresh zeroed memory in a mapping of its own, aligned to kHugePageBytes and
// advised as above; null where the platform maps no such block (the caller takes heap memory then).
// Given back with release_huge_block.
std::byte* map_huge_block();
void release_huge_block(std::byte* block);

}  // namespace korvidan
