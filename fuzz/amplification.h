#pragma once

// The amplification check that every fuzz target runs under: one input may allocate, in total over
// its run, at most a fixed multiple of its size plus a constant, and may take at most a fixed CPU
// time per byte plus a constant. A count that sizes a list before the data backs it, or a step per
// item that walks a whole table, shows up as an input far beyond these bounds, so the fixed runs in
// CI and any longer fuzzing fail on it. The bytes are counted through the sanitizer's allocation
// hooks (the targets run under AddressSanitizer), the time as the process's CPU time, which a busy
// machine does not inflate the way it does wall time.
//
// Each fuzz target's LLVMFuzzerTestOneInput is reached through amplification_entry.cpp, which the
// build links into every target (see fuzz/CMakeLists.txt).

#include <cstddef>
#include <cstdint>

namespace orvane::fuzz {

// What one input may cost: allocated bytes <= bytes_per_input_byte * size + constant_bytes, and CPU
// seconds <= cpu_seconds_per_input_byte * size + constant_cpu_seconds.
struct CostBound {
  uint64_t bytes_per_input_byte;
  uint64_t constant_bytes;
  double cpu_seconds_per_input_byte;
  double constant_cpu_seconds;
};

// The figures every target runs under (amplification.cpp says where they come from).
extern const CostBound kCostBound;

// A DWG read's allowance (korvidan/io/dwg/read_input.h) in the targets that read DWG files: the
// product's is what the process may hold, at least 1 GiB, whatever the file; here it is lowered to a
// few megabytes and a share of each byte of the input, within the bound above, so that an input
// costs at most that allowance, a few times over in allocations; work or memory that escapes the
// allowance then shows up in the amplification check. Every corpus drawing reads whole under it.
inline constexpr uint64_t kDwgReadAllowanceFixedBytes = uint64_t{2} << 20;
inline constexpr uint64_t kDwgReadAllowanceBytesPerInputByte = 96;
constexpr uint64_t dwg_read_allowance(std::size_t input_bytes) {
  return kDwgReadAllowanceFixedBytes + kDwgReadAllowanceBytesPerInputByte * uint64_t{input_bytes};
}

struct InputCost {
  uint64_t input_bytes = 0;
  uint64_t allocated_bytes = 0;  // every allocation during the run, freed or not
  double cpu_seconds = 0.0;      // of the whole process, the work pool's threads included
  // The whole reads the run made of its input (the DWG target reads it in two modes, one after the
  // other): the bound holds for each of them.
  uint64_t reads = 1;
};

// Starts counting the process's allocations (once; later calls do nothing). Without the sanitizer's
// hooks nothing is counted and every input costs 0 bytes.
void start_counting_allocations();

// Runs `run` once over an input of `size` bytes, which it reads whole `reads` times, and returns
// what it cost.
template <class Run>
InputCost measure(std::size_t size, Run&& run, uint64_t reads = 1);

// Whether the cost stays within the bound. The allocation and time checks are separate, so that a
// report can say which one failed.
bool allocation_within(const CostBound& bound, const InputCost& cost);
bool time_within(const CostBound& bound, const InputCost& cost);

// Writes one line about the cost (and the bound) to standard error.
void report(const char* what, const CostBound& bound, const InputCost& cost);

// Bytes allocated by the process so far, and its CPU time in seconds.
uint64_t allocated_so_far();
double cpu_seconds_so_far();

template <class Run>
InputCost measure(std::size_t size, Run&& run, uint64_t reads) {
  start_counting_allocations();
  InputCost cost;
  cost.input_bytes = size;
  cost.reads = reads;
  const uint64_t bytes_before = allocated_so_far();
  const double cpu_before = cpu_seconds_so_far();
  run();
  cost.allocated_bytes = allocated_so_far() - bytes_before;
  cost.cpu_seconds = cpu_seconds_so_far() - cpu_before;
  return cost;
}

}  // namespace orvane::fuzz

// How many times the fuzz target reads each input whole: 1 unless the target defines its own
// (amplification_entry.cpp holds the default).
extern "C" uint64_t orvane_fuzz_reads_per_input();

// The bound the target's inputs run under: kCostBound unless the target defines its own, for a
// reader whose valid inputs may cost more than a multiple of their size (a picture decoder, whose
// memory its stated limit holds).
extern "C" const orvane::fuzz::CostBound* orvane_fuzz_cost_bound();
