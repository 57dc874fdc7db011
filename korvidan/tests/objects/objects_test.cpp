/*
 * Checks the rules that the object records keep: the place of each tested kind in the Object
 * variant, the case folding of dictionary names, the defaults the constructors set, and how plot
 * flags and plot values from a drawing are taken over. Each test builds its own records, so the
 * order of the tests does not matter.
 */
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/objects/object.h"

namespace korvidan {
namespace objects_test {

TEST(Objects, KindOrderIsFixed) {
  // An index is a position in the variant's type list, so a kind inserted before one of the
  // checked ones shifts its number and fails here. Indexes 0 and 36 pin both ends of the 37 kinds.
  EXPECT_EQ(kObjectKindCount, 37u);
  EXPECT_EQ(Object(Dictionary{}).index(), 0u);
  EXPECT_EQ(Object(PlotSettings{}).index(), 7u);
  EXPECT_EQ(Object(TableContent{}).index(), 10u);
  EXPECT_EQ(Object(PlaceHolder{}).index(), 22u);
  EXPECT_EQ(Object(DictionaryWithDefault{}).index(), 23u);
  EXPECT_EQ(Object(DecodedContextData{}).index(), 35u);
  EXPECT_EQ(Object(UnknownObject{}).index(), 36u);
  Object image = ImageDefinition{"sheet.png", 0};
  // The handle is set through the variant, and the alternative it holds must keep its other data.
  set_object_handle(image, 0x2A);
  EXPECT_EQ(object_handle(image), 0x2Au);
  EXPECT_EQ(std::get<ImageDefinition>(image).file_name, "sheet.png");
}

TEST(Objects, DictionaryEntryAndHardOwnedNames) {
  Dictionary d;
  // The first two names differ only in case, so the result 1 shows that the earlier entry wins.
  // The lookups of a mere prefix and of a name with a trailing space show that whole names are
  // compared.
  d.entries = {{"Model", 1}, {"model", 2}, {"Layout1", 3}};
  EXPECT_EQ(d.entry("MODEL"), 1u) << "the first entry that matches ignoring ASCII case";
  EXPECT_EQ(d.entry("Layout"), std::nullopt);
  EXPECT_EQ(d.entry("Layout1 "), std::nullopt);

  // The list goes from Name, Other to Other, NAME: the old entry is removed and the new spelling
  // is appended.
  d.mark_hard_owned("Name", true);
  d.mark_hard_owned("Other", true);
  d.mark_hard_owned("NAME", true);
  EXPECT_EQ(d.hard_owned_names, (std::vector<std::string>{"Other", "NAME"}))
      << "a name again moves to the end";
  d.mark_hard_owned("other", false);
  EXPECT_EQ(d.hard_owned_names, (std::vector<std::string>{"NAME"}));
  // These are the UTF-8 bytes of a small and a capital accented letter. They stay two names, which
  // with NAME makes three.
  d.mark_hard_owned("caf\xC3\xA9", true);
  d.mark_hard_owned("CAF\xC3\x89", true);
  EXPECT_EQ(d.hard_owned_names.size(), 3u) << "only ASCII letters fold";
}

TEST(Objects, HardOwnedNamesEnteredTogetherAsOneByOne) {
  const std::vector<std::string> held = {"Keep", "Again"};
  // The list mixes a name that is already held (aGAIN), names repeated in another case (b and B, A
  // and a, x and X) and two that differ only outside ASCII. Of each name the last spelling stays,
  // at the place of its last entry.
  const std::vector<std::string> entered = {"b", "A",           "aGAIN", "B", "caf\xC3\xA9",
                                            "x", "CAF\xC3\x89", "a",     "X"};
  Dictionary one_by_one;
  one_by_one.hard_owned_names = held;
  for (const std::string& name : entered) one_by_one.mark_hard_owned(name, true);
  Dictionary together;
  together.hard_owned_names = held;
  together.mark_all_hard_owned(entered);
  EXPECT_EQ(together.hard_owned_names, one_by_one.hard_owned_names);
  // Comparing the two ways alone would pass if both were wrong alike, so the result is also
  // spelled out.
  EXPECT_EQ(together.hard_owned_names,
            (std::vector<std::string>{"Keep", "aGAIN", "B", "caf\xC3\xA9", "CAF\xC3\x89", "a", "X"}));
}

TEST(Objects, StyleConstructors) {
  const MLineStyle m = MLineStyle::standard();
  EXPECT_EQ(m.name, "Standard");
  ASSERT_EQ(m.elements.size(), 2u);
  EXPECT_EQ(m.elements[0].linetype, "BYLAYER");
  EXPECT_EQ(m.elements[0].offset, 0.5);
  EXPECT_EQ(m.elements[1].offset, -0.5);
  EXPECT_EQ(m.elements[1].color, EntityColor::by_layer());
  EXPECT_EQ(m.start_angle, std::numbers::pi / 2.0);
  EXPECT_EQ(m.end_angle, std::numbers::pi / 2.0);

  TableStyle t("Standard");
  // One call must write the name and the handle into all three cell styles, while their heights
  // and alignments stay as constructed.
  t.set_text_style("Standard", Handle{20});
  EXPECT_EQ(t.horizontal_margin, 0.06);
  EXPECT_EQ(t.vertical_margin, 0.06);
  const double heights[] = {0.18, 0.25, 0.25};
  const int16_t alignments[] = {5, 2, 2};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(t.cell_styles[i].text_style_name, "Standard");
    EXPECT_EQ(t.cell_styles[i].text_style_handle, 20u);
    EXPECT_EQ(t.cell_styles[i].text_height, heights[i]);
    EXPECT_EQ(t.cell_styles[i].alignment, alignments[i]);
  }
  // The length has to be given, because the text holds a zero byte and would otherwise end after
  // one byte.
  EXPECT_EQ(TableStyle(std::string("\xFF\x00z", 3)).name.size(), 3u) << "any byte string is a name";
}

TEST(Objects, LayoutAndPlotSettingsDefaults) {
  // A layout starts with plot type 5 and plain plot settings with 4, so the two defaults must not
  // be merged.
  const Layout layout("Layout1");
  EXPECT_EQ(layout.extents_max, (Vector3{12, 9, 0}));
  EXPECT_EQ(layout.limits_max, (Vector2{0, 0}));
  EXPECT_EQ(layout.plot_type, 5);
  EXPECT_EQ(layout.shade_plot_dpi, 300);
  EXPECT_EQ(layout.print_scale_numerator, 1.0);
  EXPECT_EQ(layout.scale_factor, 1.0);
  const PlotSettings settings("Setup");
  EXPECT_EQ(settings.page_setup_name, "Setup");
  EXPECT_EQ(settings.plot_type, 4);
  EXPECT_EQ(settings.shade_plot_resolution, 2);
}

TEST(Objects, PlotLayoutFlagsFromWord) {
  // 0x1FFFF sets bits 0 to 16. Bit 16 lies outside the 16-bit word and is lost, and 0x8100 is
  // 32768 + 256.
  const PlotLayoutFlags f = PlotLayoutFlags::from_word(0x1FFFF);
  EXPECT_EQ(f.other_bits, 0x8100u) << "bits 256 and 32768 only; bits above are dropped";
  EXPECT_TRUE(f.plot_viewport_borders && f.print_lineweights && f.draw_viewports_first && f.prev_plot_init);
  const PlotLayoutFlags g = PlotLayoutFlags::from_word(512 | 16);
  EXPECT_TRUE(g.draw_viewports_first);
  EXPECT_TRUE(g.use_standard_scale);
  EXPECT_FALSE(g.plot_centered);
  EXPECT_EQ(g.other_bits, 0u);
}

TEST(Objects, DwgPlotValuesAreChecked) {
  struct Case {
    DwgPlotValues in;
    uint8_t paper_units, rotation, shade_mode, plot_type, resolution, scale_type;
    const char* why;
  };
  // Each row lists the six inputs and then the six expected values in the same order. A value past
  // its range is replaced, not clamped: paper units, rotation and shade mode become 0, plot type
  // 4, resolution 2 and scale type 1. So 33 gives 1 and not 32.
  const Case cases[] = {
      {{2, 3, 3, 5, 5, 0, {}, {}}, 2, 3, 3, 5, 5, 0, "largest kept values"},
      {{3, 4, 4, 6, 6, 33, {}, {}}, 0, 0, 0, 4, 2, 1, "past the range"},
      {{0, 0, 0, 0, 0, 20, {}, {}}, 0, 0, 0, 0, 0, 20, "scale type 20 is kept"},
      {{0, 0, 0, 0, 0, 40, {}, {}}, 0, 0, 0, 0, 0, 1, "scale type 40 is no standard scale: 1"},
      {{0, 0, 0, 0, 0, 1, {}, {}}, 0, 0, 0, 0, 0, 1, "scale type 1 is kept"},
      {{0, 0, 0, 0, 0, 8, {}, {}}, 0, 0, 0, 0, 0, 8, "scale type 8 is kept, as a layout keeps it"},
      {{0, 0, 0, 0, 0, 15, {}, {}}, 0, 0, 0, 0, 0, 15, "scale type 15 is kept"},
      {{0, 0, 0, 0, 0, 32, {}, {}}, 0, 0, 0, 0, 0, 32, "scale type 32, the last standard scale, is kept"},
  };
  for (const Case& c : cases) {
    // A new record for each row keeps a value of the row before from hiding one that was not
    // written.
    PlotSettings s;
    apply_dwg_plot_values(s, c.in);
    EXPECT_EQ(s.paper_units, c.paper_units) << c.why;
    EXPECT_EQ(s.plot_rotation, c.rotation) << c.why;
    EXPECT_EQ(s.shade_plot_mode, c.shade_mode) << c.why;
    EXPECT_EQ(s.plot_type, c.plot_type) << c.why;
    EXPECT_EQ(s.shade_plot_resolution, c.resolution) << c.why;
    EXPECT_EQ(s.standard_scale_type, c.scale_type) << c.why;
  }

  PlotSettings s;
  DwgPlotValues v;
  // The corners lie on the other diagonal, so minimum and maximum must be taken for each axis on
  // its own.
  v.window_corner1 = {10, 0};
  v.window_corner2 = {0, 10};
  apply_dwg_plot_values(s, v);
  EXPECT_EQ(s.window_min, (Vector2{0, 0}));
  EXPECT_EQ(s.window_max, (Vector2{10, 10}));
  // For x both bounds become 3, the only number given; for y the corners 5 and 1 are put in order.
  // The record is used again, so the earlier window must be replaced.
  v.window_corner1 = {std::numeric_limits<double>::quiet_NaN(), 5};
  v.window_corner2 = {3, 1};
  apply_dwg_plot_values(s, v);
  EXPECT_EQ(s.window_min, (Vector2{3, 1})) << "a NaN takes the other corner's value";
  EXPECT_EQ(s.window_max, (Vector2{3, 5}));
}

}  // namespace
}  // namespace korvidan
