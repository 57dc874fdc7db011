#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "preview/preview.h"
#include "preview/scene_accessors.h"
#include "preview/scene_builder.h"
#include "preview/snapshot_format.h"
#include "preview/snapshot_reader.h"
#include "preview/snapshot_writer.h"
#include "preview/tests/test_support.h"

namespace orvane::preview {
namespace snapshot_test {

using testing::empty_drawing_scene;
using testing::fixture;
using testing::last_error;
using testing::read_file;
using testing::same_scene;
using testing::sample_scene;
using testing::ScratchDir;
using testing::u16;
using testing::write_file;

using Bytes = std::vector<uint8_t>;

Bytes saved(const CadTqDocument& scene, const ScratchDir& dir) {
  const std::filesystem::path path = dir.path("scene.cadtq");
  const std::u16string p = u16(path);
  EXPECT_EQ(preview_save_snapshot(&scene, p.c_str()), 0) << last_error();
  return read_file(path);
}

// The bytes of a scene as the writer lays them out, valid or not.
Bytes encoded(const CadTqDocument& scene, const ScratchDir& dir) {
  const std::filesystem::path path = dir.path("raw.cadtq");
  EXPECT_TRUE(write_snapshot_file(scene, path));
  return read_file(path);
}

void put_u64(Bytes& b, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(SaveSnapshot, TheEmptyDrawingSceneIsByteExact) {
  ScratchDir dir;
  const Bytes golden = read_file(fixture("empty_drawing.cadtq"));
  ASSERT_EQ(golden.size(), 170u);
  EXPECT_EQ(saved(empty_drawing_scene(), dir), golden);

  CadTqDocument one_more = empty_drawing_scene();
  one_more.segments.push_back(CadTqSegment{});
  EXPECT_EQ(saved(one_more, dir).size(), 170u + 52u);
}

TEST(SaveSnapshot, RasterFieldsAndPixels) {
  ScratchDir dir;
  CadTqDocument scene;
  scene.raster_width = 2, scene.raster_height = 1, scene.raster_stride = 8;
  scene.raster_pixels = {10, 11, 12, 13, 14, 15, 16, 17};
  scene.extents = SceneExtents{0, 0, 2, 1};
  const Bytes file = saved(scene, dir);
  // Magic and eight empty lists come first.
  const Bytes want = {2, 0, 0, 0, 1, 0, 0,  0,  8,  0,  0,  0,  8,  0,
                      0, 0, 0, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17};
  ASSERT_GE(file.size(), 72u + want.size());
  EXPECT_EQ(Bytes(file.begin() + 72, file.begin() + 72 + static_cast<ptrdiff_t>(want.size())), want);
}

TEST(SaveSnapshot, SeparatorsAreWrittenBitForBit) {
  ScratchDir dir;
  CadTqDocument scene = empty_drawing_scene();
  const double payload_nan = std::bit_cast<double>(uint64_t{0x7FF8000000ABCDEF});
  scene.fill_points = {{0, 0}, {1, 0}, {0, 1}, {payload_nan, -payload_nan}};
  scene.fills.push_back(SceneFill{0, 4, 0, 0, 0});
  const Bytes file = saved(scene, dir);
  // The fourth fill point: after the magic, four empty lists, the layer, its name and the fill.
  const size_t separator = 8 + 8 * 4 + 8 + 16 + 8 + 2 + 8 + 20 + 8 + 3 * 16;
  uint64_t x = 0, y = 0;
  std::memcpy(&x, file.data() + separator, 8);
  std::memcpy(&y, file.data() + separator + 8, 8);
  EXPECT_EQ(x, 0x7FF8000000ABCDEFu);
  EXPECT_EQ(y, 0xFFF8000000ABCDEFu);
}

// Saves the scene through the call interface and reads it back through the control's reader.
void expect_reads_back_equal(const CadTqDocument& scene) {
  ScratchDir dir;
  const std::u16string path = u16(dir.path("scene.cadtq"));
  ASSERT_EQ(preview_save_snapshot(&scene, path.c_str()), 0) << last_error();
  CadTqDocument* back = nullptr;
  ASSERT_EQ(preview_load_snapshot(path.c_str(), &back), 0) << last_error();
  EXPECT_TRUE(same_scene(scene, *back));
  preview_free(back);
}

TEST(SaveSnapshot, AWrittenSceneReadsBackEqual) {
  expect_reads_back_equal(sample_scene());
}

// Records that run over many buffers (52 bytes do not divide the buffer) and pixels longer than a
// buffer, which go out in a write of their own, read back in their places.
TEST(SaveSnapshot, AScenePastTheBufferReadsBackEqual) {
  CadTqDocument scene = sample_scene();
  for (int i = 0; i < 50'000; ++i)
    scene.segments.push_back(CadTqSegment{1.0 * i, 2, 3, 4.0 + i, 0x00123456, 0, 25, 0.5});
  scene.raster_width = 512;
  scene.raster_height = 513;
  scene.raster_stride = 4 * 512;
  scene.raster_pixels.resize(std::size_t{4} * 512 * 513);
  for (std::size_t i = 0; i < scene.raster_pixels.size(); ++i)
    scene.raster_pixels[i] = static_cast<uint8_t>(i * 7);
  expect_reads_back_equal(scene);
}

// Read back, a segment is kept as its four coordinates and the number of its style in a table. A
// scene of more distinct styles than the store's lookup holds (styles pushed out of it are met
// again later, two differ only in the sign of a zero width), with coordinates millions of units
// from the origin that differ in their last bits, reads back with every field of every segment as
// written, bit for bit; the table holds no more styles than there are segments, and every segment's
// number names one of them.
TEST(LoadSnapshot, SegmentsKeepEveryFieldBesideATableOfStyles) {
  ScratchDir dir;
  CadTqDocument scene = empty_drawing_scene();
  scene.layers.push_back(scene.layers[0]);
  scene.layers.push_back(scene.layers[0]);
  std::vector<CadTqSegment> written;
  for (uint32_t i = 0; i < 20'000; ++i) {
    const uint32_t k = i * 7919 % 9000;
    const double x = 4'000'000.0 + i * 0x1p-30, y = -7'000'000.0 - i * 0x1p-29;
    written.push_back(CadTqSegment{x, y, x + 0x1p-31, y, k, k % 3, static_cast<int32_t>(k % 5) * 10 - 3,
                                   k % 2 == 1 ? k * 0.125 : -0.0});
  }
  written.push_back(CadTqSegment{1, 2, 3, 4, 0, 0, -3, 0.0});  // the style of k = 0 but for the zero's sign
  written.push_back(
      CadTqSegment{5e-324, -0.0, 1.7976931348623157e308, -1.7976931348623157e308, 0, 0, -3, -0.0});
  for (const CadTqSegment& g : written) scene.segments.push_back(g);
  scene.extents = SceneExtents{-1.7976931348623157e308, -1.7976931348623157e308, 1.7976931348623157e308, 4};

  const TextResult<CadTqDocument> r = read_snapshot_bytes(encoded(scene, dir));
  ASSERT_TRUE(r) << r.error();
  const SegmentStore& read = r->segments;
  ASSERT_EQ(read.size(), written.size());
  const auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
  for (size_t i = 0; i < written.size(); ++i) {
    const CadTqSegment g = read[i];
    const CadTqSegment& w = written[i];
    ASSERT_TRUE(bits(g.x1) == bits(w.x1) && bits(g.y1) == bits(w.y1) && bits(g.x2) == bits(w.x2) &&
                bits(g.y2) == bits(w.y2) && g.color == w.color && g.layer == w.layer &&
                g.lineweight == w.lineweight && bits(g.width) == bits(w.width))
        << i;
  }
  EXPECT_LE(read.styles().size(), read.size());
  EXPECT_GE(read.styles().size(), 9001u) << "each distinct style has an entry";
  EXPECT_TRUE(std::all_of(read.runs().begin(), read.runs().end(),
                          [&](const StyleRun& run) { return run.style < read.styles().size(); }));
}

// Styles that take turns keep one entry each, whichever field tells them apart: a hairline and wide
// lines of one layer and colour (widths that differ only in their exponent bits), line weights, layers.
TEST(SegmentStore, StylesTakingTurnsKeepOneEntryEach) {
  const std::vector<SegmentStyle> styles = {{kSceneWhite, 0, 25, 0.0}, {kSceneWhite, 0, 25, 0.5},
                                            {kSceneWhite, 0, 25, 2.0}, {kSceneWhite, 0, 25, -0.5},
                                            {kSceneWhite, 0, 50, 0.0}, {kSceneWhite, 1, 25, 0.0},
                                            {0x0000FF, 0, 25, 0.0}};
  SegmentStore store;
  for (int round = 0; round < 1000; ++round) {
    for (const SegmentStyle& s : styles) store.append(SegmentEnds{0, 0, 1, 1}, s);
  }
  EXPECT_EQ(store.styles().size(), styles.size());
}

// Segments of one style in a row share a run; changing one segment's style, cutting the list and
// walking it with a cursor in any order give every segment the style it was given.
TEST(SegmentStore, ConsecutiveSegmentsOfOneStyleShareARun) {
  const SegmentStyle a{kSceneWhite, 0, 25, 0.0}, b{0x0000FF, 1, 25, 0.0}, c{kSceneWhite, 0, 25, 0.5};
  SegmentStore store;
  std::vector<SegmentStyle> given;
  for (const auto& [style, n] : {std::pair{a, 300}, {b, 200}, {a, 100}, {c, 1}, {c, 9}}) {
    for (int i = 0; i < n; ++i) {
      store.append(SegmentEnds{double(given.size()), 0, 0, 0}, style);
      given.push_back(style);
    }
  }
  const auto runs = [&] {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const StyleRun& r : store.runs()) out.emplace_back(r.first, r.style);
    return out;
  };
  using Runs = std::vector<std::pair<uint32_t, uint32_t>>;
  EXPECT_EQ(runs(), (Runs{{0, 0}, {300, 1}, {500, 0}, {600, 2}}));

  const auto same = [](const SegmentStyle& x, const SegmentStyle& y) {
    return x.color == y.color && x.layer == y.layer && x.lineweight == y.lineweight && x.width == y.width;
  };
  const auto expect_given = [&](const char* when) {
    ASSERT_EQ(store.size(), given.size()) << when;
    const SegmentSpan span = store.span();
    StyleCursor forward(span), backward(span), jumping(span);
    size_t i = 0;
    for (const CadTqSegment g : store) {
      const SegmentStyle& want = given[i];
      ASSERT_TRUE(same(SegmentStyle{g.color, g.layer, g.lineweight, g.width}, want)) << when << " " << i;
      ASSERT_TRUE(same(span.style_of(i), want)) << when << " " << i;
      ASSERT_TRUE(same(forward.style_of(i), want)) << when << " " << i;
      ASSERT_TRUE(same(backward.style_of(given.size() - 1 - i), given[given.size() - 1 - i])) << when;
      const size_t k = i * 7919 % given.size();
      ASSERT_TRUE(same(jumping.style_of(k), given[k])) << when << " " << k;
      ++i;
    }
  };
  expect_given("appended");

  store.set(400, CadTqSegment{0, 0, 0, 0, 0x0000FF, 1, 25, 0.0});  // b in the middle of b: no change
  store.set(100, CadTqSegment{0, 0, 0, 0, 0x0000FF, 1, 25, 0.0});  // b in the middle of a
  given[100] = b;
  EXPECT_EQ(runs(), (Runs{{0, 0}, {100, 1}, {101, 0}, {300, 1}, {500, 0}, {600, 2}}));
  store.set(299, CadTqSegment{0, 0, 0, 0, 0x0000FF, 1, 25, 0.0});  // b at the end of a, next to b
  given[299] = b;
  store.set(0, CadTqSegment{0, 0, 0, 0, 0x0000FF, 1, 25, 0.0});  // b at the start
  given[0] = b;
  EXPECT_EQ(runs(), (Runs{{0, 1}, {1, 0}, {100, 1}, {101, 0}, {299, 1}, {500, 0}, {600, 2}}));
  store.set(100, CadTqSegment{0, 0, 0, 0, kSceneWhite, 0, 25, 0.0});  // back to a: the runs meet again
  given[100] = a;
  EXPECT_EQ(runs(), (Runs{{0, 1}, {1, 0}, {299, 1}, {500, 0}, {600, 2}}));
  expect_given("set");

  store.truncate(601);
  given.resize(601);
  EXPECT_EQ(runs(), (Runs{{0, 1}, {1, 0}, {299, 1}, {500, 0}, {600, 2}}));
  store.truncate(600);
  given.resize(600);
  EXPECT_EQ(runs(), (Runs{{0, 1}, {1, 0}, {299, 1}, {500, 0}}));
  expect_given("cut");
  store.append(SegmentEnds{}, a);
  given.push_back(a);
  EXPECT_EQ(runs(), (Runs{{0, 1}, {1, 0}, {299, 1}, {500, 0}})) << "a continues the last run";
  expect_given("appended after the cut");
}

TEST(SaveSnapshot, Failures) {
  ScratchDir dir;
  const CadTqDocument good = empty_drawing_scene();
  CadTqDocument invalid = empty_drawing_scene();
  invalid.extents.min_x = std::nan("");
  const std::u16string target = u16(dir.path("out.cadtq"));
  const std::u16string in_missing_folder = u16(dir.path("no_such_folder") / "out.cadtq");
  const std::u16string too_long(32768, u'a');
  std::vector<char16_t> unterminated(too_long.begin(), too_long.end());

  EXPECT_EQ(preview_save_snapshot(nullptr, target.c_str()), -3);
  EXPECT_EQ(last_error(), "Invalid document");
  EXPECT_EQ(preview_save_snapshot(&invalid, target.c_str()), -3);
  EXPECT_EQ(last_error(), "Preview snapshot contains invalid geometry or out-of-range references");
  EXPECT_FALSE(std::filesystem::exists(dir.path("out.cadtq"))) << "nothing is created before the checks pass";
  EXPECT_EQ(preview_save_snapshot(&good, nullptr), -3);
  EXPECT_EQ(last_error(), "Invalid path");
  EXPECT_EQ(preview_save_snapshot(&good, unterminated.data()), -3);
  EXPECT_EQ(last_error(), "Path is too long");
  EXPECT_EQ(preview_save_snapshot(&good, in_missing_folder.c_str()), -3);
  const std::string system_text = last_error();
  EXPECT_FALSE(system_text.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.path("no_such_folder")));

  // Success leaves the earlier text in place.
  EXPECT_EQ(preview_save_snapshot(&good, target.c_str()), 0);
  EXPECT_EQ(last_error(), system_text);
}

#ifndef _WIN32
// /dev/full takes the file's creation but refuses every write: a small scene fails at the final
// write of the buffer, a large one while the body is written.
TEST(SaveSnapshot, WriteFailuresHaveTheirOwnTexts) {
  CadTqDocument small = empty_drawing_scene();
  CadTqDocument large = empty_drawing_scene();
  large.raster_width = 1024, large.raster_height = 512, large.raster_stride = 4096;
  large.raster_pixels.assign(size_t{4096} * 512, 1);
  EXPECT_EQ(preview_save_snapshot(&small, u"/dev/full"), -3);
  EXPECT_EQ(last_error(), "No space left on device");
  EXPECT_EQ(preview_save_snapshot(&large, u"/dev/full"), -3);
  EXPECT_EQ(last_error(), "io error: No space left on device");
}
#endif

struct RejectCase {
  Bytes file;
  const char* want;
  const char* why;
};

TEST(LoadSnapshot, EveryRejection) {
  ScratchDir dir;
  const Bytes golden = read_file(fixture("empty_drawing.cadtq"));
  Bytes other_magic = golden;
  other_magic[7] = '4';
  Bytes huge_count = golden;
  put_u64(huge_count, 16, uint64_t{1} << 40);  // 2^40 segments with no bytes behind them
  CadTqDocument with_layout = empty_drawing_scene();
  with_layout.texts.push_back(CadTqText{0, 0, 1, 0, 0, 0, 0, 0});
  with_layout.text_layouts[0] = WebTextLayout{};
  Bytes bad_bool = encoded(with_layout, dir);
  bad_bool[8 + 8 + 36] = 2;
  CadTqDocument half_separator = empty_drawing_scene();
  half_separator.fill_points = {{std::nan(""), 5.0}};
  const RejectCase cases[] = {
      {{}, "failed to fill whole buffer", "an empty file"},
      {Bytes(golden.begin(), golden.begin() + 7), "failed to fill whole buffer", "seven bytes"},
      {other_magic,
       "Preview snapshot version mismatch; replace the OCX and parser together from the same package",
       "another magic"},
      {huge_count, "the size limit has been reached", "a count the file cannot back"},
      {bad_bool, "invalid boolean byte in the preview snapshot", "a boolean byte of 2"},
      {encoded(half_separator, dir), "Preview snapshot contains invalid geometry or out-of-range references",
       "a point of NaN and 5"},
  };
  for (const RejectCase& c : cases) {
    const std::filesystem::path path = dir.path("case.cadtq");
    write_file(path, c.file);
    const std::u16string p = u16(path);
    CadTqDocument* out = reinterpret_cast<CadTqDocument*>(0x1);
    EXPECT_EQ(preview_load_snapshot(p.c_str(), &out), -3) << c.why;
    EXPECT_EQ(out, nullptr) << c.why;
    EXPECT_EQ(last_error(), c.want) << c.why;
  }

  CadTqDocument* out = nullptr;
  EXPECT_EQ(preview_load_snapshot(u"x", nullptr), -1);
  EXPECT_EQ(last_error(), "Invalid output");
  EXPECT_EQ(preview_load_snapshot(nullptr, &out), -3);
  EXPECT_EQ(last_error(), "Invalid path");
  const std::u16string too_long(32768, u'a');
  std::vector<char16_t> unterminated(too_long.begin(), too_long.end());
  EXPECT_EQ(preview_load_snapshot(unterminated.data(), &out), -3);
  EXPECT_EQ(last_error(), "Path is too long");
  const std::u16string missing = u16(dir.path("missing.cadtq"));
  EXPECT_EQ(preview_load_snapshot(missing.c_str(), &out), -3);
  EXPECT_FALSE(last_error().empty());
}

// The spans of aligned and fit texts follow the extents, where a reader that does not know them
// stops: what comes before them is the file of the same scene without spans, byte for byte.
TEST(SaveSnapshot, TextSpansFollowTheExtentsWhereEarlierReadersStop) {
  ScratchDir dir;
  const CadTqDocument plain = sample_scene();
  CadTqDocument spanned = plain;
  spanned.text_spans[0] = TextSpan{12.2, true};
  spanned.text_spans[2] = TextSpan{3.5, false};
  const Bytes without = saved(plain, dir);
  const Bytes with = saved(spanned, dir);
  ASSERT_EQ(with.size(), without.size() + 8 + 8 + 2 * 13);
  EXPECT_TRUE(std::equal(without.begin(), without.end(), with.begin()));
  EXPECT_EQ(std::string(with.begin() + static_cast<ptrdiff_t>(without.size()),
                        with.begin() + static_cast<ptrdiff_t>(without.size()) + 8),
            "TEXTSPAN");
  expect_reads_back_equal(spanned);

  const size_t spans = without.size() + 16;  // the first span record
  Bytes bad_flag = with;
  bad_flag[spans + 12] = 2;
  CadTqDocument flat = spanned;
  flat.text_spans[2].length = 0;
  const RejectCase cases[] = {
      {Bytes(with.begin(), with.begin() + static_cast<ptrdiff_t>(spans) + 5),
       "the size limit has been reached", "a span cut short"},
      {bad_flag, "invalid boolean byte in the preview snapshot", "a flag byte of 2"},
      {encoded(flat, dir), "Preview snapshot contains invalid geometry or out-of-range references",
       "a span of length 0"},
  };
  for (const RejectCase& c : cases) {
    TextResult<CadTqDocument> r = read_snapshot_bytes(c.file);
    ASSERT_FALSE(r) << c.why;
    EXPECT_EQ(r.error(), c.want) << c.why;
  }
}

TEST(LoadSnapshot, ACutAnywhereInTheBodyHitsTheBudget) {
  ScratchDir dir;
  const Bytes whole = encoded(sample_scene(), dir);
  const std::filesystem::path path = dir.path("cut.cadtq");
  for (size_t size = 8; size < whole.size(); ++size) {
    TextResult<CadTqDocument> r = read_snapshot_bytes(std::span(whole).first(size));
    ASSERT_FALSE(r) << size;
    EXPECT_EQ(r.error(), "the size limit has been reached") << "cut at " << size;
  }
  // The same through the file reader, for one cut.
  write_file(path, Bytes(whole.begin(), whole.begin() + 100));
  const std::u16string p = u16(path);
  CadTqDocument* out = nullptr;
  EXPECT_EQ(preview_load_snapshot(p.c_str(), &out), -3);
  EXPECT_EQ(last_error(), "the size limit has been reached");
}

TEST(LoadSnapshot, TrailingBytesAreIgnoredAndRepeatedKeysReplace) {
  ScratchDir dir;
  CadTqDocument scene = empty_drawing_scene();
  scene.texts.assign(2, CadTqText{0, 0, 1, 0, 0, 0, 0, 0});
  scene.text_layouts[0] = WebTextLayout{0.0, 0.0, 1.0, 0.0, false};
  scene.text_layouts[1] = WebTextLayout{0.5, 0.5, 2.0, 0.1, true};
  Bytes file = encoded(scene, dir);
  file[8 + 8 + 37] = 0;  // the second entry's key becomes 0 too
  file.insert(file.end(), {1, 2, 3});
  TextResult<CadTqDocument> r = read_snapshot_bytes(file);
  ASSERT_TRUE(r) << r.error();
  ASSERT_EQ(r->text_layouts.size(), 1u);
  EXPECT_EQ(r->text_layouts.at(0).width_factor, 2.0);
  EXPECT_TRUE(r->text_layouts.at(0).cjk_font);
}

// A list read back takes the room of its records and no more: grown by doubling it could hold up
// to twice the room in one block, which a 32-bit control cannot spare beside its host for the
// largest scenes a snapshot may hold.
TEST(LoadSnapshot, ListsTakeTheRoomOfTheirRecords) {
  ScratchDir dir;
  CadTqDocument scene = sample_scene();
  scene.segments.clear();
  for (int i = 0; i < 100'000; ++i) scene.segments.push_back(CadTqSegment{0, 0, 1, 1, 0x00123456, 0, 25, 0});
  scene.fill_points.resize(50'000, CadTqPoint{1, 1});
  const TextResult<CadTqDocument> r = read_snapshot_bytes(encoded(scene, dir), kDefaultPrimitiveBudget);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->segments.capacity(), r->segments.size());
  EXPECT_EQ(r->fill_points.capacity(), r->fill_points.size());
}

TEST(LoadSnapshot, SafetyLimitsAfterTheBody) {
  ScratchDir dir;
  CadTqDocument scene = empty_drawing_scene();
  scene.texts.assign(2000001, CadTqText{0, 0, 1, 0, 0, 0, 0, 0});
  const std::filesystem::path path = dir.path("many_texts.cadtq");
  ASSERT_TRUE(write_snapshot_file(scene, path));
  const std::u16string p = u16(path);
  CadTqDocument* out = nullptr;
  EXPECT_EQ(preview_load_snapshot(p.c_str(), &out), -3);
  EXPECT_EQ(last_error(), "Preview snapshot exceeds safety limits");
}

TEST(LoadSnapshot, CountsAboveAnyBuildAreRefusedBeforeAnythingIsReserved) {
  // The reader takes the primitive budget of a build as the most segments, texts and fill points a
  // snapshot can hold; here it is lowered to 8, so that small files show the rule.
  ScratchDir dir;
  CadTqDocument scene = testing::sample_scene();
  ASSERT_TRUE(read_snapshot_bytes(encoded(scene, dir), 8)) << "the sample's lists are short enough";
  for (const int list : {0, 1, 2}) {
    CadTqDocument many = testing::sample_scene();
    while (list == 0 && many.segments.size() < 9) many.segments.push_back(many.segments.front());
    if (list == 1) many.texts.resize(9, many.texts.front());
    if (list == 2) many.fill_points.resize(many.fill_points.size() + 1, CadTqPoint{1, 1});
    const TextResult<CadTqDocument> r = read_snapshot_bytes(encoded(many, dir), 8);
    ASSERT_FALSE(r) << list;
    EXPECT_EQ(r.error(), "Preview snapshot exceeds safety limits") << list;
  }
  EXPECT_EQ(kDefaultPrimitiveBudget, 64'000'000u);
}

TEST(LoadSnapshot, TextLayoutsBeyondTheTextLimitAreRefusedAsTheyArrive) {
  // With the limit lowered to 8 texts: nine distinct layout keys refuse the file at the ninth,
  // before the rest of the file is read; repeated keys take one entry and read on. Both files end
  // right after their layouts.
  auto layouts_only = [](const std::vector<uint32_t>& keys) {
    Bytes file(snapshot::kMagic, snapshot::kMagic + 8);
    file.resize(16 + keys.size() * snapshot::kTextLayoutBytes);
    put_u64(file, 8, keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
      uint8_t* r = file.data() + 16 + i * snapshot::kTextLayoutBytes;
      snapshot::put_u32(r, keys[i]);
      snapshot::put_f64(r + 20, 1.0);  // width factor
    }
    return file;
  };
  const TextResult<CadTqDocument> distinct =
      read_snapshot_bytes(layouts_only({0, 1, 2, 3, 4, 5, 6, 7, 8}), 8);
  ASSERT_FALSE(distinct);
  EXPECT_EQ(distinct.error(), "Preview snapshot exceeds safety limits");
  const TextResult<CadTqDocument> repeated =
      read_snapshot_bytes(layouts_only(std::vector<uint32_t>(20, 3)), 8);
  ASSERT_FALSE(repeated);
  EXPECT_EQ(repeated.error(), "the size limit has been reached") << "read on to the end of the file";
}

TEST(LoadSnapshot, FileSizeLimitIsOneGibibyte) {
  ScratchDir dir;
  const Bytes golden = read_file(fixture("empty_drawing.cadtq"));
  Bytes zeros(8, 0);
  const std::filesystem::path exact = dir.path("exact.cadtq");
  const std::filesystem::path over = dir.path("over.cadtq");
  // Sparse files: only the size matters here. Exactly 1 GiB passes the size check and meets the magic.
  write_file(exact, zeros);
  std::filesystem::resize_file(exact, kMaxSnapshotBytes);
  write_file(over, golden);
  std::filesystem::resize_file(over, kMaxSnapshotBytes + 1);
  CadTqDocument* out = nullptr;
  const std::u16string pe = u16(exact), po = u16(over);
  EXPECT_EQ(preview_load_snapshot(pe.c_str(), &out), -3);
  EXPECT_EQ(last_error(),
            "Preview snapshot version mismatch; replace the OCX and parser together from the same package");
  EXPECT_EQ(preview_load_snapshot(po.c_str(), &out), -3);
  EXPECT_EQ(last_error(), "Preview snapshot is too large");
}

}  // namespace snapshot_test
}  // namespace orvane::preview

namespace orvane::preview {
namespace snapshot_test {

TEST(PreviewLastError, IsPerThreadAndStartsEmpty) {
  std::u16string fresh = u"unset";
  std::u16string after_failure;
  std::thread worker([&] {
    fresh = preview_last_error();
    CadTqDocument* out = nullptr;
    preview_load_snapshot(nullptr, &out);
    after_failure = preview_last_error();
  });
  worker.join();
  EXPECT_EQ(fresh, u"");
  EXPECT_EQ(after_failure, u"Invalid path");
}

}  // namespace snapshot_test
}  // namespace orvane::preview
