// The law of the geometry operations, held to the preview: what the preview draws of the result of an
// operation is the map applied to what it drew of the entity before, and what it draws of a block
// reference is what it draws of the reference's explosion.
//
// One table: every entity kind (with the variants the faults were found in), every map of a fixed
// set and five planes. The verdict is the preview's own scene (geometry_law_scene.h compares two).
// The scene is seen from above, so a map that moves points by their height cannot be applied to the
// scene before: there the entity is drawn through the map instead, as the entity of a block placed
// by references that multiply into the map, and the preview's drawing of it is the oracle. Maps that
// a scene shows as a map of its own plane are applied to the scene before directly.
//
// Where a record cannot hold the image of a map (docs/geometry-limits.md), the row of that table says
// what the record keeps, worked out here from the matrix; the drawing of that record is then the
// oracle, and the points the record holds are still drawn where the map puts them.
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/document.h"
#include "korvidan/document/insert_explode.h"
#include "korvidan/entities/entity.h"
#include "korvidan/entities/entity_ops.h"
#include "korvidan/geometry/entity_matrices.h"
#include "korvidan/io/dxf/reader/section_reader/mtext.h"
#include "korvidan/tests/geometry/law_maps.h"
#include "preview/scene_builder.h"
#include "preview/tests/geometry_law_scene.h"
#include "preview/tests/scene_fixture.h"
#include "preview/tests/test_support.h"
#include "testing/dxf_builder.h"
#include "testing/dxf_record_body.h"

