/*
 * Decodes SAB bytes into a model, front to back, with one running offset. parse_sab checks the
 * signature, reads the untagged header integers, the tagged texts and unit numbers, and then reads
 * records until an end marker or the end of the input. Values keep their raw bytes unless they are
 * pointers or logicals. Only when all records are read does a second pass apply the fix-up for old
 * versions and turn logicals into the words SAT uses. The first error ends the parse, and no
 * partial model is returned.
 */
#include "korvidan/acis/sab_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "korvidan/acis/acis_numbers.h"
#include "korvidan/acis/acis_text.h"
#include "korvidan/acis/sat_reader.h"
#include "korvidan/support/byte_cursor.h"

namespace korvidan {

namespace {

constexpr std::string_view kAcisSignature = "ACIS BinaryFile";
constexpr std::string_view kAsmSignature = "ASM BinaryFile";

constexpr uint8_t kTagName = 13;
constexpr uint8_t kTagNamePart = 14;
constexpr uint8_t kTagPointer = 12;
constexpr uint8_t kTagInt32 = 4;
constexpr uint8_t kTagDouble = 6;
constexpr uint8_t kTagRecordEnd = 17;

// Truncation carries no position; of the three errors built here, only an unexpected tag reports
// its offset.
std::unexpected<SabError> truncated() {
  return std::unexpected(SabError{SabError::Kind::Truncated, 0, 0});
}
std::unexpected<SabError> unexpected_tag(uint8_t tag, uint64_t offset) {
  return std::unexpected(SabError{SabError::Kind::UnexpectedTag, tag, offset});
}
std::unexpected<SabError> invalid_text() {
  return std::unexpected(SabError{SabError::Kind::InvalidText, 0, 0});
}

// Makes no bounds check, so callers test the range with fits_at first. It works from the highest
// byte down: the bytes 02 01 with width 2 give 1 * 256 + 2 = 258.
uint64_t read_le(std::span<const uint8_t> bytes, uint64_t offset, unsigned width) {
  uint64_t value = 0;
  for (unsigned i = width; i-- > 0;) value = (value << 8) | bytes[static_cast<std::size_t>(offset + i)];
  return value;
}

std::expected<int32_t, SabError> read_i32(std::span<const uint8_t> bytes, uint64_t& offset) {
  if (!fits_at(bytes, offset, 4)) return truncated();
  const auto v = static_cast<int32_t>(static_cast<uint32_t>(read_le(bytes, offset, 4)));
  offset += 4;
  return v;
}

// A name part: tag 13 or 14, a 1-byte length, UTF-8 text. `offset` stands after the tag.
std::expected<std::string_view, SabError> read_name_part(std::span<const uint8_t> bytes, uint64_t& offset) {
  if (!fits_at(bytes, offset, 1)) return truncated();
  const uint64_t n = bytes[static_cast<std::size_t>(offset)];
  ++offset;
  if (!fits_at(bytes, offset, n)) return truncated();
  const std::span<const uint8_t> text =
      bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(n));
  if (!acis_text::is_valid_utf8(text)) return invalid_text();
  offset += n;
  // The view points into the input bytes, so it must be copied if it is to outlive them;
  // read_sab_record appends it to the name.
  return std::string_view(reinterpret_cast<const char*>(text.data()), text.size());
}

// A result of 0 means that the tag holds no text, and read_value relies on that to go on to the
// fixed-size tags. Name tags 13 and 14 count as text because they may also turn up among a
// record's values.
unsigned text_length_width(uint8_t tag) {
  switch (tag) {
    case 7:
    case 13:
    case 14:
      return 1;
    case 8:
      return 2;
    case 9:
    case 18:
      return 4;
    default:
      return 0;
  }
}

// The payload width of the fixed-size value tags; 0 for the others.
unsigned fixed_width(uint8_t tag) {
  switch (tag) {
    case 2:
      return 1;
    case 3:
      return 2;
    case 4:
    case 5:
    case 21:
      return 4;
    case 6:
    case 23:
      return 8;
    case 19:
    case 20:
      return 24;
    case 22:
      return 16;
    default:
      return 0;
  }
}

// Reads the payload of a tag that the caller has already stepped over; `tag_offset` serves only to
// report the error. Tag 17 is no value here, so the caller must handle the record end first.
std::expected<AcisToken, SabError> read_value(std::span<const uint8_t> bytes, uint64_t& offset, uint8_t tag,
                                              uint64_t tag_offset) {
  switch (tag) {
    case 10:
      return AcisToken{AcisToken::False{}};
    case 11:
      return AcisToken{AcisToken::True{}};
    case kTagPointer: {
      const std::expected<int32_t, SabError> index = read_i32(bytes, offset);
      if (!index) return std::unexpected(index.error());
      return AcisToken{AcisToken::Pointer{*index}};
    }
    case 15:
    case 16:
      // These two tags have no payload, so the offset stays where it is.
      return AcisToken{AcisToken::Raw{tag, {}}};
    default:
      break;
  }
  if (const unsigned width = text_length_width(tag)) {
    std::expected<std::vector<uint8_t>, SabError> text = read_sab_length_prefixed(bytes, offset, width);
    if (!text) return std::unexpected(text.error());
    return AcisToken{AcisToken::Raw{tag, std::move(*text)}};
  }
  if (const unsigned width = fixed_width(tag)) {
    if (!fits_at(bytes, offset, width)) return truncated();
    const auto* first = bytes.data() + static_cast<std::size_t>(offset);
    offset += width;
    return AcisToken{AcisToken::Raw{tag, std::vector<uint8_t>(first, first + width)}};
  }
  return unexpected_tag(tag, tag_offset);
}

bool is_end_marker(std::string_view name) {
  return name == kEndAcis || name == kEndAsm;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.ends_with(suffix);
}

// Replaces one logical token by a keyword; `when_true` and `when_false` are the two words.
void to_keyword(AcisToken& token, std::string_view when_true, std::string_view when_false) {
  // The token is tested before it is overwritten. Anything but True yields the false word, so
  // callers check is_logical first or a pointer would turn into a keyword.
  token = AcisToken{AcisToken::Keyword{std::string(token.is<AcisToken::True>() ? when_true : when_false)}};
}

bool is_logical(const AcisToken& t) {
  return t.is<AcisToken::True>() || t.is<AcisToken::False>();
}

}  // namespace

