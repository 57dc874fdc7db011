// MATERIAL records and their procedural textures: the readers alone over hand-written groups, in
// text and binary form, the OBJECTS section around them, and the corpus drawings' materials.
#include "korvidan/io/dxf/reader/section_reader/material.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "korvidan/io/dxf/reader/dxf_reader.h"
#include "korvidan/io/dxf/reader/section_reader.h"
#include "testing/corpus.h"
#include "testing/dxf_builder.h"
#include "testing/dxf_read.h"

namespace korvidan {
namespace material_objects_test {

using orvane::testing::DxfBuilder;
using orvane::testing::DxfForm;

// The cases below run in both forms, since conversions of numbers and missing values must come out
// the same whichever way the groups were stored.
constexpr DxfForm kForms[] = {DxfForm::Text, DxfForm::Binary};

// Pairs the texture with the reader's position afterwards: a texture has no closing group of its
// own, so taking one group too many is the error to watch for.
struct TextureRead {
  // Empty when the reader found no texture, which counts as a successful read and not as an error.
  Box<ProceduralTexture> texture;
  // Stays -1 when no further pair could be read; no real group code matches it in the
  // expectations.
  int32_t next_code = -1;  // the group read after the texture
};

TextureRead read_texture(const DxfBuilder& body, DxfForm form) {
  DxfBuilder groups = body;
  groups.add(0, "NEXT");
  DxfCodeReader reader = orvane::testing::dxf_code_reader(groups, form);
  // The group 277 that opens a texture is left for this call to read, so the body includes it. The
  // 0 is the nesting level, that of a map's own texture.
  Result<Box<ProceduralTexture>> texture = read_procedural_texture(reader, 0);
  EXPECT_TRUE(texture) << texture.error().to_string();
  TextureRead read;
  if (texture) read.texture = std::move(*texture);
  Result<std::optional<CodePair>> next = reader.next_pair();
  if (next && *next) read.next_code = (*next)->code;
  return read;
}

// Reads one material and makes sure that both of its parts, the definition and the normal map, are
// there. A caller interested in the warnings passes its own notes; for the others they are
// collected and discarded.
Material read_material_body(const DxfBuilder& body, DxfForm form, ReaderNotes* notes = nullptr) {
  DxfBuilder groups = body;
  groups.add(0, "NEXT");
  DxfCodeReader reader = orvane::testing::dxf_code_reader(groups, form);
  ReaderNotes own_notes;
  Result<Material> material = read_material(reader, notes != nullptr ? *notes : own_notes);
  EXPECT_TRUE(material) << material.error().to_string();
  Result<std::optional<CodePair>> next = reader.next_pair();
  EXPECT_TRUE(next && *next && (*next)->is(0, "NEXT")) << "the next record's group 0 is given back";
  // The test order matters: the result is checked before it is dereferenced. The empty material
  // returned here lets the remaining cases run after the failure has been recorded.
  if (!material || !material->definition || !material->dxf_normal) {
    ADD_FAILURE() << "no material read";
    return Material{};
  }
  return std::move(*material);
}

// Builds the expected texture of a type that holds no value. Passing {} for a colour means the
// defaults, as when its groups are absent.
ProceduralTexture colours(int16_t type, MapColor first, MapColor second) {
  ProceduralTexture texture;
  texture.texture_class = type;
  texture.color1 = first;
  texture.color2 = second;
  return texture;
}

// Texture type 2 is the one that carries a value: a real, an integer, a text, a colour or a table
// of further textures.
ProceduralTexture valued(GenericValue value) {
  ProceduralTexture texture;
  texture.texture_class = 2;
  texture.value = std::move(value);
  return texture;
}

// The texture is boxed because the types are recursive: a texture can hold a table, whose entries
// hold textures again.
GenericEntry entry(std::string name, ProceduralTexture texture) {
  return GenericEntry{std::move(name), Box<ProceduralTexture>(std::move(texture))};
}

TEST(ProceduralTextureReader, TexturesOfEachType) {
  // The second member is the closing flag, taken from group 292. It is true here for the body
  // ending in 292 "1", and false in the open table below, where no 292 follows the entries.
  MaterialTextureList closed_table{{entry("A", valued(0.5)), entry("B", valued(int16_t{3}))}, true};
  MaterialTextureList open_table{{entry("A", valued(std::string("wood")))}, false};
  // Each case gives the groups, the texture they must produce and the group left over. In the
  // first colour case 278, 460 and 95 make the triple 1, 0.5, 255, while 279 and 461 give 0 and
  // 2.0 with no value. In the RGB case 16744448 is 255 * 65536 + 128 * 256 + 0, hence the colour
  // 255, 128, 0 in place of index 5.
  struct Case {
    const char* why;
    DxfBuilder body;
    std::optional<ProceduralTexture> expected;  // none: nothing read
    // 0 stands for the appended NEXT record, so the texture took the whole body. Another number is
    // the first group that it must leave alone, such as 278 after type 5.
    int32_t next_code;
  } cases[] = {
      {"a first group other than 277 is given back", DxfBuilder().add(1, "Name"), std::nullopt, 1},
      {"two colour triples, the second without a value as its method is not 1",
       DxfBuilder().add(277, "0").add(278, "1").add(460, "0.5").add(95, "255").add(279, "0").add(461, "2.0"),
       colours(0, {1, 0.5, 255}, {0, 2.0, std::nullopt}), 0},
      {"type 1 followed by an unrelated group keeps both colours' defaults",
       DxfBuilder().add(277, "1").add(1, "Name"), colours(1, {}, {}), 1},
      {"a factor that is no real number is 0.0; a missing value stays absent",
       DxfBuilder().add(277, "1").add(280, "1").add(465, "x").add(1, "Name"),
       colours(1, {1, 0.0, std::nullopt}, {}), 1},
      {"an index colour replaced by the RGB colour of a 420 right after it",
       DxfBuilder().add(277, "2").add(62, "5").add(420, "16744448"),
       valued(EntityColor::from_rgb(255, 128, 0)), 0},
      {"an index colour followed by another group keeps the index; the group is given back",
       DxfBuilder().add(277, "2").add(62, "5").add(300, "X"), valued(EntityColor::from_aci(5)), 300},
      {"a table of two entries closed by 292",
       DxfBuilder()
           .add(277, "2")
           .add(300, "A")
           .add(277, "2")
           .add(469, "0.5")
           .add(300, "B")
           .add(277, "2")
           .add(271, "3")
           .add(292, "1"),
       valued(closed_table), 0},
      {"an entry name without a texture is dropped and ends the table",
       DxfBuilder().add(277, "2").add(300, "A").add(277, "2").add(301, "wood").add(300, "B").add(1, "Name"),
       valued(open_table), 1},
      {"a type that is no number counts as type 0",
       DxfBuilder().add(277, "abc").add(278, "2").add(460, "0.25"), colours(0, {2, 0.25, std::nullopt}, {}),
       0},
      {"type 5 reads nothing more", DxfBuilder().add(277, "5").add(278, "1"), colours(5, {}, {}), 278},
  };
  for (const DxfForm form : kForms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(orvane::testing::dxf_form_name(form)) + ": " + c.why);
      const TextureRead read = read_texture(c.body, form);
      // Must be fatal: if just one side had a texture, the comparison below would dereference an
      // empty one.
      ASSERT_EQ(read.texture.has_value(), c.expected.has_value());
      if (c.expected) {
        // Compares through the boxes into nested tables, so entry names, inner values and closing
        // flags all take part.
        EXPECT_EQ(*read.texture, *c.expected);
      }
      EXPECT_EQ(read.next_code, c.next_code);
    }
  }
}

