/*
 * Cuts a byte run into indexed pieces and joins such pieces again, going by index and not by
 * arrival, so shuffled pieces still give back the original run.
 */
#include "korvidan/compound_file/byte_pieces.h"

#include <algorithm>
#include <utility>

namespace korvidan {

std::vector<BytePiece> split_into_pieces(std::span<const uint8_t> bytes, std::size_t piece_size) {
  // A step of zero would divide by zero below and never move the loop forward.
  if (piece_size == 0) piece_size = 1;
  std::vector<BytePiece> pieces;
  // The extra place is for a shorter last piece: 10000 bytes at 4096 give 2 + 1 pieces, of 4096,
  // 4096 and 1808 bytes.
  pieces.reserve(bytes.size() / piece_size + 1);
  for (std::size_t at = 0, index = 0; at < bytes.size(); at += piece_size, ++index) {
    const std::size_t n = std::min(piece_size, bytes.size() - at);
    pieces.push_back(BytePiece{{bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                bytes.begin() + static_cast<std::ptrdiff_t>(at + n)},
                               static_cast<uint32_t>(index)});
  }
  return pieces;
}

std::vector<uint8_t> join_chunks(std::span<const BytePiece> pieces) {
  std::size_t total = 0;
  for (const BytePiece& piece : pieces) total += piece.bytes.size();
  std::vector<uint8_t> out;
  out.reserve(total);
  // Pieces normally arrive in order; only then is no order to be built.
  const bool in_order = std::is_sorted(
      pieces.begin(), pieces.end(), [](const BytePiece& a, const BytePiece& b) { return a.index < b.index; });
  if (in_order) {
    for (const BytePiece& piece : pieces) out.insert(out.end(), piece.bytes.begin(), piece.bytes.end());
    return out;
  }
  std::vector<std::pair<uint32_t, std::size_t>> order;
  order.reserve(pieces.size());
  // Small pairs of index and position are sorted in place of the pieces, which are borrowed and
  // stay unmoved.
  for (std::size_t i = 0; i < pieces.size(); ++i) order.emplace_back(pieces[i].index, i);
  std::sort(order.begin(), order.end());  // the position breaks ties, which keeps equal indexes stable
  for (const auto& [index, i] : order) out.insert(out.end(), pieces[i].bytes.begin(), pieces[i].bytes.end());
  return out;
}

}  // namespace korvidan
