// Every field of every entity record under every map of the law: an entity of each kind is built with
// every part of its record present and every double set apart from the others and from its default
// (record_filler.h, then the dump's own list of the record's doubles), in planes of every sort; then
// `transform` by each map of the law, `translate`, and the explosion of a block reference holding the
// entity are applied, and each field of the result is checked by its role in the table of
// korvidan/geometry/field_roles.h. The fields come from the model dump (testing/model_dump.h), which
// walks every member of every record: a member that the table gives no role fails here. Expected
// values are the map applied to the fields, worked out here from what each role means.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/document/insert_explode.h"
#include "korvidan/entities/entity_ops.h"
#include "korvidan/geometry/entity_matrices.h"
#include "korvidan/geometry/field_roles.h"
#include "korvidan/tests/geometry/law_maps.h"
#include "korvidan/tests/geometry/record_filler.h"
#include "testing/model_dump.h"

namespace korvidan {
namespace field_roles_test {

using orvane::testing::DumpField;
using orvane::testing::RecordFields;
using R = FieldRole;

// --- Vectors and frames, worked out here ------------------------------------------------------

Vector3 lin(const Matrix4& m, Vector3 v) {
  return {m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z, m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z,
          m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z};
}

double det(const Matrix4& m) {
  return dot(lin(m, {1, 0, 0}), cross(lin(m, {0, 1, 0}), lin(m, {0, 0, 1})));
}

Vector3 unit(Vector3 v) {
  const double s = std::sqrt(dot(v, v));
  return s > 0 ? v * (1 / s) : v;
}

// A normal without a direction stands for the world's plane.
Vector3 drawn(Vector3 n) {
  const double s = std::sqrt(dot(n, n));
  return std::isfinite(s) && s > 1e-12 ? n * (1 / s) : Vector3{0, 0, 1};
}

// The arbitrary-axis frame of a plane.
struct Frame {
  Vector3 x, y, n;
  Vector3 world(Vector3 p) const { return x * p.x + y * p.y + n * p.z; }
  Vector3 local(Vector3 p) const { return {dot(p, x), dot(p, y), dot(p, n)}; }
};

Frame frame(Vector3 normal) {
  const Vector3 n = drawn(normal);
  const Vector3 w =
      std::fabs(n.x) < 1.0 / 64 && std::fabs(n.y) < 1.0 / 64 ? Vector3{0, 1, 0} : Vector3{0, 0, 1};
  const Vector3 x = unit(cross(w, n));
  return {x, unit(cross(n, x)), n};
}

// The normal of the image of the plane of `normal`, on the side of the image of the normal.
Vector3 plane_normal_image(const Matrix4& m, Vector3 normal) {
  const Frame f = frame(normal);
  const Vector3 c = cross(lin(m, f.x), lin(m, f.y));
  if (!(dot(c, c) > 0)) return unit(lin(m, f.n));
  return unit(dot(c, lin(m, f.n)) < 0 ? c * -1 : c);
}

// The factor of the areas of the plane of `normal`.
double area_factor(const Matrix4& m, Vector3 normal) {
  const Frame f = frame(normal);
  const Vector3 c = cross(lin(m, f.x), lin(m, f.y));
  return std::sqrt(dot(c, c));
}

// The x axis of an MTEXT: the direction of its plane seen from above at its rotation.
Vector3 mtext_axis(Vector3 normal, double rotation) {
  const double c = std::cos(rotation), s = std::sin(rotation);
  if (normal == Vector3{0, 0, 1}) return {c, s, 0};
  const Vector3 n = drawn(normal);
  if (std::fabs(n.z) > 1e-12) return unit({c, s, -(n.x * c + n.y * s) / n.z});
  const Frame f = frame(n);
  return f.x * c + f.y * s;
}

// --- The dump of a record, by path -------------------------------------------------------------

bool is_node(const DumpField& f) {
  const std::string_view v = f.value;
  return v.ends_with(" items") || v.starts_with("alternative ") || v.starts_with("dimension kind ");
}

struct Fields {
  RecordFields record;
  // Views of the fields' own paths. unkeyed-hash: the keys are the dump's paths of records the test makes
  std::unordered_map<std::string_view, const DumpField*> by_path;

