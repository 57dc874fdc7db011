// What a user sees of a placed block is the drawing: every planar kind drawn through a block
// reference that mirrors, scales unevenly or lies in a plane seen from below, and through a mirrored
// reference nested in another. Each row places one block entity; what the scene holds is compared
// with the entity's own samples mapped by the placement's matrix, written out by hand below (those of
// a spline stored by its fit points taken from the curve through them).
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "korvidan/entities/entity.h"
#include "nurbs/fit_points.h"
#include "preview/scene_builder.h"
#include "preview/tests/scene_fixture.h"
#include "preview/tests/test_support.h"

namespace orvane::preview {
namespace placed_block_test {

using korvidan::Entity;
using korvidan::Vector2;
using korvidan::Vector3;
using testing::add;
using testing::add_block;

constexpr double kPi = std::numbers::pi;
constexpr double kTolerance = 0.02;  // the tessellation's chord error on curves of these sizes is below 0.01

// A placement's matrix as three rows of [x y z | t], applied to block points.
struct Placement3 {
  double m[3][4];
  Vector2 point(Vector3 p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3]};
  }
  Vector2 direction(Vector3 v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z};
  }
};

// What an entity must look like, in block coordinates: polylines through its drawn outline, or,
// for a text, its anchor and the block vectors of one text height along and up its glyphs.
struct Expected {
  std::vector<std::vector<Vector3>> paths;
  bool closed = false;  // the paths are rings (a fill)
  bool is_text = false;
  Vector3 anchor, along, up;
};

// One kind of block entity: the entity (with the normal it is given) and its expected drawing for
// the normal (0, 0, 1).
struct Kind {
  const char* name;
  std::function<Entity(Vector3 normal)> make;
  std::function<Expected()> expected;
  bool planar_in_xy = true;  // stored in the object coordinates of a normal (0, 0, 1)
};

std::vector<Vector3> samples(double from, double to, const std::function<Vector3(double)>& at) {
  std::vector<Vector3> out;
  for (int i = 0; i <= 200; ++i) out.push_back(at(from + (to - from) * i / 200.0));
  return out;
}

korvidan::Hatch cap_hatch(korvidan::HatchEdge curve, Vector2 from, Vector2 to, Vector3 normal) {
  korvidan::Hatch h;
  h.normal = normal;
  korvidan::HatchBoundaryPath path;
  path.edges.push_back(std::move(curve));
  korvidan::HatchLineEdge chord;
  chord.start = from;
  chord.end = to;
  path.edges.push_back(chord);
  h.boundary_paths.push_back(path);
  return h;
}

korvidan::Spline fit_point_spline() {
  korvidan::Spline s;
  s.fit_points = {{0, 0, 0}, {0.5, 1, 0}, {0.75, 1.1, 0}, {2, 0.5, 0}, {2.25, 1.5, 0}};
  s.start_tangent = {0, 1, 0};
  s.end_tangent = {1, 0, 0};
  return s;
}

