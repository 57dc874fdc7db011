/*
 * Converts text between legacy code pages, UTF-8 and UTF-16. Decoding picks its path from one row
 * per encoding: a direct lookup for single bytes, a grid of lead and trail bytes for double bytes,
 * or validation by rule for UTF-8. Encoding to a code page walks the UTF-8 input by code point
 * and, for what is neither ASCII nor a special case, searches a reverse table built from the same
 * decode tables on first use. Bad input does not stop a conversion; a replacement is written and
 * reading goes on.
 */
#include "korvidan/support/text_encoding.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

#include "korvidan/support/text_encoding_tables.h"

namespace korvidan {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// UTF-8 has neither table: it is decoded and encoded by rule.
struct EncodingInfo {
  std::string_view name;
  const char16_t* single_byte_high;  // null for the double-byte encodings
  const encoding_tables::DoubleByteTable* double_byte;
};

// Indexed by the numeric value of EncodingKind, so the rows must stand in the order of the enum,
// and a new kind needs both its row and a larger array size. A row left out would have null
// tables, which decode_append would dereference for a kind other than UTF-8.
constexpr std::array<EncodingInfo, 42> kEncodings{{
    {"windows-874", encoding_tables::kWindows874, nullptr},
    {"windows-1250", encoding_tables::kWindows1250, nullptr},
    {"windows-1251", encoding_tables::kWindows1251, nullptr},
    {"windows-1252", encoding_tables::kWindows1252, nullptr},
    {"windows-1253", encoding_tables::kWindows1253, nullptr},
    {"windows-1254", encoding_tables::kWindows1254, nullptr},
    {"windows-1255", encoding_tables::kWindows1255, nullptr},
    {"windows-1256", encoding_tables::kWindows1256, nullptr},
    {"windows-1257", encoding_tables::kWindows1257, nullptr},
    {"windows-1258", encoding_tables::kWindows1258, nullptr},
    {"ISO-8859-2", encoding_tables::kIso8859_2, nullptr},
    {"ISO-8859-3", encoding_tables::kIso8859_3, nullptr},
    {"ISO-8859-4", encoding_tables::kIso8859_4, nullptr},
    {"ISO-8859-5", encoding_tables::kIso8859_5, nullptr},
    {"ISO-8859-6", encoding_tables::kIso8859_6, nullptr},
    {"ISO-8859-7", encoding_tables::kIso8859_7, nullptr},
    {"ISO-8859-8", encoding_tables::kIso8859_8, nullptr},
    {"ISO-8859-10", encoding_tables::kIso8859_10, nullptr},
    {"ISO-8859-13", encoding_tables::kIso8859_13, nullptr},
    {"ISO-8859-14", encoding_tables::kIso8859_14, nullptr},
    {"ISO-8859-15", encoding_tables::kIso8859_15, nullptr},
    {"GBK", nullptr, &encoding_tables::kGbk},
    {"Big5", nullptr, &encoding_tables::kBig5},
    {"EUC-KR", nullptr, &encoding_tables::kEucKr},
    {"Shift_JIS", nullptr, &encoding_tables::kShiftJis},
    {"IBM866", encoding_tables::kIbm866, nullptr},
    {"KOI8-R", encoding_tables::kKoi8R, nullptr},
    {"KOI8-U", encoding_tables::kKoi8U, nullptr},
    {"IBM437", encoding_tables::kIbm437, nullptr},
    {"IBM850", encoding_tables::kIbm850, nullptr},
    {"IBM852", encoding_tables::kIbm852, nullptr},
    {"IBM855", encoding_tables::kIbm855, nullptr},
    {"IBM857", encoding_tables::kIbm857, nullptr},
    {"IBM860", encoding_tables::kIbm860, nullptr},
    {"IBM861", encoding_tables::kIbm861, nullptr},
    {"IBM863", encoding_tables::kIbm863, nullptr},
    {"IBM864", encoding_tables::kIbm864, nullptr},
    {"IBM865", encoding_tables::kIbm865, nullptr},
    {"IBM869", encoding_tables::kIbm869, nullptr},
    {"macintosh", encoding_tables::kMacRoman, nullptr},
    {"JOHAB", nullptr, &encoding_tables::kJohab},
    {"UTF-8", nullptr, nullptr},
}};

// The cast has no range check, so kind must be one of the declared enumerators.
const EncodingInfo& info(EncodingKind kind) {
  return kEncodings[static_cast<std::size_t>(kind)];
}

// The table starts at byte 0x80, hence the offset. An unmapped byte has 0xFFFD in its cell and so
// needs no test of its own.
void decode_single_byte(const char16_t* high, std::span<const uint8_t> bytes, std::string& out) {
  for (const uint8_t b : bytes) {
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else {
      append_code_point(out, high[b - 0x80]);
    }
  }
}

// The code point of a four-byte GBK sequence's linear pointer, or U+FFFD.
char32_t gb18030_code_point(uint32_t pointer) {
  // This part is linear: pointer 189000 gives U+10000 and 1237575 gives U+10FFFF.
  if (pointer >= 189000 && pointer <= 1237575) return 0x10000 + (pointer - 189000);
  if (pointer > 39419) return kReplacement;
  const encoding_tables::Gb18030Range* first = encoding_tables::kGb18030Ranges;
  const encoding_tables::Gb18030Range* last = first + encoding_tables::kGb18030RangeCount;
  // Finds the first range that starts after the pointer; the one before it holds the pointer. This
  // needs the ranges sorted by pointer. With ranges starting at 0, 36 and 38, pointer 37 finds 38
  // and steps back to 36.
  const auto* it = std::upper_bound(
      first, last, pointer, [](uint32_t p, const encoding_tables::Gb18030Range& r) { return p < r.pointer; });
  if (it == first) return kReplacement;
  --it;
  // A range marked U+FFFD is a gap, so the offset must not be added to it.
  if (it->code_point == kReplacement) return kReplacement;
  return it->code_point + (pointer - it->pointer);
}

// Shared by decoding and by the building of the reverse table, so that encoding does not produce a
// pair whose lead byte the decoder would reject.
bool is_lead(EncodingKind kind, const encoding_tables::DoubleByteTable& table, uint8_t b) {
  if (b < table.lead_first || b > table.lead_last) return false;
  // Shift_JIS keeps 0xA0..0xDF for single bytes.
  return kind != EncodingKind::ShiftJis || b < 0xA0 || b > 0xDF;
}

// Decodes a four-byte GBK sequence at bytes[i] (second byte 0x30..0x39). Returns the bytes
// consumed: 4 for a complete sequence, 1 when it is malformed (the rest is decoded again).
std::size_t decode_gb_four_byte(std::span<const uint8_t> bytes, std::size_t i, std::string& out) {
  const std::size_t left = bytes.size() - i;
  // The length test comes first because it guards the reads of the third and fourth bytes. On
  // failure only the lead is consumed, so the digit after it still comes out as text.
  if (left < 4 || bytes[i + 2] < 0x81 || bytes[i + 2] > 0xFE || bytes[i + 3] < 0x30 || bytes[i + 3] > 0x39) {
    append_code_point(out, kReplacement);
    return 1;
  }
  // The four bytes are digits with 126, 10, 126 and 10 values, which gives the weights 12600,
  // 1260, 10 and 1. For 0x90 0x30 0x81 0x30 the pointer is 15 * 12600 = 189000, which is U+10000.
  const uint32_t pointer = (bytes[i] - 0x81u) * 12600u + (bytes[i + 1] - 0x30u) * 1260u +
                           (bytes[i + 2] - 0x81u) * 10u + (bytes[i + 3] - 0x30u);
  append_code_point(out, gb18030_code_point(pointer));
  return 4;
}

void decode_double_byte(EncodingKind kind, const encoding_tables::DoubleByteTable& table,
                        std::span<const uint8_t> bytes, std::string& out) {
  // The cells form a grid with one row for each lead byte and this many columns. Both ends of the
  // trail range count: 0x40 to 0xFE would give 191.
  const std::size_t trails = static_cast<std::size_t>(table.trail_last - table.trail_first) + 1;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const uint8_t b = bytes[i];
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    if (kind == EncodingKind::ShiftJis && (b == 0x80 || (b >= 0xA1 && b <= 0xDF))) {
      // The katakana lie at a fixed offset: 0xA1 gives U+FF61 and 0xDF gives U+FF9F. They must be
      // taken before the lead test, which would turn them into U+FFFD.
      append_code_point(out,
                        b == 0x80 ? char32_t{0x80} : char32_t{0xFF61} + (b - 0xA1));  // half-width katakana
      ++i;
      continue;
    }
    if (kind == EncodingKind::Gbk && b == 0x80) {
      append_code_point(out, 0x20AC);  // the euro sign of code page 936
      ++i;
      continue;
    }
    // A lead byte at the very end has no trail to read and is replaced on its own.
    if (!is_lead(kind, table, b) || i + 1 >= bytes.size()) {
      append_code_point(out, kReplacement);
      ++i;
      continue;
    }
    const uint8_t t = bytes[i + 1];
    // Must come before the cell lookup, since a digit in second place selects the four-byte form
    // whatever the table holds.
    if (kind == EncodingKind::Gbk && t >= 0x30 && t <= 0x39) {
      i += decode_gb_four_byte(bytes, i, out);
      continue;
    }
    // Keeps this value when the trail is outside the table's range, so that case and an unmapped
    // cell are handled together below.
    char16_t cell = 0xFFFD;
    if (t >= table.trail_first && t <= table.trail_last) {
      cell = table.cells[static_cast<std::size_t>(b - table.lead_first) * trails + (t - table.trail_first)];
    }
    if (cell == 0xFFFD) {
      // A pair that maps to nothing: an ASCII trail byte stands for itself and is decoded again.
      append_code_point(out, kReplacement);
      // A trail of 0x80 or above is consumed with its lead, giving one U+FFFD for the pair.
      i += t < 0x80 ? 1 : 2;
      continue;
    }
    // No character has a surrogate value, so such a cell is an index into extras instead: 0xD802
    // means entry 2. An entry holds two code points, and a zero in second place means there is
    // just one.
    if (cell >= 0xD800 && cell <= 0xDFFF) {
      const std::size_t extra = cell - 0xD800u;
      if (extra < table.extra_count) {
        append_code_point(out, table.extras[extra][0]);
        if (table.extras[extra][1] != 0) append_code_point(out, table.extras[extra][1]);
      } else {
        append_code_point(out, kReplacement);
      }
    } else {
      append_code_point(out, cell);
    }
    i += 2;
  }
}

