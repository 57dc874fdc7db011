/*
 * Turns an ACIS model into SAT text and separately tidies the lines of existing SAT text.
 * write_sat appends everything to one string and sends each record token through append_token,
 * which formats numbers, texts and positions and leaves the other kinds to fmt_sat_value. That
 * function hands those same three kinds back, so the two call each other without looping only
 * while their split of the kinds agrees. Major version 7 is the switch for '@' before counts,
 * record ids and left-out tokens. normalize_sat_text shares none of this and relies on the layout
 * that sat_layout finds.
 */
#include "korvidan/acis/sat_writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>

#include "korvidan/acis/acis_numbers.h"
#include "korvidan/acis/acis_text.h"
#include "korvidan/acis/sat_reader.h"
#include "korvidan/support/hex_values.h"

namespace korvidan {

namespace {

// Large enough for the shortest fixed form of any double (a subnormal needs some 330 characters).
constexpr std::size_t kNumberBuffer = 512;

void append_integer(std::string& out, int64_t value) {
  // The longest 64-bit value takes 20 characters with its sign, so the conversion always fits and
  // its error code need not be looked at.
  std::array<char, 24> buf{};
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  out.append(buf.data(), r.ptr);
}

void append_unsigned(std::string& out, uint64_t value) {
  std::array<char, 24> buf{};
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  out.append(buf.data(), r.ptr);
}

// The shortest decimal form that reads back to the same value, never with an exponent.
void append_plain_decimal(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  std::array<char, kNumberBuffer> buf{};
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
  out.append(buf.data(), r.ptr);
}

// The shortest scientific form with the exponent signed and at least three digits long.
void append_scientific(std::string& out, double value) {
  // An infinity has no mantissa or exponent for the steps below to take apart, so it is written
  // here.
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  std::array<char, 64> buf{};
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific);
  const std::string_view text(buf.data(), static_cast<std::size_t>(r.ptr - buf.data()));
  const std::size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  // Zeros may go only behind a decimal point; taken from a whole mantissa they would change the
  // value.
  if (mantissa.find('.') != std::string_view::npos) {
    while (mantissa.ends_with('0')) mantissa.remove_suffix(1);
    if (mantissa.ends_with('.')) mantissa.remove_suffix(1);
  }
  out.append(mantissa);
  std::string_view exponent = e == std::string_view::npos ? std::string_view{"+0"} : text.substr(e + 1);
  char sign = '+';
  // The exponent is split into sign and bare digits, then padded again: 0.000001 arrives as
  // "1e-06", is reduced to "6" and leaves as "1e-006", while an exponent such as 300 is already
  // long enough.
  if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-')) {
    sign = exponent.front();
    exponent.remove_prefix(1);
  }
  while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
  out += 'e';
  out += sign;
  for (std::size_t n = exponent.size(); n < 3; ++n) out += '0';
  out.append(exponent);
}

// The order of the tests matters: whole numbers are taken before the size limits are looked at,
// and NaN fails every comparison and so reaches the last branch. For example 250.0 gives "250",
// 0.0005 gives "5e-004" and 2.5 stays "2.5". An infinity goes the scientific way.
void append_sat_number(std::string& out, double value) {
  const double magnitude = std::fabs(value);
  if (value == 0.0) {
    out += '0';
  } else if (magnitude < 1e15 && std::trunc(value) == value) {
    // Below 1e15 the value fits int64_t with room to spare, so the cast is exact.
    append_integer(out, static_cast<int64_t>(value));
  } else if (magnitude < 0.001 || magnitude >= 1e15) {
    append_scientific(out, value);
  } else {
    append_plain_decimal(out, value);  // NaN included
  }
}

// The count is in bytes, not characters, and one space parts it from the text: "abc" becomes "@3
// abc", or "3 abc" without the mark. The text is not escaped, since a reader goes by the count.
void append_counted(std::string& out, std::string_view text, bool with_at) {
  if (with_at) out += '@';
  append_unsigned(out, text.size());
  out += ' ';
  out.append(text);
}

// Which tokens an old-layout record leaves out: the pointer that reading inserted, by base type,
// and the edge parameters that reading inserted. Up to three token positions.
struct SkippedTokens {
  std::array<std::size_t, 3> positions{};
  // Only the first `count` positions mean anything; the rest hold 0, which is also a real token
  // position, so contains must not look at them.
  std::size_t count = 0;
  bool contains(std::size_t i) const {
    for (std::size_t k = 0; k < count; ++k)
      if (positions[k] == i) return true;
    return false;
  }
};

