// What a user sees of a placed block is the drawing: every drawable kind drawn through block
// references that mirror, scale unevenly, turn a plane over or tilt it, nest with a shear between
// them, or lay out arrays, inside scaled blocks too. Each row places one block entity; what the scene
// holds is compared with the entity's own geometry (sample points, text frames, widths) mapped by
// the product of the placements' matrices, written out by hand below (the points of a spline stored
// by its fit points taken from the curve through them).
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
constexpr int kCurveSamples = 64;

// An affine map of space as three rows of [x y z | t].
struct Mat34 {
  double m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

  // Where a point and a direction land seen from above.
  Vector2 point(Vector3 p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3]};
  }
  Vector2 direction(Vector3 v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z};
  }
};

// a after b.
Mat34 operator*(const Mat34& a, const Mat34& b) {
  Mat34 r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] =
          a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + (j == 3 ? a.m[i][3] : 0);
    }
  }
  return r;
}

// The map that takes the unit vectors to x, y and z and the origin to t.
Mat34 columns(Vector3 x, Vector3 y, Vector3 z, Vector3 t = {}) {
  return {{{x.x, y.x, z.x, t.x}, {x.y, y.y, z.y, t.y}, {x.z, y.z, z.z, t.z}}};
}

Mat34 turn(double a) {
  return columns({std::cos(a), std::sin(a), 0}, {-std::sin(a), std::cos(a), 0}, {0, 0, 1});
}

