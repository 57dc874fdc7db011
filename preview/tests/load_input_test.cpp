#include "preview/load_input.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/diagnostics.h"
#include "korvidan/entities/entity.h"
#include "korvidan/entities/hatch.h"
#include "preview/platform/file_io.h"
#include "preview/preview.h"
#include "preview/tests/scene_fixture.h"
#include "preview/tests/test_support.h"
#include "testing/corpus.h"
#include "testing/damaged_copies.h"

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
      {"a.\xC3\x84"
       "BC",
       "\xC3\x84"
       "bc",
       InputKind::Unsupported, "only ASCII letters are lowered"},
  };
  for (const ExtensionCase& c : cases) {
    const std::filesystem::path path =
        std::filesystem::path(u8"folder") /
        std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(c.name)));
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

TEST(LoadInput, DrawingsBecomeScenes) {
  ScratchDir dir;
  const std::string text = "0\nEOF\n";
  write_file(dir.path("plain.dxf"), std::vector<uint8_t>(text.begin(), text.end()));
  const std::u16string dxf = u16(dir.path("plain.dxf"));
  CadTqDocument* out = nullptr;
  ASSERT_EQ(preview_parse(dxf.c_str(), &out), 0) << last_error();
  EXPECT_EQ(out->layers.size(), 1u) << "layer 0";
  EXPECT_EQ(out->extents.max_x, 1.0) << "a drawing with nothing drawn";
  preview_free(out);

  // A DWG whose file header is damaged fails the first read, and the fail-safe read finds nothing.
  write_file(dir.path("new.dwg"), {'A', 'C', '1', '0', '3', '2', 0, 0, 0, 0});
  const std::u16string dwg = u16(dir.path("new.dwg"));
  EXPECT_EQ(preview_parse(dwg.c_str(), &out), -3);
  const std::string message = last_error();
  EXPECT_EQ(message.rfind("Parse error: initial read failed: ", 0), 0u) << message;
}

// A stand-in for the read driver: the first read and the fail-safe read give what a test asks for.
struct ScriptedRead {
  std::optional<korvidan::Error> first_error;
  std::optional<korvidan::Error> second_error;
  bool first_lost_objects = false;
  bool second_usable = false;
  std::vector<bool> calls;

  korvidan::Result<korvidan::DwgReadResult> operator()(bool fail_safe) {
    calls.push_back(fail_safe);
    const std::optional<korvidan::Error>& error = fail_safe ? second_error : first_error;
    if (error) return std::unexpected(*error);
    korvidan::DwgReadResult result{korvidan::Document(), {}};
    result.document.header.extmin = {fail_safe ? 2.0 : 1.0, 0, 0};  // which read it came from
    const bool usable = fail_safe ? second_usable : !first_lost_objects;
    result.summary.objects_decoded = usable;
    result.summary.handle_count = usable ? 10 : 0;
    result.summary.records_built = usable ? 10 : 0;
    if (!fail_safe && first_lost_objects) {
      result.summary.diagnostics.push(
          korvidan::make_diagnostic("objects-extract-failed", korvidan::DiagnosticCategory::Section, "lost"));
    }
    return result;
  }
};

