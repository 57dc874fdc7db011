#pragma once

// Texts of the scene: TEXT entities with their layouts, MTEXT cut into one run per line with its
// format codes resolved, and attributes placed as TEXT is. One run per line, no word wrap, no inline
// formatting.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "korvidan/geometry/vector.h"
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
// not finite once mapped, for a build that is cut, or when the characters would carry the
// text pool past its limit. Line feeds and carriage returns become spaces; format codes are stored
// as they stand. A height that is not above 0 becomes 1e-6.
void push_text(SceneBuilder& builder, const Affine2& t, double x, double y, double height, double rotation,
               std::string_view text);

// The texts of the entities are drawn through a placement (primitives.h): their glyphs follow the map
// of their plane as a whole, so that a map that mirrors a text gives a negative width factor, an
// uneven one its height along the text's own up axis and a width factor from the ratio of its axes,
// a shearing one a slant. A text that the map flattens to a line draws nothing: squeezed to nothing
// along its baseline, or across it where its plane is seen on edge from above, as the limit of the
// ever thinner texts of the planes nearby.
//
// Drawing a text is two steps: what does not depend on where the text is placed is resolved once
// (compile_text and its siblings: the value converted to UTF-16, an MTEXT's format codes and lines,
// the style's width factor and CJK mark), and each placement maps that (place_texts). A block's texts
// are compiled once for all its copies; a text outside blocks is compiled and placed at once.

// A run's UTF-16 units in a TextPool.
struct TextUnits {
  std::size_t start = 0;
  std::size_t length = 0;
};

struct TextPool {
  std::u16string units;

  TextUnits add(std::u16string_view run);
  std::u16string_view view(TextUnits run) const {
    return std::u16string_view(units).substr(run.start, run.length);
  }
};

// A single line (a TEXT, an attribute, a line of a multi-line attribute) as placements draw it.
struct CompiledLine {
  korvidan::Vector3 insertion_point;
  std::optional<korvidan::Vector3> alignment_point;
  double height = 1.0;
  double rotation = 0.0;
  double width_factor = 1.0;  // the entity's, else its style's, else 1
  double oblique_angle = 0.0;
  korvidan::Vector3 normal{0, 0, 1};
  uint16_t generation_flags = 0;
  uint8_t horizontal_alignment = 0;
  uint8_t vertical_alignment = 0;
  bool cjk_font = false;
  bool plain_layout = false;  // a layout that is the default one is stored all the same (a TEXT's)
  TextUnits units;
};

// An MTEXT as placements draw it: its frame, and its lines that are not empty with their numbers
// (an empty line draws nothing but keeps its place).
struct CompiledMText {
  korvidan::Vector2 insertion;
  double elevation = 0.0;
  double rotation = 0.0;
  korvidan::Vector3 normal{0, 0, 1};
  double height = 1.0;
  int attachment = 0;  // 0 .. 8: top left to bottom right
  double line_spacing_factor = 1.0;
  bool cjk_font = false;
  std::size_t line_count = 0;
  std::vector<std::pair<std::size_t, TextUnits>> lines;
};

// The compiled texts of one owner (a block, or one entity outside blocks), and the part of them
// that one entity draws: its lines or its MTEXT.
struct CompiledTexts {
  TextPool pool;
  std::vector<CompiledLine> lines;
  std::vector<CompiledMText> mtexts;

  void clear();
};
struct TextRange {
  uint32_t first_line = 0;
  uint32_t line_count = 0;
  uint32_t first_mtext = 0;
  uint32_t mtext_count = 0;

  bool empty() const { return line_count == 0 && mtext_count == 0; }
};

// Resolving charges the work meter by the bytes converted and the names looked up; once it is spent
// a text compiles to nothing.
TextRange compile_text(SceneBuilder& builder, const korvidan::Text& text, CompiledTexts& out);
TextRange compile_mtext(SceneBuilder& builder, const korvidan::MText& mtext, CompiledTexts& out);
TextRange compile_attribute(SceneBuilder& builder, const korvidan::Attribute& attribute, CompiledTexts& out);
TextRange compile_attribute(SceneBuilder& builder, const korvidan::AttributeDefinition& definition,
                            CompiledTexts& out);
// The runs of the compiled texts through the placement: each run's place, and a run appended with
// its units copied into the scene, charged at the prices of kOutputWork.
void place_texts(SceneBuilder& builder, const Placement& p, const CompiledTexts& texts,
                 const TextRange& range);

// Where the runs of compiled texts land, for skipping a placement none of whose runs the clip test
// could keep (entity_emission.cpp): `place` is handed each run's place as a world point, the point
// of its plane that a placement maps to where the run is placed (none for a run whose place is not
// finite: it is drawn through no placement). Every point of a run's clip-test square and of the box
// it widens the extents by lies within s reach + floor of its place (`reach` takes the largest of
// each), under a placement that lengthens no vector by more than s. False for a run whose reach is
// not finite, or whose plane makes its place so.
struct TextReach {
  double reach = 0.0;
  double floor = 0.0;
};
bool text_reach(const CompiledTexts& texts, const TextRange& range, TextReach& reach,
                const std::function<void(korvidan::Vector3)>& place);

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
