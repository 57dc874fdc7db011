#include "preview/primitives.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "korvidan/geometry/bulge_segment.h"
#include "korvidan/geometry/matrix.h"
#include "preview/curve_tally.h"

namespace orvane::preview {
namespace {

constexpr uint64_t kMaxBulgePieces = 96;
constexpr uint64_t kMaxArcPieces = 192;
constexpr int kCirclePieces = 96;

uint64_t angle_bits(double v) {
  return std::bit_cast<uint64_t>(v);
}

// The cosines and sines of start + (i * sweep) / n, i = 1 .. n, computed with the very expressions
// the pieces took them from before, so that every piece keeps its bits.
void compute_angle_steps(std::vector<std::array<double, 2>>& out, double start, double sweep, uint64_t n) {
  out.resize(static_cast<std::size_t>(n));
  for (uint64_t i = 1; i <= n; ++i) {
    const double theta = (static_cast<double>(i) * sweep) / static_cast<double>(n) + start;
    out[static_cast<std::size_t>(i - 1)] = {std::cos(theta), std::sin(theta)};
  }
}

// The coefficients u and v of the ends of a bulge's n pieces in terms of its chord d: piece i ends
// at start + u d + v (-d.y, d.x), i = 1 .. n - 1, computed with the very expressions of
// korvidan::BulgeSegment::point_at, so that every piece keeps its bits (the last ends at the end).
void compute_bulge_steps(std::vector<std::array<double, 2>>& out, double b, uint64_t n) {
  out.resize(static_cast<std::size_t>(n));
  for (uint64_t i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(n);
    const double theta = 4.0 * std::atan(b) * t;
    const double s1 = std::sin(theta / 2.0);
    const double s2 = std::sin(theta);
    out[static_cast<std::size_t>(i - 1)] = {s1 * s1 + 0.25 * (s2 / b - b * s2),
                                            0.5 * (s1 * s1 / b - b * s1 * s1 - s2)};
  }
}

// The steps of a curve (AngleSteps): from the builder's last sets, or, for the curves of block
// entities (cut once, however many copies draw them), from the sets it keeps for them; else
// computed now.
const std::vector<std::array<double, 2>>& curve_steps(SceneBuilder& b, uint64_t kind, double start, double sweep,
                                                      uint64_t n) {
  const uint64_t start_bits = angle_bits(start);
  const uint64_t sweep_bits = angle_bits(sweep);
  const auto compute = [&](std::vector<std::array<double, 2>>& out) {
    if (kind == kBulgeSteps) {
      compute_bulge_steps(out, start, n);
    } else {
      compute_angle_steps(out, start, sweep, n);
    }
  };
  for (const AngleSteps& steps : b.angle_steps) {
    if (steps.count == n && steps.kind == kind && steps.start_bits == start_bits && steps.sweep_bits == sweep_bits)
      return steps.cos_sin;
  }
  if (b.drawing_copies) {
    BlockAngleSteps& kept = b.block_angle_steps;
    const AngleKey key{kind, start_bits, sweep_bits, n};
    if (const auto found = kept.by_key.find(key); found != kept.by_key.end()) return found->second;
    // Held for the whole build: charged the room of its steps and of its entry in the map, as work.
    constexpr uint64_t kEntryBytes = 96;
    if (b.charge_work(room_steps(kEntryBytes + n * sizeof(std::array<double, 2>)))) {
      std::vector<std::array<double, 2>>& steps = kept.by_key[key];
      compute(steps);
      return steps;
    }
  }
  AngleSteps& slot = b.angle_steps[b.next_angle_slot];
  b.next_angle_slot = (b.next_angle_slot + 1) % b.angle_steps.size();
  slot.kind = kind;
  slot.start_bits = start_bits;
  slot.sweep_bits = sweep_bits;
  slot.count = n;
  compute(slot.cos_sin);
  return slot.cos_sin;
}

const std::vector<std::array<double, 2>>& angle_steps(SceneBuilder& b, double start, double sweep,
                                                      uint64_t n) {
  return curve_steps(b, kArcSteps, start, sweep, n);
}

// The axes of the plane of a normal: the normal divided by its length when that is finite and above
// 1e-12, else (0, 0, 1), through the arbitrary-axis rule.
korvidan::Matrix3 ocs_axes(korvidan::Vector3 normal) {
  const double length = korvidan::length(normal);
  korvidan::Vector3 n{0, 0, 1};
  if (std::isfinite(length) && length > 1e-12) n = normal * (1.0 / length);
  return korvidan::ocs_to_wcs_matrix(n);
}

}  // namespace

double Affine2::scale() const {
  return std::hypot(a, b);
}

double Affine2::stretch() const {
  const double squares = a * a + b * b + c * c + d * d;
  const double det = a * d - b * c;
  return std::sqrt((squares + std::sqrt(std::max(0.0, squares * squares - 4 * det * det))) / 2);
}

double Affine2::width_scale(double dx, double dy) const {
  // A turn with an even scale, mirrored or not, scales every width alike: the common case keeps
  // its value exactly.
  if ((a == d && b == -c) || (a == -d && b == c)) return scale();
  const double det = std::fabs(a * d - b * c);
  const double along = std::hypot(dx, dy);
  const double image = std::hypot(a * dx + c * dy, b * dx + d * dy);
  // A segment of no length has no direction to be across: its width takes the scale of areas.
  if (!(along > 0.0) || !(image > 0.0)) return std::sqrt(det);
  return det * (along / image);
}

Affine2 compose_affine(const Affine2& t, const Affine2& m) {
  Affine2 out;
  out.a = m.a * t.a + m.b * t.c;
  out.b = m.a * t.b + m.b * t.d;
  out.c = m.c * t.a + m.d * t.c;
  out.d = m.c * t.b + m.d * t.d;
  out.e = m.e * t.a + m.f * t.c + t.e;
  out.f = m.e * t.b + m.f * t.d + t.f;
  return out;
}

Affine2 ocs_affine(korvidan::Vector3 normal, double elevation) {
  const korvidan::Matrix3 axes = ocs_axes(normal);
  const korvidan::Vector3 ax = axes.column(0);
  const korvidan::Vector3 ay = axes.column(1);
  const korvidan::Vector3 nz = axes.column(2);
  return Affine2{ax.x, ax.y, ay.x, ay.y, elevation * nz.x, elevation * nz.y};
}

korvidan::Vector2 Placement::point(korvidan::Vector3 p) const {
  korvidan::Vector2 out{xy.map_x(p.x, p.y), xy.map_y(p.x, p.y)};
  if (has_z()) {
    out.x += zx * p.z;
    out.y += zy * p.z;
  }
  return out;
}

korvidan::Vector2 Placement::direction(korvidan::Vector3 v) const {
  korvidan::Vector2 out{xy.a * v.x + xy.c * v.y, xy.b * v.x + xy.d * v.y};
  if (has_z()) {
    out.x += zx * v.z;
    out.y += zy * v.z;
  }
  return out;
}

Affine2 Placement::plane(korvidan::Vector3 normal, double elevation) const {
  Affine2 out = compose_affine(xy, ocs_affine(normal, elevation));
  if (has_z()) {
    const korvidan::Matrix3 axes = ocs_axes(normal);
    const double ax = axes(2, 0);
    const double ay = axes(2, 1);
    const double h = elevation * axes(2, 2);
    out.a += zx * ax;
    out.b += zy * ax;
    out.c += zx * ay;
    out.d += zy * ay;
    out.e += zx * h;
    out.f += zy * h;
  }
  return out;
}

Placement Placement::after(const korvidan::Matrix4& m) const {
  // Each row of this map, [x y z | t], times the matrix; the matrix's last row is (0, 0, 0, 1).
  const double rx[4] = {xy.a, xy.c, zx, xy.e};
  const double ry[4] = {xy.b, xy.d, zy, xy.f};
  double ox[4];
  double oy[4];
  for (int j = 0; j < 4; ++j) {
    ox[j] = rx[0] * m(0, j) + rx[1] * m(1, j) + rx[2] * m(2, j);
    oy[j] = ry[0] * m(0, j) + ry[1] * m(1, j) + ry[2] * m(2, j);
  }
  ox[3] += rx[3];
  oy[3] += ry[3];
  Placement out;
  out.xy = Affine2{ox[0], oy[0], ox[1], oy[1], ox[3], oy[3]};
  out.zx = ox[2];
  out.zy = oy[2];
  return out;
}

bool Placement::finite() const {
  for (const double v : {xy.a, xy.b, xy.c, xy.d, xy.e, xy.f, zx, zy}) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

double Placement::stretch() const {
  if (!has_z()) return xy.stretch();
  // The larger singular value of the 2 x 3 linear part: the root of the larger eigenvalue of its
  // product with its transpose.
  const double p = xy.a * xy.a + xy.c * xy.c + zx * zx;
  const double q = xy.b * xy.b + xy.d * xy.d + zy * zy;
  const double r = xy.a * xy.b + xy.c * xy.d + zx * zy;
  return std::sqrt((p + q) / 2 + std::hypot((p - q) / 2, r));
}

void SpaceBox::widen(korvidan::Vector3 p) {
  lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
  hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
}

void SpaceBox::widen(const SpaceBox& box) {
  if (box.empty()) return;
  widen(box.lo);
  widen(box.hi);
}

double SpaceBox::magnitude() const {
  if (empty()) return 0.0;
  return std::max(
      {std::fabs(lo.x), std::fabs(lo.y), std::fabs(lo.z), std::fabs(hi.x), std::fabs(hi.y), std::fabs(hi.z)});
}

korvidan::Vector3 plane_point(korvidan::Vector3 normal, double x, double y, double elevation) {
  const korvidan::Matrix3 axes = ocs_axes(normal);
  return axes.column(0) * x + axes.column(1) * y + axes.column(2) * elevation;
}

namespace {

// The least and greatest value of c0 x + c1 y + c2 z + c3 over the box, each moved outwards by
// kImageSlack of the magnitudes that enter it.
std::pair<double, double> row_image(const double (&c)[4], const SpaceBox& box) {
  const double lo[3] = {box.lo.x, box.lo.y, box.lo.z};
  const double hi[3] = {box.hi.x, box.hi.y, box.hi.z};
  double least = c[3];
  double greatest = c[3];
  double magnitude = std::fabs(c[3]);
  for (int j = 0; j < 3; ++j) {
    if (c[j] == 0.0) continue;
    least += c[j] * (c[j] > 0.0 ? lo[j] : hi[j]);
    greatest += c[j] * (c[j] > 0.0 ? hi[j] : lo[j]);
    magnitude += std::fabs(c[j]) * std::max(std::fabs(lo[j]), std::fabs(hi[j]));
  }
  const double slack = kImageSlack * magnitude;
  return {least - slack, greatest + slack};
}

}  // namespace

SpaceBox image_box(const korvidan::Matrix4& m, const SpaceBox& box) {
  SpaceBox out;
  if (box.empty()) return out;
  double lo[3];
  double hi[3];
  for (int r = 0; r < 3; ++r) {
    const double row[4] = {m(r, 0), m(r, 1), m(r, 2), m(r, 3)};
    std::tie(lo[r], hi[r]) = row_image(row, box);
  }
  out.lo = {lo[0], lo[1], lo[2]};
  out.hi = {hi[0], hi[1], hi[2]};
  return out;
}

double stretch_bound(const korvidan::Matrix4& m) {
  double squares = 0.0;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) squares += m(r, c) * m(r, c);
  }
  return std::sqrt(squares);
}

