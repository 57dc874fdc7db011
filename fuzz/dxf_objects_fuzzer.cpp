// Reads arbitrary bytes as the records of a DXF OBJECTS section, as text and, behind the binary
// sentinel, as binary: the section reader sees them as if the section header stood before them and
// reads to their end (the frame's end). Every record name reaches its reader, the associative,
// dynamic-block and solid-history readers among them; the drawing version that some of them use
// comes from the input's length. Nothing may crash, and memory stays in proportion to the input.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/io/dxf/reader/section_reader.h"

namespace {

void read_records(korvidan::DxfCodeReader reader, korvidan::DwgVersion version) {
  korvidan::Document document;
  document.version = version;
  korvidan::SectionContext context{reader};
  (void)korvidan::read_objects_section(context, document);
  (void)document.objects.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::span<const uint8_t> input(data, size);
  const auto version = static_cast<korvidan::DwgVersion>(size % 9);
  read_records(korvidan::DxfCodeReader::text(input), version);
  constexpr char kSentinel[] = "AutoCAD Binary DXF\r\n\x1a";
  if (size > 0 && (data[0] & 1) != 0) {
    std::vector<uint8_t> binary(kSentinel, kSentinel + sizeof kSentinel);  // with the sentinel's final 0
    binary.insert(binary.end(), input.begin(), input.end());
    korvidan::Result<korvidan::DxfCodeReader> reader = korvidan::DxfCodeReader::open(std::move(binary));
    if (reader) read_records(std::move(*reader), version);
  }
  return 0;
}