  explicit Fields(const Entity& e) : record(orvane::testing::entity_fields(e)) {
    by_path.reserve(record.fields.size());
    for (const DumpField& f : record.fields) by_path.emplace(f.path, &f);
  }
  // The index points into the record's own fields: it moves with them, and is never copied.
  Fields(Fields&&) = default;
  Fields(const Fields&) = delete;
  Fields& operator=(const Fields&) = delete;
  const DumpField* at(std::string_view path) const {
    const auto it = by_path.find(path);
    return it == by_path.end() ? nullptr : it->second;
  }
  bool has(std::string_view path) const { return at(path) != nullptr; }
  double number(const std::string& path) const {
    const DumpField* f = at(path);
    return f && f->number ? *f->number : std::nan("");
  }
  bool is_vector(const std::string& root) const { return has(root + ".x") || has(root + "[0]"); }
  Vector3 vec(const std::string& root) const {
    if (has(root + ".x"))
      return {number(root + ".x"), number(root + ".y"), has(root + ".z") ? number(root + ".z") : 0};
    return {number(root + "[0]"), number(root + "[1]"), has(root + "[2]") ? number(root + "[2]") : 0};
  }
};

std::string join(std::string_view instance, std::string_view member) {
  return instance.empty() ? std::string(member) : std::string(instance) + "." + std::string(member);
}

// --- Resolving a path to its role ------------------------------------------------------------------

struct Segment {
  enum Kind { Member, Index, Alternative } kind;
  std::string text;  // as written, with its brackets
  std::size_t number = 0;
};

std::vector<Segment> segments_of(std::string_view path) {
  std::vector<Segment> out;
  std::size_t i = 0;
  while (i < path.size()) {
    if (path[i] == '.') ++i;
    if (path[i] == '[' || path[i] == '<') {
      const char close = path[i] == '[' ? ']' : '>';
      const std::size_t end = path.find(close, i);
      out.push_back({path[i] == '[' ? Segment::Index : Segment::Alternative,
                     std::string(path.substr(i, end - i + 1)),
                     std::stoul(std::string(path.substr(i + 1, end - i - 1)))});
      i = end + 1;
    } else {
      std::size_t end = i;
      while (end < path.size() && path[end] != '.' && path[end] != '[' && path[end] != '<') ++end;
      const std::string text(path.substr(i, end - i));
      if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) {
        out.push_back({Segment::Alternative, "." + text, std::stoul(text)});  // a pair's member
      } else {
        out.push_back({Segment::Member, text, 0});
      }
      i = end;
    }
  }
  return out;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> out;
  while (true) {
    const std::size_t at = text.find(separator);
    out.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return out;
    text.remove_prefix(at + 1);
  }
}

constexpr std::array<std::string_view, 9> kDimensionKinds = {
    "AlignedDimension",  "LinearDimension",       "RadiusDimension",
    "DiameterDimension", "Angular2LineDimension", "Angular3PointDimension",
    "OrdinateDimension", "ArcDimension",          "LargeRadialDimension"};

struct Resolved {
  const FieldRoleRow* row = nullptr;        // null: kept whole (an alternative marked "-", an empty option)
  const FieldRoleRow* container = nullptr;  // then the row of the records it lies in
  std::string record;                       // the record that holds the member
  std::string member;                       // the member's path
  std::vector<std::string> chain;           // the record instances, outermost first
  std::string missing;                      // "Record.member" when the table has no row
};

// The record names to look a member up in: a dimension's kind record, then the common dimension
// data.
const FieldRoleRow* row_of(std::string_view record, std::string_view member) {
  // Looked up once per member: the table is searched by name.
  static std::map<std::pair<std::string, std::string>, const FieldRoleRow*, std::less<>> seen;
  const auto key = std::make_pair(std::string(record), std::string(member));
  if (const auto it = seen.find(key); it != seen.end()) return it->second;
  const FieldRoleRow* row = find_field_role(record, member);
  if (row == nullptr &&
      std::find(kDimensionKinds.begin(), kDimensionKinds.end(), record) != kDimensionKinds.end())
    row = find_field_role("DimensionBase", member);
  seen.emplace(key, row);
  return row;
}

Resolved resolve(std::string top, std::string_view path) {
  Resolved out;
  out.record = std::move(top);
  out.chain = {""};
  std::string instance;
  const std::vector<Segment> segments = segments_of(path);
  std::size_t i = 0;
  while (i < segments.size()) {
    const Segment& s = segments[i];
    if (s.kind != Segment::Member) break;
    const FieldRoleRow* row = row_of(out.record, s.text);
    if (row == nullptr) {
      out.missing = out.record + "." + s.text;
      return out;
    }
    out.member = join(instance, s.text);
    if (row->role != R::Records) {
      out.row = row;
      return out;
    }
    ++i;
    std::string at = out.member;
    while (i < segments.size() && segments[i].kind == Segment::Index) at += segments[i++].text;
    std::size_t alternative = 0;
    if (i < segments.size() && segments[i].kind == Segment::Alternative) {
      alternative = segments[i].number;
      at += segments[i++].text;
    }
    const std::vector<std::string_view> types = split(row->records, '|');
    const std::string_view type = types.size() == 1 ? types[0] : types.at(alternative);
    // A variant's choice, an empty option or a list's length: the structure, compared whole.
    if (type == "-" || i == segments.size()) {
      out.member = at;
      out.container = row;
      return out;
    }
    out.record = std::string(type);
    instance = at;
    out.chain.push_back(instance);
  }
  out.member = std::string(path);
  return out;
}

// The record a dump names, as the role table names it.
std::string top_record(const Fields& f) {
  const DumpField* first = f.at("");
  if (f.record.kind == "Dimension" && first != nullptr) {
    return std::string(
        kDimensionKinds.at(std::stoul(first->value.substr(std::string("dimension kind ").size()))));
  }
  return f.record.kind;
}

// --- The check of one result -----------------------------------------------------------------------

double tolerance_for(double want) {
  return 1e-9 * std::max(1.0, std::fabs(want));
}

// An entity before the map: its fields and the role of each, worked out once for all the maps.
struct Before {
  explicit Before(const Entity& e) : fields(e), top(top_record(fields)) {
    for (const DumpField& f : fields.record.fields) resolved.push_back(resolve(top, f.path));
  }
  Fields fields;
  std::string top;
  std::vector<Resolved> resolved;  // by field, in dump order
};

class Checker {
 public:
  Checker(const Before& before, const Entity& after, const Matrix4& m, std::string what)
      : before_(before), was_(before.fields), is_(after), m_(m), what_(std::move(what)) {}

  void run() {
    if (!same_structure()) return;
    std::set<std::pair<const FieldRoleRow*, std::string>> done;
    for (std::size_t i = 0; i < was_.record.fields.size(); ++i) {
      const DumpField& field = was_.record.fields[i];
      if (skipped(field.path) || is_node(field)) continue;
      const Resolved& r = before_.resolved[i];
      if (!r.missing.empty()) {
        if (missing_.insert(r.missing).second)
          ADD_FAILURE() << "no role for " << r.missing << " (" << what_ << ")";
        continue;
      }
      if (r.row == nullptr || r.row->role == R::Kept || r.row->role == R::ModelData) {
        expect_kept(field);
        continue;
      }
      const std::string root = root_of(*r.row, r, field.path);
      if (!done.insert({r.row, root}).second) continue;
      check(*r.row, r, root, field.path);
    }
  }

  static std::set<std::string> missing_;

 private:
  const Before& before_;
  const Fields& was_;
  Fields is_;
  const Matrix4& m_;
  std::string what_;
  std::vector<std::string> changed_;  // the variants whose alternative the map changed

  // The lists keep their lengths; a variant keeps its alternative, except a circular curve that a
  // map which does not keep its plane's shapes turns into the ellipse of its curve (a hatch's arc
  // edge, a surface's profile circle or arc).
  bool same_structure() {
    for (const DumpField& f : was_.record.fields) {
      if (!is_node(f) || skipped(f.path)) continue;
      const DumpField* g = is_.at(f.path);
      if (g == nullptr || g->value == f.value) continue;
      if ((f.value == "alternative 1" && g->value == "alternative 2") ||
          ((f.value == "alternative 2" || f.value == "alternative 3") && g->value == "alternative 4")) {
        changed_.push_back(f.path);
        continue;
      }
      ADD_FAILURE() << what_ << ": " << f.path << " was " << f.value << ", is " << g->value;
      return false;
    }
    return true;
  }

  bool skipped(const std::string& path) const {
    for (const std::string& p : changed_)
      if (path.size() > p.size() && path.starts_with(p)) return true;
    return false;
  }

  void expect_kept(const DumpField& f) {
    const DumpField* g = is_.at(f.path);
    if (g == nullptr) {
      ADD_FAILURE() << what_ << ": " << f.path << " is gone";
      return;
    }
    EXPECT_EQ(g->value, f.value) << what_ << ": " << f.path << " must stay";
  }

