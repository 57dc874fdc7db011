// Whole-file section extraction: any bytes as a DWG file. The container step either fails with an
// Error or yields a state from which every named section is extracted, in normal and in fail-safe
// mode, and the handle map is read from the handles section. What the sections come to stays
// within a fixed multiple of the file's size: sections only repeat, decompress or decode bytes the
// file holds, whatever sizes its maps announce.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "korvidan/io/dwg/dwg_reader/file_header.h"
#include "korvidan/io/dwg/dwg_reader/section_extraction.h"
#include "korvidan/io/dwg/dwg_stream_readers/handle_reader.h"

namespace {

// Per byte of the file: the AC21 expansion limit for the R2007 layout; for the others the AC18
// limit (256) plus the few unbacked bytes a page-less section may have, and at most seven located
// ranges of the file.
constexpr uint64_t kR2007BytesPerInputByte = 16384;
constexpr uint64_t kOtherBytesPerInputByte = 512;
constexpr uint64_t kExtractedSlack = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace korvidan;
  const std::span<const uint8_t> bytes(data, size);
  for (const bool fail_safe : {false, true}) {
    DwgReadInput input;
    input.data = bytes;
    input.fail_safe = fail_safe;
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
    const bool r2007 = state->section_directory.entries.empty() && !state->r2004_layout;
    const uint64_t per_byte = r2007 ? kR2007BytesPerInputByte : kOtherBytesPerInputByte;
    if (extracted > per_byte * size + kExtractedSlack) __builtin_trap();
  }
  return 0;
}
