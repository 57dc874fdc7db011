#include "korvidan/compound_file/vba.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korvidan {
namespace vba_test {

using Bytes = std::vector<uint8_t>;

Bytes text_bytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// One dir record as stored: id, size, data (the size of id 9 leaves out the last 2 data bytes).
void add_record(Bytes& out, uint16_t id, const Bytes& data, int64_t size_override = -1) {
  const uint32_t size = size_override >= 0 ? static_cast<uint32_t>(size_override)
                        : id == 9          ? static_cast<uint32_t>(data.size() - 2)
                                           : static_cast<uint32_t>(data.size());
  out.push_back(static_cast<uint8_t>(id));
  out.push_back(static_cast<uint8_t>(id >> 8));
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(size >> (8 * i)));
  out.insert(out.end(), data.begin(), data.end());
}

Bytes u16(uint16_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}
Bytes u32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

// "abcabcabcabc" compressed by hand: a flag byte with bit 3 set, three literals, then at d = 3 a
// copy token with a 4-bit offset field (offset 3 - 1 = 2) and length 9 - 3 = 6: 0x2006.
const Bytes kAbcCompressed = {0x01, 0x05, 0xB0, 0x08, 'a', 'b', 'c', 0x06, 0x20};

// 17 literals, then at d = 17 the offset field widens to 5 bits: offset 17 - 1 = 16 and length
// 5 - 3 = 2 give the token 16 << 11 | 2 = 0x8002.
const Bytes kWideOffsetCompressed = {0x01, 0x15, 0xB0, 0x00, '0', '1', '2', '3', '4',  '5', '6',  '7', 0x00,
                                     '8',  '9',  'A',  'B',  'C', 'D', 'E', 'F', 0x02, 'G', 0x02, 0x80};

// A compressed chunk of `data_length` data bytes that makes 4096 bytes: the literal 'a', then a
// copy of 4095 from offset 1; the rest of the data is never reached.
void add_full_chunk(Bytes& out, std::size_t data_length) {
  const uint16_t header = static_cast<uint16_t>(0xB000 | (data_length + 2 - 3));
  out.push_back(static_cast<uint8_t>(header));
  out.push_back(static_cast<uint8_t>(header >> 8));
  const Bytes data = {0x02, 'a', 0xFF, 0x0F};
  out.insert(out.end(), data.begin(), data.end());
  out.resize(out.size() + data_length - data.size(), 0);
}

TEST(OvbaContainer, DecompressesHandMadeChunks) {
  EXPECT_EQ(ovba_decompress(kAbcCompressed), text_bytes("abcabcabcabc"));
  EXPECT_EQ(ovba_decompress(kWideOffsetCompressed), text_bytes("0123456789ABCDEFG01234"));
  EXPECT_EQ(ovba_decompress(Bytes{0x01}), Bytes{}) << "the shortest container holds nothing";

  Bytes one_chunk = {0x01};
  add_full_chunk(one_chunk, 4);
  EXPECT_EQ(ovba_decompress(one_chunk), Bytes(4096, 'a')) << "six bytes of chunk may make 4096";
}

TEST(OvbaContainer, StoresUncompressedAndReadsItBack) {
  Bytes five_thousand(5000);
  for (std::size_t i = 0; i < five_thousand.size(); ++i) five_thousand[i] = static_cast<uint8_t>(i * 13);
  const Bytes stored = ovba_store_uncompressed(five_thousand);
  ASSERT_EQ(stored.size(), 1u + 2 + 4096 + 2 + 904);
  EXPECT_EQ(stored[0], 1);
  EXPECT_EQ((Bytes{stored[1], stored[2]}), (Bytes{0xFF, 0x3F}));
  EXPECT_EQ((Bytes{stored[4099], stored[4100]}), (Bytes{0x87, 0x33}));
  EXPECT_EQ(ovba_decompress(stored), five_thousand);
  EXPECT_EQ(ovba_store_uncompressed(Bytes{}), Bytes{0x01});
}