  static bool is_vector_role(FieldRole role) {
    switch (role) {
      case R::WorldPoint:
      case R::ObjectPoint:
      case R::PlanePoint:
      case R::PlaneVertex:
      case R::Vector:
      case R::PlaneVector:
      case R::Direction:
      case R::PlaneDirection:
      case R::Normal:
      case R::FrameNormal:
      case R::FrameVector:
      case R::PointXY:
        return true;
      default:
        return false;
    }
  }

  // The point, vector or value a field belongs to: its member's element (a point of a list), or the
  // record that holds it for the roles that make one shape together.
  static std::string root_of(const FieldRoleRow& row, const Resolved& r, const std::string& path) {
    switch (row.role) {
      case R::GlyphFrame:
      case R::EllipseCurve:
      case R::HatchArc:
      case R::HatchEllipse:
      case R::ArcStart:
      case R::ArcEnd:
      case R::PlaneX:
      case R::PlaneY:
      case R::SectionPoint:
      case R::UprightBox:
      case R::MLineParams:
      case R::CloudPoints:
      case R::PackedPoints:
      case R::Matrix:
      case R::TableMargins:
        return r.chain.back() + "|" + std::string(row.members);
      default:
        break;
    }
    // Everything up to the member's element: "vertices[2]" of "vertices[2].x"; a point kept as an
    // array of its coordinates is the member itself.
    std::string root = path;
    for (const char* component : {".x", ".y", ".z"}) {
      if (root.size() > r.member.size() && root.ends_with(component)) {
        root.resize(root.size() - 2);
        return root;
      }
    }
    if (root.size() > r.member.size() && root[r.member.size()] == '[' &&
        root.find_first_of(".<[", r.member.size() + 1) == std::string::npos && is_vector_role(row.role))
      root = r.member;
    return root;
  }

  // A member named by a row, looked up from the innermost record outwards.
  std::string find(const Resolved& r, std::string_view name) const {
    for (auto it = r.chain.rbegin(); it != r.chain.rend(); ++it) {
      const std::string p = join(*it, name);
      if (was_.has(p) || was_.is_vector(p)) return p;
    }
    ADD_FAILURE() << what_ << ": no " << name << " for " << r.member;
    return std::string(name);
  }

  // The normal of a row's plane, before and after.
  Vector3 normal_of(const Fields& f, const Resolved& r, std::string_view name) const {
    if (name.empty()) return {0, 0, 1};
    const std::vector<std::string_view> axes = split(name, ' ');
    if (axes.size() == 2) return cross(f.vec(find(r, axes[0])), f.vec(find(r, axes[1])));
    return f.vec(find(r, name));
  }

  void expect_near(double got, double want, const std::string& what) const {
    EXPECT_NEAR(got, want, tolerance_for(want)) << what_ << ": " << what;
  }
  void expect_near(Vector3 got, Vector3 want, const std::string& what) const {
    const double t = tolerance_for(std::sqrt(dot(want, want)));
    EXPECT_TRUE(std::fabs(got.x - want.x) <= t && std::fabs(got.y - want.y) <= t &&
                std::fabs(got.z - want.z) <= t)
        << what_ << ": " << what << " is (" << got.x << ", " << got.y << ", " << got.z
        << "), the map puts it at (" << want.x << ", " << want.y << ", " << want.z << ")";
  }
  // Two angles of one direction.
  void expect_direction(double got, Vector3 want, const std::string& what) const {
    const Vector3 w = unit(want);
    expect_near(Vector3{std::cos(got), std::sin(got), 0}, w, what);
  }

  // The frame of an x axis and a normal: the axis is a vector member, or an MTEXT's rotation.
  struct FrameStretch {
    double x = 1, up = 1, normal = 1;
  };
  // The x axis of a frame in its plane: its part in the plane (the plane's own x axis when it has
  // none), or for an MTEXT the axis its rotation gives.
  Vector3 frame_axis(const std::string& axis, const std::string& normal) const {
    const Vector3 n = drawn(was_.vec(normal));
    if (!was_.is_vector(axis)) return mtext_axis(was_.vec(normal), was_.number(axis));
    const Vector3 x = was_.vec(axis);
    const Vector3 in_plane = unit(x - n * dot(x, n));
    return dot(in_plane, in_plane) > 0 ? in_plane : frame(n).x;
  }

  FrameStretch frame_stretch(const Resolved& r, const FieldRoleRow& row) const {
    const std::string normal = find(r, row.normal);
    const Vector3 n = drawn(was_.vec(normal));
    const Vector3 x = frame_axis(find(r, row.axis), normal);
    const Vector3 x2 = lin(m_, x), up2 = lin(m_, cross(n, x));
    return {std::sqrt(dot(x2, x2)), std::sqrt(dot(up2, up2)), dot(lin(m_, n), drawn(is_.vec(normal)))};
  }

  // A point of a plane, in the coordinates of the plane after the map.
  Vector3 plane_image(const Resolved& r, const FieldRoleRow& row, Vector3 p) const {
    const std::string normal = find(r, row.normal);
    return frame(is_.vec(normal)).local(m_.transform_point(frame(was_.vec(normal)).world(p)));
  }
  Vector3 plane_vector_image(const Resolved& r, const FieldRoleRow& row, Vector3 v) const {
    const std::string normal = find(r, row.normal);
    return frame(is_.vec(normal)).local(lin(m_, frame(was_.vec(normal)).world(v)));
  }
  double elevation(const Resolved& r, const FieldRoleRow& row) const {
    return was_.number(find(r, row.axis));
  }

  double plane_angle_image(const Resolved& r, std::string_view normal_name, double a) const {
    const Vector3 nb = normal_of(was_, r, normal_name), na = normal_of(is_, r, normal_name);
    const Frame f = frame(nb), g = frame(na);
    const Vector3 v = lin(m_, f.x * std::cos(a) + f.y * std::sin(a));
    const double x = dot(v, g.x), y = dot(v, g.y);
    if (x == 0 && y == 0) return a;
    return std::atan2(y, x);
  }