// Inside the support header's namespace, whose helpers it uses.
namespace orvane::preview::geometry_law_scene {
namespace geometry_law_scene_test {

using korvidan::Document;
using korvidan::Entity;
using korvidan::EntityKind;
using korvidan::Vector2;

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180;

Matrix4 times(const Matrix4& a, const Matrix4& b) {
  return korvidan::matrix4_multiply(a, b);
}

using korvidan::testing::law_maps;
using korvidan::testing::LawMap;

struct Plane {
  const char* name;
  Vector3 normal;
};

constexpr Plane kPlanes[] = {
    {"the world's plane", {0, 0, 1}},
    {"a tilted plane", {1.0 / 3, -2.0 / 3, 2.0 / 3}},
    {"the plane seen from below", {0, 0, -1}},
    {"a zero normal", {0, 0, 0}},
    {"the plane x = 0, seen on edge", {1, 0, 0}},
};

// MTEXT, whose x axis each plane gives by its own arbitrary axis, is held to the law in two more.
constexpr Plane kMTextPlanes[] = {
    {"a plane tilted about y", {0.6, 0, 0.8}},
    {"a plane tilted about x and y", {-0.48, 0.6, 0.64}},
};

// The plane an entity of that normal is drawn in: a zero normal stands for the world's.
Frame drawn_frame_of(Vector3 normal) {
  return frame_of(dot(normal, normal) > 0 ? normal : Vector3{0, 0, 1});
}

// One entity, and the world points its record holds (drawn points wherever a map puts them).
struct Sample {
  Entity entity;
  std::vector<Vector3> held;
};

// A kind of the table: how its entity is made in a plane (adding what it needs to the document, such
// as the block a reference names), and, where its record cannot hold a map, the condition of its row
// of docs/geometry-limits.md and the record that row says the result keeps.
struct Kind {
  std::string name;
  std::function<Sample(Document&, Vector3 normal)> make;
  std::function<bool(const Matrix4&, Vector3 normal)> cannot_hold;
  std::function<Entity(const Entity& before, const Entity& after, const Matrix4&)> kept;
  bool straight = false;  // drawn with straight lines only
  // Drawn as text runs alone: nothing where its plane is seen on edge from above, the limit of the
  // ever thinner texts of the planes nearby; it then holds no drawn point.
  bool text = false;
  // What the record cannot hold under `transform` alone, the explosion of a reference holds (it
  // reads the document).
  bool explosion_holds = false;
};

// --- What the limits table says a record keeps, worked out from the matrix -----------------------

// The cofactors of the 3x3 part times v: the normal of the image of a plane, times its area factor.
Vector3 cofactor(const Matrix4& m, Vector3 v) {
  const Vector3 c0 = linear(m, {1, 0, 0}), c1 = linear(m, {0, 1, 0}), c2 = linear(m, {0, 0, 1});
  // The cross products of the columns are the columns of the cofactor matrix (det3 times the
  // inverse transpose).
  const Vector3 r0 = cross(c1, c2), r1 = cross(c2, c0), r2 = cross(c0, c1);
  return {r0.x * v.x + r1.x * v.y + r2.x * v.z, r0.y * v.x + r1.y * v.y + r2.y * v.z,
          r0.z * v.x + r1.z * v.y + r2.z * v.z};
}

double det3(const Matrix4& m) {
  return dot(cross(linear(m, {1, 0, 0}), linear(m, {0, 1, 0})), linear(m, {0, 0, 1}));
}

// Whether the map keeps the shapes of the plane of `normal`: the images of its two axes of one
// length and at right angles.
bool keeps_shapes(const Matrix4& m, Vector3 normal) {
  const Frame f = drawn_frame_of(normal);
  const Vector3 u = linear(m, f.x), v = linear(m, f.y);
  const double su = std::sqrt(dot(u, u)), sv = std::sqrt(dot(v, v));
  return std::fabs(su - sv) <= 1e-10 * std::max(su, sv) && std::fabs(dot(u, v)) <= 1e-10 * su * sv;
}

// The plane of `normal` after the map: the normal of its image (on the side of the image of the
// normal), the frame of that, and the factor of its areas.
struct PlaneImage {
  Vector3 normal;
  Frame frame;
  double area = 1;
};

PlaneImage plane_image(const Matrix4& m, Vector3 normal) {
  const Vector3 c = cofactor(m, drawn_frame_of(normal).n);
  const Vector3 n = unit(det3(m) < 0 ? c * -1 : c);
  return {n, frame_of(n), std::sqrt(dot(c, c))};
}

// A polyline of a plane: each vertex where the map puts it, measured in the plane's image; its
// bulges keep their size (turned over by a mirror) and its widths follow the scale of the plane.
struct PlanePolylineImage {
  PlaneImage plane;
  double elevation = 0;
  double width_scale = 1;
  bool mirrored = false;
  std::function<Vector2(Vector2)> point;
};

PlanePolylineImage polyline_image(const Matrix4& m, Vector3 normal, double elevation) {
  PlanePolylineImage out;
  out.plane = plane_image(m, normal);
  const Frame before = drawn_frame_of(normal);
  const Frame after = out.plane.frame;
  out.elevation = dot(m.transform_point(before.world({0, 0, elevation})), after.n);
  out.width_scale = std::sqrt(out.plane.area);
  out.mirrored = det3(m) < 0;
  out.point = [=](Vector2 p) {
    const Vector3 q = m.transform_point(before.world({p.x, p.y, elevation}));
    return Vector2{dot(q, after.x), dot(q, after.y)};
  };
  return out;
}

// The x axis of an MTEXT in its plane: the direction of the plane seen from above at its rotation
// (in a plane seen on edge, the angle from the plane's x axis).
Vector3 mtext_axis(Vector3 normal, double rotation) {
  const Vector3 n = drawn_frame_of(normal).n;
  const double c = std::cos(rotation), s = std::sin(rotation);
  if (std::fabs(n.z) > 1e-12) return unit({c, s, -(n.x * c + n.y * s) / n.z});
  const Frame f = frame_of(n);
  return f.x * c + f.y * s;
}

// An MTEXT under a map that does not keep the shapes of its plane: its insertion point and the
// direction of its x axis where the map puts them, the normal that of the images of its x and up
// axes, the height following the up axis and the width the x axis.
korvidan::MText kept_mtext(korvidan::MText r, const Matrix4& m) {
  const Vector3 x = mtext_axis(r.normal, r.rotation);
  const Vector3 up = cross(drawn_frame_of(r.normal).n, x);
  const Vector3 x2 = linear(m, x), up2 = linear(m, up);
  const Vector3 n2 = unit(cross(x2, up2));
  r.insertion_point = m.transform_point(r.insertion_point);
  r.height *= std::sqrt(dot(up2, up2));
  r.rect_width *= std::sqrt(dot(x2, x2));
  r.normal = n2;
  const Vector3 ux = unit(x2);
  r.rotation = std::fabs(n2.z) > 1e-12 ? std::atan2(ux.y, ux.x)
                                       : std::atan2(dot(ux, frame_of(n2).y), dot(ux, frame_of(n2).x));
  return r;
}

// --- The kinds --------------------------------------------------------------------------------

Vector3 arc_point(const Frame& f, Vector3 c, double r, double a) {
  return f.world({c.x + r * std::cos(a), c.y + r * std::sin(a), c.z});
}

korvidan::Arc arc_of(Vector3 normal, double start, double end) {
  korvidan::Arc a;
  a.center = {1, 2, 0.5};
  a.radius = 1.5;
  a.start_angle = start;
  a.end_angle = end;
  a.normal = normal;
  return a;
}

Sample arc_sample(Vector3 normal, double start, double end) {
  const korvidan::Arc a = arc_of(normal, start, end);
  const Frame f = drawn_frame_of(normal);
  return {Entity(a), {arc_point(f, a.center, a.radius, start), arc_point(f, a.center, a.radius, end)}};
}

korvidan::Text text_record(Vector3 normal, uint8_t horizontal, uint8_t vertical) {
  korvidan::Text t;
  t.value = "Abc";
  t.insertion_point = {1, 2, 0.7};
  t.alignment_point = Vector3{3.5, 2.8, 0.7};
  t.height = 0.8;
  t.rotation = std::atan2(0.8, 2.5);
  t.width_factor = 0.9;
  t.oblique_angle = 0.2;
  t.normal = normal;
  t.horizontal_alignment = horizontal;
  t.vertical_alignment = vertical;
  return t;
}

korvidan::Attribute attribute_record(Vector3 normal, uint8_t horizontal) {
  korvidan::Attribute a("TAG", "Value");
  a.insertion_point = {2, 1, 0.7};
  a.alignment_point = {4, 2, 0.7};
  a.height = 0.5;
  a.rotation = std::atan2(1, 2);
  a.oblique_angle = -0.15;
  a.normal = normal;
  a.horizontal_alignment = horizontal;
  return a;
}

// An attribute reaches the scene through the reference that holds it (its block is missing: only
// the attribute is drawn).
Entity holder(std::vector<korvidan::Attribute> attributes) {
  korvidan::Insert i("NO BLOCK", {0, 0, 0});
  i.attributes = std::move(attributes);
  return Entity(i);
}

korvidan::MText mtext_record(Vector3 normal) {
  const Frame f = drawn_frame_of(normal);
  korvidan::MText t;
  t.contents = "Ab\\PCd\\P\\PE";
  t.insertion_point = f.world({1, 2, 0.7});
  t.height = 0.5;
  t.rect_width = 4;
  t.rotation = 0.6;
  t.attachment_point = 5;
  t.normal = normal;
  return t;
}

// An MTEXT as a DXF file gives it, turned by group 50 alone, or by neither 50 nor a direction.
korvidan::MText mtext_turned_by_angle(Vector3 normal, std::optional<double> degrees) {
  const Frame f = drawn_frame_of(normal);
  const Vector3 p = f.world({1, 2, 0.7});
  orvane::testing::DxfBuilder body;
  body.add_point(10, p.x, p.y, p.z).add_real(40, 0.5);
  if (degrees) body.add_real(50, *degrees);
  body.add_int(71, 4).add(1, "One\\PTwo").add_point(210, normal.x, normal.y, normal.z);
  return orvane::testing::read_body(body, [](korvidan::DxfCodeReader& r) { return korvidan::read_mtext(r); });
}

korvidan::Hatch hatch_in(Vector3 normal, std::vector<korvidan::HatchEdge> edges) {
  korvidan::Hatch h;
  h.normal = normal;
  h.elevation = 0.7;
  korvidan::HatchBoundaryPath path;
  path.edges = std::move(edges);
  h.boundary_paths.push_back(path);
  return h;
}

// The block a reference of the table names: a line along the block's x axis, a circle and a text.
void add_content_block(Document& doc) {
  if (doc.block_record("CONTENT") != nullptr) return;
  const korvidan::Handle b = testing::add_block(doc, "CONTENT");
  korvidan::Line x;
  x.end = {1, 0, 0};
  testing::add(doc, Entity(x), b);
  korvidan::Line up;
  up.start = {0, 0, 0};
  up.end = {0.5, 1, 0.75};
  testing::add(doc, Entity(up), b);
  testing::add(doc, testing::circle(0.5, 0.5, 0.25), b);
  testing::add(doc, testing::text("T", 0.1, -0.5, 0.3), b);
}

korvidan::Insert array_reference(Vector3 normal) {
  korvidan::Insert i("CONTENT", {1, 2, 0.7});
  i.rotation = 0.3;
  i.x_scale = 1.5;
  i.y_scale = 0.8;
  i.z_scale = 1.2;
  i.column_count = 3;
  i.row_count = 2;
  i.column_spacing = 4;
  i.row_spacing = 3;
  i.normal = normal;
  return i;
}

bool not_conformal(const Matrix4& m, Vector3 normal) {
  return !keeps_shapes(m, normal);
}

std::vector<Kind> kinds() {
  std::vector<Kind> out;
  auto add = [&](std::string name, std::function<Sample(Document&, Vector3)> make,
                 std::function<bool(const Matrix4&, Vector3)> cannot_hold = nullptr,
                 std::function<Entity(const Entity&, const Entity&, const Matrix4&)> kept = nullptr) {
    out.push_back({std::move(name), std::move(make), std::move(cannot_hold), std::move(kept)});
  };

  add("LINE with heights", [](Document&, Vector3 n) {
    const Frame f = drawn_frame_of(n);
    korvidan::Line l;
    l.start = f.world({0, 0, 0.7});
    l.end = f.world({3, 1, 2});
    l.normal = n;
    return Sample{Entity(l), {l.start, l.end}};
  });
  out.back().straight = true;
  add("CIRCLE", [](Document&, Vector3 n) {
    korvidan::Circle c;
    c.center = {1, 2, 0.5};
    c.radius = 1.5;
    c.normal = n;
    return Sample{Entity(c), {}};
  });
  add("ARC across the zero angle", [](Document&, Vector3 n) { return arc_sample(n, 5.5, 1.0); });
  add("ARC", [](Document&, Vector3 n) { return arc_sample(n, 0.3, 2.0); });
  // A file may give a negative radius: the arc is drawn across its centre.
  add("ARC of a negative radius", [](Document&, Vector3 n) {
    korvidan::Arc a = arc_of(n, 0.3, 2.0);
    a.radius = -1.5;
    const Frame f = drawn_frame_of(n);
    return Sample{Entity(a), {arc_point(f, a.center, a.radius, 0.3), arc_point(f, a.center, a.radius, 2.0)}};
  });
  // Closed: no point of it is its start once a map has mirrored it.
  add("ARC of a whole turn", [](Document&, Vector3 n) { return Sample{Entity(arc_of(n, 0, 2 * kPi)), {}}; });
  add("ARC whose end lies past a full turn",
      [](Document&, Vector3 n) { return arc_sample(n, 10 * kDegree, 400 * kDegree); });
  add("ELLIPSE", [](Document&, Vector3 n) {
    const Frame f = drawn_frame_of(n);
    korvidan::Ellipse e;
    e.center = f.world({1, 2, 0.7});
    e.major_axis = f.x * 2 + f.y * 0.5;
    e.ratio = 0.4;
    e.start_parameter = 0.5;
    e.end_parameter = 4;
    e.normal = n;
    const Vector3 minor = cross(f.n, e.major_axis) * e.ratio;
    auto at = [&](double t) { return e.center + e.major_axis * std::cos(t) + minor * std::sin(t); };
    return Sample{Entity(e), {at(0.5), at(4)}};
  });
  add("POLYLINE of points", [](Document&, Vector3 n) {
    const Frame f = drawn_frame_of(n);
    korvidan::Polyline p;
    p.vertices = {{f.world({0, 0, 0}), 1}, {f.world({2, 1, 1}), 2}, {f.world({1, 3, -0.5}), 3}};
    return Sample{Entity(p), {p.vertices[0].location, p.vertices[1].location, p.vertices[2].location}};
  });
  out.back().straight = true;
  auto polyline_2d = [](Vector3 n) {
    korvidan::Polyline2D p;
    for (Vector3 q : {Vector3{0, 0, 0}, Vector3{3, 0, 0}, Vector3{3, 2, 0}, Vector3{1, 3, 0}}) {
      korvidan::Polyline2DVertex& v = p.vertices.emplace_back();
      v.location = q;
      v.start_width = 0.2;
      v.end_width = 0.1;
    }
    p.vertices[1].bulge = 0.4;
    p.elevation = 2;
    p.flags = 1;
    p.normal = n;
    return p;
  };
  add(
      "2D POLYLINE with a bulge and widths",
      [=](Document&, Vector3 n) {
        const korvidan::Polyline2D p = polyline_2d(n);
        const Frame f = drawn_frame_of(n);
        Sample s{Entity(p), {}};
        for (const korvidan::Polyline2DVertex& v : p.vertices)
          s.held.push_back(f.world({v.location.x, v.location.y, 2}));
        return s;
      },
      not_conformal,
      [](const Entity& before, const Entity&, const Matrix4& m) {
        korvidan::Polyline2D p = *before.get_if<korvidan::kind_index(EntityKind::Polyline2D)>();
        const PlanePolylineImage image = polyline_image(m, p.normal, p.elevation);
        for (korvidan::Polyline2DVertex& v : p.vertices) {
          const Vector2 q = image.point({v.location.x, v.location.y});
          v.location = {q.x, q.y, image.elevation};
          v.bulge = image.mirrored ? -v.bulge : v.bulge;
          v.start_width *= image.width_scale;
          v.end_width *= image.width_scale;
        }
        p.default_start_width *= image.width_scale;
        p.default_end_width *= image.width_scale;
        p.elevation = image.elevation;
        p.normal = image.plane.normal;
        return Entity(p);
      });
  add("3D POLYLINE", [](Document&, Vector3 n) {
    const Frame f = drawn_frame_of(n);
    korvidan::Polyline3D p;
    for (Vector3 q : {Vector3{0, 0, 0}, Vector3{1, 1, 2}, Vector3{3, 0, -1}})
      p.vertices.emplace_back().location = f.world(q);
    p.closed = true;
    return Sample{Entity(p), {p.vertices[0].location, p.vertices[1].location, p.vertices[2].location}};
  });
  out.back().straight = true;
  add(
      "LWPOLYLINE with bulges and widths",
      [](Document&, Vector3 n) {
        korvidan::LwPolyline p;
        p.vertices = {{{0, 0}, 0, 0.3, 0.1}, {{3, 0}, -0.5}, {{3, 2}}, {{1, 3}, 0.25}};
        p.constant_width = 0.05;
        p.elevation = 0.7;
        p.closed = true;
        p.normal = n;
        const Frame f = drawn_frame_of(n);
        Sample s{Entity(p), {}};
        for (const korvidan::LwPolylineVertex& v : p.vertices)
          s.held.push_back(f.world({v.location.x, v.location.y, 0.7}));
        return s;
      },
      not_conformal,
      [](const Entity& before, const Entity&, const Matrix4& m) {
        korvidan::LwPolyline p = *before.get_if<korvidan::kind_index(EntityKind::LwPolyline)>();
        const PlanePolylineImage image = polyline_image(m, p.normal, p.elevation);
        for (korvidan::LwPolylineVertex& v : p.vertices) {
          v.location = image.point(v.location);
          v.bulge = image.mirrored ? -v.bulge : v.bulge;
          v.start_width *= image.width_scale;
          v.end_width *= image.width_scale;
        }
        p.constant_width *= image.width_scale;
        p.elevation = image.elevation;
        p.normal = image.plane.normal;
        return Entity(p);
      });
  auto text_kind = [&](const char* name, uint8_t horizontal, uint8_t vertical, uint16_t flags) {
    add(name, [=](Document&, Vector3 n) {
      korvidan::Text t = text_record(n, horizontal, vertical);
      t.generation_flags = flags;
      const Frame f = drawn_frame_of(n);
      const bool at_second =
          t.alignment_point && !(horizontal == 0 && vertical == 0) && horizontal != 3 && horizontal != 5;
      return Sample{Entity(t), {f.world(at_second ? *t.alignment_point : t.insertion_point)}};
    });
    out.back().text = true;
  };
  text_kind("TEXT", 0, 0, 0);
  text_kind("TEXT centred on its second point, backward", 1, 2, 2);
  text_kind("TEXT aligned", 3, 0, 0);
  text_kind("TEXT fitted, upside down", 5, 0, 4);
  add(
      "TEXT of its style's width factor",
      [](Document& doc, Vector3 n) {
        if (doc.text_style("NARROW") == nullptr) {
          korvidan::TextStyle narrow;
          narrow.name = "NARROW";
          narrow.width_factor = 0.8;
          doc.text_styles.insert(narrow);
        }
        korvidan::Text t = text_record(n, 0, 0);
        t.style_name = "NARROW";
        t.width_factor = 0;
        return Sample{Entity(t), {drawn_frame_of(n).world(t.insertion_point)}};
      },
      not_conformal,
      [](const Entity& before, const Entity&, const Matrix4& m) {
        // Without a document, `transform` maps the glyphs as if the style's factor were 1.
        korvidan::Text t = *before.get_if<korvidan::kind_index(EntityKind::Text)>();
        t.width_factor = 1;
        Entity kept(t);
        EXPECT_TRUE(kept.as_ops().transform(m));
        return kept;
      });
  out.back().explosion_holds = true;
  out.back().text = true;
  add(
      "MTEXT of three lines, attached in the middle",
      [](Document&, Vector3 n) {
        return Sample{Entity(mtext_record(n)), {}};
      },
      not_conformal,
      [](const Entity& before, const Entity&, const Matrix4& m) {
        return Entity(kept_mtext(*before.get_if<korvidan::kind_index(EntityKind::MText)>(), m));
      });
  out.back().text = true;
  add(
      "MTEXT turned by group 50 alone",
      [](Document&, Vector3 n) {
        return Sample{Entity(mtext_turned_by_angle(n, 35)), {}};
      },
      not_conformal,
      [](const Entity& before, const Entity&, const Matrix4& m) {
        return Entity(kept_mtext(*before.get_if<korvidan::kind_index(EntityKind::MText)>(), m));
      });
  out.back().text = true;
  add(
      "MTEXT with neither a direction nor an angle",
      [](Document&, Vector3 n) {
        return Sample{Entity(mtext_turned_by_angle(n, std::nullopt)), {}};
      },
      not_conformal,
      [](const Entity& before, const Entity&, const Matrix4& m) {
        return Entity(kept_mtext(*before.get_if<korvidan::kind_index(EntityKind::MText)>(), m));
      });
  out.back().text = true;
  add("SPLINE by control points", [](Document&, Vector3 n) {
    const Frame f = drawn_frame_of(n);
    korvidan::Spline s;
    s.degree = 3;
    s.control_points = {f.world({0, 0, 0}), f.world({1, 2, 1}), f.world({3, 2, -1}), f.world({4, 0, 0.5})};
    s.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    s.normal = n;
    return Sample{Entity(s), {s.control_points.front(), s.control_points.back()}};
  });
  add(
      "SPLINE by fit points with end tangents",
      [](Document&, Vector3 n) {
        const Frame f = drawn_frame_of(n);
        korvidan::Spline s;
        s.fit_points = {f.world({0, 0, 0}), f.world({0.5, 1, 0.2}), f.world({2, 0.5, 0}),
                        f.world({2.25, 1.5, 0.4})};
        s.start_tangent = f.y;
        s.end_tangent = f.x;
        s.normal = n;
        return Sample{Entity(s), {s.fit_points.front(), s.fit_points.back()}};
      },
      [](const Matrix4& m, Vector3) {
        // A map that does not keep the shapes of space: the fitted curve does not follow it.
        const Vector3 x = linear(m, {1, 0, 0}), y = linear(m, {0, 1, 0}), z = linear(m, {0, 0, 1});
        const double s = dot(x, x);
        auto same = [&](double a, double b) { return std::fabs(a - b) <= 1e-10 * s; };
        return !(same(dot(y, y), s) && same(dot(z, z), s) && same(dot(x, y), 0) && same(dot(x, z), 0) &&
                 same(dot(y, z), 0));
      },
      [](const Entity& before, const Entity&, const Matrix4& m) {
        korvidan::Spline s = *before.get_if<korvidan::kind_index(EntityKind::Spline)>();
        for (Vector3& p : s.fit_points) p = m.transform_point(p);
        s.start_tangent = unit(linear(m, s.start_tangent));
        s.end_tangent = unit(linear(m, s.end_tangent));
        return Entity(s);
      });
  add("HATCH of a dashed pattern", [](Document&, Vector3 n) {
    korvidan::HatchPolylineEdge outline;
    outline.vertices = {{3, 0, 0}, {3, 3, 0}, {0, 3, 0}, {0, 0, 0}};
    korvidan::Hatch h = hatch_in(n, {korvidan::HatchLineEdge{{0, 0}, {3, 0}}, outline});
    h.solid_fill = false;
    h.pattern_name = "LINES";
    korvidan::HatchPatternLine line;
    line.angle = kPi / 4;
    line.base_point = {2, 1};
    line.offset = {-0.4, 0.4};
    line.dash_lengths = {0.8, -0.3};
    h.pattern_lines = {line};
    return Sample{Entity(h), {}};
  });
  out.back().straight = true;
  add("HATCH filled, with circular and elliptic edges", [](Document&, Vector3 n) {
    korvidan::HatchCircularArcEdge cap;
    cap.center = {2, 0};
    cap.radius = 1;
    cap.start_angle = kPi;
    cap.end_angle = 2 * kPi;
    korvidan::HatchEllipticArcEdge top;
    top.center = {2, 0};
    top.major_axis = {1, 0};
    top.minor_ratio = 0.6;
    top.start_angle = 0;
    top.end_angle = kPi;
    korvidan::Hatch h = hatch_in(n, {cap, top});
    const Frame f = drawn_frame_of(n);
    return Sample{Entity(h), {f.world({1, 0, 0.7}), f.world({3, 0, 0.7})}};
  });
  add(
      "HATCH filled, with a bulged polyline boundary",
      [](Document&, Vector3 n) {
        korvidan::HatchPolylineEdge outline;
        outline.closed = true;
        outline.vertices = {{5, 0, 0}, {7, 0, 0.6}, {7, 2, 0}, {5, 2, 0}};
        const korvidan::Hatch h = hatch_in(n, {outline});
        const Frame f = drawn_frame_of(n);
        Sample s{Entity(h), {}};
        for (const korvidan::HatchPolylineVertex& v : outline.vertices)
          s.held.push_back(f.world({v.x, v.y, 0.7}));
        return s;
      },
      not_conformal,
      [](const Entity& before, const Entity&, const Matrix4& m) {
        korvidan::Hatch h = *before.get_if<korvidan::kind_index(EntityKind::Hatch)>();
        const PlanePolylineImage image = polyline_image(m, h.normal, h.elevation);
        auto& outline = std::get<korvidan::HatchPolylineEdge>(h.boundary_paths[0].edges[0]);
        for (korvidan::HatchPolylineVertex& v : outline.vertices) {
          const Vector2 q = image.point({v.x, v.y});
          v.x = q.x;
          v.y = q.y;
          v.bulge = image.mirrored ? -v.bulge : v.bulge;
        }
        h.elevation = image.elevation;
        h.normal = image.plane.normal;
        return Entity(h);
      });
  add("SOLID", [](Document&, Vector3 n) {
    korvidan::Solid s({0, 0, 0.7}, {3, 0, 0.7}, {0, 2, 0.7}, {3, 2.5, 0.7});
    s.normal = n;
    const Frame f = drawn_frame_of(n);
    return Sample{Entity(s),
                  {f.world(s.first_corner), f.world(s.second_corner), f.world(s.third_corner),
                   f.world(s.fourth_corner)}};
  });
  out.back().straight = true;
  add("3DFACE with heights", [](Document&, Vector3 n) {
    const Frame f = drawn_frame_of(n);
    const korvidan::Face3D face(f.world({0, 0, 0}), f.world({3, 0, 1}), f.world({3, 2, 2}),
                                f.world({0, 2, 0.5}));
    return Sample{Entity(face),
                  {face.first_corner, face.second_corner, face.third_corner, face.fourth_corner}};
  });
  out.back().straight = true;
  add(
      "MINSERT turned and scaled",
      [](Document& doc, Vector3 n) {
        add_content_block(doc);
        const korvidan::Insert i = array_reference(n);
        const Frame f = drawn_frame_of(n);
        const double c = std::cos(i.rotation), s = std::sin(i.rotation);
        const Vector3 x = f.x * c + f.y * s;
        Sample out{Entity(i), {}};
        for (int col = 0; col < 3; ++col) {
          const Vector3 cell = f.world(i.insertion_point) + x * (col * i.column_spacing);
          out.held.push_back(cell);
          out.held.push_back(cell + x * i.x_scale);
        }
        return out;
      },
      [](const Matrix4& m, Vector3 n) {
        // The images of the block's axes are not at right angles.
        const korvidan::Insert i = array_reference(n);
        const Frame f = drawn_frame_of(n);
        const double c = std::cos(i.rotation), s = std::sin(i.rotation);
        const Vector3 x = linear(m, f.x * c + f.y * s), y = linear(m, f.y * c - f.x * s), z = linear(m, f.n);
        auto square = [](Vector3 a, Vector3 b) {
          return std::fabs(dot(a, b)) <= 1e-10 * std::sqrt(dot(a, a) * dot(b, b));
        };
        return !(square(x, y) && square(x, z) && square(y, z));
      },
      [](const Entity& before, const Entity&, const Matrix4& m) {
        // The insertion point and the block's x axis with its scale land where the map puts them;
        // the y and z scales and the row step are the images of the scaled axes measured along the
        // new ones; the plane is the image of the reference's.
        korvidan::Insert i = *before.get_if<korvidan::kind_index(EntityKind::Insert)>();
        const Frame f = drawn_frame_of(i.normal);
        const PlaneImage plane = plane_image(m, i.normal);
        const Frame g = plane.frame;
        const double c = std::cos(i.rotation), s = std::sin(i.rotation);
        const Vector3 x = f.x * c + f.y * s, y = f.y * c - f.x * s;
        const Vector3 vx = linear(m, x);
        const double r2 = std::atan2(dot(vx, g.y), dot(vx, g.x));
        const Vector3 x2 = g.x * std::cos(r2) + g.y * std::sin(r2),
                      y2 = g.y * std::cos(r2) - g.x * std::sin(r2);
        i.insertion_point = g.local(m.transform_point(f.world(i.insertion_point)));
        i.rotation = r2;
        const double sx = dot(linear(m, x * i.x_scale), x2), sy = dot(linear(m, y * i.y_scale), y2),
                     sz = dot(linear(m, f.n * i.z_scale), g.n);
        i.column_spacing = dot(linear(m, x * i.column_spacing), x2);
        i.row_spacing = dot(linear(m, y * i.row_spacing), y2);
        i.x_scale = sx;
        i.y_scale = sy;
        i.z_scale = sz;
        i.normal = plane.normal;
        return Entity(i);
      });
  auto attribute_kind = [&](const char* name, uint8_t horizontal) {
    add(name, [=](Document&, Vector3 n) {
      const korvidan::Attribute a = attribute_record(n, horizontal);
      const Frame f = drawn_frame_of(n);
      return Sample{holder({a}), {f.world(a.insertion_point)}};
    });
    out.back().text = true;
  };
  attribute_kind("ATTRIB", 0);
  attribute_kind("ATTRIB aligned", 3);
  attribute_kind("ATTRIB fitted", 5);
  add(
      "ATTRIB holding the MTEXT of its lines",
      [](Document&, Vector3 n) {
        korvidan::Attribute a = attribute_record(n, 0);
        a.is_multiline = true;
        a.multiline_type = 2;
        korvidan::MText t = mtext_record(n);
        t.contents = "One\\PTwo";
        t.attachment_point = 1;
        a.mtext = korvidan::Box<korvidan::MText>(t);
        return Sample{holder({a}), {}};
      },
      not_conformal,
      [](const Entity& before, const Entity& after, const Matrix4& m) {
        // The attribute draws its MTEXT, which keeps what an MTEXT keeps; the rest of the reference
        // draws nothing.
        korvidan::Insert i = *after.get_if<korvidan::kind_index(EntityKind::Insert)>();
        const korvidan::Insert& was = *before.get_if<korvidan::kind_index(EntityKind::Insert)>();
        i.attributes[0].mtext = korvidan::Box<korvidan::MText>(kept_mtext(*was.attributes[0].mtext, m));
        return Entity(i);
      });
  out.back().text = true;
  add("ATTDEF", [](Document&, Vector3 n) {
    korvidan::AttributeDefinition d("TAG", "Prompt", "Default");
    d.insertion_point = {1, 1, 0.7};
    d.alignment_point = {2, 1, 0.7};
    d.height = 0.5;
    d.rotation = 0.2;
    d.width_factor = 1.2;
    d.normal = n;
    return Sample{Entity(d), {drawn_frame_of(n).world(d.insertion_point)}};
  });
  out.back().text = true;
  add(
      "OLE2FRAME with a picture",
      [](Document&, Vector3) {
        // An upright frame of the world whatever the plane, at a height.
        Entity e = testing::ole_frame(
            testing::contents_payload(testing::read_file(testing::fixture("rgba_5x3.png"))), 0, 0, 1, 1);
        auto& frame = *e.get_if<korvidan::kind_index(EntityKind::Ole2Frame)>();
        frame.upper_left = {0, 2, 0.5};
        frame.lower_right = {3, 0, 0.5};
        return Sample{e, {}};
      },
      [](const Matrix4& m, Vector3) {
        // The frame stays upright: held by maps that keep the world's x and y axes on themselves.
        return !(m(0, 1) == 0 && m(1, 0) == 0 && m(0, 2) == 0 && m(1, 2) == 0);
      },
      [](const Entity& before, const Entity&, const Matrix4& m) {
        korvidan::Ole2Frame frame = *before.get_if<korvidan::kind_index(EntityKind::Ole2Frame)>();
        frame.upper_left = m.transform_point(frame.upper_left);
        frame.lower_right = m.transform_point(frame.lower_right);
        return Entity(frame);
      });
  return out;
}

// The kinds the preview draws nothing of: their scenes stay empty whatever the map (their fields
// are held to the law by their roles, korvidan/tests/geometry/field_roles_test.cpp).
std::vector<Entity> undrawn_kinds() {
  std::vector<Entity> all;
  korvidan::Point point;
  point.location = {1, 2, 3};
  all.emplace_back(point);
  korvidan::Helix helix;
  helix.spline.degree = 1;
  helix.spline.control_points = {{0, 0, 0}, {1, 1, 1}};
  helix.spline.knots = {0, 0, 1, 1};
  all.emplace_back(helix);
  korvidan::LinearDimension dimension;
  dimension.first_extension_point = {1, 0, 0};
  dimension.second_extension_point = {3, 0, 0};
  all.emplace_back(korvidan::Dimension(dimension));
  all.emplace_back(korvidan::Block("B", {1, 1, 0}));
  all.emplace_back(korvidan::BlockEnd{});
  all.push_back(korvidan::make_entity<EntityKind::Ray>(Vector3{1, 1, 0}, Vector3{0.6, 0.8, 0}));
  all.push_back(korvidan::make_entity<EntityKind::XLine>(Vector3{1, 1, 0}, Vector3{0.8, -0.6, 0}));
  korvidan::Viewport viewport;
  viewport.center = {5, 5, 0};
  viewport.width = 4;
  viewport.height = 2;
  all.emplace_back(viewport);
  korvidan::Leader leader;
  leader.vertices = {{0, 0, 0}, {2, 1, 0}};
  all.emplace_back(leader);
  korvidan::MultiLeader multileader;
  multileader.context.roots.emplace_back().lines.emplace_back().vertices = {{0, 0, 0}, {1, 1, 0}};
  all.emplace_back(multileader);
  korvidan::MLine mline;
  mline.vertices.emplace_back().position = {0, 0, 0};
  all.emplace_back(mline);
  korvidan::Mesh mesh;
  mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 1}};
  mesh.faces = {{0, 1, 2}};
  all.emplace_back(mesh);
  all.emplace_back(korvidan::RasterImage("i.png", {1, 1, 0}, 640, 480));
  korvidan::Solid3D solid;
  solid.wires.emplace_back().points = {{0, 0, 0}, {2, 0, 1}};
  all.push_back(korvidan::make_entity<EntityKind::Solid3D>(solid));
  all.push_back(korvidan::make_entity<EntityKind::Region>(solid));
  all.push_back(korvidan::make_entity<EntityKind::Body>(solid));
  all.emplace_back(korvidan::Surface(korvidan::SurfaceKind::Generic));
  all.emplace_back(korvidan::Table::with_size({1, 2, 0}, 2, 3));
  korvidan::Tolerance tolerance;
  tolerance.text = "{\\Fgdt;p}";
  all.emplace_back(tolerance);
  korvidan::PolyfaceMesh polyface;
  for (Vector3 p : {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{1, 1, 1}})
    polyface.vertices.emplace_back().location = p;
  polyface.faces.emplace_back().vertex_indices = {1, 2, 3, 0};
  all.emplace_back(polyface);
  korvidan::Wipeout wipeout;
  wipeout.u_vector = {2, 0, 0};
  wipeout.v_vector = {0, 1, 0};
  all.emplace_back(wipeout);
  korvidan::Shape shape;
  shape.size = 0.8;
  all.emplace_back(shape);
  all.emplace_back(korvidan::Underlay(korvidan::UnderlayKind::Pdf));
  all.emplace_back(korvidan::SequenceEnd{});
  korvidan::PolygonMesh polygon_mesh;
  for (Vector3 p : {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 1, 0}, Vector3{1, 1, 1}})
    polygon_mesh.vertices.emplace_back().location = p;
  all.emplace_back(polygon_mesh);
  korvidan::Light light;
  light.position = {0, 0, 5};
  all.emplace_back(light);
  all.emplace_back(korvidan::SectionLine{});
  all.emplace_back(korvidan::DrawingView{});
  korvidan::ExtendedEntity extended;
  extended.kind = korvidan::ExtendedEntityKind::SectionObject;
  extended.data.emplace<korvidan::SectionObjectData>().vertices = {{0, 0, 0}, {2, 0, 0}};
  all.emplace_back(extended);
  all.push_back(korvidan::make_entity<EntityKind::UnknownEntity>("ACME_WIDGET"));
  return all;
}