// A damaged line inside a texture fails the read; nothing of the texture is kept.
TEST(ProceduralTextureReader, AReaderErrorEndsTheRead) {
  // Written as raw text because the builder takes codes as numbers and could not produce the line
  // "3x0". It stands where a code is due, inside the texture of entry A, so the error has to
  // travel out through the table to the outer call.
  const std::string text = "277\n2\n300\nA\n277\n2\n3x0\n1\n";
  DxfCodeReader reader = DxfCodeReader::text(orvane::testing::to_bytes(text));
  EXPECT_FALSE(read_procedural_texture(reader, 0));
}

// Group 277 2 and 300 name, `levels` times, then the deepest texture (a real, or `innermost`) and
// the tables' closings.
DxfBuilder nested_tables(int levels,
                         const DxfBuilder& innermost = DxfBuilder().add(277, "2").add(469, "1.5")) {
  DxfBuilder body;
  // Each level opens a type 2 texture and names its one entry; the texture of that entry is the
  // next level. For two levels the body is 277 2, 300 L0, 277 2, 300 L1, then the innermost groups
  // and two 292 groups.
  for (int level = 0; level < levels; ++level) body.add(277, "2").add(300, "L" + std::to_string(level));
  body.append(innermost);
  // One closing for each table, the innermost first. If the reader skipped too few or too many of
  // them, the outer tables would end up with the wrong flag or the material would meet a stray
  // 292.
  for (int level = 0; level < levels; ++level) body.add(292, "1");
  return body;
}