std::string utf16_to_utf8(std::span<const uint8_t> bytes, bool little_endian) {
  std::string out;
  // A starting size only: a two-byte unit can need three bytes in UTF-8, so the string may still
  // grow.
  out.reserve(bytes.size());
  const std::size_t units = bytes.size() / 2;
  const auto unit_at = [&](std::size_t k) -> char32_t {
    const uint8_t a = bytes[2 * k];
    const uint8_t b = bytes[2 * k + 1];
    return little_endian ? static_cast<char32_t>(a | (b << 8)) : static_cast<char32_t>((a << 8) | b);
  };
  for (std::size_t k = 0; k < units; ++k) {
    const char32_t u = unit_at(k);
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
      const char32_t low = unit_at(k + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each surrogate carries ten bits: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
        // The extra increment then steps over the low half.
        append_code_point(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++k;
        continue;
      }
    }
    append_code_point(out, u);  // a lone surrogate becomes U+FFFD there
  }
  return out;
}

// The reverse of one encoding's tables, built once on first use: code points to the byte sequences
// that decode to them. Where two sequences decode to the same character the first in table order
// (lowest lead, then lowest trail) is kept.
struct ReverseMapping {
  uint32_t code_point;
  uint16_t bytes;  // one byte (< 0x100) for single-byte encodings, lead << 8 | trail otherwise
  // Table order is the order of the bytes, so the first sequence of a character sorts first.
  friend bool operator<(const ReverseMapping& a, const ReverseMapping& b) {
    return a.code_point != b.code_point ? a.code_point < b.code_point : a.bytes < b.bytes;
  }
};
// A byte pair that decodes to two characters (a base and a combining mark in Big5).
struct ReversePair {
  char32_t first;
  char32_t second;
  uint16_t bytes;
};
struct ReverseTable {
  std::vector<ReverseMapping> mappings;  // sorted by code point, one per code point
  // Left in table order and searched linearly, unlike mappings.
  std::vector<ReversePair> pairs;
};