// --- The drawings -----------------------------------------------------------------------------

// The entity the oracle places in a block for `e`. An ATTDEF gives no copy in a block; there it is
// an ATTRIB of the same fields, which is drawn as the ATTDEF would be.
Entity block_stand_in(const Entity& e) {
  const auto* d = e.get_if<korvidan::kind_index(EntityKind::AttributeDefinition)>();
  if (d == nullptr) return e;
  korvidan::Attribute a(d->tag, d->value);
  a.insertion_point = d->insertion_point;
  a.alignment_point = d->alignment_point;
  a.height = d->height;
  a.rotation = d->rotation;
  a.width_factor = d->width_factor;
  a.oblique_angle = d->oblique_angle;
  a.normal = d->normal;
  a.generation_flags = d->generation_flags;
  a.horizontal_alignment = d->horizontal_alignment;
  a.vertical_alignment = d->vertical_alignment;
  return holder({a});
}

Comparison comparison(const Kind& kind) {
  return {kind.straight};
}

std::vector<P2> held_in_scene(const std::vector<Vector3>& held, const Matrix4& m) {
  std::vector<P2> out;
  for (Vector3 p : held) out.push_back(seen(m.transform_point(p)));
  return out;
}

// Whether the plane of `normal` is seen on edge from above once the map has put it in place.
bool seen_on_edge(Vector3 normal, const Matrix4& m) {
  return std::fabs(unit(cofactor(m, drawn_frame_of(normal).n)).z) < 1e-9;
}

