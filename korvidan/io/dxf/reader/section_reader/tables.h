#pragma once

// Inside the TABLES reader: the value rules that every table record shares, and the record readers
// of the nine tables. Each record reader is entered after the record's group 0 and reads up to, not
// including, the next group 0, which it gives back; the end of the stream ends the record as it
// stands.

#include <cstdint>
#include <initializer_list>
#include <numbers>
#include <optional>
#include <string>
#include <utility>

#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/code_pair.h"
#include "korvidan/io/dxf/reader/dxf_text.h"
#include "korvidan/io/dxf/reader/section_reader.h"
#include "korvidan/io/dxf/reader/section_reader/group_values.h"
#include "korvidan/support/hex_values.h"

namespace korvidan::tables {

// Handle groups inside a record are read untrimmed: an optional "+" and hexadecimal digits that
// fit in 64 bits. Anything else leaves the field as it was.
inline void set_handle(const CodePair& pair, Handle& field) {
  if (const std::optional<Handle> h = parse_hex_digits(pair.value)) field = *h;
}
inline void set_text(const CodePair& pair, std::string& field) {
  field = pair.value;
}
inline void set_int16(const CodePair& pair, int16_t& field) {
  if (const std::optional<int16_t> v = pair.int16_value()) field = *v;
}
// A boolean from an integer group (60-79, 170-179, 280-289): non-zero is true.
inline void set_bool(const CodePair& pair, bool& field) {
  if (const std::optional<int16_t> v = pair.int16_value()) field = *v != 0;
}
// A boolean from a boolean group (290-299).
inline void set_bool_group(const CodePair& pair, bool& field) {
  if (const std::optional<bool> v = pair.boolean_value()) field = *v;
}
// A flag word: each named bit sets its field; other bits are ignored.
inline void set_flag_bits(const CodePair& pair, std::initializer_list<std::pair<int, bool*>> bits) {
  const std::optional<int16_t> v = pair.int16_value();
  if (!v) return;
  for (const auto& [bit, field] : bits) *field = (*v & bit) != 0;
}
// An ACI colour group (62, 63) by the colour index rule.
inline void set_aci_color(const CodePair& pair, EntityColor& field) {
  if (const std::optional<int16_t> v = pair.int16_value()) field = EntityColor::from_aci(*v);
}
// A true-colour group (420, 421): red in bits 16-23, green 8-15, blue 0-7.
inline void set_true_color(const CodePair& pair, EntityColor& field) {
  if (const std::optional<int32_t> v = pair.int32_value()) field = true_color_of(*v);
}

// The next pair of a record: none at the next group 0 (given back) or the end of the stream.
[[nodiscard]] Result<std::optional<CodePair>> next_record_pair(DxfCodeReader& reader);

// A table that lacks its ENDTAB ends at the section's 0/"ENDSEC", the next 0/"SECTION" or the file's
// 0/"EOF", so that the sections after it are not taken into the table. True when `pair` is such an
// end: it is then given back to the section loop and the table `name` is noted as open.
bool ends_open_table(DxfCodeReader& reader, ReaderNotes& notes, std::string_view name, const CodePair& pair);

// The record loop of a table: every record of `record_type` goes to `read_and_store`; other pairs
// (and the records of other types) are dropped, each first shown to `dropped`. Ends at 0/"ENDTAB"
// (consumed), at the end of an open table (ends_open_table; the table is named after its record
// type) or at the end of the stream.
template <class ReadAndStore, class Dropped>
Result<void> table_record_loop(SectionContext& context, ReaderNotes& notes, std::string_view record_type,
                               ReadAndStore read_and_store, Dropped dropped) {
  for (;;) {
    Result<std::optional<CodePair>> next = context.reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return {};
    const CodePair& pair = **next;
    if (pair.is(0, "ENDTAB")) return {};
    if (ends_open_table(context.reader, notes, record_type, pair)) return {};
    if (pair.code == 0 && pair.value == record_type) {
      Result<void> stored = read_and_store();
      if (!stored) return stored;
      context.count_record();
      continue;
    }
    Result<void> looked = dropped(pair);
    if (!looked) return looked;
  }
}

inline Result<void> drop_pair(const CodePair&) {
  return {};
}

[[nodiscard]] Result<Layer> read_layer_record(SectionContext& context, Document& document);
[[nodiscard]] Result<void> read_layer_table(SectionContext& context, Document& document);
// A negative element count (group 73) is noted and ignored: the elements are taken as they come.
[[nodiscard]] Result<LineType> read_line_type_record(SectionContext& context, ReaderNotes& notes);
[[nodiscard]] Result<void> read_style_table(SectionContext& context, Document& document);
[[nodiscard]] Result<DimStyle> read_dim_style_record(SectionContext& context);
[[nodiscard]] Result<void> read_vport_table(SectionContext& context, Document& document);
[[nodiscard]] Result<View> read_view_record(SectionContext& context);
[[nodiscard]] Result<Ucs> read_ucs_record(SectionContext& context);
[[nodiscard]] Result<AppId> read_app_id_record(SectionContext& context);
// A record whose true name (the first 1000 group of the extended data of application
// "ACDBDYNAMICBLOCKTRUENAME2", compared without regard to case) is a layout block's name takes that
// layout block's standard name ("*Model_Space", "*Paper_Space" ...) unless its own name is one or
// the table already holds a record of that name: a second model space must not take over the first.
[[nodiscard]] Result<BlockRecord> read_block_record(SectionContext& context, const Document& document);

// Entered with a 1001 pair whose value is "AcadAnnotative": reads the record's extended data and
// answers whether that application's last 1070 value is non-zero.
[[nodiscard]] Result<bool> read_annotative_flag(SectionContext& context, const CodePair& pair);

}  // namespace korvidan::tables