std::expected<uint32_t, SabError> read_sab_int32(std::span<const uint8_t> bytes, uint64_t& offset) {
  if (!fits_at(bytes, offset, 4)) return truncated();
  const auto v = static_cast<uint32_t>(read_le(bytes, offset, 4));
  offset += 4;
  return v;
}

std::expected<double, SabError> read_sab_double(std::span<const uint8_t> bytes, uint64_t& offset) {
  // Input that ends where a tag should stand is reported as unexpected tag 0, not as truncation;
  // read_sab_text and read_sab_record do the same.
  if (!fits_at(bytes, offset, 1)) return unexpected_tag(0, offset);
  const uint8_t tag = bytes[static_cast<std::size_t>(offset)];
  if (tag != kTagDouble) return unexpected_tag(tag, offset);
  ++offset;
  if (!fits_at(bytes, offset, 8)) return truncated();
  const double v = acis_numbers::read_f64_le(bytes.subspan(static_cast<std::size_t>(offset), 8));
  offset += 8;
  return v;
}

// The result keeps the length field in front of the text, so a Raw token holds all bytes after its
// tag. With width 1, the bytes 03 61 62 63 come back as all four and the offset moves by 4.
std::expected<std::vector<uint8_t>, SabError> read_sab_length_prefixed(std::span<const uint8_t> bytes,
                                                                       uint64_t& offset, unsigned width) {
  if (!fits_at(bytes, offset, width)) return truncated();
  const uint64_t n = read_le(bytes, offset, width);
  if (!fits_at(bytes, offset + width, n)) return truncated();  // checked before anything is allocated
  const auto* first = bytes.data() + static_cast<std::size_t>(offset);
  const uint64_t total = width + n;
  offset += total;
  return std::vector<uint8_t>(first, first + static_cast<std::size_t>(total));
}