// The number of nested table levels below a texture, and whether the deepest one holds its value.
int table_depth(const ProceduralTexture& texture, bool& deepest_has_real) {
  // Null when the value is no table, which is where the recursion ends.
  const auto* table = std::get_if<MaterialTextureList>(&texture.value);
  // An empty table also ends the descent and still counts as one level; it holds no real, so the
  // flag becomes false. This is the state of a table whose entries were read past.
  if (table == nullptr || table->entries.empty()) {
    deepest_has_real = std::holds_alternative<double>(texture.value);
    return table == nullptr ? 0 : 1;
  }
  // Following the first entry is enough, because nested_tables gives each of its tables a single
  // one.
  return 1 + table_depth(*table->entries[0].texture, deepest_has_real);
}

// The texture at the end of the chain of first entries.
const ProceduralTexture& innermost_texture(const ProceduralTexture& texture) {
  const auto* table = std::get_if<MaterialTextureList>(&texture.value);
  // An empty table is returned as it is, so the caller can inspect its closing flag. The reference
  // points into the texture passed in and is valid as long as that one is.
  if (table == nullptr || table->entries.empty()) return texture;
  return innermost_texture(*table->entries[0].texture);
}

// Textures are kept to level 32, a map's own being level 0, as a DWG read keeps them; the entries
// of a table at level 32 are read past with every group of their textures, however deep, so that
// none of those groups reaches the material (a 271 would set its bump map's tiling), and the read
// says so.
TEST(ProceduralTextureReader, TexturesAreKeptToThirtyTwoLevelsAndReadPastBelow) {
  // Below level 32 in the wide case: a table of two entries, two colours and a table of one index
  // colour that an RGB colour replaces, then the 271 that the material would take.
  const DxfBuilder wide = DxfBuilder()
                              .add(277, "2")
                              .add(300, "colours")
                              .add(277, "0")
                              .add(278, "1")
                              .add(460, "0.5")
                              .add(95, "255")
                              .add(279, "0")
                              .add(461, "2.0")
                              .add(300, "inner")
                              .add(277, "2")
                              .add(300, "index")
                              .add(277, "2")
                              .add(62, "5")
                              .add(420, "255")
                              .add(292, "0")
                              .add(292, "1");
  struct Case {
    const char* why;
    DxfBuilder texture;
    int levels;  // of tables kept
    // Whether textures are lost to the limit, in which case the innermost kept table must be empty
    // and a warning must be present.
    bool read_past;
  };
  // The outermost table is at level 0, so 32 tables fill levels 0 to 31 and their value sits at
  // level 32, the last one kept. With 33 tables the value would be at level 33 and goes, leaving
  // the table at level 32 empty. Of 40 tables, those at levels 33 to 39 are the seven that are
  // read past, and the depth counted is again 33.
  const Case cases[] = {
      {"32 levels are kept whole", nested_tables(32), 32, false},
      {"a value at level 33 is read past", nested_tables(33, DxfBuilder().add(277, "2").add(271, "7")), 33,
       true},
      {"a wide texture at level 33 is read past", nested_tables(33, wide), 33, true},
      {"seven tables below level 32 are read past",
       nested_tables(40, DxfBuilder().add(277, "2").add(271, "7")), 33, true},
  };
  for (const DxfForm form : kForms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(orvane::testing::dxf_form_name(form)) + ": " + c.why);
      // The handle 40 is the one quoted in the warning, and 72 "2" makes the diffuse map
      // procedural, so that a texture is expected next.
      DxfBuilder body = DxfBuilder().add(5, "40").add(72, "2");
      // The name follows the texture directly: it can be read correctly only if the reader stopped
      // exactly at the end of the outermost table.
      body.append(c.texture).add(1, "After");
      ReaderNotes notes;
      const Material material = read_material_body(body, form, &notes);
      EXPECT_EQ(material.definition->name, "After");
      // Two of the cases place 271 "7" below the limit; had it leaked out of the texture, the
      // tiling would be 7.
      EXPECT_EQ(material.definition->bump_map.tiling, 1) << "the blank map's";
      ASSERT_TRUE(material.definition->diffuse_map.texture.has_value());
      const ProceduralTexture& top = *material.definition->diffuse_map.texture;
      bool has_real = false;
      EXPECT_EQ(table_depth(top, has_real), c.levels);
      // The real 1.5 is at the bottom of the chain just in the case that fits within the limit.
      EXPECT_EQ(has_real, !c.read_past);
      if (c.read_past) {
        // The table at level 32 keeps its closing flag and none of its entries.
        EXPECT_EQ(innermost_texture(top), valued(MaterialTextureList{{}, true}));
        // One warning for the material, however many levels or entries were left out.
        ASSERT_EQ(notes.entries.size(), 1u);
        EXPECT_EQ(notes.entries[0].kind, kNoteWarning);
        EXPECT_EQ(notes.entries[0].text,
                  "Material 40: procedural textures nested more than 32 levels deep are left out");
      } else {
        EXPECT_TRUE(notes.entries.empty());
      }
    }
  }
}