TEST(OvbaContainer, RefusesMalformedContainers) {
  struct Case {
    Bytes bytes;
    const char* why;
  };
  const Case cases[] = {
      {{}, "empty"},
      {{0x02, 0x00, 0x30, 'a'}, "signature byte not 1"},
      {{0x01, 0x00, 0x20, 'a'}, "chunk signature bits 010"},
      {{0x01, 0x00, 0x70, 'a'}, "chunk signature bits 111"},
      {{0x01, 0x05, 0x30, 'a'}, "a chunk of 8 bytes with 4 left"},
      {{0x01, 0x00}, "a chunk header cut after one byte"},
      {{0x01, 0x02, 0xB0, 0x01, 0x00, 0x00}, "a copy token before any byte of its chunk"},
      {{0x01, 0x03, 0xB0, 0x02, 'a', 0x00, 0x10}, "a copy from offset 2 with 1 byte out"},
      {{0x01, 0x02, 0xB0, 0x02, 'a', 0x00}, "a copy token of one byte"},
  };
  for (const Case& c : cases) {
    const Bytes exact(c.bytes);  // sized exactly, so that a read past it is caught
    EXPECT_FALSE(ovba_decompress(exact).has_value()) << c.why;
  }
}

TEST(OvbaContainer, OutputIsBounded) {
  // Thirteen bytes that make 8 KiB, as a run of spaces compresses: no ratio of output to input is
  // refused.
  Bytes two_chunks = {0x01};
  add_full_chunk(two_chunks, 4);
  add_full_chunk(two_chunks, 4);
  ASSERT_EQ(two_chunks.size(), 13u);
  EXPECT_EQ(ovba_decompress(two_chunks), Bytes(8192, 'a'));
  EXPECT_FALSE(ovba_decompress(two_chunks, 8191).has_value()) << "a caller's smaller bound holds";

  // Only the fixed cap of 16 MiB: 4096 full chunks reach it, one more passes it.
  Bytes at_cap = {0x01};
  for (int k = 0; k < 4096; ++k) add_full_chunk(at_cap, 4);
  const auto full = ovba_decompress(at_cap);
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->size(), kOvbaMaxOutput);
  add_full_chunk(at_cap, 4);
  EXPECT_FALSE(ovba_decompress(at_cap).has_value());
  EXPECT_FALSE(ovba_decompress(at_cap, UINT64_MAX).has_value()) << "no caller raises the fixed cap";
}

