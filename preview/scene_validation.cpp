/*
 * Refuses a scene whose numbers contradict each other, so that code drawing it can index lists and
 * pools without checking again. validate_preview_document runs one predicate per part of the scene
 * and stops at the first that fails, with the same message whichever it was. The predicates share
 * no state and only read the scene, so their order doesn't change the result. The file-local
 * helpers return true for a good part, while check_texts and check_segments return true for a
 * broken one.
 */
#include "preview/scene_validation.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "preview/raster/raster.h"

namespace orvane::preview {
namespace {

// Width, height and stride all zero mean no raster, and then no pixel bytes may remain. Otherwise
// rows are packed at 4 bytes a pixel: 3 by 2 needs stride 12 and 24 bytes. The products are taken
// in 64 bits because a width of 2^30 times 4 would wrap to 0 in 32.
bool raster_ok(const CadTqDocument& s) {
  if (s.raster_width == 0 && s.raster_height == 0 && s.raster_stride == 0) return s.raster_pixels.empty();
  return uint64_t{s.raster_stride} == uint64_t{s.raster_width} * 4 && s.raster_width >= 1 &&
         s.raster_width <= kRasterMaxSide && s.raster_height >= 1 && s.raster_height <= kRasterMaxSide &&
         uint64_t{s.raster_width} * s.raster_height <= kRasterMaxPixels &&
         s.raster_pixels.size() == uint64_t{s.raster_stride} * s.raster_height;
}

// Equal minimum and maximum pass, so a scene of a single point or a level line is valid; infinite
// or inverted bounds are not.
bool extents_ok(const SceneExtents& e) {
  return std::isfinite(e.min_x) && std::isfinite(e.min_y) && std::isfinite(e.max_x) &&
         std::isfinite(e.max_y) && e.min_x <= e.max_x && e.min_y <= e.max_y;
}

bool images_ok(const CadTqDocument& s) {
  const EmbeddedImageSet& images = s.images;
  // asset_indexes runs parallel to placements, and the loop below reads both with one index, so
  // their lengths must match first.
  if (images.placements.size() > kMaxPlacements || images.assets.size() > kMaxAssets ||
      images.asset_indexes.size() != images.placements.size()) {
    return false;
  }
  uint64_t total = 0;
  for (const EmbeddedImagePixels& a : images.assets) {
    if (a.width == 0 || a.width > kRasterMaxSide || a.height == 0 || a.height > kRasterMaxSide) return false;
    if (uint64_t{a.width} * a.height > kRasterMaxPixels) return false;
    if (uint64_t{a.stride} != uint64_t{a.width} * 4) return false;
    if (a.pixels.size() != uint64_t{a.stride} * a.height) return false;
    total += a.pixels.size();
    // Tested after each asset, so the sum stops just past the limit instead of growing with the
    // list.
    if (total > kMaxAssetPixelBytes) return false;
  }
  for (size_t i = 0; i < images.placements.size(); ++i) {
    const CadTqImage& p = images.placements[i];
    const uint32_t asset_index = images.asset_indexes[i];
    if (asset_index >= images.assets.size()) return false;
    if (p.layer >= s.layers.size()) return false;
    if (!std::isfinite(p.origin_x) || !std::isfinite(p.origin_y) || !std::isfinite(p.u_corner_x) ||
        !std::isfinite(p.u_corner_y) || !std::isfinite(p.v_corner_x) || !std::isfinite(p.v_corner_y)) {
      return false;
    }
    // The fourth corner of the parallelogram is derived, not stored. Two finite corners at 1e308
    // already add up to infinity, so finite inputs alone don't prove it finite.
    if (!std::isfinite(p.u_corner_x + p.v_corner_x - p.origin_x) ||
        !std::isfinite(p.u_corner_y + p.v_corner_y - p.origin_y)) {
      return false;
    }
    const double du_x = p.u_corner_x - p.origin_x;
    const double du_y = p.u_corner_y - p.origin_y;
    const double dv_x = p.v_corner_x - p.origin_x;
    const double dv_y = p.v_corner_y - p.origin_y;
    const double cross = du_x * dv_y - du_y * dv_x;
    // The cross product is the signed area spanned by the two edges; a mirrored picture gives a
    // negative one, hence fabs. Edges (2,0) and (0,3) give 6 and pass; (2,0) and (4,0) give 0 and
    // are refused, since a flat picture has no inverse mapping.
    if (!std::isfinite(cross) || !(std::fabs(cross) > 1e-12)) return false;
    const EmbeddedImagePixels& a = images.assets[asset_index];
    if (p.width != a.width || p.height != a.height || p.stride != a.stride) return false;
  }
  return true;
}

bool text_layouts_ok(const CadTqDocument& s) {
  if (s.text_layouts.size() > s.texts.size()) return false;
  for (const auto& [key, layout] : s.text_layouts) {
    // Must come before the range test: NaN compares false with both bounds and would slip through
    // it.
    if (!std::isfinite(layout.anchor_x) || !std::isfinite(layout.anchor_y) ||
        !std::isfinite(layout.width_factor) || !std::isfinite(layout.oblique_angle)) {
      return false;
    }
    if (layout.anchor_x < 0.0 || layout.anchor_x > 1.0 || layout.anchor_y < 0.0 || layout.anchor_y > 1.0)
      return false;
  }
  return true;
}

bool text_spans_ok(const CadTqDocument& s) {
  if (s.text_spans.size() > s.texts.size()) return false;
  return std::all_of(s.text_spans.begin(), s.text_spans.end(), [](const auto& entry) {
    return std::isfinite(entry.second.length) && entry.second.length > 0.0;
  });
}

bool layers_ok(const CadTqDocument& s) {
  for (const SceneLayer& l : s.layers) {
    // Widened before adding: start 4294967295 plus length 2 would wrap to 1 in 32 bits and look in
    // range. An empty name starting right at the pool's end passes.
    if (uint64_t{l.name_start} + l.name_len > s.layer_name_chars.size()) return false;
  }
  return true;
}

bool fills_ok(const CadTqDocument& s) {
  for (const SceneFill& f : s.fills) {
    if (uint64_t{f.point_start} + f.point_count > s.fill_points.size()) return false;
    if (f.layer >= s.layers.size()) return false;
    if (f.kind > 1) return false;
  }
  // A point with both coordinates NaN is a separator within the pool and is kept; one NaN alone,
  // or an infinity, is refused.
  for (const CadTqPoint& p : s.fill_points) {
    const bool both_finite = std::isfinite(p.x) && std::isfinite(p.y);
    const bool separator = std::isnan(p.x) && std::isnan(p.y);
    if (!both_finite && !separator) return false;
  }
  return true;
}

}  // namespace

bool check_texts(const CadTqDocument& s) {
  for (const CadTqText& t : s.texts) {
    if (uint64_t{t.text_start} + t.text_len > s.text_chars.size()) return true;
    if (t.layer >= s.layers.size()) return true;
    if (!std::isfinite(t.x) || !std::isfinite(t.y) || !std::isfinite(t.height) || !std::isfinite(t.rotation))
      return true;
  }
  return false;
}

bool check_segments(const CadTqDocument& s) {
  // Every style of the table, used or not, and every run of segments: each one's style in the table,
  // the first starting at segment 0, each later one after the one before and within the segments.
  for (const SegmentStyle& style : s.segments.styles()) {
    // Styles stay in the table after truncate() or set() drops their last segment, so a bad layer
    // left there still refuses the scene.
    if (style.layer >= s.layers.size() || !std::isfinite(style.width)) return true;
  }
  const std::vector<StyleRun>& runs = s.segments.runs();
  const size_t style_count = s.segments.styles().size();
  // SegmentSpan::run_of takes the run before the first one that starts past i. Were the first run
  // to start at 1, looking up segment 0 would step back from run 0 and wrap.
  if (runs.empty() != s.segments.empty() || (!runs.empty() && runs.front().first != 0)) return true;
  for (size_t r = 0; r < runs.size(); ++r) {
    if (runs[r].style >= style_count || runs[r].first >= s.segments.size()) return true;
    // Strictly rising firsts are what the halving search relies on, and they leave no run empty.
    // With firsts 0, 5, 9 and 12 segments, run 1 holds segments 5 to 8.
    if (r > 0 && runs[r].first <= runs[r - 1].first) return true;
  }
  for (const SegmentEnds& g : s.segments.ends()) {
    if (!std::isfinite(g.x1) || !std::isfinite(g.y1) || !std::isfinite(g.x2) || !std::isfinite(g.y2))
      return true;
  }
  return false;
}

TextResult<void> validate_preview_document(const CadTqDocument& scene) {
  const bool valid = raster_ok(scene) && extents_ok(scene.extents) && images_ok(scene) &&
                     text_layouts_ok(scene) && text_spans_ok(scene) && layers_ok(scene) &&
                     !check_texts(scene) && !check_segments(scene) && fills_ok(scene);
  if (!valid) return std::unexpected(std::string(kInvalidSceneMessage));
  return {};
}

}  // namespace orvane::preview
