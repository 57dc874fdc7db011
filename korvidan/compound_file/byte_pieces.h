#pragma once

// Byte runs held as pieces of at most 4096 bytes, each with its index: how compound files and the
// payloads that carry them keep bytes they do not interpret.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace korvidan {

struct BytePiece {
  std::vector<uint8_t> bytes;
  uint32_t index = 0;  // 0 for the first piece of a run, then 1, 2, ...

  friend bool operator==(const BytePiece&, const BytePiece&) = default;
};

inline constexpr std::size_t kBytePieceSize = 4096;

// `bytes` cut into pieces of `piece_size` bytes (0 counts as 1), the last one with the rest,
// indexed from 0; no pieces for no bytes.
std::vector<BytePiece> split_into_pieces(std::span<const uint8_t> bytes,
                                         std::size_t piece_size = kBytePieceSize);

// The bytes of the pieces in ascending order of their indexes; pieces of equal index keep their
// order.
std::vector<uint8_t> join_chunks(std::span<const BytePiece> pieces);

}  // namespace korvidan