TEST(DwgRead, TheFailSafeRetry) {
  const korvidan::Error e1 = korvidan::Error::invalid_format("first");
  const korvidan::Error e2 = korvidan::Error::invalid_format("second");
  struct Case {
    ScriptedRead read;
    std::vector<bool> calls;
    double from_read;     // extmin.x of the document taken; 0: a failure
    std::string message;  // the failure
    const char* why;
  } cases[] = {
      {{std::nullopt, std::nullopt, false, false, {}}, {false}, 1, "", "a sound first read is taken"},
      {{e1, e2, false, false, {}},
       {false, true},
       0,
       "Parse error: initial read failed: " + e1.to_string() + "; recovery: " + e2.to_string(),
       "both fail"},
      {{e1, std::nullopt, false, false, {}},
       {false, true},
       0,
       "Parse error: initial read failed: " + e1.to_string() +
           "; recovery found no usable source drawing records",
       "the fail-safe read finds nothing usable"},
      {{e1, std::nullopt, false, true, {}}, {false, true}, 2, "", "the fail-safe read is usable"},
      {{std::nullopt, std::nullopt, true, true, {}},
       {false, true},
       2,
       "",
       "a read that lost its objects: replaced"},
      {{std::nullopt, std::nullopt, true, false, {}},
       {false, true, false},
       1,
       "",
       "... unless the fail-safe read is no better (the normal read again: none is held during another)"},
  };
  ScratchDir dir;
  write_file(dir.path("a.dwg"), {'A', 'C', '1', '0', '1', '8', 0});
  for (Case& c : cases) {
    const DwgMappedRead read = [&c](const std::filesystem::path&, PreviewProgressFn, bool fail_safe) {
      return c.read(fail_safe);
    };
    TextResult<DwgDrawing> drawing = read_dwg_drawing(dir.path("a.dwg"), nullptr, read);
    EXPECT_EQ(c.read.calls, c.calls) << c.why;
    if (c.from_read == 0) {
      ASSERT_FALSE(drawing.has_value()) << c.why;
      EXPECT_EQ(drawing.error(), c.message) << c.why;
    } else {
      ASSERT_TRUE(drawing.has_value()) << c.why << ": " << drawing.error();
      EXPECT_EQ(drawing->document.header.extmin.x, c.from_read) << c.why;
      // The warning of a first read that lost its objects goes with it, and with the fail-safe read
      // that stands in for it; a fail-safe read taken after a failed first read carries that failure.
      std::optional<std::string> warning;
      if (c.read.first_lost_objects) warning = "lost";
      if (c.read.first_error && c.from_read == 2) warning = c.read.first_error->to_string();
      EXPECT_EQ(drawing->objects_lost, warning) << c.why;
    }
  }
}

std::vector<std::pair<uint64_t, uint64_t>> g_reports;
void record_progress(uint64_t stage, uint64_t value) {
  g_reports.emplace_back(stage, value);
}

TEST(DwgRead, ProgressStagesOfTheTwoReads) {
  const std::optional<std::filesystem::path> corpus = orvane::testing::corpus_dir();
  if (!corpus) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  for (const bool fail_safe : {false, true}) {
    g_reports.clear();
    const korvidan::Result<korvidan::DwgReadResult> read =
        read_dwg_mapped(*corpus / "dwg" / "sample_2018.dwg", record_progress, fail_safe);
    ASSERT_TRUE(read.has_value()) << read.error().to_string();
    ASSERT_FALSE(g_reports.empty());
    for (const auto& [stage, value] : g_reports) {
      EXPECT_EQ(stage, fail_safe ? 2u : 1u);
      EXPECT_LE(value, 1000u);
    }
    EXPECT_EQ(g_reports.back().second, 1000u);
  }
}

