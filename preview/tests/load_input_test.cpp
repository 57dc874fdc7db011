#include "preview/load_input.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "preview/platform/file_io.h"
#include "preview/preview.h"
#include "preview/tests/test_support.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace orvane::preview {
namespace load_input_test {

using testing::fixture;
using testing::last_error;
using testing::ScratchDir;
using testing::u16;
using testing::write_file;

struct ExtensionCase {
  const char* name;
  const char* want_ext;
  InputKind want_kind;
  const char* why;
};

TEST(InputKind, ComesFromTheLowerCasedExtension) {
  const ExtensionCase cases[] = {
      {"DRAWING.DWG", "dwg", InputKind::Dwg, "upper case is lowered"},
      {"drawing.dwg", "dwg", InputKind::Dwg, "lower case"},
      {"drawing.dwgx", "dwgx", InputKind::Unsupported, "compared exactly"},
      {"plan.DxF", "dxf", InputKind::Dxf, "mixed case"},
      {"noext", "", InputKind::Unsupported, "no dot"},
      {".dwg", "", InputKind::Unsupported, "a leading dot is no extension"},
      {"archive.tar.psd", "psd", InputKind::Psd, "the last dot counts"},
      {"trailing.", "", InputKind::Unsupported, "an empty extension"},
      {"photo.JFIF", "jfif", InputKind::Raster, "jfif is a raster image"},
      {"scan.tiff", "tiff", InputKind::Raster, "tiff"},
      {"scan.tif", "tif", InputKind::Raster, "tif"},
      {"a.jpe", "jpe", InputKind::Raster, "jpe"},
      {"a.jpeg", "jpeg", InputKind::Raster, "jpeg"},
      {"a.gif", "gif", InputKind::Raster, "gif"},
      {"a.bmp", "bmp", InputKind::Raster, "bmp"},
      {"a.\xC3\x84" "BC", "\xC3\x84" "bc", InputKind::Unsupported, "only ASCII letters are lowered"},
  };
  for (const ExtensionCase& c : cases) {
    const std::filesystem::path path = std::filesystem::path(u8"folder") / std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(c.name)));
    const std::string ext = lower_extension(path);
    EXPECT_EQ(ext, c.want_ext) << c.why;
    EXPECT_EQ(input_kind_for_extension(ext), c.want_kind) << c.why;
  }
}

TEST(LoadInput, UnsupportedExtensionsNameTheExtension) {
  CadTqDocument* out = nullptr;
  EXPECT_EQ(preview_parse(u"C.DWGX", &out), -3);
  EXPECT_EQ(last_error(), "Unsupported file format: .dwgx");
  EXPECT_EQ(preview_parse(u"README", &out), -3);
  EXPECT_EQ(last_error(), "Unsupported file format: .");
}

TEST(LoadInput, TheExtensionNotTheContentChoosesTheReader) {
  ScratchDir dir;
  // A DXF behind a DWG name is read as DWG and refused by the DWG header check.
  const std::string dxf = "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nEOF\n";
  write_file(dir.path("x.dwg"), std::vector<uint8_t>(dxf.begin(), dxf.end()));
  write_file(dir.path("short.dwg"), {'A', 'C', '1', '0'});
  struct Case {
    const char* name;
    const char* want;
  } cases[] = {
      {"x.dwg", "Invalid file header: Invalid or damaged DWG file header"},
      {"short.dwg", "Invalid file header: Invalid or damaged DWG file header"},
  };
  for (const Case& c : cases) {
    const std::u16string path = u16(dir.path(c.name));
    CadTqDocument* out = nullptr;
    EXPECT_EQ(preview_parse(path.c_str(), &out), -3) << c.name;
    EXPECT_EQ(last_error(), c.want) << c.name;
  }
  // A PNG named .jpg decodes as PNG.
  const std::u16string png = u16(fixture("png_named.jpg"));
  CadTqDocument* out = nullptr;
  ASSERT_EQ(preview_parse(png.c_str(), &out), 0) << last_error();
  EXPECT_EQ(out->raster_width, 5u);
  preview_free(out);
}

TEST(LoadInput, DrawingsAreRefusedClearlyUntilTheirReadersJoin) {
  ScratchDir dir;
  write_file(dir.path("new.dwg"), {'A', 'C', '1', '0', '3', '2', 0, 0, 0, 0});
  const std::string text = "0\nEOF\n";
  write_file(dir.path("plain.dxf"), std::vector<uint8_t>(text.begin(), text.end()));
  struct Case {
    const char* name;
    const char* want;
  } cases[] = {
      {"new.dwg", "Not implemented: DWG drawings cannot be read by this build yet"},
      {"plain.dxf", "Not implemented: preview scenes of drawings cannot be built by this build yet"},
  };
  for (const Case& c : cases) {
    const std::u16string path = u16(dir.path(c.name));
    CadTqDocument* out = nullptr;
    EXPECT_EQ(preview_parse(path.c_str(), &out), -3) << c.name;
    EXPECT_EQ(last_error(), c.want) << c.name;
  }
}