std::expected<std::string, SabError> read_sab_text(std::span<const uint8_t> bytes, uint64_t& offset) {
  if (!fits_at(bytes, offset, 1)) return unexpected_tag(0, offset);
  const uint64_t tag_offset = offset;
  const uint8_t tag = bytes[static_cast<std::size_t>(offset)];
  // Name tags are refused here although text_length_width knows them. Unlike
  // read_sab_length_prefixed, this function returns the text without its length and insists on
  // valid UTF-8.
  if (tag != 7 && tag != 8 && tag != 9 && tag != 18) return unexpected_tag(tag, tag_offset);
  ++offset;
  const unsigned width = text_length_width(tag);
  if (!fits_at(bytes, offset, width)) return truncated();
  const uint64_t n = read_le(bytes, offset, width);
  offset += width;
  if (!fits_at(bytes, offset, n)) return truncated();
  const std::span<const uint8_t> text =
      bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(n));
  if (!acis_text::is_valid_utf8(text)) return invalid_text();
  offset += n;
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// Takes the offset by value and reports the next position in the result, so a failed read leaves
// the caller's offset alone.
std::expected<SabRecordRead, SabError> read_sab_record(std::span<const uint8_t> bytes, uint64_t offset,
                                                       uint32_t ordinal) {
  SabRecordRead out;
  AcisRecord& record = out.record;
  record.index = ordinal;
  // Name parts: any number of tag 14, then one tag 13, joined with "-".
  for (bool first_part = true;; first_part = false) {
    if (!fits_at(bytes, offset, 1)) return unexpected_tag(0, offset);
    const uint8_t tag = bytes[static_cast<std::size_t>(offset)];
    if (tag != kTagName && tag != kTagNamePart) return unexpected_tag(tag, offset);
    ++offset;
    const std::expected<std::string_view, SabError> part = read_name_part(bytes, offset);
    if (!part) return std::unexpected(part.error());
    // Tag 14 "cone" followed by tag 13 "surface" gives "cone-surface".
    if (!first_part) record.name += '-';
    record.name.append(*part);
    if (tag == kTagName) break;
  }
  // An end marker is a bare name with no record-end tag; reading on would take the bytes after the
  // model for values.
  if (is_end_marker(record.name)) {
    out.next = offset;
    return out;
  }
  // A pointer straight after the name becomes the attribute and does not appear among the tokens.
  // Without one the attribute stays -1.
  if (fits_at(bytes, offset, 1) && bytes[static_cast<std::size_t>(offset)] == kTagPointer) {
    ++offset;
    const std::expected<int32_t, SabError> attribute = read_i32(bytes, offset);
    if (!attribute) return std::unexpected(attribute.error());
    record.attribute = *attribute;
  }
  // Recognised by its tag and place, not by the version: a 4-byte integer here is the identifier,
  // while a later one stays a Raw token.
  if (fits_at(bytes, offset, 1) && bytes[static_cast<std::size_t>(offset)] == kTagInt32) {
    ++offset;
    const std::expected<int32_t, SabError> id = read_i32(bytes, offset);
    if (!id) return std::unexpected(id.error());
    record.id = *id;
  }
  // Only tag 17 closes a record early, so a name tag met here is read as a value. Input that
  // simply stops also closes the record, without an error.
  while (fits_at(bytes, offset, 1)) {
    const uint64_t tag_offset = offset;
    const uint8_t tag = bytes[static_cast<std::size_t>(offset)];
    ++offset;
    if (tag == kTagRecordEnd) break;
    if (tag < 2 || tag > 23) return unexpected_tag(tag, tag_offset);
    std::expected<AcisToken, SabError> token = read_value(bytes, offset, tag, tag_offset);
    if (!token) return std::unexpected(token.error());
    record.tokens.push_back(std::move(*token));
  }
  out.next = offset;
  return out;
}

