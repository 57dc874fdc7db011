#pragma once
// The numbers that a token carries, as the transform record and the model queries read them:
// reals, integers, positions, the SAB floats and points, and the numbers written in texts.

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "korvidan/acis/acis_model.h"
#include "korvidan/acis/acis_text.h"
#include "korvidan/acis/sat_writer.h"

namespace korvidan::acis_numbers {

inline double read_f64_le(std::span<const uint8_t> b) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | b[static_cast<std::size_t>(i)];
  return std::bit_cast<double>(bits);
}

inline float read_f32_le(std::span<const uint8_t> b) {
  uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = (bits << 8) | b[static_cast<std::size_t>(i)];
  return std::bit_cast<float>(bits);
}

// Feeds the numbers of whitespace-separated words to `sink` until a word is not a number or the
// sink answers false. Returns false when the sink asked to stop.
template <class Sink>
bool for_each_text_number(std::string_view text, Sink& sink) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && (text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\f' ||
                                 text[pos] == '\r' || text[pos] == ' '))
      ++pos;
    const std::size_t start = pos;
    while (pos < text.size() && !(text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\f' ||
                                  text[pos] == '\r' || text[pos] == ' '))
      ++pos;
    if (pos == start) break;
    const std::optional<double> value = acis_text::parse_f64(text.substr(start, pos - start));
    if (!value) return true;
    if (!sink(*value)) return false;
  }
  return true;
}

// Feeds every number of one token to `sink` (a callable taking a double and answering whether to
// go on). Pointers, logicals, words and SAB integers carry none. Returns false when the sink asked
// to stop.
template <class Sink>
bool for_each_token_number(const AcisToken& token, Sink& sink) {
  if (const auto* d = token.get_if<AcisToken::Double>()) return sink(d->value);
  if (const auto* i = token.get_if<AcisToken::Integer>()) return sink(static_cast<double>(i->value));
  if (const auto* p = token.get_if<AcisToken::Position>()) {
    for (double v : p->values)
      if (!sink(v)) return false;
    return true;
  }
  if (const auto* t = token.get_if<AcisToken::Text>()) return for_each_text_number(t->text, sink);
  const auto* raw = token.get_if<AcisToken::Raw>();
  if (!raw) return true;
  const std::span<const uint8_t> b(raw->bytes);
  switch (raw->tag) {
    case 5:
      return b.size() == 4 ? sink(static_cast<double>(read_f32_le(b))) : true;
    case 6:
      return b.size() == 8 ? sink(read_f64_le(b)) : true;
    case 19:
    case 20:
      if (b.size() != 24) return true;
      for (std::size_t k = 0; k < 3; ++k)
        if (!sink(read_f64_le(b.subspan(8 * k, 8)))) return false;
      return true;
    case 22:
      if (b.size() != 16) return true;
      for (std::size_t k = 0; k < 2; ++k)
        if (!sink(read_f64_le(b.subspan(8 * k, 8)))) return false;
      return true;
    default:
      break;
  }
  if (const std::optional<std::span<const uint8_t>> text = sab_text_payload(raw->tag, b)) {
    if (!acis_text::is_valid_utf8(*text)) return true;
    return for_each_text_number(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()),
                                sink);
  }
  return true;
}

}  // namespace korvidan::acis_numbers
