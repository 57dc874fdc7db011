// The symbol-table record readers: entry flags, LAYER flag words and versions, VPORT and VIEW
// defaults, LTYPE text areas, BLOCK_HEADER counts and versions, DIMSTYLE layouts and the control
// objects, on records written field by field.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/conventions.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/tables.h"
#include "testing/dwg_build_fixture.h"

namespace korvidan {
namespace object_reader_tables_test {

using namespace object_reader;
using orvane::testing::BitWriter;
using orvane::testing::frame_after_common;
using orvane::testing::object_writer;
using orvane::testing::RecordWriter;

// Before AC1021 an entry stores a bit, a short and a bit; from AC1021 it stores the short alone.
// In the newer layout 256 sets all three flags and 3 sets only the first, while in the older one
// 256 sets just the index marker and the dependent flag has its own bit.
TEST(TableReaders, EntryFlagsOfBothLayouts) {
  struct Case {
    DwgVersion version;
    // This column and the dependent one reach the record only before AC1021. In the two newer
    // cases they stay false and unused, and the expected flags follow from the index alone.
    bool referenced;
    int16_t index;
    bool dependent;
    TableEntryFlags want;
    const char* why;
  };
  const Case cases[] = {
      {DwgVersion::AC1021, false, 256, false, {true, true, true}, "from AC1021 the BS 256 marks all three"},
      {DwgVersion::AC1024, false, 3, false, {true, false, false}, "any other BS: only referenced"},
      {DwgVersion::AC1018, true, 256, false, {true, true, false}, "before AC1021 each flag is its own"},
      {DwgVersion::AC1015, false, 0, true, {false, false, true}, "xref dependent by its bit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RecordWriter w = object_writer(c.version);
    if (c.version < DwgVersion::AC1021) w.data().write_bit(c.referenced);
    w.data().write_bit_short(c.index);
    if (c.version < DwgVersion::AC1021) w.data().write_bit(c.dependent);
    auto f = frame_after_common(w, 67);
    // The layout is chosen by the format class that the frame's reader carries, so the record and
    // the class must come from the same frame.
    const TableEntryFlags flags = read_table_entry_flags(f.record, f.reader.format_class);
    EXPECT_EQ(flags.referenced, c.want.referenced);
    EXPECT_EQ(flags.xref_index_marker, c.want.xref_index_marker);
    EXPECT_EQ(flags.xref_dependent, c.want.xref_dependent);
  }
}

TEST(TableReaders, LayerFlagWordsAndVersions) {
  struct Case {
    DwgVersion version;
    // The weight index lies in bits 5 to 9, bit 0 is frozen and bit 4 is plot. For example 29 << 5
    // | 0x01 is 929: index 29 gives the weight -1 and the low bit freezes the layer. 0x03E0 is 31
    // << 5, with no flag set.
    uint16_t word;
    int16_t weight;
    bool frozen;
    bool plot;
    const char* why;
  };
  const Case cases[] = {
      {DwgVersion::AC1015, 0x03E0, -3, false, false, "index 31: default, no flags"},
      {DwgVersion::AC1015, 29 << 5 | 0x01, -1, true, false, "index 29: by layer"},
      {DwgVersion::AC1015, 25 << 5 | 0x10, -3, false, true, "index 25: default"},
      {DwgVersion::AC1015, 23 << 5, 211, false, false, "index 23: the last weight"},
      {DwgVersion::AC1024, 30 << 5, -2, false, false, "index 30: by block; no trailing handle"},
      {DwgVersion::AC1027, 0, 0, false, false, "AC1027 reads a trailing handle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RecordWriter w = object_writer(c.version);
    orvane::testing::LayerSpec spec;
    spec.name = "L";
    spec.flags = c.word;
    // The linetype is checked in every version, although the handles around it vary: a material is
    // present from AC1021 and a trailing handle from AC1027. One handle too many or too few ahead
    // of it would give another value than 0x44.
    spec.linetype = 0x44;
    orvane::testing::write_layer(w, spec);
    auto f = frame_after_common(w, 51);
    const LayerData layer = read_layer(f.record, f.reader.format_class, c.version);
    EXPECT_EQ(layer.name, "L");
    EXPECT_EQ(layer.line_weight, c.weight);
    EXPECT_EQ(layer.frozen, c.frozen);
    EXPECT_EQ(layer.plot, c.plot);
    EXPECT_EQ(layer.linetype, 0x44u);
    EXPECT_EQ(layer.trailing_handle.has_value(), c.version >= DwgVersion::AC1027);
    EXPECT_EQ(layer.material.has_value(), c.version >= DwgVersion::AC1021);
  }
  // AC1012: four flag bits, no weight and no plot flag: the layer is plotted, at the default weight.
  RecordWriter w = object_writer(DwgVersion::AC1012);
  w.text("Old");
  orvane::testing::write_table_entry_flags(w);
  // Only the first and last of the four bits are set, for a layer that is frozen and locked but
  // not off. A reader that took more or fewer than four bits would also spoil the colour index
  // behind them.
  for (const bool b : {true, false, false, true}) w.data().write_bit(b);
  w.data().write_bit_short(3);
  // The null handle comes first and the linetype second. This version has no plot style handle, so
  // that field has to stay empty and not take a zero.
  w.handle(5, 0);
  w.handle(5, 0x44);
  auto f = frame_after_common(w, 51);
  const LayerData old = read_layer(f.record, f.reader.format_class, DwgVersion::AC1012);
  EXPECT_TRUE(old.frozen && old.locked && !old.off);
  EXPECT_TRUE(old.plot);
  EXPECT_EQ(old.line_weight, -3);
  EXPECT_EQ(old.color, EntityColor::from_index(3));
  EXPECT_EQ(old.linetype, 0x44u);
  EXPECT_FALSE(old.plot_style.has_value());
}

// A layer's line-weight code as the table pass takes it: the three kinds, the weights up to 2.11 mm,
// and the default for every code out of that range (rather than a cast to a huge weight).
TEST(TableReaders, LayerLineWeightCodes) {
  struct Case {
    int16_t code;
    LineWeight want;
  };
  // The cases stand on both sides of each limit: 211 is the last weight kept and 212 the first
  // replaced, -3 is the last special code and -4 the first below it. The two extremes of a 16-bit
  // value must fall back to the default as well.
  const Case cases[] = {
      {-1, LineWeight::by_layer()},        {-2, LineWeight::by_block()},
      {-3, LineWeight::default_weight()},  {0, LineWeight::of_value(0)},
      {211, LineWeight::of_value(211)},    {-4, LineWeight::default_weight()},
      {-32768, LineWeight::default_weight()}, {212, LineWeight::default_weight()},
      {32767, LineWeight::default_weight()},
  };
  for (const Case& c : cases) EXPECT_EQ(layer_line_weight_of_code(c.code), c.want) << c.code;
}

TEST(TableReaders, ViewportDefaultsOfOlderVersions) {
  // The expectations are the same for all three versions, so a field that a version does not store
  // has to come out with the value checked here. The render mode is the exception: it stays empty
  // for AC1012, so that absent can be told from zero.
  for (const DwgVersion version : {DwgVersion::AC1012, DwgVersion::AC1015, DwgVersion::AC1021}) {
    SCOPED_TRACE(std::string(display_text(version)));
    RecordWriter w = object_writer(version);
    orvane::testing::write_vport(w, "*Active");
    // read_vport leaves the handle stream just behind its last handle, so the next read must
    // return this value. A handle skipped or taken twice by the reader would show there even if
    // all fields looked right.
    w.handle(5, 0x99);  // a marker after the record
    auto f = frame_after_common(w, 65);
    const VPortData vport = read_vport(f.record, f.reader.format_class);
    EXPECT_EQ(vport.name, "*Active");
    EXPECT_EQ(vport.ambient_color, EntityColor::from_index(250));
    EXPECT_EQ(vport.default_lighting_type, 1);
    EXPECT_TRUE(vport.use_default_lights);
    EXPECT_EQ(vport.circle_zoom, 100);
    EXPECT_EQ(vport.snap_spacing.x, 0.5);
    EXPECT_EQ(vport.render_mode.has_value(), version >= DwgVersion::AC1015);
    EXPECT_TRUE(vport.ucs_per_viewport);
    // The axes have to be unit vectors along x and y. Zero vectors would leave the viewport
    // without a usable coordinate system.
    EXPECT_EQ(vport.ucs_x_axis.x, 1.0);
    EXPECT_EQ(vport.ucs_y_axis.y, 1.0);
    EXPECT_EQ(read_handle_ref(f.record), 0x99u) << "every handle of the record was read";
  }
}

TEST(TableReaders, ViewsReadUcsFieldsOnlyWithAnAssociatedUcs) {
  for (const bool associated : {false, true}) {
    SCOPED_TRACE(associated ? "associated" : "plain");
    RecordWriter w = object_writer(DwgVersion::AC1015);
    BitWriter& d = w.data();
    w.text("V");
    orvane::testing::write_table_entry_flags(w);
    // The height comes before the width, and the two differ so that a swap shows in view_width.
    d.write_bit_double(2.0);
    d.write_bit_double(3.0);
    d.write_2rd(1, 2);
    d.write_3bd(0, 0, 0);
    d.write_3bd(0, 0, 1);
    for (int i = 0; i < 4; ++i) d.write_bit_double(0.0);
    for (int i = 0; i < 4; ++i) d.write_bit(false);
    d.write_raw_char(3);
    d.write_bit(true);  // paper space
    // This bit decides about both streams: when set, origin, axes, elevation and type follow in
    // the data, and two more references follow in the handles. A reader that honoured it in only
    // one of them would go out of step in the other.
    d.write_bit(associated);
    if (associated) {
      d.write_3bd(5, 5, 5);
      d.write_3bd(1, 0, 0);
      d.write_3bd(0, 1, 0);
      d.write_bit_double(7.0);
      d.write_bit_short(2);
    }
    // The null handle is present in both cases, so the base UCS is the second handle when
    // associated. Without association it must stay 0 and not pick up the 0x99 that comes next.
    w.handle(5, 0);
    if (associated) {
      w.handle(5, 0x61);
      w.handle(5, 0x62);
    }
    w.handle(5, 0x99);
    auto f = frame_after_common(w, 61);
    const ViewData view = read_view(f.record, f.reader.format_class);
    EXPECT_EQ(view.view_width, 3.0);
    EXPECT_EQ(view.render_mode, std::optional<uint8_t>(3));
    EXPECT_TRUE(view.paper_space);
    EXPECT_EQ(view.ucs_origin.x, associated ? 5.0 : 0.0);
    EXPECT_EQ(view.base_ucs, associated ? 0x61u : 0u);
    EXPECT_EQ(read_handle_ref(f.record), 0x99u);
  }
}

TEST(TableReaders, LinetypeTextAreas) {
  struct Case {
    DwgVersion version;
    uint16_t shape_flags;
    uint16_t offset;
    std::vector<uint8_t> area;  // written as the text area when the version reads one
    std::string want;
    const char* why;
  };
  // The last byte of the area is a letter, so a text that starts there meets no closing zero and
  // has to end with the area. The offset 300 is moved back to 255 and gives "Z".
  std::vector<uint8_t> ascii(256, 0);
  ascii[3] = 'A';
  ascii[4] = 'B';
  ascii[255] = 'Z';
  // Offsets count bytes, not UTF-16 units. From 7 the pairs are Q with 0, R with 0, then two zeros
  // that end the text, so a reader that rounded the offset to an even one would split the units
  // wrongly.
  std::vector<uint8_t> wide(512, 0);
  wide[7] = 'Q';  // an odd offset: the unit at 7 is 'Q', 0
  wide[9] = 'R';
  // Bit value 2 of the shape flags marks a dash with text. Up to AC1018 the 256-byte area is there
  // even when no dash has the flag; in AC1021 the 512-byte area exists only if one does. An offset
  // past the end is also treated differently: the short area starts at its last byte, the long one
  // gives nothing.
  const Case cases[] = {
      {DwgVersion::AC1015, 2, 3, ascii, "AB", "a text from its offset to the zero byte"},
      {DwgVersion::AC1015, 2, 300, ascii, "Z", "an offset past the area starts at its last byte"},
      {DwgVersion::AC1018, 0, 3, ascii, "", "no text flag: no text, the area still read"},
      {DwgVersion::AC1021, 2, 7, wide, "QR", "UTF-16 units from an odd offset"},
      {DwgVersion::AC1021, 2, 600, wide, "", "an offset past the 512-byte area gives nothing"},
      {DwgVersion::AC1021, 0, 0, {}, "", "no dash carries text: no area at all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RecordWriter w = object_writer(c.version);
    w.text("Fancy");
    orvane::testing::write_table_entry_flags(w);
    w.text("described");
    w.data().write_bit_double(1.0);
    w.data().write_raw_char('A');
    // One dash follows, made of the seven values below up to the shape flags.
    w.data().write_raw_char(1);
    w.data().write_bit_double(1.0);
    // The offset into the text area travels in the short right behind the dash length.
    w.data().write_bit_short(static_cast<int16_t>(c.offset));
    w.data().write_raw_double(0.0);
    w.data().write_raw_double(0.0);
    w.data().write_bit_double(1.0);
    w.data().write_bit_double(0.0);
    w.data().write_bit_short(static_cast<int16_t>(c.shape_flags));
    for (const uint8_t b : c.area) w.data().write_raw_char(b);
    // The area has no length field of its own, so its size must follow from the version and the
    // flags. The marker comes back as 1234 only if the reader consumed exactly that many bytes.
    w.data().write_bit_short(1234);  // a marker after the area
    // The null handle is not a shape file. The list after it holds one reference for the single
    // dash and must come back as 0x77 alone.
    w.handle(5, 0);
    w.handle(5, 0x77);
    auto f = frame_after_common(w, 57);
    const LineTypeData linetype = read_linetype(f.record, f.reader.format_class);
    ASSERT_EQ(linetype.dashes.size(), 1u);
    EXPECT_EQ(linetype.dashes[0].text, c.want);
    EXPECT_EQ(f.record.data.read_bit_short(), 1234) << "the area's size";
    EXPECT_EQ(linetype.shape_files, std::vector<Handle>{0x77});
  }
}

// Writes a block header whose claimed preview size and actual preview bytes are given separately,
// so that a test can make them disagree. The optional parts follow the format class and the xref
// flag, and the handles must be written in the order in which the reader takes them.
void write_preview_block(RecordWriter& w, int32_t preview_size, std::size_t preview_bytes, bool xref) {
  BitWriter& d = w.data();
  w.text("B");
  orvane::testing::write_table_entry_flags(w);
  d.write_bit(false);
  d.write_bit(false);
  d.write_bit(xref);
  d.write_bit(false);
  if (w.format_class() >= DwgFormatClass::R2000) d.write_bit(true);
  // From R2004 a block that is no xref stores a count of owned entities here and as many handles
  // later. The 1 in the data and the single 0x50 in the handle stream belong together. Older
  // blocks store a first and a last entity instead, and an xref has neither.
  const bool lists = !xref && w.format_class() >= DwgFormatClass::R2004;
  if (lists) d.write_bit_long(1);
  d.write_3bd(1, 2, 3);
  w.text("");
  if (w.format_class() >= DwgFormatClass::R2000) {
    // The insert counts are a run of bytes closed by a zero. The single 1 announces one insert
    // handle, the 0x60 written near the end; without the closing zero the description would be
    // read as more counts.
    d.write_raw_char(1);
    d.write_raw_char(0);
    w.text("desc");
    d.write_bit_long(preview_size);
    // The bytes repeat every 256, so each one tells its position within that cycle: byte 100000 is
    // 160.
    for (std::size_t i = 0; i < preview_bytes; ++i) d.write_raw_char(static_cast<uint8_t>(i));
  }
  w.handle(5, 0);
  w.handle(3, 0x31);
  if (!xref && w.format_class() < DwgFormatClass::R2004) {
    w.handle(4, 0x40);
    w.handle(4, 0x41);
  }
  if (lists) w.handle(3, 0x50);
  w.handle(3, 0x32);
  if (w.format_class() >= DwgFormatClass::R2000) {
    w.handle(4, 0x60);  // the insert
    w.handle(5, 0x70);  // the layout
  }
}

TEST(TableReaders, BlockHeaderCountsAndVersions) {
  {
    RecordWriter w = object_writer(DwgVersion::AC1015);
    // A negative preview size must give an empty preview and consume nothing, so that the handles
    // and the description around it still read correctly.
    write_preview_block(w, -5, 0, false);
    auto f = frame_after_common(w, 49);
    const BlockHeaderData block = read_block_header(f.record, f.reader.format_class);
    EXPECT_TRUE(block.preview.empty());
    EXPECT_FALSE(block.owned_count_read);
    EXPECT_EQ(block.block_entity, 0x31u);
    EXPECT_EQ(block.end_block_entity, 0x32u) << "first and last entity were read and dropped";
    EXPECT_EQ(block.insert_count_bytes, std::vector<uint8_t>{1});
    EXPECT_EQ(block.insert_handles, std::vector<Handle>{0x60});
    EXPECT_EQ(block.layout, std::optional<Handle>(0x70));
    EXPECT_EQ(block.description, std::optional<std::string>("desc"));
  }
  {
    RecordWriter w = object_writer(DwgVersion::AC1018);
    // The size is honest here, with 100001 bytes claimed and held. A large preview has to be read
    // whole, down to its last byte, and may not be cut at a round limit.
    write_preview_block(w, 100001, 100001, false);
    auto f = frame_after_common(w, 49);
    const BlockHeaderData block = read_block_header(f.record, f.reader.format_class);
    ASSERT_EQ(block.preview.size(), 100001u);
    EXPECT_EQ(block.preview[100000], static_cast<uint8_t>(100000));
    EXPECT_EQ(block.owned_entities, std::vector<Handle>{0x50});
    EXPECT_EQ(block.end_block_entity, 0x32u);
  }
  {
    RecordWriter w = object_writer(DwgVersion::AC1018);
    // An xref of AC1018 has no owned count and no owned handles, so the end block follows the
    // block entity directly. A reader that expected the count would take bits of the base point
    // for it.
    write_preview_block(w, 0, 0, true);
    auto f = frame_after_common(w, 49);
    const BlockHeaderData xref = read_block_header(f.record, f.reader.format_class);
    EXPECT_TRUE(xref.is_xref);
    EXPECT_FALSE(xref.owned_count_read);
    EXPECT_EQ(xref.end_block_entity, 0x32u);
  }
}

TEST(TableReaders, ControlObjects) {
  {
    RecordWriter w = object_writer(DwgVersion::AC1015);
    // The two layout blocks are stored apart from the counted entries. They must land in their own
    // fields and may not appear in the list.
    orvane::testing::write_block_control(w, {0x21, 0x22}, 0x1F, 0x1E);
    auto f = frame_after_common(w, 48);
    const BlockControlData control = read_table_control(f.record);
    EXPECT_EQ(control.entries, (std::vector<Handle>{0x21, 0x22}));
    EXPECT_EQ(control.model_space, 0x1Fu);
    EXPECT_EQ(control.paper_space, 0x1Eu);
  }
  {
    RecordWriter w = object_writer(DwgVersion::AC1015);
    // The negative count comes back as 0, so code that later uses the count as a size does not
    // meet a negative number.
    w.data().write_bit_short(-4);
    auto f = frame_after_common(w, 70);
    const VpEntHdrControlData control = read_vp_ent_hdr_control(f.record);
    EXPECT_EQ(control.count, 0);
    EXPECT_TRUE(control.entries.empty());
  }
  {
    // The viewport entity header keeps the old flag layout in every version.
    RecordWriter w = object_writer(DwgVersion::AC1024);
    w.text("VP");
    w.data().write_bit(true);
    // In the layout that other tables use from AC1021 on, this 256 would set all three flags. Here
    // it sets only the index marker, and the dependent flag stays false because its own bit is
    // false.
    w.data().write_bit_short(256);
    w.data().write_bit(false);
    w.data().write_bit(true);
    for (const Handle h : {Handle{1}, Handle{2}, Handle{3}}) w.handle(5, h);
    auto f = frame_after_common(w, 71);
    const VpEntHdrData header = read_vp_ent_hdr(f.record);
    EXPECT_EQ(header.name, "VP");
    EXPECT_TRUE(header.referenced && header.xref_index_marker && header.on);
    EXPECT_FALSE(header.xref_dependent);
    EXPECT_EQ(header.handles, (std::array<Handle, 3>{1, 2, 3}));
  }
}

// Counts that claim far more than a short record holds: every list ends where its stream does (no
// more elements than the record's bits can hold at the fewest bits an element takes), and the
// preview is no longer than the bytes left.
TEST(TableReaders, ListsEndWithTheRecordWhateverTheirCountsClaim) {
  struct Case {
    const char* why;
    DwgVersion version;
    uint16_t type;
    std::function<void(RecordWriter&)> write;
    std::function<std::size_t(ObjectRecordReader&, DwgFormatClass)> read;
    // The 138 for a dash is the sum of its smallest fields: five bit-coded numbers of at least 2
    // bits make 10, and two raw doubles make 128. Handles and preview bytes take at least 8 bits
    // each.
    uint64_t min_bits;
  };
  const Case cases[] = {
      {"BLOCK_HEADER owned entities", DwgVersion::AC1018, 49,
       [](RecordWriter& w) {
         w.text("B");
         orvane::testing::write_table_entry_flags(w);
         // The third of these bits is the xref flag. It must be false, because otherwise no owned
         // count would be read and the claimed 100000 would not be tested.
         for (int i = 0; i < 5; ++i) w.data().write_bit(false);
         w.data().write_bit_long(100000);
         w.data().write_3bd(0, 0, 0);
         w.text("");
         w.data().write_raw_char(0);
         w.text("");
         w.data().write_bit_long(0);
         // The owned entities start at the third handle, so the list can take at most the three
         // left and then meets the end of the stream. The fields that come after the list find
         // nothing to read, and the reader has to cope with that as well.
         for (const Handle h : {Handle{0}, Handle{0x31}, Handle{0x50}, Handle{0x32}, Handle{0}}) w.handle(3, h);
       },
       [](ObjectRecordReader& r, DwgFormatClass fc) { return read_block_header(r, fc).owned_entities.size(); }, 8},
      {"BLOCK_HEADER preview", DwgVersion::AC1015, 49,
       [](RecordWriter& w) {
         w.text("B");
         orvane::testing::write_table_entry_flags(w);
         for (int i = 0; i < 5; ++i) w.data().write_bit(false);
         w.data().write_3bd(0, 0, 0);
         w.text("");
         w.data().write_raw_char(0);
         w.text("");
         w.data().write_bit_long(100000);
         // One byte stands against the 100000 claimed, so the preview is limited by what is left
         // of the record.
         w.data().write_raw_char(7);
       },
       [](ObjectRecordReader& r, DwgFormatClass fc) { return read_block_header(r, fc).preview.size(); }, 8},
      {"BLOCK_CONTROL entries", DwgVersion::AC1015, 48,
       [](RecordWriter& w) {
         w.data().write_bit_long(100000);
         for (const Handle h : {Handle{0x21}, Handle{0x1F}, Handle{0x1E}}) w.handle(2, h);
       },
       [](ObjectRecordReader& r, DwgFormatClass) { return read_table_control(r).entries.size(); }, 8},
      {"VP_ENT_HDR_CONTROL entries", DwgVersion::AC1015, 70,
       [](RecordWriter& w) {
         w.data().write_bit_short(32767);
         w.handle(2, 0x21);
       },
       [](ObjectRecordReader& r, DwgFormatClass) { return read_vp_ent_hdr_control(r).entries.size(); }, 8},
      {"LTYPE dashes", DwgVersion::AC1021, 57,
       [](RecordWriter& w) {
         w.text("DASHED");
         orvane::testing::write_table_entry_flags(w);
         w.text("");
         w.data().write_bit_double(1.0);
         w.data().write_raw_char('A');
         // The byte claims 255 dashes and none is written, so the reader meets the end of the data
         // within the list.
         w.data().write_raw_char(255);
       },
       [](ObjectRecordReader& r, DwgFormatClass fc) { return read_linetype(r, fc).dashes.size(); }, 138},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RecordWriter w = object_writer(c.version);
    c.write(w);
    auto f = frame_after_common(w, c.type);
    // The quotient counts the whole elements that could fit, and the extra one covers a last
    // element that the end cuts short. For dashes a record of 300 bits allows 300 / 138 + 1, which
    // is 3.
    const uint64_t held = f.record.data.size_in_bits() / c.min_bits + 1;  // and one the end cuts short
    EXPECT_LE(c.read(f.record, f.reader.format_class), held);
  }
}

TEST(TableReaders, DimensionStyleLayoutsByVersion) {
  // AC1021 reads DIMFXLON but none of the AC1024 fields, and goes on to DIMLWD and DIMLWE.
  RecordWriter w = object_writer(DwgVersion::AC1021);
  BitWriter& d = w.data();
  w.text("D");
  orvane::testing::write_table_entry_flags(w);
  w.text("<>");
  w.text("");
  // The fillers differ from the values checked around them. A reader one double short would return
  // 2.0 for DIMFXL, and one double too far would return 0.7, instead of the 0.5 expected.
  for (int i = 0; i < 9; ++i) d.write_bit_double(2.0);
  d.write_bit_double(0.5);  // DIMFXL
  d.write_bit_double(0.7);  // DIMJOGANG
  d.write_bit_short(1);
  d.write_cmc_color(5, w.version());
  for (int i = 0; i < 6; ++i) d.write_bit(true);
  for (int i = 0; i < 3; ++i) d.write_bit_short(1);
  d.write_bit_short(2);  // DIMARCSYM
  for (int i = 0; i < 9; ++i) d.write_bit_double(3.0);
  d.write_bit(true);
  d.write_bit_short(4);
  for (int i = 0; i < 4; ++i) d.write_bit(true);
  for (int i = 0; i < 3; ++i) d.write_cmc_color(7, w.version());
  // The runs of shorts use a separate filler each, 6 here and 8 and 9 further down, so that none
  // of them can pass for the 13 and 18 expected as line weights.
  for (int i = 0; i < 11; ++i) d.write_bit_short(6);
  d.write_bit(true);
  d.write_bit(true);
  for (int i = 0; i < 4; ++i) d.write_bit_short(8);
  d.write_bit(true);
  d.write_bit_short(9);
  // The line weights follow this bit directly. A reader that looked for the AC1024 text direction
  // in between would take a bit of DIMLWD for it and shift both weights; that field has to stay
  // false here.
  d.write_bit(true);      // DIMFXLON
  d.write_bit_short(13);  // DIMLWD
  d.write_bit_short(18);  // DIMLWE
  d.write_bit(false);
  w.handle(5, 0);
  // After the null handle comes the text style, then four references from 0x41 to 0x44 and three
  // from 0x50 to 0x52. The checks take the last of each run, 0x44 for DIMBLK2 and 0x52 for
  // DIMLTEX2, so a handle lost or added earlier would show.
  w.handle(5, 0x40);
  for (int i = 0; i < 4; ++i) w.handle(5, 0x41 + i);
  for (int i = 0; i < 3; ++i) w.handle(5, 0x50 + i);
  auto f = frame_after_common(w, 69);
  const DimStyleData style = read_dimstyle(f.record, f.reader.format_class);
  EXPECT_EQ(style.dimfxl, 0.5);
  EXPECT_EQ(style.dimtfillclr, EntityColor::from_index(5));
  EXPECT_EQ(style.dimarcsym, 2);
  EXPECT_TRUE(style.dimfxlon);
  EXPECT_FALSE(style.dimtxtdirection);
  EXPECT_EQ(style.dimlwd, 13);
  EXPECT_EQ(style.dimlwe, 18);
  EXPECT_EQ(style.dimtxsty, 0x40u);
  EXPECT_EQ(style.dimblk2, std::optional<Handle>(0x44));
  EXPECT_EQ(style.dimltex2, 0x52u);
}

}  // namespace object_reader_tables_test
}  // namespace korvidan