// unique drops only adjacent repeats, so the sort must come first. It also puts the lowest bytes
// of a character in front: if 0x81E0 and 0x8740 decode to the same character, 0x81E0 is kept.
void finish_reverse_table(ReverseTable& r) {
  std::sort(r.mappings.begin(), r.mappings.end());
  const auto last = std::unique(
      r.mappings.begin(), r.mappings.end(),
      [](const ReverseMapping& a, const ReverseMapping& b) { return a.code_point == b.code_point; });
  r.mappings.erase(last, r.mappings.end());
}

ReverseTable build_reverse_table(EncodingKind kind) {
  ReverseTable r;
  const EncodingInfo& e = info(kind);
  if (e.double_byte == nullptr && e.single_byte_high == nullptr) return r;  // UTF-8: by rule
  if (e.single_byte_high != nullptr) {
    // ASCII is left out because encode_append writes it without a lookup. The counter is wider
    // than a byte, as a uint8_t would wrap at 0xFF and never end the loop.
    for (uint32_t b = 0x80; b < 0x100; ++b) {
      const char16_t cp = e.single_byte_high[b - 0x80];
      if (cp != 0xFFFD) r.mappings.push_back({cp, static_cast<uint16_t>(b)});
    }
    finish_reverse_table(r);
    return r;
  }
  const encoding_tables::DoubleByteTable& t = *e.double_byte;
  const std::size_t trails = static_cast<std::size_t>(t.trail_last - t.trail_first) + 1;
  for (uint32_t lead = t.lead_first; lead <= t.lead_last; ++lead) {
    if (!is_lead(kind, t, static_cast<uint8_t>(lead))) continue;
    for (uint32_t trail = t.trail_first; trail <= t.trail_last; ++trail) {
      // GBK reads a digit after a lead byte as the start of a four-byte sequence.
      if (kind == EncodingKind::Gbk && trail >= 0x30 && trail <= 0x39) continue;
      const char16_t cell = t.cells[(lead - t.lead_first) * trails + (trail - t.trail_first)];
      if (cell == 0xFFFD) continue;
      // The lead goes in the high byte: 0x82 and 0xA0 become 0x82A0.
      const auto bytes = static_cast<uint16_t>(lead << 8 | trail);
      if (cell >= 0xD800 && cell <= 0xDFFF) {
        const std::size_t extra = cell - 0xD800u;
        // Decoding gives U+FFFD for an index past the extras, so there is no character to map
        // back.
        if (extra >= t.extra_count) continue;
        // A mapping is keyed by one code point, so entries with two go to the separate list.
        if (t.extras[extra][1] != 0) {
          r.pairs.push_back({t.extras[extra][0], t.extras[extra][1], bytes});
        } else {
          r.mappings.push_back({t.extras[extra][0], bytes});
        }
        continue;
      }
      r.mappings.push_back({cell, bytes});
    }
  }
  finish_reverse_table(r);
  return r;
}