// The positions refer to the token list as it stands in the record, before anything is left out,
// so one skip does not shift the next. An edge can use all three places (0, 2 and 4); no other
// base type uses more than one.
SkippedTokens old_layout_skips(const AcisRecord& record) {
  static constexpr std::array<std::string_view, 13> kPointerFirst = {
      "body",   "wire",   "face",   "loop",    "edge",     "point",    "curve",
      "vertex", "coedge", "pcurve", "surface", "subshell", "transform"};
  SkippedTokens skips;
  const std::string_view base = acis_base_type(record.name);
  const std::size_t n = record.tokens.size();
  // An empty list has nothing to leave out, and the shell case below computes n - 1, which would
  // wrap around for zero.
  if (n == 0) return skips;
  if (base == "lump") {
    skips.positions[skips.count++] = n == 1 ? 0 : 1;  // where reading put it
  } else if (base == "shell") {
    // The pointer sits third, or last in a shorter list: with two tokens it is position 1.
    skips.positions[skips.count++] = n < 3 ? n - 1 : 2;
  } else {
    bool known = false;
    for (std::string_view k : kPointerFirst) known = known || base == k;
    if (known) skips.positions[skips.count++] = 0;
  }
  // A parameter is dropped only if the record says it was inserted and a number really stands at
  // its place; anything else there is written out.
  if (base == "edge") {
    // Written as read: the start and end parameters sit at 2 and 4 of the upgraded list.
    if (record.inserted_edge_parameters >= 1 && n > 2 && record.tokens[2].is<AcisToken::Double>()) {
      skips.positions[skips.count++] = 2;
    }
    if (record.inserted_edge_parameters >= 2 && n > 4 && record.tokens[4].is<AcisToken::Double>()) {
      skips.positions[skips.count++] = 4;
    }
  }
  return skips;
}

// is_new matters only for texts, where it decides on the '@'. Double, Text and Position must be
// handled here, because fmt_sat_value passes them back to this function.
void append_token(std::string& out, const AcisToken& token, bool is_new) {
  if (const auto* d = token.get_if<AcisToken::Double>()) {
    append_sat_number(out, d->value);
  } else if (const auto* t = token.get_if<AcisToken::Text>()) {
    append_counted(out, t->text, is_new);
  } else if (const auto* p = token.get_if<AcisToken::Position>()) {
    append_sat_number(out, p->values[0]);
    out += ' ';
    append_sat_number(out, p->values[1]);
    out += ' ';
    append_sat_number(out, p->values[2]);
  } else {
    fmt_sat_value(token, out);
  }
}

// `raw` must be the value held by `token`, which is needed as well for as_integer. The tests run
// from exact tag and size pairs to the general fallback, so a value of unexpected size drops
// through to a later branch. Numbers here take the plain decimal form whatever their size:
// 0.000001 is written so, and not as 1e-006 as in append_sat_number.
void fmt_raw(const AcisToken& token, const AcisToken::Raw& raw, std::string& out) {
  const std::span<const uint8_t> b(raw.bytes);
  if ((raw.tag == 19 || raw.tag == 20) && b.size() == 24) {
    for (std::size_t k = 0; k < 3; ++k) {
      if (k) out += ' ';
      append_plain_decimal(out, acis_numbers::read_f64_le(b.subspan(8 * k, 8)));
    }
    return;
  }
  if (raw.tag == 22 && b.size() == 16) {
    append_plain_decimal(out, acis_numbers::read_f64_le(b.subspan(0, 8)));
    out += ' ';
    append_plain_decimal(out, acis_numbers::read_f64_le(b.subspan(8, 8)));
    return;
  }
  if (const std::optional<int64_t> i = token.as_integer()) {
    append_integer(out, *i);
    return;
  }
  if (raw.tag == 6 && b.size() == 8) {
    append_plain_decimal(out, acis_numbers::read_f64_le(b));
    return;
  }
  if (raw.tag == 5 && b.size() == 4) {
    // Widening to double comes before formatting, so the digits are those of the double: a stored
    // float 0.1 is written as 0.10000000149011612.
    append_plain_decimal(out, static_cast<double>(acis_numbers::read_f32_le(b)));
    return;
  }
  const std::optional<std::span<const uint8_t>> text = sab_text_payload(raw.tag, b);
  // Bytes that are not valid UTF-8 go on to the placeholder at the end, which keeps them out of
  // the text.
  if (text && acis_text::is_valid_utf8(*text)) {
    const std::string_view view(reinterpret_cast<const char*>(text->data()), text->size());
    if (raw.tag == 13 || raw.tag == 14) {
      out.append(view);
    } else {
      append_counted(out, view, true);
    }
    return;
  }
  if (raw.tag == 15) {
    out += '{';
    return;
  }
  if (raw.tag == 16) {
    out += '}';
    return;
  }
  // The placeholder names the tag in two hex digits and the byte count, without the bytes: tag 23
  // with 4 bytes, if it gets this far, gives "<sab:17:4>".
  out += "<sab:";
  out += kHexDigits[raw.tag >> 4];
  out += kHexDigits[raw.tag & 0x0F];
  out += ':';
  append_unsigned(out, b.size());
  out += '>';
}

}  // namespace

std::string format_sat_number(double value) {
  std::string out;
  append_sat_number(out, value);
  return out;
}

