/*
 * Reads whole numbers out of tokens, splits a version number, and gets or sets the placement held
 * in a model's "transform" record. Both transform methods work on the first record of that name
 * and use one number order: nine rotation values, three translation values, then the scale.
 * Setting may append a record, which also changes the body's pointer and the record count.
 */
#include "korvidan/acis/acis_model.h"

#include <algorithm>

#include "korvidan/acis/acis_numbers.h"

namespace korvidan {

namespace {

// Needs 1 to 8 bytes, which the size check in as_integer ensures. The last byte is the most
// significant: {0xFE, 0xFF} gives 0xFFFE, whose top bit is set, so the result is -2.
int64_t read_signed_le(const std::vector<uint8_t>& b) {
  uint64_t bits = 0;
  for (std::size_t i = b.size(); i-- > 0;) bits = (bits << 8) | b[i];
  const unsigned width = static_cast<unsigned>(b.size()) * 8;
  // Eight bytes already fill the result, and a shift by 64 would be undefined.
  if (width < 64 && (bits >> (width - 1)) & 1u) bits |= ~uint64_t{0} << width;  // sign-extend
  return static_cast<int64_t>(bits);
}

}  // namespace

std::optional<int64_t> AcisToken::as_integer() const {
  if (const auto* i = get_if<Integer>()) return i->value;
  const auto* raw = get_if<Raw>();
  if (!raw) return std::nullopt;
  const std::size_t n = raw->bytes.size();
  // A raw token counts as an integer only when its length matches its tag; any other pairing
  // yields nullopt.
  const bool fits = (raw->tag == 2 && n == 1) || (raw->tag == 3 && n == 2) ||
                    ((raw->tag == 4 || raw->tag == 21) && n == 4) || (raw->tag == 23 && n == 8);
  if (!fits) return std::nullopt;
  return read_signed_le(raw->bytes);
}

// Keeps what follows the last dash, so "a-b-c" gives "c". The result views the caller's characters
// and must not outlive them.
std::string_view acis_base_type(std::string_view name) {
  const std::size_t dash = name.rfind('-');
  return dash == std::string_view::npos ? name : name.substr(dash + 1);
}

// For example, 223 becomes 2, 2, 3 and 21805 becomes 218, 0, 5.
void set_acis_version(AcisModel& model, uint32_t version_number) {
  model.major = version_number / 100;
  model.minor = (version_number % 100) / 10;
  model.patch = version_number % 10;
}

AcisTransform AcisModel::transform_record() const {
  const auto found =
      std::find_if(records.begin(), records.end(), [](const AcisRecord& r) { return r.name == "transform"; });
  if (found == records.end()) return {};
  std::array<double, 13> numbers{};
  std::size_t count = 0;
  // Returns false from the thirteenth number on, so trailing flags are not needed.
  auto sink = [&](double v) {
    if (count < numbers.size()) numbers[count] = v;
    ++count;
    return count <= 12;
  };
  for (const AcisToken& token : found->tokens) {
    if (count > 12) break;
    acis_numbers::for_each_token_number(token, sink);
  }
  // An incomplete record gives the default transform, not a partly filled one.
  if (count < 13) return {};
  AcisTransform t;
  std::copy_n(numbers.begin(), 9, t.rotation.begin());
  std::copy_n(numbers.begin() + 9, 3, t.translation.begin());
  t.scale = numbers[12];
  return t;
}

void AcisModel::set_transform(const std::array<double, 9>& rotation, const std::array<double, 3>& translation,
                              double scale) {
  std::vector<AcisToken> tokens;
  tokens.reserve(17);
  tokens.push_back(AcisToken{AcisToken::Pointer{-1}});
  for (double v : rotation) tokens.push_back(AcisToken{AcisToken::Double{v}});
  for (double v : translation) tokens.push_back(AcisToken{AcisToken::Double{v}});
  tokens.push_back(AcisToken{AcisToken::Double{scale}});
  // The three flag values that follow the scale in a transform record.
  tokens.push_back(AcisToken{AcisToken::Integer{0}});
  tokens.push_back(AcisToken{AcisToken::Integer{0}});
  tokens.push_back(AcisToken{AcisToken::Integer{1}});

  const auto existing =
      std::find_if(records.begin(), records.end(), [](const AcisRecord& r) { return r.name == "transform"; });
  // Replacing only the tokens keeps the record's index, so pointers to it stay valid.
  if (existing != records.end()) {
    existing->tokens = std::move(tokens);
    existing->inserted_edge_parameters = 0;
    return;
  }
  // The end marker is set aside so that the new record takes the index before it and the marker
  // stays last.
  std::optional<AcisRecord> end_marker;
  const auto marker = std::find_if(records.begin(), records.end(),
                                   [](const AcisRecord& r) { return r.name.starts_with("End-of"); });
  if (marker != records.end()) {
    end_marker = std::move(*marker);
    records.erase(marker);
  }
  AcisRecord transform;
  transform.name = "transform";
  transform.tokens = std::move(tokens);
  transform.index = static_cast<uint32_t>(records.size());
  records.push_back(std::move(transform));
  const int32_t transform_index = static_cast<int32_t>(records.back().index);
  const auto body =
      std::find_if(records.begin(), records.end(), [](const AcisRecord& r) { return r.name == "body"; });
  if (body != records.end() && body->tokens.size() > 3)
    body->tokens[3] = AcisToken{AcisToken::Pointer{transform_index}};
  if (end_marker) records.push_back(std::move(*end_marker));
  record_count = records.size();
}

}  // namespace korvidan