TEST(MaterialReader, GroupsByMode) {
  // Gives the identity matrix with its first elements replaced, which is how a partly filled
  // transform must look. It takes at most sixteen values, as the index is not checked.
  const auto identity_with = [](std::vector<double> first) {
    std::array<double, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (std::size_t i = 0; i < first.size(); ++i) matrix[i] = first[i];
    return matrix;
  };
  DxfBuilder eighteen_43;
  // Elements 1 to 18 for a matrix of 16 places, so 17 and 18 show what happens to the surplus.
  for (int i = 1; i <= 18; ++i) eighteen_43.add_real(43, i);
  std::vector<double> sixteen;
  for (int i = 1; i <= 16; ++i) sixteen.push_back(i);

  struct Case {
    const char* why;
    DxfBuilder body;
    // A std::function and not a plain pointer, because some checks capture identity_with and
    // sixteen by reference. The cases therefore have to be used within this test.
    std::function<void(const Material&, const MaterialData&, const DxfMaterialNormalMap&)> check;
  } cases[] = {
      {"with the ambient method 1 the first 90 is the ambient colour, the second group 149's value",
       DxfBuilder().add(1, "Global").add(2, "").add(70, "1").add(40, "1.0").add(90, "12345").add(90, "7"),
       [](const Material&, const MaterialData& d, const DxfMaterialNormalMap&) {
         EXPECT_EQ(d.name, "Global");
         // Code 90 has two meanings, and the colour's method decides. 70 "1" announces a colour
         // value, so 12345 goes here; with that place filled, the next 90 goes to the
         // self-illumination.
         EXPECT_EQ(d.ambient_color, (MapColor{1, 1.0, 12345}));
         EXPECT_EQ(d.self_illumination, 7.0);
       }},
      {"with the ambient method 0 a 90 is group 149's value", DxfBuilder().add(70, "0").add(90, "12345"),
       [](const Material&, const MaterialData& d, const DxfMaterialNormalMap&) {
         EXPECT_EQ(d.ambient_color.value, std::nullopt);
         // Method 0 expects no colour value, so the first 90 already has the other meaning and its
         // integer is stored as a real.
         EXPECT_EQ(d.self_illumination, 12345.0);
       }},
      {"eighteen transform elements: the last two are ignored", eighteen_43,
       [&](const Material&, const MaterialData& d, const DxfMaterialNormalMap& n) {
         EXPECT_EQ(d.diffuse_map.transform, identity_with(sixteen));
         // The surplus elements do not spill over into the normal map, which shares code 43 with
         // the diffuse map.
         EXPECT_EQ(n.map.transform, identity_with({}));
       }},
      {"a transform element and a blend factor that are no reals are 0.0",
       DxfBuilder().add(42, "abc").add(47, "x").add_real(47, 3.0),
       [&](const Material&, const MaterialData& d, const DxfMaterialNormalMap&) {
         // An unreadable factor is not the same as a missing one: it gives 0.0, while a blend
         // factor left out stays at 1.0.
         EXPECT_EQ(d.diffuse_map.blend_factor, 0.0);
         // The unreadable element still uses up its place, so 3.0 lands in the second position;
         // skipping it would shift the elements after it.
         EXPECT_EQ(d.specular_map.transform, identity_with({0.0, 3.0}));
       }},
      {"after an advanced group the diffuse map groups fill the normal map",
       DxfBuilder().add(3, "d.png").add(290, "1").add(3, "n.png").add(42, "0.5").add(72, "1").add(43, "2.0"),
       [&](const Material& m, const MaterialData& d, const DxfMaterialNormalMap& n) {
         EXPECT_TRUE(m.two_sided);
         // Group 290 is what switches the mode here. Code 3 before it names the diffuse map's
         // file; the 3, 42, 72 and 43 after it belong to the normal map.
         EXPECT_TRUE(m.has_advanced_values);
         EXPECT_EQ(n.map.file_name, "n.png");
         EXPECT_EQ(n.map.blend_factor, 0.5);
         EXPECT_EQ(n.map.source, 1);
         EXPECT_EQ(n.map.transform, identity_with({2.0}));
         EXPECT_EQ(d.diffuse_map.file_name, "d.png");
         // The 0.5 was read after the switch, so the diffuse map keeps its default factor.
         EXPECT_EQ(d.diffuse_map.blend_factor, 1.0);
         EXPECT_EQ(d.diffuse_map.source, 1) << "the diffuse map keeps the source a record leaves out";
         EXPECT_EQ(d.diffuse_map.projection, 2);
       }},
      {"270 and 465 before and after an advanced group",
       DxfBuilder()
           .add(270, "2")
           .add(465, "0.3")
           .add(464, "0.25")
           .add(270, "9")
           .add(273, "2")
           .add(465, "0.7"),
       [](const Material& m, const MaterialData& d, const DxfMaterialNormalMap& n) {
         // The 464 in the middle is the switch: the 270 before it is the bump map's projection,
         // and the 270 after it is a value of the material itself.
         EXPECT_EQ(d.bump_map.projection, 2);
         EXPECT_EQ(m.value_270, 9);
         EXPECT_EQ(m.value_273, 2);
         EXPECT_EQ(d.refraction_map.source, 0) << "an advanced 273 is no map source";
         EXPECT_EQ(m.value_464, 0.25);
         // The strength comes from the 465 after the switch, not from the 0.3 before it.
         EXPECT_EQ(n.strength, 0.7);
       }},
      {"a procedural source without a texture drops the texture an earlier source gave",
       DxfBuilder().add(72, "2").add(277, "5").add(72, "2").add(1, "Name"),
       [](const Material&, const MaterialData& d, const DxfMaterialNormalMap&) {
         EXPECT_EQ(d.diffuse_map.source, 2);
         // The first 72 "2" was followed by a texture of type 5. The second is followed by group
         // 1, so there is no texture and the earlier one must not remain. That group is also given
         // back, or the name would be lost.
         EXPECT_FALSE(d.diffuse_map.texture.has_value());
         EXPECT_EQ(d.name, "Name");
       }},
      {"each map channel takes its own procedural texture",
       DxfBuilder().add(175, "2").add(277, "5").add(179, "2").add(277, "1"),
       [](const Material&, const MaterialData& d, const DxfMaterialNormalMap&) {
         // The source codes 175 and 179 are both followed by a 277; the map whose source was read
         // last receives the texture.
         ASSERT_TRUE(d.opacity_map.texture.has_value());
         EXPECT_EQ(d.opacity_map.texture->texture_class, 5);
         ASSERT_TRUE(d.bump_map.texture.has_value());
         EXPECT_EQ(d.bump_map.texture->texture_class, 1);
         EXPECT_FALSE(d.diffuse_map.texture.has_value());
       }},
      {"reactors, extension dictionary, owner and the values kept in the DWG record's fields",
       DxfBuilder()
           .add(5, "2A")
           .add(102, "{ACAD_REACTORS")
           .add(330, "10")
           .add(330, "11")
           .add(102, "}")
           .add(102, "{ACAD_XDICTIONARY")
           .add(360, "12")
           .add(102, "}")
           .add(330, "13")
           .add(148, "0.1")
           .add(468, "0.3")
           .add(93, "4")
           .add(94, "63")
           .add(282, "2"),
       [](const Material& m, const MaterialData& d, const DxfMaterialNormalMap&) {
         EXPECT_EQ(m.handle, 0x2Au);
         EXPECT_EQ(m.reactors, (std::vector<Handle>{0x10, 0x11}));
         EXPECT_EQ(m.xdictionary, std::optional<Handle>(0x12));
         EXPECT_EQ(m.owner, 0x13u);
         EXPECT_EQ(d.translucence, 0.1);
         EXPECT_EQ(d.reflectivity, 0.3);
         EXPECT_EQ(d.illumination_model, 4);
         EXPECT_EQ(d.channel_flags, 63);
         EXPECT_EQ(d.mode, 2);
         // None of the groups in this body switches to the advanced mode, although several of them
         // are rarely used.
         EXPECT_FALSE(m.has_advanced_values);
       }},
      {"a map whose source the record leaves out has an image file (1), as its DWG record holds; the "
       "refraction map, whose source no record writes, has none; a source written stays",
       DxfBuilder().add(1, "M").add(77, "0"),
       [](const Material&, const MaterialData& d, const DxfMaterialNormalMap&) {
         // These maps start from source 1 when their group is missing, although none of them has a
         // file name here.
         for (const MaterialMap* map : {&d.diffuse_map, &d.reflection_map, &d.opacity_map, &d.bump_map})
           EXPECT_EQ(map->source, 1);
         // The 77 "0" in the body is an explicit source, and it has to win over the 1 that is
         // filled in for a missing group.
         EXPECT_EQ(d.specular_map.source, 0);
         EXPECT_EQ(d.refraction_map.source, 0);
       }},
      {"a record without group 5 has handle 0 and the defaults", DxfBuilder().add(1, "M"),
       [](const Material& m, const MaterialData& d, const DxfMaterialNormalMap& n) {
         EXPECT_EQ(m.handle, 0u);
         EXPECT_EQ(d.channel_flags, 127);
         EXPECT_EQ(d.specular_gloss, 0.5);
         EXPECT_EQ(d.refraction_map.tiling, 1);
         EXPECT_EQ(n.strength, 1.0);
       }},
  };
  for (const DxfForm form : kForms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(orvane::testing::dxf_form_name(form)) + ": " + c.why);
      const Material material = read_material_body(c.body, form);
      // Guards the dereferences for a read that failed; the failure itself has been reported by
      // read_material_body.
      if (material.definition && material.dxf_normal)
        c.check(material, *material.definition, *material.dxf_normal);
    }
  }
}

