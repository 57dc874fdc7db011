#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "control/tests/control_test_support.h"
#include "preview/preview.h"
#include "preview/scene_accessors.h"

// A real automation client: Wine's VBScript host creates the registered control by its ProgID and
// scripts it late-bound. Wine's host has no WScript.Sleep, ConnectObject or event prefixes, so the
// script only calls and checks, and reports the first failed check as its exit code.

namespace orvane::control {
namespace script_client_test {

using testing::ControlModule;
using testing::RunProgram;
using testing::ScratchDir;
using testing::SystemProgram;
using testing::WriteWholeFile;

constexpr char kScript[] = R"(Option Explicit
Dim control
Set control = CreateObject("OrvaneTqLib.OrvaneTq")
If control.Caption <> "OrvaneTq" Then WScript.Quit 2
control.Caption = "Site plan"
If control.Caption <> "Site plan" Then WScript.Quit 3
If control.AlwaysUseParserProcess <> False Then WScript.Quit 4
control.AlwaysUseParserProcess = True
If control.AlwaysUseParserProcess <> True Then WScript.Quit 5
control.ProgressDelaySeconds = 5000
If control.ProgressDelaySeconds <> 3600 Then WScript.Quit 6
If control.DirectParseLimitMB <> 8 Then WScript.Quit 7
If control.Languages(1) <> "en" Then WScript.Quit 8
On Error Resume Next
control.SaveToFile "C:\plan.dwg"
'' VBScript reports E_NOTIMPL as its own error 445, "Object doesn't support this action".
If Err.Number <> 445 And Err.Number <> &H80004001 Then WScript.Quit 9
On Error GoTo 0
Set control = Nothing
WScript.Quit 0
)";

TEST(ScriptClient, CreatesAndScriptsTheRegisteredControl) {
  const std::wstring regsvr32 = SystemProgram(L"regsvr32.exe");
  ASSERT_EQ(RunProgram(regsvr32, {L"/s", ControlModule()}), 0u);
  ScratchDir scratch;
  const std::wstring script = scratch.Path(L"control.vbs");
  ASSERT_TRUE(WriteWholeFile(script, kScript));
  EXPECT_EQ(RunProgram(SystemProgram(L"cscript.exe"), {L"//nologo", script}), 0u)
      << "the exit code names the first check that failed";
  EXPECT_EQ(RunProgram(regsvr32, {L"/s", L"/u", ControlModule()}), 0u);
}

// What a drawing's scene holds: the layers of the corpus README, and the item counts of the scene
// the library builds.
struct SceneCounts {
  int layers = 0;
  uint32_t segments = 0;
  uint32_t texts = 0;
  uint32_t entities = 0;
};

// The package as it ships: the control and the parser side by side, registered for the machine,
// with the scriptable site that gives a script's control a window.
class ScriptedPackage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    package_ = new ScratchDir;
    control_ = package_->Path(L"Orvane.ocx");
    parser_ = package_->Path(L"OrvaneTqParser.exe");
    ASSERT_TRUE(CopyFileW(ControlModule().c_str(), control_.c_str(), FALSE));
    ASSERT_TRUE(CopyFileW((std::wstring(ORVANE_PARSER_DIR) + L"\\OrvaneTqParser.exe").c_str(),
                          parser_.c_str(), FALSE));
    ASSERT_EQ(RunProgram(SystemProgram(L"regsvr32.exe"), {L"/s", control_}), 0u);
    ASSERT_EQ(RunProgram(SystemProgram(L"regsvr32.exe"), {L"/s", ORVANE_SCRIPT_SITE}), 0u);
  }
  static void TearDownTestSuite() {
    RunProgram(parser_, {L"/UnregServer:machine"});
    RunProgram(SystemProgram(L"regsvr32.exe"), {L"/s", L"/u", ORVANE_SCRIPT_SITE});
    RunProgram(SystemProgram(L"regsvr32.exe"), {L"/s", L"/u", control_});
    delete package_;
    package_ = nullptr;
  }

  static std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

  // Opens `file` in a 640 x 480 window, checks the load, exports the view, zooms, pans and rotates,
  // and exports again. Without `counts` (a picture) the drawing checks are left out. With
  // `open_before_window` the script opens the file first and gives the control its window after, as
  // form-load code does. Returns the script's exit code.
  DWORD RunScript(const std::wstring& file, const char* mode, const SceneCounts* counts,
                  bool open_before_window = false) {
    const std::string host = "site.Host control, 640, 480\n";
    const std::string open = "control.OpenFile \"" + Narrow(file) + "\"\n";
    std::string script =
        "Option Explicit\nDim control, site\n"
        "Set control = CreateObject(\"OrvaneTqLib.OrvaneTq\")\n"
        "Set site = CreateObject(\"OrvaneTest.ScriptSite\")\n" +
        (open_before_window ? open + host : host + open) +
        "WScript.Echo control.LastLoadMode & \" | \" & control.LastLoadError\n"
        "If control.LastLoadError <> \"\" Then WScript.Quit 10\n"
        "If control.LastLoadMode <> \"" +
        std::string(mode) + "\" Then WScript.Quit 11\n";
    if (counts != nullptr) {
      script +=
          "WScript.Echo control.LayerCount & \" layers, \" & control.SegmentCount & \" segments, \" & "
          "control.TextCount & \" texts, \" & control.EntityCount & \" items\"\n"
          "If control.LayerCount <> " +
          std::to_string(counts->layers) +
          " Then WScript.Quit 12\n"
          "If control.SegmentCount <= 0 Then WScript.Quit 13\n"
          "If control.SegmentCount <> " +
          std::to_string(counts->segments) +
          " Then WScript.Quit 16\n"
          "If control.TextCount <> " +
          std::to_string(counts->texts) +
          " Then WScript.Quit 17\n"
          "If control.EntityCount <> " +
          std::to_string(counts->entities) + " Then WScript.Quit 18\n";
    }
    script += "If Not control.ExportViewToBMP(\"" + Narrow(first_) +
              "\") Then WScript.Quit 14\n"
              "control.ScaleImage True, 2, -1, -1\n"
              "control.PanView 40, -25\n"
              "control.ViewRotation = 90\n"
              "If Not control.ExportViewToBMP(\"" +
              Narrow(second_) +
              "\") Then WScript.Quit 15\n"
              "site.Close\nSet site = Nothing\nSet control = Nothing\nWScript.Quit 0\n";
    const std::wstring path = work_.Path(L"client.vbs");
    EXPECT_TRUE(WriteWholeFile(path, script));
    return RunProgram(SystemProgram(L"cscript.exe"), {L"//nologo", path});
  }

  // Both exports: the specified headers, several colours, pixels other than the black background,
  // and different pictures.
  void ExpectTwoPictures() {
    const std::optional<std::string> a = testing::ReadWholeFile(first_);
    const std::optional<std::string> b = testing::ReadWholeFile(second_);
    ASSERT_TRUE(a && b);
    for (const std::string* bmp : {&*a, &*b}) {
      ASSERT_EQ(bmp->size(), 640u * 480 * 4 + 54);
      const auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, bmp->data() + at, 4);
        return v;
      };
      EXPECT_EQ(bmp->substr(0, 2), "BM");
      EXPECT_EQ(u32(2), bmp->size());
      EXPECT_EQ(u32(10), 54u);
      EXPECT_EQ(u32(14), 40u);
      EXPECT_EQ(u32(18), 640u);
      EXPECT_EQ(u32(22), 480u);
      EXPECT_EQ(u32(26), 1u | (32u << 16));  // planes, bits per pixel
      EXPECT_EQ(u32(30), 0u);
      std::set<uint32_t> colours;
      size_t drawn = 0;
      for (size_t at = 54; at < bmp->size(); at += 4) {
        const uint32_t pixel = u32(at) & 0x00FFFFFF;
        colours.insert(pixel);
        if (pixel != 0) ++drawn;
      }
      EXPECT_GE(colours.size(), 3u);
      EXPECT_GT(drawn, 1000u);
    }
    EXPECT_NE(*a, *b) << "zoom, pan and rotation change the picture";
  }

  // The first export shows the drawing fitted to the window: what it draws inside the one-pixel
  // border spans most of the picture in at least one direction (a fit fills 92 % of the direction
  // that decides).
  void ExpectTheDrawingFillsTheFirstPicture() {
    const std::optional<std::string> bmp = testing::ReadWholeFile(first_);
    ASSERT_TRUE(bmp && bmp->size() == 640u * 480 * 4 + 54);
    int left = 640, right = -1, top = 480, bottom = -1;
    for (int row = 1; row < 479; ++row) {
      for (int column = 1; column < 639; ++column) {
        uint32_t pixel;
        std::memcpy(&pixel, bmp->data() + 54 + (static_cast<size_t>(row) * 640 + column) * 4, 4);
        if ((pixel & 0x00FFFFFF) == 0) continue;
        left = std::min(left, column);
        right = std::max(right, column);
        top = std::min(top, row);
        bottom = std::max(bottom, row);
      }
    }
    ASSERT_GE(right, left) << "nothing drawn";
    const double width = (right - left + 1) / 640.0;
    const double height = (bottom - top + 1) / 480.0;
    EXPECT_GT(std::max(width, height), 0.8) << "the drawing spans " << width << " x " << height;
  }

  static ScratchDir* package_;
  static std::wstring control_;
  static std::wstring parser_;
  ScratchDir work_;
  std::wstring first_ = work_.Path(L"first.bmp");
  std::wstring second_ = work_.Path(L"second.bmp");
};

