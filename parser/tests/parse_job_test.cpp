#include "parser/parse_job.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "parser/tests/parser_test_support.h"
#include "preview/preview.h"
#include "preview/snapshot_reader.h"

namespace orvane::parser {
namespace {

using testing::Fixture;
using testing::ReadWholeFile;
using testing::SamplePicture;
using testing::ScratchDir;

TEST(WriteProgressFile, ExactBytes) {
  ScratchDir dir;
  const std::wstring path = dir.Path(L"p.txt");
  WriteProgressFile(path, 5, L"Reading drawing", false, 0);
  EXPECT_EQ(ReadWholeFile(path), std::optional<std::string>("5\nReading drawing\nrunning 0\n"));
  EXPECT_EQ(ReadWholeFile(path)->size(), 28u);
  // Rewritten whole; every unit from 0x80 on (each half of a surrogate pair too) becomes "?".
  WriteProgressFile(path, 100, L"\u00DCber \U0001F600", true, 4294967295u);
  EXPECT_EQ(ReadWholeFile(path), std::optional<std::string>("100\n?ber ??\ndone 4294967295\n"));
  // No file for an empty path, and a file that cannot be opened is skipped quietly.
  WriteProgressFile(L"", 1, L"x", false, 0);
  WriteProgressFile(dir.Path(L"no_such_folder\\p.txt"), 1, L"x", false, 0);
}

TEST(RunParseJob, Outcomes) {
  ScratchDir dir;
  const std::wstring snap = dir.Path(L"s.cadtq");
  const std::wstring prog = dir.Path(L"p.txt");
  EXPECT_EQ(RunParseJob(L"", snap, prog, 0), 10);
  EXPECT_EQ(ReadWholeFile(prog), std::optional<std::string>("0\nInvalid parser arguments\ndone 10\n"));
  EXPECT_EQ(RunParseJob(SamplePicture(), L"", prog, 0), 10);
  EXPECT_EQ(RunParseJob(SamplePicture(), snap, prog, 4242), 12);
  EXPECT_EQ(ReadWholeFile(prog), std::optional<std::string>("0\nModel sessions require a legacy parser\ndone 12\n"));
  EXPECT_EQ(RunParseJob(dir.Path(L"gone.png"), snap, prog, 0), 20);
  EXPECT_EQ(ReadWholeFile(prog), std::optional<std::string>("0\nParse failed\ndone 20\n"));
  EXPECT_EQ(RunParseJob(SamplePicture(), dir.Path(L"none\\s.cadtq"), prog, 0), 30);
  EXPECT_EQ(ReadWholeFile(prog), std::optional<std::string>("0\nSnapshot failed\ndone 30\n"));
  // Without a progress path the job still parses and writes its snapshot.
  EXPECT_EQ(RunParseJob(SamplePicture(), snap, L"", 0), 0);
  EXPECT_TRUE(ReadWholeFile(snap).has_value());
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

}  // namespace
}  // namespace orvane::parser
