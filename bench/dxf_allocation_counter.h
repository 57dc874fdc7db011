#pragma once

// Counts the heap allocations of the benchmark process (operator new is replaced in
// dxf_allocation_counter.cpp), so a benchmark can show that a hot loop allocates nothing.

#include <cstdint>

namespace dxf_bench {

uint64_t allocation_count();

}  // namespace dxf_bench