// The points a sample of the kind holds in the scene after the map: none for a text that the map
// puts in a plane seen on edge, which is drawn as nothing.
std::vector<P2> held_in_scene(const Kind& kind, const Sample& sample, Vector3 normal, const Matrix4& m) {
  if (kind.text && seen_on_edge(normal, m)) return {};
  return held_in_scene(sample.held, m);
}

std::string trace(const Kind& kind, const Plane& plane, const std::string& what) {
  return kind.name + " in " + plane.name + ", " + what;
}

// The oracle's references multiply into the map they stand for.
TEST(GeometryLawScene, TheOraclesReferencesMultiplyIntoTheirMap) {
  for (const LawMap& map : law_maps()) {
    const ReferencesThrough r = references_through("B", map.m);
    const Matrix4 got = times(korvidan::insert_transform(r.outer), korvidan::insert_transform(r.inner));
    for (int row = 0; row < 3; ++row) {
      for (int column = 0; column < 4; ++column) {
        EXPECT_NEAR(got(row, column), map.m(row, column), 1e-12)
            << map.name << ", row " << row << ", column " << column;
      }
    }
  }
}

// The table: every kind, in every plane (MTEXT in two more), under every map. The result of
// `transform` is drawn as the map applied to the drawing before; a zero normal is drawn as the
// world's.
TEST(GeometryLawScene, WhatThePreviewDrawsOfAResultIsTheMapAppliedToWhatItDrewBefore) {
  const std::vector<Kind> all = kinds();
  const std::vector<LawMap> maps_of_the_law = law_maps();
  Stage stage;
  for (const Kind& kind : all) {
    std::vector<Plane> planes(std::begin(kPlanes), std::end(kPlanes));
    if (kind.name.starts_with("MTEXT"))
      planes.insert(planes.end(), std::begin(kMTextPlanes), std::end(kMTextPlanes));
    for (const Plane& plane : planes) {
      const Sample before = kind.make(stage.document(), plane.normal);
      stage.set_block("LAW", {block_stand_in(before.entity)});
      const Drawing drawn_before = stage.draw({before.entity});
      EXPECT_EQ(drawn_before.empty(), kind.text && seen_on_edge(plane.normal, Matrix4{}))
          << trace(kind, plane, "drawn before: a text seen on edge draws nothing, anything else something");
      if (dot(plane.normal, plane.normal) == 0) {
        Document probe;
        EXPECT_TRUE(same_drawing(drawn_before, stage.draw({kind.make(probe, {0, 0, 1}).entity})))
            << trace(kind, plane, "drawn as the world's plane");
      }
      for (const LawMap& map : maps_of_the_law) {
        SCOPED_TRACE(trace(kind, plane, map.name));
        Entity after = before.entity;
        EXPECT_TRUE(after.as_ops().transform(map.m));
        const Drawing got = stage.draw({after});
        const std::vector<P2> held = held_in_scene(kind, before, plane.normal, map.m);
        if (kind.cannot_hold && kind.cannot_hold(map.m, plane.normal)) {
          EXPECT_TRUE(
              same_drawing(got, stage.draw({kind.kept(before.entity, after, map.m)}), held, comparison(kind)))
              << "the record keeps what its row of the limits table says";
          continue;
        }
        const Drawing want =
            seen_flat(map.m) ? mapped(drawn_before, flat_part(map.m)) : stage.draw_through("LAW", map.m);
        EXPECT_TRUE(same_drawing(got, want, held, comparison(kind)));
      }
    }
  }
}

