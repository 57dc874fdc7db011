// Text emission: TEXT anchors and layouts, MTEXT format codes and line placement, attributes, and
// texts that cannot be shown.
#include "preview/text_emission.h"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "korvidan/entities/texts.h"
#include "preview/tests/test_support.h"
#include "preview/utf16.h"

namespace orvane::preview {
namespace text_emission_test {

struct Fixture {
  korvidan::Document document;
  SceneBuilder builder;
  Fixture() { builder.document = &document; }
};

korvidan::Text text_with(uint8_t hz, uint8_t vt, bool alignment_point) {
  korvidan::Text t;
  t.value = "abc";
  t.insertion_point = {1, 2, 0};
  if (alignment_point) t.alignment_point = korvidan::Vector3{7, 8, 0};
  t.horizontal_alignment = hz;
  t.vertical_alignment = vt;
  return t;
}

TEST(TextEmission, TextAnchorsAndLayouts) {
  struct Case {
    uint8_t hz, vt;
    bool alignment_point;
    double x, anchor_x, anchor_y;
    const char* why;
  } cases[] = {
      {1, 0, true, 7, 0.5, 0, "centred on its alignment point"},
      {0, 0, true, 1, 0, 0, "left and baseline: at the insertion point even with an alignment point"},
      {4, 3, true, 7, 0.5, 0.5, "middle, whatever the vertical alignment"},
      {3, 0, true, 1, 0, 0, "aligned: starts at its first point, not at the second, where it ends"},
      {5, 0, true, 1, 0, 0, "fit: likewise"},
      {2, 3, false, 1, 1, 1, "right and top, without an alignment point"},
      {0, 2, true, 7, 0, 0.5, "vertical middle"},
  };
  for (const Case& c : cases) {
    Fixture f;
    emit_text_layout(f.builder, Affine2{}, text_with(c.hz, c.vt, c.alignment_point));
    ASSERT_EQ(f.builder.scene.texts.size(), 1u) << c.why;
    EXPECT_EQ(f.builder.scene.texts[0].x, c.x) << c.why;
    const WebTextLayout& layout = f.builder.scene.text_layouts.at(0);
    EXPECT_EQ(layout.anchor_x, c.anchor_x) << c.why;
    EXPECT_EQ(layout.anchor_y, c.anchor_y) << c.why;
  }

  Fixture f;
  korvidan::TextStyle narrow;
  narrow.name = "Narrow\xE5\xAE\x8B";
  narrow.width_factor = 0.5;
  f.document.text_styles.insert(narrow);
  korvidan::Text styled = text_with(0, 0, false);
  styled.width_factor = 0;
  styled.style_name = "narrow\xE5\xAE\x8B";
  korvidan::Text unknown = text_with(0, 0, false);
  unknown.width_factor = 0;
  unknown.style_name = "Nowhere";
  korvidan::Text empty = text_with(0, 0, false);
  empty.value = "";
  korvidan::Text unbounded = text_with(0, 0, false);
  unbounded.width_factor = std::numeric_limits<double>::infinity();
  unbounded.oblique_angle = std::nan("");
  for (const korvidan::Text* t : {&styled, &unknown, &empty, &unbounded})
    emit_text_layout(f.builder, Affine2{}, *t);
  ASSERT_EQ(f.builder.scene.texts.size(), 3u) << "an empty value adds nothing";
  EXPECT_EQ(f.builder.scene.text_layouts.size(), 3u);
  EXPECT_EQ(f.builder.scene.text_layouts.at(6).width_factor, 1.0)
      << "a width factor that is not finite is absent";
  EXPECT_EQ(f.builder.scene.text_layouts.at(6).oblique_angle, 0.0) << "so is a slant";
  EXPECT_EQ(f.builder.scene.text_layouts.at(0).width_factor, 0.5) << "width factor 0: the style's";
  EXPECT_TRUE(f.builder.scene.text_layouts.at(0).cjk_font) << "the style name holds U+5B8B";
  EXPECT_EQ(f.builder.scene.text_layouts.at(3).width_factor, 1.0) << "an unknown style: 1";
  EXPECT_FALSE(f.builder.scene.text_layouts.at(3).cjk_font);
}

TEST(TextEmission, MtextFormatCodes) {
  struct Case {
    const char* value;
    std::vector<std::string> lines;
  } cases[] = {
      {"%%c10\\P{\\fArial|b1;Bold}\\S1#2;",
       {"\xC3\x98"
        "10",
        "Bold1/2"}},
      {"\\U+00E9", {"\xC3\xA9"}},
      {"a\\U+D800b", {"ab"}},
      {"x\\U+12", {"xU+12"}},
      {"\\~\\\\{", {" \\"}},
      {"%%d%%p%%%", {"\xC2\xB0\xC2\xB1%%%"}},
      {"\\Hx;\\L\\Ou\\Kv\\Pw\\", {"uv", "w"}},
      {"A\\P\\PB\\P", {"A", "", "B", ""}},
      {"CS1a\\NCS1b\\N", {"CS1a", "CS1b", ""}},  // a column break: columns are not laid out
      {"", {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(mtext_lines(c.value), c.lines) << c.value;
}

TEST(TextEmission, MtextLinePlacement) {
  struct Case {
    const char* value;
    uint8_t attachment;
    double height, spacing;
    std::vector<double> baselines;  // y of each run; the insertion point is (0, 0)
    const char* why;
  } cases[] = {
      {"A\\P\\PB",
       1,
       1,
       1,
       {-1, -1 - 2 * 5.0 / 3},
       "top left: the first baseline one height down; the empty line keeps its place"},
      {"a\\Pb\\Pc", 7, 2, 1, {20.0 / 3, 10.0 / 3, 0}, "bottom left: the last baseline through the point"},
      {"a\\Pb", 1, 1, 0.1, {-1, -1 - 0.25 * 5.0 / 3}, "a spacing factor of 0.1 acts as 0.25"},
      {"a\\Pb", 1, 1, 9, {-1, -1 - 4 * 5.0 / 3}, "one of 9 as 4"},
  };
  for (const Case& c : cases) {
    Fixture f;
    korvidan::MText m;
    m.contents = c.value;
    m.attachment_point = c.attachment;
    m.height = c.height;
    m.line_spacing_factor = c.spacing;
    emit_mtext(f.builder, Affine2{}, m);
    ASSERT_EQ(f.builder.scene.texts.size(), c.baselines.size()) << c.why;
    for (size_t i = 0; i < c.baselines.size(); ++i) {
      EXPECT_NEAR(f.builder.scene.texts[i].y, c.baselines[i], 1e-12) << c.why << " line " << i;
    }
  }
}

// The glyph vectors of run i of the scene being built.
testing::GlyphVectors glyphs_of(const SceneBuilder& b, std::size_t i) {
  return testing::glyph_vectors(b.scene, b.scene.texts.at(i));
}

TEST(TextEmission, GlyphsFollowTheirPlaneFlagsAndMap) {
  // A text of height 2 at (1, 2): (2, 0) along its glyphs and (0, 2) up them, unless a row says else.
  const double slant = std::tan(0.3);
  struct Case {
    uint16_t flags;
    korvidan::Vector3 normal;
    Affine2 map;
    double oblique;
    korvidan::Vector2 at, along, up;
    const char* why;
  } cases[] = {
      {2, {0, 0, 1}, Affine2{}, 0, {1, 2}, {-2, 0}, {0, 2}, "backward: mirrored along the baseline"},
      {4, {0, 0, 1}, Affine2{}, 0, {1, 2}, {2, 0}, {0, -2}, "upside down: mirrored across it"},
      {6, {0, 0, 1}, Affine2{}, 0, {1, 2}, {-2, 0}, {0, -2}, "both: turned half round"},
      {0,
       {0, 0, -1},
       Affine2{},
       0,
       {-1, 2},
       {-2, 0},
       {0, 2},
       "a plane seen from below: x runs along world -x"},
      {0,
       {0, 0, 1},
       Affine2{2, 0, 0, 0.5, 0, 0},
       0,
       {2, 1},
       {4, 0},
       {0, 1},
       "stretched (2, 0.5): height 1, width factor 4"},
      {0,
       {0, 0, 1},
       Affine2{-1, 0, 0, 1, 0, 0},
       0.3,
       {-1, 2},
       {-2, 0},
       {-2 * slant, 2},
       "a slanted text mirrored: the slant mirrored with it"},
      {0,
       {0, 0, 1},
       Affine2{1, 0, 1, 1, 0, 0},
       0,
       {3, 2},
       {2, 0},
       {2, 2},
       "sheared: the shear becomes a slant"},
  };
  for (const Case& c : cases) {
    Fixture f;
    korvidan::Text t = text_with(0, 0, false);
    t.height = 2;
    t.generation_flags = c.flags;
    t.normal = c.normal;
    t.oblique_angle = c.oblique;
    emit_text_layout(f.builder, c.map, t);
    ASSERT_EQ(f.builder.scene.texts.size(), 1u) << c.why;
    EXPECT_NEAR(f.builder.scene.texts[0].x, c.at.x, 1e-12) << c.why;
    EXPECT_NEAR(f.builder.scene.texts[0].y, c.at.y, 1e-12) << c.why;
    const testing::GlyphVectors g = glyphs_of(f.builder, 0);
    EXPECT_NEAR(g.along_x, c.along.x, 1e-12) << c.why;
    EXPECT_NEAR(g.along_y, c.along.y, 1e-12) << c.why;
    EXPECT_NEAR(g.up_x, c.up.x, 1e-12) << c.why;
    EXPECT_NEAR(g.up_y, c.up.y, 1e-12) << c.why;
  }
}

TEST(TextEmission, AlignedAndFitTextsCarryTheirSpan) {
  // "squeezed aligned text" (21 characters) between two points 12.2 apart: it starts at the first,
  // runs along the line to the second and is stretched there by the painter. The run's height
  // (aligned) or width factor (fit) is the rough estimate of 0.65 of a height per character.
  const std::string value = "squeezed aligned text";
  struct Case {
    uint8_t hz;
    Affine2 map;
    korvidan::Vector2 second;  // the second point in the scene
    double anchor_x, width_sign;
    const char* why;
  } cases[] = {
      {3, Affine2{}, {12.2, 0}, 0, 1, "aligned"},
      {5, Affine2{}, {12.2, 0}, 0, 1, "fit"},
      {5,
       Affine2{-1, 0, 0, 1, 0, 0},
       {-12.2, 0},
       0,
       -1,
       "fit, mirrored: the glyphs still run to the second point"},
      {3, Affine2{0, 1, -1, 0, 0, 0}, {0, 12.2}, 0, 1, "aligned, turned a quarter"},
  };
  for (const Case& c : cases) {
    Fixture f;
    korvidan::Text t;
    t.value = value;
    t.height = 2.5;
    t.insertion_point = {0, 0, 0};
    t.alignment_point = korvidan::Vector3{12.2, 0, 0};
    t.horizontal_alignment = c.hz;
    t.vertical_alignment = 2;  // ignored by aligned and fit texts: they sit on their baseline
    emit_text_layout(f.builder, c.map, t);
    ASSERT_EQ(f.builder.scene.texts.size(), 1u) << c.why;
    const CadTqText& run = f.builder.scene.texts[0];
    EXPECT_EQ(run.x, 0) << c.why;
    EXPECT_EQ(run.y, 0) << c.why;
    const WebTextLayout& layout = f.builder.scene.text_layouts.at(0);
    EXPECT_EQ(layout.anchor_x, c.anchor_x) << c.why;
    EXPECT_EQ(layout.anchor_y, 0) << c.why;
    // The glyphs read from the first point towards the second.
    const testing::GlyphVectors g = glyphs_of(f.builder, 0);
    EXPECT_GT(g.along_x * c.second.x + g.along_y * c.second.y, 0) << c.why;
    EXPECT_NEAR(g.along_x * c.second.y - g.along_y * c.second.x, 0, 1e-9) << c.why;
    EXPECT_EQ(std::copysign(1.0, layout.width_factor), c.width_sign) << c.why;
    ASSERT_EQ(f.builder.scene.text_spans.count(0), 1u) << c.why;
    const TextSpan& span = f.builder.scene.text_spans.at(0);
    EXPECT_NEAR(span.length, 12.2, 1e-12) << c.why;
    EXPECT_EQ(span.scales_height, c.hz == 3) << c.why;
    const double natural = 0.65 * value.size();
    if (c.hz == 3) {
      EXPECT_NEAR(run.height, 12.2 / natural, 1e-12) << c.why << ": the height from the span";
      EXPECT_NEAR(layout.width_factor, 1, 1e-12) << c.why << ": the text's own width factor";
    } else {
      EXPECT_NEAR(run.height, 2.5, 1e-12) << c.why << ": the height kept";
      EXPECT_NEAR(std::fabs(layout.width_factor), 12.2 / (natural * 2.5), 1e-12) << c.why;
    }
  }

  // Without a second point, or with both points at one place, there is nothing to stretch to.
  Fixture f;
  korvidan::Text alone = text_with(3, 0, false);
  korvidan::Text same = text_with(5, 0, true);
  same.alignment_point = same.insertion_point;
  emit_text_layout(f.builder, Affine2{}, alone);
  emit_text_layout(f.builder, Affine2{}, same);
  EXPECT_EQ(f.builder.scene.texts.size(), 2u);
  EXPECT_TRUE(f.builder.scene.text_spans.empty());
}

TEST(TextEmission, AttributesKeepTheDefaultLayoutUnlessTheirGlyphsDiffer) {
  Fixture f;
  korvidan::Attribute plain("T", "plain");
  plain.insertion_point = {1, 2, 0};
  plain.height = 2;
  korvidan::Attribute mirrored = plain;
  mirrored.generation_flags = 2;
  korvidan::Attribute below = plain;
  below.normal = {0, 0, -1};
  emit_attribute_text(f.builder, Affine2{}, plain);
  emit_attribute_text(f.builder, Affine2{}, mirrored);
  emit_attribute_text(f.builder, Affine2{}, below);
  ASSERT_EQ(f.builder.scene.texts.size(), 3u);
  EXPECT_EQ(f.builder.scene.text_layouts.count(f.builder.scene.texts[0].text_start), 0u)
      << "a plain attribute stores no layout";
  for (std::size_t i : {1u, 2u}) {
    const testing::GlyphVectors g = glyphs_of(f.builder, i);
    EXPECT_NEAR(g.along_x, -2, 1e-12) << i;
    EXPECT_NEAR(g.up_y, 2, 1e-12) << i;
  }
  EXPECT_EQ(f.builder.scene.texts[2].x, -1) << "the insertion point in the plane seen from below";
}

// The characters of run i, as ASCII.
std::string run_text(const SceneBuilder& b, std::size_t i) {
  const CadTqText& t = b.scene.texts.at(i);
  std::string out;
  for (uint32_t k = 0; k < t.text_len; ++k)
    out.push_back(static_cast<char>(b.scene.text_chars.at(t.text_start + k)));
  return out;
}

// A multi-line attribute holds an MTEXT and is drawn as one: lines at its breaks, its codes read.
// Where the read kept only the MTEXT's text, as the value (a DXF read), the first line lies where the
// single line would and each further one 5/3 of the height lower along the text's up axis; a DWG
// read keeps the MTEXT itself, which is placed as any MTEXT (top left: the first baseline one height
// below its insertion point). An attribute that is not multi-line keeps its codes as letters.
TEST(TextEmission, AMultiLineAttributeIsDrawnAsItsMtext) {
  using Lines = std::vector<std::string>;
  using Points = std::vector<std::array<double, 2>>;
  struct Row {
    bool definition, multiline, kept_mtext;
    double rotation;
    Lines lines;
    Points at;
    const char* why;
  };
  const Lines three = {"AttML1", "AttML2", "AttML3"};
  const double pitch = 2 * 5.0 / 3;
  const Points down = {{1, 2}, {1, 2 - pitch}, {1, 2 - 2 * pitch}};
  const Points across = {{1, 2}, {1 + pitch, 2}, {1 + 2 * pitch, 2}};
  const Row rows[] = {
      {false, true, false, 0, three, down, "an ATTRIB of which the MTEXT's text was kept"},
      {true, true, false, 0, three, down, "an ATTDEF likewise"},
      {false, true, false, std::numbers::pi / 2, three, across, "turned a quarter: the lines step along x"},
      {false, true, true, 0, {"M1", "M2"}, {{5, 4}, {5, 4 - 5.0 / 3}}, "the MTEXT a DWG read kept"},
      {false, false, false, 0, {"AttML1\\PAttML2\\PAttML3"}, {{1, 2}}, "not multi-line: one line as stored"},
  };
  for (const Row& row : rows) {
    Fixture f;
    korvidan::Attribute attribute("T", "AttML1\\PAttML2\\P{\\fArial|b1;AttML3}");
    if (!row.multiline) attribute.value = row.lines[0];
    attribute.insertion_point = {1, 2, 0};
    attribute.height = 2;
    attribute.rotation = row.rotation;
    attribute.is_multiline = row.multiline;
    if (row.kept_mtext) {
      korvidan::MText m;
      m.contents = "M1\\PM2";
      m.insertion_point = {5, 5, 0};
      m.height = 1;
      attribute.mtext.emplace(m);
    }
    if (row.definition) {
      korvidan::AttributeDefinition definition("T", "prompt", attribute.value);
      definition.insertion_point = attribute.insertion_point;
      definition.height = attribute.height;
      definition.rotation = attribute.rotation;
      definition.is_multiline = attribute.is_multiline;
      emit_attribute_text(f.builder, Affine2{}, definition);
    } else {
      emit_attribute_text(f.builder, Affine2{}, attribute);
    }
    ASSERT_EQ(f.builder.scene.texts.size(), row.lines.size()) << row.why;
    for (std::size_t i = 0; i < row.lines.size(); ++i) {
      EXPECT_EQ(run_text(f.builder, i), row.lines[i]) << row.why;
      EXPECT_NEAR(f.builder.scene.texts[i].x, row.at[i][0], 1e-12) << row.why << " line " << i;
      EXPECT_NEAR(f.builder.scene.texts[i].y, row.at[i][1], 1e-12) << row.why << " line " << i;
    }
  }
}

// While block copies are drawn, the texts of block entities are converted once and kept by the
// address of the record's bytes; the lines of a multi-line attribute are cut out of its value for
// one call only, so two attributes whose lines come and go at the same addresses still each draw
// their own.
TEST(TextEmission, TheLinesOfMultiLineAttributesInCopiesAreTheirOwn) {
  Fixture f;
  f.builder.drawing_copies = true;
  const std::vector<std::string> values = {"A1\\PA2", "B1\\PB2", "A1\\PA2"};
  for (const std::string& value : values) {
    korvidan::Attribute attribute("T", value);
    attribute.is_multiline = true;
    emit_attribute_text(f.builder, Affine2{}, attribute);
  }
  const std::vector<std::string> want = {"A1", "A2", "B1", "B2", "A1", "A2"};
  ASSERT_EQ(f.builder.scene.texts.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(run_text(f.builder, i), want[i]) << "run " << i;
}

// A text flattened to a line draws nothing: squeezed along its baseline (an x scale of 1e-10 or 0),
// across it (a y scale of 0), or in a plane seen on edge from above (normal (0, 1, 0) or (1, 0, 0)).
// That is the limit of the planes nearby: at normal (0, 1, 1e-9) the same texts run along their
// baseline's image at full length but 1e-9 of their height high, and an MTEXT's lines stand 1e-9 of
// their pitch apart. A width factor that a layout cannot tell from 0 would be drawn at full width, a
// text on edge at full height would show a body that no plane nearby shows, and either one's box
// would widen the extents by a line that is not there.
TEST(TextEmission, ATextFlattenedToALineDrawsNothing) {
  constexpr double e = 1e-9;
  struct Run {
    korvidan::Vector2 at, along, up;
  };
  // A TEXT and an ATTRIB at (1, 2) of their plane and an MTEXT at (1, 2, 0), each 2 high, rotation 0;
  // the MTEXT attached top left, of two lines.
  struct Row {
    const char* why;
    Affine2 map;
    korvidan::Vector3 normal;
    std::vector<Run> text;   // the TEXT's run, and the ATTRIB's
    std::vector<Run> mtext;  // the MTEXT's runs
  } rows[] = {
      {"squeezed along x to 1e-10", Affine2{1e-10, 0, 0, 1, 0, 0}, {0, 0, 1}, {}, {}},
      {"squeezed along x to nothing", Affine2{0, 0, 0, 1, 0, 0}, {0, 0, 1}, {}, {}},
      {"squeezed across, y to nothing", Affine2{1, 0, 0, 0, 0, 0}, {0, 0, 1}, {}, {}},
      {"on edge: normal (0, 1, 0)", Affine2{}, {0, 1, 0}, {}, {}},
      {"on edge: normal (1, 0, 0)", Affine2{}, {1, 0, 0}, {}, {}},
      // Plane x axis (-1, 0, 0), y axis (0, -1e-9, 1): the TEXT reads along -x; the MTEXT's x axis,
      // seen from above at angle 0, is world x, its up axis (0, 1e-9, -1), its first baseline one
      // height below its insertion point and the second one pitch (10/3) further.
      {"nearby: normal (0, 1, 1e-9)",
       Affine2{},
       {0, 1, e},
       {{{-1, -2 * e}, {-2, 0}, {0, -2 * e}}},
       {{{1, 2 - 2 * e}, {2, 0}, {0, 2 * e}}, {{1, 2 - (2 + 10.0 / 3) * e}, {2, 0}, {0, 2 * e}}}},
  };
  for (const Row& row : rows) {
    Fixture f;
    korvidan::Text text = text_with(0, 0, false);
    text.height = 2;
    text.normal = row.normal;
    korvidan::Attribute attribute("T", "value");
    attribute.insertion_point = text.insertion_point;
    attribute.height = 2;
    attribute.normal = row.normal;
    korvidan::MText mtext;
    mtext.contents = "two\\Plines";
    mtext.insertion_point = {1, 2, 0};
    mtext.height = 2;
    mtext.normal = row.normal;
    emit_text_layout(f.builder, row.map, text);
    emit_attribute_text(f.builder, row.map, attribute);
    emit_mtext(f.builder, row.map, mtext);
    std::vector<Run> want = row.text;
    want.insert(want.end(), row.text.begin(), row.text.end());
    want.insert(want.end(), row.mtext.begin(), row.mtext.end());
    ASSERT_EQ(f.builder.scene.texts.size(), want.size()) << row.why;
    if (want.empty()) {
      EXPECT_EQ(f.builder.kept_extents, SceneBox{}) << row.why;
    }
    for (std::size_t i = 0; i < want.size(); ++i) {
      const CadTqText& t = f.builder.scene.texts[i];
      const testing::GlyphVectors g = glyphs_of(f.builder, i);
      EXPECT_NEAR(t.x, want[i].at.x, 1e-12) << row.why << ", run " << i;
      EXPECT_NEAR(t.y, want[i].at.y, 1e-12) << row.why << ", run " << i;
      EXPECT_NEAR(g.along_x, want[i].along.x, 1e-12) << row.why << ", run " << i;
      EXPECT_NEAR(g.along_y, want[i].along.y, 1e-12) << row.why << ", run " << i;
      EXPECT_NEAR(g.up_x, want[i].up.x, 1e-12) << row.why << ", run " << i;
      EXPECT_NEAR(g.up_y, want[i].up.y, 1e-12) << row.why << ", run " << i;
    }
  }
}

// The characters of run i, as UTF-8.
std::string run_characters(const SceneBuilder& b, std::size_t i) {
  const CadTqText& t = b.scene.texts.at(i);
  const auto first = b.scene.text_chars.begin() + t.text_start;
  return utf8_from_utf16(std::u16string(first, first + t.text_len));
}

// TEXT, ATTRIB and ATTDEF values are drawn with their "%%" codes read, as an MTEXT's are.
TEST(TextEmission, TextAndAttributeValuesAreDrawnWithTheirCodesRead) {
  struct Case {
    std::string value;
    std::string want;
    const char* why;
  };
  const Case cases[] = {
      {"%%c20",
       "\xC3\x98"
       "20",
       "the diameter sign"},
      {"45%%d", "45\xC2\xB0", "degrees"},
      {"%%p0.1",
       "\xC2\xB1"
       "0.1",
       "plus or minus"},
      {"50%%%", "50%", "a percent sign"},
      {"%%C%%D%%P", "\xC3\x98\xC2\xB0\xC2\xB1", "upper-case letters"},
      {"%%uTitle%%U and %%otop%%O", "Title and top", "underline and overline switches are dropped"},
      {"%%065%%0661", "AB1", "a character by its number of three digits"},
      {"%%x %%12 %%000", "%%x %%12 %%000", "other codes stand as written"},
      {"100%%", "100%%", "two percent signs at the end"},
  };
  for (const Case& c : cases) {
    Fixture f;
    korvidan::Text text = text_with(0, 0, false);
    text.value = c.value;
    emit_text_layout(f.builder, Affine2{}, text);
    emit_attribute_text(f.builder, Affine2{}, korvidan::Attribute("T", c.value));
    emit_attribute_text(f.builder, Affine2{}, korvidan::AttributeDefinition("T", "prompt", c.value));
    ASSERT_EQ(f.builder.scene.texts.size(), 3u) << c.why;
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(run_characters(f.builder, i), c.want) << c.why << " " << i;
  }

  Fixture f;
  f.builder.drawing_copies = true;  // a block's text: converted once, kept for its copies
  korvidan::Text switches = text_with(0, 0, false);
  switches.value = "%%u%%o";
  korvidan::Text aligned = text_with(3, 0, true);
  aligned.value = "%%c20";
  aligned.insertion_point = {0, 0, 0};
  aligned.alignment_point = korvidan::Vector3{1.95, 0, 0};
  for (int copy = 0; copy < 2; ++copy) {
    emit_text_layout(f.builder, Affine2{}, switches);
    emit_text_layout(f.builder, Affine2{}, aligned);
  }
  ASSERT_EQ(f.builder.scene.texts.size(), 2u) << "a value of switches alone draws nothing";
  EXPECT_EQ(f.builder.scene.text_layouts.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(run_characters(f.builder, i),
              "\xC3\x98"
              "20")
        << "copy " << i;
    EXPECT_NEAR(f.builder.scene.texts[i].height, 1.0, 1e-12) << "three characters span 3 x 0.65";
  }
}

TEST(TextEmission, PushText) {
  Fixture f;
  const Affine2 up{0, 2, -2, 0, 0, 0};  // c0 = (0, 2)
  push_text(f.builder, up, 1, 0, 1.5, 0.25, "a\r\nb");
  ASSERT_EQ(f.builder.scene.texts.size(), 1u);
  const CadTqText& t = f.builder.scene.texts[0];
  EXPECT_EQ(t.height, 3.0) << "twice the height";
  EXPECT_DOUBLE_EQ(t.rotation, 0.25 + std::numbers::pi / 2);
  EXPECT_EQ(f.builder.scene.text_chars, (std::vector<uint16_t>{'a', ' ', ' ', 'b'})) << "CR LF: two spaces";

  Fixture bounds;
  push_text(bounds.builder, Affine2{}, 0, 0, 2, 0, "0123456789");
  EXPECT_GE(bounds.builder.kept_extents.max_x, 13.0);
  EXPECT_EQ(bounds.builder.kept_extents.max_y, 2.0);
  push_text(bounds.builder, Affine2{}, 0, 0, 0, 0, "z");
  EXPECT_EQ(bounds.builder.scene.texts.back().height, 1e-6) << "a height of 0";

  // A text that the snapshot's validation would refuse is left out, as a segment would be.
  const double inf = std::numeric_limits<double>::infinity();
  Fixture bad;
  push_text(bad.builder, Affine2{}, inf, 0, 1, 0, "x");
  push_text(bad.builder, Affine2{}, 0, std::nan(""), 1, 0, "x");
  push_text(bad.builder, Affine2{}, 0, 0, inf, 0, "x");
  push_text(bad.builder, Affine2{}, 0, 0, 1, std::nan(""), "x");
  push_text(bad.builder, Affine2{}, 1e308, 0, 1e308, 0, "0123456789");  // its box would end at infinity
  EXPECT_TRUE(bad.builder.scene.texts.empty());
  EXPECT_TRUE(bad.builder.scene.text_chars.empty());
  EXPECT_EQ(bad.builder.kept_extents, SceneBox{});
}

}  // namespace text_emission_test
}  // namespace orvane::preview