// A material is stored under its handle; a damaged one, also inside a texture or a reactor group,
// is dropped with a note and the next record is read.
TEST(MaterialSection, StoredOrSkippedWithANote) {
  // The damage is the line "3x0" where a group code is due, in three surroundings: among the plain
  // groups, in a nested texture and in an open reactor group. The last one still has its closing
  // 102 behind the damage, which must be skipped as well.
  const char* damaged[] = {
      "  1\nM\n 40\n0.5\n3x0\nbad code\n",
      " 72\n2\n277\n2\n300\nA\n3x0\nbad code\n",
      "102\n{ACAD_REACTORS\n330\n1\n3x0\nbad code\n102\n}\n",
  };
  for (const char* body : damaged) {
    SCOPED_TRACE(body);
    // The damaged record stands between a good material and a scale, so the test sees both that
    // earlier objects survive and that reading resumes after it.
    const std::string text = std::string("  0\nMATERIAL\n  5\n1A\n  1\nGood\n  0\nMATERIAL\n  5\n1B\n") +
                             body + "  0\nSCALE\n  5\n1C\n300\n1:2\n  0\nENDSEC\n";
    Document document;
    DxfCodeReader reader = DxfCodeReader::text(orvane::testing::to_bytes(text));
    SectionContext context{reader};
    // A record that fails does not fail the section; the loss is reported through the document's
    // notes.
    ASSERT_TRUE(read_objects_section(context, document));
    ASSERT_TRUE(document.objects.contains(0x1A));
    const Material* good = document.objects.at(0x1A).get_if<Material>();
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->definition->name, "Good");
    EXPECT_FALSE(document.objects.contains(0x1B)) << "the partial record is dropped";
    ASSERT_TRUE(document.objects.contains(0x1C));
    EXPECT_NE(document.objects.at(0x1C).get_if<Scale>(), nullptr);
    ASSERT_EQ(document.notes.entries.size(), 1u);
    // rfind with position 0 tests whether the text starts with the prefix. The reason that follows
    // the prefix is left open, as it depends on the damage.
    EXPECT_EQ(document.notes.entries[0].text.rfind("Object could not be read and was skipped: MATERIAL: ", 0),
              0u)
        << document.notes.entries[0].text;
  }
}