  void check(const FieldRoleRow& row, const Resolved& r, const std::string& root, const std::string& path) {
    const std::string at = root;
    switch (row.role) {
      case R::WorldPoint:
        if (was_.is_vector(at)) expect_near(is_.vec(at), m_.transform_point(was_.vec(at)), at);
        break;
      case R::ObjectPoint: {
        const std::string normal = find(r, row.normal);
        const Vector3 world = m_.transform_point(frame(was_.vec(normal)).world(was_.vec(at)));
        if (was_.is_vector(at)) expect_near(is_.vec(at), frame(is_.vec(normal)).local(world), at);
        break;
      }
      case R::PlanePoint: {
        const Vector3 p = was_.vec(at);
        const Vector3 q = plane_image(r, row, {p.x, p.y, elevation(r, row)});
        expect_near(is_.vec(at), {q.x, q.y, 0}, at);
        break;
      }
      case R::PlaneX:
      case R::PlaneY: {
        const std::string& instance = r.chain.back();
        const Vector3 q = plane_image(
            r, row, {was_.number(join(instance, "x")), was_.number(join(instance, "y")), elevation(r, row)});
        expect_near(Vector3{is_.number(join(instance, "x")), is_.number(join(instance, "y")), 0},
                    {q.x, q.y, 0}, instance);
        break;
      }
      case R::PlaneVertex: {
        const Vector3 p = was_.vec(at);
        expect_near(is_.vec(at), plane_image(r, row, {p.x, p.y, elevation(r, row)}), at);
        break;
      }
      case R::Elevation:
        expect_near(is_.number(at), plane_image(r, row, {0, 0, was_.number(at)}).z, at);
        break;
      case R::Vector:
        expect_near(is_.vec(at), lin(m_, was_.vec(at)), at);
        break;
      case R::PlaneVector: {
        const Vector3 v = plane_vector_image(r, row, was_.vec(at));
        expect_near(is_.vec(at), {v.x, v.y, 0}, at);
        break;
      }
      case R::Direction:
        expect_near(unit(is_.vec(at)), unit(lin(m_, was_.vec(at))), at);
        break;
      case R::PlaneDirection: {
        const Vector3 v = plane_vector_image(r, row, was_.vec(at));
        expect_near(unit(is_.vec(at)), unit({v.x, v.y, 0}), at);
        break;
      }
      case R::Normal:
        expect_near(drawn(is_.vec(at)), plane_normal_image(m_, was_.vec(at)), at);
        break;
      case R::FrameNormal: {
        const Vector3 n = drawn(was_.vec(at));
        const Vector3 x = frame_axis(find(r, row.axis), at);
        const Vector3 c = cross(lin(m_, x), lin(m_, cross(n, x)));
        expect_near(drawn(is_.vec(at)), dot(c, c) > 0 ? unit(c) : plane_normal_image(m_, n), at);
        break;
      }
      case R::FrameAxis: {
        const std::string normal = find(r, row.normal);
        const Vector3 want = unit(lin(m_, mtext_axis(was_.vec(normal), was_.number(at))));
        expect_near(mtext_axis(is_.vec(normal), is_.number(at)), want, at);
        break;
      }
      case R::Thickness: {
        const std::string normal = find(r, row.normal);
        const double stretch = dot(lin(m_, drawn(was_.vec(normal))), drawn(is_.vec(normal)));
        expect_near(is_.number(at), was_.number(at) * stretch, at);
        break;
      }
      case R::PlaneLength: {
        const double area = area_factor(m_, normal_of(was_, r, row.normal));
        expect_near(is_.number(at), was_.number(at) * std::sqrt(area), at);
        break;
      }
      case R::LengthAlong: {
        const Vector3 d = unit(was_.vec(find(r, row.axis)));
        expect_near(is_.number(at), was_.number(at) * std::sqrt(dot(lin(m_, d), lin(m_, d))), at);
        break;
      }
      case R::ChordLength: {
        const Vector3 d = unit(was_.vec(find(r, row.other)) - was_.vec(find(r, row.axis)));
        expect_near(is_.number(at), was_.number(at) * std::sqrt(dot(lin(m_, d), lin(m_, d))), at);
        break;
      }
      case R::FrameX:
        expect_near(is_.number(at), was_.number(at) * frame_stretch(r, row).x, at);
        break;
      case R::FrameUp:
        expect_near(is_.number(at), was_.number(at) * frame_stretch(r, row).up, at);
        break;
      case R::FrameLength: {
        const FrameStretch s = frame_stretch(r, row);
        expect_near(is_.number(at), was_.number(at) * std::sqrt(s.x * s.up), at);
        break;
      }
      case R::FrameVector: {
        const FrameStretch s = frame_stretch(r, row);
        const Vector3 v = was_.vec(at);
        expect_near(is_.vec(at), {v.x * s.x, v.y * s.up, v.z * s.normal}, at);
        break;
      }
      case R::SpaceLength:
        expect_near(is_.number(at), was_.number(at) * std::cbrt(std::fabs(det(m_))), at);
        break;
      case R::WorldXLength: {
        const Vector3 x = lin(m_, {1, 0, 0});
        expect_near(is_.number(at), was_.number(at) * std::sqrt(dot(x, x)), at);
        break;
      }
      case R::PlaneAngle:
        expect_direction(is_.number(at), angle_vector(plane_angle_image(r, row.normal, was_.number(at))), at);
        break;
      case R::NegatedPlaneAngle:
        expect_direction(-is_.number(at), angle_vector(plane_angle_image(r, row.normal, -was_.number(at))),
                         at);
        break;
      case R::RelativeAngle:
        expect_near(is_.number(at), det(m_) < 0 ? -was_.number(at) : was_.number(at), at);
        break;
      case R::ArcStart:
      case R::ArcEnd:
        check_arc(r);
        break;
      case R::Bulge:
        expect_near(is_.number(at), det(m_) < 0 ? -was_.number(at) : was_.number(at), at);
        break;
      case R::Handedness: {
        const bool flipped = det(m_) < 0;
        EXPECT_EQ(is_.at(at)->value == was_.at(at)->value, !flipped) << what_ << ": " << at;
        break;
      }
      case R::Matrix:
        check_matrix(r, row);
        break;
      case R::ExtendedValue:
        check_extended_value(path);
        break;
      case R::GlyphFrame:
        check_glyphs(r, row);
        break;
      case R::EllipseCurve:
        check_ellipse(r, row);
        break;
      case R::HatchArc:
      case R::HatchEllipse:
        check_hatch_curve(r, row);
        break;
      case R::BlockRotation:
      case R::BlockScale:
      case R::BlockStep:
        check_block(r, row, at);
        break;
      case R::MLineParams:
        check_mline_params(r, row);
        break;
      case R::PatternDash: {
        const double a = was_.number(find(r, row.axis));
        const Vector3 along = plane_vector_image(r, row, {std::cos(a), std::sin(a), 0});
        expect_near(is_.number(at), was_.number(at) * std::hypot(along.x, along.y), at);
        break;
      }
      case R::CloudPoints:
        check_cloud(r);
        break;
      case R::PackedPoints:
        for (int i = 0; was_.has(r.member + "[" + std::to_string(i + 2) + "]"); i += 3) {
          auto p = [&](const Fields& f) {
            return Vector3{f.number(r.member + "[" + std::to_string(i) + "]"),
                           f.number(r.member + "[" + std::to_string(i + 1) + "]"),
                           f.number(r.member + "[" + std::to_string(i + 2) + "]")};
          };
          expect_near(p(is_), m_.transform_point(p(was_)), r.member);
        }
        break;
      case R::SectionPoint: {
        const std::string& s = r.chain.back();
        auto p = [&](const Fields& f) {
          return Vector3{f.number(join(s, "first_point.x")), f.number(join(s, "first_point.y")),
                         f.number(join(s, "second_point.x"))};
        };
        expect_near(p(is_), m_.transform_point(p(was_)), s);
        EXPECT_EQ(is_.number(join(s, "second_point.y")), was_.number(join(s, "second_point.y"))) << what_;
        break;
      }
      case R::PointXY: {
        const Vector3 p = was_.vec(at);
        const Vector3 q = m_.transform_point({p.x, p.y, 0});
        expect_near(is_.vec(at), {q.x, q.y, 0}, at);
        break;
      }
      case R::UprightBox:
        check_upright_box(r, row);
        break;
      case R::TableMargins: {
        const FrameStretch s = frame_stretch(r, row);
        const double along[6] = {s.up, s.x, s.up, s.x, s.x, s.up};
        for (int i = 0; i < 6; ++i) {
          const std::string p = r.member + "[" + std::to_string(i) + "]";
          expect_near(is_.number(p), was_.number(p) * along[i], p);
        }
        break;
      }
      case R::Kept:
      case R::Records:
      case R::ModelData:
        break;
    }
  }

