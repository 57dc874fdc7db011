// The DXF branch of input loading: the file read into a document, text or binary, strictly.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "preview/load_input.h"
#include "preview/preview.h"
#include "preview/tests/test_support.h"
#include "testing/dxf_builder.h"

namespace orvane::preview {
namespace dxf_load_test {

using orvane::testing::DxfBuilder;
using testing::last_error;
using testing::ScratchDir;
using testing::u16;
using testing::write_file;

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
    const korvidan::DictionaryVar* var = std::get_if<korvidan::DictionaryVar>(&found->second);
    ASSERT_NE(var, nullptr) << name;
    EXPECT_EQ(var->value, "kept") << name;
  }
}

TEST(DxfLoad, FailuresCarryTheDisplayTextOfTheError) {
  ScratchDir dir;
  const std::string cut = "  0\nSECTION\n  2\nOBJECTS\n  0\nENDSEC\n";
  write_file(dir.path("cut.dxf"), std::vector<uint8_t>(cut.begin(), cut.end()));
  // A binary file cut inside the 16-bit value of its last group.
  std::vector<uint8_t> short_binary =
      DxfBuilder().section("OBJECTS").add(0, "DICTIONARYVAR").add_int(280, 3).binary();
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

}  // namespace
}  // namespace orvane::preview