ScratchDir* ScriptedPackage::package_ = nullptr;
std::wstring ScriptedPackage::control_;
std::wstring ScriptedPackage::parser_;

TEST_F(ScriptedPackage, PictureThroughTheParserClassThenItsProcess) {
  ASSERT_EQ(RunProgram(parser_, {L"/RegServer:machine"}), 0u);
  EXPECT_EQ(RunScript(ORVANE_SAMPLE_PICTURE, "IsolatedCom", nullptr), 0u)
      << "the exit code names the failed check";
  ExpectTwoPictures();
  ASSERT_EQ(RunProgram(parser_, {L"/UnregServer:machine"}), 0u);
  EXPECT_EQ(RunScript(ORVANE_SAMPLE_PICTURE, "IsolatedProcess", nullptr), 0u);
  ExpectTwoPictures();
}

// The counts of the scene the library builds for `path`, read in this process; the error text of the
// library when it builds none.
std::optional<SceneCounts> LibraryCounts(const std::wstring& path, std::wstring& error) {
  CadTqDocument* scene = nullptr;
  if (preview_parse(reinterpret_cast<const char16_t*>(path.c_str()), &scene) != 0 || scene == nullptr) {
    error = reinterpret_cast<const wchar_t*>(preview_last_error());
    preview_free(scene);
    return std::nullopt;
  }
  SceneCounts counts;
  counts.layers = static_cast<int>(preview_layer_count(scene));
  counts.segments = preview_segment_count(scene);
  counts.texts = preview_text_count(scene);
  counts.entities = counts.segments + counts.texts + preview_fill_count(scene);
  preview_free(scene);
  return counts;
}