// The operations that build a matrix (translate, rotate, the scales, the mirrors) draw what
// `transform` by their matrices draws; a mirror's repairs of a record's orientation change nothing
// drawn.
TEST(GeometryLawScene, EveryOperationIsDrawnAsTransformByItsMatrix) {
  const Vector3 offset{5, 0, 0};
  const Vector3 axis{1, 2, 2};
  const Vector3 factors{2, -1.5, 0.5};
  const Vector3 base{1, 2, 3};
  const Vector3 p1{1, 0, 5}, p2{3, 2, 7};
  const Vector3 plane_point{1, 0, 2}, plane_normal{2, 1, -1};
  struct Operation {
    const char* name;
    std::function<void(Entity&)> apply;
    Matrix4 m;
  };
  const Operation operations[] = {
      {"translate", [&](Entity& e) { EXPECT_TRUE(e.as_ops().translate(offset)); },
       Matrix4::translation(offset)},
      {"rotate", [&](Entity& e) { EXPECT_TRUE(e.as_ops().rotate(axis, 0.9)); },
       korvidan::rotation_matrix(axis, 0.9)},
      {"scale", [](Entity& e) { EXPECT_TRUE(e.as_ops().scale(-2)); }, Matrix4::scaling({-2, -2, -2})},
      {"scale_xyz", [&](Entity& e) { EXPECT_TRUE(e.as_ops().scale_xyz(factors)); },
       Matrix4::scaling(factors)},
      {"scale_about", [&](Entity& e) { EXPECT_TRUE(e.as_ops().scale_about(factors, base)); },
       korvidan::scale_about_matrix(factors, base)},
      {"mirror_x", [](Entity& e) { e.as_ops().mirror_x(); }, Matrix4::scaling({-1, 1, 1})},
      {"mirror_y", [](Entity& e) { e.as_ops().mirror_y(); }, Matrix4::scaling({1, -1, 1})},
      {"mirror_z", [](Entity& e) { e.as_ops().mirror_z(); }, Matrix4::scaling({1, 1, -1})},
      {"mirror_about_line", [&](Entity& e) { EXPECT_TRUE(e.as_ops().mirror_about_line(p1, p2)); },
       korvidan::reflection_about_line(p1, p2)},
      {"mirror_about_plane",
       [&](Entity& e) { EXPECT_TRUE(e.as_ops().mirror_about_plane(plane_point, plane_normal)); },
       korvidan::reflection_about_plane(plane_point, plane_normal)},
  };
  const Plane planes[] = {kPlanes[0], kPlanes[1], kPlanes[3]};
  Stage stage;
  for (const Plane& plane : planes) {
    for (const Kind& kind : kinds()) {
      const Sample sample = kind.make(stage.document(), plane.normal);
      for (const Operation& op : operations) {
        SCOPED_TRACE(trace(kind, plane, op.name));
        Entity by_operation = sample.entity;
        op.apply(by_operation);
        Entity by_matrix = sample.entity;
        EXPECT_TRUE(by_matrix.as_ops().transform(op.m));
        EXPECT_TRUE(same_drawing(stage.draw({by_operation}), stage.draw({by_matrix}),
                                 held_in_scene(kind, sample, plane.normal, op.m), comparison(kind)));
      }
    }
  }
}

