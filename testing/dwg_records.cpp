/*
 * Opens a DWG file held in memory for tests that look at single object records. The file header
 * gives the version, code page and section layout; the handle map and object bytes read through it
 * become one ObjectReader, with class names added on top.
 */
#include "testing/dwg_records.h"

#include <utility>
#include <vector>

#include "korvidan/io/dwg/dwg_reader/file_header.h"
#include "korvidan/io/dwg/dwg_reader/section_extraction.h"
#include "korvidan/io/dwg/dwg_stream_readers/classes_reader.h"
#include "korvidan/support/code_pages.h"

namespace orvane::testing {

std::optional<DwgRecords> open_dwg_records(std::span<const uint8_t> file) {
  using namespace korvidan;
  DwgReadInput input;
  input.data = file;
  Result<DwgContainerState> state = read_dwg_file_header(input);
  if (!state) return std::nullopt;
  const DwgVersion version = from_code<DwgVersion>(state->version_code).value_or(DwgVersion::Unknown);
  const TextEncoding encoding = encoding_for_code_page_number(state->code_page);
  Result<std::vector<uint8_t>> handles = read_sections_parallel(input, "AcDb:Handles", *state);
  Result<std::vector<uint8_t>> objects = read_sections_parallel(input, "AcDb:AcDbObjects", *state);
  if (!handles || !objects) return std::nullopt;
  ObjectMap map = read_object_map(*handles);
  // Rebases the map's offsets to index the extracted objects buffer: with a base of 0x400, 0x450
  // becomes 0x50. This must precede the move into the reader.
  map.subtract_from_offsets(state->objects_base);
  Result<ObjectReader> reader = ObjectReader::create(std::move(*objects), version, std::move(map), encoding);
  if (!reader) return std::nullopt;
  DwgRecords out{std::move(*reader), {}, std::nullopt};
  if (out.reader.format_class <= DwgFormatClass::R2000) out.objects_file_offset = state->objects_base;
  // Classes are optional: if reading or parsing them fails, the records are still returned, with
  // no class names.
  if (Result<std::vector<uint8_t>> bytes = read_sections_parallel(input, "AcDb:Classes", *state)) {
    if (Result<ClassList> classes = read_classes(*bytes, version, state->maintenance_version, encoding)) {
      for (const ClassRecord& c : classes->records) out.class_dxf_names[c.class_number] = c.dxf_name;
    }
  }
  return out;
}

}  // namespace orvane::testing
