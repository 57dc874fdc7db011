#include "korvidan/support/code_pages.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#if __has_include(<iconv.h>)
#include <iconv.h>
#define KORVIDAN_TEST_HAS_ICONV 1
#endif

namespace korvidan {
namespace code_pages_test {

TEST(CodePages, NumbersGiveTheirEncodings) {
  struct Case {
    uint16_t number;
    EncodingKind want;
    std::string_view name;
  };
  const Case cases[] = {
      {30, EncodingKind::Windows1252, "ANSI_1252"},
      {31, EncodingKind::Gbk, "GB2312"},
      {39, EncodingKind::Gbk, "GB2312"},
      {44, EncodingKind::Windows1258, "ANSI_1258"},
      {0, EncodingKind::Windows1252, "ANSI_1252"},
      {45, EncodingKind::Windows1252, "ANSI_1252"},
      {65535, EncodingKind::Windows1252, "ANSI_1252"},
      {1, EncodingKind::Windows1252, "ASCII"},
      {11, EncodingKind::Ibm437, "DOS437"},
      {12, EncodingKind::Ibm850, "DOS850"},
      {14, EncodingKind::Ibm855, "DOS855"},
      {15, EncodingKind::Ibm857, "DOS857"},
      {16, EncodingKind::Ibm860, "DOS860"},
      {17, EncodingKind::Ibm861, "DOS861"},
      {18, EncodingKind::Ibm863, "DOS863"},
      {19, EncodingKind::Ibm864, "DOS864"},
      {20, EncodingKind::Ibm865, "DOS865"},
      {21, EncodingKind::Ibm869, "DOS869"},
      {27, EncodingKind::Ibm866, "DOS866"},
      {23, EncodingKind::MacRoman, "MAC-ROMAN"},
      {22, EncodingKind::ShiftJis, "ANSI_932"},
      {24, EncodingKind::Big5, "BIG5"},
      {26, EncodingKind::Johab, "JOHAB"},
      {42, EncodingKind::Johab, "JOHAB"},
      {43, EncodingKind::Utf8, "UTF-8"},
      {10, EncodingKind::Windows1254, "ISO8859-9"},
      {3, EncodingKind::Iso8859_2, "ISO8859-2"},
      {13, EncodingKind::Ibm852, "DOS852"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encoding_for_code_page_number(c.number).kind(), c.want) << c.number;
    EXPECT_EQ(dwg_code_page_name(c.number), c.name) << c.number;
  }
}

// Texts of drawings saved under a DOS, Mac or Korean code page, or under UTF-8, read as they were
// written. The bytes are those of the pages' published charts.
TEST(CodePages, PagesDecodeTheirOwnBytes) {
  struct Case {
    uint16_t number;
    std::vector<uint8_t> bytes;
    std::string_view text;
  };
  const Case cases[] = {
      {11,
       {'C', 'a', 'f', 0x82, ' ', 0x81, 'b', 'e', 'r', ' ', 'G', 'r', 0x94, 0xE1, 'e'},
       "Café über Größe"},
      {12, {0x9D, 'r', 'e'}, "Øre"},
      {13, {0x9D, 0xA2, 'd', 0xAB}, "Łódź"},
      {14, {0xEA, 0xE9}, "Жж"},
      {15, {0x98, 0x9F}, "İş"},
      {16, {0x87, 0x84, 'o'}, "ção"},
      {17, {0x8D, 0xA2}, "Þó"},
      {18, {0x80}, "Ç"},
      {19, {'5', '%'}, "5%"},  // the lower half stays ASCII, so "%%" codes of texts survive
      {20, {0x9D, 0x9B}, "Øø"},
      {21, {0xD5, 0xFA}, "Ωω"},
      {23, {'C', 'a', 'f', 0x8E}, "Café"},
      {26, {0x88, 0x61, 0xD0, 0x65}, "가한"},  // Hangul by its letters, not EUC-KR's B0 A1 C7 D1
      {42, {0xE0, 0x31}, "伽"},                // Hanja: KS X 1001's rows, two to a lead byte
      {43, {'C', 'a', 'f', 0xC3, 0xA9}, "Café"},
      {1, {'C', 'a', 'f', 0xE9}, "Café"},  // ASCII: a byte above it read as windows-1252
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encoding_for_code_page_number(c.number).decode(c.bytes), c.text)
        << dwg_code_page_name(c.number);
  }
}

TEST(CodePages, Names) {
  struct Case {
    std::string_view name;
    std::optional<EncodingKind> want;
    const char* why;
  };
  const Case cases[] = {
      {"UTF-8", std::nullopt, "texts without a code page"},
      {"ASCII", std::nullopt, ""},
      {"Utf8", std::nullopt, "any letter case"},
      {"UNICODE", std::nullopt, ""},
      {"", EncodingKind::Windows1252, "empty"},
      {"iso_8859-15", EncodingKind::Iso8859_15, ""},
      {"ISO8859-15", EncodingKind::Iso8859_15, ""},
      {"Iso8859-15", EncodingKind::Iso8859_15, "mixed case"},
      {" ANSI_1252", EncodingKind::Windows1252, "a leading blank makes an unknown name"},
      {"ANSI_1251x", EncodingKind::Windows1252, "no prefix match"},
      {"ANSI_1251", EncodingKind::Windows1251, ""},
      {"KOI8-U", EncodingKind::Koi8U, ""},
      {"ISO8859-9", EncodingKind::Windows1254, ""},
      {"ISO8859-11", EncodingKind::Windows1252, "not in the list"},
      {"ansi_950", EncodingKind::Big5, ""},
      {"dos866", EncodingKind::Ibm866, ""},
      {"DOS850", EncodingKind::Ibm850, "a DOS page has a table of its own"},
      {"MAC-ROMAN", EncodingKind::MacRoman, "so has Mac Roman"},
      {"Johab", EncodingKind::Johab, "Johab is not EUC-KR"},
  };
  for (const Case& c : cases) {
    const std::optional<TextEncoding> got = encoding_for_code_page_name(c.name);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name << " " << c.why;
    if (got) {
      EXPECT_EQ(got->kind(), *c.want) << c.name << " " << c.why;
    }
  }
}

#ifdef KORVIDAN_TEST_HAS_ICONV

// Where the standard mapping of a code page, as the system's converter has it, and the reading of a
// drawing's texts may part.
enum class Apart {
  None,
  // Windows reads the bytes that its code pages leave undefined as the C1 controls of the same
  // number; the converter refuses them.
  WindowsControls,
  // The converter keeps Apple's older choices for two bytes (0xC6 the Greek capital delta, 0xF0 a
  // private character of its own); the mapping that Unicode publishes, which Windows follows, gives
  // U+2206 and U+F8FF.
  MacRoman,
  // Byte 0x80 is U+0080 in Shift_JIS as Windows and the Web read it; the converter refuses it.
  ShiftJis,
  // The converter drops byte 0x80 without a trace, where the text marks it with U+FFFD; it knows
  // characters that HKSCS-2008 added (87 7A to 87 7E), which the table, of HKSCS-2004, lacks; and it
  // leaves out seven pairs of Big5 proper that Windows and the Web map.
  Big5,
  // Pairs of lead 0x84, fillers with at most one final letter, which the converter leaves out, read
  // as a space or that letter; D9 E8, U+327E of KS X 1001:2002, is known to the converter but not to
  // the Korean code pages of Windows (EUC-KR here lacks it too).
  Johab,
  // Byte 0x80 is the euro sign of code page 936, which the converter refuses; GB18030-2022 gave
  // characters of their own to pairs that the 2005 edition, which drawings were written with, mapped
  // to private code points.
  Gbk,
};

struct StandardMapping {
  uint16_t number;
  const char* charset;  // the system converter's name of the code page's standard mapping
  Apart apart;
};

// Every code page number: the standard mapping its texts are read with. The names that stand for
// windows-1252 in the Web's reading (ASCII, ISO8859-1, ISO8859-9 as windows-1254) are read so too.
constexpr StandardMapping kStandardMappings[] = {
    {0, "CP1252", Apart::WindowsControls},
    {1, "CP1252", Apart::WindowsControls},
    {2, "CP1252", Apart::WindowsControls},
    {3, "ISO-8859-2", Apart::None},
    {4, "ISO-8859-3", Apart::None},
    {5, "ISO-8859-4", Apart::None},
    {6, "ISO-8859-5", Apart::None},
    {7, "ISO-8859-6", Apart::None},
    {8, "ISO-8859-7", Apart::None},
    {9, "ISO-8859-8", Apart::None},
    {10, "CP1254", Apart::WindowsControls},
    {11, "CP437", Apart::None},
    {12, "CP850", Apart::None},
    {13, "CP852", Apart::None},
    {14, "CP855", Apart::None},
    {15, "CP857", Apart::None},
    {16, "CP860", Apart::None},
    {17, "CP861", Apart::None},
    {18, "CP863", Apart::None},
    {19, "CP864", Apart::None},
    {20, "CP865", Apart::None},
    {21, "CP869", Apart::None},
    {22, "CP932", Apart::ShiftJis},
    {23, "MACINTOSH", Apart::MacRoman},
    {24, "BIG5-HKSCS", Apart::Big5},
    {25, "CP949", Apart::None},
    {26, "JOHAB", Apart::Johab},
    {27, "CP866", Apart::None},
    {28, "CP1250", Apart::WindowsControls},
    {29, "CP1251", Apart::WindowsControls},
    {30, "CP1252", Apart::WindowsControls},
    {31, "GB18030", Apart::Gbk},
    {32, "CP1253", Apart::WindowsControls},
    {33, "CP1254", Apart::WindowsControls},
    {34, "CP1255", Apart::WindowsControls},
    {35, "CP1256", Apart::WindowsControls},
    {36, "CP1257", Apart::WindowsControls},
    {37, "CP874", Apart::WindowsControls},
    {38, "CP932", Apart::ShiftJis},
    {39, "GB18030", Apart::Gbk},
    {40, "CP949", Apart::None},
    {41, "BIG5-HKSCS", Apart::Big5},
    {42, "JOHAB", Apart::Johab},
    {43, "UTF-8", Apart::None},
    {44, "CP1258", Apart::WindowsControls},
    {45, "CP1252", Apart::WindowsControls},
    {65535, "CP1252", Apart::WindowsControls},
};

// The converter's reading of the bytes as UTF-8; none when it refuses them or stops short.
std::optional<std::string> converter_text(iconv_t converter, std::span<const uint8_t> bytes) {
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  std::vector<char> in(bytes.begin(), bytes.end());
  char* in_at = in.data();
  std::size_t in_left = in.size();
  char out[64];
  char* out_at = out;
  std::size_t out_left = sizeof out;
  if (iconv(converter, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1) || in_left != 0)
    return std::nullopt;
  // A converter that waits for a combining mark hands its character over now.
  if (iconv(converter, nullptr, nullptr, &out_at, &out_left) == static_cast<std::size_t>(-1))
    return std::nullopt;
  return std::string(out, static_cast<std::size_t>(out_at - out));
}

bool is_private(std::string_view text) {
  std::size_t at = 0;
  const char32_t c = text.empty() ? 0 : utf8_next_code_point(text, at);
  return at == text.size() && c >= 0xE000 && c <= 0xF8FF;
}

bool starts_with_replacement(std::string_view text) {
  return text.starts_with("\uFFFD");
}

// Whether the reading `ours` of `bytes` may part from the converter's `theirs` (none: refused).
bool may_part(Apart apart, std::span<const uint8_t> bytes, const std::optional<std::string>& theirs,
              const std::string& ours) {
  const uint8_t lead = bytes[0];
  const int pair = bytes.size() == 2 ? lead << 8 | bytes[1] : -1;
  switch (apart) {
    case Apart::None:
      return false;
    case Apart::WindowsControls:
      return !theirs && bytes.size() == 1 && lead < 0xA0 && ours == std::string{char(0xC2), char(lead)};
    case Apart::MacRoman:
      return bytes.size() == 1 && ((lead == 0xC6 && ours == "\u2206") || (lead == 0xF0 && ours == "\uF8FF"));
    case Apart::ShiftJis:
      return !theirs && std::find(bytes.begin(), bytes.end(), 0x80) != bytes.end() &&
             ours.find("\u0080") != std::string::npos;
    case Apart::Big5:
      if (lead == 0x80 || (theirs && lead == 0x87)) return starts_with_replacement(ours);
      return !theirs && (pair == 0xA15A || pair == 0xA1C3 || pair == 0xA1C5 || pair == 0xA1FE ||
                         pair == 0xA240 || pair == 0xA2CC || pair == 0xA2CE);
    case Apart::Johab:
      return (!theirs && lead == 0x84) || (pair == 0xD9E8 && ours == "\uFFFD");
    case Apart::Gbk:
      if (lead == 0x80) return !theirs && ours.starts_with("\u20AC");
      return theirs && !is_private(*theirs) && is_private(ours);
  }
  return false;
}

#endif

// Each code page number reads every byte above 0x7F, and for the double-byte pages and UTF-8 every
// pair of bytes after a byte above 0x7F, as the system's converter reads it in the code page's
// standard mapping, apart from the differences named above. Where the converter refuses bytes, the
// text holds U+FFFD for them. The converter is an oracle independent of the generated tables.
TEST(CodePages, EveryNumberReadsItsBytesAsItsStandardMapping) {
#ifndef KORVIDAN_TEST_HAS_ICONV
  GTEST_SKIP() << "no iconv on this platform to compare the code pages with";
#else
  std::set<std::pair<EncodingKind, std::string_view> > compared;
  for (const StandardMapping& m : kStandardMappings) {
    const TextEncoding encoding = encoding_for_code_page_number(m.number);
    if (!compared.emplace(encoding.kind(), m.charset).second) continue;
    const iconv_t converter = iconv_open("UTF-8", m.charset);
    if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "iconv cannot read " << m.charset;
    const EncodingKind k = encoding.kind();
    const bool pairs = k == EncodingKind::Gbk || k == EncodingKind::Big5 || k == EncodingKind::EucKr ||
                       k == EncodingKind::ShiftJis || k == EncodingKind::Johab || k == EncodingKind::Utf8;
    int mismatches = 0;
    const auto check = [&](std::vector<uint8_t> bytes) {
      const std::optional<std::string> theirs = converter_text(converter, bytes);
      const std::string ours = encoding.decode(bytes);
      const bool agree = theirs ? ours == *theirs : ours.find("\uFFFD") != std::string::npos;
      if (agree || may_part(m.apart, bytes, theirs, ours) || ++mismatches > 8) return;
      std::string hex;
      for (const uint8_t b : bytes) {
        hex += "0123456789ABCDEF"[b >> 4];
        hex += "0123456789ABCDEF"[b & 15];
      }
      ADD_FAILURE() << "code page " << m.number << " (" << m.charset << ") bytes " << hex << ": read \""
                    << ours << "\", the standard mapping gives "
                    << (theirs ? "\"" + *theirs + "\"" : "nothing");
    };
    for (int lead = 0x80; lead < 0x100; ++lead) {
      check({static_cast<uint8_t>(lead)});
      if (!pairs) continue;
      for (int trail = 0x31; trail < 0xFF; ++trail)
        check({static_cast<uint8_t>(lead), static_cast<uint8_t>(trail)});
    }
    EXPECT_EQ(mismatches, 0) << m.charset;
    iconv_close(converter);
  }
#endif
}

}  // namespace
}  // namespace korvidan
