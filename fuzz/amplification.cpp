#include "fuzz/amplification.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <ctime>

#if defined(__has_include)
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#define ORVANE_FUZZ_HAS_ALLOCATOR_HOOKS 1
#endif
#endif

namespace orvane::fuzz {

// The figures. The multiple comes from the corpus: read whole through the targets that read whole
// drawings (dwg_read_fuzz in both of its modes, dxf_read_fuzz and scene_fuzzer, see the
// fuzz_corpus_* tests), every drawing of ../shared/corpus, big/ included, allocates at most 88
// bytes per byte of the file in all (the small R2007 and R2018 drawings, whose sections decode to
// several times the file, through dwg_read_fuzz's two reads); the DXF files stay below 16. The
// bound holds per whole read of the input (InputCost::reads): 256 is three times the worst of them,
// and still far below what the faults it is there for cost: a count that sizes a
// list from a few bytes of a record is worth thousands of bytes per input byte. The constant covers
// what the first input of a process pays once (the work pool, code-page tables) and what any read
// costs whatever its size (a new document with its default tables).
// The CPU figures are generous on purpose: they catch work that grows far faster than the input,
// not a slow reader, and must not fail on a loaded machine. The slowest corpus drawing takes 1.5
// microseconds of CPU per byte under the sanitizers, twice that on a busy machine.
const CostBound kCostBound = {
    /*bytes_per_input_byte=*/256,
    /*constant_bytes=*/uint64_t{16} << 20,
    /*cpu_seconds_per_input_byte=*/50e-6,
    /*constant_cpu_seconds=*/10.0,
};

namespace {

std::atomic<uint64_t> allocated_bytes{0};

#ifdef ORVANE_FUZZ_HAS_ALLOCATOR_HOOKS
void count_allocation(const volatile void*, std::size_t size) {
  allocated_bytes.fetch_add(size, std::memory_order_relaxed);
}
void ignore_free(const volatile void*) {}
#endif

}  // namespace

void start_counting_allocations() {
#ifdef ORVANE_FUZZ_HAS_ALLOCATOR_HOOKS
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(count_allocation, ignore_free) != 0;
  (void)installed;
#endif
}

uint64_t allocated_so_far() { return allocated_bytes.load(std::memory_order_relaxed); }

double cpu_seconds_so_far() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

bool allocation_within(const CostBound& bound, const InputCost& cost) {
  // Sizes of fuzz inputs are far below the point where the product could overflow.
  return cost.allocated_bytes <= cost.reads * (bound.bytes_per_input_byte * cost.input_bytes + bound.constant_bytes);
}

bool time_within(const CostBound& bound, const InputCost& cost) {
  return cost.cpu_seconds <=
         static_cast<double>(cost.reads) *
             (bound.cpu_seconds_per_input_byte * static_cast<double>(cost.input_bytes) + bound.constant_cpu_seconds);
}

void report(const char* what, const CostBound& bound, const InputCost& cost) {
  std::fprintf(stderr,
               "%s: input of %" PRIu64 " bytes allocated %" PRIu64 " bytes (%.1f per byte; bound %" PRIu64
               " per byte + %" PRIu64 ") in %.3f s of CPU (bound %.6f s per byte + %.1f s)\n",
               what, cost.input_bytes, cost.allocated_bytes,
               cost.input_bytes != 0 ? static_cast<double>(cost.allocated_bytes) / static_cast<double>(cost.input_bytes)
                                     : 0.0,
               bound.bytes_per_input_byte, bound.constant_bytes, cost.cpu_seconds, bound.cpu_seconds_per_input_byte,
               bound.constant_cpu_seconds);
}

}  // namespace orvane::fuzz
