// The amplification check of the fuzz targets: it counts what an input allocates and compares it
// with the bound, and inputs that cost far more than their size (block headers claiming 100,000
// owned handles, thousands of handle-map entries on one record, tens of thousands of orphaned
// dictionaries, thousands of constraint-group nodes naming one long class name, a handle map or a
// class list that repeats itself through a compressed section, a polyline of millions of points of
// a few bits each, a view representation of millions of edges of a few bits each, pages listed
// thousands of times after the end of their sections) stay within the bound when they go through
// the whole-file DWG target.

#include "fuzz/amplification.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz/count_claim_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);  // dwg_read_fuzz.cpp

namespace amplification_test {

using orvane::fuzz::InputCost;

TEST(AmplificationCheck, CountsWhatARunAllocates) {
  const InputCost cost = orvane::fuzz::measure(100, [] {
    std::vector<uint8_t> block(3 << 20);
    block[12345] = 1;
    EXPECT_EQ(block[12345], 1);
  });
  EXPECT_EQ(cost.input_bytes, 100u);
  EXPECT_GE(cost.allocated_bytes, uint64_t{3} << 20);
  EXPECT_LT(cost.allocated_bytes, uint64_t{4} << 20);
}

TEST(AmplificationCheck, TheBoundIsAMultipleOfTheSizePlusAConstant) {
  const orvane::fuzz::CostBound bound = {100, 1000, 0.001, 2.0};
  struct Case {
    InputCost cost;
    bool allocation_within;
    bool time_within;
    const char* why;
  };
  const Case cases[] = {
      {{10, 2000, 2.01}, true, true, "at the bound exactly"},
      {{10, 2001, 0.0}, false, true, "one byte over"},
      {{0, 1000, 2.0}, true, true, "an empty input gets the constants"},
      {{1000, 50000, 3.5}, true, false, "the time over its bound"},
      {{10, 4000, 4.02, 2}, true, true, "two reads of the input: the bound of each"},
      {{10, 4001, 4.03, 2}, false, false, "two reads, one byte and a hundredth of a second over"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(orvane::fuzz::allocation_within(bound, c.cost), c.allocation_within) << c.why;
    EXPECT_EQ(orvane::fuzz::time_within(bound, c.cost), c.time_within) << c.why;
  }
}

// Through dwg_read_fuzz, both read modes, under the figures of every target.
TEST(AmplificationCheck, CostlyDrawingsStayWithinTheBound) {
  struct Case {
    std::vector<uint8_t> file;
    const char* why;
  };
  const Case cases[] = {
      {orvane::fuzz::block_headers_claiming_owned_handles(40),
       "40 block headers of about 30 bytes, each claiming 100,000 owned handles and a preview of 100,000 "
       "bytes"},
      {orvane::fuzz::handles_sharing_one_record(4000, 8192),
       "4,000 handles of the map at one LINE record of 8 KB"},
      {orvane::fuzz::orphaned_dictionaries(40000),
       "40,000 orphaned dictionaries gathered into a new root, each name checked against those before"},
      {orvane::fuzz::constraint_group_nodes_naming_one_long_class(4000),
       "4,000 constraint-group nodes of about three bytes naming one class name of 32,767 bytes"},
      {orvane::fuzz::handle_blocks_repeated(1000, 1),
       "an R2007 handles section of 2 MB from a few KB: one block of 1,023 handles a thousand times"},
      {orvane::fuzz::class_records_repeated(400000),
       "an R2004 classes section of 2 MB from a few KB: 400,000 records of class 500 with empty texts"},
      {orvane::fuzz::lwpolyline_of_repeated_vertices(12'000'000, 6'000'100),
       "an R2007 file of 2.7 KB whose one page expands to an objects section of 6 MB: one LWPOLYLINE of "
       "12,000,000 points of 4 bits"},
      {orvane::fuzz::lwpolyline_of_repeated_vertices(1'000'000, 0x7400),
       "an R2007 file of 8 KB whose objects section of 500 KB in pages of 29,696 bytes holds one LWPOLYLINE "
       "of 1,000,000 points of 4 bits"},
      {orvane::fuzz::pages_listed_past_section_ends(2600),
       "an R2007 file of 117 KB whose six sections of 64 bytes each list 2,600 page ids that the page map "
       "puts on one page of 1.3 KB, which expands to 1 MiB"},
      {orvane::fuzz::long_section_name_listing_many_pages(20000, 3000),
       "an R2007 file whose section map lists a section named by 20,000 characters with 3,000 pages, a note "
       "each"},
      {orvane::fuzz::view_rep_of_repeated_edges(1'000'000, 20'000),
       "an R2004 file of 27 KB whose objects section of 1.5 MB holds one ACDBVIEWREP record of 1,000,000 "
       "edges of 12 bits"},
  };
  const orvane::fuzz::CostBound& bound = orvane::fuzz::kCostBound;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const InputCost cost =
        orvane::fuzz::measure(c.file.size(), [&] { (void)LLVMFuzzerTestOneInput(c.file.data(), c.file.size()); },
                              orvane_fuzz_reads_per_input());
    EXPECT_TRUE(orvane::fuzz::allocation_within(bound, cost))
        << cost.allocated_bytes << " bytes allocated for an input of " << cost.input_bytes;
    EXPECT_TRUE(orvane::fuzz::time_within(bound, cost)) << cost.cpu_seconds << " s";
  }
}

}  // namespace amplification_test