  static Vector3 angle_vector(double a) { return {std::cos(a), std::sin(a), 0}; }

  // The members of the record that hold a role (in table order), for the roles of several members.
  std::vector<std::string> members_with(const Resolved& r, FieldRole role) const {
    std::vector<std::string> out;
    for (const FieldRoleRow& row : field_role_rows()) {
      if (row.role != role || (row.record != r.record && row.record != "DimensionBase")) continue;
      for (std::string_view m : split(row.members, ' ')) out.push_back(join(r.chain.back(), m));
    }
    return out;
  }

  // An arc's ends keep its sweep: the start lands on the image of the start (of the end, under a
  // reflection).
  void check_arc(const Resolved& r) {
    const std::string start = members_with(r, R::ArcStart).at(0), end = members_with(r, R::ArcEnd).at(0);
    const bool mirrored = det(m_) < 0;
    const FieldRoleRow* row = row_of(r.record, split(start, '.').back());
    const double a = was_.number(mirrored ? end : start), b = was_.number(mirrored ? start : end);
    expect_direction(is_.number(start), angle_vector(plane_angle_image(r, row->normal, a)), start);
    expect_direction(is_.number(end), angle_vector(plane_angle_image(r, row->normal, b)), end);
  }

  void check_matrix(const Resolved& r, const FieldRoleRow& row) {
    for (std::string_view name : split(row.members, ' ')) {
      const std::string base = join(r.chain.back(), name);
      const std::string prefix = was_.has(base + ".m[0]") ? base + ".m[" : base + "[";
      auto at = [&](int i) { return prefix + std::to_string(i) + "]"; };
      Matrix4 before;
      for (int i = 0; i < 16; ++i) before.m[static_cast<std::size_t>(i)] = was_.number(at(i));
      for (int row_index = 0; row_index < 4; ++row_index) {
        for (int column = 0; column < 4; ++column) {
          double want = 0;
          for (int k = 0; k < 4; ++k) want += m_(row_index, k) * before(k, column);
          expect_near(is_.number(at(4 * row_index + column)), want, at(4 * row_index + column));
        }
      }
    }
  }

  void check_extended_value(const std::string& path) {
    // values[i]<k>...: the kind is the alternative.
    const std::size_t open = path.rfind('<');
    const std::string root = path.substr(0, path.find('>', open) + 1);
    const int kind = std::stoi(path.substr(open + 1));
    const Matrix4& m = m_;
    switch (static_cast<ExtendedDataKind>(kind)) {
      case ExtendedDataKind::WorldPosition:
        expect_near(is_.vec(root), m.transform_point(was_.vec(root)), root);
        break;
      case ExtendedDataKind::WorldDisplacement:
        expect_near(is_.vec(root), lin(m, was_.vec(root)), root);
        break;
      case ExtendedDataKind::WorldDirection:
        expect_near(unit(is_.vec(root)), unit(lin(m, was_.vec(root))), root);
        break;
      case ExtendedDataKind::Distance:
      case ExtendedDataKind::ScaleValue:
        expect_near(is_.number(root), was_.number(root) * std::cbrt(std::fabs(det(m))), root);
        break;
      default:
        for (const char* c : {"", ".x", ".y", ".z"})
          if (const DumpField* f = was_.at(root + c)) expect_kept(*f);
        break;
    }
  }

  // The glyph axes of a text or shape, in world directions: one height along the baseline (width
  // factor and backward flag included), one up the glyphs (slant and upside-down flag included). An
  // aligned or fitted text runs along its chord.
  struct Glyphs {
    Vector3 along, up;
  };
  Glyphs glyphs(const Fields& f, const Resolved& r, const FieldRoleRow& row) const {
    const std::string& s = r.chain.back();
    const bool shape = f.has(join(s, "size"));
    const double height = std::fabs(f.number(join(s, shape ? "size" : "height")));
    double rotation = f.number(join(s, "rotation"));
    double width = f.number(join(s, "width_factor"));
    if (!shape && !(std::fabs(width) > 1e-9)) width = 1;  // the style's
    const double oblique = f.number(join(s, "oblique_angle"));
    int flags = 0;
    if (const DumpField* g = f.at(join(s, "generation_flags"))) flags = std::stoi(g->value);
    if (const DumpField* h = f.at(join(s, "horizontal_alignment"))) {
      const int alignment = std::stoi(h->value);
      const std::string second = join(s, "alignment_point");
      if ((alignment == 3 || alignment == 5) && f.is_vector(second)) {
        const Vector3 chord = f.vec(second) - f.vec(join(s, "insertion_point"));
        if (std::hypot(chord.x, chord.y) > 0) rotation = std::atan2(chord.y, chord.x);
      }
    }
    const Vector3 x{std::cos(rotation), std::sin(rotation), 0}, y{-x.y, x.x, 0};
    const Frame plane = frame(f.vec(find(r, row.normal)));
    return {plane.world(x * (height * width * ((flags & 2) ? -1 : 1))),
            plane.world((x * std::tan(oblique) + y) * (height * ((flags & 4) ? -1 : 1)))};
  }