// The flag of each encoding lets one thread build its table while others that ask for it wait. The
// arrays are static, so the returned reference stays valid after the call, and a table is not
// changed once built.
const ReverseTable& reverse_table(EncodingKind kind) {
  static std::array<ReverseTable, kEncodings.size()> reversed;
  static std::array<std::once_flag, kEncodings.size()> built;
  const auto k = static_cast<std::size_t>(kind);
  std::call_once(built[k], [&] { reversed[k] = build_reverse_table(kind); });
  return reversed[k];
}

// Needs the order set by finish_reverse_table. Zero is the lowest value of bytes, so the search
// lands on the entry for cp if there is one. The result points into the table and is null when the
// character has no mapping.
const ReverseMapping* find_reverse(const ReverseTable& r, char32_t cp) {
  const auto it = std::lower_bound(r.mappings.begin(), r.mappings.end(), ReverseMapping{cp, 0});
  return it != r.mappings.end() && it->code_point == cp ? &*it : nullptr;
}

// The four-byte GBK sequence of a code point that no byte pair holds; false for none.
bool encode_gb_four_byte(char32_t cp, std::vector<uint8_t>& out) {
  // Marks "not found"; real pointers end at 1237575, so it cannot be mistaken for one.
  uint32_t pointer = UINT32_MAX;
  if (cp >= 0x10000 && cp <= 0x10FFFF) {
    pointer = 189000 + (cp - 0x10000);
  } else {
    for (std::size_t i = 0; i < encoding_tables::kGb18030RangeCount; ++i) {
      const encoding_tables::Gb18030Range& range = encoding_tables::kGb18030Ranges[i];
      // A range ends where the next one starts. The last ends at 39420, one past the highest
      // pointer that gb18030_code_point looks up in the ranges.
      const uint32_t end = i + 1 < encoding_tables::kGb18030RangeCount
                               ? encoding_tables::kGb18030Ranges[i + 1].pointer
                               : 39420;
      // Code points below the range must be skipped here, because the unsigned subtraction in the
      // next test would wrap.
      if (range.code_point == 0xFFFD || cp < range.code_point) continue;
      if (cp - range.code_point < end - range.pointer) {
        pointer = range.pointer + (cp - range.code_point);
        break;
      }
    }
  }
  if (pointer == UINT32_MAX) return false;
  // Undoes the weighting in decode_gb_four_byte: 189000 / 12600 = 15 gives 0x90 and the other
  // digits are zero, so U+10000 becomes 0x90 0x30 0x81 0x30.
  out.push_back(static_cast<uint8_t>(0x81 + pointer / 12600));
  out.push_back(static_cast<uint8_t>(0x30 + pointer / 1260 % 10));
  out.push_back(static_cast<uint8_t>(0x81 + pointer / 10 % 126));
  out.push_back(static_cast<uint8_t>(0x30 + pointer % 10));
  return true;
}

