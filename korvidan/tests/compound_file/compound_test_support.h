#pragma once

// Helpers of the compound-file tests: the fixtures written by the system's storage API, look-ups in
// a read tree, streams made of known bytes and little-endian patches of written files.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "korvidan/compound_file/compound_file.h"

namespace compound_file_testing {

inline std::vector<uint8_t> fixture_bytes(const std::string& name) {
  std::ifstream in(std::filesystem::path(ORVANE_COMPOUND_FIXTURES) / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes of the fixture streams: byte i is seed + 7i + i / 256 (mod 256).
inline std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> bytes(n);
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
  return bytes;
}

inline const korvidan::CompoundNode* child(const korvidan::CompoundStorage& storage, std::string_view name) {
  for (const korvidan::CompoundNode& node : storage.children) {
    if (const auto* s = std::get_if<korvidan::CompoundStorage>(&node.value);
        s != nullptr && s->name == name) {
      return &node;
    }
    if (const auto* s = std::get_if<korvidan::CompoundStream>(&node.value); s != nullptr && s->name == name) {
      return &node;
    }
  }
  return nullptr;
}

inline std::vector<std::string> child_names(const korvidan::CompoundStorage& storage) {
  std::vector<std::string> names;
  for (const korvidan::CompoundNode& node : storage.children) {
    if (const auto* s = std::get_if<korvidan::CompoundStorage>(&node.value)) names.push_back(s->name);
    if (const auto* s = std::get_if<korvidan::CompoundStream>(&node.value)) names.push_back(s->name);
  }
  return names;
}

inline std::vector<uint8_t> stream_bytes(const korvidan::CompoundNode& node) {
  return korvidan::join_chunks(
      std::get<korvidan::RawStream>(std::get<korvidan::CompoundStream>(node.value).content).pieces);
}

inline korvidan::CompoundNode stream_node(std::string name, const std::vector<uint8_t>& bytes) {
  return korvidan::CompoundNode{
      korvidan::CompoundStream{std::move(name), korvidan::RawStream{korvidan::split_into_pieces(bytes)}}};
}

inline uint32_t get_u32(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}
inline void set_u32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void set_u16(std::vector<uint8_t>& bytes, size_t at, uint16_t v) {
  bytes[at] = static_cast<uint8_t>(v);
  bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Offset of sector n of a file with 512-byte sectors that starts at `base`.
inline size_t sector_at(uint32_t n, size_t base = 0) {
  return base + (size_t{n} + 1) * 512;
}

}  // namespace compound_file_testing
