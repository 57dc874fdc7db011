/*
 * Gives the snapshot tests their shared scaffolding: a scratch folder per test, raw byte files,
 * path and error text conversion, and small scenes with known contents. A typical test builds a
 * scene, saves it inside a ScratchDir, and then either compares the raw bytes or loads the file
 * and passes both scenes to same_scene. The larger scene is built on top of the smaller one, so a
 * change to the smaller one reaches tests of both.
 */
#include "preview/tests/test_support.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include "preview/last_error.h"
#include "preview/platform/file_io.h"
#include "preview/utf16.h"

namespace orvane::preview::testing {

std::filesystem::path fixture(const std::string& name) { return std::filesystem::path(ORVANE_PREVIEW_FIXTURES) / name; }

// The process id keeps test processes running at once apart, and the counter does so for several
// instances within one process. Ids get reused, so a folder left behind under the same name is
// removed before the new one is created.
ScratchDir::ScratchDir() {
  static std::atomic<int> counter{0};
  dir_ = std::filesystem::temp_directory_path() /
         ("orvane-preview-" + std::to_string(platform::current_process_id()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(dir_);
  std::filesystem::create_directories(dir_);
}

ScratchDir::~ScratchDir() {
  // The error_code overload reports a failed removal instead of throwing; an exception leaving a
  // destructor would end the test run.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::u16string u16(const std::filesystem::path& path) {
#ifdef _WIN32
  // wchar_t is 16 bits wide on Windows, so the units copy over one for one.
  const std::wstring& w = path.native();
  return std::u16string(w.begin(), w.end());
#else
  return utf16_from_utf8(path.native());
#endif
}

std::string last_error() { return utf8_from_utf16(last_error_text()); }

void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  // Truncating lets a test write case after case to one path without a longer earlier file leaving
  // its tail behind.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Stream buffer iterators take the bytes raw, whitespace included. A file that cannot be opened
  // gives an empty vector.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

// Compares bits, not values: a NaN equals a NaN of the same payload, which fill separators need,
// while 0.0 and -0.0 differ.
bool same(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

}  // namespace

// A field added to the scene must be added here too, or the round-trip tests will pass even when
// it is lost.
bool same_scene(const CadTqDocument& a, const CadTqDocument& b) {
  // The loop below tests only a's end, so equal sizes are what keep ib in range.
  if (a.text_layouts.size() != b.text_layouts.size()) return false;
  for (auto ia = a.text_layouts.begin(), ib = b.text_layouts.begin(); ia != a.text_layouts.end(); ++ia, ++ib) {
    const WebTextLayout& x = ia->second;
    const WebTextLayout& y = ib->second;
    if (ia->first != ib->first || !same(x.anchor_x, y.anchor_x) || !same(x.anchor_y, y.anchor_y) ||
        !same(x.width_factor, y.width_factor) || !same(x.oblique_angle, y.oblique_angle) || x.cjk_font != y.cjk_font) {
      return false;
    }
  }
  auto same_spans = [](const auto& x, const auto& y) {
    return x.first == y.first && same(x.second.length, y.second.length) &&
           x.second.scales_height == y.second.scales_height;
  };
  // Given both ends, std::equal also fails on different lengths, so the lists compared this way
  // need no size check.
  if (!std::equal(a.text_spans.begin(), a.text_spans.end(), b.text_spans.begin(), b.text_spans.end(),
                  same_spans))
    return false;
  // Segments are compared with their style fields filled in, so two stores that number their
  // styles differently can still be equal.
  auto same_segments = [](const CadTqSegment& x, const CadTqSegment& y) {
    return same(x.x1, y.x1) && same(x.y1, y.y1) && same(x.x2, y.x2) && same(x.y2, y.y2) && x.color == y.color &&
           x.layer == y.layer && x.lineweight == y.lineweight && same(x.width, y.width);
  };
  auto same_texts = [](const CadTqText& x, const CadTqText& y) {
    return same(x.x, y.x) && same(x.y, y.y) && same(x.height, y.height) && same(x.rotation, y.rotation) &&
           x.text_start == y.text_start && x.text_len == y.text_len && x.color == y.color && x.layer == y.layer;
  };
  auto same_layers = [](const SceneLayer& x, const SceneLayer& y) {
    return x.name_start == y.name_start && x.name_len == y.name_len && x.color == y.color && x.flags == y.flags;
  };
  auto same_fills = [](const SceneFill& x, const SceneFill& y) {
    return x.point_start == y.point_start && x.point_count == y.point_count && x.color == y.color &&
           x.layer == y.layer && x.kind == y.kind;
  };
  auto same_points = [](const CadTqPoint& x, const CadTqPoint& y) { return same(x.x, y.x) && same(x.y, y.y); };
  auto same_placements = [](const CadTqImage& x, const CadTqImage& y) {
    return same(x.origin_x, y.origin_x) && same(x.origin_y, y.origin_y) && same(x.u_corner_x, y.u_corner_x) &&
           same(x.u_corner_y, y.u_corner_y) && same(x.v_corner_x, y.v_corner_x) && same(x.v_corner_y, y.v_corner_y) &&
           x.width == y.width && x.height == y.height && x.stride == y.stride && x.layer == y.layer;
  };
  auto same_assets = [](const EmbeddedImagePixels& x, const EmbeddedImagePixels& y) {
    return x.width == y.width && x.height == y.height && x.stride == y.stride && x.pixels == y.pixels;
  };
  return std::equal(a.segments.begin(), a.segments.end(), b.segments.begin(), b.segments.end(), same_segments) &&
         std::equal(a.texts.begin(), a.texts.end(), b.texts.begin(), b.texts.end(), same_texts) &&
         a.text_chars == b.text_chars &&
         std::equal(a.layers.begin(), a.layers.end(), b.layers.begin(), b.layers.end(), same_layers) &&
         a.layer_name_chars == b.layer_name_chars &&
         std::equal(a.fills.begin(), a.fills.end(), b.fills.begin(), b.fills.end(), same_fills) &&
         std::equal(a.fill_points.begin(), a.fill_points.end(), b.fill_points.begin(), b.fill_points.end(), same_points) &&
         a.raster_width == b.raster_width && a.raster_height == b.raster_height && a.raster_stride == b.raster_stride &&
         a.raster_pixels == b.raster_pixels &&
         std::equal(a.images.placements.begin(), a.images.placements.end(), b.images.placements.begin(),
                    b.images.placements.end(), same_placements) &&
         a.images.asset_indexes == b.images.asset_indexes &&
         std::equal(a.images.assets.begin(), a.images.assets.end(), b.images.assets.begin(), b.images.assets.end(),
                    same_assets) &&
         a.images.omitted_count == b.images.omitted_count && same(a.extents.min_x, b.extents.min_x) &&
         same(a.extents.min_y, b.extents.min_y) && same(a.extents.max_x, b.extents.max_x) &&
         same(a.extents.max_y, b.extents.max_y);
}

// Returns the text's width vector, then its height vector, each scaled by the height and turned by
// the rotation; the slant moves only the second. With height 2, width factor 0.5, rotation 0 and a
// slant of 0.5 the result is {1, 0, 1, 2}.
GlyphVectors glyph_vectors(const CadTqDocument& scene, const CadTqText& text) {
  WebTextLayout layout;
  // Layouts are keyed by the text's start in text_chars, not by its index; a text without an entry
  // keeps the default layout.
  if (const auto found = scene.text_layouts.find(text.text_start); found != scene.text_layouts.end())
    layout = found->second;
  const double c = std::cos(text.rotation);
  const double s = std::sin(text.rotation);
  const double slant = std::tan(layout.oblique_angle);
  return {c * text.height * layout.width_factor, s * text.height * layout.width_factor,
          (c * slant - s) * text.height, (s * slant + c) * text.height};
}

// A test compares this scene's saved bytes with the empty_drawing.cadtq fixture, so the two must
// change together.
CadTqDocument empty_drawing_scene() {
  CadTqDocument scene;
  scene.layers.push_back(SceneLayer{0, 1, kSceneWhite, 0});
  scene.layer_name_chars.push_back(u'0');
  scene.extents = SceneExtents{0.0, 0.0, 1.0, 1.0};
  return scene;
}

// Every index and range must stay valid, since tests save this scene and expect success. It sets
// no text_spans, so the extents end its file; with spans, a cut right after the extents would
// load, and the test that cuts at each size would fail.
CadTqDocument sample_scene() {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  CadTqDocument s = empty_drawing_scene();
  s.layer_name_chars.insert(s.layer_name_chars.end(), {u'W', u'a', u'l', u'l', 0x5B8B});
  // The name starts at 1, after the first layer's single character, and runs for the 5 units
  // appended above.
  s.layers.push_back(SceneLayer{1, 5, 0x00112233, kLayerOff | kLayerLocked});
  s.segments.push_back(CadTqSegment{0, 0, 10, 5, 0x000000FF, 0, 25, 0});
  s.segments.push_back(CadTqSegment{-1.5, 2.25, 1e300, -0.0, 0x00FF0000, 1, -1, 0.35});
  // The last two units are one surrogate pair. Lengths count UTF-16 units, so the second text has
  // start 2 and length 2.
  s.text_chars = {u'h', u'i', 0xD83D, 0xDE00};
  s.texts.push_back(CadTqText{1, 2, 2.5, 0.5, 0, 2, 0x00FFFFFF, 0});
  s.texts.push_back(CadTqText{3, 4, 1.0, -1.0, 2, 2, 0x00ABCDEF, 1});
  s.text_layouts[0] = WebTextLayout{0.5, 1.0, 0.8, 0.2, false};
  s.text_layouts[2] = WebTextLayout{1.0, 0.0, 1.0, 0.0, true};
  // Two triangles, each closed by a NaN separator: 3 + 1 + 3 + 1 = 8 points, all counted by the
  // fill. Eight is also the lowered budget in a reader test, which adds one point to go over it.
  s.fill_points = {{0, 0}, {1, 0}, {1, 1}, {nan, nan}, {2, 2}, {3, 2}, {3, 3}, {nan, nan}};
  s.fills.push_back(SceneFill{0, 8, 0x00808080, 1, 1});
  s.raster_width = 2;
  s.raster_height = 1;
  // Two pixels of 4 bytes make a stride of 8, and with one row the pixel list holds exactly 8
  // bytes.
  s.raster_stride = 8;
  s.raster_pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  s.images.assets.push_back(EmbeddedImagePixels{2, 1, 8, {9, 8, 7, 6, 5, 4, 3, 2}});
  s.images.placements.push_back(CadTqImage{0, 1, 2, 1, 0, 0, 2, 1, 8, 1});
  s.images.placements.push_back(CadTqImage{5, 6, 7, 6, 5, 5, 2, 1, 8, 0});
  // One entry per placement: both draw asset 0, whose width, height and stride they repeat.
  s.images.asset_indexes = {0, 0};
  s.images.omitted_count = 3;
  s.extents = SceneExtents{-1.5, -4, 1e300, 6};
  return s;
}

}  // namespace orvane::preview::testing