// The insertion matrix O T R S: the axes of the insert's normal (given by hand), its insertion
// point in them, its rotation and its three scales.
Mat34 insert_matrix(Vector3 at, Vector3 scales, double rotation, const Mat34& axes = {}) {
  return axes * columns({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, at) * turn(rotation) *
         columns({scales.x, 0, 0}, {0, scales.y, 0}, {0, 0, scales.z});
}

// The object axes of the normals the rows use, by the arbitrary-axis rule: (0, 0, -1) has x along
// world -x; (0.6, 0, 0.8) has x = Z x N normalised = (0, 1, 0) and y = N x (0, 1, 0) = (-0.8, 0, 0.6).
const Mat34 kBelowAxes = columns({-1, 0, 0}, {0, 1, 0}, {0, 0, -1});
const Mat34 kTiltedAxes = columns({0, 1, 0}, {-0.8, 0, 0.6}, {0.6, 0, 0.8});

// A path the entity draws, in block coordinates, with the width its segments have there.
struct ExpectedPath {
  std::vector<Vector3> points;
  double width = 0.0;
};

// A text run: its anchor, one text height along and up its glyphs (block vectors), its layout's
// anchors, and for an aligned or fit text the vector from its first point to its second.
struct ExpectedText {
  Vector3 anchor, along, up;
  double anchor_x = 0.0, anchor_y = 0.0;
  std::optional<Vector3> span;
};

struct Expected {
  std::vector<ExpectedPath> paths;
  bool closed = false;  // the paths are rings (a fill)
  std::vector<ExpectedText> texts;
};

// One kind of block entity: the entity (with the normal it is given) and its expected drawing for
// the normal (0, 0, 1).
struct Kind {
  const char* name;
  std::function<Entity(Vector3 normal)> make;
  Expected expected;
  bool planar_in_xy = true;  // stored in the object coordinates of a normal (0, 0, 1)
};

std::vector<Vector3> samples(double from, double to, const std::function<Vector3(double)>& at) {
  std::vector<Vector3> out;
  for (int i = 0; i <= kCurveSamples; ++i) out.push_back(at(from + (to - from) * i / kCurveSamples));
  return out;
}

// The arc from p to q whose bulge is b (the tangent of a quarter of its sweep, positive counter-
// clockwise): its centre lies left of the chord, |chord| / (2 tan(sweep / 2)) from its middle.
std::vector<Vector3> bulge_arc(Vector2 p, Vector2 q, double b) {
  const double sweep = 4 * std::atan(b);
  const Vector2 chord{q.x - p.x, q.y - p.y};
  const double length = std::hypot(chord.x, chord.y);
  const double r = length / (2 * std::sin(sweep / 2));
  const double d = length / (2 * std::tan(sweep / 2));
  const Vector2 c{(p.x + q.x) / 2 - chord.y / length * d, (p.y + q.y) / 2 + chord.x / length * d};
  const double start = std::atan2(p.y - c.y, p.x - c.x);
  return samples(0, 1, [&](double t) {
    return Vector3{c.x + std::fabs(r) * std::cos(start + sweep * t),
                   c.y + std::fabs(r) * std::sin(start + sweep * t), 0};
  });
}

korvidan::Hatch hatch_of(std::vector<korvidan::HatchEdge> edges, Vector3 normal) {
  korvidan::Hatch h;
  h.normal = normal;
  korvidan::HatchBoundaryPath path;
  path.edges = std::move(edges);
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

// A text's glyph vectors in its plane: one height along its baseline (width factor and the backward
// flag included) and one up its glyphs (slant and the upside-down flag included).
ExpectedText glyphs(Vector3 anchor, double height, double rotation, double width_factor = 1,
                    double oblique = 0, uint16_t flags = 0) {
  const Vector3 x{std::cos(rotation), std::sin(rotation), 0};
  const Vector3 y{-x.y, x.x, 0};
  const double backward = (flags & 2) != 0 ? -1 : 1;
  const double upside_down = (flags & 4) != 0 ? -1 : 1;
  ExpectedText t;
  t.anchor = anchor;
  t.along = x * (height * width_factor * backward);
  t.up = (x * std::tan(oblique) + y) * (height * upside_down);
  return t;
}

korvidan::Text text_record(const std::string& value, Vector3 at, double height, double rotation,
                           Vector3 normal) {
  korvidan::Text t;
  t.value = value;
  t.insertion_point = at;
  t.height = height;
  t.rotation = rotation;
  t.normal = normal;
  return t;
}

// An attribute reaches a scene through a block reference of its own (its block is empty here).
Entity attribute_holder(const korvidan::Attribute& a) {
  korvidan::Insert holder("EMPTY", {0, 0, 0});
  holder.attributes.push_back(a);
  return Entity(holder);
}

std::vector<Kind> kinds() {
  std::vector<Kind> out;
  auto add_kind = [&](const char* name, std::function<Entity(Vector3)> make, Expected e, bool planar = true) {
    out.push_back({name, std::move(make), std::move(e), planar});
  };
  auto path = [](std::vector<Vector3> points, double width = 0) {
    return ExpectedPath{std::move(points), width};
  };
  auto drawn = [](std::vector<ExpectedPath> paths) {
    Expected e;
    e.paths = std::move(paths);
    return e;
  };
  auto one_text = [](ExpectedText t) {
    Expected e;
    e.texts = {t};
    return e;
  };
  const double c5 = std::cos(0.5);
  const double s5 = std::sin(0.5);

  // Curves and areas.
  add_kind(
      "LINE with heights",
      [](Vector3) {
        korvidan::Line l;
        l.start = {0, 0, 0};
        l.end = {2, 1, 3};
        return Entity(l);
      },
      drawn({path({{0, 0, 0}, {2, 1, 3}})}), false);
  add_kind(
      "CIRCLE",
      [](Vector3 n) {
        korvidan::Circle c;
        c.center = {-3, -2, 0};
        c.radius = 1.5;
        c.normal = n;
        return Entity(c);
      },
      drawn({path(samples(0, 2 * kPi, [](double t) {
        return Vector3{-3 + 1.5 * std::cos(t), -2 + 1.5 * std::sin(t), 0};
      }))}));
  add_kind(
      "ARC",
      [](Vector3 n) {
        korvidan::Arc a;
        a.center = {-2, 1, 0};
        a.radius = 1;
        a.start_angle = 0;
        a.end_angle = kPi / 2;
        a.normal = n;
        return Entity(a);
      },
      drawn({path(samples(0, kPi / 2, [](double t) {
        return Vector3{-2 + std::cos(t), 1 + std::sin(t), 0};
      }))}));
  add_kind(
      "partial ELLIPSE",
      [](Vector3) {
        korvidan::Ellipse el;
        el.center = {1, -1, 0};
        el.major_axis = {2, 0, 0};
        el.ratio = 0.5;
        el.start_parameter = 0;
        el.end_parameter = kPi / 2;
        return Entity(el);
      },
      drawn({path(samples(0, kPi / 2,
                          [](double t) {
                            return Vector3{1 + 2 * std::cos(t), -1 + std::sin(t), 0};
                          }))}),
      false);
  add_kind(
      "SOLID",
      [](Vector3 n) {
        korvidan::Solid s({3, 1, 0}, {5, 1, 0}, {3, 2, 0}, {5, 2, 0});
        s.normal = n;
        return Entity(s);
      },
      drawn({path({{3, 1, 0}, {5, 1, 0}, {5, 2, 0}, {3, 2, 0}, {3, 1, 0}})}));
  add_kind(
      "TRACE",
      [](Vector3 n) {
        korvidan::Solid s({0, -3, 0}, {2, -3, 0}, {0, -2.5, 0}, {2, -2.5, 0});
        s.is_trace = true;
        s.normal = n;
        return Entity(s);
      },
      drawn({path({{0, -3, 0}, {2, -3, 0}, {2, -2.5, 0}, {0, -2.5, 0}, {0, -3, 0}})}));
  add_kind(
      "3DFACE with heights",
      [](Vector3) {
        return Entity(korvidan::Face3D({0, 5, 0}, {2, 5, 1}, {2, 6, 2}, {0, 6, 1}));
      },
      drawn({path({{0, 5, 0}, {2, 5, 1}, {2, 6, 2}, {0, 6, 1}, {0, 5, 0}})}), false);
  // Widths 0.4 (the constant width, for vertex widths of 0), 0.6 and 0.7; the middle segment bulges.
  add_kind(
      "LWPOLYLINE with bulges and widths",
      [](Vector3 n) {
        korvidan::LwPolyline p;
        p.normal = n;
        p.constant_width = 0.4;
        p.vertices = {
            {{0, 0}, 0, 0, 0, 0}, {{2, 0}, 0.5, 0.6, 0.6, 0}, {{3, 1}, 0, 0.7, 0.7, 0}, {{1, 2}, 0, 0, 0, 0}};
        return Entity(p);
      },
      drawn({path({{0, 0, 0}, {2, 0, 0}}, 0.4), path(bulge_arc({2, 0}, {3, 1}, 0.5), 0.6),
             path({{3, 1, 0}, {1, 2, 0}}, 0.7)}));
  // Default widths 0.2 and 0.6: every segment 0.4 wide; the first bulges clockwise.
  add_kind(
      "2D POLYLINE with a bulge and widths",
      [](Vector3 n) {
        korvidan::Polyline2D p;
        p.normal = n;
        p.default_start_width = 0.2;
        p.default_end_width = 0.6;
        p.vertices.push_back(korvidan::Polyline2DVertex{{0, -5, 0}, 0, 0, -0.4, 0, 0, 0});
        p.vertices.push_back(korvidan::Polyline2DVertex{{3, -5, 0}, 0, 0, 0, 0, 0, 0});
        p.vertices.push_back(korvidan::Polyline2DVertex{{3, -4, 0}, 0, 0, 0, 0, 0, 0});
        return Entity(p);
      },
      drawn({path(bulge_arc({0, -5}, {3, -5}, -0.4), 0.4), path({{3, -5, 0}, {3, -4, 0}}, 0.4)}));
  // In the plane x = 1: normal (1, 0, 0), whose object axes are (0, 1, 0) and (0, 0, 1), at
  // elevation 1, from (0, 0) to (2, 0) to (2, 1).
  add_kind(
      "2D POLYLINE on edge",
      [](Vector3) {
        korvidan::Polyline2D p;
        p.normal = {1, 0, 0};
        p.elevation = 1;
        for (const Vector2 v : {Vector2{0, 0}, Vector2{2, 0}, Vector2{2, 1}})
          p.vertices.emplace_back().location = {v.x, v.y, 1};
        return Entity(p);
      },
      drawn({path({{1, 0, 0}, {1, 2, 0}, {1, 2, 1}})}), false);
  // A quadratic Bezier: (1 - t)^2 P0 + 2 t (1 - t) P1 + t^2 P2.
  add_kind(
      "control-point SPLINE with heights",
      [](Vector3) {
        korvidan::Spline s;
        s.degree = 2;
        s.control_points = {{0, 3, 0}, {1, 5, 2}, {3, 3, 1}};
        s.knots = {0, 0, 0, 1, 1, 1};
        return Entity(s);
      },
      drawn({path(samples(0, 1,
                          [](double t) {
                            const double a = (1 - t) * (1 - t);
                            const double b = 2 * t * (1 - t);
                            const double c = t * t;
                            return Vector3{b * 1 + c * 3, a * 3 + b * 5 + c * 3, b * 2 + c * 1};
                          }))}),
      false);
  {
    // Stored by its fit points alone, unevenly spaced, with end tangents: the block's curve through
    // them, placed as a whole.
    const korvidan::Spline s = fit_point_spline();
    nurbs::FitPoints fit;
    fit.points = s.fit_points;
    fit.start_tangent = s.start_tangent;
    fit.end_tangent = s.end_tangent;
    const std::optional<nurbs::NurbsCurve> curve = nurbs::interpolate_fit_points(fit);
    Expected e;
    if (curve)
      e.paths = {path(samples(0, curve->knots().back(), [&](double t) { return curve->point_at(t); }))};
    add_kind(
        "fit-point SPLINE", [](Vector3) { return Entity(fit_point_spline()); }, e, false);
  }
  {
    korvidan::HatchEllipticArcEdge cap;
    cap.center = {0, 4};
    cap.major_axis = {2, 0};
    cap.minor_ratio = 0.5;
    cap.start_angle = 0.5;
    cap.end_angle = kPi - 0.5;
    const korvidan::HatchLineEdge chord{{-2 * c5, 4 + s5}, {2 * c5, 4 + s5}};
    Expected e;
    e.closed = true;
    e.paths = {path(samples(0.5, kPi - 0.5, [](double t) {
      return Vector3{2 * std::cos(t), 4 + std::sin(t), 0};
    }))};
    add_kind(
        "elliptic hatch edge",
        [=](Vector3 n) {
          return Entity(hatch_of({cap, chord}, n));
        },
        e);
  }
  {
    korvidan::HatchCircularArcEdge cap;
    cap.center = {4, 4};
    cap.radius = 1;
    cap.start_angle = 0.5;
    cap.end_angle = kPi - 0.5;
    const korvidan::HatchLineEdge chord{{4 - c5, 4 + s5}, {4 + c5, 4 + s5}};
    Expected e;
    e.closed = true;
    e.paths = {path(samples(0.5, kPi - 0.5, [](double t) {
      return Vector3{4 + std::cos(t), 4 + std::sin(t), 0};
    }))};
    add_kind(
        "circular hatch edge",
        [=](Vector3 n) {
          return Entity(hatch_of({cap, chord}, n));
        },
        e);
  }
  {
    korvidan::HatchPolylineEdge outline;
    outline.closed = true;
    outline.vertices = {{5, 0, 0}, {7, 0, 0.6}, {7, 2, 0}, {5, 2, 0}};
    std::vector<Vector3> ring = {{5, 0, 0}};
    for (const Vector3& p : bulge_arc({7, 0}, {7, 2}, 0.6)) ring.push_back(p);
    ring.push_back({5, 2, 0});
    Expected e;
    e.closed = true;
    e.paths = {path(ring)};
    add_kind(
        "polyline hatch boundary with a bulge", [=](Vector3 n) { return Entity(hatch_of({outline}, n)); }, e);
  }

  // Texts. TEXT and ATTRIB points lie in the plane of their normal; MTEXT points are world points.
  add_kind(
      "TEXT",
      [](Vector3 n) {
        return Entity(text_record("Ab", {1, 2, 0}, 2, 0, n));
      },
      one_text(glyphs({1, 2, 0}, 2, 0)));
  {
    ExpectedText t = glyphs({4, -1, 0}, 1, 0.2);
    t.anchor_x = 0.5;
    add_kind(
        "TEXT centred",
        [](Vector3 n) {
          korvidan::Text r = text_record("Centre", {0, 0, 0}, 1, 0.2, n);
          r.horizontal_alignment = 1;
          r.alignment_point = Vector3{4, -1, 0};
          return Entity(r);
        },
        one_text(t));
  }
  {
    ExpectedText t = glyphs({6, 1, 0}, 1.5, 0);
    t.anchor_x = 1;
    t.anchor_y = 1;
    add_kind(
        "TEXT right and top",
        [](Vector3 n) {
          korvidan::Text r = text_record("Right", {9, 9, 0}, 1.5, 0, n);
          r.horizontal_alignment = 2;
          r.vertical_alignment = 3;
          r.alignment_point = Vector3{6, 1, 0};
          return Entity(r);
        },
        one_text(t));
  }
  {
    ExpectedText t = glyphs({-2, -4, 0}, 1, -0.3);
    t.anchor_x = 0.5;
    t.anchor_y = 0.5;
    add_kind(
        "TEXT middle",
        [](Vector3 n) {
          korvidan::Text r = text_record("Mid", {0, 0, 0}, 1, -0.3, n);
          r.horizontal_alignment = 4;
          r.alignment_point = Vector3{-2, -4, 0};
          return Entity(r);
        },
        one_text(t));
  }
  for (const uint8_t hz : {3, 5}) {
    // From (1, -3) to (6, -1): turned by the points, not by the rotation field.
    ExpectedText t = glyphs({1, -3, 0}, 1, std::atan2(2, 5));
    t.span = Vector3{5, 2, 0};
    add_kind(
        hz == 3 ? "TEXT aligned" : "TEXT fit",
        [hz](Vector3 n) {
          korvidan::Text r = text_record("Spanned", {1, -3, 0}, 1, 1.0, n);
          r.horizontal_alignment = hz;
          r.alignment_point = Vector3{6, -1, 0};
          return Entity(r);
        },
        one_text(t));
  }
  for (const uint16_t flags : {2, 4}) {
    add_kind(
        flags == 2 ? "TEXT backward" : "TEXT upside down",
        [flags](Vector3 n) {
          korvidan::Text r = text_record("Flag", {2, 6, 0}, 1, 0.4, n);
          r.generation_flags = flags;
          return Entity(r);
        },
        one_text(glyphs({2, 6, 0}, 1, 0.4, 1, 0, flags)));
  }
  add_kind(
      "TEXT slanted and narrowed",
      [](Vector3 n) {
        korvidan::Text r = text_record("Slant", {-1, -6, 0}, 1.2, -0.5, n);
        r.width_factor = 0.8;
        r.oblique_angle = 0.3;
        return Entity(r);
      },
      one_text(glyphs({-1, -6, 0}, 1.2, -0.5, 0.8, 0.3)));
  add_kind(
      "ATTRIB",
      [](Vector3 n) {
        korvidan::Attribute a("TAG", "Cd");
        a.insertion_point = {-1, 1, 0};
        a.height = 1.5;
        a.rotation = 0.5;
        a.normal = n;
        return attribute_holder(a);
      },
      one_text(glyphs({-1, 1, 0}, 1.5, 0.5)));
  {
    // Centred, its writer storing both points equal: centred on them, not starting there.
    ExpectedText t = glyphs({2, 2, 0}, 1, 0);
    t.anchor_x = 0.5;
    add_kind(
        "ATTRIB centred",
        [](Vector3 n) {
          korvidan::Attribute a("TAG", "Centred");
          a.height = 1;
          a.insertion_point = {2, 2, 0};
          a.alignment_point = {2, 2, 0};
          a.horizontal_alignment = 1;
          a.normal = n;
          return attribute_holder(a);
        },
        one_text(t));
  }
  {
    ExpectedText t = glyphs({5, 1, 0}, 1, 0.1);
    t.anchor_x = 1;
    add_kind(
        "ATTRIB right",
        [](Vector3 n) {
          korvidan::Attribute a("TAG", "Right");
          a.height = 1;
          a.insertion_point = {0, 0, 0};
          a.alignment_point = {5, 1, 0};
          a.horizontal_alignment = 2;
          a.rotation = 0.1;
          a.normal = n;
          return attribute_holder(a);
        },
        one_text(t));
  }
  {
    // Its points 44.5 degrees apart; the rotation field says 35.
    const double angle = 44.5 * kPi / 180;
    const Vector3 d{5 * std::cos(angle), 5 * std::sin(angle), 0};
    ExpectedText t = glyphs({1, 1, 0}, 1, angle);
    t.span = d;
    add_kind(
        "ATTRIB aligned",
        [d](Vector3 n) {
          korvidan::Attribute a("TAG", "Aligned");
          a.height = 1;
          a.insertion_point = {1, 1, 0};
          a.alignment_point = Vector3{1, 1, 0} + d;
          a.horizontal_alignment = 3;
          a.rotation = 35 * kPi / 180;
          a.normal = n;
          return attribute_holder(a);
        },
        one_text(t));
  }
  {
    // Top left: the first baseline one height below the insertion point, the second a pitch of
    // 5/3 heights below it, both down the text's own up axis.
    const double r = 0.25;
    const Vector3 up{-std::sin(r), std::cos(r), 0};
    Expected e;
    e.texts = {glyphs(Vector3{1, 1, 0} + up * -1.0, 1, r),
               glyphs(Vector3{1, 1, 0} + up * (-1.0 - 5.0 / 3), 1, r)};
    add_kind(
        "MTEXT top left, two lines",
        [r](Vector3) {
          korvidan::MText m;
          m.contents = "Ab\\PCd";
          m.insertion_point = {1, 1, 0};
          m.height = 1;
          m.rotation = r;
          return Entity(m);
        },
        e, false);
  }
  {
    // Middle centre: the line's middle through the insertion point, its baseline half a height below.
    const double r = 0.3;
    const Vector3 up{-std::sin(r), std::cos(r), 0};
    ExpectedText t = glyphs(Vector3{-2, 3, 0} + up * -0.6, 1.2, r);
    t.anchor_x = 0.5;
    add_kind(
        "MTEXT middle centre",
        [r](Vector3) {
          korvidan::MText m;
          m.contents = "Mc";
          m.insertion_point = {-2, 3, 0};
          m.height = 1.2;
          m.rotation = r;
          m.attachment_point = 5;
          return Entity(m);
        },
        one_text(t), false);
  }
  return out;
}

// How a row places the block entity: into a document, given the entity made for the row; the
// matrices of the cells it is drawn in, in the order they are drawn.
struct Row {
  const char* name;
  std::vector<Mat34> cells;
  std::function<void(korvidan::Document&, Entity)> place;
  Vector3 normal{0, 0, 1};  // the normal the entity is made with
};

korvidan::Insert reference(const std::string& block, Vector3 at, double sx, double sy, double rotation = 0,
                           double sz = 1) {
  korvidan::Insert i(block, at);
  i.x_scale = sx;
  i.y_scale = sy;
  i.z_scale = sz;
  i.rotation = rotation;
  return i;
}

// An array of the insert's block: the spacings run along its own axes, turned by its rotation and
// not scaled.
korvidan::Insert array(korvidan::Insert i, uint16_t columns, uint16_t rows, double column_spacing,
                       double row_spacing) {
  i.is_minsert = true;
  i.column_count = columns;
  i.row_count = rows;
  i.column_spacing = column_spacing;
  i.row_spacing = row_spacing;
  return i;
}

std::vector<Mat34> array_cells(const Mat34& outer, Vector3 at, Vector3 scales, double rotation, int columns,
                               int rows, double column_spacing, double row_spacing) {
  std::vector<Mat34> cells;
  const Mat34 r = turn(rotation);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const Vector2 offset = r.direction({column * column_spacing, row * row_spacing, 0});
      cells.push_back(outer * insert_matrix(at + Vector3{offset.x, offset.y, 0}, scales, rotation));
    }
  }
  return cells;
}

