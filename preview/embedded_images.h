#pragma once

// The cached pictures of OLE2FRAME entities as image placements and pixel assets of the scene. Each
// OLE object is decoded at most once per build and its outcome reused by handle; all assets of a
// scene stay within 134,217,728 pixel bytes, the pictures whose decoding failed after their size
// checks within twice as many, and at most 100,000 pictures are placed. Every occurrence of a
// picture that cannot be shown is left out and counted; when its data could not be obtained or
// decoded, the build keeps one line "Embedded image {handle}: ..." for the record, however many
// copies show it (SceneBuilder::image_messages), which the load writes to the standard error stream.

#include <cstdint>
#include <string>

#include "korvidan/geometry/vector.h"
#include "preview/primitives.h"
#include "preview/scene_builder.h"
#include "preview/scene_validation.h"
#include "preview/text_result.h"

namespace korvidan {
struct Ole2Frame;
struct OlePresentation;
}  // namespace korvidan

namespace orvane::preview {

inline constexpr uint64_t kDocumentPixelBudget = kMaxAssetPixelBytes;
inline constexpr uint64_t kPresentationInputLimit = 134217728;
// The decoding work that pictures may spend and then fail, per scene build, in pixel bytes: twice
// the largest picture, so that a damaged picture of any size leaves room for the sound ones after it.
inline constexpr uint64_t kFailedDecodeAllowance = 2 * kDocumentPixelBudget;

// Where a picture goes: its top-left corner, the end of its top row and the start of its bottom row.
struct PlacementCorners {
  korvidan::Vector2 origin;
  korvidan::Vector2 u_corner;
  korvidan::Vector2 v_corner;
};

// Places one occurrence of a frame on a scene layer.
void add_embedded_image(SceneBuilder& builder, const korvidan::Ole2Frame& frame,
                        const PlacementCorners& corners, uint32_t layer);

// An OLE2FRAME met by the entity emission: its corners (world points) through the placement, on the
// pen's layer.
void emit_image_entity(SceneBuilder& builder, const Placement& p, const korvidan::Ole2Frame& frame);

// A raster file or DIB presentation as pixels (blue, green, red, alpha), within `remaining` bytes
// of the document's pixel budget; metafiles are refused. Failure: the message of the cause. A
// picture whose size checks pass is decoded only when its pixel bytes also fit in
// `decode_remaining`, what is left of the allowance for failed decodes; `granted`, when given,
// receives those bytes, or 0 when the picture was refused before decoding: a decode that fails
// after that point has cost its work all the same, and the caller charges it to that allowance.
[[nodiscard]] TextResult<EmbeddedImagePixels> decode_embedded_image(
    const korvidan::OlePresentation& presentation, uint64_t remaining,
    uint64_t decode_remaining = kFailedDecodeAllowance, uint64_t* granted = nullptr);

}  // namespace orvane::preview
