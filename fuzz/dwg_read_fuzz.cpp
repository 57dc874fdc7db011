// Whole-file DWG reads: any bytes through read_dwg, in normal and in fail-safe mode. Normal mode
// may fail (the file header); fail-safe mode always gives a document. Memory stays within the
// limits the fuzz run sets, whatever sizes and counts the file announces: the read's allowance, its
// fixed part lowered, holds what it keeps, and a read it cuts must say so.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/amplification.h"
#include "korvidan/io/dwg/dwg_reader/read_dwg.h"

// Each input is read twice, once in each mode; the amplification bound holds for each read.
extern "C" uint64_t orvane_fuzz_reads_per_input() {
  return 2;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace korvidan;
  for (const bool fail_safe : {false, true}) {
    DwgReadInput input;
    input.data = std::span<const uint8_t>(data, size);
    input.fail_safe = fail_safe;
    input.allowance_fixed = orvane::fuzz::dwg_read_allowance(size);
    const Result<DwgReadResult> read = read_dwg(std::move(input));
    if (fail_safe && !read) __builtin_trap();
    if (read) {
      const DwgReadSummary& s = read->summary;
      const bool said = std::any_of(s.diagnostics.begin(), s.diagnostics.end(),
                                    [](const Diagnostic& d) { return d.code == "allowance-cut"; });
      // Nothing held escapes the allowance, and a cut read says so once (unless the list of
      // diagnostics is full).
      if (s.allowance_charged > s.allowance_limit) __builtin_trap();
      if (s.allowance_cut && !said && s.diagnostics.size() < Diagnostics::kMaxEntries - 1) __builtin_trap();
    }
  }
  return 0;
}
