#pragma once

// Texts of the scene: TEXT entities with their layouts, MTEXT cut into one run per line with its
// format codes resolved, and attributes placed as TEXT is. One run per line, no word wrap, no inline
// formatting.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "preview/primitives.h"
#include "preview/scene_builder.h"

namespace korvidan {
struct Text;
struct MText;
struct Attribute;
struct AttributeDefinition;
}  // namespace korvidan

namespace orvane::preview {

// Appends at most one text run: none for an empty text, for a position, height or rotation that is
// not finite once mapped, for an exhausted primitive budget, or when the characters would carry the
// text pool past its limit. Line feeds and carriage returns become spaces; format codes are stored
// as they stand. A height that is not above 0 becomes 1e-6.
void push_text(SceneBuilder& builder, const Affine2& t, double x, double y, double height, double rotation,
               std::string_view text);

// The texts of the entities are drawn through a placement (primitives.h): their glyphs follow the map
// of their plane as a whole, so that a map that mirrors a text gives a negative width factor, an
// uneven one its height along the text's own up axis and a width factor from the ratio of its axes,
// a shearing one a slant. A text that the map squeezes to nothing along its baseline draws nothing.

// One run with its layout (anchors from the alignment, width factor from the entity or its style),
// in the plane of the text's normal, with the generation flags' mirrors. An aligned or fit text
// starts at its first point and carries the span to its second (TextSpan).
void emit_text_layout(SceneBuilder& builder, const Placement& p, const korvidan::Text& text);

// An attribute is placed as a TEXT is, anchored by its alignment; its layout is stored only where it
// differs from the default one. A multi-line attribute is drawn as the MTEXT it holds (emit_mtext);
// when the read kept only that MTEXT's text, as its value, the value is read as an MTEXT's and its
// lines are placed as the single line would be, each further one an MTEXT line pitch lower.
void emit_attribute_text(SceneBuilder& builder, const Placement& p, const korvidan::Attribute& attribute);
void emit_attribute_text(SceneBuilder& builder, const Placement& p,
                         const korvidan::AttributeDefinition& definition);

// One run and one layout per non-empty line, each line one pitch below the last along the text's up
// axis, in the plane of the MTEXT's normal; the rotation is the angle at which its x axis is seen
// from above.
void emit_mtext(SceneBuilder& builder, const Placement& p, const korvidan::MText& mtext);

// The lines of an MTEXT value with its format codes resolved (UTF-8); an empty value is one empty
// line.
std::vector<std::string> mtext_lines(std::string_view value);

// Removes every entry whose key is not less than `limit`. The map is ordered by key: what goes is one
// tail range, found in logarithmic time, so a clip rollback costs what it removes and not the whole
// map.
template <class Value>
void retain_keys_below(std::map<uint32_t, Value>& map, uint64_t limit) {
  if (limit > UINT32_MAX) return;
  map.erase(map.lower_bound(static_cast<uint32_t>(limit)), map.end());
}

// Removes every layout whose key is not less than `limit`.
void retain_text_layouts(std::map<uint32_t, WebTextLayout>& layouts, uint64_t limit);

}  // namespace orvane::preview