TEST(GeometryLawScene, KindsThePreviewDoesNotDrawStayUndrawn) {
  std::array<bool, korvidan::kEntityKindCount> seen_kind{};
  Document probe;
  for (const Kind& kind : kinds()) {
    const Entity e = kind.make(probe, {0, 0, 1}).entity;
    seen_kind[e.index()] = true;
    if (const auto* i = e.get_if<korvidan::kind_index(EntityKind::Insert)>();
        i != nullptr && !i->attributes.empty())
      seen_kind[korvidan::kind_index(EntityKind::Attribute)] = true;
  }
  Stage stage;
  for (const Entity& e : undrawn_kinds()) {
    seen_kind[e.index()] = true;
    EXPECT_TRUE(stage.draw({e}).empty()) << e.as_ops().entity_type();
    for (const LawMap& map : law_maps()) {
      Entity after = e;
      EXPECT_TRUE(after.as_ops().transform(map.m));
      EXPECT_TRUE(stage.draw({after}).empty()) << e.as_ops().entity_type() << ", " << map.name;
    }
  }
  for (std::size_t i = 0; i < korvidan::kEntityKindCount; ++i)
    EXPECT_TRUE(seen_kind[i]) << "no row for kind " << i;
}

// --- References and their explosions --------------------------------------------------------

