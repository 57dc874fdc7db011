#include "preview/scene_builder.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "korvidan/document/document.h"
#include "korvidan/entities/entity.h"
#include "korvidan/geometry/matrix.h"
#include "korvidan/support/huge_pages.h"
#include "preview/entity_emission.h"
#include "preview/ole_frame_pass.h"
#include "preview/primitives.h"
#include "preview/scene_budget.h"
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
// content: a kind other than HATCH, BLOCK and ENDBLK, or a hatch that added segments or fills.
bool emit_handles(SceneBuilder& builder, const std::vector<korvidan::Handle>& handles) {
  bool content = false;
  for (const korvidan::Handle h : handles) {
    const korvidan::Entity* e = builder.document->entity(h);
    if (e == nullptr) continue;
    const korvidan::EntityKind kind = e->kind();
    const std::size_t segments = builder.scene.segments.size();
    const std::size_t fills = builder.scene.fills.size();
    emit_entity(builder, *e, Affine2{}, 0);
    if (kind == korvidan::EntityKind::Hatch) {
      content = content || builder.scene.segments.size() > segments || builder.scene.fills.size() > fills;
    } else if (kind != korvidan::EntityKind::Block && kind != korvidan::EntityKind::BlockEnd) {
      content = true;
    }
  }
  return content;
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
  builder.bytes += file_bytes;
  const auto start = static_cast<uint32_t>(pool.size());
  pool.insert(pool.end(), units.begin(), units.end());
  const auto index = static_cast<uint32_t>(builder.scene.layers.size());
  builder.scene.layers.push_back(SceneLayer{start, static_cast<uint32_t>(units.size()), color, flags});
  builder.layer_index_by_name.emplace(std::string(name), index);
  return index;
}

namespace {

// Reserves the segment list for the expected count, in huge pages where the system gives them on
// request: the list is the largest block a build fills, and faulting it in 4 KiB at a time was most
// of the build's time. A reservation that cannot be had leaves the list to grow.
void reserve_segments(std::vector<CadTqSegment>& segments, uint64_t count) {
  try {
    segments.reserve(static_cast<std::size_t>(std::min<uint64_t>(count, SIZE_MAX / 64)));
    korvidan::advise_huge_pages(segments.data(), segments.capacity() * sizeof(CadTqSegment));
  } catch (const std::exception&) {
    // std::bad_alloc or std::length_error: the list grows as it goes
  }
}

// One build with the given way of cutting curves: the fixed counts, or by size with a tolerance.
BuiltScene build_once(const korvidan::Document& document, std::optional<ClipWindow> clip_window,
                      const BuildLimits& limits, std::optional<double> coarse_tolerance,
                      std::vector<CadTqSegment> storage, uint64_t expected_segments,
                      SplineSamples* spline_samples = nullptr) {
  SceneBuilder builder;
  builder.document = &document;
  builder.clip_window = clip_window;
  builder.limits = limits;
  builder.coarse_tolerance = coarse_tolerance;
  builder.spline_samples = spline_samples;
  storage.clear();
  builder.scene.segments = std::move(storage);

  for (const korvidan::Layer& layer : document.layers) {
    intern_layer(builder, layer.name, layer_color_word(layer.color), layer_flags(layer));
  }
  if (builder.scene.layers.empty()) intern_layer(builder, "0", kSceneWhite, 0);

  BuiltScene built;
  const korvidan::BlockRecord* model = document.block_record("*Model_Space");
  bool content = false;
  if (model != nullptr) {
    OleFramePass pass;
    pass.document = &document;
    pass.sort_tables = collect_sort_tables(document);
    const std::vector<uint64_t> ordered = order_block_references(pass, model->entity_handles);
    place_ole_frames(builder, pass, ordered, korvidan::Matrix4::identity(), std::nullopt, 0);
    if (pass.stopped && builder.scene.images.omitted_count != UINT32_MAX)
      ++builder.scene.images.omitted_count;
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
  // A scene that a limit cut short says so where callers learn of every omission (the count that
  // omitted pictures raise too): one more, whatever was left out.
  if (builder.block_copies_exhausted || builder.primitives_exhausted || builder.text_pool_full ||
      builder.layer_pool_full) {
    if (scene.images.omitted_count != UINT32_MAX) ++scene.images.omitted_count;
  }
  built.block_copies_exhausted = builder.block_copies_exhausted;
  built.primitives_exhausted = builder.primitives_exhausted;
  built.text_pool_full = builder.text_pool_full;
  built.layer_pool_full = builder.layer_pool_full;
  built.coarse = coarse_tolerance.has_value();
  built.curve_tolerance = coarse_tolerance.value_or(0.0);
  built.segment_budget_spent = builder.segment_budget_spent;
  built.scene = std::move(scene);
  return built;
}

}  // namespace

BuiltScene build_scene(const korvidan::Document& document, std::optional<ClipWindow> clip_window,
                       const BuildLimits& limits, std::vector<CadTqSegment> storage) {
  const uint64_t budget = limits.budget.segments;
  SplineSamples samples;
  const CurveTally estimate = estimate_scene(document, limits, samples);
  if (estimate.fixed_segments() <= budget) {
    BuiltScene fine = build_once(document, clip_window, limits, std::nullopt, std::move(storage),
                                 std::min(estimate.segments_at(0.0), budget), &samples);
    // The estimate leaves out what it cannot foresee (hatch patterns, texts): a scene that ran out of
    // segments all the same is cut by size after all.
    if (!fine.segment_budget_spent) return fine;
    storage = std::move(fine.scene.segments);
  }
  // Curves are cut by their size: to the finest tolerance at which the estimate fits the budget. A
  // scene that still runs out (what the estimate cannot foresee) is built again with half the room,
  // then with every curve at its fewest pieces; what does not fit then stops at the budget.
  double previous = -1;
  for (int attempt = 0;; ++attempt) {
    const uint64_t room = attempt < 2 ? budget >> attempt : 0;
    const double tolerance = estimate.finest_tolerance(room);
    const uint64_t expected = estimate.segments_at(tolerance);
    BuiltScene coarse = build_once(document, clip_window, limits, tolerance, std::move(storage),
                                   std::min(expected, budget), &samples);
    if (!coarse.segment_budget_spent || attempt == 2 || expected > room || tolerance == previous)
      return coarse;
    previous = tolerance;
    storage = std::move(coarse.scene.segments);
  }
}

}  // namespace orvane::preview