void fmt_sat_value(const AcisToken& token, std::string& out) {
  std::visit(
      [&](const auto& v) {
        using Kind = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<Kind, AcisToken::Word> || std::is_same_v<Kind, AcisToken::Keyword>) {
          out += v.text;
        } else if constexpr (std::is_same_v<Kind, AcisToken::Pointer>) {
          out += '$';
          append_integer(out, v.index);
        } else if constexpr (std::is_same_v<Kind, AcisToken::Integer>) {
          append_integer(out, v.value);
        } else if constexpr (std::is_same_v<Kind, AcisToken::True>) {
          out += "TRUE";
        } else if constexpr (std::is_same_v<Kind, AcisToken::False>) {
          out += "FALSE";
        } else if constexpr (std::is_same_v<Kind, AcisToken::Terminator>) {
          out += '#';
        } else if constexpr (std::is_same_v<Kind, AcisToken::Raw>) {
          fmt_raw(token, v, out);
        } else {
          append_token(out, token, true);  // Double, Text, Position
        }
      },
      token.value);
}

std::optional<std::span<const uint8_t>> sab_text_payload(uint8_t tag, std::span<const uint8_t> bytes) {
  std::size_t prefix = 0;
  switch (tag) {
    case 7:
    case 13:
    case 14:
      prefix = 1;
      break;
    case 8:
      prefix = 2;
      break;
    case 9:
    case 18:
      prefix = 4;
      break;
    default:
      return std::nullopt;
  }
  // A value of exactly the prefix length gives an empty text, not none. The result is a view into
  // `bytes` and lives no longer than they do.
  if (bytes.size() < prefix) return std::nullopt;
  return bytes.subspan(prefix);
}

std::string write_sat(const AcisModel& model) {
  const bool is_new = model.major >= 7;
  std::string out;
  // Version 7.0.1 becomes 701. Widening each part first keeps the products from overflowing a
  // narrower type.
  const uint64_t version = uint64_t{model.major} * 100 + uint64_t{model.minor} * 10 + uint64_t{model.patch};
  append_unsigned(out, version);
  out += ' ';
  append_unsigned(out, is_new ? 0 : model.record_count);
  out += ' ';
  append_unsigned(out, model.body_count);
  out += ' ';
  out += model.header_flag ? '1' : '0';
  out += '\n';

  append_counted(out, model.product, is_new);
  out += ' ';
  append_counted(out, model.acis_version, is_new);
  out += ' ';
  append_counted(out, model.date, is_new);
  out += '\n';

  append_sat_number(out, model.unit_values.first);
  out += ' ';
  append_sat_number(out, model.unit_values.second);
  if (model.unit_values.third) {
    out += ' ';
    append_sat_number(out, *model.unit_values.third);
  }
  out += '\n';

  for (const AcisRecord& record : model.records) {
    out += record.name;
    out += " $";
    append_integer(out, record.attribute);
    if (is_new) {
      out += ' ';
      append_integer(out, record.id);
    }
    const SkippedTokens skips = is_new ? SkippedTokens{} : old_layout_skips(record);
    for (std::size_t i = 0; i < record.tokens.size(); ++i) {
      // Skipping before the space is written keeps a left-out token from leaving a double blank.
      if (skips.contains(i)) continue;
      out += ' ';
      append_token(out, record.tokens[i], is_new);
    }
    out += " #\n";
  }
  out += "End-of-ACIS-data\n";
  return out;
}

std::string normalize_sat_text(std::string_view text) {
  std::string out;
  // The output can exceed the input by one byte at most, the line feed given to an unterminated
  // last line.
  out.reserve(text.size() + 1);
  // The texts of the product line, whatever the version, are read by their counts: line breaks and
  // end markers in them are text, and they are kept byte for byte. So are the counted strings of
  // the records of version 7 and later, found as the reader finds them.
  const std::optional<SatLayout> layout = sat_layout(text);
  const bool counted_strings = layout && layout->counted_strings;
  const std::size_t records = layout ? layout->records : text.size();
  const std::string_view read = text.substr(0, layout ? layout->end : text.size());
  acis_text::CountedStringScan scan;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::string_view rest = text.substr(pos);
    if (rest.starts_with(kEndAcis) || rest.starts_with(kEndAsm)) break;
    // The line runs to the first line feed outside the texts it holds.
    std::size_t end = pos;
    std::size_t counted_end = pos;
    // On the product line the search for a line feed starts behind the counted texts, so breaks
    // inside them do not end the line.
    if (layout && pos == layout->product_begin) end = counted_end = layout->product_texts_end;
    while (end < text.size() && text[end] != '\n') {
      if (counted_strings && end >= records && end < read.size()) {
        if (const std::optional<acis_text::CountedString> counted = scan.at(read, end)) {
          // When the counted string has no known end, the search goes on from the start of its
          // text as ordinary characters, and counted_end stays where it was.
          end = counted->end != std::string_view::npos ? counted->end : counted->text;
          counted_end = counted->end != std::string_view::npos ? end : counted_end;
          continue;
        }
      }
      ++end;
    }
    std::string_view line = text.substr(pos, end - pos);
    // A '\r' is dropped only when a line feed follows it and it lies outside counted text. If a
    // counted text itself ends in '\r', end equals counted_end and the byte stays, as its count
    // includes it.
    if (end < text.size() && end > counted_end && line.ends_with('\r')) line.remove_suffix(1);
    out.append(line);
    out += '\n';
    pos = end < text.size() ? end + 1 : end;
  }
  return out;
}

}  // namespace korvidan
