/*
 * Builds OLE payloads byte by byte and checks which preview picture the library finds in them.
 * Small builders produce metafiles and presentation streams, and compound wraps streams into a
 * compound file through the library's own writer; the payload then goes to parse_ole_presentation,
 * and the kind and bytes that come back are compared with what was put in. TheSearchOrder repeats
 * its cases through an Ole2Frame, where the answer must be the same. The last test patches the
 * sector tables of a written file and so depends on fixed header and directory offsets.
 */
#include "korvidan/compound_file/ole_presentation.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/entities/ole2frame.h"
#include "korvidan/tests/compound_file/compound_test_support.h"

namespace korvidan {
namespace ole_presentation_test {

using namespace compound_file_testing;

// Appends v low byte first, so 0x10000 becomes 00 00 01 00.
void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put_u16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
// The parts are joined without padding, so a part's offset is the sum of the sizes before it;
// BitmapScanOfThePayload counts on this.
std::vector<uint8_t> concat(std::vector<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const std::vector<uint8_t>& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Just the opening bytes of a GIF and a JPEG file, not whole pictures; the cases below expect them
// to be recognized by these bytes and returned unchanged.
const std::vector<uint8_t> kGif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0};
const std::vector<uint8_t> kJpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'};
const std::string kNative = std::string("\x01") + "Ole10Native";

// An OLE presentation stream: the marker (and the format or a format name), no target device, six
// words, the data size and the data.
std::vector<uint8_t> presentation_stream(uint32_t marker, uint32_t format, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> s;
  put_u32(s, marker);
  // These two markers announce a 4-byte format number. Another value is the length of a format
  // name, so marker 5 writes 05 00 00 00 and five letters, and the format argument goes unused.
  if (marker == 0xFFFFFFFF || marker == 0xFFFFFFFE) {
    put_u32(s, format);
  } else {
    s.insert(s.end(), marker, 'n');  // a format name of `marker` bytes
  }
  // The device size counts its own 4 bytes, so 4 means that no device data follows. With a numeric
  // format the data then starts at byte 40: 4 + 4 + 4 + 24 + 4.
  put_u32(s, 4);
  for (int i = 0; i < 6; ++i) put_u32(s, 0);
  put_u32(s, static_cast<uint32_t>(data.size()));
  s.insert(s.end(), data.begin(), data.end());
  return s;
}

// A compound file with the given streams, written by the library.
std::vector<uint8_t> compound(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& streams) {
  CompoundContents contents;
  contents.root.name = "Root Entry";
  for (const auto& [name, bytes] : streams) contents.root.children.push_back(stream_node(name, bytes));
  return write_compound_file(contents);
}

// A Windows metafile: the 18-byte header, then the records, then the end record.
std::vector<uint8_t> windows_metafile(const std::vector<std::vector<uint8_t>>& records) {
  std::vector<uint8_t> m;
  put_u16(m, 1);
  // The header size is in 16-bit words: 9 words are the 18 bytes written before the record loop.
  put_u16(m, 9);
  put_u16(m, 0x300);
  put_u32(m, 0);
  put_u16(m, 0);
  put_u32(m, 0);
  put_u16(m, 0);
  for (const std::vector<uint8_t>& r : records) m.insert(m.end(), r.begin(), r.end());
  // The end record is 3 words long, so a metafile without other records has 18 + 6 = 24 bytes.
  put_u32(m, 3);
  put_u16(m, 0);
  return m;
}

// A "WMFC" comment record carrying `piece` of an enhanced metafile.
std::vector<uint8_t> wmfc_record(const std::vector<uint8_t>& piece) {
  std::vector<uint8_t> r;
  // The record size is in 16-bit words: 10 bytes up to and including the byte count, a 34-byte
  // comment header and the piece. A 50-byte piece gives (44 + 50) / 2 = 47. The division drops an
  // odd byte, so pieces must have an even length.
  put_u32(r, static_cast<uint32_t>((44 + piece.size()) / 2));
  put_u16(r, 0x0626);
  put_u16(r, 15);
  // Counts the bytes after this field, 34 + 50 = 84 for a 50-byte piece.
  put_u16(r, static_cast<uint16_t>(34 + piece.size()));
  put_u32(r, 0x43464D57);
  put_u32(r, 1);
  put_u32(r, 0x10000);
  put_u16(r, 0);
  put_u32(r, 0);
  put_u32(r, 1);
  put_u32(r, static_cast<uint32_t>(piece.size()));
  put_u32(r, 0);
  put_u32(r, 0);
  r.insert(r.end(), piece.begin(), piece.end());
  return r;
}

// An enhanced metafile of 96 bytes: record type 1 first and " EMF" at offset 40.
std::vector<uint8_t> enhanced_metafile() {
  // The rest stays zero, so the reader has just the record type, the signature and the length to
  // go by.
  std::vector<uint8_t> e(96, 0);
  e[0] = 1;
  e[40] = 0x20;
  e[41] = 0x45;
  e[42] = 0x4D;
  e[43] = 0x46;
  return e;
}

TEST(OlePresentation, TheSearchOrder) {
  // The first 16 bytes of a 40-byte bitmap header: 1 by 1 pixel, one plane, 32 bits. Format 8 must
  // yield a Dib with these bytes even though the header is cut short.
  const std::vector<uint8_t> dib = {40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 32, 0};
  const std::vector<uint8_t> emf = enhanced_metafile();
  const std::vector<uint8_t> wmf = windows_metafile({});
  // The 96 bytes are cut into 50 and 46, both even as wmfc_record needs. The two records differ
  // just in piece size and data, and the pieces must be joined in record order.
  const std::vector<uint8_t> carried =
      windows_metafile({wmfc_record(std::vector<uint8_t>(emf.begin(), emf.begin() + 50)),
                        wmfc_record(std::vector<uint8_t>(emf.begin() + 50, emf.end()))});
  const std::vector<uint8_t> picture_header = {8, 0, 0, 0, 0, 0, 0, 0};

  // An empty want means that no picture may be found. The native-data cases show the size word at
  // work: 4 + 12 bytes lose the first 4 and leave the GIF, while a stream of exactly 4 bytes keeps
  // them and "GIF8" alone is no picture.
  struct Case {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> streams;
    std::optional<OlePresentation> want;
    const char* why;
  } cases[] = {
      {{{"Package", kGif}, {"\x02OlePres000", presentation_stream(0xFFFFFFFF, 8, dib)}},
       OlePresentation{OlePresentationKind::RasterFile, kGif},
       "a raster file in Package comes before the presentation streams"},
      {{{kNative, concat({{12, 0, 0, 0}, kGif})}},
       OlePresentation{OlePresentationKind::RasterFile, kGif},
       "the native-data stream loses its size word"},
      {{{kNative, {'G', 'I', 'F', '8'}}}, std::nullopt, "a native-data stream of 4 bytes is tested whole"},
      {{{"Contents", kGif}}, std::nullopt, "names are compared exactly"},
      {{{"\x02OlePres000", presentation_stream(0xFFFFFFFE, 8, dib)}},
       OlePresentation{OlePresentationKind::Dib, dib},
       "CF_DIB, with the marker 0xFFFFFFFE (the stream begins FE FF)"},
      {{{"\x02OlePres001", presentation_stream(5, 0, kJpeg)}},
       OlePresentation{OlePresentationKind::RasterFile, kJpeg},
       "a named clipboard format holding a JPEG file"},
      {{{"\x02OlePres000", presentation_stream(0xFFFFFFFF, 3, concat({picture_header, wmf}))}},
       OlePresentation{OlePresentationKind::Wmf, wmf},
       "CF_METAFILEPICT loses its 8-byte picture header"},
      {{{"\x02OlePres000", presentation_stream(0xFFFFFFFF, 3, concat({picture_header, carried}))}},
       OlePresentation{OlePresentationKind::Emf, emf},
       "an enhanced metafile carried in WMFC comments"},
      {{{"\x02OlePres002", presentation_stream(0xFFFFFFFF, 14, emf)}},
       OlePresentation{OlePresentationKind::Emf, emf},
       "CF_ENHMETAFILE"},
      {{{"\x02OlePres000", presentation_stream(0xFFFFFFFF, 8, {})}, {"CONTENTS", wmf}},
       OlePresentation{OlePresentationKind::Wmf, wmf},
       "an empty presentation, then a metafile in CONTENTS"},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> file = compound(c.streams);
    EXPECT_EQ(parse_ole_presentation(file), c.want) << c.why;
    // The same through an entity whose payload was parsed and is rebuilt for the search.
    Ole2Frame frame;
    frame.payload = Ole2FrameData::parse(file);
    EXPECT_EQ(frame.presentation(), c.want) << c.why << " (through the entity)";
  }
}

// Covers the path through the entity with a file that the library's writer did not produce.
TEST(OlePresentation, TheSystemWrittenDibPresentation) {
  Ole2Frame frame;
  frame.payload = Ole2FrameData::parse(fixture_bytes("dib_presentation.cfb"));
  const std::optional<OlePresentation> found = frame.presentation();
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->kind, OlePresentationKind::Dib);
  ASSERT_EQ(found->bytes.size(), 56u) << "a 40-byte header and two rows of two 32-bit pixels";
  // The low byte of the header size comes first, so the fields of the presentation stream before
  // the data are gone.
  EXPECT_EQ(found->bytes[0], 40);
}

TEST(OlePresentation, BitmapScanOfThePayload) {
  auto bmp_header = [](uint32_t file_size, uint32_t pixel_offset, uint32_t info_size) {
    std::vector<uint8_t> b = {'B', 'M'};
    put_u32(b, file_size);
    put_u32(b, 0);
    put_u32(b, pixel_offset);
    put_u32(b, info_size);
    // 18 bytes are set so far; zeros complete the 14-byte file header and the 40-byte info header,
    // 54 bytes in all.
    b.resize(54, 0);
    return b;
  };
  // The first candidate's pixel data would lie beyond the payload; the second one is taken.
  const std::vector<uint8_t> payload = concat({std::vector<uint8_t>(5, 0), bmp_header(54, 5000, 40),
                                               bmp_header(60, 54, 40), std::vector<uint8_t>(10, 1)});
  const std::optional<OlePresentation> found = parse_ole_presentation(payload);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->kind, OlePresentationKind::RasterFile);
  // The first candidate starts at 5, and 5 + 5000 lies past the 123 bytes of payload. The second
  // starts at 5 + 54 = 59 and its file size of 60 ends it at 119, so the last 4 bytes are left
  // out.
  EXPECT_EQ(found->bytes, std::vector<uint8_t>(payload.begin() + 59, payload.begin() + 119));