std::expected<SabParse, SabError> parse_sab(std::span<const uint8_t> bytes) {
  const std::string_view head(reinterpret_cast<const char*>(bytes.data()),
                              std::min<std::size_t>(bytes.size(), 15));
  // The ACIS signature fills 15 bytes and the ASM one 14, with any byte accepted after it. A bare
  // 14-byte ASM signature passes this test but then fails as truncated at the version.
  const bool signed_ok =
      (bytes.size() >= 15 && (head.starts_with(kAcisSignature) || head.starts_with(kAsmSignature))) ||
      (bytes.size() == 14 && head == kAsmSignature);
  if (!signed_ok) return std::unexpected(SabError{SabError::Kind::BadSignature, 0, 0});
  uint64_t offset = std::min<uint64_t>(15, bytes.size());

  SabParse result;
  AcisModel& model = result.model;
  const std::expected<uint32_t, SabError> version = read_sab_int32(bytes, offset);
  if (!version) return std::unexpected(version.error());
  const std::expected<uint32_t, SabError> record_count = read_sab_int32(bytes, offset);
  if (!record_count) return std::unexpected(record_count.error());
  const std::expected<uint32_t, SabError> body_count = read_sab_int32(bytes, offset);
  if (!body_count) return std::unexpected(body_count.error());
  const std::expected<uint32_t, SabError> flag = read_sab_int32(bytes, offset);
  if (!flag) return std::unexpected(flag.error());
  set_acis_version(model, *version);
  model.record_count = *record_count;
  model.body_count = *body_count;
  model.header_flag = *flag != 0;

  for (std::string* text : {&model.product, &model.acis_version, &model.date}) {
    std::expected<std::string, SabError> t = read_sab_text(bytes, offset);
    if (!t) return std::unexpected(t.error());
    *text = std::move(*t);
  }
  const std::expected<double, SabError> first = read_sab_double(bytes, offset);
  if (!first) return std::unexpected(first.error());
  const std::expected<double, SabError> second = read_sab_double(bytes, offset);
  if (!second) return std::unexpected(second.error());
  model.unit_values = AcisUnitValues{*first, *second, std::nullopt};
  // Records open with tag 13 or 14, so a double tag here can only be a third unit number.
  if (fits_at(bytes, offset, 1) && bytes[static_cast<std::size_t>(offset)] == kTagDouble) {
    const std::expected<double, SabError> third = read_sab_double(bytes, offset);
    if (!third) return std::unexpected(third.error());
    model.unit_values.third = *third;
  }

  uint32_t ordinal = 0;
  while (fits_at(bytes, offset, 1)) {
    const uint8_t tag = bytes[static_cast<std::size_t>(offset)];
    if (tag != kTagName && tag != kTagNamePart) return unexpected_tag(tag, offset);
    std::expected<SabRecordRead, SabError> read = read_sab_record(bytes, offset, ordinal);
    if (!read) return std::unexpected(read.error());
    // Advanced before the end-marker test, so `consumed` includes the marker although it is not
    // stored as a record.
    offset = read->next;
    if (is_end_marker(read->record.name)) break;
    model.records.push_back(std::move(read->record));
    ++ordinal;
  }
  result.consumed = offset;

  for (AcisRecord& record : model.records) {
    // The fix-up sees the tokens while logicals are still True and False; the keywords are made
    // afterwards. The number read from the header is compared, so 699 is upgraded and 700 is not.
    if (*version < 700) record.inserted_edge_parameters = upgrade_pre7_tokens(record.name, record.tokens);
    convert_sab_logicals(record.name, record.tokens);
  }
  return result;
}

// SAB logicals do not say which words they stand for, so the choice follows from the record name
// and the logical's place. Topology is matched on the last part of the name, geometry on the full
// name. Tokens that are not logicals stay as they are.
void convert_sab_logicals(std::string_view name, std::vector<AcisToken>& tokens) {
  const std::string_view base = acis_base_type(name);
  std::size_t logical = 0;  // logicals met so far
  if (base == "coedge" || base == "edge") {
    for (AcisToken& t : tokens) {
      if (!is_logical(t)) continue;
      to_keyword(t, "forward", "reversed");
      // Only the first logical is the sense; later ones remain True or False.
      return;
    }
    return;
  }
  if (base == "face" && tokens.size() >= 2) {
    // A face ends with its sense and its sides; a double-sided face (sides false) then says whether
    // its outside lies out or in, a third logical.
    std::size_t last = tokens.size() - 1;
    // True, False, True at the end gives "forward", "double", "out". After a pointer, False, True
    // there is no third logical, so the pair reads "reversed", "single".
    if (tokens.size() >= 3 && is_logical(tokens[last - 2]) && tokens[last - 1].is<AcisToken::False>() &&
        is_logical(tokens[last])) {
      to_keyword(tokens[last], "out", "in");
      --last;
    }
    AcisToken& sense = tokens[last - 1];
    AcisToken& sides = tokens[last];
    if (is_logical(sense)) to_keyword(sense, "forward", "reversed");
    if (is_logical(sides)) to_keyword(sides, "single", "double");
    return;
  }
  if (name == "cone-surface") {
    for (AcisToken& t : tokens) {
      if (!is_logical(t)) continue;
      // The third logical is the sense and the others are range flags: true, true, false, true
      // become "I", "I", "reversed", "I".
      if (logical++ == 2) {
        to_keyword(t, "forward", "reversed");
      } else {
        to_keyword(t, "I", "F");
      }
    }
    return;
  }
  const bool surface = ends_with(name, "-surface");
  const bool plain_curve = name == "ellipse-curve" || name == "straight-curve";
  const bool curve = ends_with(name, "-curve");
  if (!surface && !curve) return;
  for (AcisToken& t : tokens) {
    if (!is_logical(t)) continue;
    // The first logical is the sense, except on ellipses and straight lines, where all are range
    // flags. On a "sphere-surface", false then true become "reverse_v" and "I"; on a
    // "straight-curve" they become "F" and "I".
    if (logical++ == 0 && !plain_curve) {
      if (surface) {
        to_keyword(t, "forward_v", "reverse_v");
      } else {
        to_keyword(t, "forward", "reversed");
      }
    } else {
      to_keyword(t, "I", "F");
    }
  }
}

}  // namespace korvidan