std::vector<Kind> kinds() {
  const double c5 = std::cos(0.5);
  const double s5 = std::sin(0.5);
  return {
      {"TEXT",
       [](Vector3 n) {
         korvidan::Text t;
         t.value = "Ab";
         t.insertion_point = {1, 2, 0};
         t.height = 2;
         t.normal = n;
         return Entity(t);
       },
       [] {
         Expected e;
         e.is_text = true;
         e.anchor = {1, 2, 0};
         e.along = {2, 0, 0};
         e.up = {0, 2, 0};
         return e;
       }},
      {"ATTRIB",
       // An attribute reaches a scene through a block reference of its own (its block is empty here).
       [](Vector3 n) {
         korvidan::Attribute a("TAG", "Cd");
         a.insertion_point = {-1, 1, 0};
         a.height = 1.5;
         a.rotation = 0.5;
         a.normal = n;
         korvidan::Insert holder("EMPTY", {0, 0, 0});
         holder.attributes.push_back(a);
         return Entity(holder);
       },
       [c5, s5] {
         Expected e;
         e.is_text = true;
         e.anchor = {-1, 1, 0};
         e.along = {1.5 * c5, 1.5 * s5, 0};
         e.up = {-1.5 * s5, 1.5 * c5, 0};
         return e;
       }},
      {"SOLID",
       [](Vector3 n) {
         korvidan::Solid s({3, 1, 0}, {5, 1, 0}, {3, 2, 0}, {5, 2, 0});
         s.normal = n;
         return Entity(s);
       },
       [] {
         Expected e;
         e.paths = {{{3, 1, 0}, {5, 1, 0}, {5, 2, 0}, {3, 2, 0}, {3, 1, 0}}};
         return e;
       }},
      {"partial ELLIPSE",
       [](Vector3) {
         korvidan::Ellipse el;
         el.center = {1, -1, 0};
         el.major_axis = {2, 0, 0};
         el.ratio = 0.5;
         el.start_parameter = 0;
         el.end_parameter = kPi / 2;
         return Entity(el);
       },
       [] {
         Expected e;
         e.paths = {samples(0, kPi / 2, [](double t) {
           return Vector3{1 + 2 * std::cos(t), -1 + std::sin(t), 0};
         })};
         return e;
       },
       false},
      {"ARC",
       [](Vector3 n) {
         korvidan::Arc a;
         a.center = {-2, 1, 0};
         a.radius = 1;
         a.start_angle = 0;
         a.end_angle = kPi / 2;
         a.normal = n;
         return Entity(a);
       },
       [] {
         Expected e;
         e.paths = {samples(0, kPi / 2, [](double t) {
           return Vector3{-2 + std::cos(t), 1 + std::sin(t), 0};
         })};
         return e;
       }},
      {"elliptic hatch edge",
       [c5, s5](Vector3 n) {
         korvidan::HatchEllipticArcEdge cap;
         cap.center = {0, 4};
         cap.major_axis = {2, 0};
         cap.minor_ratio = 0.5;
         cap.start_angle = 0.5;
         cap.end_angle = kPi - 0.5;
         return Entity(cap_hatch(cap, {-2 * c5, 4 + s5}, {2 * c5, 4 + s5}, n));
       },
       [] {
         Expected e;
         e.closed = true;
         e.paths = {samples(0.5, kPi - 0.5, [](double t) {
           return Vector3{2 * std::cos(t), 4 + std::sin(t), 0};
         })};
         return e;
       }},
      {"circular hatch edge",
       [c5, s5](Vector3 n) {
         korvidan::HatchCircularArcEdge cap;
         cap.center = {4, 4};
         cap.radius = 1;
         cap.start_angle = 0.5;
         cap.end_angle = kPi - 0.5;
         return Entity(cap_hatch(cap, {4 - c5, 4 + s5}, {4 + c5, 4 + s5}, n));
       },
       [] {
         Expected e;
         e.closed = true;
         e.paths = {samples(0.5, kPi - 0.5, [](double t) {
           return Vector3{4 + std::cos(t), 4 + std::sin(t), 0};
         })};
         return e;
       }},
      {"2D POLYLINE",
       // In the plane x = 1: normal (1, 0, 0), whose object axes are (0, 1, 0) and (0, 0, 1), at
       // elevation 1, from (0, 0) to (2, 0) to (2, 1). Seen from above it is the segment from (1, 0)
       // to (1, 2), which lies where the elevation puts it.
       [](Vector3) {
         korvidan::Polyline2D p;
         p.normal = {1, 0, 0};
         p.elevation = 1;
         for (const Vector2 v : {Vector2{0, 0}, Vector2{2, 0}, Vector2{2, 1}})
           p.vertices.emplace_back().location = {v.x, v.y, 1};
         return Entity(p);
       },
       [] {
         Expected e;
         e.paths = {{{1, 0, 0}, {1, 2, 0}, {1, 2, 1}}};
         return e;
       },
       false},
      {"fit-point SPLINE",
       // Stored by its fit points alone, unevenly spaced, with end tangents: the block's curve through
       // them, placed as a whole. (Interpolating the placed fit points instead would space them anew
       // under an uneven scale, and the tangents would not turn.)
       [](Vector3) { return Entity(fit_point_spline()); },
       [] {
         const korvidan::Spline s = fit_point_spline();
         nurbs::FitPoints fit;
         fit.points = s.fit_points;
         fit.start_tangent = s.start_tangent;
         fit.end_tangent = s.end_tangent;
         const std::optional<nurbs::NurbsCurve> curve = nurbs::interpolate_fit_points(fit);
         Expected e;
         if (curve) {
           const double end = curve->knots().back();
           e.paths = {samples(0, end, [&](double t) { return curve->point_at(t); })};
         }
         return e;
       },
       false},
  };
}

