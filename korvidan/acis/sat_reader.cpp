#include "korvidan/acis/sat_reader.h"

#include <array>
#include <cstdlib>

#include "korvidan/acis/acis_text.h"

namespace korvidan {

namespace {

using acis_text::is_token_space;

// One line from `pos`: up to "\n" or the end, carriage returns at its end dropped. `pos` moves
// past the line feed.
std::string_view take_line(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  std::size_t end = text.find('\n', start);
  if (end == std::string_view::npos) {
    end = text.size();
    pos = end;
  } else {
    pos = end + 1;
  }
  std::string_view line = text.substr(start, end - start);
  while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

void skip_token_space(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && is_token_space(text[pos])) ++pos;
}

std::string_view token_word(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  while (pos < text.size() && !is_token_space(text[pos])) ++pos;
  return text.substr(start, pos - start);
}

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

int32_t low_32_bits(int64_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// The blank that ends a count: exactly one space or tab, which the writer puts between a count and
// its text; any further blank is the text's own.
std::size_t after_count_blank(std::string_view text, std::size_t p) {
  return p < text.size() && (text[p] == ' ' || text[p] == '\t') ? p + 1 : p;
}

// The end of the line that holds `pos`: the position of its line feed, or the end of the text.
std::size_t line_end_at(std::string_view text, std::size_t pos) {
  const std::size_t end = text.find('\n', pos);
  return end == std::string_view::npos ? text.size() : end;
}

// One counted text of the product line, from `pos` in `text` (the text from the product line on).
// The count is taken as written: a text that holds a line break runs on over it, as the writer
// wrote it, when the count fits the text and ends where a blank or a line end follows. A count that
// runs past its line otherwise keeps the rest of the line. `pos` stays where the reading stopped
// when a text cannot be read.
std::optional<std::string> read_counted_text(std::string_view text, std::size_t& pos, bool with_at) {
  const std::size_t line_end = line_end_at(text, pos);
  std::size_t p = pos;
  while (p < line_end && (text[p] == '\t' || text[p] == ' ')) ++p;
  if (with_at) {
    if (p >= line_end || text[p] != '@') {
      pos = p;
      return std::nullopt;
    }
    ++p;
  }
  const std::size_t digits_start = p;
  while (p < line_end && is_ascii_digit(text[p])) ++p;
  const std::optional<uint64_t> count = acis_text::parse_u64(text.substr(digits_start, p - digits_start));
  if (!count) {
    pos = p;
    return std::nullopt;
  }
  p = after_count_blank(text.substr(0, line_end), p);
  const bool fits_line = *count <= line_end - p;
  const bool runs_on =
      !fits_line && *count <= text.size() - p &&
      (*count == text.size() - p || is_token_space(text[p + static_cast<std::size_t>(*count)]));
  if (!fits_line && !runs_on) {
    // The writer's count runs past the line: keep what is there.
    pos = line_end;
    return std::string(acis_text::trim(text.substr(p, line_end - p)));
  }
  const std::string_view counted = text.substr(p, static_cast<std::size_t>(*count));
  if (!acis_text::is_valid_utf8(counted)) {
    pos = p;
    return std::nullopt;
  }
  pos = p + counted.size();
  return std::string(counted);
}

// Reads the product line from `pos` (its start) and moves `pos` past its line end. Returns where
// the reading of its texts stopped: up to there the line is read by counts, so a line break or an
// end marker there may be text.
std::size_t read_product_line(std::string_view text, std::size_t& pos, AcisModel& model) {
  const bool with_at = acis_text::trim_start(text.substr(pos, line_end_at(text, pos) - pos)).starts_with('@');
  if (std::optional<std::string> t = read_counted_text(text, pos, with_at)) model.product = std::move(*t);
  if (std::optional<std::string> t = read_counted_text(text, pos, with_at))
    model.acis_version = std::move(*t);
  if (std::optional<std::string> t = read_counted_text(text, pos, with_at)) {
    model.date = std::move(*t);
  } else {
    std::string_view rest = text.substr(pos, line_end_at(text, pos) - pos);
    while (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
    model.date = std::string(acis_text::trim(rest));
  }
  const std::size_t texts_end = pos;
  const std::size_t end = line_end_at(text, pos);
  pos = end < text.size() ? end + 1 : end;
  return texts_end;
}

void read_units_line(std::string_view line, AcisModel& model) {
  std::size_t pos = 0;
  const std::string_view w1 = acis_text::next_word(line, pos);
  const std::string_view w2 = acis_text::next_word(line, pos);
  const std::string_view w3 = acis_text::next_word(line, pos);
  model.unit_values.first = acis_text::parse_f64(w1).value_or(1e-6);
  model.unit_values.second = acis_text::parse_f64(w2).value_or(1e-6);
  model.unit_values.third = w3.empty() ? std::nullopt : acis_text::parse_f64(w3);
}

// Whether a piece of the body (text between two "#") opens a record of its own. A piece that does
// not is the rest of the previous record whose counted string held a "#".
bool starts_record(std::string_view piece) {
  std::string_view p = acis_text::trim_start(piece);
  if (p.empty() || p.starts_with("End-of-")) return true;
  if (p.front() == '-') {
    std::size_t i = 1;
    while (i < p.size() && is_ascii_digit(p[i])) ++i;
    if (i > 1) {
      const std::size_t space = acis_text::space_length_at(p, i);
      if (space > 0) p = p.substr(i + space);
    }
  }
  std::size_t pos = 0;
  const std::string_view name = acis_text::next_word(p, pos);
  if (name.empty() || !is_ascii_letter(name.front())) return false;
  for (char c : name)
    if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '_' && c != '-') return false;
  const std::string_view second = acis_text::next_word(p, pos);
  if (second.empty()) return false;
  return second.front() == '$' || acis_text::parse_i64(second).has_value();
}

// The first position from `pos` on, outside the counted strings of version 7 and later ("@", the
// length, a blank, then that many bytes, which may hold anything), at which `stop` holds, or npos.
// A count that runs past the text counts nothing: that string is searched as other text.
template <class Stop>
std::size_t find_outside_counted_strings(std::string_view text, std::size_t pos, bool counted_strings,
                                         Stop stop) {
  acis_text::CountedStringScan scan;
  while (pos < text.size()) {
    if (stop(text.substr(pos))) return pos;
    if (counted_strings) {
      if (const std::optional<acis_text::CountedString> counted = scan.at(text, pos)) {
        pos = counted->end != std::string_view::npos ? counted->end : counted->text;
        continue;
      }
    }
    ++pos;
  }
  return std::string_view::npos;
}

// The position of the "#" that ends the record text starting at `pos` (a token boundary), or npos:
// the first "#" outside the counted strings, whose texts may hold "#"; a string whose count runs
// past the text ends at the next "#", as its record does.
std::size_t find_record_end(std::string_view body, std::size_t pos, bool counted_strings) {
  return find_outside_counted_strings(body, pos, counted_strings,
                                      [](std::string_view rest) { return rest.front() == '#'; });
}

// The records' part of a SAT text with its line breaks removed: they carry no meaning between
// tokens, and a record may run over several lines. The counted strings of version 7 and later ("@",
// the count, one blank, then that many bytes) are kept as written, line breaks and all, so that a
// text holding one reads back whole.
std::string sat_body(std::string_view text, bool counted_strings) {
  std::string body;
  body.reserve(text.size());
  acis_text::CountedStringScan scan;
  const auto without_line_breaks = [&](std::size_t from, std::size_t to) {
    for (std::size_t p = from; p < to; ++p) {
      if (text[p] != '\n' && text[p] != '\r') body.push_back(text[p]);
    }
  };
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::optional<acis_text::CountedString> counted =
        counted_strings ? scan.at(text, pos) : std::nullopt;
    if (!counted) {
      without_line_breaks(pos, pos + 1);
      ++pos;
      continue;
    }
    // "@", blanks, the count's digits and the blank after them, line breaks dropped as elsewhere.
    without_line_breaks(pos, counted->text);
    pos = counted->text;
    if (counted->end != std::string_view::npos) {
      body.append(text.substr(pos, counted->end - pos));
      pos = counted->end;
    }
  }
  return body;
}

// The position of the first end marker inside a record text, or npos. A counted string is taken
// whole by its count first: a text that holds a marker does not end the model.
std::size_t find_end_marker(std::string_view text, bool counted_strings) {
  return find_outside_counted_strings(text, 0, counted_strings, [](std::string_view rest) {
    return rest.starts_with(kEndAcis) || rest.starts_with(kEndAsm);
  });
}

}  // namespace

std::optional<AcisToken> next_sat_token(SatTokenCursor& cursor) {
  const std::string_view text = cursor.text;
  std::size_t& pos = cursor.pos;
  skip_token_space(text, pos);
  if (pos >= text.size()) return std::nullopt;
  const char first = text[pos];
  if (first == '@' && cursor.counted_strings) {
    ++pos;
    skip_token_space(text, pos);
    const uint64_t count = acis_text::parse_u64(token_word(text, pos)).value_or(0);
    // One blank ends the count; the text may begin with blanks of its own.
    pos = after_count_blank(text, pos);
    if (count > text.size() - pos) {
      const std::string_view rest = acis_text::trim(text.substr(pos));
      pos = text.size();
      return AcisToken{AcisToken::Text{std::string(rest)}};
    }
    const std::size_t end = pos + static_cast<std::size_t>(count);
    // A count that ends inside a multi-byte character keeps the text up to that character.
    std::size_t cut = end;
    while (cut > pos && cut < text.size() && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
    AcisToken token{AcisToken::Text{std::string(text.substr(pos, cut - pos))}};
    pos = end;
    while (pos < text.size() && (static_cast<uint8_t>(text[pos]) & 0xC0) == 0x80) ++pos;  // the cut character
    return token;
  }
  if (first == '#') {
    ++pos;
    return AcisToken{AcisToken::Terminator{}};
  }
  if (first == '$') {
    ++pos;
    skip_token_space(text, pos);
    if (pos >= text.size()) return std::nullopt;
    return AcisToken{AcisToken::Pointer{acis_text::parse_i32(token_word(text, pos)).value_or(-1)}};
  }
  const std::string_view word = token_word(text, pos);
  if (const std::optional<int64_t> i = acis_text::parse_i64(word)) return AcisToken{AcisToken::Integer{*i}};
  if (const std::optional<double> d = acis_text::parse_f64(word)) return AcisToken{AcisToken::Double{*d}};
  if (word == "T") return AcisToken{AcisToken::True{}};
  if (word == "F") return AcisToken{AcisToken::False{}};
  std::string lower = ascii_lower(word);
  if (lower == "true") return AcisToken{AcisToken::True{}};
  if (lower == "false") return AcisToken{AcisToken::False{}};
  static constexpr std::array<std::string_view, 7> kKeywords = {"in",      "out",     "single",  "double",
                                                                "forward", "unknown", "reversed"};
  for (std::string_view k : kKeywords)
    if (lower == k) return AcisToken{AcisToken::Keyword{std::move(lower)}};
  return AcisToken{AcisToken::Word{std::string(word)}};
}

uint8_t upgrade_pre7_tokens(std::string_view name, std::vector<AcisToken>& tokens) {
  static constexpr std::array<std::string_view, 13> kPointerFirst = {
      "body",   "wire",   "face",   "loop",    "edge",     "point",    "curve",
      "vertex", "coedge", "pcurve", "surface", "subshell", "transform"};
  const std::string_view base = acis_base_type(name);
  const std::size_t before = tokens.size();
  std::size_t at = 0;
  if (base == "lump") {
    at = before == 0 ? 0 : 1;
  } else if (base == "shell") {
    at = before < 2 ? before : 2;
  } else {
    bool known = false;
    for (std::string_view k : kPointerFirst) known = known || base == k;
    if (!known) return 0;
  }
  tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(at), AcisToken{AcisToken::Pointer{-1}});
  if (base != "edge" || before <= 1) return 0;
  if (!tokens[1].is<AcisToken::Pointer>() || !tokens[2].is<AcisToken::Pointer>()) return 0;
  // Between the two vertex pointers and after the end vertex: the start and end parameters.
  tokens.insert(tokens.begin() + 2, AcisToken{AcisToken::Double{0.0}});
  if (tokens.size() <= 4) return 1;
  tokens.insert(tokens.begin() + 4, AcisToken{AcisToken::Double{0.0}});
  return 2;
}

std::expected<AcisRecord, SatError> parse_sat_record(std::string_view text, uint32_t major,
                                                     uint32_t& counter) {
  const bool v7 = major >= 7;
  AcisRecord record;
  std::size_t pos = 0;
  std::string_view word = acis_text::next_word(text, pos);
  bool numbered = v7 && !word.empty() && word.front() == '-';
  for (std::size_t i = 1; numbered && i < word.size(); ++i) numbered = is_ascii_digit(word[i]);
  if (numbered) {
    const std::optional<int32_t> number = acis_text::parse_i32(word);
    record.index = number ? static_cast<uint32_t>(std::llabs(static_cast<long long>(*number))) : counter;
    counter = record.index + 1;
    word = acis_text::next_word(text, pos);
  } else {
    record.index = counter;
    counter = counter + 1;
  }
  if (word.empty()) {
    return std::unexpected(SatError{SatError::Kind::Record, "missing entity type in: " + std::string(text)});
  }
  record.name = std::string(word);

  SatTokenCursor cursor{text, pos, v7};
  if (std::optional<AcisToken> attribute = next_sat_token(cursor)) {
    if (const auto* p = attribute->get_if<AcisToken::Pointer>()) {
      record.attribute = p->index;
    } else if (const auto* n = attribute->get_if<AcisToken::Integer>()) {
      record.attribute = low_32_bits(n->value);
    }
  }
  if (v7) {
    std::size_t peek = cursor.pos;
    skip_token_space(text, peek);
    const std::string_view next = token_word(text, peek);
    if (!next.empty() && next.front() != '#' && next.front() != '$' && next.front() != '@') {
      if (const std::optional<int64_t> id = acis_text::parse_i64(next)) {
        record.id = low_32_bits(*id);
        cursor.pos = peek;
      }
    }
  }
  while (std::optional<AcisToken> token = next_sat_token(cursor)) {
    if (token->is<AcisToken::Terminator>()) break;
    record.tokens.push_back(std::move(*token));
  }
  if (!v7) record.inserted_edge_parameters = upgrade_pre7_tokens(record.name, record.tokens);
  return record;
}

namespace {

// Where the lines before the records lie in a text trimmed at both ends, as they were read.
struct Preamble {
  std::size_t product_begin = 0;  // the product line's texts (an empty range without that line)
  std::size_t product_texts_end = 0;
  std::size_t records = 0;  // where the records begin
  std::optional<SatError> error;
};

// Reads the header, product and units lines of `text`, trimmed at both ends, into `model`.
Preamble read_preamble(std::string_view text, AcisModel& model) {
  Preamble out;
  std::size_t pos = 0;
  const std::string_view header = take_line(text, pos);
  std::size_t word_pos = 0;
  const std::string_view version_word = acis_text::next_word(header, word_pos);
  if (version_word.empty()) {
    out.error = SatError{SatError::Kind::Header, "empty header line"};
    return out;
  }
  const std::optional<uint32_t> version = acis_text::parse_u32(version_word);
  if (!version) {
    out.error = SatError{SatError::Kind::Header, "invalid version: " + std::string(version_word)};
    return out;
  }
  set_acis_version(model, *version);
  acis_text::next_word(header, word_pos);  // the record count the writer states is not kept
  model.body_count = acis_text::parse_u64(acis_text::next_word(header, word_pos)).value_or(0);
  model.header_flag = acis_text::parse_u32(acis_text::next_word(header, word_pos)).value_or(0) != 0;

  // A line holding "$" that opens a record is already a record: such files have no product or
  // units line. A product line begins with a count, so a "$" in one of its texts leaves it one.
  std::size_t peek = pos;
  const std::string_view next_line = pos < text.size() ? take_line(text, peek) : std::string_view{};
  const bool has_product_line =
      pos < text.size() && (next_line.find('$') == std::string_view::npos || !starts_record(next_line));
  out.product_begin = out.product_texts_end = pos;
  if (has_product_line) {
    out.product_texts_end = read_product_line(text, pos, model);
    if (pos >= text.size()) {
      out.error = SatError{SatError::Kind::UnitsLine, "missing"};
    } else {
      read_units_line(take_line(text, pos), model);
    }
  } else {
    model.unit_values = AcisUnitValues{1e-6, 1e-10, std::nullopt};
  }
  out.records = pos;
  return out;
}

}  // namespace

std::optional<SatLayout> sat_layout(std::string_view input) {
  const std::string_view text = acis_text::trim(input);
  if (text.empty()) return std::nullopt;
  AcisModel model;
  const Preamble preamble = read_preamble(text, model);
  if (preamble.error && preamble.error->kind == SatError::Kind::Header) return std::nullopt;
  const auto lead = static_cast<std::size_t>(text.data() - input.data());
  return SatLayout{lead + preamble.product_begin, lead + preamble.product_texts_end, lead + preamble.records,
                   lead + text.size(), model.major >= 7};
}

std::expected<AcisModel, SatError> parse_sat(std::string_view input) {
  const std::string_view text = acis_text::trim(input);
  if (text.empty()) return std::unexpected(SatError{SatError::Kind::EmptyInput, {}});

  AcisModel model;
  Preamble preamble = read_preamble(text, model);
  if (preamble.error) return std::unexpected(std::move(*preamble.error));
  const std::size_t pos = preamble.records;

  const std::string body = sat_body(text.substr(pos), model.major >= 7);

  uint32_t counter = 0;
  bool ended = false;
  // Returns false once an end marker has ended the model.
  auto read_record_text = [&](std::string_view record_text) {
    // Trimmed at its start only: a counted string at its end may close with blanks of its own.
    std::string_view t = acis_text::trim_start(record_text);
    if (acis_text::trim(t).empty()) return true;
    if (t.starts_with(kEndAcis) || t.starts_with(kEndAsm)) return false;
    bool last = false;
    if (const std::size_t marker = find_end_marker(t, model.major >= 7); marker != std::string_view::npos) {
      t = acis_text::trim(t.substr(0, marker));
      last = true;
      if (t.empty()) return false;
    }
    if (std::expected<AcisRecord, SatError> record = parse_sat_record(t, model.major, counter)) {
      model.records.push_back(std::move(*record));
    }
    return !last;
  };

  // Record texts are contiguous ranges of the body: a piece that does not open a record extends
  // the previous one through the "#" between them (older models write strings without "@").
  const std::string_view all(body);
  const bool counted_strings = model.major >= 7;
  std::size_t current_start = std::string_view::npos;
  std::size_t current_end = 0;
  std::size_t start = 0;
  while (!ended) {
    const std::size_t hash = find_record_end(all, start, counted_strings);
    const std::size_t end = hash == std::string_view::npos ? all.size() : hash;
    const std::string_view piece = all.substr(start, end - start);
    if (current_start == std::string_view::npos || starts_record(piece)) {
      if (current_start != std::string_view::npos) {
        ended = !read_record_text(all.substr(current_start, current_end - current_start));
      }
      current_start = start;
    }
    current_end = end;
    if (hash == std::string_view::npos) break;
    start = hash + 1;
  }
  if (!ended && current_start != std::string_view::npos) {
    read_record_text(all.substr(current_start, current_end - current_start));
  }
  model.record_count = model.records.size();
  return model;
}

}  // namespace korvidan