// UTF-8 bytes appended as text, each ill-formed sequence (maximal subpart) as one U+FFFD.
void decode_utf8_into(std::span<const uint8_t> bytes, std::string& out);

// Well-formed UTF-8 is written as it is; each ill-formed sequence (maximal subpart) as "?".
void encode_utf8(std::string_view text, std::vector<uint8_t>& out) {
  out.reserve(out.size() + text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t from = at;
    const char32_t cp = utf8_next_code_point(text, at);
    // U+FFFD is returned both for ill-formed bytes and for the character itself, so the bytes just
    // consumed are compared to tell the two apart.
    if (cp == kReplacement && text.substr(from, at - from) != "\xEF\xBF\xBD") {
      out.push_back('?');  // an ill-formed sequence; U+FFFD written out stays
      continue;
    }
    out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(from),
               text.begin() + static_cast<std::ptrdiff_t>(at));
  }
}

// The lead is written first: 0x82A0 becomes 0x82 and then 0xA0. A single-byte mapping has nothing
// in its high half, which is therefore left out.
void push_reverse_bytes(const ReverseMapping& m, bool single_byte, std::vector<uint8_t>& out) {
  if (!single_byte) out.push_back(static_cast<uint8_t>(m.bytes >> 8));
  out.push_back(static_cast<uint8_t>(m.bytes));
}

}  // namespace

TextEncoding::TextEncoding() : kind_(EncodingKind::Windows1252) {}

TextEncoding::TextEncoding(EncodingKind kind) : kind_(kind) {}

std::string_view TextEncoding::name() const {
  return info(kind_).name;
}

// Adds to what out already holds. No state is kept between calls, so a character whose bytes are
// split over two calls is not joined.
void TextEncoding::decode_append(std::span<const uint8_t> bytes, std::string& out) const {
  const EncodingInfo& e = info(kind_);
  // Tested first because UTF-8 has neither table, and the last branch would dereference a null
  // pointer.
  if (kind_ == EncodingKind::Utf8) {
    decode_utf8_into(bytes, out);
  } else if (e.single_byte_high != nullptr) {
    out.reserve(out.size() + bytes.size());
    decode_single_byte(e.single_byte_high, bytes, out);
  } else {
    // Allows three output bytes for each pair. Half-width katakana grow from one byte to three, so
    // the string may still have to grow.
    out.reserve(out.size() + bytes.size() + bytes.size() / 2);
    decode_double_byte(kind_, *e.double_byte, bytes, out);
  }
}