  void check_glyphs(const Resolved& r, const FieldRoleRow& row) {
    const Glyphs before = glyphs(was_, r, row), after = glyphs(is_, r, row);
    expect_near(after.along, lin(m_, before.along), r.chain.back() + " glyphs along the baseline");
    expect_near(after.up, lin(m_, before.up), r.chain.back() + " glyphs up");
    const std::string flags = join(r.chain.back(), "generation_flags");
    if (was_.has(flags)) {
      EXPECT_EQ(std::stoi(is_.at(flags)->value) & ~6, std::stoi(was_.at(flags)->value) & ~6)
          << what_ << ": the generation flags other than the mirrors stay";
    }
  }

  // The points of an ELLIPSE at its ends and half way: where the map puts them (the ends the other
  // way round under a reflection, which reverses the run of an open curve).
  void check_ellipse(const Resolved& r, const FieldRoleRow&) {
    const std::string& s = r.chain.back();
    auto point = [&](const Fields& f, double t) {
      const Vector3 a = f.vec(join(s, "major_axis"));
      const Vector3 across = cross(drawn(f.vec(join(s, "normal"))), a);
      const Vector3 b = unit(across) * (std::sqrt(dot(a, a)) * f.number(join(s, "ratio")));
      return f.vec(join(s, "center")) + a * std::cos(t) + b * std::sin(t);
    };
    const double t0 = was_.number(join(s, "start_parameter")), t1 = was_.number(join(s, "end_parameter"));
    const double u0 = is_.number(join(s, "start_parameter")), u1 = is_.number(join(s, "end_parameter"));
    const bool mirrored = det(m_) < 0;
    expect_near(point(is_, u0), m_.transform_point(point(was_, mirrored ? t1 : t0)), s + " start");
    expect_near(point(is_, u1), m_.transform_point(point(was_, mirrored ? t0 : t1)), s + " end");
    expect_near(point(is_, (u0 + u1) / 2), m_.transform_point(point(was_, (t0 + t1) / 2)), s + " middle");
  }

  // The ends of a hatch edge's curve, as drawn in its plane: where the map puts them; a reflection
  // of the plane turns its sense.
  void check_hatch_curve(const Resolved& r, const FieldRoleRow& row) {
    const std::string& s = r.chain.back();
    const bool elliptic = was_.has(join(s, "major_axis.x"));
    auto point = [&](const Fields& f, double t) {
      const bool ccw = f.at(join(s, "counterclockwise"))->value == "true";
      const double a = ccw ? t : -t;
      const Vector3 c = f.vec(join(s, "center"));
      if (!elliptic) {
        const double radius = f.number(join(s, "radius"));
        return Vector3{c.x + radius * std::cos(a), c.y + radius * std::sin(a), 0};
      }
      const Vector3 major = f.vec(join(s, "major_axis"));
      const Vector3 minor = Vector3{-major.y, major.x, 0} * f.number(join(s, "minor_ratio"));
      return Vector3{c.x, c.y, 0} + major * std::cos(a) + minor * std::sin(a);
    };
    const double e = elevation(r, row);
    auto mapped = [&](Vector3 p) {
      const Vector3 q = plane_image(r, row, {p.x, p.y, e});
      return Vector3{q.x, q.y, 0};
    };
    const double t0 = was_.number(join(s, "start_angle")), t1 = was_.number(join(s, "end_angle"));
    const double u0 = is_.number(join(s, "start_angle")), u1 = is_.number(join(s, "end_angle"));
    expect_near(point(is_, u0), mapped(point(was_, t0)), s + " start");
    expect_near(point(is_, u1), mapped(point(was_, t1)), s + " end");
    const Vector3 u = plane_vector_image(r, row, {1, 0, 0}), v = plane_vector_image(r, row, {0, 1, 0});
    const bool mirrored = u.x * v.y - u.y * v.x < 0;
    const std::string sense = join(s, "counterclockwise");
    EXPECT_EQ(is_.at(sense)->value == was_.at(sense)->value, !mirrored) << what_ << ": " << sense;
  }

  // A block placed in a plane: its x axis lands where the map puts it, and each scale (each array
  // step) is the image of the scaled axis (the step) measured along the new axis.
  void check_block(const Resolved& r, const FieldRoleRow& row, const std::string& at) {
    const Frame f = frame(normal_of(was_, r, row.normal)), g = frame(normal_of(is_, r, row.normal));
    const std::string rotation = row.role == R::BlockRotation ? at : find(r, row.axis);
    const double a = was_.number(rotation), b = is_.number(rotation);
    const Vector3 axes[3] = {f.x * std::cos(a) + f.y * std::sin(a), f.y * std::cos(a) - f.x * std::sin(a),
                             f.n};
    const Vector3 new_axes[3] = {g.x * std::cos(b) + g.y * std::sin(b), g.y * std::cos(b) - g.x * std::sin(b),
                                 g.n};
    if (row.role == R::BlockRotation) {
      const Vector3 v = lin(m_, axes[0]);
      expect_direction(b, {dot(v, g.x), dot(v, g.y), 0}, at);
      return;
    }
    const bool vector = was_.is_vector(at);
    for (int i = 0; i < 3; ++i) {
      const char* name[3] = {"x", "y", "z"};
      if (!vector && row.other != name[i]) continue;
      const std::string p = vector ? at + "." + name[i] : at;
      double want = dot(lin(m_, axes[i] * was_.number(p)), new_axes[i]);
      if (r.record == "Insert" && row.role == R::BlockScale && std::fabs(want) < 1e-12) want = 1e-12;
      expect_near(is_.number(p), want, p);
    }
  }

  void check_mline_params(const Resolved& r, const FieldRoleRow& row) {
    auto stretch = [&](std::string_view name) {
      const Vector3 d = lin(m_, unit(was_.vec(find(r, name))));
      return std::sqrt(dot(d, d));
    };
    const double across = stretch(row.axis), along = stretch(row.other);
    for (std::string_view name : split(row.members, ' ')) {
      const std::string list = join(r.chain.back(), name);
      for (int i = 0; was_.has(list + "[" + std::to_string(i) + "]"); ++i) {
        const std::string p = list + "[" + std::to_string(i) + "]";
        expect_near(is_.number(p), was_.number(p) * (name == "params" && i == 0 ? across : along), p);
      }
    }
  }

