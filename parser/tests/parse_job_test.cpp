#include "parser/parse_job.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "korvidan/support/internal_failure.h"
#include "parser/tests/parser_test_support.h"
#include "preview/last_error.h"
#include "preview/preview.h"
#include "preview/scene.h"
#include "preview/snapshot_reader.h"

namespace orvane::parser {
namespace parse_job_test {

using testing::Fixture;
using testing::ReadWholeFile;
using testing::SamplePicture;
using testing::ScratchDir;

// The names of the files in a folder.
std::set<std::wstring> FilesIn(const std::wstring& dir) {
  std::set<std::wstring> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().wstring());
  return names;
}

TEST(WriteProgressFile, ExactBytes) {
  ScratchDir dir;
  const std::wstring path = dir.Path(L"p.txt");
  WriteProgressFile(path, 5, L"Reading drawing", false, 0);
  EXPECT_EQ(ReadWholeFile(path), std::optional<std::string>("5\nReading drawing\nrunning 0\n"));
  EXPECT_EQ(ReadWholeFile(path)->size(), 28u);
  // Rewritten whole; every unit from 0x80 on (each half of a surrogate pair too) becomes "?".
  WriteProgressFile(path, 100, L"\u00DCber \U0001F600", true, 4294967295u);
  EXPECT_EQ(ReadWholeFile(path), std::optional<std::string>("100\n?ber ??\ndone 4294967295\n"));
  // A message longer than one write still arrives whole.
  const std::wstring long_message(1000, L'x');
  WriteProgressFile(path, 42, long_message.c_str(), false, 7);
  EXPECT_EQ(ReadWholeFile(path), "42\n" + std::string(1000, 'x') + "\nrunning 7\n");
}

TEST(WriteProgressFile, NoPathOrNoFolderWritesNothing) {
  ScratchDir dir;
  const std::wstring path = dir.Path(L"p.txt");
  WriteProgressFile(path, 90, L"Writing preview snapshot", false, 0);
  WriteProgressFile(L"", 1, L"x", true, 20);
  WriteProgressFile(dir.Path(L"no_such_folder\\p.txt"), 1, L"x", true, 20);
  // The earlier update stands, and no folder or file was made for the unusable paths.
  EXPECT_EQ(ReadWholeFile(path), std::optional<std::string>("90\nWriting preview snapshot\nrunning 0\n"));
  EXPECT_EQ(FilesIn(dir.Dir()), std::set<std::wstring>{L"p.txt"});
}

TEST(RunParseJob, Outcomes) {
  ScratchDir dir;
  const std::wstring snap = dir.Path(L"s.cadtq");
  const std::wstring prog = dir.Path(L"p.txt");
  EXPECT_EQ(RunParseJob(L"", snap, prog, 0), 10);
  EXPECT_EQ(ReadWholeFile(prog), std::optional<std::string>("0\nInvalid parser arguments\ndone 10\n"));
  ASSERT_TRUE(DeleteFileW(prog.c_str()));
  EXPECT_EQ(RunParseJob(SamplePicture(), L"", prog, 0), 10);
  EXPECT_EQ(ReadWholeFile(prog), std::optional<std::string>("0\nInvalid parser arguments\ndone 10\n"));
  EXPECT_EQ(RunParseJob(SamplePicture(), snap, prog, 4242), 12);
  EXPECT_EQ(ReadWholeFile(prog),
            std::optional<std::string>("0\nModel sessions require a legacy parser\ndone 12\n"));
  EXPECT_EQ(RunParseJob(dir.Path(L"gone.png"), snap, prog, 0), 20);
  EXPECT_EQ(ReadWholeFile(prog),
            std::optional<std::string>(testing::ParseFailedProgress(dir.Path(L"gone.png"))));
  EXPECT_EQ(RunParseJob(SamplePicture(), dir.Path(L"none\\s.cadtq"), prog, 0), 30);
  EXPECT_EQ(ReadWholeFile(prog), std::optional<std::string>("0\nSnapshot failed\ndone 30\n"));
  EXPECT_FALSE(ReadWholeFile(snap).has_value()) << "no failed job wrote a snapshot";
  // Without a progress path the job still parses and writes its snapshot, and writes no other file.
  ASSERT_TRUE(DeleteFileW(prog.c_str()));
  EXPECT_EQ(RunParseJob(SamplePicture(), snap, L"", 0), 0);
  EXPECT_TRUE(ReadWholeFile(snap).has_value());
  EXPECT_EQ(FilesIn(dir.Dir()), std::set<std::wstring>{L"s.cadtq"});
}

TEST(RunParseJob, TheSnapshotReadsBackAsTheImage) {
  ScratchDir dir;
  const std::wstring snap = dir.Path(L"s.cadtq");
  const std::wstring prog = dir.Path(L"p.txt");
  ASSERT_EQ(RunParseJob(Fixture(L"rgba_5x3_packbits.psd"), snap, prog, 0), 0);
  EXPECT_EQ(ReadWholeFile(prog), std::optional<std::string>("100\nComplete\ndone 0\n"));
  CadTqDocument* scene = nullptr;
  ASSERT_EQ(preview_load_snapshot(reinterpret_cast<const char16_t*>(snap.c_str()), &scene), 0);
  EXPECT_EQ(scene->raster_width, 5u);
  EXPECT_EQ(scene->raster_height, 3u);
  // The first pixel is pure red, stored blue first.
  ASSERT_GE(scene->raster_pixels.size(), 4u);
  EXPECT_EQ(scene->raster_pixels[0], 0);
  EXPECT_EQ(scene->raster_pixels[2], 255);
  preview_free(scene);
}

// An input the library cannot read: the done line carries the library's text after the fixed one,
// one byte per unit as every message, line breaks included, and cut so that the control reads the
// whole line. A failure without a text keeps the fixed text alone.
TEST(RunParseJob, AnUnreadableInputsDoneLineCarriesTheLibrarysText) {
  struct Case {
    const char* library_text;  // UTF-8; null: a failure that set no text
    std::string done;
    const char* why;
  };
  const Case cases[] = {
      {"Parse error: initial read failed: Invalid file header: x; recovery: Invalid sentinel: y",
       "0\nParse failed: Parse error: initial read failed: Invalid file header: x; recovery: Invalid "
       "sentinel: "
       "y\ndone 20\n",
       "a damaged drawing"},
      {"\xC3\xA9t\xC3\xA9\r\ndone 0\n\x7F\xF0\x9F\x98\x80", "0\nParse failed: ?t???done 0????\ndone 20\n",
       "line breaks and units beyond ASCII become \"?\", each half of a surrogate pair too"},
      {nullptr, "0\nParse failed\ndone 20\n", "no text"},
      {"", "0\nParse failed\ndone 20\n", "an empty text"},
  };
  static const char* g_text = nullptr;
  const PreviewCalls calls{.parse = [](const char16_t*, CadTqDocument**) -> int32_t {
    preview::set_last_error(g_text != nullptr ? g_text : "");
    return -3;
  }};
  ScratchDir dir;
  for (const Case& c : cases) {
    g_text = c.library_text;
    PreviewCalls used = calls;
    if (c.library_text == nullptr) used.last_error = nullptr;
    EXPECT_EQ(RunParseJob(used, SamplePicture(), dir.Path(L"s.cadtq"), dir.Path(L"p.txt"), 0), 20) << c.why;
    EXPECT_EQ(ReadWholeFile(dir.Path(L"p.txt")), std::optional<std::string>(c.done)) << c.why;
  }
  // A text of any length ends after 1024 units: the whole update stays far within the 4096 bytes
  // that the control reads.
  g_text = nullptr;
  const std::string long_text(10000, 'x');
  g_text = long_text.c_str();
  EXPECT_EQ(RunParseJob(calls, SamplePicture(), dir.Path(L"s.cadtq"), dir.Path(L"p.txt"), 0), 20);
  EXPECT_EQ(ReadWholeFile(dir.Path(L"p.txt")),
            std::optional<std::string>("0\nParse failed: " + std::string(1024, 'x') + "\ndone 20\n"));
  g_text = nullptr;
}

// Library calls that look at the progress file, throw on demand and count the released documents.
// Plain functions stand in for the library, so what they share lives here.
struct FakeLibrary {
  std::wstring progress{};
  std::optional<std::string> seen_by_parse{};
  std::optional<std::string> seen_by_save{};
  std::optional<std::string> seen_by_release{};
  int released = 0;
};
FakeLibrary fake;

int32_t RecordingParse(const char16_t* path, CadTqDocument** out) {
  fake.seen_by_parse = ReadWholeFile(fake.progress);
  return preview_parse(path, out);
}
int32_t RecordingSave(const CadTqDocument* document, const char16_t* path) {
  fake.seen_by_save = ReadWholeFile(fake.progress);
  return preview_save_snapshot(document, path);
}
void CountingRelease(CadTqDocument* document) {
  if (!fake.progress.empty()) fake.seen_by_release = ReadWholeFile(fake.progress);
  ++fake.released;
  preview_free(document);
}

TEST(RunParseJob, EachLibraryCallRunsAfterItsRunningLine) {
  ScratchDir dir;
  fake = FakeLibrary{.progress = dir.Path(L"p.txt")};
  const PreviewCalls calls{
      .parse = RecordingParse, .save_snapshot = RecordingSave, .release = CountingRelease};
  EXPECT_EQ(RunParseJob(calls, SamplePicture(), dir.Path(L"s.cadtq"), fake.progress, 0), 0);
  EXPECT_EQ(fake.seen_by_parse, std::optional<std::string>("5\nReading drawing\nrunning 0\n"));
  EXPECT_EQ(fake.seen_by_save, std::optional<std::string>("90\nWriting preview snapshot\nrunning 0\n"));
  EXPECT_EQ(ReadWholeFile(fake.progress), std::optional<std::string>("100\nComplete\ndone 0\n"));
  EXPECT_EQ(fake.released, 1);
  // The control may read the snapshot while the scene's memory is given back.
  EXPECT_EQ(fake.seen_by_release, std::optional<std::string>("100\nComplete\ndone 0\n"));
}

// A scene that left part of the drawing out is written all the same, and the done line says so.
TEST(RunParseJob, AnIncompleteSceneCompletesAndSaysSo) {
  ScratchDir dir;
  const PreviewCalls calls{.parse = [](const char16_t*, CadTqDocument** out) -> int32_t {
    *out = new CadTqDocument();
    (*out)->images.omitted_count = 1;
    return 0;
  }};
  EXPECT_EQ(RunParseJob(calls, SamplePicture(), dir.Path(L"s.cadtq"), dir.Path(L"p.txt"), 0), 0);
  EXPECT_EQ(ReadWholeFile(dir.Path(L"p.txt")),
            std::optional<std::string>("100\nComplete; part of the drawing was left out\ndone 0\n"));
  EXPECT_TRUE(ReadWholeFile(dir.Path(L"s.cadtq")).has_value());
}

// A job that throws must not leave its last running line behind: the control would wait out its
// time limit for a done line that never comes. Its done line is the step's fixed text; what was thrown
// goes to the log, cut, so that no text can push the done line past what the control reads.
TEST(RunParseJob, AJobThatThrowsEndsWithItsStepsDoneLine) {
  struct Case {
    const char* name;
    PreviewCalls calls;
    int32_t result;
    const char* progress;
    const char* logged;  // the end of the log line
    int released;
  };
  const Case cases[] = {
      {"the library fails inside the read",
       {.parse = [](const char16_t*, CadTqDocument**) -> int32_t {
         throw korvidan::InternalFailure("record index out of range");
       }},
       20,
       "0\nParse failed\ndone 20\n",
       " detail=record index out of range\n",
       0},
      {"memory runs out while the snapshot is written",
       {.parse = RecordingParse,
        .save_snapshot = [](const CadTqDocument*, const char16_t*) -> int32_t { throw std::bad_alloc(); },
        .release = CountingRelease},
       30,
       "0\nSnapshot failed\ndone 30\n",
       " detail=std::bad_alloc\n",
       1},
      {"something that is no exception object",
       {.parse = [](const char16_t*, CadTqDocument**) -> int32_t { throw 7; }},
       20,
       "0\nParse failed\ndone 20\n",
       " detail=unknown failure\n",
       0},
      {"a text with line breaks and bytes beyond ASCII",
       {.parse = [](const char16_t*, CadTqDocument**) -> int32_t {
         throw korvidan::InternalFailure("\xC3\xA9t\xC3\xA9\ndone 0\n");
       }},
       20,
       "0\nParse failed\ndone 20\n",
       " detail=??t???done 0?\n",
       0},
      {"a text far longer than the control reads of the progress file",
       {.parse = [](const char16_t*, CadTqDocument**) -> int32_t {
         throw korvidan::InternalFailure(std::string(10000, 'x'));
       }},
       20,
       "0\nParse failed\ndone 20\n",
       nullptr,  // checked below
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::wstring log = dir.Path(L"perf.log");
    ASSERT_TRUE(SetEnvironmentVariableW(L"ORVANETQ_PERF_LOG", log.c_str()));
    fake = FakeLibrary{.progress = dir.Path(L"p.txt")};
    EXPECT_EQ(RunParseJob(c.calls, SamplePicture(), dir.Path(L"s.cadtq"), fake.progress, 0), c.result);
    SetEnvironmentVariableW(L"ORVANETQ_PERF_LOG", nullptr);
    EXPECT_EQ(ReadWholeFile(fake.progress), std::optional<std::string>(c.progress));
    EXPECT_EQ(fake.released, c.released) << "a parsed scene is released whatever was thrown";
    const std::optional<std::string> logged = ReadWholeFile(log);
    ASSERT_TRUE(logged.has_value());
    const std::string prefix = "parser job_failed code=" + std::to_string(c.result) + " pid=";
    EXPECT_EQ(logged->substr(0, prefix.size()), prefix) << *logged;
    EXPECT_EQ(std::count(logged->begin(), logged->end(), '\n'), 1) << "one line";
    if (c.logged != nullptr) {
      const std::string end = c.logged;
      EXPECT_EQ(logged->substr(logged->size() - std::min(end.size(), logged->size())), end) << *logged;
    } else {
      EXPECT_EQ(logged->substr(logged->find(" detail=")), " detail=" + std::string(512, 'x') + " [cut]\n");
    }
  }
}

}  // namespace
}  // namespace orvane::parser
