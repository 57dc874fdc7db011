// Scene builds that cost far more than their input through the scene target (scene_fuzzer.cpp): each
// stays within the bound of every target, its builds within their allowance (the target aborts when
// a build overdraws it, or is stopped by it without saying so).

#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz/amplification.h"
#include "fuzz/scene_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);  // scene_fuzzer.cpp

namespace scene_amplification_test {

TEST(SceneAmplification, CostlyScenesStayWithinTheBound) {
  const struct {
    std::vector<uint8_t> input;
    const char* why;
  } cases[] = {
      {orvane::fuzz::nested_copies_that_draw_nothing(), "block copies that draw nothing"},
      {orvane::fuzz::dash_walk_hatch(), "a dash list of one tiny gap, made in memory"},
      {orvane::fuzz::dash_walk_hatch_dxf(), "a dash list of one tiny gap, read from DXF"},
      {orvane::fuzz::degenerate_spline_hatch(), "spline edges whose control points coincide"},
      {orvane::fuzz::collapsed_splines(), "splines whose control points coincide"},
      {orvane::fuzz::mixed_arrays_dxf(),
       "arrays of polylines, texts and fills past the extents, read from DXF"},
      {orvane::fuzz::frame_array_dxf(), "an array of a picture that cannot be shown, read from DXF"},
      {orvane::fuzz::endless_dash_hatch_copies_dxf(), "copies of a hatch of endless dashes, read from DXF"},
  };
  for (const auto& c : cases) {
    const orvane::fuzz::CostBound& bound = orvane::fuzz::kCostBound;
    const orvane::fuzz::InputCost cost = orvane::fuzz::measure(
        c.input.size(), [&] { (void)LLVMFuzzerTestOneInput(c.input.data(), c.input.size()); });
    EXPECT_TRUE(orvane::fuzz::allocation_within(bound, cost))
        << c.why << ": " << cost.allocated_bytes << " bytes allocated for an input of " << cost.input_bytes;
    EXPECT_TRUE(orvane::fuzz::time_within(bound, cost)) << c.why << ": " << cost.cpu_seconds << " s";
  }
}

}  // namespace scene_amplification_test
