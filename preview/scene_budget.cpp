#include "preview/scene_budget.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "korvidan/document/document.h"
#include "korvidan/document/insert_explode.h"
#include "korvidan/entities/entity.h"
#include "korvidan/entities/entity_ops.h"
#include "korvidan/geometry/matrix.h"
#include "korvidan/support/saturating.h"
#include "nurbs/nurbs.h"
#include "preview/entity_emission.h"
#include "preview/primitives.h"

namespace orvane::preview {
namespace {

using korvidan::saturating_add;
using korvidan::saturating_mul;

// The grid of the classes: size bins of a 32nd of an octave, sweep bins of a 2048th of a turn.
constexpr double kSizeBinsPerOctave = 32;
constexpr double kTurnBinsPerTurn = 2048;
// Size bins run from about 2^-1100 to 2^1100; below and above they are held at the ends.
constexpr double kSizeBinLimit = 1100 * 32;
constexpr uint64_t kSizeBinOffset = uint64_t{1} << 20;  // the stored bin is never negative
constexpr uint64_t kZeroSize = 0;                       // the stored bin of a size of 0
// A curve that sweeps 96 turns or more takes its fixed count wherever it takes more than its least
// (its pieces would each turn by less than pi / 192 otherwise): the sweep bins stop there.
constexpr uint64_t kMostTurnBins = 96 * 2048;
constexpr uint64_t kMostFixed = 511;

constexpr int kFixedBits = 9;
constexpr int kTurnBits = 18;
constexpr uint64_t kSplineClass = uint64_t{1} << 63;

uint64_t size_bin(double size) {
  if (size == 0.0) return kZeroSize;
  const double bin =
      std::clamp(std::floor(std::log2(size) * kSizeBinsPerOctave), -kSizeBinLimit, kSizeBinLimit);
  return static_cast<uint64_t>(static_cast<int64_t>(bin) + static_cast<int64_t>(kSizeBinOffset));
}

uint64_t curve_key(double radius, double turn, uint64_t fixed) {
  const double bin = std::ceil(turn * kTurnBinsPerTurn / kTwoPi);
  const uint64_t turn_bin =
      bin >= static_cast<double>(kMostTurnBins) ? kMostTurnBins : static_cast<uint64_t>(bin);
  return size_bin(radius) << (kFixedBits + kTurnBits) | turn_bin << kFixedBits | fixed;
}

uint64_t fixed_of(uint64_t key) {
  return key & ((uint64_t{1} << kFixedBits) - 1);
}

// The pieces of a curve of that radius and sweep at a tolerance, as curve_pieces counts them.
uint64_t curve_pieces_at(double radius, double turn, uint64_t fixed, double tolerance) {
  const uint64_t least =
      std::max<uint64_t>(4, static_cast<uint64_t>(std::ceil(8 * std::min(turn, kTwoPi) / kTwoPi)));
  uint64_t n = 1;
  if (radius > tolerance) {
    const double step = 4 * std::asin(std::sqrt(tolerance / (2 * radius)));
    n = step > 0 ? piece_count(turn / step) : UINT64_MAX;
  }
  return std::min(fixed, std::max(n, least));
}

uint64_t class_segments(uint64_t key, const CurveTally::Class& c, double tolerance) {
  if ((key & kSplineClass) != 0) return tolerance >= c.size ? c.least : c.most;
  return saturating_mul(c.count, curve_pieces_at(c.size, c.turn, fixed_of(key), tolerance));
}

struct KeyedClass {
  uint64_t key;
  CurveTally::Class c;
};

uint64_t segments_of(uint64_t straight, const std::vector<KeyedClass>& classes, double tolerance) {
  uint64_t total = straight;
  for (const KeyedClass& k : classes) total = saturating_add(total, class_segments(k.key, k.c, tolerance));
  return total;
}

void merge(std::unordered_map<uint64_t, CurveTally::Class>& classes, uint64_t key,
           const CurveTally::Class& c) {
  CurveTally::Class& into = classes[key];
  into.count = saturating_add(into.count, c.count);
  into.size = std::max(into.size, c.size);
  into.turn = std::max(into.turn, c.turn);
  into.least = saturating_add(into.least, c.least);
  into.most = saturating_add(into.most, c.most);
}

}  // namespace

void CurveTally::add_straight(uint64_t segments) {
  straight_ = saturating_add(straight_, segments);
}

void CurveTally::add_curve(double radius, double sweep, uint64_t fixed) {
  const double turn = std::fabs(sweep);
  radius = std::fabs(radius);
  // A curve whose radius or sweep is not finite keeps its fixed count at every tolerance.
  if (!std::isfinite(turn) || !std::isfinite(radius) || fixed > kMostFixed) {
    add_straight(fixed);
    return;
  }
  merge(classes_, curve_key(radius, turn, fixed), Class{1, radius, turn, 0, 0});
}

void CurveTally::add_spline(double least_error, uint64_t least, uint64_t most) {
  least_error = std::fabs(least_error);
  if (!std::isfinite(least_error) || most <= least) {
    add_straight(std::max(least, most));
    return;
  }
  merge(classes_, kSplineClass | size_bin(least_error), Class{1, least_error, 0, least, most});
}

void CurveTally::add_scaled(const CurveTally& other, double stretch, uint64_t times) {
  if (times == 0) return;
  straight_ = saturating_add(straight_, saturating_mul(other.straight_, times));
  stretch = std::fabs(stretch);
  for (const auto& [key, c] : other.classes_) {
    const bool spline = (key & kSplineClass) != 0;
    const double size = c.size * stretch;
    if (!std::isfinite(size)) {
      // Sizes beyond any tolerance: every curve at its fixed count, every spline at its most.
      straight_ = saturating_add(
          straight_, saturating_mul(spline ? c.most : saturating_mul(c.count, fixed_of(key)), times));
      continue;
    }
    const Class scaled{saturating_mul(c.count, times), size, c.turn, saturating_mul(c.least, times),
                       saturating_mul(c.most, times)};
    merge(classes_, spline ? kSplineClass | size_bin(size) : curve_key(size, c.turn, fixed_of(key)), scaled);
  }
}

uint64_t CurveTally::fixed_segments() const {
  uint64_t total = straight_;
  for (const auto& [key, c] : classes_) {
    total =
        saturating_add(total, (key & kSplineClass) != 0 ? c.least : saturating_mul(c.count, fixed_of(key)));
  }
  return total;
}

uint64_t CurveTally::segments_at(double tolerance) const {
  uint64_t total = straight_;
  for (const auto& [key, c] : classes_) total = saturating_add(total, class_segments(key, c, tolerance));
  return total;
}

double CurveTally::finest_tolerance(uint64_t target) const {
  std::vector<KeyedClass> classes;
  classes.reserve(classes_.size());
  double largest = 0;
  for (const auto& [key, c] : classes_) {
    classes.push_back({key, c});
    if (std::isfinite(c.size)) largest = std::max(largest, c.size);
  }
  // At the largest size every curve and spline takes its fewest pieces.
  const double coarse = largest > 0 ? largest : 1.0;
  if (segments_of(straight_, classes, coarse) > target) return coarse;
  // A finer tolerance that does not fit, stepping the exponent down ever faster (every curve reaches
  // its fixed count at a tolerance above zero).
  double fine = coarse;
  for (double step = 8; segments_of(straight_, classes, fine) <= target; step = std::min(2 * step, 1024.0)) {
    const double next = fine * std::exp2(-step);
    if (!(next > 0)) return fine;  // fits at the finest tolerance there is
    fine = next;
  }
  // Between the two, by halving the interval of exponents.
  double lo = std::log2(fine);
  double hi = std::log2(coarse);
  while (hi - lo > 1e-6 * std::max(1.0, std::fabs(hi))) {
    const double mid = (lo + hi) / 2;
    if (segments_of(straight_, classes, std::exp2(mid)) <= target) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return std::exp2(hi);
}

namespace {

// Walks the model space and the blocks that its references bring in; a block's tally is found once
// and added by its references, stretched as each reference stretches it.
class Estimator {
 public:
  static constexpr double kEstimateArcStep = kPiOver24;

  Estimator(const korvidan::Document& document, const BuildLimits& limits, SplineSamples& samples)
      : document_(document),
        copies_left_(limits.block_copies),
        sample_points_left_(limits.budget.segments),
        kept_points_left_(limits.budget.segments / 4),
        samples_(samples) {}

  CurveTally of_list(const std::vector<korvidan::Handle>& handles, bool in_block, uint64_t depth) {
    CurveTally total;
    // References to one block with one stretch are counted together, once the list is walked: a
    // list of many references to one block adds the block's classes once, not once per reference.
    BlockUses uses;
    for (const korvidan::Handle h : handles) {
      if (const korvidan::Entity* e = document_.entity(h)) of(*e, in_block, depth, total, uses);
    }
    for (const auto& [use, cells] : uses)
      total.add_scaled(blocks_.at(use.block).tally, cells.stretch, cells.count);
    return total;
  }

 private:
  struct Block {
    CurveTally tally;
    uint64_t entities = 0;
  };
  // References to one block whose stretches fall in one size bin: counted with the largest of them.
  struct BlockUse {
    uint64_t block = 0;
    uint64_t stretch_bin = 0;  // size_bin of the stretch; a stretch that is not finite has its own
    friend bool operator==(const BlockUse&, const BlockUse&) = default;
  };
  static constexpr uint64_t kEndlessStretch = UINT64_MAX;
  struct BlockUseHash {
    std::size_t operator()(const BlockUse& u) const {
      return std::hash<uint64_t>{}(u.block ^ (u.stretch_bin * 0x9E3779B97F4A7C15ull));
    }
  };
  struct Cells {
    double stretch = 0;  // the largest
    uint64_t count = 0;
  };
  using BlockUses = std::unordered_map<BlockUse, Cells, BlockUseHash>;

  static uint64_t arc_pieces(double sweep) {
    return std::min<uint64_t>(piece_count(sweep / kEstimateArcStep), 192);
  }

  // A bulge of b sweeps 4 atan |b|: one piece per pi/24 of it, 4 to 96, on the arc through the two
  // vertices.
  template <class Vertices>
  static void add_bulges(CurveTally& tally, const Vertices& vertices, bool closed) {
    const std::size_t m = vertices.size();
    const std::size_t count = m == 0 ? 0 : closed ? m : m - 1;
    for (std::size_t i = 0; i < count; ++i) {
      const double bulge = vertices[i].bulge;
      if (bulge == 0.0) {
        tally.add_straight(1);
        continue;
      }
      const double sweep = 4 * std::atan(std::fabs(bulge));
      const uint64_t fixed = std::clamp<uint64_t>(piece_count(sweep / kEstimateArcStep), 4, 96);
      const auto& a = vertices[i].location;
      const auto& b = vertices[(i + 1) % m].location;
      const double radius = std::hypot(b.x - a.x, b.y - a.y) / (2 * std::fabs(std::sin(sweep / 2)));
      tally.add_curve(radius, sweep, fixed);
    }
  }

  // At least 4 pieces a knot span, as the sampling cuts them; the curve through fit points has a
  // span between each two of them. Cut finer than the chord error of those pieces, a spline takes
  // the samples of its curve at the angle that the emission never goes below (pi/16), and one more
  // to close it. The samples are bounded as the emission bounds them: no more points in all than
  // the budget has segments (a spline met after that counts its least, and a scene that holds
  // such splines is over the budget with them anyway); and no more than a quarter of that is kept
  // for the emission, which samples the rest again.
  void add_spline(CurveTally& tally, const korvidan::Spline& r, bool in_block) {
    const std::size_t n = r.control_points.size();
    const bool by_control = n > 1 && r.degree > 0 && static_cast<std::size_t>(r.degree) < n;
    const std::size_t source = r.fit_points.size() >= 2 ? r.fit_points.size() : n;
    const uint64_t least = by_control ? 4 * (n - r.degree) : source > 1 ? 4 * (source - 1) : 0;
    const std::optional<SplineCurve> c = sample_points_left_ > 0 ? spline_curve(r) : std::nullopt;
    if (!c) {
      tally.add_straight(least);
      return;
    }
    const auto cap = static_cast<std::size_t>(std::min<uint64_t>(sample_points_left_, SIZE_MAX - 1));
    std::vector<korvidan::Vector3> points = c->curve.sample(kPiOver16, cap);
    sample_points_left_ -= std::min<uint64_t>(sample_points_left_, points.size());
    const uint64_t most = (points.empty() ? 0 : points.size() - 1) + (r.closed || r.periodic ? 1 : 0);
    tally.add_spline(c->curve.span_chord_error(4), least, std::max(least, most));
    // Samples that the bound cut short are not the emission's.
    if (in_block || points.size() >= cap || points.size() > kept_points_left_) return;
    kept_points_left_ -= points.size();
    samples_.insert_or_assign(&r, std::move(points));
  }

  // Whether the emission passes the entity over: invisible, or on a layer that is off or frozen (a
  // block entity on layer "0" takes its reference's layer, which was found visible).
  bool hidden(const korvidan::Entity& e, bool in_block) const {
    const korvidan::EntityCommon& common = e.common();
    if (common.invisible) return true;
    if (in_block && common.layer == "0") return false;
    const korvidan::Layer* layer = document_.layer(common.layer);
    return layer != nullptr && (layer->off || layer->frozen);
  }

  void of(const korvidan::Entity& e, bool in_block, uint64_t depth, CurveTally& tally, BlockUses& uses) {
    using korvidan::EntityKind;
    using korvidan::kind_index;
    if (hidden(e, in_block)) return;
    switch (e.kind()) {
      case EntityKind::Insert:
        of_insert(*e.get_if<kind_index(EntityKind::Insert)>(), depth, uses);
        return;
      case EntityKind::Line:
      case EntityKind::Circle:
      case EntityKind::Arc:
      case EntityKind::Ellipse:
      case EntityKind::LwPolyline:
      case EntityKind::Polyline2D:
      case EntityKind::Polyline3D:
      case EntityKind::Polyline:
      case EntityKind::Spline:
      case EntityKind::Solid:
      case EntityKind::Face3D:
      case EntityKind::Hatch:
      case EntityKind::Text:
      case EntityKind::MText:
        add_segments_of(tally, e, in_block);
        return;
      // The kinds that add nothing to the budget, named one by one without a default, so that a new
      // kind fails to compile until it is counted above or placed here.
      case EntityKind::Point:
      case EntityKind::Helix:
      case EntityKind::Dimension:
      case EntityKind::Block:
      case EntityKind::BlockEnd:
      case EntityKind::Ray:
      case EntityKind::XLine:
      case EntityKind::Viewport:
      case EntityKind::AttributeDefinition:
      case EntityKind::Attribute:
      case EntityKind::Leader:
      case EntityKind::MultiLeader:
      case EntityKind::MLine:
      case EntityKind::Mesh:
      case EntityKind::RasterImage:
      case EntityKind::Solid3D:
      case EntityKind::Region:
      case EntityKind::Body:
      case EntityKind::Surface:
      case EntityKind::Table:
      case EntityKind::Tolerance:
      case EntityKind::PolyfaceMesh:
      case EntityKind::Wipeout:
      case EntityKind::Shape:
      case EntityKind::Underlay:
      case EntityKind::SequenceEnd:
      case EntityKind::Ole2Frame:
      case EntityKind::PolygonMesh:
      case EntityKind::Light:
      case EntityKind::SectionLine:
      case EntityKind::DrawingView:
      case EntityKind::ExtendedEntity:
      case EntityKind::UnknownEntity:
        return;
    }
  }

  void add_segments_of(CurveTally& tally, const korvidan::Entity& e, bool in_block) {
    using korvidan::EntityKind;
    using korvidan::kind_index;
    switch (e.kind()) {
      case EntityKind::Line:
        tally.add_straight(1);
        return;
      case EntityKind::Circle:
        // A copied circle is drawn as an ellipse.
        tally.add_curve(e.get_if<kind_index(EntityKind::Circle)>()->radius, kTwoPi, in_block ? 48 : 96);
        return;
      case EntityKind::Arc: {
        const auto& r = *e.get_if<kind_index(EntityKind::Arc)>();
        double sweep = r.end_angle - r.start_angle;
        if (sweep < 0) sweep += kTwoPi;
        tally.add_curve(r.radius, sweep, arc_pieces(sweep));
        return;
      }
      case EntityKind::Ellipse: {
        const auto& r = *e.get_if<kind_index(EntityKind::Ellipse)>();
        double sweep = r.end_parameter - r.start_parameter;
        if (!(r.start_parameter <= r.end_parameter)) sweep += kTwoPi;
        const double major = korvidan::length(r.major_axis);
        tally.add_curve(major * std::max(1.0, std::fabs(r.ratio)), sweep, arc_pieces(sweep));
        return;
      }
      case EntityKind::LwPolyline: {
        const auto& r = *e.get_if<kind_index(EntityKind::LwPolyline)>();
        add_bulges(tally, r.vertices, r.closed);
        return;
      }
      case EntityKind::Polyline2D: {
        const auto& r = *e.get_if<kind_index(EntityKind::Polyline2D)>();
        add_bulges(tally, r.vertices, (r.flags & 1) != 0);
        return;
      }
      case EntityKind::Polyline3D:
        tally.add_straight(e.get_if<kind_index(EntityKind::Polyline3D)>()->vertices.size());
        return;
      case EntityKind::Polyline:
        tally.add_straight(e.get_if<kind_index(EntityKind::Polyline)>()->vertices.size());
        return;
      case EntityKind::Spline:
        add_spline(tally, *e.get_if<kind_index(EntityKind::Spline)>(), in_block);
        return;
      case EntityKind::Solid:
      case EntityKind::Face3D:
        tally.add_straight(4);
        return;
      default:
        return;
    }
  }

  void of_insert(const korvidan::Insert& insert, uint64_t depth, BlockUses& uses) {
    const korvidan::BlockRecord* record = document_.block_record(insert.block_name);
    if (record == nullptr || depth >= kMaxBlockDepth || copies_left_ == 0) return;
    auto known = blocks_.find(record->handle);
    if (known == blocks_.end()) {
      // Placeholder first: a block inside itself counts nothing.
      blocks_.emplace(record->handle, Block{});
      CurveTally tally = of_list(record->entity_handles, true, depth + 1);
      known = blocks_.insert_or_assign(record->handle, Block{std::move(tally), record->entity_handles.size()})
                  .first;
    }
    const Block& block = known->second;
    const bool is_array = insert.is_minsert || insert.column_count > 1 || insert.row_count > 1;
    const uint64_t rows = is_array ? insert.row_count : 1;
    const uint64_t columns = is_array ? insert.column_count : 1;
    if (rows == 0 || columns == 0) return;
    uint64_t cells = rows * columns;
    cells = std::min(cells, copies_left_ / std::max<uint64_t>(block.entities, 1));
    copies_left_ -= std::min(copies_left_, saturating_mul(cells, block.entities));
    if (cells == 0) return;
    // How much the reference enlarges the block's curves in the drawing's plane.
    const korvidan::Matrix4 m = korvidan::insert_transform(insert);
    const double stretch = Affine2{m(0, 0), m(1, 0), m(0, 1), m(1, 1), 0, 0}.stretch();
    const bool finite = std::isfinite(stretch);
    Cells& use = uses[BlockUse{record->handle, finite ? size_bin(stretch) : kEndlessStretch}];
    use.stretch = finite ? std::max(use.stretch, stretch) : std::numeric_limits<double>::infinity();
    use.count = saturating_add(use.count, cells);
  }

  const korvidan::Document& document_;
  uint64_t copies_left_;
  uint64_t sample_points_left_;  // spline samples the estimate may still take
  uint64_t kept_points_left_;    // of them, how many it may still keep for the emission
  SplineSamples& samples_;
  std::unordered_map<uint64_t, Block> blocks_;
};

}  // namespace

CurveTally estimate_scene(const korvidan::Document& document, const BuildLimits& limits,
                          SplineSamples& samples) {
  const korvidan::BlockRecord* model = document.block_record("*Model_Space");
  if (model == nullptr) return {};
  return Estimator(document, limits, samples).of_list(model->entity_handles, false, 0);
}

}  // namespace orvane::preview