// How a block is placed: the reference in the model space and, for a nested placement, the
// reference inside the block "NEST" that the model space's reference names, which names the kind's
// block "B". `base` is the base point of block "B".
struct Placing {
  std::string name;
  korvidan::Insert reference;
  std::optional<korvidan::Insert> inner;
  Vector3 base{};
};

korvidan::Insert reference_to(const std::string& block, Vector3 at, Vector3 scales = {1, 1, 1},
                              double rotation = 0, Vector3 normal = {0, 0, 1}) {
  korvidan::Insert i(block, at);
  i.x_scale = scales.x;
  i.y_scale = scales.y;
  i.z_scale = scales.z;
  i.rotation = rotation;
  i.normal = normal;
  return i;
}

std::vector<Placing> placings() {
  constexpr double s = 1.0 / 2500;
  korvidan::Insert array = reference_to("B", {2, 1, 0.5}, {1.5, 1.5, 1.5}, 0.3, {0, 0.6, 0.8});
  array.column_count = 3;
  array.row_count = 2;
  array.column_spacing = 4;
  array.row_spacing = 3;
  return {
      {"mirrored in x", reference_to("B", {4, 1, 0}, {-1, 1, 1}), std::nullopt, {}},
      {"turned and scaled unevenly", reference_to("B", {4, 1, 0}, {1.5, 0.8, 1.2}, 0.7), std::nullopt, {}},
      {"in a tilted plane, mirrored by one scale",
       reference_to("B", {1, 2, 3}, {1.5, -0.8, 2}, 0.7, {1.0 / 3, -2.0 / 3, 2.0 / 3}),
       std::nullopt,
       {}},
      {"an array in a tilted plane", array, std::nullopt, {}},
      {"with the block's base point off the origin",
       reference_to("B", {2, 3, 0}),
       std::nullopt,
       {10, 0, 0.5}},
      {"in the plane x = 0 at 1:2500",
       reference_to("B", {1, 2, 3}, {s, s, s}, 0.2, {1, 0, 0}),
       std::nullopt,
       {}},
      {"(s, s, -s) at 1:2500", reference_to("B", {1, 2, 3}, {s, s, -s}), std::nullopt, {}},
      {"with a zero normal", reference_to("B", {5, 5, 0}, {1, 1, 1}, 0.4, {0, 0, 0}), std::nullopt, {}},
      {"stretched along z", reference_to("B", {5, 6, 7}, {1, 1, 3}, 0.3), std::nullopt, {}},
      {"stretched in y and z alike", reference_to("B", {5, 6, 7}, {1, 2, 2}, 0.3), std::nullopt, {}},
      {"mirrored and scaled evenly", reference_to("B", {5, 6, 7}, {-2, 2, 2}, 0.3), std::nullopt, {}},
      {"nested: a quarter turn about x at 1:2500 around a turned reference",
       reference_to("NEST", {1, 0, 2}, {s, s, s}, 0, {0, -1, 0}),
       reference_to("B", {3, 1, 0}, {1, 1, 1}, 0.5),
       {}},
      {"nested turns in tilted planes",
       reference_to("NEST", {1, 0, 2}, {1, 1, 1}, 0.4, {0, 0.6, 0.8}),
       reference_to("B", {3, 1, 0}, {0.5, 0.5, 0.5}, 1.1, {1, 0, 0}),
       {}},
      {"nested, mirrored, with base points off the origin",
       reference_to("NEST", {1, 0, 0}, {-2, 2, 2}, 0.3),
       reference_to("B", {3, 1, 0}, {1, 1, 1}, 0.5),
       {10, 0, 0}},
  };
}

// A stage for every placing of one entity: block "B<i>" (with the placing's base point) holds the
// entity, and "NEST<i>" the nested reference; the block base points applied, as a read leaves them.
// The placings' references are renamed to their blocks.
struct PlacedStage {
  Stage stage;
  std::vector<Placing> placings;
};

void place_all(PlacedStage& out, const Entity& e, std::vector<Placing> all) {
  for (std::size_t i = 0; i < all.size(); ++i) {
    Placing& p = all[i];
    const std::string b = "B" + std::to_string(i);
    out.stage.set_block(b, {e});
    out.stage.document().block_records.get_mut(b)->base_point = p.base;
    if (p.inner) {
      p.inner->block_name = b;
      const std::string nest = "NEST" + std::to_string(i);
      out.stage.set_block(nest, {Entity(*p.inner)});
      p.reference.block_name = nest;
    } else {
      p.reference.block_name = b;
    }
  }
  out.stage.document().apply_block_base_points();
  out.placings = std::move(all);
}

// The explosion of a reference drawn: its copies in the model space.
Drawing draw_exploded(Stage& stage, const korvidan::Insert& reference) {
  return stage.draw(korvidan::explode_insert(stage.document(), reference).entities);
}

// The maps of the cells of a placing, as the copies of the kind's entity see them: the cell's
// matrix, a nested reference's and the base point's move.
std::vector<Matrix4> cell_maps(const Placing& placing) {
  std::vector<Matrix4> out;
  const korvidan::BlockPlacement cells(placing.reference);
  for (uint64_t r = 0; r < cells.rows(); ++r) {
    for (uint64_t c = 0; c < cells.columns(); ++c) {
      Matrix4 m = cells.cell_matrix(r, c);
      if (placing.inner) m = times(m, korvidan::insert_transform(*placing.inner));
      out.push_back(times(m, Matrix4::translation(placing.base * -1)));
    }
  }
  return out;
}

// For every kind in a block and every placement, the reference is drawn as its explosion. Where an
// exploded copy cannot hold the map of its cell, the copy is drawn as the record that the limits
// table says it keeps.
TEST(GeometryLawScene, AReferenceIsDrawnAsItsExplosion) {
  const std::vector<Kind> all = kinds();
  // The placings turn, mirror and tilt the entities' planes themselves.
  const Plane planes[] = {kPlanes[0], kPlanes[1], kPlanes[3]};
  PlacedStage placed;
  for (const Plane& plane : planes) {
    for (const Kind& kind : all) {
      const Sample sample = kind.make(placed.stage.document(), plane.normal);
      place_all(placed, sample.entity, placings());
      // An ATTDEF gives no copy in a block: it is not drawn there, and holds no point there.
      const bool gives_copy = sample.entity.kind() != EntityKind::AttributeDefinition;
      for (const Placing& placing : placed.placings) {
        SCOPED_TRACE(trace(kind, plane, placing.name));
        Stage& stage = placed.stage;
        const Drawing reference = stage.draw({Entity(placing.reference)});
        if (!gives_copy) {
          EXPECT_TRUE(reference.empty());
        }
        const std::vector<Matrix4> maps_of_cells = cell_maps(placing);
        const Comparison how = comparison(kind);
        std::vector<P2> held;
        for (const Matrix4& m : maps_of_cells) {
          if (!gives_copy) continue;
          const std::vector<P2> cell_held = held_in_scene(kind, sample, plane.normal, m);
          held.insert(held.end(), cell_held.begin(), cell_held.end());
        }
        const Drawing exploded = draw_exploded(stage, placing.reference);
        const bool limited = !placing.inner && !kind.explosion_holds && kind.cannot_hold &&
                             std::any_of(maps_of_cells.begin(), maps_of_cells.end(),
                                         [&](const Matrix4& m) { return kind.cannot_hold(m, plane.normal); });
        if (!limited) {
          EXPECT_TRUE(same_drawing(exploded, reference, held, how));
          continue;
        }
        std::vector<Entity> kept;
        for (const Matrix4& m : maps_of_cells) {
          Entity after = sample.entity;
          EXPECT_TRUE(after.as_ops().transform(m));
          kept.push_back(kind.kept(sample.entity, after, m));
        }
        EXPECT_TRUE(same_drawing(exploded, stage.draw(kept), held, how))
            << "the copies keep what the limits table says";
      }
    }
  }
}

