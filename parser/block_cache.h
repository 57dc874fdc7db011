#pragma once

// The parser's allocator for small blocks: a cache of free blocks per thread in front of shared
// lists, so that the common allocation takes no lock. The C runtime's heap takes one lock for every
// allocation and every free of the process, and under Wine that lock serialises the threads of the
// DWG reader's work pool and costs several times what a native allocation costs even on one
// thread. The parser's operator new and operator delete come here (new_delete.cpp).
//
// Blocks of up to kLargestCachedBlock bytes are cut from 2 MiB slabs in classes of 16 bytes, each
// behind a 16-byte header that names its class, so a block can be freed on any thread: it goes into
// the freeing thread's cache, which hands a batch back to the shared list of its class when it holds
// too many. A thread that ends hands back everything it holds. Larger blocks come from the C
// runtime's heap behind the same header. Slabs are kept for the life of the process: the parser
// service is a process per job.

#include <cstddef>

namespace orvane::parser {

inline constexpr std::size_t kLargestCachedBlock = 1024;

// `bytes` of memory aligned to 16 bytes (a distinct block also for 0 bytes); null when there is
// no memory.
void* AllocateBlock(std::size_t bytes) noexcept;

// Gives back a block of AllocateBlock, from any thread; null is ignored.
void FreeBlock(void* block) noexcept;

}  // namespace orvane::parser
