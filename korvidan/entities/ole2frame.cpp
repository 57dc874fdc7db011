/*
 * Splits an OLE2FRAME payload into frame header and compound file, and joins them again. The
 * compound file is parsed first, and the bytes it reports as leading are then tested as a frame
 * header. Whichever header kind results decides who owns those bytes, and payload_bytes() writes
 * them back from that owner. The presentation is searched for in the rebuilt bytes, not in the
 * original payload.
 */
#include "korvidan/entities/ole2frame.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <utility>

#include "korvidan/support/byte_cursor.h"

namespace korvidan {
namespace {

// A 2-byte word and four corners of three 8-byte doubles: 2 + 4 * 24 = 98.
constexpr std::size_t kFrameHeaderBytes = 98;
constexpr double kLargestCoordinate = 1e15;

// Near within a millionth of the larger magnitude plus one; a NaN difference is never near.
bool is_near(double a, double b) {
  // Around 1000 the tolerance is about 0.001; the added one keeps it from shrinking to nothing
  // near zero.
  return std::fabs(a - b) <= (std::max(std::fabs(a), std::fabs(b)) + 1.0) * 1e-6;
}

void put_f64(std::vector<uint8_t>& out, double value) {
  const auto bits = std::bit_cast<uint64_t>(value);
  // Low byte first, whatever the host's byte order, to match load_le64 in parse().
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void put_point(std::vector<uint8_t>& out, Vector3 p) {
  put_f64(out, p.x);
  put_f64(out, p.y);
  put_f64(out, p.z);
}

void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

Ole2FrameData Ole2FrameData::parse(std::span<const uint8_t> payload) {
  CompoundReadCost cost;
  return parse(payload, cost);
}

Ole2FrameData Ole2FrameData::parse(std::span<const uint8_t> payload, CompoundReadCost& cost) {
  Ole2FrameData data;
  data.compound_file = CompoundFile::parse(payload, cost);
  const std::vector<uint8_t> leading = join_chunks(data.compound_file.leading_pieces);
  // The header stays Absent and the pieces stay in the compound file.
  if (leading.size() < kFrameHeaderBytes) return data;

  // The frame header holds four corners of an axis-aligned rectangle after a leading word.
  std::array<double, 12> c{};
  bool plausible = true;
  for (std::size_t i = 0; i < c.size() && plausible; ++i) {
    c[i] = std::bit_cast<double>(load_le64(leading, 2 + 8 * i));
    plausible = std::isfinite(c[i]) && std::fabs(c[i]) < kLargestCoordinate;
  }
  // Corners run upper left, upper right, lower right, lower left, so these pairs are the top y,
  // bottom y, left x and right x. Heights are not compared.
  plausible = plausible && is_near(c[1], c[4]) && is_near(c[7], c[10]) && is_near(c[0], c[9]) && is_near(c[3], c[6]);
  if (!plausible) {
    data.header.kind = Ole2FrameHeader::Verbatim{std::move(data.compound_file.leading_pieces)};
    // Emptied because the header now owns these bytes; left here as well, they would have two
    // owners.
    data.compound_file.leading_pieces.clear();
    return data;
  }
  Ole2FrameHeader::Parsed parsed;
  parsed.leading_word = load_le16(leading, 0);
  parsed.after_header = split_into_pieces(std::span<const uint8_t>(leading).subspan(kFrameHeaderBytes));
  data.header.kind = std::move(parsed);
  data.compound_file.leading_pieces.clear();
  data.upper_left = {c[0], c[1], c[2]};
  data.lower_right = {c[6], c[7], c[8]};
  return data;
}

std::vector<uint8_t> Ole2FrameData::payload_bytes() const {
  std::vector<uint8_t> out;
  if (const auto* parsed = std::get_if<Ole2FrameHeader::Parsed>(&header.kind)) {
    out.push_back(static_cast<uint8_t>(parsed->leading_word));
    out.push_back(static_cast<uint8_t>(parsed->leading_word >> 8));
    put_point(out, upper_left);
    // Same corner order as parse() reads; the two derived corners take z from the kept corner
    // whose y they share.
    put_point(out, {lower_right.x, upper_left.y, upper_left.z});
    put_point(out, lower_right);
    put_point(out, {upper_left.x, lower_right.y, lower_right.z});
    append(out, join_chunks(parsed->after_header));
  } else if (const auto* verbatim = std::get_if<Ole2FrameHeader::Verbatim>(&header.kind)) {
    out = join_chunks(verbatim->pieces);
  }
  append(out, compound_file.to_bytes());
  return out;
}

std::vector<uint8_t> Ole2Frame::payload_bytes() const {
  return payload ? payload->payload_bytes() : std::vector<uint8_t>{};
}

std::optional<OlePresentation> Ole2Frame::presentation() const {
  const std::vector<uint8_t> bytes = payload_bytes();
  return parse_ole_presentation(bytes);
}

}  // namespace korvidan