// How a row places the block entity: into a document, given the entity made for the row.
struct Row {
  const char* name;
  Placement3 matrix;
  std::function<void(korvidan::Document&, Entity)> place;
  Vector3 normal{0, 0, 1};  // the normal the entity is made with
};

korvidan::Insert reference(const std::string& block, Vector3 at, double sx, double sy, double rotation = 0) {
  korvidan::Insert i(block, at);
  i.x_scale = sx;
  i.y_scale = sy;
  i.rotation = rotation;
  return i;
}

// The entity as block "B", placed by `outer`.
void in_block(korvidan::Document& doc, Entity e, const korvidan::Insert& outer) {
  add(doc, std::move(e), add_block(doc, "B"));
  add(doc, Entity(outer));
}

std::vector<Row> rows() {
  const double c30 = std::cos(kPi / 6);
  const double s30 = std::sin(kPi / 6);
  korvidan::Insert below = reference("B", {3, 1, 0}, 1, 1);
  below.normal = {0, 0, -1};
  return {
      {"mirror in x",
       {{{-1, 0, 0, 5}, {0, 1, 0, 3}, {0, 0, 1, 0}}},
       [](korvidan::Document& d, Entity e) {
         in_block(d, std::move(e), reference("B", {5, 3, 0}, -1, 1));
       }},
      // Turned by 30 degrees after the mirror: x goes to (cos 30, sin 30), y to -(-sin 30, cos 30).
      {"mirror in y with a rotation",
       {{{c30, s30, 0, -4}, {s30, -c30, 0, 2}, {0, 0, 1, 0}}},
       [](korvidan::Document& d, Entity e) {
         in_block(d, std::move(e), reference("B", {-4, 2, 0}, 1, -1, kPi / 6));
       }},
      {"scales (2, 0.5, 1)",
       {{{2, 0, 0, 1}, {0, 0.5, 0, 1}, {0, 0, 1, 0}}},
       [](korvidan::Document& d, Entity e) {
         in_block(d, std::move(e), reference("B", {1, 1, 0}, 2, 0.5));
       }},
      {"scales (1, 2, 1)",
       {{{1, 0, 0, -2}, {0, 2, 0, 0}, {0, 0, 1, 0}}},
       [](korvidan::Document& d, Entity e) {
         in_block(d, std::move(e), reference("B", {-2, 0, 0}, 1, 2));
       }},
      // The object axes of (0, 0, -1) are (-1, 0, 0) and (0, 1, 0): the insertion point (3, 1, 0)
      // lies at world (-3, 1, 0), and block x runs along world -x.
      {"extrusion (0, 0, -1)",
       {{{-1, 0, 0, -3}, {0, 1, 0, 1}, {0, 0, -1, 0}}},
       [below](korvidan::Document& d, Entity e) { in_block(d, std::move(e), below); }},
      // Block "B" placed in block "N" at (2, 1) turned by 90 degrees and scaled by 1.5, "N" placed at
      // (10, 0) mirrored in x: (x, y, z) goes to (2 - 1.5 y, 1 + 1.5 x, 1.5 z), then to
      // (8 + 1.5 y, 1 + 1.5 x, 1.5 z).
      {"nested mirrored insert",
       {{{0, 1.5, 0, 8}, {1.5, 0, 0, 1}, {0, 0, 1.5, 0}}},
       [](korvidan::Document& d, Entity e) {
         add(d, std::move(e), add_block(d, "B"));
         korvidan::Insert inner = reference("B", {2, 1, 0}, 1.5, 1.5, kPi / 2);
         inner.z_scale = 1.5;
         add(d, Entity(inner), add_block(d, "N"));
         add(d, Entity(reference("N", {10, 0, 0}, -1, 1)));
       }},
      // No block: the entity's own normal is (0, 0, -1), and its object points land as above.
      {"its own extrusion (0, 0, -1)",
       {{{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}}},
       [](korvidan::Document& d, Entity e) { add(d, std::move(e)); },
       {0, 0, -1}},
  };
}