// A reference whose normal is zero is drawn as a reference in the world's plane, as the preview draws
// every entity of a zero normal.
TEST(GeometryLawScene, AReferenceWithAZeroNormalIsDrawnInTheWorldsPlane) {
  PlacedStage placed;
  for (const Kind& kind : kinds()) {
    const Sample sample = kind.make(placed.stage.document(), {0, 0, 1});
    place_all(
        placed, sample.entity,
        {{"a zero normal", reference_to("B", {5, 5, 0}, {1.5, 1.5, 1.5}, 0.4, {0, 0, 0}), std::nullopt, {}},
         {"the world's plane",
          reference_to("B", {5, 5, 0}, {1.5, 1.5, 1.5}, 0.4, {0, 0, 1}),
          std::nullopt,
          {}}});
    EXPECT_TRUE(same_drawing(placed.stage.draw({Entity(placed.placings[0].reference)}),
                             placed.stage.draw({Entity(placed.placings[1].reference)})))
        << kind.name;
  }
}

// A block whose base point lies off the origin is drawn moved by the base point: its base point lands
// on the reference's insertion point. The drawing of each kind in it is the drawing of the kind in
// the model space, moved.
TEST(GeometryLawScene, ABlocksBasePointLandsOnItsReferencesInsertionPoint) {
  const Vector3 base{10, 0, 0.5};
  const Vector3 at{2, 3, 0};
  PlacedStage placed;
  for (const Plane& plane : kPlanes) {
    for (const Kind& kind : kinds()) {
      const Sample sample = kind.make(placed.stage.document(), plane.normal);
      place_all(placed, sample.entity, {{"base point", reference_to("B", at), std::nullopt, base}});
      const Drawing alone = placed.stage.draw({sample.entity});
      const Drawing in_block = placed.stage.draw({Entity(placed.placings[0].reference)});
      const Affine moved{1, 0, 0, 1, at.x - base.x, at.y - base.y};
      // An ATTDEF gives no copy in a block.
      const Drawing want =
          sample.entity.kind() == EntityKind::AttributeDefinition ? Drawing{} : mapped(alone, moved);
      EXPECT_TRUE(same_drawing(in_block, want, {}, comparison(kind)))
          << trace(kind, plane, "in a block with a base point");
    }
  }
}

// A whole-turn ARC keeps its whole turn, and an ARC whose end lies past a full turn keeps what it
// draws, under a reference scaled by 2 and turned by every multiple of 5 degrees, and under its own
// transform by the same map.
TEST(GeometryLawScene, ArcsKeepTheirSweepAtEveryTurn) {
  std::vector<Placing> turns;
  for (int k = 0; k < 72; ++k) {
    turns.push_back({"scaled by 2 and turned by " + std::to_string(5 * k) + " degrees",
                     reference_to("B", {0, 0, 0}, {2, 2, 2}, k * 5 * kDegree),
                     std::nullopt,
                     {}});
  }
  for (const Kind& kind : kinds()) {
    if (kind.name.rfind("ARC", 0) != 0) continue;
    PlacedStage placed;
    const Sample sample = kind.make(placed.stage.document(), {0, 0, 1});
    place_all(placed, sample.entity, turns);
    const Drawing before = placed.stage.draw({sample.entity});
    for (const Placing& placing : placed.placings) {
      SCOPED_TRACE(kind.name + ", " + placing.name);
      const Drawing reference = placed.stage.draw({Entity(placing.reference)});
      EXPECT_FALSE(reference.empty());
      const Matrix4 m = korvidan::insert_transform(placing.reference);
      const std::vector<P2> held = held_in_scene(sample.held, m);
      EXPECT_TRUE(same_drawing(draw_exploded(placed.stage, placing.reference), reference, held));
      Entity after = sample.entity;
      EXPECT_TRUE(after.as_ops().transform(m));
      EXPECT_TRUE(same_drawing(placed.stage.draw({after}), mapped(before, flat_part(m)), held));
    }
  }
}

// An ARC whose end angle lies past a full turn (10 to 400 degrees) is drawn as the arc from 10 to 40
// degrees, and the count of segments that the scene budget is held to counts that arc: a budget of
// eight segments holds it without cutting curves by their size.
TEST(GeometryLawScene, AnArcPastAFullTurnIsDrawnAndCountedModuloATurn) {
  Stage stage;
  const Drawing past = stage.draw({Entity(arc_of({0, 0, 1}, 10 * kDegree, 400 * kDegree))});
  EXPECT_TRUE(same_drawing(past, stage.draw({Entity(arc_of({0, 0, 1}, 10 * kDegree, 40 * kDegree))})));
  Document doc;
  testing::add(doc, Entity(arc_of({0, 0, 1}, 10 * kDegree, 400 * kDegree)));
  BuildLimits limits;
  limits.budget.segments = 8;
  const BuiltScene built = build_scene(doc, std::nullopt, limits);
  EXPECT_FALSE(built.coarse) << "the count held a sweep of more than a turn";
  EXPECT_FALSE(built.segment_budget_spent);
  EXPECT_LE(built.scene.segments.size(), 5u) << "a piece for each 7.5 degrees of the 30";
}

// An MTEXT turned by group 50 alone lies in its own plane, turned by that angle from the plane's X
// axis by the arbitrary-axis rule, and one that gives neither an angle nor a direction lies along that
// axis: it is drawn as the MTEXT whose file gives that direction (group 11, in world coordinates), its
// lines reading along the direction seen from above. In a plane seen on edge too, where the direction
// is read in the plane's own axes: there both draw nothing.
TEST(GeometryLawScene, AnMTextTurnedByItsAngleAloneIsTurnedInItsOwnPlane) {
  const Vector3 normals[] = {{0, 0, 1},  {0.6, 0, 0.8},  {1.0 / 3, -2.0 / 3, 2.0 / 3},
                             {0, 0, -1}, {0, -0.6, 0.8}, {-0.48, 0.6, 0.64},
                             {1, 0, 0}};
  Stage stage;
  for (const Vector3 n : normals) {
    for (const std::optional<double> degrees : {std::optional<double>(35.0), std::optional<double>(200.0),
                                                std::optional<double>(0.0), std::optional<double>()}) {
      SCOPED_TRACE("normal (" + std::to_string(n.x) + ", " + std::to_string(n.y) + ", " +
                   std::to_string(n.z) + "), " +
                   (degrees ? std::to_string(*degrees) + " degrees" : "no angle"));
      const Frame f = frame_of(n);
      const double angle = degrees.value_or(0.0) * kDegree;
      const Vector3 direction = f.x * std::cos(angle) + f.y * std::sin(angle);
      const Vector3 p = f.world({1, 2, 0.7});
      const orvane::testing::DxfBuilder by_direction =
          orvane::testing::DxfBuilder()
              .add_point(10, p.x, p.y, p.z)
              .add_real(40, 0.5)
              .add_point(11, direction.x, direction.y, direction.z)
              .add_int(71, 4)
              .add(1, "One\\PTwo")
              .add_point(210, n.x, n.y, n.z);
      const korvidan::MText given = orvane::testing::read_body(
          by_direction, [](korvidan::DxfCodeReader& r) { return korvidan::read_mtext(r); });
      const Drawing by_angle = stage.draw({Entity(mtext_turned_by_angle(n, degrees))});
      EXPECT_TRUE(same_drawing(by_angle, stage.draw({Entity(given)})));
      if (n.z == 0) {
        EXPECT_TRUE(by_angle.empty());
        continue;
      }
      ASSERT_EQ(by_angle.runs.size(), 2u);
      const P2 along = by_angle.runs[0].along;
      const P2 want = seen(direction);
      EXPECT_NEAR(along.x * want.y - along.y * want.x, 0, 1e-12) << "the lines read along the direction";
      EXPECT_GT(along.x * want.x + along.y * want.y, 0);
    }
  }
}

}  // namespace geometry_law_scene_test
}  // namespace orvane::preview::geometry_law_scene
