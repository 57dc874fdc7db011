// Every drawing of the corpus through preview_parse: result 0, a snapshot that reads back equal, the
// counts of its scene, and unclipped extents that hold every drawn curve. DWG drawings that cannot
// be read yet are skipped and named.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "korvidan/geometry/entity_geometry.h"
#include "preview/entity_emission.h"
#include "preview/load_input.h"
#include "preview/preview.h"
#include "preview/scene_builder.h"
#include "preview/snapshot_reader.h"
#include "preview/tests/test_support.h"
#include "testing/corpus.h"

namespace orvane::preview {
namespace corpus_scene_test {

using testing::last_error;
using testing::ScratchDir;
using testing::u16;

struct Counts {
  size_t segments = 0;
  size_t texts = 0;
  size_t fills = 0;
  size_t layers = 0;
  friend bool operator==(const Counts&, const Counts&) = default;
};

std::ostream& operator<<(std::ostream& out, const Counts& c) {
  return out << "{" << c.segments << ", " << c.texts << ", " << c.fills << ", " << c.layers << "}";
}

// The scene of each corpus DXF: segments, texts, fills, layers. A reader that adds a kind updates
// these figures.
const std::map<std::string, Counts> kDxfCounts = {
#include "preview/tests/corpus_scene_counts.inc"
};

// Drawings made of kinds that both readers read: their DWG twins give the same scene.
const char* const kSameAsTwin[] = {"2007_circle",  "2007_Line",   "2007_Arc",    "2007_Donut",
                                   "2007_Polygon", "2007_Text",   "sample_2000", "sample_2004",
                                   "sample_2007",  "sample_2010", "sample_2013", "sample_2018"};

Counts counts_of(const CadTqDocument& s) {
  return {s.segments.size(), s.texts.size(), s.fills.size(), s.layers.size()};
}

// Parses the file, writes its snapshot and reads it back; returns the scene's counts.
Counts parse_and_round_trip(const std::filesystem::path& path, const ScratchDir& dir) {
  const std::string name = path.filename().string();
  CadTqDocument* out = nullptr;
  EXPECT_EQ(preview_parse(u16(path).c_str(), &out), 0) << name << ": " << last_error();
  if (out == nullptr) return {};
  const std::filesystem::path snapshot = dir.path(name + ".cadtq");
  EXPECT_EQ(preview_save_snapshot(out, u16(snapshot).c_str()), 0) << name << ": " << last_error();
  const TextResult<CadTqDocument> back = read_snapshot_bytes(testing::read_file(snapshot));
  EXPECT_TRUE(back.has_value()) << name << ": " << (back ? "" : back.error());
  if (back) {
    EXPECT_TRUE(testing::same_scene(*out, *back)) << name;
  }
  const Counts counts = counts_of(*out);
  preview_free(out);
  return counts;
}

// The box of an elliptic arc from 3600 points along it (the library's box of an ellipse is a loose
// one).
korvidan::BoundingBox ellipse_box(const korvidan::Ellipse& e) {
  double sweep = e.end_parameter - e.start_parameter;
  if (!(e.start_parameter <= e.end_parameter)) sweep += 2 * std::numbers::pi;
  const korvidan::Vector3 minor = korvidan::cross(e.normal, e.major_axis) * e.ratio;
  korvidan::BoundingBox box = korvidan::BoundingBox::of_point(
      e.center + e.major_axis * std::cos(e.start_parameter) + minor * std::sin(e.start_parameter));
  for (int i = 1; i <= 3600; ++i) {
    const double t = e.start_parameter + sweep * i / 3600;
    const korvidan::Vector3 p = e.center + e.major_axis * std::cos(t) + minor * std::sin(t);
    box.min = korvidan::nan_min(box.min, p);
    box.max = korvidan::nan_max(box.max, p);
  }
  return box;
}

// The box of a model-space entity of a kind the scene draws as lines, or none.
std::optional<korvidan::BoundingBox> drawn_box(const korvidan::Document& doc, const korvidan::Entity& e) {
  const korvidan::EntityCommon& common = e.common();
  const korvidan::Layer* layer = doc.layer(common.layer);
  if (common.invisible || (layer != nullptr && (layer->off || layer->frozen))) return std::nullopt;
  using korvidan::EntityKind;
  using korvidan::kind_index;
  switch (e.kind()) {
    case EntityKind::Line:
      return korvidan::bounding_box(*e.get_if<kind_index(EntityKind::Line)>());
    case EntityKind::Arc:
      return korvidan::bounding_box(*e.get_if<kind_index(EntityKind::Arc)>());
    case EntityKind::Circle:
      return korvidan::bounding_box(*e.get_if<kind_index(EntityKind::Circle)>());
    case EntityKind::Ellipse:
      return ellipse_box(*e.get_if<kind_index(EntityKind::Ellipse)>());
    case EntityKind::LwPolyline:
      return korvidan::bounding_box(*e.get_if<kind_index(EntityKind::LwPolyline)>());
    case EntityKind::Polyline2D:
      return korvidan::bounding_box(*e.get_if<kind_index(EntityKind::Polyline2D)>());
    case EntityKind::Polyline3D:
      return korvidan::bounding_box(*e.get_if<kind_index(EntityKind::Polyline3D)>());
    case EntityKind::Solid:
      return korvidan::bounding_box(*e.get_if<kind_index(EntityKind::Solid)>());
    case EntityKind::Face3D:
      return korvidan::bounding_box(*e.get_if<kind_index(EntityKind::Face3D)>());
    default:
      return std::nullopt;
  }
}

// Built without a clip window, the scene's extents hold the box of every drawn curve of the model
// space (within the sag of the pieces a curve is cut into).
void expect_extents_hold_every_curve(korvidan::Document doc, const std::string& name) {
  doc.apply_block_base_points();
  const BuiltScene built = build_scene(doc, std::nullopt);
  const SceneExtents& x = built.scene.extents;
  const korvidan::BlockRecord* model = doc.block_record("*Model_Space");
  if (model == nullptr) return;
  for (const korvidan::Handle h : model->entity_handles) {
    const korvidan::Entity* e = doc.entity(h);
    if (e == nullptr) continue;
    const std::optional<korvidan::BoundingBox> box = drawn_box(doc, *e);
    if (!box) continue;
    const double slack = 0.01 * std::max(box->max.x - box->min.x, box->max.y - box->min.y) + 1e-9;
    EXPECT_LE(x.min_x, box->min.x + slack) << name << " entity " << h;
    EXPECT_LE(x.min_y, box->min.y + slack) << name << " entity " << h;
    EXPECT_GE(x.max_x, box->max.x - slack) << name << " entity " << h;
    EXPECT_GE(x.max_y, box->max.y - slack) << name << " entity " << h;
  }
}

TEST(CorpusScenes, EveryDxfDrawing) {
  const std::vector<std::filesystem::path> files = orvane::testing::corpus_files("dxf", ".dxf");
  if (files.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  ScratchDir dir;
  for (const std::filesystem::path& path : files) {
    const std::string stem = path.stem().string();
    const Counts counts = parse_and_round_trip(path, dir);
    const auto want = kDxfCounts.find(stem);
    if (want == kDxfCounts.end()) {
      ADD_FAILURE() << "no figures for " << stem << "; its scene gives " << counts;
    } else {
      EXPECT_EQ(counts, want->second) << stem;
    }
    TextResult<korvidan::Document> document = read_dxf_document(path);
    ASSERT_TRUE(document.has_value()) << stem;
    expect_extents_hold_every_curve(std::move(*document), stem);
  }
  // Figures read off the drawings themselves.
  EXPECT_EQ(kDxfCounts.at("2007_circle").segments, 96u);
  EXPECT_EQ(kDxfCounts.at("2007_Line").segments, 1u);
  EXPECT_EQ(kDxfCounts.at("2007_Arc").segments, 45u);
  EXPECT_EQ(kDxfCounts.at("2007_Donut").segments, 48u);
  EXPECT_EQ(kDxfCounts.at("2007_Polygon").segments, 10u);
  EXPECT_EQ(kDxfCounts.at("2007_Text").texts, 1u);
  for (const char* sample :
       {"sample_2000", "sample_2004", "sample_2007", "sample_2010", "sample_2013", "sample_2018"}) {
    EXPECT_EQ(kDxfCounts.at(sample).segments, 103u) << sample;
    EXPECT_EQ(kDxfCounts.at(sample).texts, 1u) << sample;
  }
}

TEST(CorpusScenes, EveryDwgDrawingThatReads) {
  const std::vector<std::filesystem::path> files = orvane::testing::corpus_files("dwg", ".dwg");
  if (files.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  ScratchDir dir;
  std::vector<std::string> not_yet;
  for (const std::filesystem::path& path : files) {
    const std::string stem = path.stem().string();
    // Readable: the read succeeds and gives the model space something to draw from.
    TextResult<korvidan::Document> document = read_dwg_document(path, nullptr);
    const korvidan::BlockRecord* model = document ? document->block_record("*Model_Space") : nullptr;
    if (model == nullptr || model->entity_handles.empty()) {
      not_yet.push_back(stem);
      continue;
    }
    const Counts counts = parse_and_round_trip(path, dir);
    if (std::find(std::begin(kSameAsTwin), std::end(kSameAsTwin), stem) != std::end(kSameAsTwin)) {
      EXPECT_EQ(counts, kDxfCounts.at(stem)) << stem << " and its DXF twin";
    }
    expect_extents_hold_every_curve(std::move(*document), stem);
  }
  if (!not_yet.empty()) {
    std::string names;
    for (const std::string& n : not_yet) names += " " + n;
    std::cout << "DWG drawings not readable yet (" << not_yet.size() << " of " << files.size()
              << "):" << names << "\n";
    if (not_yet.size() == files.size())
      GTEST_SKIP() << "no DWG drawing of the corpus reads its model space yet";
  }
}

// The points a spline is drawn through: the ends of the segments its emission makes.
std::vector<korvidan::Vector2> drawn_points(const korvidan::Document& document,
                                            const korvidan::Spline& spline) {
  SceneBuilder builder;
  builder.document = &document;
  emit_spline(builder, Affine2{}, spline);
  std::vector<korvidan::Vector2> points;
  for (const CadTqSegment& s : builder.scene.segments) {
    if (points.empty()) points.push_back({s.x1, s.y1});
    points.push_back({s.x2, s.y2});
  }
  return points;
}

double distance_to_polyline(korvidan::Vector2 p, const std::vector<korvidan::Vector2>& line) {
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const korvidan::Vector2 a = line[i];
    const double dx = line[i + 1].x - a.x;
    const double dy = line[i + 1].y - a.y;
    const double length2 = dx * dx + dy * dy;
    const double t =
        length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
    best = std::min(best, std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)));
  }
  return best;
}

bool same_fit_points(const korvidan::Spline& a, const korvidan::Spline& b) {
  if (a.fit_points.size() != b.fit_points.size()) return false;
  for (std::size_t i = 0; i < a.fit_points.size(); ++i) {
    const korvidan::Vector3 d = a.fit_points[i] - b.fit_points[i];
    if (std::hypot(d.x, d.y, d.z) > 1e-6 * (1 + std::fabs(a.fit_points[i].x) + std::fabs(a.fit_points[i].y)))
      return false;
  }
  return true;
}

// A DWG may keep a spline by its fit points alone where its DXF twin keeps the control points that
// the drawing program computed from them: both must be drawn as the same curve. Every point drawn
// for the one lies within 2 % of the spline's size of the line drawn for the other.
TEST(CorpusScenes, FitPointSplinesFollowTheirDxfTwins) {
  const std::vector<std::filesystem::path> files = orvane::testing::corpus_files("dwg", ".dwg");
  if (files.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  std::size_t compared = 0;
  for (const std::filesystem::path& path : files) {
    const std::filesystem::path twin =
        path.parent_path().parent_path() / "dxf" / (path.stem().string() + ".dxf");
    if (!std::filesystem::exists(twin)) continue;
    TextResult<korvidan::Document> dwg = read_dwg_document(path, nullptr);
    TextResult<korvidan::Document> dxf = read_dxf_document(twin);
    if (!dwg || !dxf) continue;
    for (const korvidan::SharedEntity& e : dwg->register_entities()) {
      const korvidan::Spline* spline = e->get_if<korvidan::kind_index(korvidan::EntityKind::Spline)>();
      if (spline == nullptr || spline->fit_points.size() < 2 || spline->control_points.size() > 1) continue;
      const korvidan::Spline* other = nullptr;
      for (const korvidan::SharedEntity& t : dxf->register_entities()) {
        const korvidan::Spline* s = t->get_if<korvidan::kind_index(korvidan::EntityKind::Spline)>();
        if (s != nullptr && s->control_points.size() > 1 && same_fit_points(*spline, *s)) other = s;
      }
      const std::string what = path.stem().string() + " spline " + std::to_string(e->common().handle);
      ASSERT_NE(other, nullptr) << what << ": no twin with the same fit points";
      const std::vector<korvidan::Vector2> drawn = drawn_points(*dwg, *spline);
      const std::vector<korvidan::Vector2> wanted = drawn_points(*dxf, *other);
      ASSERT_GE(drawn.size(), 2u) << what;
      ASSERT_GE(wanted.size(), 2u) << what;
      SceneBox box;
      for (const korvidan::Vector2 p : wanted) box.widen(p.x, p.y);
      const double size = std::hypot(box.max_x - box.min_x, box.max_y - box.min_y);
      double worst = 0;
      for (const korvidan::Vector2 p : drawn) worst = std::max(worst, distance_to_polyline(p, wanted));
      for (const korvidan::Vector2 p : wanted) worst = std::max(worst, distance_to_polyline(p, drawn));
      EXPECT_LE(worst, 0.02 * size) << what;
      ++compared;
    }
  }
  EXPECT_GT(compared, 0u) << "the corpus holds DWG splines stored by their fit points";
}

// The large drawing of the corpus: 29.8 million segments with the fixed piece counts, far more than
// the control takes. Its scene is cut by size to fit the budget, and nothing is left out. (Its DWG
// twin gives the same scene; bench/scene_bench builds both.)
TEST(CorpusScenes, TheLargeDrawingFitsTheBudget) {
  const std::vector<std::filesystem::path> files = orvane::testing::corpus_files("big", ".dxf");
  if (files.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  for (const std::filesystem::path& path : files) {
    const std::string name = path.filename().string();
    TextResult<korvidan::Document> document = read_dxf_document(path);
    ASSERT_TRUE(document.has_value()) << name;
    document->apply_block_base_points();
    const BuiltScene built = build_scene_with_clip_rules(*document);
    EXPECT_TRUE(built.coarse) << name;
    EXPECT_LE(built.scene.segments.size(), kSnapshotSceneBudget.segments) << name;
    EXPECT_EQ(built.scene.images.omitted_count, 0u) << name << ": nothing left out";
  }
}

}  // namespace corpus_scene_test
}  // namespace orvane::preview
