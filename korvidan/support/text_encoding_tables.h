#pragma once

// The generated tables behind TextEncoding (tools/gen_text_encoding_tables.py writes the
// text_encoding_tables_*.cpp files). Only text_encoding.cpp reads them.

#include <cstddef>
#include <cstdint>

namespace korvidan::encoding_tables {

// Upper halves (bytes 0x80..0xFF) of the single-byte encodings; 0xFFFD marks an unmapped byte.
extern const char16_t kWindows874[128];
extern const char16_t kWindows1250[128];
extern const char16_t kWindows1251[128];
extern const char16_t kWindows1252[128];
extern const char16_t kWindows1253[128];
extern const char16_t kWindows1254[128];
extern const char16_t kWindows1255[128];
extern const char16_t kWindows1256[128];
extern const char16_t kWindows1257[128];
extern const char16_t kWindows1258[128];
extern const char16_t kIso8859_2[128];
extern const char16_t kIso8859_3[128];
extern const char16_t kIso8859_4[128];
extern const char16_t kIso8859_5[128];
extern const char16_t kIso8859_6[128];
extern const char16_t kIso8859_7[128];
extern const char16_t kIso8859_8[128];
extern const char16_t kIso8859_10[128];
extern const char16_t kIso8859_13[128];
extern const char16_t kIso8859_14[128];
extern const char16_t kIso8859_15[128];
extern const char16_t kIbm866[128];
extern const char16_t kKoi8R[128];
extern const char16_t kKoi8U[128];
extern const char16_t kIbm437[128];
extern const char16_t kIbm850[128];
extern const char16_t kIbm852[128];
extern const char16_t kIbm855[128];
extern const char16_t kIbm857[128];
extern const char16_t kIbm860[128];
extern const char16_t kIbm861[128];
extern const char16_t kIbm863[128];
extern const char16_t kIbm864[128];
extern const char16_t kIbm865[128];
extern const char16_t kIbm869[128];
extern const char16_t kMacRoman[128];

// One cell per (lead, trail) pair of the rectangle lead_first..lead_last x trail_first..trail_last.
// 0xFFFD: unmapped pair; 0xD800 + i: extras[i], a character outside the BMP or a pair of
// characters (second one 0 when there is only one).
struct DoubleByteTable {
  uint8_t lead_first;
  uint8_t lead_last;
  uint8_t trail_first;
  uint8_t trail_last;
  const char16_t* cells;
  const char32_t (*extras)[2];
  std::size_t extra_count;
};

extern const DoubleByteTable kGbk;
extern const DoubleByteTable kBig5;
extern const DoubleByteTable kEucKr;
extern const DoubleByteTable kShiftJis;
extern const DoubleByteTable kJohab;

// Four-byte GBK sequences inside the BMP: runs of consecutive code points, each given by its
// first linear pointer; code_point 0xFFFD marks an unmapped run.
struct Gb18030Range {
  uint32_t pointer;
  uint32_t code_point;
};

extern const Gb18030Range kGb18030Ranges[];
extern const std::size_t kGb18030RangeCount;

}  // namespace korvidan::encoding_tables
