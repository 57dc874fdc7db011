#include "korvidan/io/dwg/dwg_reader/summary_info_reader.h"

#include <algorithm>

#include "korvidan/io/dwg/dwg_stream_readers/bit_reader.h"

namespace korvidan {

std::string read_summary_text(ByteCursor& cursor, bool wide, TextEncoding encoding) {
  if (cursor.remaining() < 2) {
    cursor.pos = cursor.size();
    return {};
  }
  const uint16_t n = *cursor.read_u16();
  const uint64_t want = wide ? 2 * static_cast<uint64_t>(n) : n;
  const std::span<const uint8_t> bytes = *cursor.take(std::min(want, cursor.remaining()));
  std::string text;
  if (wide) {
    text = utf16le_to_utf8(bytes.first(bytes.size() & ~std::size_t{1}));
  } else {
    // The same rule as the bit streams' narrow texts: a byte-order mark, else the code page.
    text = BitReader::borrowing({}, DwgVersion::AC1015, encoding).decode_text_bytes(bytes);
  }
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

SummaryInfo read_summary_info(std::span<const uint8_t> section, bool wide, TextEncoding encoding) {
  SummaryInfo info;
  ByteCursor cursor{section, 0};
  for (std::string* field : {&info.title, &info.subject, &info.author, &info.keywords, &info.comments,
                             &info.last_saved_by, &info.revision_number, &info.hyperlink_base}) {
    *field = read_summary_text(cursor, wide, encoding);
  }
  if (cursor.remaining() > 23) (void)cursor.skip(24);
  if (cursor.remaining() > 1) {
    // Every pair the count names is read: each takes at least its two lengths, so the pairs end with
    // the section's bytes, where both texts read empty.
    const uint16_t count = *cursor.read_u16();
    for (uint32_t i = 0; i < count; ++i) {
      SummaryProperty property;
      property.name = read_summary_text(cursor, wide, encoding);
      property.value = read_summary_text(cursor, wide, encoding);
      if (property.name.empty() && property.value.empty()) break;
      info.custom_properties.push_back(std::move(property));
    }
  }
  return info;
}

}  // namespace korvidan
