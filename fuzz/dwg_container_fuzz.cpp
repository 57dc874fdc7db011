// Whole-file section extraction: any bytes as a DWG file. The container step either fails with an
// Error or yields a state from which every named section is extracted, in normal and in fail-safe
// mode, and the handle map is read from the handles section. What the sections come to stays
// within the read's allowance (read_input.h), its fixed part lowered as in every fuzz target,
// whatever sizes the file's maps announce: every section of a read takes its bytes from it.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "fuzz/amplification.h"
#include "korvidan/io/dwg/dwg_reader/file_header.h"
#include "korvidan/io/dwg/dwg_reader/section_extraction.h"
#include "korvidan/io/dwg/dwg_stream_readers/handle_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace korvidan;
  const std::span<const uint8_t> bytes(data, size);
  for (const bool fail_safe : {false, true}) {
    DwgReadInput input;
    input.data = bytes;
    input.fail_safe = fail_safe;
    input.allowance_fixed = orvane::fuzz::dwg_read_allowance(size);
    const Result<DwgContainerState> state = read_dwg_file_header(input);
    if (!state) return 0;
    // A name is looked up by its first descriptor, so each name is extracted once.
    std::set<std::string> names;
    for (const auto& [name, location] : state->section_directory.entries) names.insert(name);
    for (const SectionDescriptor& d : state->sections) names.insert(d.name);
    uint64_t extracted = 0;
    for (const std::string& name : names) {
      const Result<std::vector<uint8_t>> section = read_sections_parallel(input, name, *state);
      if (!section) continue;
      extracted += section->size();
      if (name == "AcDb:Handles") (void)read_object_map(*section);
    }
    const ReadAllowance& allowance = read_allowance(input);
    if (extracted > allowance.charged() || allowance.charged() > allowance.limit()) __builtin_trap();
  }
  return 0;
}
