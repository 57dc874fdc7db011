#include "preview/scene_builder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>

#include "korvidan/document/document.h"
#include "korvidan/document/insert_explode.h"
#include "korvidan/entities/entity.h"
#include "korvidan/entities/entity_ops.h"
#include "korvidan/geometry/bounding_box.h"
#include "korvidan/geometry/matrix.h"
#include "korvidan/support/huge_pages.h"
#include "korvidan/support/saturating.h"
#include "preview/curve_tally.h"
#include "preview/embedded_images.h"
#include "preview/entity_emission.h"
#include "preview/ole_frame_pass.h"
#include "preview/primitives.h"
#include "preview/scene_validation.h"
#include "preview/utf16.h"

namespace orvane::preview {
namespace {

// Component of a colour index: floor(255 * level * fraction), taken exactly in integers. The level
// is levels[k / 2] / 20 and the hue fraction f / 8 (even k) or (4 + f) / 8 (odd k, halfway to white).
constexpr std::array<PaletteEntry, 256> make_palette() {
  std::array<PaletteEntry, 256> p{};
  const PaletteEntry fixed[10] = {{0, 0, 0},       {255, 0, 0},    {255, 255, 0}, {0, 255, 0},
                                  {0, 255, 255},   {0, 0, 255},    {255, 0, 255}, {255, 255, 255},
                                  {128, 128, 128}, {192, 192, 192}};
  for (int i = 0; i < 10; ++i) p[i] = fixed[i];
  constexpr int kLevels[5] = {20, 13, 10, 6, 3};  // 1, 0.65, 0.5, 0.3, 0.15 in twentieths
  for (int i = 10; i < 250; ++i) {
    const int g = (i - 10) / 10;
    const int k = (i - 10) % 10;
    const int q = g % 4;  // the hue fraction q / 4
    // Hue fractions in quarters, by g / 4.
    int f[3] = {0, 0, 0};
    switch (g / 4) {
      case 0:
        f[0] = 4, f[1] = q, f[2] = 0;
        break;
      case 1:
        f[0] = 4 - q, f[1] = 4, f[2] = 0;
        break;
      case 2:
        f[0] = 0, f[1] = 4, f[2] = q;
        break;
      case 3:
        f[0] = 0, f[1] = 4 - q, f[2] = 4;
        break;
      case 4:
        f[0] = q, f[1] = 0, f[2] = 4;
        break;
      default:
        f[0] = 4, f[1] = 0, f[2] = 4 - q;
        break;
    }
    const int level = kLevels[k / 2];
    for (int c = 0; c < 3; ++c) {
      // even: 255 * (level / 20) * (f / 4); odd: 255 * (level / 20) * ((4 + f) / 8)
      const int v = k % 2 == 0 ? 255 * level * f[c] / 80 : 255 * level * (4 + f[c]) / 160;
      p[i][c] = static_cast<uint8_t>(v);
    }
  }
  for (int m = 0; m < 6; ++m) p[250 + m].fill(static_cast<uint8_t>(255 * (20 + 16 * m) / 100));
  return p;
}

// Hands each entity of the list to the emission; reports whether one of them gives the model space
// content: a kind other than HATCH, BLOCK and ENDBLK, or a hatch that added segments or fills (kept
// or taken back by the clip test: a hatch outside the clip window is still the model space's, and
// the clip rules build again without the window when the clipped scene is empty).
bool emit_handles(SceneBuilder& builder, const std::vector<korvidan::Handle>& handles) {
  bool content = false;
  for (const korvidan::Handle h : handles) {
    if (!builder.charge_work(1)) break;
    const korvidan::Entity* e = builder.document->entity(h);
    if (e == nullptr) continue;
    const korvidan::EntityKind kind = e->kind();
    const uint64_t hatch_output = builder.hatch_output;
    emit_entity(builder, *e, Affine2{}, 0);
    if (kind == korvidan::EntityKind::Hatch) {
      content = content || builder.hatch_output > hatch_output;
    } else if (kind != korvidan::EntityKind::Block && kind != korvidan::EntityKind::BlockEnd) {
      content = true;
    }
  }
  return content;
}

// A map keyed by two numbers of the drawing (a block's handle and a scale's bits).
struct PairKeyedHash : korvidan::KeyedHash {
  std::size_t operator()(const std::pair<uint64_t, uint64_t>& key) const noexcept {
    const uint64_t words[2] = {key.first, key.second};
    return KeyedHash::operator()(std::string_view(reinterpret_cast<const char*>(words), sizeof words));
  }
};
using KeyedHashPairMap = std::unordered_map<std::pair<uint64_t, uint64_t>, std::size_t, PairKeyedHash>;

// What drawing a list of entities would make with the fixed piece counts, and where it would lie,
// found before the build: the count decides whether the scene fits its budget and reserves the
// segment list once (a list of tens of millions that grows by doubling copies itself again and
// again and touches twice the memory it keeps); the box gives the size by which curves are cut when
// it does not fit. Block references count their block once per cell and place its box (found once
// per block) by their matrix; kinds whose count is hard
// to foresee (hatches, texts) count nothing. When asked, it also tallies the curves that are cut by
// their size when the scene does not fit (CurveTally), block contents once per block, and the
// references of one block at one scale once, however many there are. Both walk block references,
// and charge the load's work meter like the build: a step an entity, the bytes of a name looked up,
// the tally's steps; once it is spent they stop where they are.
class SceneEstimate {
 public:
  static constexpr double kEstimateArcStep = 0.1308996938995747;  // pi / 24, as arcs are cut