std::string TextEncoding::decode(std::span<const uint8_t> bytes) const {
  std::string out;
  decode_append(bytes, out);
  return out;
}

void TextEncoding::encode_append(std::string_view text, std::vector<uint8_t>& out) const {
  if (kind_ == EncodingKind::Utf8) {
    encode_utf8(text, out);
    return;
  }
  // UTF-8 has returned by now; its reverse table would be empty.
  const ReverseTable& r = reverse_table(kind_);
  const bool single_byte = info(kind_).single_byte_high != nullptr;
  out.reserve(out.size() + text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    // Has to be read before the next call moves the position. ASCII passes through unchanged, as
    // it does in the decoders.
    const bool well_formed_ascii = static_cast<uint8_t>(text[at]) < 0x80;
    const char32_t cp = utf8_next_code_point(text, at);
    if (well_formed_ascii) {
      out.push_back(static_cast<uint8_t>(cp));
      continue;
    }
    // The reverse table of a double-byte encoding holds only byte pairs, so characters that the
    // decoder reads from single bytes are written by the special cases here.
    if (kind_ == EncodingKind::ShiftJis && cp == 0x80) {
      out.push_back(0x80);
      continue;
    }
    if (kind_ == EncodingKind::ShiftJis && cp >= 0xFF61 && cp <= 0xFF9F) {
      out.push_back(static_cast<uint8_t>(0xA1 + (cp - 0xFF61)));  // half-width katakana
      continue;
    }
    // Placed before the lookups so that the euro sign takes one byte, whatever pair the table may
    // hold for it.
    if (kind_ == EncodingKind::Gbk && cp == 0x20AC) {
      out.push_back(0x80);
      continue;
    }
    // Tried before the single lookup, which could otherwise write the base character alone and
    // leave its mark behind. The second character is read through a separate position, so nothing
    // is consumed unless the pair matches.
    if (!r.pairs.empty() && at < text.size()) {
      std::size_t after = at;
      const char32_t next = utf8_next_code_point(text, after);
      const auto pair = std::find_if(r.pairs.begin(), r.pairs.end(),
                                     [&](const ReversePair& p) { return p.first == cp && p.second == next; });
      if (pair != r.pairs.end()) {
        out.push_back(static_cast<uint8_t>(pair->bytes >> 8));
        out.push_back(static_cast<uint8_t>(pair->bytes));
        at = after;
        continue;
      }
    }
    // U+FFFD stands for bytes that never decoded (or ill-formed UTF-8); it has no sequence.
    if (cp != kReplacement) {
      if (const ReverseMapping* m = find_reverse(r, cp)) {
        push_reverse_bytes(*m, single_byte, out);
        continue;
      }
      // Reached only when no byte pair holds the character. A false result has written nothing, so
      // the question mark below stands alone.
      if (kind_ == EncodingKind::Gbk && encode_gb_four_byte(cp, out)) continue;
    }
    out.push_back('?');
  }
}

std::vector<uint8_t> TextEncoding::encode(std::string_view text) const {
  std::vector<uint8_t> out;
  encode_append(text, out);
  return out;
}

void append_code_point(std::string& out, char32_t cp) {
  // Done first, so that the branches below produce only well-formed UTF-8.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // The lead byte takes the top four bits and each following byte six: U+20AC becomes 0xE2 0x82
    // 0xAC.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string utf8_lossy(std::span<const uint8_t> bytes) {
  std::string out;
  decode_utf8_into(bytes, out);
  return out;
}

