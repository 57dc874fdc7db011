// LAYOUT and PLOTSETTINGS records: the parts of a layout, its page setup read from padded texts,
// unclosed reactor groups, the page-setup enumerations, and the layouts of corpus drawings.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/dxf_reader.h"
#include "korvidan/io/dxf/reader/section_reader.h"
#include "korvidan/io/dxf/reader/section_reader/layout_style_objects.h"
#include "testing/corpus.h"
#include "testing/dxf_builder.h"
#include "testing/dxf_read.h"

namespace korvidan {
namespace layout_objects_test {

using orvane::testing::DxfBuilder;
using orvane::testing::DxfForm;

// The two forms carry the same groups differently, as padded text lines or as binary values, so a
// record that reads correctly from one could still fail from the other. Looping over both holds
// them to a single expectation.
constexpr DxfForm kForms[] = {DxfForm::Text, DxfForm::Binary};

// The record read from `body` (the groups after its group 0, then "0/NEXT"), with the pair the
// reader stands at afterwards.
template <class Record, class Read>
std::pair<Record, std::string> read_record(const DxfBuilder& body, DxfForm form, Read read) {
  // The body is copied because callers use one body for several reads; the terminator goes into
  // the copy, so it does not pile up in the caller's groups.
  DxfBuilder groups = body;
  groups.add(0, "NEXT");
  DxfCodeReader reader = orvane::testing::dxf_code_reader(groups, form);
  // The record readers start after their record's group 0, which is why the bodies passed in here
  // have none. They must stop at 0/NEXT and leave that pair unread, so that the next_pair() call
  // below still gets it.
  Result<Record> record = read(reader);
  EXPECT_TRUE(record) << record.error().to_string();
  Result<std::optional<CodePair>> next = reader.next_pair();
  // The outcomes stay distinct texts, so a failed comparison with "0/NEXT" shows whether the
  // reader broke, ran out of pairs or stopped at the wrong group.
  std::string after = !next    ? "error"
                      : !*next ? "end"
                               : std::to_string((*next)->code) + "/" + std::string((*next)->value);
  // The failed read has been reported, but a fatal assertion cannot return from a function with a
  // result. The default record lets the caller's comparisons go on without reading an absent
  // value.
  return {record ? std::move(*record) : Record{}, after};
}

// Builds one layout whose codes recur on purpose, since their meaning depends on where they stand.
// 330 is a reactor inside the braces, the owner after them and the block record after AcDbLayout;
// 1 and 70 each occur once in the plot part and once in the layout part, with different values.
// Adding or removing a group between the two markers changes the count of kept plot groups that
// the test expects.
DxfBuilder paper_layout_body() {
  DxfBuilder b;
  b.add(5, "1E")
      .add(102, "{ACAD_XDICTIONARY")
      .add(360, "2A")
      .add(102, "}")
      .add(102, "{ACAD_REACTORS")
      .add(330, "1A")
      .add(330, "+1b")
      .add(330, "ZZ")  // not a handle
      .add(102, "}")
      .add(330, "1A")
      .add(330, "99")  // only the first owner counts
      .add(100, "AcDbPlotSettings")
      .add(1, "setup")
      .add(2, "none_device")
      .add(4, "ISO_A4_(210.00_x_297.00_MM)")
      .add(6, "view")
      .add(7, "mono.ctb")
      .add(40, "7.5")
      .add(44, "210.0")
      .add(45, "297.0")
      .add(48, "1")
      .add(140, "2")
      .add(142, " 1.5")  // text files pad numbers
      .add(147, "0.25")
      .add(70, "   688")
      .add(72, "     1")
      .add(78, "   150")
      .add(333, "3C")
      .add(999, "kept but not read")
      .add(100, "AcDbLayout")
      .add(1, "Layout1")
      .add(70, "1")
      .add(71, "2")
      .add(10, "-1.5")
      .add(20, "2.5")
      .add(15, "100.0")
      .add(25, "50.0")
      .add(35, "1.0")
      .add(146, "3.5")
      .add(16, "0.0")
      .add(26, "1.0")
      .add(330, "1F")
      .add(331, "40")
      .add(345, "41")
      .add(346, "42")
      .add(76, "3");
  return b;
}

TEST(LayoutReader, ReadsTheCommonLayoutAndPlotParts) {
  for (const DxfForm form : kForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    const auto [layout, after] = read_record<Layout>(paper_layout_body(), form, read_layout);
    // Stopping one pair late would lose the start of the following record for whoever reads the
    // section.
    EXPECT_EQ(after, "0/NEXT") << "the next record's group 0 is given back";
    EXPECT_EQ(layout.handle, 0x1Eu);
    EXPECT_EQ(layout.xdictionary, std::optional<Handle>(0x2A));
    // Handles are parsed as hexadecimal with an optional plus sign and in either letter case, so
    // "+1b" gives 0x1B. "ZZ" is skipped without ending the list or leaving a zero in it.
    EXPECT_EQ(layout.reactors, (std::vector<Handle>{0x1A, 0x1B}));
    // The reactor 1A has the same value as the owner, so this line alone does not tell the two
    // apart; that the owner is not 99 shows that a later 330 does not overwrite the first.
    EXPECT_EQ(layout.owner, 0x1Au);
    EXPECT_EQ(layout.page_setup_name, "setup") << "group 1 of the plot part";
    EXPECT_EQ(layout.name, "Layout1") << "group 1 of the layout part";
    EXPECT_EQ(layout.printer_config, "none_device");
    EXPECT_EQ(layout.paper_size, "ISO_A4_(210.00_x_297.00_MM)");
    EXPECT_EQ(layout.plot_view_name, "view");
    EXPECT_EQ(layout.current_style_sheet, "mono.ctb");
    EXPECT_EQ(layout.left_margin, 7.5);
    EXPECT_EQ(layout.paper_width, 210.0);
    EXPECT_EQ(layout.paper_height, 297.0);
    // The plot window is spread over distant codes: 48 fills the x of its minimum corner and 140
    // the x of its maximum.
    EXPECT_EQ(layout.window_min.x, 1.0);
    EXPECT_EQ(layout.window_max.x, 2.0);
    EXPECT_EQ(layout.print_scale_numerator, 1.5) << "a padded real is read";
    // The body has no group 143, so this is the default, while the numerator beside it comes from
    // group 142.
    EXPECT_EQ(layout.print_scale_denominator, 1.0);
    EXPECT_EQ(layout.scale_factor, 0.25);
    EXPECT_EQ(layout.plot_flags, PlotLayoutFlags::from_word(688)) << "a padded flag word is read";
    // 688 is 512 + 128 + 32 + 16, four bits for the four flags named here. Testing them by name
    // catches a wrong bit assignment, which the comparison above cannot, as both of its sides go
    // through PlotLayoutFlags.
    EXPECT_TRUE(layout.plot_flags.draw_viewports_first && layout.plot_flags.print_lineweights &&
                layout.plot_flags.plot_plot_styles && layout.plot_flags.use_standard_scale);
    EXPECT_EQ(layout.paper_units, 1u);
    // No group 74 is in the body: 5 is the plot type a layout starts with, whereas a PLOTSETTINGS
    // record starts with 4.
    EXPECT_EQ(layout.plot_type, 5u);
    EXPECT_EQ(layout.shade_plot_dpi, 150u);
    EXPECT_EQ(layout.shade_plot_handle, 0x3Cu);
    // A fatal check, because the next lines look inside the optional.
    ASSERT_TRUE(layout.plot_setting_groups);
    // The 17 run from group 1 "setup" to group 999. Neither the AcDbPlotSettings marker before
    // them nor the AcDbLayout marker after them is counted.
    EXPECT_EQ(layout.plot_setting_groups->size(), 17u) << "every group of the plot part is kept";
    EXPECT_EQ(layout.plot_setting_groups->back(),
              (std::pair<int16_t, std::string>{999, "kept but not read"}));
    EXPECT_EQ(layout.layout_flags, 1u);
    EXPECT_EQ(layout.tab_order, 2u);
    EXPECT_EQ(layout.ortho_view_type, 3u) << "76 of the layout part";
    EXPECT_EQ(layout.shade_plot_mode, 0u) << "76 of the layout part is not the shade plot mode";
    EXPECT_EQ(layout.limits_min.x, -1.5);
    EXPECT_EQ(layout.limits_min.y, 2.5);
    EXPECT_EQ(layout.extents_max.x, 100.0);
    EXPECT_EQ(layout.extents_max.y, 50.0);
    EXPECT_EQ(layout.extents_max.z, 1.0);
    EXPECT_EQ(layout.elevation, 3.5);
    EXPECT_EQ(layout.ucs_x_axis.x, 0.0);
    EXPECT_EQ(layout.ucs_x_axis.y, 1.0);
    EXPECT_EQ(layout.block_record_handle, 0x1Fu);
    EXPECT_EQ(layout.viewport_handle, 0x40u);
    EXPECT_EQ(layout.named_ucs_handle, 0x41u);
    EXPECT_EQ(layout.base_ucs_handle, 0x42u);
  }
}

TEST(LayoutReader, EdgesOfTheParts) {
  // Values out of their range or of the wrong kind have no binary form: those cases are text only.
  struct Case {
    const char* why;
    DxfBuilder body;
    // A plain function pointer is enough, as the lambdas in the table capture nothing.
    void (*check)(const Layout&);
    bool text_only = false;
  };
  const Case cases[] = {
      {"no groups: the defaults, no plot groups, handle 0", DxfBuilder(),
       [](const Layout& l) {
         // Comparing the whole record also catches a field that the reader changes and that no
         // single check here names.
         EXPECT_EQ(l, Layout());
         // Without a plot part the list is absent, which is a different state from a list that is
         // present and empty.
         EXPECT_FALSE(l.plot_setting_groups);
       }},
      {"a first owner that is no handle still claims the owner", DxfBuilder().add(330, "ZZ").add(330, "2B"),
       [](const Layout& l) { EXPECT_EQ(l.owner, 0u); }},
      {"a handle text with a blank is no handle", DxfBuilder().add(5, " 1A"),
       [](const Layout& l) { EXPECT_EQ(l.handle, 0u); }},
      {"a second plot part after the layout part collects again",
       DxfBuilder()
           .add(100, "AcDbPlotSettings")
           .add(74, "3")
           .add(100, "AcDbLayout")
           .add(1, "L")
           .add(100, "AcDbPlotSettings")
           .add(74, "1"),
       [](const Layout& l) {
         // The later 74 wins over the 3 of the first plot part, while the name read in between is
         // kept.
         EXPECT_EQ(l.plot_type, 1u);
         EXPECT_EQ(l.name, "L");
         ASSERT_TRUE(l.plot_setting_groups);
         // One 74 from each plot part: the second part adds to the list and does not start it
         // afresh.
         EXPECT_EQ(l.plot_setting_groups->size(), 2u);
       }},
      {"an unknown marker after the layout part stays in the layout part",
       DxfBuilder().add(100, "AcDbLayout").add(100, "AcDbOther").add(71, "4"),
       [](const Layout& l) { EXPECT_EQ(l.tab_order, 4u); }},
      {"plot values out of range or not numbers leave the defaults",
       DxfBuilder()
           .add(100, "AcDbPlotSettings")
           .add(142, "abc")
           .add(70, "99999999999")
           .add(78, "40000")
           .add(74, "70000")
           .add(65606, "1024"),  // a code that would read as 70 if cut to 16 bits
       [](const Layout& l) {
         EXPECT_EQ(l.print_scale_numerator, 1.0);
         // Two groups could spoil the flags. 99999999999 does not fit in 32 bits, and 65606 is
         // 65536 + 70, so a code cut to 16 bits would deliver 1024, the model-type flag.
         EXPECT_EQ(l.plot_flags, PlotLayoutFlags());
         // 40000 is above 32767, the largest signed 16-bit value, so the default of 300 stays; it
         // is not wrapped to a negative number.
         EXPECT_EQ(l.shade_plot_dpi, 300u);
         EXPECT_EQ(l.plot_type, 5u);
       },
       true},
  };
  for (const Case& c : cases) {
    for (const DxfForm form : kForms) {
      if (c.text_only && form != DxfForm::Text) continue;
      SCOPED_TRACE(std::string(c.why) + " / " + orvane::testing::dxf_form_name(form));
      const auto [layout, after] = read_record<Layout>(c.body, form, read_layout);
      EXPECT_EQ(after, "0/NEXT");
      // The checks run after the terminator has been compared, so each case also proves that its
      // odd input did not make the reader overrun the record.
      c.check(layout);
    }
  }
}

// A reactor or extension-dictionary group whose closing 102 never comes ends at the next record:
// that record is still read.
TEST(LayoutReader, AnUnclosedGroupEndsAtTheNextRecord) {
  for (const char* group : {"{ACAD_REACTORS", "{ACAD_XDICTIONARY"}) {
    SCOPED_TRACE(group);
    // Unlike the bodies above, this one has group 0 pairs and an ENDSEC, because the section
    // reader finds the records and picks their readers itself.
    DxfBuilder body;
    body.add(0, "LAYOUT")
        .add(5, "20")
        .add(102, group)
        .add(330, "1A")
        .add(360, "2A")
        .add(0, "DICTIONARYVAR")
        .add(5, "21")
        .add(1, "value")
        .add(0, "ENDSEC");
    DxfCodeReader reader = orvane::testing::dxf_code_reader(body);
    SectionContext context{reader};
    Document document;
    ASSERT_TRUE(read_objects_section(context, document));
    // Two objects mean that the unclosed group neither swallowed the second record nor caused the
    // first to be dropped.
    ASSERT_EQ(document.objects.size(), 2u);
    const Layout* layout = document.objects.at(0x20).get_if<Layout>();
    ASSERT_NE(layout, nullptr);
    const DictionaryVar* var = document.objects.at(0x21).get_if<DictionaryVar>();
    ASSERT_NE(var, nullptr) << "the record after the unclosed group is read";
    EXPECT_EQ(var->value, "value");
  }
}

TEST(PlotSettingsReader, ReadsEveryGroupByItsCode) {
  // The handles A to F are all different, so a value that lands in the wrong field shows up at
  // once. The groups before the marker are those shared by objects; the plot values follow it.
  const DxfBuilder body = DxfBuilder()
                              .add(5, "+1a")
                              .add(102, "{ACAD_REACTORS")
                              .add(330, "A")
                              .add(330, "B")
                              .add(330, "C")
                              .add(102, "}")
                              .add(330, "D")  // the first owner outside a group
                              .add(330, "E")
                              .add(102, "{ACAD_XDICTIONARY")
                              .add(360, "F")
                              .add(102, "}")
                              .add(360, "99")  // outside the group: ignored
                              .add(100, "AcDbPlotSettings")
                              .add(1, "page")
                              .add(2, "plotter.pc3")
                              .add(40, "1.0")
                              .add(41, "2.0")
                              .add(42, "3.0")
                              .add(43, "4.0")
                              .add(44, "420.0")
                              .add(45, "297.0")
                              .add(142, "2.0")
                              .add(143, "3.0")
                              .add(70, "33792")
                              .add(72, "2")
                              .add(73, "3")
                              .add(78, "-5")
                              .add(333, "7");
  for (const DxfForm form : kForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    const auto [s, after] = read_record<PlotSettings>(body, form, read_plot_settings);
    EXPECT_EQ(after, "0/NEXT");
    EXPECT_EQ(s.handle, 0x1Au);
    EXPECT_EQ(s.reactors, (std::vector<Handle>{0xA, 0xB, 0xC}));
    EXPECT_EQ(s.owner, 0xDu);
    EXPECT_EQ(s.xdictionary, std::optional<Handle>(0xF));
    EXPECT_EQ(s.page_setup_name, "page");
    EXPECT_EQ(s.printer_config, "plotter.pc3");
    EXPECT_EQ(s.left_margin, 1.0);
    EXPECT_EQ(s.bottom_margin, 2.0);
    EXPECT_EQ(s.right_margin, 3.0);
    EXPECT_EQ(s.top_margin, 4.0);
    EXPECT_EQ(s.paper_width, 420.0);
    EXPECT_EQ(s.print_scale_numerator, 2.0);
    EXPECT_EQ(s.print_scale_denominator, 3.0);
    EXPECT_TRUE(s.plot_flags.model_type);
    // 33792 is 32768 + 1024. The 1024 becomes the model-type flag and the 32768, which has no
    // named flag, is kept here so that it is not lost.
    EXPECT_EQ(s.plot_flags.other_bits, 32768u);
    EXPECT_EQ(s.paper_units, 2u);
    EXPECT_EQ(s.plot_rotation, 3u);
    // The cast takes the stored value back to signed 16 bits: as an unsigned 16-bit number, -5
    // would be 65531.
    EXPECT_EQ(static_cast<int16_t>(s.shade_plot_dpi), -5);
    EXPECT_EQ(s.shade_plot_handle, 7u);
  }
}

TEST(PlotSettingsReader, EnumerationsKeepTheirRangesOnly) {
  struct Case {
    int32_t code;
    const char* value;
    // What the field must hold after the read: the value itself when it is in range, otherwise the
    // fallback. For code 75 the range ends at 32, so "32" gives 32 while "33" and "-1" give 1; for
    // code 74, "5" is kept and "6" gives 4.
    int want;
  } cases[] = {
      {75, "5", 5}, {75, "16", 16}, {75, "31", 31}, {75, "32", 32},     {75, "33", 1}, {75, "-1", 1},
      {75, "0", 0}, {74, "6", 4},   {74, "5", 5},   {77, "-1", 2},      {77, "5", 5},  {73, "4", 0},
      {72, "3", 0}, {76, "3", 3},   {76, "4", 0},   {78, "40000", 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + "=" + c.value);
    // The single group comes without an AcDbPlotSettings marker, so this reader takes its plot
    // values with or without one. Text form is used because some of the values are out of range.
    const auto [s, after] =
        read_record<PlotSettings>(DxfBuilder().add(c.code, c.value), DxfForm::Text, read_plot_settings);
    // Picks the field that belongs to the code under test. The last branch takes any code not
    // listed, which in this table is 78 alone; a row with a new code needs its own branch.
    const int got = c.code == 72   ? s.paper_units
                    : c.code == 73 ? s.plot_rotation
                    : c.code == 74 ? s.plot_type
                    : c.code == 75 ? s.standard_scale_type
                    : c.code == 76 ? s.shade_plot_mode
                    : c.code == 77 ? s.shade_plot_resolution
                                   : s.shade_plot_dpi;
    EXPECT_EQ(got, c.want);
  }
  const auto [empty, after] = read_record<PlotSettings>(DxfBuilder(), DxfForm::Text, read_plot_settings);
  EXPECT_EQ(empty, PlotSettings()) << "no groups: plot type 4, resolution 2, 300 DPI, unit scale";
  EXPECT_EQ(after, "0/NEXT");
  const auto [wide, unused] =
      read_record<PlotSettings>(DxfBuilder().add(70, "65536"), DxfForm::Text, read_plot_settings);
  // 65536 is the first bit above a 16-bit word. It does not reach other_bits either, since the
  // flags equal the default ones.
  EXPECT_EQ(wide.plot_flags, PlotLayoutFlags()) << "bits above 32768 are dropped";
}

// Two page setups under one handle: the handle keeps the first, the second is kept under a new
// handle with a note, as for every object kind.
TEST(PlotSettingsReader, IsDispatchedFromTheObjectsSection) {
  DxfBuilder body;
  body.add(0, "PLOTSETTINGS")
      .add(5, "30")
      .add(1, "first")
      .add(0, "plotsettings")
      .add(5, "31")
      .add(0, "ENDSEC");
  DxfCodeReader reader = orvane::testing::dxf_code_reader(body);
  SectionContext context{reader};
  Document document;
  ASSERT_TRUE(read_objects_section(context, document));
  const PlotSettings* settings = document.objects.at(0x30).get_if<PlotSettings>();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->page_setup_name, "first");
  // Record 31 differs from record 30 in the lower-case type name. It is not dropped: it is stored
  // under its own handle as an unknown object.
  EXPECT_NE(document.objects.at(0x31).get_if<UnknownObject>(), nullptr) << "the name is compared as written";
}

// --- Corpus --------------------------------------------------------------------------------------

// Every LAYOUT record of a drawing, read straight from its pairs.
std::vector<Layout> corpus_layouts(const std::filesystem::path& path) {
  std::vector<Layout> layouts;
  std::optional<std::vector<unsigned char>> bytes = orvane::testing::read_file(path);
  // A file that cannot be read or opened gives an empty list and no failure, so a caller has to
  // check separately that it saw any layouts.
  if (!bytes) return layouts;
  Result<DxfCodeReader> reader = DxfCodeReader::open(std::move(*bytes));
  if (!reader) return layouts;
  for (;;) {
    Result<std::optional<CodePair>> next = reader->next_pair();
    if (!next || !*next) break;
    // Both the code and the value are tested, because LAYOUT may also occur as the text of another
    // group.
    if ((*next)->code != 0 || (*next)->value != "LAYOUT") continue;
    // This starts right after the record's group 0 and leaves the next group 0 unread, so two
    // LAYOUT records in a row are both found by the loop.
    Result<Layout> layout = read_layout(*reader);
    // After a damaged record the position in the file is unreliable; the layouts read so far are
    // returned.
    if (!layout) break;
    layouts.push_back(std::move(*layout));
  }
  return layouts;
}

TEST(LayoutCorpus, EveryPaperSpaceLayoutPlotsWithFlags688) {
  const std::vector<std::filesystem::path> files = orvane::testing::corpus_files("dxf", ".dxf");
  if (files.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  // Counts the comparisons made, so that the test cannot pass when no file yielded a paper-space
  // layout.
  std::size_t paper_layouts = 0;
  for (const std::filesystem::path& path : files) {
    SCOPED_TRACE(path.filename().string());
    for (const Layout& layout : corpus_layouts(path)) {
      if (layout.name == "Model") continue;
      ++paper_layouts;
      SCOPED_TRACE(layout.name);
      EXPECT_EQ(layout.plot_flags, PlotLayoutFlags::from_word(688));
    }
  }
  EXPECT_GT(paper_layouts, 0u);
}

TEST(LayoutCorpus, PolyLine2DHasEightLayoutsWithTheirViewports) {
  const std::optional<std::filesystem::path> dir = orvane::testing::corpus_dir();
  if (!dir) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  std::optional<std::vector<unsigned char>> bytes =
      orvane::testing::read_file(*dir / "dxf" / "2000_PolyLine2D.dxf");
  ASSERT_TRUE(bytes);
  Result<DxfCodeReader> reader = DxfCodeReader::open(std::move(*bytes));
  ASSERT_TRUE(reader);
  Result<DxfReadOutcome> outcome = read_dxf(DxfReadRequest{std::nullopt, false, std::move(*reader), 16});
  ASSERT_TRUE(outcome) << outcome.error().to_string();
  // A reference into the outcome, which therefore has to live until the end of the test.
  const Document& document = outcome->document;
  std::vector<std::string> names;
  for (const auto& [handle, object] : document.objects) {
    const Layout* layout = object.get_if<Layout>();
    if (layout == nullptr) continue;
    names.push_back(layout->name);
    SCOPED_TRACE(layout->name);
    // The layout stores just a handle, so the block record is looked up by it; reaching the end of
    // the list means that the reference points nowhere.
    const auto block =
        std::find_if(document.block_records.begin(), document.block_records.end(),
                     [&](const BlockRecord& r) { return r.handle == layout->block_record_handle; });
    EXPECT_NE(block, document.block_records.end()) << "the layout names an existing block record";
    EXPECT_EQ(layout->viewport_handles.size(), layout->name == "Model" ? 0u : 1u);
  }
  // The objects are not visited in name order, so the names are sorted before they are compared. A
  // vector is used because it would also expose a layout that was read twice.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A0", "A1", "A2", "A3", "A4", "Layout1", "Layout2", "Model"}));
}

}  // namespace layout_objects_test
}  // namespace korvidan