  // Without `fit_point_curves` no curves are tallied; with them, the curves through fit points
  // that the tally needs are interpolated into them, once for the estimate and the build.
  SceneEstimate(const korvidan::Document& document, WorkMeter& meter,
                FitPointCurves* fit_point_curves = nullptr)
      : document_(document), meter_(meter), fit_point_curves_(fit_point_curves) {}

  struct Figures {
    uint64_t segments = 0;  // with the fixed piece counts
    uint64_t straight = 0;  // of those, the ones that are not of curves cut by size
    // What splines sampled by their turning may make beyond their least of 4 pieces a span: up to 32
    // a span at the angular step of pi/16. The segment list is reserved for it (untouched room costs
    // no memory), so that a drawing of wavy splines does not outgrow its reservation and copy itself.
    uint64_t spline_surplus = 0;
    CurveTally curves;      // the curves that are, when tallied
    SceneBox box;           // in the coordinates of the list's owner
    // The tallies of blocks still to be added to `curves`, by block and stretch: the references of
    // one block at one scale add its classes once.
    struct Placed {
      const CurveTally* curves;
      double stretch;
      uint64_t times;
    };
    std::vector<Placed> placed;
    KeyedHashPairMap placed_index;
  };

  Figures of_list(const std::vector<korvidan::Handle>& handles, bool in_block, uint64_t depth) {
    Figures total;
    for (const korvidan::Handle h : handles) {
      if (!charge(1)) break;
      if (const korvidan::Entity* e = document_.entity(h)) of(*e, in_block, depth, total);
    }
    for (const Figures::Placed& p : total.placed) {
      const uint64_t before = total.curves.steps();
      // The references of one scale add the block's classes once, each counted `times` over.
      total.curves.add_scaled(*p.curves, p.stretch, p.times);
      if (!charge(total.curves.steps() - before)) break;
    }
    total.placed.clear();
    return total;
  }

 private:
  struct Block {
    Figures figures;
  };

  static uint64_t arc_pieces(double sweep) {
    return std::min<uint64_t>(piece_count(sweep / kEstimateArcStep), 192);
  }
  // A bulge of b sweeps 4 atan |b|: one piece per pi/24 of it, 4 to 96, on the arc of radius
  // chord / (2 sin(sweep / 2)).
  template <class Vertices>
  void add_bulges(const Vertices& vertices, bool closed, Figures& total) const {
    const std::size_t m = vertices.size();
    const std::size_t count = m == 0 ? 0 : closed ? m : m - 1;
    uint64_t segments = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const double bulge = vertices[i].bulge;
      if (bulge == 0.0) {
        ++segments;
        ++total.straight;
        continue;
      }
      const double sweep = 4 * std::atan(std::fabs(bulge));
      const uint64_t fixed = std::clamp<uint64_t>(piece_count(sweep / kEstimateArcStep), 4, 96);
      segments += fixed;
      if (fit_point_curves_ != nullptr) {
        const auto a = vertices[i].location;
        const auto b = vertices[(i + 1) % m].location;
        total.curves.add_arc(std::hypot(b.x - a.x, b.y - a.y) / (2 * std::fabs(std::sin(sweep / 2))), sweep,
                             fixed);
      }
    }
    total.segments = korvidan::saturating_add(total.segments, segments);
  }
  static void widen(SceneBox& box, const korvidan::BoundingBox& b) {
    box.widen(b.min.x, b.min.y);
    box.widen(b.max.x, b.max.y);
  }

  bool charge(uint64_t n) { return meter_.charge(n); }

  // The curve through a spline's fit points, its solve charged.
  const nurbs::NurbsCurve* fit_curve(const korvidan::Spline& r) {
    const uint64_t most = meter_.limit(0);
    nurbs::WorkBudget work{(most - std::min(most, meter_.used)) / kShareWork, 0};
    const nurbs::NurbsCurve* curve = fit_point_curves_->of(r, work);
    return charge(korvidan::saturating_mul(work.taken, kShareWork)) ? curve : nullptr;
  }