// Two drawings of the corpus, as DXF and as their DWG twins, go through the control, which must
// show the counts of the scene the library builds from the same file. The twins describe one
// drawing with one layer table, so they have the same layers (segment counts differ as long as the
// DXF reader keeps some drawable kinds as unknown records). The DWG twins are opened as form-load code
// opens a file, before the control has its window; the first picture shows each drawing fitted.
TEST_F(ScriptedPackage, CorpusDrawingsAndTheirDwgTwinsOpenDirectly) {
  const std::wstring corpus = ORVANE_CORPUS_DIR;
  if (GetFileAttributesW(corpus.c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "no drawing corpus beside the project";
  struct Drawing {
    const wchar_t* name;
    int layers;  // records of the file's layer table
  };
  const Drawing drawings[] = {{L"sample_2018", 2}, {L"example_2018", 5}};
  for (const Drawing& drawing : drawings) {
    for (const wchar_t* format : {L"dxf", L"dwg"}) {
      const std::wstring file = corpus + L"\\" + format + L"\\" + drawing.name + L"." + format;
      std::wstring error;
      const std::optional<SceneCounts> counts = LibraryCounts(file, error);
      ASSERT_TRUE(counts.has_value()) << Narrow(file) << ": " << Narrow(error);
      EXPECT_EQ(counts->layers, drawing.layers) << Narrow(file);
      const bool open_before_window = std::wstring(format) == L"dwg";
      EXPECT_EQ(RunScript(file, "Direct", &*counts, open_before_window), 0u)
          << Narrow(file) << ": the exit code names the failed check";
      ExpectTwoPictures();
      ExpectTheDrawingFillsTheFirstPicture();
    }
  }
}

// The corpus's big drawing and its DWG twin are larger than 8 MiB, so the control reads them through
// the parser service: the DXF through the parser's COM class, the DWG through a started parser
// process. The scene of each stays within what the control accepts from a snapshot (at most
// 10,000,000 segments), the control shows the counts of the scene the library builds from the same
// file, and the first picture shows the drawing fitted.
TEST_F(ScriptedPackage, BigDrawingsOpenThroughTheParser) {
  const std::wstring big = std::wstring(ORVANE_CORPUS_DIR) + L"\\big";
  if (GetFileAttributesW(big.c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "no big drawings in the corpus beside the project";
  struct BigDrawing {
    const wchar_t* name;
    const wchar_t* registration;  // of the parser's COM class
    const char* mode;
  };
  const BigDrawing drawings[] = {{L"big200k.dxf", L"/RegServer:machine", "IsolatedCom"},
                                 {L"big200k_r2000.dwg", L"/UnregServer:machine", "IsolatedProcess"}};
  for (const BigDrawing& drawing : drawings) {
    const std::wstring file = big + L"\\" + drawing.name;
    ASSERT_EQ(RunProgram(parser_, {drawing.registration}), 0u);
    std::wstring error;
    const std::optional<SceneCounts> counts = LibraryCounts(file, error);
    ASSERT_TRUE(counts.has_value()) << Narrow(file) << ": " << Narrow(error);
    EXPECT_GT(counts->segments, 0u) << Narrow(file);
    EXPECT_LE(counts->segments, 10000000u) << Narrow(file) << ": more segments than a snapshot may hold";
    EXPECT_EQ(RunScript(file, drawing.mode, &*counts), 0u)
        << Narrow(file) << ": the exit code names the failed check";
    ExpectTwoPictures();
    ExpectTheDrawingFillsTheFirstPicture();
  }
}

}  // namespace script_client_test
}  // namespace orvane::control
