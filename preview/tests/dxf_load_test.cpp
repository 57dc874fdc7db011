// The DXF branch of input loading: the file read into a document, text or binary, strictly.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "preview/load_input.h"
#include "preview/preview.h"
#include "preview/scene.h"
#include "preview/tests/test_support.h"
#include "preview/utf16.h"
#include "testing/dxf_builder.h"

namespace orvane::preview {
namespace dxf_load_test {

using orvane::testing::DxfBuilder;
using testing::last_error;
using testing::ScratchDir;
using testing::u16;
using testing::write_file;

// The smallest drawing that shows a load worked: a header version and one object that can be
// looked up. Its handle is written as the text "1A", which the test finds again as the number
// 0x1A.
DxfBuilder small_drawing() {
  return DxfBuilder()
      .section("HEADER")
      .variable("$ACADVER", 1, "AC1024")
      .end_section()
      .section("OBJECTS")
      .add(0, "DICTIONARYVAR")
      .add(5, "1A")
      .add(1, "kept")
      .end_section()
      .eof();
}

// One drawing in three encodings must give the same document, so a difference points at the
// encoding and not at the content.
TEST(DxfLoad, TextAndBinaryFilesAreReadIntoADocument) {
  ScratchDir dir;
  write_file(dir.path("text.dxf"), small_drawing().text_bytes("\r\n"));
  write_file(dir.path("binary.dxf"), small_drawing().binary());
  write_file(dir.path("one_byte.dxf"), small_drawing().binary(true));
  for (const char* name : {"text.dxf", "binary.dxf", "one_byte.dxf"}) {
    TextResult<korvidan::Document> document = read_dxf_document(dir.path(name));
    ASSERT_TRUE(document) << name << ": " << document.error();
    EXPECT_EQ(document->version, korvidan::DwgVersion::AC1024) << name;
    const auto found = document->objects.find(0x1A);
    ASSERT_NE(found, document->objects.end()) << name;
    // get_if gives null when the object was read as another kind, so the kind is checked before
    // the value is used.
    const korvidan::DictionaryVar* var = std::get_if<korvidan::DictionaryVar>(&found->second);
    ASSERT_NE(var, nullptr) << name;
    EXPECT_EQ(var->value, "kept") << name;
  }
}

// Each damaged file goes through the reader alone and then through preview_parse, which must
// return -3 and leave the reader's very text as the last error.
TEST(DxfLoad, FailuresCarryTheDisplayTextOfTheError) {
  ScratchDir dir;
  // The section is properly closed, so the absent EOF marker is the only thing wrong.
  const std::string cut = "  0\nSECTION\n  2\nOBJECTS\n  0\nENDSEC\n";
  write_file(dir.path("cut.dxf"), std::vector<uint8_t>(cut.begin(), cut.end()));
  // A binary file cut inside the 16-bit value of its last group.
  std::vector<uint8_t> short_binary =
      DxfBuilder().section("OBJECTS").add(0, "DICTIONARYVAR").add_int(280, 3).binary();
  // The builder chain stops at the value 3, with no section end or EOF marker after it, so
  // dropping one byte leaves half of that value.
  short_binary.pop_back();
  write_file(dir.path("short.dxf"), short_binary);
  struct Case {
    const char* name;
    const char* want;
  } cases[] = {
      {"cut.dxf", "Parse error: drawing stream ended before the EOF marker"},
      {"short.dxf", "IO error: unexpected end of file"},
  };
  for (const Case& c : cases) {
    TextResult<korvidan::Document> document = read_dxf_document(dir.path(c.name));
    ASSERT_FALSE(document) << c.name;
    EXPECT_EQ(document.error(), c.want) << c.name;
    CadTqDocument* out = nullptr;
    EXPECT_EQ(preview_parse(u16(dir.path(c.name)).c_str(), &out), -3) << c.name;
    EXPECT_EQ(last_error(), c.want) << c.name;
  }
}

// A drawing before AC1021 writes the characters that its code page cannot hold as escapes: its layer
// "\U+56fe\U+5c42" reaches the scene's layer list as the two characters it stands for, and its text
// "\U+4e2d\U+6587 %%c20" is drawn as six characters, in text and binary files alike.
TEST(DxfLoad, TheEscapedTextsOfOldDrawingsReachTheScene) {
  // The doubled backslashes put the escape itself into the file, seven ASCII characters for each
  // one, instead of letting the compiler turn it into a character.
  const std::string layer = "\\U+56fe\\U+5c42";
  DxfBuilder b;
  b.section("HEADER").variable("$ACADVER", 1, "AC1015").end_section();
  // The layer's name here and the text's reference to it in group 8 are the same escaped string,
  // so both must be decoded alike for the text to find its layer.
  b.section("TABLES").table("LAYER").add(0, "LAYER").add(5, "10").add(2, layer).add(70, "0").add(62, "1");
  b.end_table().end_section();
  b.section("ENTITIES").add(0, "TEXT").add(5, "20").add(8, layer).add_point(10, 0, 0).add(40, "1");
  b.add(1, "\\U+4e2d\\U+6587 %%c20").end_section().eof();
  ScratchDir dir;
  write_file(dir.path("text.dxf"), b.text_bytes());
  write_file(dir.path("binary.dxf"), b.binary());
  for (const char* name : {"text.dxf", "binary.dxf"}) {
    CadTqDocument* scene = nullptr;
    ASSERT_EQ(preview_parse(u16(dir.path(name)).c_str(), &scene), 0) << name << ": " << last_error();
    std::vector<std::string> layers;
    for (const SceneLayer& l : scene->layers) {
      // Layer names lie end to end in one UTF-16 array, and each layer keeps a start and a length
      // into it.
      const auto first = scene->layer_name_chars.begin() + l.name_start;
      layers.push_back(utf8_from_utf16(std::u16string(first, first + l.name_len)));
    }
    EXPECT_NE(std::find(layers.begin(), layers.end(), "\xE5\x9B\xBE\xE5\xB1\x82"), layers.end()) << name;
    ASSERT_EQ(scene->texts.size(), 1u) << name;
    const CadTqText& text = scene->texts[0];
    const auto first = scene->text_chars.begin() + text.text_start;
    // The expected literal is split before "20" because a hex escape takes every hex digit that
    // follows: "\x9820" would be read as a single escape. %%c becomes U+00D8, the bytes C3 98.
    EXPECT_EQ(utf8_from_utf16(std::u16string(first, first + text.text_len)),
              "\xE4\xB8\xAD\xE6\x96\x87 \xC3\x98"
              "20")
        << name;
    // Colour index 1 from group 62 arrives as 0x000000FF, with red in the lowest byte.
    EXPECT_EQ(scene->layers.at(text.layer).color, 0x000000FFu)
        << name << ": the text lies on that layer (red)";
    // The caller owns the parsed scene, so each pass frees its own before the next file is parsed.
    preview_free(scene);
  }
}

}  // namespace
}  // namespace orvane::preview