  // Whether the emission passes the entity over: invisible, or on a layer that is off or frozen (a
  // block entity on layer "0" takes its reference's layer, which was found visible).
  bool hidden(const korvidan::Entity& e, bool in_block) {
    const korvidan::EntityCommon& common = e.common();
    if (common.invisible) return true;
    if (in_block && common.layer == "0") return false;
    if (!charge(common.layer.size())) return true;
    const korvidan::Layer* layer = document_.layer(common.layer);
    return layer != nullptr && (layer->off || layer->frozen);
  }

  void of(const korvidan::Entity& e, bool in_block, uint64_t depth, Figures& total) {
    using korvidan::EntityKind;
    using korvidan::kind_index;
    if (hidden(e, in_block)) return;
    switch (e.kind()) {
      case EntityKind::Insert:
        of_insert(*e.get_if<kind_index(EntityKind::Insert)>(), depth, total);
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
        widen(total.box, e.as_ops().bounding_box());
        if (fit_point_curves_ != nullptr) {
          const uint64_t before = total.curves.steps();
          add_segments_of(e, in_block, total);
          charge(total.curves.steps() - before);
        } else {
          add_segments_of(e, in_block, total);
        }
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

  // Straight segments, counted as they are in every scene.
  static void add_straight(uint64_t segments, Figures& total) {
    total.segments = korvidan::saturating_add(total.segments, segments);
    total.straight = korvidan::saturating_add(total.straight, segments);
  }
  // A curve that is cut by its size when the scene does not fit.
  void add_arc(double radius, double sweep, uint64_t fixed, Figures& total) const {
    total.segments = korvidan::saturating_add(total.segments, fixed);
    if (fit_point_curves_ != nullptr) total.curves.add_arc(radius, sweep, fixed);
  }

  void add_segments_of(const korvidan::Entity& e, bool in_block, Figures& total) {
    using korvidan::EntityKind;
    using korvidan::kind_index;
    switch (e.kind()) {
      case EntityKind::Line:
        add_straight(1, total);
        return;
      case EntityKind::Circle:
        // a copied circle is drawn as an ellipse
        add_arc(e.get_if<kind_index(EntityKind::Circle)>()->radius, kTwoPi, in_block ? 48 : 96, total);
        return;
      case EntityKind::Arc: {
        const auto& r = *e.get_if<kind_index(EntityKind::Arc)>();
        const double sweep = korvidan::arc_sweep(r.start_angle, r.end_angle);  // as it is drawn
        add_arc(r.radius, sweep, arc_pieces(sweep), total);
        return;
      }
      case EntityKind::Ellipse: {
        const auto& r = *e.get_if<kind_index(EntityKind::Ellipse)>();
        double sweep = r.end_parameter - r.start_parameter;
        if (!(r.start_parameter <= r.end_parameter)) sweep += kTwoPi;
        // The larger half axis, as the emission measures an ellipse.
        add_arc(korvidan::length(r.major_axis) * std::max(1.0, std::fabs(r.ratio)), sweep, arc_pieces(sweep),
                total);
        return;
      }
      case EntityKind::LwPolyline: {
        const auto& r = *e.get_if<kind_index(EntityKind::LwPolyline)>();
        add_bulges(r.vertices, r.closed, total);
        return;
      }
      case EntityKind::Polyline2D: {
        const auto& r = *e.get_if<kind_index(EntityKind::Polyline2D)>();
        add_bulges(r.vertices, (r.flags & 1) != 0, total);
        return;
      }
      case EntityKind::Polyline3D:
        add_straight(e.get_if<kind_index(EntityKind::Polyline3D)>()->vertices.size(), total);
        return;
      case EntityKind::Polyline:
        add_straight(e.get_if<kind_index(EntityKind::Polyline)>()->vertices.size(), total);
        return;
      case EntityKind::Spline:
        add_spline(*e.get_if<kind_index(EntityKind::Spline)>(), total);
        return;
      case EntityKind::Solid:
      case EntityKind::Face3D:
        add_straight(4, total);
        return;
      default:
        return;
    }
  }

  // At least 4 pieces a knot span, as the sampling cuts them; the curve through fit points has a
  // span between each two of them. Tallied by the chord error of 4 pieces a span.
  void add_spline(const korvidan::Spline& r, Figures& total) {
    const std::size_t n = r.control_points.size();
    const bool by_control_points = uses_control_points(r);
    const std::size_t source = r.fit_points.size() >= 2 ? r.fit_points.size() : n;
    const uint64_t spans = by_control_points ? n - static_cast<std::size_t>(r.degree)
                           : source > 1      ? source - 1
                                             : 0;
    total.segments = korvidan::saturating_add(total.segments, 4 * spans);
    total.spline_surplus = korvidan::saturating_add(total.spline_surplus, korvidan::saturating_mul(28, spans));
    if (fit_point_curves_ == nullptr) return;
    if (by_control_points) {
      if (const std::optional<nurbs::NurbsCurve> curve = control_point_curve(r))
        total.curves.add_spline(curve->span_chord_error(4), curve->span_count());
    } else if (const nurbs::NurbsCurve* curve = fit_curve(r)) {
      total.curves.add_spline(curve->span_chord_error(4), curve->span_count());
    } else {
      total.straight = korvidan::saturating_add(total.straight, 8 * spans);  // drawn as straight pieces
    }
  }

  // The most the insert's matrix lengthens a vector of the block's plane as drawn in x and y: the
  // larger singular value of the x and y rows of its linear part.
  static double stretch_of(const korvidan::Matrix4& m) {
    const double p = m(0, 0) * m(0, 0) + m(0, 1) * m(0, 1) + m(0, 2) * m(0, 2);
    const double q = m(1, 0) * m(1, 0) + m(1, 1) * m(1, 1) + m(1, 2) * m(1, 2);
    const double r = m(0, 0) * m(1, 0) + m(0, 1) * m(1, 1) + m(0, 2) * m(1, 2);
    return std::sqrt((p + q) / 2 + std::hypot((p - q) / 2, r));
  }

  void of_insert(const korvidan::Insert& insert, uint64_t depth, Figures& total) {
    if (!charge(insert.block_name.size())) return;
    const korvidan::BlockRecord* record = document_.block_record(insert.block_name);
    if (record == nullptr || depth >= kMaxBlockDepth) return;
    auto known = blocks_.find(record->handle);
    if (known == blocks_.end()) {
      // Placeholder first: a block inside itself counts nothing.
      blocks_.emplace(record->handle, Block{});
      Figures figures = of_list(record->entity_handles, true, depth + 1);
      const uint64_t before = figures.curves.steps();
      figures.curves.merge();  // each reference adds every class of the block
      charge(figures.curves.steps() - before + record->entity_handles.size());
      known = blocks_.insert_or_assign(record->handle, Block{std::move(figures)}).first;
    }
    const Block& block = known->second;
    const korvidan::BlockPlacement placement(insert);
    const uint64_t rows = placement.rows();
    const uint64_t columns = placement.columns();
    if (rows == 0 || columns == 0) return;
    place_block_box(insert, block.figures.box, rows, columns, total.box);
    const uint64_t cells = rows * columns;  // at most 65535 x 65535
    total.segments =
        korvidan::saturating_add(total.segments, korvidan::saturating_mul(cells, block.figures.segments));
    total.straight =
        korvidan::saturating_add(total.straight, korvidan::saturating_mul(cells, block.figures.straight));
    total.spline_surplus = korvidan::saturating_add(
        total.spline_surplus, korvidan::saturating_mul(cells, block.figures.spline_surplus));
    if (fit_point_curves_ != nullptr && !block.figures.curves.empty()) {
      const double stretch = stretch_of(korvidan::insert_transform(insert));
      const auto [at, added] = total.placed_index.try_emplace(
          std::pair{record->handle, std::bit_cast<uint64_t>(stretch)}, total.placed.size());
      if (added) {
        total.placed.push_back({&block.figures.curves, stretch, cells});
      } else {
        Figures::Placed& p = total.placed[at->second];
        p.times = korvidan::saturating_add(p.times, cells);
      }
    }
  }

  // The block's box placed by the insert: its corners through the insertion matrix, for the four
  // corner cells of an array (the cells between lie within them).
  static void place_block_box(const korvidan::Insert& insert, const SceneBox& local, uint64_t rows,
                              uint64_t columns, SceneBox& box) {
    if (!(local.min_x <= local.max_x) || !(local.min_y <= local.max_y)) return;
    const korvidan::Matrix4 m = korvidan::insert_transform(insert);
    const korvidan::Matrix3 ocs = korvidan::drawn_frame(insert.normal);  // as the cells are drawn
    for (const uint64_t row : {uint64_t{0}, rows - 1}) {
      for (const uint64_t column : {uint64_t{0}, columns - 1}) {
        const korvidan::Vector3 offset =
            ocs.to_world(korvidan::array_cell_point(insert, row, column) - insert.insertion_point);
        for (const double x : {local.min_x, local.max_x}) {
          for (const double y : {local.min_y, local.max_y}) {
            const korvidan::Vector3 p = m.transform_point({x, y, 0}) + offset;
            box.widen(p.x, p.y);
          }
        }
      }
    }
  }

  const korvidan::Document& document_;
  WorkMeter& meter_;
  FitPointCurves* fit_point_curves_;
  korvidan::KeyedHashMap<uint64_t, Block> blocks_;
};

// The chord error that curves cut by their size may have: a quarter pixel of a window 4096 pixels
// across the box. None when the box has no usable size: curves then take their fewest pieces.
double coarse_tolerance(const SceneBox& box) {
  const double size = std::max(box.max_x - box.min_x, box.max_y - box.min_y);
  const double tolerance = size * kCoarsePixelFraction / kCoarseWindowPixels;
  return std::isfinite(tolerance) ? tolerance : std::numeric_limits<double>::infinity();
}

bool starts_with_bytes(std::string_view name, std::string_view prefix) {
  return name.size() >= prefix.size() && name.substr(0, prefix.size()) == prefix;
}

}  // namespace

const std::array<PaletteEntry, 256> color_index_palette = make_palette();

bool SceneBox::all_finite() const {
  return std::isfinite(min_x) && std::isfinite(min_y) && std::isfinite(max_x) && std::isfinite(max_y);
}

uint32_t layer_color_word(const korvidan::EntityColor& color) {
  if (color.kind == korvidan::EntityColorKind::Index && color.index != 0) {
    const PaletteEntry& e = color_index_palette[color.index];
    return color_word(e[0], e[1], e[2]);
  }
  if (color.kind == korvidan::EntityColorKind::Rgb) return color_word(color.r, color.g, color.b);
  return kSceneWhite;
}

uint32_t layer_flags(const korvidan::Layer& layer) {
  return (layer.off ? kLayerOff : 0) | (layer.frozen ? kLayerFrozen : 0) | (layer.locked ? kLayerLocked : 0);
}

namespace {

// What items cost the allowance: their work in every share, their room once.
constexpr uint64_t allowance_cost(const SceneItemCost& item) {
  return kWorkShares * item.work + item.room;
}

// The longest line of the load's messages about a picture ("Embedded image {handle}: {message}"):
// the messages are the product's own sentences, with a number or two.
constexpr uint64_t kMessageBytes = 256;

}  // namespace

uint64_t scene_output_allowance(const SceneBudget& budget) {
  struct Item {
    uint64_t cost;
    uint64_t file_bytes;
    uint64_t cap;
  };
  // Each item priced by so many of it (SceneItemCost::items), capped by as many. Text units have no
  // cap of their own but the bytes, and belong to texts.
  const auto item = [](const SceneItemCost& cost, uint64_t cap) {
    return Item{allowance_cost(cost), cost.file_bytes, cap / cost.items};
  };
  std::array<Item, 4> items = {{item(kSegmentCost, budget.segments), item(kTextCost, budget.texts),
                                item(kTextUnitCost, budget.texts > 0 ? UINT64_MAX : 0),
                                item(kFillPointCost, budget.fill_points)}};
  // The costliest per byte first: no scene within the caps costs more than these filled in turn, the
  // one that the bytes cut short counted for the bytes it has (rounded up).
  std::sort(items.begin(), items.end(),
            [](const Item& a, const Item& b) { return a.cost * b.file_bytes > b.cost * a.file_bytes; });
  uint64_t bytes = budget.bytes;
  uint64_t total = 0;
  for (const Item& item : items) {
    const uint64_t whole = std::min(item.cap, bytes / item.file_bytes);
    total = korvidan::saturating_add(total, korvidan::saturating_mul(whole, item.cost));
    bytes -= whole * item.file_bytes;
    if (whole < item.cap) {
      total = korvidan::saturating_add(total, (bytes * item.cost + item.file_bytes - 1) / item.file_bytes);
      break;
    }
  }
  return total;
}

uint64_t scene_allowance(const SceneBudget& budget) {
  // The pictures: their pixels held, decoded in each share, with what failed decodes may spend; a
  // placement each, and a line of the messages, its work, its growth and its room, for each frame.
  const uint64_t pixels =
      room_steps(kDocumentPixelBudget) +
      kWorkShares * (kDocumentPixelBudget + kFailedDecodeAllowance) / kOutputWork.pixel_bytes_per_step;
  const uint64_t placements = room_steps(kMaxPlacements * kOutputMemory.placement);
  const uint64_t messages =
      kMaxPlacements * (kWorkShares * (kOutputWork.message + kOutputWork.message_byte * kMessageBytes +
                                       growth_steps(sizeof(std::string))) +
                        room_steps(kOutputMemory.message + kMessageBytes));
  return korvidan::saturating_add(scene_output_allowance(budget), pixels + placements + messages);
}

WorkMeter fresh_meter(const BuildLimits& limits) {
  WorkMeter meter;
  meter.allowance = limits.work;
  return meter;
}

ResolvedLayer& resolve_layer(SceneBuilder& builder, const korvidan::Name& name, bool repeated) {
  const std::string_view text = name.view();
  ResolvedLayer* last = builder.last_layer;
  if (repeated) {
    // A compiled block keeps what this returns for the whole build: the name's own slot, never the
    // one that the next entity outside blocks fills again.
    if (last != nullptr && last != &builder.loose_layer && last->name.data() == text.data()) return *last;
    const auto [at, added] = builder.names.layers.try_emplace(text.data());
    if (added) {
      builder.charge_work(text.size());
      at->second = ResolvedLayer{text, builder.document->layer(text), std::nullopt};
    }
    builder.last_layer = &at->second;
    return at->second;
  }
  // Entities outside blocks are drawn once a build: their names are compared with the last one,
  // which a run of entities shares, and looked up when they differ.
  if (last != nullptr && last->name.data() == text.data()) return *last;
  builder.charge_work(text.size());
  if (last != nullptr && last->name == text) return *last;
  builder.loose_layer = ResolvedLayer{text, builder.document->layer(text), std::nullopt};
  builder.last_layer = &builder.loose_layer;
  return builder.loose_layer;
}

namespace {

constexpr std::string_view kCjkMark = "\xE5\xAE\x8B";  // U+5B8B

// The lookup hashes the name and the mark is searched for in it: two steps a byte.
ResolvedStyle style_of(SceneBuilder& builder, std::string_view name) {
  builder.charge_work(korvidan::saturating_mul(name.size(), 2));
  return {builder.document->text_style(name), name.find(kCjkMark) != std::string_view::npos};
}

}  // namespace

ResolvedStyle resolve_text_style(SceneBuilder& builder, std::string_view name, bool repeated) {
  if (!repeated) return style_of(builder, name);
  const auto [at, added] = builder.names.styles.try_emplace(name.data());
  if (added) at->second = style_of(builder, name);
  return at->second;
}

const korvidan::BlockRecord* resolve_block(SceneBuilder& builder, const korvidan::Name& name) {
  const auto [at, added] = builder.names.blocks.try_emplace(name.data());
  if (added) {
    builder.charge_work(name.size());
    at->second = builder.document->block_record(name.view());
  }
  return at->second;
}

uint32_t intern_layer(SceneBuilder& builder, std::string_view name, uint32_t color, uint32_t flags) {
  const auto found = builder.layer_index_by_name.find(name);
  if (found != builder.layer_index_by_name.end()) return found->second;
  const std::u16string units = utf16_from_utf8(name);
  std::vector<uint16_t>& pool = builder.scene.layer_name_chars;
  // A name that would carry the pool past its limit would be named by wrapped offsets.
  const uint64_t file_bytes = kLayerFileBytes + kUnitFileBytes * static_cast<uint64_t>(units.size());
  if (units.size() > builder.limits.pool_units || pool.size() > builder.limits.pool_units - units.size() ||
      builder.scene.layers.size() >= UINT32_MAX || !builder.room_for_bytes(file_bytes)) {
    builder.layer_pool_full = true;
    return 0;
  }
  // The layer's room is taken from the meter as any output's is: none once the meter is spent (by
  // the count before a build, which the build's layers then find spent), so that the work and the
  // room of a load never pass its allowance.
  const uint64_t memory = kOutputMemory.layer + kOutputMemory.unit * static_cast<uint64_t>(units.size());
  if (!builder.meter.charge(0, room_steps(builder.memory + memory))) {
    builder.cut = true;
    return 0;
  }
  builder.bytes += file_bytes;
  builder.memory += memory;
  const auto start = static_cast<uint32_t>(pool.size());
  pool.insert(pool.end(), units.begin(), units.end());
  const auto index = static_cast<uint32_t>(builder.scene.layers.size());
  builder.scene.layers.push_back(SceneLayer{start, static_cast<uint32_t>(units.size()), color, flags});
  builder.layer_index_by_name.emplace(std::string(name), index);
  return index;
}

namespace {

// The segment list is the largest block a build fills, and faulting it in 4 KiB at a time was most
// of the build's time: the room of each of its arrays is asked for in huge pages (or, where there
// are none, brought in a run at a time) a few MiB ahead of the segments, ending on a huge-page
// boundary so that the next run starts on one. Prepares one array from what is prepared of it on,
// once its elements have reached that; the elements now prepared.
template <class T>
std::size_t prepare_ahead(const std::vector<T>& list, SegmentRoom& room) {
  constexpr std::uintptr_t kAhead = std::uintptr_t{4} << 20;
  constexpr std::uintptr_t kHuge = korvidan::kHugePageBytes;
  if (list.data() != room.block) {  // a new block (the list grew, or a build began)
    room.block = list.data();
    room.prepared = list.size();
  }
  if (room.prepared > list.size() || room.prepared >= list.capacity()) return room.prepared;
  const auto base = reinterpret_cast<std::uintptr_t>(list.data());
  const std::uintptr_t from = base + room.prepared * sizeof(T);
  const std::uintptr_t end = base + list.capacity() * sizeof(T);
  const std::uintptr_t to = end - from <= kAhead + kHuge ? end : (from + kAhead + kHuge - 1) & ~(kHuge - 1);
  korvidan::advise_huge_pages(reinterpret_cast<void*>(from), to - from);
  room.prepared = (to - base) / sizeof(T);
  return room.prepared;
}

}  // namespace

void SceneBuilder::prepare_segment_room() {
  segments_prepared = prepare_ahead(scene.segments.ends(), prepared_ends);
}

namespace {

// Room for `adding` more elements of a list that grows by doubling, prepared for filling as the
// segment list is: a list that must grow is copied into a block of twice its room (or of what it
// must hold, if more) whose part that the copy and the new elements fill is prepared first, so that
// neither the copy nor the elements fault it in 4 KiB at a time; then the list is prepared a few
// MiB ahead as it fills (prepare_ahead). A block that cannot be had leaves the list to grow by
// itself.
template <class T>
void prepare_list(std::vector<T>& list, std::size_t adding, SegmentRoom& room) {
  if (adding > list.capacity() - list.size()) {
    const std::size_t filled = list.size() + adding;
    std::vector<T> grown;
    try {
      grown.reserve(std::max(filled, 2 * list.capacity()));
    } catch (const std::exception&) {
      return;  // std::bad_alloc or std::length_error: the list grows as it goes
    }
    korvidan::advise_huge_pages(grown.data(), filled * sizeof(T));
    grown.insert(grown.end(), list.begin(), list.end());
    list.swap(grown);
    room.block = list.data();
    room.prepared = filled;
  }
  if (list.data() != room.block || list.size() + adding > room.prepared) prepare_ahead(list, room);
}

}  // namespace

void SceneBuilder::prepare_text_room(std::size_t units) {
  prepare_list(scene.texts, 1, prepared_texts);
  prepare_list(scene.text_chars, units, prepared_units);
}

void SceneBuilder::prepare_fill_room(std::size_t points) {
  prepare_list(scene.fill_points, points, prepared_fill_points);
}

namespace {

// Reserves the segment list for the expected count (SceneBuilder::prepare_segment_room prepares it
// as it fills). A reservation that cannot be had leaves the list to grow.
void reserve_segments(SegmentStore& segments, uint64_t count) {
  try {
    segments.reserve(static_cast<std::size_t>(std::min<uint64_t>(count, SIZE_MAX / 64)));
  } catch (const std::exception&) {
    // std::bad_alloc or std::length_error: the list grows as it goes
  }
}

// One build with the given way of cutting curves: the fixed counts, or by size with a tolerance.
BuiltScene build_once(const korvidan::Document& document, std::optional<ClipWindow> clip_window,
                      const BuildLimits& limits, std::optional<double> coarse_tolerance, SegmentStore storage,
                      uint64_t expected_segments, FitPointCurves& fit_point_curves, WorkMeter& meter) {
  SceneBuilder builder;
  builder.document = &document;
  builder.clip_window = clip_window;
  builder.limits = limits;
  builder.meter = meter;
  builder.coarse_tolerance = coarse_tolerance;
  builder.fit_point_curves = &fit_point_curves;
  storage.clear();
  builder.scene.segments = std::move(storage);

  for (const korvidan::Layer& layer : document.layers) {
    intern_layer(builder, layer.name, layer_color_word(layer.color), layer_flags(layer));
  }
  if (builder.scene.layers.empty()) intern_layer(builder, "0", kSceneWhite, 0);

  BuiltScene built;
  const korvidan::BlockRecord* model = document.block_record("*Model_Space");
  bool content = false;
  bool pass_cut = false;  // the OLE frame pass stopped at its frame limit or the allowance
  if (model != nullptr) {
    OleFramePass pass;
    pass.document = &document;
    pass.sort_tables = collect_sort_tables(document);
    const std::vector<uint64_t> ordered = order_block_references(pass, model->entity_handles);
    const std::size_t n = model->entity_handles.size();
    if (builder.charge_work(korvidan::saturating_mul(n, std::bit_width(n))))
      place_ole_frames(builder, pass, ordered, korvidan::Matrix4::identity(), nullptr, 0);
    if (pass.stopped || builder.meter.spent) {
      pass_cut = true;
      if (builder.scene.images.omitted_count != UINT32_MAX) ++builder.scene.images.omitted_count;
    }
    builder.ole_frames_collected = true;
    reserve_segments(builder.scene.segments, expected_segments);
    content = emit_handles(builder, model->entity_handles);
  }
  built.model_drawn_extents = builder.drawn_extents;
  if (!content) {
    for (const korvidan::BlockRecord& record : document.block_records) {
      if (record.entity_handles.empty()) continue;
      if (starts_with_bytes(record.name, "*Model_Space") || starts_with_bytes(record.name, "*Paper_Space"))
        continue;
      emit_handles(builder, record.entity_handles);
    }
  }

  CadTqDocument& scene = builder.scene;
  const bool empty =
      scene.segments.empty() && scene.texts.empty() && scene.fills.empty() && scene.images.placements.empty();
  const SceneBox& kept = builder.kept_extents;
  scene.extents =
      empty ? SceneExtents{0, 0, 1, 1} : SceneExtents{kept.min_x, kept.min_y, kept.max_x, kept.max_y};
  built.drawn_extents = builder.drawn_extents;
  // A scene that a limit cut short says so, to the caller in memory and where callers learn of every
  // omission (the count that omitted pictures raise too): one more, whatever was left out.
  if (builder.cut || builder.text_pool_full || builder.layer_pool_full) {
    if (scene.images.omitted_count != UINT32_MAX) ++scene.images.omitted_count;
  }
  scene.budget_cut = builder.cut || builder.text_pool_full || builder.layer_pool_full || pass_cut;
  built.cut = builder.cut;
  built.text_pool_full = builder.text_pool_full;
  built.layer_pool_full = builder.layer_pool_full;
  built.coarse = coarse_tolerance.has_value();
  built.segment_budget_spent = builder.segment_budget_spent;
  built.work_spent = builder.meter.spent;
  built.work_used = builder.meter.used;
  built.work_limit = builder.meter.allowance;
  built.room = builder.room();
  built.image_messages = std::move(builder.image_messages);
  meter = builder.meter;
  built.scene = std::move(scene);
  return built;
}

}  // namespace

BuiltScene build_scene(const korvidan::Document& document, std::optional<ClipWindow> clip_window,
                       const BuildLimits& limits, SegmentStore storage, WorkMeter* load_meter) {
  WorkMeter own_meter = fresh_meter(limits);
  WorkMeter& meter = load_meter != nullptr ? *load_meter : own_meter;
  // The count with the fixed pieces, and the box of the drawing (the clip window stands for it when
  // there is one: it is what a view of the scene shows).
  SceneEstimate::Figures estimate;
  if (const korvidan::BlockRecord* model = document.block_record("*Model_Space")) {
    estimate = SceneEstimate(document, meter).of_list(model->entity_handles, false, 0);
  }
  SceneBox extents = estimate.box;
  if (clip_window)
    extents = SceneBox{clip_window->min_x, clip_window->min_y, clip_window->max_x, clip_window->max_y};
  const uint64_t budget = limits.budget.segments;
  // The curves through fit points, interpolated once for both ways of cutting curves.
  FitPointCurves fit_point_curves;
  // What the estimate missed, at least: what a build with the fixed counts made beyond it before the
  // budget stopped it.
  uint64_t missed = 0;
  if (estimate.segments <= budget) {
    BuiltScene fine = build_once(document, clip_window, limits, std::nullopt, std::move(storage),
                                 std::min(budget, korvidan::saturating_add(estimate.segments, estimate.spline_surplus)),
                                 fit_point_curves, meter);
    // The estimate leaves out what it cannot foresee (hatch patterns, spline samples beyond their
    // least): a scene that ran out of segments all the same is cut by size after all, unless the
    // work meter is spent, when another build would draw nothing.
    if (!fine.segment_budget_spent || meter.spent) return fine;
    if (!clip_window) {
      extents.widen(fine.drawn_extents.min_x, fine.drawn_extents.min_y);
      extents.widen(fine.drawn_extents.max_x, fine.drawn_extents.max_y);
    }
    storage = std::move(fine.scene.segments);
    missed = budget - estimate.segments;
  }
  // Curves cut by size: to the finest tolerance at which the estimated scene, with what the estimate
  // is known to have missed, keeps within its share of the budget, never coarser than the
  // quarter-pixel rule.
  const double coarsest = coarse_tolerance(extents);
  double tolerance = coarsest;
  if (const korvidan::BlockRecord* model = document.block_record("*Model_Space")) {
    SceneEstimate::Figures tally =
        SceneEstimate(document, meter, &fit_point_curves).of_list(model->entity_handles, false, 0);
    const uint64_t share = budget / kCoarseShareDivisor * kCoarseShareParts;
    // A tally cut short by the meter knows too little: the coarsest rule stands (the build that
    // follows draws nothing more anyway).
    if (!meter.spent) {
      const uint64_t before = tally.curves.steps();
      tolerance =
          tally.curves.finest_tolerance(korvidan::saturating_add(tally.straight, missed), share, coarsest);
      meter.charge(tally.curves.steps() - before);
    }
  }
  return build_once(document, clip_window, limits, tolerance, std::move(storage), budget, fit_point_curves,
                    meter);
}

}  // namespace orvane::preview
