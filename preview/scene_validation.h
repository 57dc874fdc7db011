#pragma once

// Whether a scene is safe to hand across the process border: every index points into its list,
// every range lies inside its pool, every size agrees with its byte count, every coordinate is
// finite, and the embedded pictures stay within their limits. The snapshot writer checks a scene
// before writing it and the control's reader checks it again after reading.

#include "preview/scene.h"
#include "preview/text_result.h"

namespace orvane::preview {

inline constexpr char kInvalidSceneMessage[] = "Preview snapshot contains invalid geometry or out-of-range references";

inline constexpr uint64_t kMaxPlacements = 100000;
inline constexpr uint64_t kMaxAssets = 100000;
inline constexpr uint64_t kMaxAssetPixelBytes = 134217728;

// Success, or kInvalidSceneMessage at the first broken rule. Reads only; allocates only the text.
[[nodiscard]] TextResult<void> validate_preview_document(const CadTqDocument& scene);

// Parts of the validation: true when a text (or a segment) breaks its rule.
bool check_texts(const CadTqDocument& scene);
bool check_segments(const CadTqDocument& scene);

}  // namespace orvane::preview