// An object that collides with an entity's handle is renumbered; a material's owner, reactor and
// extension-dictionary references follow it.
TEST(MaterialHandleRepair, ReferencesFollowRenumberedObjects) {
  // The LINE claims handle 120 first, so the dictionary of the same number has to move. The entry
  // in dictionary C and three places in the material all name 120 and mean the dictionary; they
  // are the references that must be rewritten.
  const DxfBuilder file = DxfBuilder()
                              .section("ENTITIES")
                              .add(0, "LINE")
                              .add(5, "120")
                              .add(8, "0")
                              .end_section()
                              .section("OBJECTS")
                              .add(0, "DICTIONARY")
                              .add(5, "C")
                              .add(3, "MATERIALS")
                              .add(350, "120")
                              .add(0, "DICTIONARY")  // collides with the LINE
                              .add(5, "120")
                              .add(330, "C")
                              .add(0, "MATERIAL")
                              .add(5, "150")
                              .add(102, "{ACAD_REACTORS")
                              .add(330, "120")
                              .add(102, "}")
                              .add(102, "{ACAD_XDICTIONARY")
                              .add(360, "120")
                              .add(102, "}")
                              .add(330, "120")
                              .add(1, "Global")
                              .end_section()
                              .eof();
  for (const DxfForm form : kForms) {
    SCOPED_TRACE(orvane::testing::dxf_form_name(form));
    // A whole file is read here, since the collision is between two sections and neither section
    // shows it alone.
    Result<DxfReadOutcome> outcome = orvane::testing::read_dxf_groups(file, form);
    ASSERT_TRUE(outcome) << outcome.error().to_string();
    const Document& document = outcome->document;
    const Dictionary* root = document.objects.at(0xC).get_if<Dictionary>();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->entries.size(), 1u);
    // The new handle is taken from the entry in dictionary C instead of being assumed, so the test
    // does not depend on how a free handle is chosen. The size check before it makes the index
    // valid.
    const Handle moved = root->entries[0].handle;
    EXPECT_NE(moved, 0x120u);
    const Material* material = document.objects.at(0x150).get_if<Material>();
    ASSERT_NE(material, nullptr);
    // Owner, reactor and extension dictionary are held in separate fields, and one that was missed
    // would still say 0x120 and so point at the LINE.
    EXPECT_EQ(material->owner, moved);
    EXPECT_EQ(material->reactors, (std::vector<Handle>{moved}));
    EXPECT_EQ(material->xdictionary, std::optional<Handle>(moved));
  }
}