TEST(VbaCodePageText, DecodesByCodePageAndByteOrderMark) {
  struct Case {
    Bytes bytes;
    uint16_t code_page;
    std::string want;
    const char* why;
  };
  const Case cases[] = {
      {{0xE9}, 1252, "\xC3\xA9", "windows-1252"},
      {{0xE9}, 0, "\xC3\xA9", "an unknown code page reads as windows-1252"},
      {{0xC0}, 1251, "\xD0\x90", "windows-1251"},
      {{0x93, 0xFA}, 932, "\xE6\x97\xA5", "Shift_JIS"},
      {{0xC3, 0xA9}, 65001, "\xC3\xA9", "65001 is UTF-8"},
      {{0xC3}, 65001, "\xEF\xBF\xBD", "broken UTF-8 becomes U+FFFD"},
      {{0xEF, 0xBB, 0xBF, 0xC3, 0xA9}, 1251, "\xC3\xA9", "a UTF-8 mark overrides the code page"},
      {{0xFF, 0xFE, 'A', 0x00}, 1252, "A", "UTF-16LE mark"},
      {{0xFE, 0xFF, 0x00, 'A'}, 1252, "A", "UTF-16BE mark"},
      {{0xEF, 0xBB}, 1252, "\xC3\xAF\xC2\xBB", "two bytes are no UTF-8 mark"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_code_page_text(c.bytes, c.code_page), c.want) << c.why;
  EXPECT_EQ(encode_code_page_text("\xC3\xA9\xD0\x90", 1252), (Bytes{0xE9, '?'}));
  EXPECT_EQ(encode_code_page_text("\xD0\x90", 65001), (Bytes{0xD0, 0x90}));
  EXPECT_EQ(encode_code_page_text("\xE6\x97\xA5", 932), (Bytes{0x93, 0xFA}));
}

// A dir stream with one record of each value kind, a project code page of 932 and a module.
Bytes sample_dir_plain() {
  Bytes d;
  add_record(d, 1, u32(3));                               // PROJECTSYSKIND
  add_record(d, 3, u16(932));                             // PROJECTCODEPAGE
  add_record(d, 4, {'P', 'r', 'j', 0x93, 0xFA, 0});       // PROJECTNAME with a trailing zero
  add_record(d, 9, {1, 0, 0, 0, 7, 0});                   // PROJECTVERSION: size 4, 6 data bytes
  add_record(d, 15, u16(1));                              // PROJECTMODULES
  add_record(d, 25, text_bytes("Module1"));               // MODULENAME
  add_record(d, 71, {'M', 0, 0xE5, 0x65, 0, 0, 'x', 0});  // MODULENAMEUNICODE, cut at the zero unit
  add_record(d, 26, text_bytes("Module1"));               // MODULESTREAMNAME
  add_record(d, 49, u32(0));                              // MODULEOFFSET
  add_record(d, 43, {});                                  // module terminator
  add_record(d, 200, {9, 8});                             // an id the table does not list
  add_record(d, 16, {});                                  // end of the records
  d.insert(d.end(), 6, 0);                                // zero bytes after the last record
  return d;
}

TEST(VbaDir, DecodesRecordsByKind) {
  const Bytes stream = ovba_store_uncompressed(sample_dir_plain());
  const std::optional<VbaDirStream> dir = decode_vba_dir(stream);
  ASSERT_TRUE(dir.has_value());
  EXPECT_EQ(dir->code_page, 932);
  EXPECT_EQ(dir->code_page_as_read, 932);
  EXPECT_EQ(dir->records, dir->records_as_read);
  EXPECT_EQ(join_chunks(dir->compressed_pieces), stream);
  ASSERT_EQ(dir->records.size(), 12u);
  const auto& r = dir->records;
  EXPECT_EQ(std::get<VbaDirValue::U32>(r[0].value.kind).value, 3u);
  EXPECT_EQ(std::get<VbaDirValue::U16>(r[1].value.kind).value, 932);
  const auto& name = std::get<VbaDirValue::Text>(r[2].value.kind);
  EXPECT_EQ(name.text, "Prj\xE6\x97\xA5") << "decoded with the project code page, without its zero";
  EXPECT_EQ(name.code_page, 932);
  EXPECT_EQ(join_chunks(name.raw_pieces), (Bytes{'P', 'r', 'j', 0x93, 0xFA, 0}));
  const auto& version = std::get<VbaDirValue::Version>(r[3].value.kind);
  EXPECT_EQ(version.major, 1u);
  EXPECT_EQ(version.minor, 7);
  EXPECT_EQ(std::get<VbaDirValue::UnicodeText>(r[6].value.kind).text, "M\xE6\x97\xA5");
  EXPECT_TRUE(std::holds_alternative<VbaDirValue::Marker>(r[9].value.kind));
  EXPECT_EQ(join_chunks(std::get<VbaDirValue::Raw>(r[10].value.kind).raw_pieces), (Bytes{9, 8}));
}

TEST(VbaDir, SizesOutsideTheTableGiveRawRecords) {
  Bytes d;
  add_record(d, 3, {0xE4, 0x04, 0x99});  // PROJECTCODEPAGE of 3 bytes: raw, still sets 1252
  add_record(d, 9, {1, 0, 0, 0, 2}, 3);  // PROJECTVERSION of size 3: 5 data bytes, raw
  add_record(d, 1, u16(5));              // PROJECTSYSKIND of 2 bytes
  add_record(d, 16, {0});                // a marker with data
  add_record(d, 4, {0xE4, 0});           // PROJECTNAME in code page 1252
  const std::optional<VbaDirStream> dir = decode_vba_dir(ovba_store_uncompressed(d));
  ASSERT_TRUE(dir.has_value());
  EXPECT_EQ(dir->code_page, 1252);
  ASSERT_EQ(dir->records.size(), 5u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(std::holds_alternative<VbaDirValue::Raw>(dir->records[i].value.kind)) << i;
  }
  EXPECT_EQ(join_chunks(std::get<VbaDirValue::Raw>(dir->records[1].value.kind).raw_pieces),
            (Bytes{1, 0, 0, 0, 2}));
  EXPECT_EQ(std::get<VbaDirValue::Text>(dir->records[4].value.kind).text, "\xC3\xA4");
}

TEST(VbaDir, RefusesMalformedStreams) {
  Bytes past_end;
  add_record(past_end, 1, u32(3));
  past_end.resize(past_end.size() - 1);
  Bytes version_past_end;
  add_record(version_past_end, 9, {1, 0, 0, 0}, 4);  // size 4 asks for 6 bytes
  Bytes short_header = {0x01, 0x00, 0x04, 0x00, 0x00};
  struct Case {
    Bytes stream;
    const char* why;
  };
  const Case cases[] = {
      {{0x00, 0x00, 0x30, 0x10}, "not a compressed container"},
      {ovba_store_uncompressed(past_end), "a record whose data runs past the end"},
      {ovba_store_uncompressed(version_past_end), "PROJECTVERSION takes size + 2 bytes"},
      {ovba_store_uncompressed(short_header), "a record header cut short"},
  };
  for (const Case& c : cases) {
    const Bytes exact(c.stream);
    EXPECT_FALSE(decode_vba_dir(exact).has_value()) << c.why;
  }

  // Each record held costs far more than its 6 bytes: a stream of more than 100,000 stays raw.
  Bytes markers;
  for (int i = 0; i < 100'000; ++i) add_record(markers, 43, {});
  EXPECT_TRUE(decode_vba_dir(ovba_store_uncompressed(markers)).has_value());
  add_record(markers, 43, {});
  EXPECT_FALSE(decode_vba_dir(ovba_store_uncompressed(markers)).has_value());
  const std::optional<VbaDirStream> empty = decode_vba_dir(Bytes{0x01});
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->records.empty());
  EXPECT_EQ(empty->code_page, 1252);
}

TEST(VbaDir, UnchangedStreamsComeBackAsRead) {
  // The records compressed by a real compression (copies and all) cannot be rebuilt from the
  // values: only the bytes as read give them back.
  Bytes plain;
  add_record(plain, 25, text_bytes("abcabcabcabc"));
  const Bytes compressed = {0x01, 0x0C, 0xB0, 0x00, 0x19, 0x00, 0x0C, 0x00,
                            0x00, 0x00, 'a',  'b',  0x02, 'c',  0x06, 0x20};
  ASSERT_EQ(ovba_decompress(compressed), plain);
  const std::optional<VbaDirStream> dir = decode_vba_dir(compressed);
  ASSERT_TRUE(dir.has_value());
  EXPECT_EQ(encode_vba_dir(*dir), compressed);
}

TEST(VbaDir, ChangedRecordsAreWrittenUncompressed) {
  const std::optional<VbaDirStream> read = decode_vba_dir(ovba_store_uncompressed(sample_dir_plain()));
  ASSERT_TRUE(read.has_value());

  VbaDirStream changed = *read;
  auto& name = std::get<VbaDirValue::Text>(changed.records[2].value.kind);
  name.text = "Renamed\xE6\x9C\xAC";
  std::get<VbaDirValue::UnicodeText>(changed.records[6].value.kind).text = "Uni";
  const Bytes written = encode_vba_dir(changed);
  const std::optional<VbaDirStream> again = decode_vba_dir(written);
  ASSERT_TRUE(again.has_value());
  ASSERT_EQ(again->records.size(), read->records.size());
  const auto& name_again = std::get<VbaDirValue::Text>(again->records[2].value.kind);
  EXPECT_EQ(name_again.text, "Renamed\xE6\x9C\xAC");
  EXPECT_EQ(join_chunks(name_again.raw_pieces), (Bytes{'R', 'e', 'n', 'a', 'm', 'e', 'd', 0x96, 0x7B, 0}))
      << "a changed text is written with exactly one zero";
  EXPECT_EQ(std::get<VbaDirValue::UnicodeText>(again->records[6].value.kind).text, "Uni");
  for (std::size_t i = 0; i < read->records.size(); ++i) {
    if (i == 2 || i == 6) continue;
    EXPECT_EQ(again->records[i], read->records[i]) << "record " << i << " is written as read";
  }
  EXPECT_EQ(written, ovba_store_uncompressed(*ovba_decompress(written))) << "stored, not compressed";

  // A new code page re-encodes every text record in it.
  VbaDirStream recoded = *read;
  recoded.code_page = 1251;
  std::get<VbaDirValue::Text>(recoded.records[5].value.kind).text = "\xD0\x90";
  const std::optional<VbaDirStream> recoded_again = decode_vba_dir(encode_vba_dir(recoded));
  ASSERT_TRUE(recoded_again.has_value());
  EXPECT_EQ(join_chunks(std::get<VbaDirValue::Text>(recoded_again->records[5].value.kind).raw_pieces),
            (Bytes{0xC0, 0}));
  EXPECT_EQ(join_chunks(std::get<VbaDirValue::Text>(recoded_again->records[2].value.kind).raw_pieces),
            (Bytes{'P', 'r', 'j', '?', 0}));
}

TEST(VbaDir, RawVersionRecordsKeepTheirFraming) {
  Bytes d;
  add_record(d, 9, {1, 0, 0, 0, 2}, 3);           // PROJECTVERSION of size 3: raw, 5 data bytes
  add_record(d, 9, {1, 0, 0, 0, 2, 0, 0, 0}, 6);  // size 6: more than the published 6 bytes
  add_record(d, 2, u32(0x409));
  const std::optional<VbaDirStream> read = decode_vba_dir(ovba_store_uncompressed(d));
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->records.size(), 3u);
  VbaDirStream changed = *read;
  std::get<VbaDirValue::U32>(changed.records[2].value.kind).value = 0x411;
  const Bytes written = encode_vba_dir(changed);
  Bytes want;
  add_record(want, 9, {1, 0, 0, 0, 2}, 3);
  add_record(want, 9, {1, 0, 0, 0, 2, 0, 0, 0}, 6);
  add_record(want, 2, u32(0x411));
  EXPECT_EQ(ovba_decompress(written), want);
}

