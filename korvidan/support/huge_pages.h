#pragma once

// Huge pages for the few large blocks of memory that a read or a scene build fills front to back
// (the entity arena's largest slabs, the scene's segment list). Fresh memory costs a page fault per
// page on first touch, and on a virtual machine each fault is dear (on the machines we measure on,
// tens of microseconds per 4 KiB page: most of a large drawing's read and scene build): asking for
// 2 MiB pages where the system hands them out on request makes that one fault per 2 MiB instead of
// one per 4 KiB. Windows gives large pages only to a process that holds a privilege (and Wine gives
// none), so there the block's pages are brought in at once instead, a run of them per system call,
// which saves the faults though not the first touch of each page.

#include <cstddef>

namespace korvidan {

inline constexpr std::size_t kHugePageBytes = std::size_t{2} * 1024 * 1024;

// Asks for the whole huge pages inside [data, data + bytes) to be backed by huge pages when they
// are first touched; on Windows, brings the whole pages of the range in now. A hint: it never fails
// and changes no contents. Call it for memory that is about to be filled, not for a reserve that
// may stay unused: on Windows every page of the range becomes the process's at once.
void advise_huge_pages(void* data, std::size_t bytes);

// kHugePageBytes of fresh zeroed memory in a mapping of its own (aligned to kHugePageBytes where
// huge pages are given), advised as above; null where no such block can be mapped (the caller
// takes heap memory then). Given back with release_huge_block.
std::byte* map_huge_block();
void release_huge_block(std::byte* block);

}  // namespace korvidan