// The entity as block "B", placed by `outer`.
void in_block(korvidan::Document& doc, Entity e, const korvidan::Insert& outer) {
  add(doc, std::move(e), add_block(doc, "B"));
  add(doc, Entity(outer));
}

// The entity as block "B", placed in block "P" by `inner`, "P" placed by `outer`.
void nested(korvidan::Document& doc, Entity e, const korvidan::Insert& inner, const korvidan::Insert& outer) {
  add(doc, std::move(e), add_block(doc, "B"));
  add(doc, Entity(inner), add_block(doc, "P"));
  add(doc, Entity(outer));
}

std::vector<Row> rows() {
  const double d = kPi / 180;
  korvidan::Insert below = reference("B", {3, 1, 0}, 1, 1);
  below.normal = {0, 0, -1};
  korvidan::Insert tilted = reference("B", {1, 2, 0}, 1.5, 1.5, 20 * d, 1.5);
  tilted.normal = {0.6, 0, 0.8};
  const korvidan::Insert mirrored_array = array(reference("B", {1, 2, 0}, -1, 1, 10 * d), 2, 2, 6, 4);
  return {
      {"mirror in x",
       {insert_matrix({5, 3, 0}, {-1, 1, 1}, 0)},
       [](korvidan::Document& doc, Entity e) {
         in_block(doc, std::move(e), reference("B", {5, 3, 0}, -1, 1));
       }},
      {"mirror in y with a rotation of 30 degrees",
       {insert_matrix({-4, 2, 0}, {1, -1, 1}, 30 * d)},
       [d](korvidan::Document& doc, Entity e) {
         in_block(doc, std::move(e), reference("B", {-4, 2, 0}, 1, -1, 30 * d));
       }},
      {"scales (2, 0.5)",
       {insert_matrix({1, 1, 0}, {2, 0.5, 1}, 0)},
       [](korvidan::Document& doc, Entity e) {
         in_block(doc, std::move(e), reference("B", {1, 1, 0}, 2, 0.5));
       }},
      {"scales (1, 2)",
       {insert_matrix({-2, 0, 0}, {1, 2, 1}, 0)},
       [](korvidan::Document& doc, Entity e) {
         in_block(doc, std::move(e), reference("B", {-2, 0, 0}, 1, 2));
       }},
      {"scales (-3, 1.5) turned 120 degrees",
       {insert_matrix({2, -1, 0}, {-3, 1.5, 1}, 120 * d)},
       [d](korvidan::Document& doc, Entity e) {
         in_block(doc, std::move(e), reference("B", {2, -1, 0}, -3, 1.5, 120 * d));
       }},
      {"extrusion (0, 0, -1)",
       {insert_matrix({3, 1, 0}, {1, 1, 1}, 0, kBelowAxes)},
       [below](korvidan::Document& doc, Entity e) { in_block(doc, std::move(e), below); }},
      {"extrusion (0.6, 0, 0.8), scale 1.5, turned 20 degrees",
       {insert_matrix({1, 2, 0}, {1.5, 1.5, 1.5}, 20 * d, kTiltedAxes)},
       [tilted](korvidan::Document& doc, Entity e) { in_block(doc, std::move(e), tilted); }},
      {"an even negative scale -1.4",
       {insert_matrix({3, 3, 0}, {-1.4, -1.4, -1.4}, 0)},
       [](korvidan::Document& doc, Entity e) {
         in_block(doc, std::move(e), reference("B", {3, 3, 0}, -1.4, -1.4, 0, -1.4));
       }},
      // The shear of the fault report: a child turned by 15 degrees in a parent scaled (2, 0.7) and
      // turned by 30.
      {"a turned child in an unevenly scaled parent",
       {insert_matrix({0, 0, 0}, {2, 0.7, 1}, 30 * d) * insert_matrix({0, 0, 0}, {1, 1, 1}, 15 * d)},
       [d](korvidan::Document& doc, Entity e) {
         nested(doc, std::move(e), reference("B", {0, 0, 0}, 1, 1, 15 * d),
                reference("P", {0, 0, 0}, 2, 0.7, 30 * d));
       }},
      {"a mirrored child in a turned and scaled parent",
       {insert_matrix({4, -2, 0}, {1.2, 1.2, 1}, 40 * d) * insert_matrix({1, 1, 0}, {-1, 1, 1}, 0)},
       [d](korvidan::Document& doc, Entity e) {
         nested(doc, std::move(e), reference("B", {1, 1, 0}, -1, 1),
                reference("P", {4, -2, 0}, 1.2, 1.2, 40 * d));
       }},
      {"a mirrored MINSERT", array_cells({}, {1, 2, 0}, {-1, 1, 1}, 10 * d, 2, 2, 6, 4),
       [mirrored_array](korvidan::Document& doc, Entity e) { in_block(doc, std::move(e), mirrored_array); }},
      // The spacing of the array runs in the parent's block, so the parent's scale stretches it.
      {"a MINSERT in a mirrored and scaled parent",
       array_cells(insert_matrix({2, 1, 0}, {-1.5, 1.5, 1}, 20 * d), {0, 0, 0}, {1, 1, 1}, 0, 3, 1, 5, 0),
       [d](korvidan::Document& doc, Entity e) {
         nested(doc, std::move(e), array(reference("B", {0, 0, 0}, 1, 1), 3, 1, 5, 0),
                reference("P", {2, 1, 0}, -1.5, 1.5, 20 * d));
       }},
      // Block "B" placed in block "N" at (2, 1) turned by 90 degrees and scaled by 1.5, "N" placed at
      // (10, 0) mirrored in x.
      {"nested mirrored insert",
       {insert_matrix({10, 0, 0}, {-1, 1, 1}, 0) * insert_matrix({2, 1, 0}, {1.5, 1.5, 1.5}, kPi / 2)},
       [](korvidan::Document& doc, Entity e) {
         add(doc, std::move(e), add_block(doc, "B"));
         add(doc, Entity(reference("B", {2, 1, 0}, 1.5, 1.5, kPi / 2, 1.5)), add_block(doc, "N"));
         add(doc, Entity(reference("N", {10, 0, 0}, -1, 1)));
       }},
      // No block: the entity's own normal is (0, 0, -1), and its object points land as above.
      {"its own extrusion (0, 0, -1)",
       {kBelowAxes},
       [](korvidan::Document& doc, Entity e) { add(doc, std::move(e)); },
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

struct Piece {
  Vector2 a, b;
  double width = 0.0;
};
using Pieces = std::vector<Piece>;

double distance_to(const Pieces& pieces, Vector2 p, const Piece** nearest = nullptr) {
  double best = std::numeric_limits<double>::infinity();
  for (const Piece& s : pieces) {
    const double d = distance_to_segment(p, s.a, s.b);
    if (d < best) {
      best = d;
      if (nearest != nullptr) *nearest = &s;
    }
  }
  return best;
}

// What the scene drew: its segments, or its fill rings.
Pieces drawn_of(const CadTqDocument& scene) {
  Pieces out;
  for (const CadTqSegment& s : scene.segments) out.push_back({{s.x1, s.y1}, {s.x2, s.y2}, s.width});
  std::vector<std::vector<Vector2>> rings(1);
  for (const CadTqPoint& p : scene.fill_points) {
    if (std::isnan(p.x)) {
      rings.emplace_back();
    } else {
      rings.back().push_back({p.x, p.y});
    }
  }
  for (const std::vector<Vector2>& ring : rings) {
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) out.push_back({ring[i], ring[i + 1]});
    if (ring.size() > 2) out.push_back({ring.back(), ring.front()});
  }
  return out;
}

// How a width across a segment of the scene running along `drawn` scales under the map of the
// block's plane, whose columns are the images of block x and y: |det| |d| / |drawn|, d the block
// direction that the map takes to `drawn`.
double width_scale(const Mat34& cell, Vector2 drawn) {
  const Vector2 x = cell.direction({1, 0, 0});
  const Vector2 y = cell.direction({0, 1, 0});
  const double det = x.x * y.y - x.y * y.x;
  const Vector2 d{(y.y * drawn.x - y.x * drawn.y) / det, (-x.y * drawn.x + x.x * drawn.y) / det};
  return std::fabs(det) * std::hypot(d.x, d.y) / std::hypot(drawn.x, drawn.y);
}

void expect_near(Vector2 got, Vector2 want, double tolerance, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
}

Vector2 unit(Vector2 v) {
  const double length = std::hypot(v.x, v.y);
  return {v.x / length, v.y / length};
}

// A run against its expected frame, to a hundredth of its height: where it stands, its glyph axes
// (what the painter draws from its height, rotation and layout) and its anchors. An aligned or fit
// run is stretched to its span by the painter: its glyphs must read from the first point towards
// the second; of an aligned one, whose height the painter fits, only the direction up its glyphs.
void check_text(const CadTqDocument& scene, const CadTqText& run, const ExpectedText& want, const Mat34& cell,
                const std::string& what) {
  const Vector2 up = cell.direction(want.up);
  const double tolerance = 0.01 * std::hypot(up.x, up.y);
  expect_near({run.x, run.y}, cell.point(want.anchor), tolerance, what + ": anchor");
  WebTextLayout layout;
  if (const auto found = scene.text_layouts.find(run.text_start); found != scene.text_layouts.end())
    layout = found->second;
  EXPECT_EQ(layout.anchor_x, want.anchor_x) << what;
  EXPECT_EQ(layout.anchor_y, want.anchor_y) << what;
  const testing::GlyphVectors g = testing::glyph_vectors(scene, run);
  if (!want.span) {
    expect_near({g.along_x, g.along_y}, cell.direction(want.along), tolerance, what + ": along the glyphs");
    expect_near({g.up_x, g.up_y}, up, tolerance, what + ": up the glyphs");
    return;
  }
  const Vector2 span = cell.direction(*want.span);
  const auto found = scene.text_spans.find(run.text_start);
  ASSERT_NE(found, scene.text_spans.end()) << what;
  EXPECT_NEAR(found->second.length, std::hypot(span.x, span.y), tolerance) << what << ": span";
  expect_near(unit({g.along_x, g.along_y}), unit(span), 0.01, what + ": along the span");
  if (found->second.scales_height) {
    expect_near(unit({g.up_x, g.up_y}), unit(up), 0.01, what + ": up the glyphs");
  } else {
    expect_near({g.up_x, g.up_y}, up, tolerance, what + ": up the glyphs");
  }
}

TEST(PlacedBlocks, EveryKindLandsWhereItsPlacementsPutIt) {
  for (const Kind& kind : kinds()) {
    for (const Row& row : rows()) {
      if (row.normal.z < 0 && !kind.planar_in_xy) continue;  // no object plane of its own to turn over
      const std::string what = std::string(kind.name) + ", " + row.name;
      korvidan::Document doc;
      row.place(doc, kind.make(row.normal));
      const CadTqDocument scene = build_scene(doc, std::nullopt).scene;
      const Expected& want = kind.expected;

      ASSERT_EQ(scene.texts.size(), want.texts.size() * row.cells.size()) << what;
      for (std::size_t c = 0; c < row.cells.size(); ++c) {
        for (std::size_t i = 0; i < want.texts.size(); ++i) {
          check_text(scene, scene.texts[c * want.texts.size() + i], want.texts[i], row.cells[c],
                     what + ", cell " + std::to_string(c) + ", run " + std::to_string(i));
        }
      }
      if (want.paths.empty()) continue;

      // The placed entity, cell by cell; a drawn piece must lie on it and take the width its path
      // has across it, and every part of it must be drawn, to a hundredth of its size.
      Pieces expected;
      std::vector<const Mat34*> cell_of;
      double size = 0;
      for (const Mat34& cell : row.cells) {
        SceneBox box;
        for (const ExpectedPath& p : want.paths) {
          std::vector<Vector2> mapped;
          for (const Vector3& q : p.points) {
            mapped.push_back(cell.point(q));
            box.widen(mapped.back().x, mapped.back().y);
          }
          for (std::size_t i = 0; i + 1 < mapped.size(); ++i) {
            expected.push_back({mapped[i], mapped[i + 1], p.width});
            cell_of.push_back(&cell);
          }
          if (want.closed && mapped.size() > 2) {
            expected.push_back({mapped.back(), mapped.front(), p.width});
            cell_of.push_back(&cell);
          }
        }
        size = std::max(size, std::hypot(box.max_x - box.min_x, box.max_y - box.min_y));
      }
      const double tolerance = 0.01 * size;
      const Pieces drawn = drawn_of(scene);
      ASSERT_FALSE(drawn.empty()) << what;
      double far_drawn = 0;
      for (const Piece& s : drawn) {
        far_drawn = std::max({far_drawn, distance_to(expected, s.a), distance_to(expected, s.b)});
        const Piece* on = nullptr;
        distance_to(expected, (s.a + s.b) * 0.5, &on);
        const Vector2 along = s.b - s.a;
        if (on == nullptr || !(std::hypot(along.x, along.y) > 0)) continue;
        const double width =
            on->width * width_scale(*cell_of[static_cast<std::size_t>(on - expected.data())], along);
        EXPECT_NEAR(s.width, width, 0.01 * width) << what << ": the width across a piece";
      }
      double far_expected = 0;
      for (const Piece& s : expected)
        far_expected = std::max({far_expected, distance_to(drawn, s.a), distance_to(drawn, s.b)});
      EXPECT_LT(far_drawn, tolerance) << what << ": the drawing strays from the placed entity";
      EXPECT_LT(far_expected, tolerance) << what << ": part of the placed entity is not drawn";
    }
  }
}

}  // namespace placed_block_test
}  // namespace orvane::preview