  void check_cloud(const Resolved& r) {
    auto point = [&](const Fields& f, int i) { return f.vec(r.member + "[" + std::to_string(i) + "]"); };
    const bool four = was_.is_vector(r.member + "[3]");
    expect_near(point(is_, 0), m_.transform_point(point(was_, 0)), r.member + "[0]");
    if (four) expect_near(point(is_, 3), m_.transform_point(point(was_, 3)), r.member + "[3]");
    const Vector3 lo = point(was_, 1), hi = point(was_, 2);
    Vector3 min{INFINITY, INFINITY, INFINITY}, max{-INFINITY, -INFINITY, -INFINITY};
    for (int i = 0; i < 8; ++i) {
      const Vector3 p =
          m_.transform_point({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
      min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
      max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
    // The same box, whichever of its corners the record names first.
    const Vector3 a = point(is_, 1), b = point(is_, 2);
    expect_near({std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}, min, r.member + "[1]");
    expect_near({std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}, max, r.member + "[2]");
  }

  void check_upright_box(const Resolved& r, const FieldRoleRow& row) {
    const std::vector<std::string_view> corners = split(row.members, ' ');
    const Vector3 a = was_.vec(join(r.chain.back(), corners[0])),
                  b = was_.vec(join(r.chain.back(), corners[1]));
    double lo_x = INFINITY, lo_y = INFINITY, hi_x = -INFINITY, hi_y = -INFINITY;
    for (const Vector3 c :
         {Vector3{a.x, a.y, 0}, Vector3{b.x, a.y, 0}, Vector3{b.x, b.y, 0}, Vector3{a.x, b.y, 0}}) {
      const Vector3 p = m_.transform_point(c);
      lo_x = std::min(lo_x, p.x);
      lo_y = std::min(lo_y, p.y);
      hi_x = std::max(hi_x, p.x);
      hi_y = std::max(hi_y, p.y);
    }
    // The same rectangle, whichever of its corners the record names first.
    const Vector3 c = is_.vec(join(r.chain.back(), corners[0])),
                  d = is_.vec(join(r.chain.back(), corners[1]));
    expect_near(Vector3{std::min(c.x, d.x), std::min(c.y, d.y), 0}, {lo_x, lo_y, 0}, std::string(corners[0]));
    expect_near(Vector3{std::max(c.x, d.x), std::max(c.y, d.y), 0}, {hi_x, hi_y, 0}, std::string(corners[1]));
  }
};

std::set<std::string> Checker::missing_;

// --- The entities ------------------------------------------------------------------------------------

// The planes a record is laid in: its normals all set apart from each other (tilted, not of unit
// length), or all set to one of the planes that have been faults before.
struct Plane {
  const char* name;
  std::optional<Vector3> normal;
};

constexpr Plane kPlanes[] = {
    {"tilted planes of their own", std::nullopt},        {"the world's plane", Vector3{0, 0, 1}},
    {"the plane seen from below", Vector3{0, 0, -1}},    {"a zero normal", Vector3{0, 0, 0}},
    {"the plane x = 0, seen on edge", Vector3{1, 0, 0}},
};

// The record of kind I as the filler leaves it for choice `choice`.
template <class Record>
Record made_record() {
  if constexpr (std::is_same_v<Record, Dimension>) {
    return Dimension(uint8_t{0});
  } else if constexpr (std::is_same_v<Record, Surface>) {
    return Surface(SurfaceKind::Generic);
  } else if constexpr (std::is_same_v<Record, Underlay>) {
    return Underlay(UnderlayKind::Pdf);
  } else {
    static_assert(testing::record_filler::kCanMake<Record>,
                  "give made_record the arguments of the new record");
    return *testing::record_filler::made<Record>();
  }
}

template <std::size_t I>
Entity filled_kind(std::size_t choice) {
  using Record = EntityRecord<I>;
  Record record = made_record<Record>();
  testing::record_filler::Filler filler(choice);
  filler.fill(record);
  return Entity(std::in_place_index<I>, std::move(record));
}

template <std::size_t... I>
Entity filled(std::size_t kind, std::size_t choice, std::index_sequence<I...>) {
  Entity out;
  static_cast<void>(((kind == I && (out = filled_kind<I>(choice), true)) || ...));
  return out;
}

// Every double of the entity set apart: by the golden ratio's steps through [1.1, 2.8), so that no
// two are alike and none is a default; the normals of a given plane set to it.
void set_numbers(Entity& e, const Plane& plane) {
  const std::string top = top_record(Fields(e));
  double step = 0;
  for (const orvane::testing::NumberField& n : orvane::testing::entity_numbers(e)) {
    step += 1;
    *n.value = 1.1 + 1.7 * std::fmod(step * 0.6180339887498949, 1.0);
    if (!plane.normal) continue;
    const Resolved r = resolve(top, n.path);
    if (r.row == nullptr || (r.row->role != R::Normal && r.row->role != R::FrameNormal)) continue;
    const char c = n.path.back();
    *n.value = c == 'x' ? plane.normal->x : c == 'y' ? plane.normal->y : plane.normal->z;
  }
}

struct Sample {
  std::string name;
  Entity entity;
  Before before;
};

// The alternatives of the record's single variants that have roles (a variant kept whole, and
// variants in lists, which hold one entry of each alternative, need no choice of their own): the
// choices that reach every one.
std::size_t choices_needed(const Before& b) {
  std::size_t most = 1;
  for (std::size_t i = 0; i < b.fields.record.fields.size(); ++i) {
    const DumpField& f = b.fields.record.fields[i];
    const Resolved& r = b.resolved[i];
    if (f.value.starts_with("dimension kind ")) most = std::max(most, kDimensionKinds.size());
    if (!f.value.starts_with("alternative ") || f.path.ends_with("]") || r.container == nullptr ||
        r.member != f.path)
      continue;
    most = std::max(most, split(r.container->records, '|').size());
  }
  return most;
}

std::vector<Sample> make_samples() {
  std::vector<Sample> out;
  for (std::size_t kind = 0; kind < kEntityKindCount; ++kind) {
    std::size_t choices = 1;
    for (std::size_t choice = 0; choice < choices; ++choice) {
      for (const Plane& plane : kPlanes) {
        if (choice > 0 && plane.normal) continue;  // the planes once per kind
        Entity e = filled(kind, choice, std::make_index_sequence<kEntityKindCount>{});
        set_numbers(e, plane);
        Before before(e);
        if (choice == 0 && !plane.normal) choices = choices_needed(before);
        std::string name = std::string(e.as_ops().entity_type()) + " (kind " + std::to_string(kind) +
                           ", choice " + std::to_string(choice) + ") in " + plane.name;
        out.push_back({std::move(name), std::move(e), std::move(before)});
      }
    }
  }
  return out;
}

// Made once for the tests that share them.
const std::vector<Sample>& samples() {
  static const std::vector<Sample> all = make_samples();
  return all;
}

// --- The tests -----------------------------------------------------------------------------------------

// Each field of the result of `transform`, for every map of the law, holds its role.
TEST(FieldRoles, EveryFieldFollowsItsRoleUnderEveryMap) {
  const std::vector<Sample>& all = samples();
  std::set<std::size_t> kinds;
  for (const Sample& s : all) kinds.insert(s.entity.index());
  EXPECT_EQ(kinds.size(), kEntityKindCount) << "every kind is made";
  for (const Sample& s : all) {
    for (const testing::LawMap& map : testing::law_maps()) {
      Entity after = s.entity;
      ASSERT_TRUE(after.as_ops().transform(map.m).has_value()) << s.name << ", " << map.name;
      if (after.kind() != s.entity.kind()) {
        // A circle or arc whose plane's shapes the map does not keep becomes the ELLIPSE of its
        // curve (docs/geometry-limits.md), which the preview's law holds.
        EXPECT_TRUE(s.entity.kind() == EntityKind::Circle || s.entity.kind() == EntityKind::Arc) << s.name;
        continue;
      }
      Checker(s.before, after, map.m, s.name + ", " + map.name).run();
      const BoundingBox box = after.as_ops().bounding_box();
      EXPECT_FALSE(box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z)
          << s.name << ", " << map.name << ": an inside-out box";
    }
  }
}

// The operations that build a matrix are the transform by it; the mirrors are the mirrored
// transform, which repairs what a reflection turns inside out.
TEST(FieldRoles, EveryOperationIsTheTransformOfItsMatrix) {
  const Vector3 axis{1, 2, 2}, factors{2, -1.5, 0.5}, base{1, 2, 3}, p1{1, 0, 5}, p2{3, 2, 7};
  const Vector3 plane_point{1, 0, 2}, plane_normal{2, 1, -1};
  struct Operation {
    const char* name;
    std::function<Result<void>(Entity&)> apply;
    Matrix4 m;
    bool mirror;
  };
  auto done = [](Entity&) -> Result<void> { return {}; };
  const Operation operations[] = {
      {"rotate", [&](Entity& e) { return e.as_ops().rotate(axis, 0.9); }, rotation_matrix(axis, 0.9), false},
      {"scale", [](Entity& e) { return e.as_ops().scale(-2); }, Matrix4::scaling({-2, -2, -2}), false},
      {"scale_xyz", [&](Entity& e) { return e.as_ops().scale_xyz(factors); }, Matrix4::scaling(factors),
       false},
      {"scale_about", [&](Entity& e) { return e.as_ops().scale_about(factors, base); },
       scale_about_matrix(factors, base), false},
      {"mirror_x",
       [&](Entity& e) {
         e.as_ops().mirror_x();
         return done(e);
       },
       Matrix4::scaling({-1, 1, 1}), true},
      {"mirror_y",
       [&](Entity& e) {
         e.as_ops().mirror_y();
         return done(e);
       },
       Matrix4::scaling({1, -1, 1}), true},
      {"mirror_z",
       [&](Entity& e) {
         e.as_ops().mirror_z();
         return done(e);
       },
       Matrix4::scaling({1, 1, -1}), true},
      {"mirror_about_line", [&](Entity& e) { return e.as_ops().mirror_about_line(p1, p2); },
       reflection_about_line(p1, p2), true},
      {"mirror_about_plane",
       [&](Entity& e) { return e.as_ops().mirror_about_plane(plane_point, plane_normal); },
       reflection_about_plane(plane_point, plane_normal), true},
  };
  for (const Sample& s : samples()) {
    for (const Operation& op : operations) {
      Entity by_operation = s.entity;
      Entity by_matrix = s.entity;
      ASSERT_TRUE(op.apply(by_operation)) << s.name << ", " << op.name;
      ASSERT_TRUE(op.mirror ? by_matrix.as_ops().transform_mirrored(op.m)
                            : by_matrix.as_ops().transform(op.m));
      EXPECT_EQ(orvane::testing::dump_entity(by_operation), orvane::testing::dump_entity(by_matrix))
          << s.name << ", " << op.name;
    }
  }
}

// A move by `translate` holds every role under the translation.
TEST(FieldRoles, TranslateFollowsEveryRole) {
  const Vector3 offset{3, -2, 1.5};
  for (const Sample& s : samples()) {
    Entity after = s.entity;
    ASSERT_TRUE(after.as_ops().translate(offset).has_value());
    Checker(s.before, after, Matrix4::translation(offset), s.name + ", translated").run();
  }
}

// Every copy that the explosion of a block reference makes holds every role under the matrix of its
// cell: a reference turned, scaled unevenly and mirrored in a tilted plane, and one turned, mirrored
// and scaled evenly, which keeps circles and arcs what they are.
TEST(FieldRoles, EveryCopyOfAnExplosionFollowsEveryRole) {
  Insert uneven("B", {1, 2, 3});
  uneven.normal = {1.0 / 3, -2.0 / 3, 2.0 / 3};
  uneven.rotation = 0.7;
  uneven.x_scale = 1.5;
  uneven.y_scale = -0.8;
  uneven.z_scale = 2;
  Insert even("B", {-4, 1, 0.5});
  even.normal = {0, 0.6, 0.8};
  even.rotation = 2.1;
  even.x_scale = -2.5;
  even.y_scale = 2.5;
  even.z_scale = 2.5;
  for (const Insert* insert : {&uneven, &even}) {
    const Matrix4 m = insert_transform(*insert);
    for (const Sample& s : samples()) {
      const EntityKind kind = s.entity.kind();
      if (kind == EntityKind::Block || kind == EntityKind::BlockEnd ||
          kind == EntityKind::AttributeDefinition)
        continue;  // a block's definitions give no copy
      const Entity block[] = {s.entity};
      const InsertExplosion out = transform_block_entities(*insert, block);
      ASSERT_EQ(out.entities.size(), 1u) << s.name;
      if (out.entities[0].kind() != kind) {
        // A circle or arc that the cell does not keep round; an even scale keeps every one.
        EXPECT_EQ(insert, &uneven) << s.name;
        EXPECT_TRUE(kind == EntityKind::Circle || kind == EntityKind::Arc) << s.name;
        continue;
      }
      Checker(s.before, out.entities[0], m, s.name + ", exploded").run();
    }
  }
}

}  // namespace field_roles_test
}  // namespace korvidan
