// The sections that the read driver reads itself or only passes over: skipping a section or a
// damaged record, and the BLOCKS loop that hands each block definition to its reader.
#include <cstdint>
#include <optional>

#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/section_reader.h"

namespace korvidan {

Result<void> skip_section(DxfCodeReader& reader) {
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next || (*next)->is(0, "ENDSEC")) return {};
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

Result<void> read_blocks_section(SectionContext& context, Document& document) {
  for (;;) {
    Result<std::optional<CodePair>> next = context.reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next || (*next)->is(0, "ENDSEC")) return {};
    if ((*next)->is(0, "EOF")) {
      // A BLOCKS section without its ENDSEC: the end marker belongs to the read driver.
      context.reader.push_back(**next);
      return {};
    }
    if (!(*next)->is(0, "BLOCK")) continue;
    Result<bool> kept = read_block_entities(context.reader, document);
    if (!kept) return std::unexpected(std::move(kept.error()));
    if (*kept) context.count_record();
  }
}

}  // namespace korvidan
