// The entry libFuzzer calls in every fuzz target: the build links each target with
// --wrap=LLVMFuzzerTestOneInput, so libFuzzer's call lands here and the target's own function is
// reached as __real_LLVMFuzzerTestOneInput. The input is run under the amplification check; one
// beyond the bound is reported and ends the run as a crash, which makes libFuzzer keep it.
// With ORVANE_FUZZ_COST set in the environment, the cost of every input is written out as well
// (how the corpus figures of amplification.cpp were measured).

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/amplification.h"

extern "C" int __real_LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);

extern "C" __attribute__((weak)) uint64_t orvane_fuzz_reads_per_input() {
  return 1;
}

extern "C" __attribute__((weak)) const orvane::fuzz::CostBound* orvane_fuzz_cost_bound() {
  return &orvane::fuzz::kCostBound;
}

extern "C" int __wrap_LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace orvane::fuzz;
  static const bool log_every_input = std::getenv("ORVANE_FUZZ_COST") != nullptr;
  int result = 0;
  const InputCost cost =
      measure(size, [&] { result = __real_LLVMFuzzerTestOneInput(data, size); }, orvane_fuzz_reads_per_input());
  const CostBound& bound = *orvane_fuzz_cost_bound();
  if (log_every_input) report("fuzz input cost", bound, cost);
  if (!allocation_within(bound, cost)) {
    report("==fuzz amplification== allocation beyond the bound", bound, cost);
    std::abort();
  }
  if (!time_within(bound, cost)) {
    report("==fuzz amplification== CPU time beyond the bound", bound, cost);
    std::abort();
  }
  return result;
}