TEST(ClipRules, WindowsFromTheHeaderExtents) {
  // Extents (0, 0)-(100, 50): the first window is (-3, -1.5)-(103, 51.5).
  auto drawing = [](bool reaching, bool extents) {
    korvidan::Document doc;
    if (extents) {
      doc.header.extmin = {0, 0, 0};
      doc.header.extmax = {100, 50, 0};
    }
    testing::add(doc, testing::line(10, 10, 20, 20));
    testing::add(doc, testing::line(102, 10, 102.5, 10));  // in the margin
    testing::add(doc, testing::line(-3.5, 10, -3.1, 10));  // beyond the margin
    if (reaching) testing::add(doc, testing::line(150, 10, 200, 10));
    return doc;
  };
  EXPECT_EQ(build_scene_with_clip_rules(drawing(false, true)).scene.segments.size(), 2u)
      << "the margin is kept";
  // Geometry reaching to x = 200 gives up the margin on that side, and the scene is built again.
  const BuiltScene reaching = build_scene_with_clip_rules(drawing(true, true));
  ASSERT_EQ(reaching.scene.segments.size(), 1u);
  EXPECT_EQ(reaching.scene.segments[0].x1, 10.0);
  // Unset extents: one build without a window.
  EXPECT_EQ(build_scene_with_clip_rules(drawing(true, false)).scene.segments.size(), 4u);
  // A scene that a limit cut reaches the caller saying so, once, whichever build was kept.
  BuildLimits one_segment;
  one_segment.budget.segments = 1;
  const BuiltScene cut = build_scene_with_clip_rules(drawing(true, true), one_segment);
  EXPECT_EQ(cut.scene.segments.size(), 1u);
  EXPECT_EQ(cut.scene.images.omitted_count, 1u);
  EXPECT_TRUE(cut.scene.budget_cut);

  // Everything beyond the extents: the clipped scene is empty, so it is built once more unclipped.
  korvidan::Document outside;
  outside.header.extmin = {0, 0, 0};
  outside.header.extmax = {1, 1, 0};
  testing::add(outside, testing::line(500, 500, 600, 600));
  const BuiltScene rebuilt = build_scene_with_clip_rules(outside);
  ASSERT_EQ(rebuilt.scene.segments.size(), 1u);
  EXPECT_EQ(rebuilt.scene.extents.max_x, 600.0);

  // A model space of one solid hatch beyond stale extents, beside a block that nothing inserts: the
  // clip takes the hatch back, but the model space drew it, so it is built again unclipped rather
  // than replaced by the block's line.
  korvidan::Document hatch_only;
  hatch_only.header.extmin = {0, 0, 0};
  hatch_only.header.extmax = {10, 10, 0};
  korvidan::HatchPolylineEdge square;
  square.vertices = {{100, 100, 0}, {110, 100, 0}, {110, 110, 0}, {100, 110, 0}};
  square.closed = true;
  korvidan::Hatch hatch;
  hatch.boundary_paths.emplace_back().edges.push_back(square);
  testing::add(hatch_only, korvidan::Entity(hatch));
  testing::add(hatch_only, testing::line(0, 0, 5, 5), testing::add_block(hatch_only, "Unused"));
  const BuiltScene filled = build_scene_with_clip_rules(hatch_only);
  EXPECT_EQ(filled.scene.segments.size(), 0u);
  EXPECT_EQ(filled.scene.fills.size(), 1u);
  EXPECT_EQ(filled.scene.extents.min_x, 100.0);
  EXPECT_EQ(filled.scene.extents.max_y, 110.0);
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

  TextResult<DxfReadPlan> two = plan_dxf_read(dir.path("two_byte.dxf"));
  ASSERT_TRUE(two) << two.error();
  EXPECT_TRUE(two->binary);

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
  const std::vector<uint8_t> before = testing::read_file(log);
  // A drawing read logs its three stages.
  const std::string dxf = "0\nEOF\n";
  write_file(dir.path("plain.dxf"), std::vector<uint8_t>(dxf.begin(), dxf.end()));
  const std::u16string drawing = u16(dir.path("plain.dxf"));
  ASSERT_EQ(preview_parse(drawing.c_str(), &out), 0) << last_error();
  preview_free(out);
  set_env("ORVANETQ_PERF_LOG", "");
  perf_log_stage("retain_model", std::chrono::nanoseconds(5'000'000));  // unset: nothing

  const std::string pid = std::to_string(platform::current_process_id());
  EXPECT_EQ(std::string(before.begin(), before.end()),
            "core stage=read ms=1999 pid=" + pid + "\ncore stage=build_preview ms=0 pid=" + pid + "\n");
  const std::vector<uint8_t> after = testing::read_file(log);
  std::vector<std::string> stages;
  for (size_t at = before.size(); at < after.size();) {
    const size_t end = std::string(after.begin(), after.end()).find(' ', at + 11);
    stages.emplace_back(after.begin() + static_cast<std::ptrdiff_t>(at + 11),
                        after.begin() + static_cast<std::ptrdiff_t>(end));
    at = std::string(after.begin(), after.end()).find('\n', at) + 1;
  }
  EXPECT_EQ(stages, (std::vector<std::string>{"read", "retain_model", "build_preview"}));
}

