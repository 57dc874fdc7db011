// Scene builds that cost far more than their input through the scene target (scene_fuzzer.cpp): a
// drawing made in memory whose block copies draw nothing stays within the bound of every target.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz/amplification.h"
#include "fuzz/scene_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);  // scene_fuzzer.cpp

namespace scene_amplification_test {

TEST(SceneAmplification, CopiesThatDrawNothingStayWithinTheBound) {
  const std::vector<uint8_t> input = orvane::fuzz::nested_copies_that_draw_nothing();
  const orvane::fuzz::CostBound& bound = orvane::fuzz::kCostBound;
  const orvane::fuzz::InputCost cost =
      orvane::fuzz::measure(input.size(), [&] { (void)LLVMFuzzerTestOneInput(input.data(), input.size()); });
  EXPECT_TRUE(orvane::fuzz::allocation_within(bound, cost))
      << cost.allocated_bytes << " bytes allocated for an input of " << cost.input_bytes;
  EXPECT_TRUE(orvane::fuzz::time_within(bound, cost)) << cost.cpu_seconds << " s";
}

}  // namespace scene_amplification_test