SceneBox image_box(const Placement& p, const SpaceBox& box, double grow) {
  if (box.empty()) return {};
  const double x[4] = {p.xy.a, p.xy.c, p.zx, p.xy.e};
  const double y[4] = {p.xy.b, p.xy.d, p.zy, p.xy.f};
  const auto [min_x, max_x] = row_image(x, box);
  const auto [min_y, max_y] = row_image(y, box);
  return {min_x - grow, min_y - grow, max_x + grow, max_y + grow};
}

double stretch_bound(const Placement& p) {
  return std::sqrt(p.xy.a * p.xy.a + p.xy.b * p.xy.b + p.xy.c * p.xy.c + p.xy.d * p.xy.d + p.zx * p.zx +
                   p.zy * p.zy);
}

void push_placed_segment(SceneBuilder& builder, const Placement& p, korvidan::Vector3 a,
                         korvidan::Vector3 b) {
  if (!p.has_z()) {
    push_segment(builder, p.xy, a.x, a.y, b.x, b.y, 0.0);
    return;
  }
  const korvidan::Vector2 u = p.point(a);
  const korvidan::Vector2 v = p.point(b);
  push_segment(builder, Affine2{}, u.x, u.y, v.x, v.y, 0.0);
}

uint64_t piece_count(double quotient) {
  const double up = std::ceil(quotient);
  uint64_t n = 0;
  if (up >= 18446744073709551616.0) {
    n = UINT64_MAX;
  } else if (up > 0) {  // NaN and negative values give 0
    n = static_cast<uint64_t>(up);
  }
  return std::max<uint64_t>(n, 4);
}

