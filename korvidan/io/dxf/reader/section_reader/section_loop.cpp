// The sections that the read driver only passes over: skipping a section or a damaged record, and
// the end of a section that lacks its ENDSEC.
#include <cstdint>
#include <optional>
#include <string>

#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/section_reader.h"

namespace korvidan {

bool ends_open_section(DxfCodeReader& reader, ReaderNotes& notes, std::string_view section,
                       const CodePair& pair) {
  if (pair.code != 0) return false;
  if (pair.value == "SECTION") {
    // The next section would otherwise be read as part of this one, and lost to it.
    std::string note = "Section ";
    note += section;
    note += " has no ENDSEC; it ends at the next SECTION";
    push_reader_note(notes, kNoteWarning, std::move(note));
  } else if (pair.value != "EOF") {
    return false;
  }
  reader.push_back(pair);
  return true;
}

Result<void> skip_section(DxfCodeReader& reader, ReaderNotes& notes, std::string_view section) {
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next || (*next)->is(0, "ENDSEC")) return {};
    if (ends_open_section(reader, notes, section, **next)) return {};
  }
}

Result<void> skip_to_next_record(DxfCodeReader& reader) {
  std::optional<uint64_t> failed_at;
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) {
      const std::optional<uint64_t> at = reader.byte_offset();
      if (next.error().kind == ErrorKind::Io || (failed_at && at == failed_at)) {
        return std::unexpected(std::move(next.error()));
      }
      failed_at = at;
      continue;
    }
    if (!*next) return {};
    if ((*next)->code == 0) {
      reader.push_back(**next);
      return {};
    }
  }
}

}  // namespace korvidan