  EXPECT_FALSE(parse_ole_presentation(std::vector<uint8_t>(53, 'B')).has_value()) << "53 bytes";
  // A compound file from offset 4096 on is not read as one; only the bitmap scan looks at it.
  const std::vector<uint8_t> late =
      concat({std::vector<uint8_t>(4096, 0),
              compound({{"\x02OlePres000", presentation_stream(0xFFFFFFFF, 8, {1, 2, 3})}})});
  EXPECT_FALSE(parse_ole_presentation(late).has_value());
  // Dropping one leading zero moves the compound file from offset 4096 to 4095, the last offset at
  // which it is still read.
  const std::vector<uint8_t> early = std::vector<uint8_t>(late.begin() + 1, late.end());
  EXPECT_TRUE(parse_ole_presentation(early).has_value()) << "from offset 4095 it is";
}

TEST(OlePresentation, Metafiles) {
  std::vector<uint8_t> placeable = {0xD7, 0xCD, 0xC6, 0x9A};
  placeable.resize(22, 0);
  const std::vector<uint8_t> with_placeable = concat({placeable, windows_metafile({})});
  std::vector<uint8_t> starts_with_one(30, 0);
  // A leading 1 fits both the type of a Windows metafile and the first record type of an enhanced
  // one, so this input has to fail both checks.
  starts_with_one[0] = 1;
  struct Case {
    std::vector<uint8_t> bytes;
    std::optional<OlePresentationKind> want;
    const char* why;
  } cases[] = {
      {with_placeable, OlePresentationKind::Wmf, "a placeable metafile keeps its 22-byte header"},
      {starts_with_one, std::nullopt, "30 bytes starting with 1: too short for an EMF, header size 0"},
      {std::vector<uint8_t>(21, 0), std::nullopt, "fewer than 22 bytes"},
      {enhanced_metafile(), OlePresentationKind::Emf, "an enhanced metafile"},
  };
  for (const Case& c : cases) {
    const std::optional<OlePresentation> found = read_metafile(c.bytes);
    ASSERT_EQ(found.has_value(), c.want.has_value()) << c.why;
    if (!found) continue;
    EXPECT_EQ(found->kind, *c.want) << c.why;
    EXPECT_EQ(found->bytes, c.bytes) << c.why;
  }
}