uint64_t curve_pieces(const SceneBuilder& builder, double radius, double sweep, uint64_t fixed) {
  if (!builder.coarse_tolerance) return fixed;
  return arc_pieces_by_size(*builder.coarse_tolerance, radius, sweep, fixed);
}

void push_segment(SceneBuilder& builder, const Affine2& t, double x1, double y1, double x2, double y2,
                  double width) {
  // Every segment mapped is charged its work, kept or not, and a kept one its room too: no path
  // draws for free.
  const double px1 = t.map_x(x1, y1);
  const double py1 = t.map_y(x1, y1);
  const double px2 = t.map_x(x2, y2);
  const double py2 = t.map_y(x2, y2);
  if (!std::isfinite(px1) || !std::isfinite(py1) || !std::isfinite(px2) || !std::isfinite(py2)) {
    builder.charge_work(kOutputWork.segment);
    return;
  }
  if (!builder.take_segment()) return;
  builder.widen_by_ends(px1, py1, px2, py2);
  double w = width == 0.0 ? 0.0 : std::fabs(width) * t.width_scale(x2 - x1, y2 - y1);
  // A width that is not finite (NaN, or one that overflows under the transform) draws as a hairline:
  // the scene holds finite widths only.
  if (!(w > 0.0) || !std::isfinite(w)) w = 0.0;
  const Pen& pen = builder.pen;
  builder.scene.segments.append(SegmentEnds{px1, py1, px2, py2},
                                SegmentStyle{pen.pen_color, pen.pen_layer, pen.pen_lineweight, w});
}