TEST(LoadInput, AMissingDrawingIsAnIoError) {
  ScratchDir dir;
  for (const char* name : {"gone.dwg", "gone.dxf"}) {
    const std::u16string path = u16(dir.path(name));
    CadTqDocument* out = nullptr;
    EXPECT_EQ(preview_parse(path.c_str(), &out), -3);
    EXPECT_EQ(last_error().rfind("IO error: ", 0), 0u) << last_error();
    EXPECT_GT(last_error().size(), std::string("IO error: ").size());
  }
}

TEST(DxfPlan, CapacityHintIsOneEntryPer300BytesAndAtLeast16) {
  EXPECT_EQ(dxf_capacity_hint(5100), 17u);
  EXPECT_EQ(dxf_capacity_hint(5099), 16u);
  EXPECT_EQ(dxf_capacity_hint(0), 16u);
  EXPECT_EQ(dxf_capacity_hint(3000000), 10000u);
}

TEST(DxfPlan, FirstBytesChooseTextOrBinary) {
  ScratchDir dir;
  const std::string sentinel("AutoCAD Binary DXF\r\n\x1a\0", 22);
  auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  write_file(dir.path("empty.dxf"), {});
  write_file(dir.path("text.dxf"), std::vector<uint8_t>(5100, ' '));
  write_file(dir.path("one_byte.dxf"), bytes(sentinel + std::string("\0SECTION\0", 9)));
  write_file(dir.path("two_byte.dxf"), bytes(sentinel + std::string("\0\0SECTION\0", 10)));
  write_file(dir.path("bad_sentinel.dxf"), bytes(std::string("AutoCAD Binary DXF\n\n\x1a\0\0\0", 24)));
  write_file(dir.path("cut_sentinel.dxf"), bytes("AutoCAD Binary DXF\r\n"));

  TextResult<DxfReadPlan> empty = plan_dxf_read(dir.path("empty.dxf"));
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->binary);
  EXPECT_EQ(empty->capacity_hint, 16u);

  TextResult<DxfReadPlan> text = plan_dxf_read(dir.path("text.dxf"));
  ASSERT_TRUE(text);
  EXPECT_FALSE(text->binary);
  EXPECT_EQ(text->capacity_hint, 17u);

  TextResult<DxfReadPlan> one = plan_dxf_read(dir.path("one_byte.dxf"));
  ASSERT_TRUE(one) << one.error();
  EXPECT_TRUE(one->binary);
  EXPECT_TRUE(one->one_byte_group_codes);

  TextResult<DxfReadPlan> two = plan_dxf_read(dir.path("two_byte.dxf"));
  ASSERT_TRUE(two) << two.error();
  EXPECT_TRUE(two->binary);
  EXPECT_FALSE(two->one_byte_group_codes);

  EXPECT_EQ(plan_dxf_read(dir.path("bad_sentinel.dxf")).error(), "Parse error: Invalid binary DXF sentinel");
  EXPECT_EQ(plan_dxf_read(dir.path("cut_sentinel.dxf")).error(), "IO error: failed to fill whole buffer");
}

void set_env(const char* name, const std::string& value) {
#ifdef _WIN32
  SetEnvironmentVariableW(std::wstring(name, name + std::strlen(name)).c_str(),
                          value.empty() ? nullptr : std::wstring(value.begin(), value.end()).c_str());
#else
  if (value.empty()) {
    unsetenv(name);
  } else {
    setenv(name, value.c_str(), 1);
  }
#endif
}

TEST(PerfLog, AppendsOneStageLinePerCall) {
  ScratchDir dir;
  const std::filesystem::path log = dir.path("perf.log");
  set_env("ORVANETQ_PERF_LOG", log.string());
  perf_log_stage("read", std::chrono::nanoseconds(1'999'999'999));
  perf_log_stage("build_preview", std::chrono::nanoseconds(999'999));
  // An image read logs no stage.
  const std::u16string png = u16(fixture("rgba_5x3.png"));
  CadTqDocument* out = nullptr;
  ASSERT_EQ(preview_parse(png.c_str(), &out), 0);
  preview_free(out);
  set_env("ORVANETQ_PERF_LOG", "");
  perf_log_stage("retain_model", std::chrono::nanoseconds(5'000'000));  // unset: nothing

  const std::vector<uint8_t> bytes = testing::read_file(log);
  const std::string pid = std::to_string(platform::current_process_id());
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "core stage=read ms=1999 pid=" + pid + "\ncore stage=build_preview ms=0 pid=" + pid + "\n");
}

}  // namespace
}  // namespace orvane::preview