double distance_to_segment(Vector2 p, Vector2 a, Vector2 b) {
  const Vector2 d = b - a;
  const double len2 = korvidan::dot(d, d);
  const double t = len2 > 0 ? std::clamp(korvidan::dot(p - a, d) / len2, 0.0, 1.0) : 0.0;
  const Vector2 q = a + d * t;
  return std::hypot(p.x - q.x, p.y - q.y);
}

using Segments = std::vector<std::pair<Vector2, Vector2>>;

double distance_to(const Segments& segments, Vector2 p) {
  double best = std::numeric_limits<double>::infinity();
  for (const auto& [a, b] : segments) best = std::min(best, distance_to_segment(p, a, b));
  return best;
}

Segments segments_of(const std::vector<std::vector<Vector2>>& paths, bool closed) {
  Segments out;
  for (const std::vector<Vector2>& path : paths) {
    for (std::size_t i = 0; i + 1 < path.size(); ++i) out.push_back({path[i], path[i + 1]});
    if (closed && path.size() > 2) out.push_back({path.back(), path.front()});
  }
  return out;
}

// What the scene drew: its segments, or its fill rings.
Segments drawn_of(const CadTqDocument& scene) {
  Segments out;
  for (const CadTqSegment& s : scene.segments) out.push_back({{s.x1, s.y1}, {s.x2, s.y2}});
  std::vector<std::vector<Vector2>> rings(1);
  for (const CadTqPoint& p : scene.fill_points) {
    if (std::isnan(p.x)) {
      rings.emplace_back();
    } else {
      rings.back().push_back({p.x, p.y});
    }
  }
  const Segments filled = segments_of(rings, true);
  out.insert(out.end(), filled.begin(), filled.end());
  return out;
}

void expect_near(Vector2 got, Vector2 want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-9) << what;
  EXPECT_NEAR(got.y, want.y, 1e-9) << what;
}

TEST(PlacedBlocks, EveryPlanarKindLandsWhereItsPlacementPutsIt) {
  for (const Kind& kind : kinds()) {
    for (const Row& row : rows()) {
      if (row.normal.z < 0 && !kind.planar_in_xy) continue;  // no object plane of its own to turn over
      const std::string what = std::string(kind.name) + ", " + row.name;
      korvidan::Document doc;
      row.place(doc, kind.make(row.normal));
      const CadTqDocument scene = build_scene(doc, std::nullopt).scene;
      const Expected want = kind.expected();

      if (want.is_text) {
        ASSERT_EQ(scene.texts.size(), 1u) << what;
        const CadTqText& t = scene.texts[0];
        expect_near({t.x, t.y}, row.matrix.point(want.anchor), what + ": anchor");
        const testing::GlyphVectors g = testing::glyph_vectors(scene, t);
        expect_near({g.along_x, g.along_y}, row.matrix.direction(want.along), what + ": along the glyphs");
        expect_near({g.up_x, g.up_y}, row.matrix.direction(want.up), what + ": up the glyphs");
        continue;
      }
      std::vector<std::vector<Vector2>> paths;
      for (const std::vector<Vector3>& path : want.paths) {
        std::vector<Vector2>& mapped = paths.emplace_back();
        for (const Vector3& p : path) mapped.push_back(row.matrix.point(p));
      }
      const Segments expected = segments_of(paths, want.closed);
      const Segments drawn = drawn_of(scene);
      ASSERT_FALSE(drawn.empty()) << what;
      double far_drawn = 0;
      for (const auto& [a, b] : drawn)
        far_drawn = std::max({far_drawn, distance_to(expected, a), distance_to(expected, b)});
      double far_expected = 0;
      for (const auto& [a, b] : expected)
        far_expected = std::max({far_expected, distance_to(drawn, a), distance_to(drawn, b)});
      EXPECT_LT(far_drawn, kTolerance) << what << ": the drawing strays from the placed entity";
      EXPECT_LT(far_expected, kTolerance) << what << ": part of the placed entity is not drawn";
    }
  }
}

}  // namespace placed_block_test
}  // namespace orvane::preview