void push_bulge_segment(SceneBuilder& builder, const Affine2& t, double x1, double y1, double x2, double y2,
                        double bulge, double width) {
  if (bulge == 0.0) {
    push_segment(builder, t, x1, y1, x2, y2, width);
    return;
  }
  const std::optional<korvidan::BulgeSegment> arc =
      korvidan::BulgeSegment::new_segment({x1, y1}, {x2, y2}, bulge);
  if (!arc) return;
  // The sweep stays below 2 pi, so the count below 49; the cap only guards the rule.
  const double sweep = arc->sweep_angle();
  // The radius of the arc from its chord: chord / (2 sin(sweep / 2)).
  const double radius = std::hypot(x2 - x1, y2 - y1) / (2 * std::fabs(std::sin(sweep / 2))) * t.stretch();
  const uint64_t n =
      curve_pieces(builder, radius, sweep,
                   std::clamp<uint64_t>(piece_count(std::fabs(sweep) / kPiOver24), 4, kMaxBulgePieces));
  if (builder.cut) return;
  // The pieces in terms of the chord, cut once for the bulges of block entities (curve_steps).
  const std::vector<std::array<double, 2>>& steps = curve_steps(builder, kBulgeSteps, arc->bulge, 0.0, n);
  const korvidan::Vector2 start = arc->start;
  const korvidan::Vector2 d = arc->end - start;
  korvidan::Vector2 prev = start;
  for (uint64_t i = 1; i <= n; ++i) {
    const auto [u, v] = steps[static_cast<std::size_t>(i - 1)];
    const korvidan::Vector2 p =
        i == n ? arc->end : korvidan::Vector2{start.x + u * d.x + v * -d.y, start.y + u * d.y + v * d.x};
    push_segment(builder, t, prev.x, prev.y, p.x, p.y, width);
    prev = p;
  }
}