TEST(OlePresentation, ChainsAndTablesStayWithinTheData) {
  // CONTENTS holds a JPEG in one sector whose chain loops on itself and claims 4 GiB; the DIFAT
  // sector lists the FAT sector in every slot and links to itself, with the largest counts.
  std::vector<uint8_t> file = compound({{"CONTENTS", concat({kJpeg, std::vector<uint8_t>(5000, 9)})}});
  // Header offset 76 holds the first FAT sector number and 48 the first directory sector. The
  // 5010-byte stream is above the 4096-byte limit of the mini stream, so its chain runs through
  // the ordinary FAT.
  const uint32_t fat = get_u32(file, 76);
  const uint32_t dir = get_u32(file, 48);
  // Directory entries are 128 bytes long and the root is entry 0, so CONTENTS is entry 1; its
  // start sector is at 116 and its size at 120.
  const size_t contents_entry = sector_at(dir) + 128;
  const uint32_t start = get_u32(file, contents_entry + 116);
  // A FAT entry names the next sector of a chain; pointing the start sector at itself closes the
  // loop.
  set_u32(file, sector_at(fat) + 4 * start, start);
  set_u32(file, contents_entry + 120, 0xFFFFFFFF);
  // The header takes the first 512 bytes, so a file of 16 blocks has sectors 0 to 14 and the one
  // appended here becomes 15.
  const uint32_t difat = static_cast<uint32_t>(file.size() / 512 - 1);
  file.resize(file.size() + 512, 0);
  for (int i = 0; i < 127; ++i) set_u32(file, sector_at(difat) + 4 * i, fat);
  // The last of the 128 slots in a DIFAT sector links to the next DIFAT sector.
  set_u32(file, sector_at(difat) + 4 * 127, difat);
  set_u32(file, 68, difat);
  set_u32(file, 72, 0xFFFFFFFF);
  set_u32(file, 44, 0xFFFFFFFF);
  set_u32(file, 64, 0xFFFFFFFF);

  const std::optional<OlePresentation> found = parse_ole_presentation(file);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->kind, OlePresentationKind::RasterFile);
  EXPECT_EQ(found->bytes.size(), 512u) << "one pass of the looping chain";

  const std::optional<CompoundFileTables> tables = read_presentation_tables(file);
  ASSERT_TRUE(tables.has_value());
  // A FAT sector holds 128 entries, so following the repeated slots without a bound would add 127
  // * 128 entries on each pass.
  EXPECT_LE(tables->fat.size(), file.size() / 512) << "no more FAT entries than sectors";
}

}  // namespace ole_presentation_test
}  // namespace korvidan
