#pragma once

// The preview snapshot file: the 8-byte magic "CADTQ2D5", then the scene's fields in declared
// order as fixed-width little-endian values with no padding: integers and f64 (bit for bit) at full
// width, one byte per boolean, a u64 element count before every list and map, nothing before single
// numbers and fixed arrays. After the extents may follow, tagged, the spans of aligned and fit texts:
// the 8 bytes "TEXTSPAN", a u64 count and per span a u32 key, an f64 length and one byte, 1 when
// the height follows the stretch. A reader that does not know them ignores them as trailing bytes.

#include <bit>
#include <cstdint>
#include <cstring>

namespace orvane::preview::snapshot {

inline constexpr char kMagic[8] = {'C', 'A', 'D', 'T', 'Q', '2', 'D', '5'};
inline constexpr char kTextSpanTag[8] = {'T', 'E', 'X', 'T', 'S', 'P', 'A', 'N'};

// Bytes of one element in the file.
inline constexpr size_t kTextLayoutBytes = 37;  // u32 key, four f64, one byte
inline constexpr size_t kSegmentBytes = 52;     // four f64, u32, u32, i32, f64
inline constexpr size_t kTextBytes = 48;        // four f64, four u32
inline constexpr size_t kLayerBytes = 16;       // four u32
inline constexpr size_t kFillBytes = 20;        // five u32
inline constexpr size_t kPointBytes = 16;       // two f64
inline constexpr size_t kPlacementBytes = 64;   // six f64, four u32
inline constexpr size_t kAssetHeaderBytes = 20;  // three u32 and the u64 pixel count
inline constexpr size_t kTextSpanBytes = 13;     // u32 key, f64, one byte

inline void put_u16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void put_u32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void put_u64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void put_f64(uint8_t* p, double v) { put_u64(p, std::bit_cast<uint64_t>(v)); }

inline uint16_t get_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t get_u32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline uint64_t get_u64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
inline double get_f64(const uint8_t* p) { return std::bit_cast<double>(get_u64(p)); }

}  // namespace orvane::preview::snapshot