namespace {

void decode_utf8_into(std::span<const uint8_t> bytes, std::string& out) {
  out.reserve(out.size() + bytes.size());
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    const uint8_t b = bytes[i];
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    std::size_t need = 0;
    uint8_t lower = 0x80;
    uint8_t upper = 0xBF;
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII. They fall to the last branch, as do
    // stray continuation bytes and 0xF5 upwards.
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      // A smaller second byte would be an overlong form of a value below U+0800; the limit after
      // 0xF0 does the same for values below U+10000.
      if (b == 0xE0) lower = 0xA0;
      if (b == 0xED) upper = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      if (b == 0xF0) lower = 0x90;
      if (b == 0xF4) upper = 0x8F;  // nothing above U+10FFFF
    } else {
      append_code_point(out, kReplacement);
      ++i;
      continue;
    }
    // j stops at the first byte that does not fit and leaves it for the next pass: 0xE2 0x82 0x41
    // gives one U+FFFD and then the letter A.
    std::size_t j = i + 1;
    bool complete = true;
    for (std::size_t k = 0; k < need; ++k, ++j) {
      const uint8_t lo = k == 0 ? lower : uint8_t{0x80};
      const uint8_t hi = k == 0 ? upper : uint8_t{0xBF};
      if (j >= n || bytes[j] < lo || bytes[j] > hi) {
        complete = false;
        break;
      }
    }
    if (complete) {
      out.append(reinterpret_cast<const char*>(bytes.data() + i), j - i);
    } else {
      append_code_point(out, kReplacement);  // the lead and the valid continuation bytes read so far
    }
    i = j;
  }
}

}  // namespace

std::string utf16le_to_utf8(std::span<const uint8_t> bytes) {
  return utf16_to_utf8(bytes, true);
}

std::string utf16be_to_utf8(std::span<const uint8_t> bytes) {
  return utf16_to_utf8(bytes, false);
}

// The position must be inside the text, as the first byte is read without a test. The ranges match
// those of decode_utf8_into, and both must change together to agree on what is ill-formed.
char32_t utf8_next_code_point(std::string_view text, std::size_t& at) {
  const auto byte_at = [&](std::size_t k) { return static_cast<uint8_t>(text[k]); };
  const uint8_t b = byte_at(at);
  if (b < 0x80) {
    ++at;
    return b;
  }
  std::size_t need = 0;
  uint8_t lower = 0x80;
  uint8_t upper = 0xBF;
  char32_t cp = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
    // The mask removes the bits that mark the sequence length and keeps the payload.
    cp = b & 0x1Fu;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    cp = b & 0x0Fu;
    if (b == 0xE0) lower = 0xA0;
    if (b == 0xED) upper = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    cp = b & 0x07u;
    if (b == 0xF0) lower = 0x90;
    if (b == 0xF4) upper = 0x8F;
  } else {
    ++at;
    return kReplacement;
  }
  ++at;
  for (std::size_t k = 0; k < need; ++k) {
    const uint8_t lo = k == 0 ? lower : uint8_t{0x80};
    const uint8_t hi = k == 0 ? upper : uint8_t{0xBF};
    // The position stays on the byte that did not fit, so the next call starts there. The lead has
    // already been passed, so each call moves forward and the callers' loops end.
    if (at >= text.size() || byte_at(at) < lo || byte_at(at) > hi) return kReplacement;
    // Each continuation byte adds six bits: 0xE2 0x82 0xAC goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (byte_at(at) & 0x3Fu);
    ++at;
  }
  return cp;
}

std::vector<uint8_t> utf8_to_utf16le(std::string_view text) {
  std::vector<uint8_t> out;
  // Enough for any input, since no sequence yields more than two output bytes for each byte read.
  out.reserve(text.size() * 2);
  const auto put_unit = [&](char32_t unit) {
    out.push_back(static_cast<uint8_t>(unit));
    out.push_back(static_cast<uint8_t>(unit >> 8));
  };
  std::size_t at = 0;
  while (at < text.size()) {
    const char32_t cp = utf8_next_code_point(text, at);
    if (cp >= 0x10000) {
      // Splits the 20 bits above 0x10000 into halves: U+1F600 leaves 0xF600, giving 0xD83D and
      // 0xDE00.
      put_unit(0xD800 + ((cp - 0x10000) >> 10));
      put_unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      // The decoder returns no surrogates, so this unit cannot be taken for half of a pair.
      put_unit(cp);
    }
  }
  return out;
}

}  // namespace korvidan