void push_arc(SceneBuilder& builder, const Affine2& t, double start_angle, double sweep, uint64_t count,
              double center_x, double center_y, double radius) {
  const uint64_t n = curve_pieces(builder, radius * t.stretch(), sweep,
                                  std::min<uint64_t>(std::max<uint64_t>(count, 4), kMaxArcPieces));
  if (builder.cut) return;
  double px = center_x + radius * std::cos(start_angle);
  double py = center_y + radius * std::sin(start_angle);
  const std::vector<std::array<double, 2>>& steps = angle_steps(builder, start_angle, sweep, n);
  for (const auto& [c, s] : steps) {
    const double x = center_x + radius * c;
    const double y = center_y + radius * s;
    push_segment(builder, t, px, py, x, y, 0.0);
    px = x;
    py = y;
  }
}

void push_ellipse_arc(SceneBuilder& builder, const Affine2& t, double start_parameter, double sweep,
                      uint64_t count, korvidan::Vector2 center, korvidan::Vector2 major_axis,
                      korvidan::Vector2 minor_axis) {
  const double radius =
      std::max(std::hypot(major_axis.x, major_axis.y), std::hypot(minor_axis.x, minor_axis.y));
  const uint64_t n = curve_pieces(builder, radius * t.stretch(), sweep,
                                  std::min<uint64_t>(std::max<uint64_t>(count, 4), kMaxArcPieces));
  if (builder.cut) return;
  auto at = [&](double c, double s) {
    return korvidan::Vector2{center.x + c * major_axis.x + s * minor_axis.x,
                             center.y + c * major_axis.y + s * minor_axis.y};
  };
  korvidan::Vector2 prev = at(std::cos(start_parameter), std::sin(start_parameter));
  for (const auto& [c, s] : angle_steps(builder, start_parameter, sweep, n)) {
    const korvidan::Vector2 p = at(c, s);
    push_segment(builder, t, prev.x, prev.y, p.x, p.y, 0.0);
    prev = p;
  }
}

void push_circle(SceneBuilder& builder, const Affine2& t, double center_x, double center_y, double radius) {
  double px = center_x + radius;
  double py = center_y;
  // (i * 2 pi) / 96 + 0 is (i * 2 pi) / 96: the angles of an arc from 0 through a full turn.
  const uint64_t n = curve_pieces(builder, radius * t.stretch(), kTwoPi, kCirclePieces);
  if (builder.cut) return;
  for (const auto& [c, s] : angle_steps(builder, 0.0, kTwoPi, n)) {
    const double x = center_x + radius * c;
    const double y = center_y + radius * s;
    push_segment(builder, t, px, py, x, y, 0.0);
    px = x;
    py = y;
  }
}

}  // namespace orvane::preview