TEST(MaterialCorpus, ExampleDrawingsHaveFourMaterials) {
  const std::optional<std::filesystem::path> corpus = orvane::testing::corpus_dir();
  if (!corpus) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  const std::set<std::string> four{"ByBlock", "ByLayer", "Global", "Golden Sand"};
  // The binary 2018 drawing is a different drawing, without the "Golden Sand" material.
  const std::set<std::string> three{"ByBlock", "ByLayer", "Global"};
  // The table points at the two sets above, so they have to outlive the loop.
  const std::pair<const char*, const std::set<std::string>*> drawings[] = {
      {"example_2000.dxf", &four},        {"example_2004.dxf", &four},         {"example_2007.dxf", &four},
      {"example_2010.dxf", &four},        {"example_2013.dxf", &four},         {"example_2018.dxf", &four},
      {"example_2000_binary.dxf", &four}, {"example_2018_binary.dxf", &three},
  };
  for (const auto& [name, expected] : drawings) {
    SCOPED_TRACE(name);
    std::optional<std::vector<unsigned char>> bytes = orvane::testing::read_file(*corpus / "dxf" / name);
    ASSERT_TRUE(bytes);
    Result<DxfCodeReader> reader = DxfCodeReader::open(std::move(*bytes));
    ASSERT_TRUE(reader);
    Result<DxfReadOutcome> outcome = read_dxf(DxfReadRequest{std::nullopt, false, std::move(*reader), 16});
    ASSERT_TRUE(outcome) << outcome.error().to_string();
    std::set<std::string> names;
    for (const auto& [handle, object] : outcome->document.objects) {
      if (const Material* material = object.get_if<Material>()) {
        // Checked before the name is read, as a material may exist without a definition.
        ASSERT_TRUE(material->definition.has_value());
        // Collecting into a set removes duplicates, so the test settles which names occur and not
        // how many records there are.
        names.insert(material->definition->name);
        if (material->definition->name == "Golden Sand") {
          EXPECT_EQ(material->definition->description, "Has a beige tint");
          // The colour value is kept as a signed 32-bit number, so one with its highest bit set
          // comes out negative.
          EXPECT_EQ(material->definition->ambient_color.value, std::optional<int32_t>(-1027297396));
          EXPECT_EQ(material->definition->diffuse_color.value, std::optional<int32_t>(-1027297396));
        }
      }
    }
    // Equality of the sets reports a missing name as well as an unexpected one.
    EXPECT_EQ(names, *expected);
  }
}

}  // namespace material_objects_test
}  // namespace korvidan