TEST(VbaModule, DecodesAndWritesBack) {
  Bytes stream = {0xCA, 0xFE, 0x00};  // the module's cache
  stream.insert(stream.end(), kAbcCompressed.begin(), kAbcCompressed.end());
  const std::optional<VbaModuleStream> module = decode_vba_module(stream, 3, 1252);
  ASSERT_TRUE(module.has_value());
  EXPECT_EQ(module->source, "abcabcabcabc");
  EXPECT_EQ(join_chunks(module->cache_pieces), (Bytes{0xCA, 0xFE, 0x00}));
  EXPECT_EQ(encode_vba_stream(*module), stream) << "unchanged: the bytes as read";

  VbaModuleStream changed = *module;
  changed.source = "Sub A()\r\nEnd Sub \xE2\x82\xAC";
  const Bytes written = encode_vba_stream(changed);
  const std::optional<VbaModuleStream> again = decode_vba_module(written, 3, 1252);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->source, changed.source);
  EXPECT_EQ(join_chunks(again->cache_pieces), (Bytes{0xCA, 0xFE, 0x00}));

  VbaModuleStream moved = *module;
  moved.text_offset = 5;  // a longer cache is padded with zeros
  const Bytes moved_bytes = encode_vba_stream(moved);
  EXPECT_EQ((Bytes(moved_bytes.begin(), moved_bytes.begin() + 5)), (Bytes{0xCA, 0xFE, 0x00, 0x00, 0x00}));
  EXPECT_EQ(decode_vba_module(moved_bytes, 5, 1252)->source, "abcabcabcabc");
}

TEST(VbaModule, RefusesWhatCannotBeDecoded) {
  const Bytes stream = {0xCA, 0xFE, 0x01};
  EXPECT_FALSE(decode_vba_module(stream, 4, 1252).has_value()) << "shorter than its text offset";
  EXPECT_FALSE(decode_vba_module(stream, 3, 1252).has_value()) << "an empty compressed part";
  EXPECT_FALSE(decode_vba_module(stream, 1, 1252).has_value()) << "a malformed container";
  EXPECT_TRUE(decode_vba_module(stream, 2, 1252).has_value());
}

}  // namespace vba_test
}  // namespace korvidan
