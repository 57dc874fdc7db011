#pragma once

// Counts the heap allocations of the benchmark process and the bytes they ask for (operator new is
// replaced in allocated_bytes.cpp, a file of its own so that no call is inlined against it).

#include <cstdint>

namespace orvane::bench {

uint64_t allocations_so_far();
uint64_t allocated_bytes_so_far();

}  // namespace orvane::bench