// A read that lost the drawing's objects fails as a damaged file when its scene draws nothing,
// where a blank window would pass the damage off as a drawing; what still draws is kept, and a
// drawing that is merely empty loads. A failure logs no stage. The scene of a read that its
// allowance cut is cut as a scene its own budget cuts: it says so in budget_cut (so that the
// control's direct load does not adopt it) and in one more omitted picture.
TEST(DrawingScene, ADrawingThatLostItsObjectsFailsWhenNothingIsDrawn) {
  const std::string warning = "Failed to extract handles section: Parse error: Invalid sentinel";
  struct Case {
    bool with_line;
    bool lost;
    const char* failure;  // null: a scene
    const char* why;
    bool read_cut = false;
  };
  const Case cases[] = {
      {false, true,
       "Parse error: The drawing's objects could not be read: Failed to extract handles section: "
       "Parse error: Invalid sentinel",
       "nothing drawn and the objects lost"},
      {true, true, nullptr, "something drawn all the same"},
      {false, false, nullptr, "an empty drawing"},
      {true, false, nullptr, "a read cut by its allowance", true},
  };
  ScratchDir dir;
  const std::filesystem::path log = dir.path("perf.log");
  for (const Case& c : cases) {
    korvidan::Document document;
    if (c.with_line) testing::add(document, testing::line(0, 0, 10, 10));
    set_env("ORVANETQ_PERF_LOG", log.string());
    const TextResult<CadTqDocument> scene =
        drawing_scene(std::move(document), c.lost ? std::optional<std::string>(warning) : std::nullopt,
                      c.read_cut, std::chrono::steady_clock::now(), nullptr);
    set_env("ORVANETQ_PERF_LOG", "");
    const size_t logged = std::filesystem::exists(log) ? testing::read_file(log).size() : 0;
    std::filesystem::remove(log);
    if (c.failure != nullptr) {
      ASSERT_FALSE(scene.has_value()) << c.why;
      EXPECT_EQ(scene.error(), c.failure) << c.why;
      EXPECT_EQ(logged, 0u) << c.why;
      continue;
    }
    ASSERT_TRUE(scene.has_value()) << c.why << ": " << scene.error();
    EXPECT_EQ(scene->segments.size(), c.with_line ? 1u : 0u) << c.why;
    EXPECT_EQ(scene->layers.size(), 1u) << c.why;
    EXPECT_EQ(scene->budget_cut, c.read_cut) << c.why;
    EXPECT_EQ(scene->images.omitted_count, c.read_cut ? 1u : 0u) << c.why;
    EXPECT_GT(logged, 0u) << c.why;
  }
}

// Damaged copies of corpus drawings through the call interface: a copy whose objects are lost
// fails as a damaged file with the reader's warning, as does a copy that cannot be read at all;
// neither is a success with an empty scene.
TEST(LoadInput, DamagedCorpusCopiesFailWithTheReadersText) {
  const std::optional<std::filesystem::path> corpus = orvane::testing::corpus_dir();
  if (!corpus) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  const std::string lost = "Parse error: The drawing's objects could not be read: ";
  using orvane::testing::Damage;
  struct Case {
    const char* name;
    Damage damage;
    const char* failure_start;
  };
  // The first read of each loses the objects section. The cut copy has no fail-safe read that finds
  // any record; the fail-safe reads of the others find a few records that draw nothing.
  const Case cases[] = {
      {"example_2000.dwg", Damage::Cut, lost.c_str()},
      {"example_2004.dwg", Damage::ThousandBytesTurned, lost.c_str()},
      {"sample_2018.dwg", Damage::RunTurned, lost.c_str()},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    const std::optional<std::vector<unsigned char>> whole =
        orvane::testing::read_file(*corpus / "dwg" / c.name);
    ASSERT_TRUE(whole.has_value()) << c.name;
    write_file(dir.path(c.name), orvane::testing::damaged(*whole, c.damage));
    const std::u16string path = u16(dir.path(c.name));
    CadTqDocument* out = nullptr;
    EXPECT_EQ(preview_parse(path.c_str(), &out), -3) << c.name;
    const std::string message = last_error();
    EXPECT_EQ(out, nullptr) << c.name;
    preview_free(out);
    EXPECT_EQ(message.rfind(c.failure_start, 0), 0u) << c.name << ": " << message;
    EXPECT_GT(message.size(), std::strlen(c.failure_start)) << c.name << ": the reader's warning follows";
  }
}

}  // namespace load_input_test
}  // namespace orvane::preview
