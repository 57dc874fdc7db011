#include "preview/text_emission.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <optional>

#include "korvidan/document/document.h"
#include "korvidan/entities/texts.h"
#include "korvidan/geometry/matrix.h"
#include "korvidan/geometry/text_frame.h"
#include "korvidan/support/text_encoding.h"
#include "preview/utf16.h"

namespace orvane::preview {
namespace {

using korvidan::Vector2;

constexpr double kLeastHeight = 1e-6;
constexpr double kAdvancePerHeight = 0.65;  // the rough width of one character, for the bounds
constexpr double kLeastWidthFactor = 1e-9;
constexpr double kPitchPerHeight = 1.6666666666666667;
constexpr char32_t kLineBreak = U'\n';
uint32_t key_now(const SceneBuilder& builder) {
  return static_cast<uint32_t>(builder.scene.text_chars.size());
}

// UTF-8 as code points; each ill-formed byte becomes U+FFFD.
std::u32string code_points(std::string_view text) {
  std::u32string out;
  const std::u16string units = utf16_from_utf8(text);
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      out.push_back(0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{units[i + 1]} - 0xDC00));
      ++i;
    } else {
      out.push_back(u);
    }
  }
  return out;
}

std::string to_utf8(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) korvidan::append_code_point(out, c);
  return out;
}

// The four characters after "\U+" as a hexadecimal number (a leading plus sign allowed), or none.
std::optional<char32_t> hex4(std::u32string_view s) {
  char digits[4];
  for (std::size_t i = 0; i < 4; ++i) {
    if (s[i] > 0x7F) return std::nullopt;
    digits[i] = static_cast<char>(s[i]);
  }
  const char* begin = digits;
  if (*begin == '+') ++begin;
  if (begin == digits + 4) return std::nullopt;
  uint32_t value = 0;
  const auto [end, ec] = std::from_chars(begin, digits + 4, value, 16);
  if (ec != std::errc() || end != digits + 4) return std::nullopt;
  return value;
}

std::u32string resolve_format_codes(std::u32string_view s) {
  std::u32string out;
  const std::size_t n = s.size();
  std::size_t i = 0;
  auto next_semicolon = [&](std::size_t from) { return s.find(U';', from); };
  while (i < n) {
    const char32_t ch = s[i];
    if (ch == U'%' && i + 2 < n && s[i + 1] == U'%') {
      switch (s[i + 2]) {
        case U'c':
        case U'C':
          out += U'\u00D8';
          break;
        case U'd':
        case U'D':
          out += U'\u00B0';
          break;
        case U'p':
        case U'P':
          out += U'\u00B1';
          break;
        default:
          out += s.substr(i, 3);
          break;
      }
      i += 3;
      continue;
    }
    if (ch == U'{' || ch == U'}') {
      ++i;
      continue;
    }
    if (ch != U'\\') {
      out += ch;
      ++i;
      continue;
    }
    if (i + 1 == n) break;  // a backslash at the end is dropped
    const char32_t c = s[i + 1];
    switch (c) {
      case U'K':
      case U'L':
      case U'O':
      case U'k':
      case U'l':
      case U'o':
        i += 2;
        break;
      case U'A':
      case U'C':
      case U'F':
      case U'H':
      case U'Q':
      case U'T':
      case U'W':
      case U'c':
      case U'f':
      case U'h':
      case U'p':
      case U'q':
      case U'w': {
        const std::size_t end = next_semicolon(i + 2);
        i = end == std::u32string_view::npos ? n : end + 1;
        break;
      }
      case U'P':
      case U'X':
      case U'N':  // a column break: columns are not laid out, so it ends the line
        out += kLineBreak;
        i += 2;
        break;
      case U'S': {
        const std::size_t end = next_semicolon(i + 2);
        const std::size_t stop = end == std::u32string_view::npos ? n : end;
        for (std::size_t k = i + 2; k < stop; ++k) out += s[k] == U'#' || s[k] == U'^' ? U'/' : s[k];
        i = end == std::u32string_view::npos ? n : end + 1;
        break;
      }
      case U'U':
        if (n - (i + 1) >= 6 && s[i + 2] == U'+') {
          const std::optional<char32_t> v = hex4(s.substr(i + 3, 4));
          if (v && !(*v >= 0xD800 && *v <= 0xDFFF)) out += *v;
          i += 7;
        } else {
          out += U'U';
          i += 2;
        }
        break;
      case U'~':
        out += U' ';
        i += 2;
        break;
      default:  // \\, \{, \} and any other character stand for themselves
        out += c;
        i += 2;
        break;
    }
  }
  return out;
}

}  // namespace

namespace {

// A TEXT's or an attribute's value as it is drawn, its "%%" codes read: "%%c", "%%d" and "%%p" give
// the diameter, degree and plus-minus signs, "%%%" a percent sign and "%%nnn" (three digits, not
// 000) the character of that number; the underline and overline switches "%%u" and "%%o" are
// dropped (the preview draws no lines over or under a text). Letters in either case. Any other "%%"
// and the character after it stay as they are.
std::string read_text_codes(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  std::size_t i = 0;
  while (i < value.size()) {
    const std::size_t at = value.find("%%", i);
    if (at == std::string_view::npos || at + 2 >= value.size()) break;
    out.append(value, i, at - i);
    const char code = value[at + 2];
    const auto digit = [&](std::size_t k) { return k < value.size() && value[k] >= '0' && value[k] <= '9'; };
    switch (code) {
      case 'c':
      case 'C':
        out += "\xC3\x98";  // U+00D8, the diameter sign
        break;
      case 'd':
      case 'D':
        out += "\xC2\xB0";  // U+00B0, degrees
        break;
      case 'p':
      case 'P':
        out += "\xC2\xB1";  // U+00B1, plus or minus
        break;
      case '%':
        out += '%';
        break;
      case 'u':
      case 'U':
      case 'o':
      case 'O':
        break;  // underline and overline switches: the preview draws neither
      default:
        if (digit(at + 2) && digit(at + 3) && digit(at + 4)) {
          const auto number = static_cast<char32_t>((value[at + 2] - '0') * 100 + (value[at + 3] - '0') * 10 +
                                                    (value[at + 4] - '0'));
          if (number != 0) {
            korvidan::append_code_point(out, number);
            i = at + 5;
            continue;
          }
        }
        out.append(value, at, 3);  // any other code stands as it is
        break;
    }
    i = at + 3;
  }
  out.append(value, i);
  return out;
}

// A text's UTF-16 units, converted now: a step for kConvertedBytesPerStep bytes converted. A value of
// a TEXT or an attribute (`codes`) has its "%%" codes read first (read_text_codes).
std::u16string_view converted_units(SceneBuilder& builder, std::string_view text, std::u16string& scratch,
                                    bool codes = false) {
  builder.charge_work(text.size() / kConvertedBytesPerStep +
                      (text.size() % kConvertedBytesPerStep != 0 ? 1 : 0));
  scratch = codes && text.find("%%") != std::string_view::npos ? utf16_from_utf8(read_text_codes(text))
                                                               : utf16_from_utf8(text);
  return scratch;
}

// Closed intervals; a comparison with NaN fails.
bool run_touches(const ClipWindow& r, double x, double y, double half) {
  return r.max_y >= y - half && r.max_x >= x - half && x + half >= r.min_x && y + half >= r.min_y;
}

// Appends one run at a scene position; false when nothing was appended. A text the scene validation
// would refuse is dropped here, as push_segment drops a segment. Each run is charged the work of its
// place, drawn or not; a run appended, the work of a run and of each unit it copies into the scene,
// where it is copied, and the room they hold (take_text). A run that is all its entity draws
// (`alone`) and lies outside the clip window is not appended: the clip test would take it back; it
// widens the drawn extents as it would have, and costs no more than its place.
bool append_run(SceneBuilder& builder, double px, double py, double h, double angle,
                std::u16string_view units, bool alone = false) {
  if (!builder.charge_work(kOutputWork.text_place)) return false;
  if (units.empty()) return false;
  if (!(h > 0.0)) h = kLeastHeight;
  if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(h) || !std::isfinite(angle)) return false;

  const auto len = static_cast<uint32_t>(std::min<uint64_t>(units.size(), UINT32_MAX));
  // The rough box of the line must stay finite too, or the scene's extents would not be.
  const double far_x = px + static_cast<double>(len) * kAdvancePerHeight * h;
  if (!std::isfinite(far_x) || !std::isfinite(py + h)) return false;
  if (alone && builder.clip_window &&
      !run_touches(*builder.clip_window, px, py, (std::max<double>(len, 1) + 2) * h)) {
    builder.drawn_extents.widen(px, py);
    builder.drawn_extents.widen(far_x, py + h);
    ++builder.clip_rollbacks;
    return false;
  }
  std::vector<uint16_t>& pool = builder.scene.text_chars;
  if (units.size() > builder.limits.pool_units || pool.size() > builder.limits.pool_units - units.size()) {
    builder.text_pool_full = true;
    return false;
  }
  if (!builder.take_text(units.size()) ||
      !builder.charge_work(kOutputWork.text_run +
                           (units.size() + kOutputWork.units_per_step - 1) / kOutputWork.units_per_step))
    return false;
  const auto start = static_cast<uint32_t>(pool.size());
  pool.resize(pool.size() + units.size());
  std::transform(units.begin(), units.end(), pool.begin() + start,
                 [](char16_t u) { return u == u'\n' || u == u'\r' ? u' ' : static_cast<uint16_t>(u); });
  builder.scene.texts.push_back(
      CadTqText{px, py, h, angle, start, len, builder.pen.pen_color, builder.pen.pen_layer});
  builder.widen(px, py);
  builder.widen(far_x, py + h);
  return true;
}

Vector2 map_vector(const Affine2& l, Vector2 v) {
  return {l.a * v.x + l.c * v.y, l.b * v.x + l.d * v.y};
}

// A single-line text of a plane drawn through `l`, the map of that plane (object x and y) to the
// scene: its glyph axes follow the map as a whole, so that a map that mirrors the text gives a
// negative width factor, an uneven one a height along the text's own up axis and a width factor
// from the ratio of its axes, a shearing one a slant.
struct PlacedGlyphs {
  double height = 0.0;
  double rotation = 0.0;
  double width_factor = 1.0;
  double oblique_angle = 0.0;
  Vector2 along;  // the image of one height along the glyph baseline
};

// None when the map flattens glyphs that have a body (a height and a width) to a line or a point:
// squeezed along their baseline, or across it where their plane is seen on edge. The glyphs of the
// planes nearby are drawn ever thinner (a text at normal (0, 1, 1e-9) is 1e-9 of its height high,
// and its width factor grows as much, so that it keeps its length); their limit is a run of no
// height or no width, which draws nothing. A width factor that a layout could not tell from 0 would
// be drawn at full width, and a text kept at full height on its baseline's image would draw a body
// that no nearby plane shows, its box widening the extents by a line that is not there.
std::optional<PlacedGlyphs> place_glyphs(const Affine2& l, double height, double rotation,
                                         double width_factor, double oblique_angle,
                                         uint16_t generation_flags) {
  const korvidan::GlyphAxes g =
      korvidan::glyph_axes(std::fabs(height), rotation, width_factor, oblique_angle, generation_flags);
  const korvidan::GlyphAxes mapped{map_vector(l, g.along), map_vector(l, g.up)};
  // The common case, a plain text in the world's plane, keeps its values exactly.
  const bool mirror_flags = (generation_flags & (korvidan::kTextBackward | korvidan::kTextUpsideDown)) != 0;
  if (l.a == 1 && l.b == 0 && l.c == 0 && l.d == 1 && !mirror_flags)
    return PlacedGlyphs{std::fabs(height), rotation, width_factor, oblique_angle, mapped.along};
  // The angle is counted on from what the map alone makes of the rotation, so that a text the map
  // neither turns nor mirrors keeps its rotation as stored.
  const double reference = rotation + std::atan2(l.b, l.a);
  if (const std::optional<korvidan::TextFrame> f = korvidan::text_frame_of(mapped)) {
    if (!(std::fabs(f->width_factor) >= kLeastWidthFactor)) return std::nullopt;
    return PlacedGlyphs{f->height, korvidan::continued_angle(reference, f->baseline), f->width_factor,
                        f->oblique_angle, mapped.along};
  }
  const double body = g.along.x * g.up.y - g.along.y * g.up.x;
  if (std::isfinite(body) && body != 0.0) return std::nullopt;
  // Glyphs that have no body of their own (a height of 0 or NaN, a width factor of 0) are drawn at
  // the size the map's first column gives them, the least height standing in for none, along the
  // image of their baseline where that has a direction.
  const double baseline = std::hypot(mapped.along.x, mapped.along.y) > 0.0
                              ? korvidan::continued_angle(reference, mapped.along)
                              : reference;
  return PlacedGlyphs{std::fabs(height) * l.scale(), baseline, width_factor, oblique_angle, mapped.along};
}

// The width factor a text is drawn with: its own, else its style's, else 1. A layout holds finite
// values only (the scene validation refuses others): a value that is not finite counts as absent.
double drawn_width_factor(double own, const korvidan::TextStyle* style) {
  if (std::fabs(own) > kLeastWidthFactor && std::isfinite(own)) return own;
  if (style != nullptr && std::isfinite(style->width_factor)) return style->width_factor;
  return 1.0;
}

// What TEXT, ATTRIB and ATTDEF share: a single line in the plane of its normal, anchored by its
// alignment.
struct LineText {
  std::string_view value;
  std::string_view style_name;
  korvidan::Vector3 insertion_point;
  std::optional<korvidan::Vector3> alignment_point;
  double height = 1.0;
  double rotation = 0.0;
  double width_factor = 1.0;
  double oblique_angle = 0.0;
  korvidan::Vector3 normal{0, 0, 1};
  uint16_t generation_flags = 0;
  uint8_t horizontal_alignment = 0;
  uint8_t vertical_alignment = 0;
  // The value's "%%" codes are still to be read (read_text_codes); false for a line whose codes an
  // MTEXT's reading resolved.
  bool codes = true;
};

bool is_plain(const WebTextLayout& l) {
  return l.anchor_x == 0.0 && l.anchor_y == 0.0 && l.width_factor == 1.0 && l.oblique_angle == 0.0 &&
         !l.cjk_font;
}

// A line resolved: its value converted, its style's width factor and CJK mark found. An empty value
// compiles to nothing.
TextRange compile_line(SceneBuilder& builder, const LineText& text, bool plain_layout, CompiledTexts& out) {
  TextRange range;
  range.first_line = static_cast<uint32_t>(out.lines.size());
  if (text.value.empty()) return range;
  const ResolvedStyle style = resolve_text_style(builder, text.style_name, builder.drawing_copies);
  std::u16string scratch;
  const TextUnits units = out.pool.add(converted_units(builder, text.value, scratch, text.codes));
  if (builder.meter.spent) return range;
  out.lines.push_back(CompiledLine{text.insertion_point, text.alignment_point, text.height, text.rotation,
                                   drawn_width_factor(text.width_factor, style.style),
                                   std::isfinite(text.oblique_angle) ? text.oblique_angle : 0.0, text.normal,
                                   text.generation_flags, text.horizontal_alignment, text.vertical_alignment,
                                   style.cjk_font, plain_layout, units});
  range.line_count = 1;
  return range;
}

// An aligned (3) or fit (5) text runs from its insertion point, the first of its two alignment
// points, to the second: it starts at the first. Any other alignment hangs on the second point.
bool from_first_point(const CompiledLine& text) {
  return text.horizontal_alignment == 3 || text.horizontal_alignment == 5;
}

// The point of its plane that a line is placed at.
korvidan::Vector3 line_anchor(const CompiledLine& text) {
  const uint8_t hz = text.horizontal_alignment;
  const uint8_t vt = text.vertical_alignment;
  return text.alignment_point && !(hz == 0 && vt == 0) && !from_first_point(text) ? *text.alignment_point
                                                                                  : text.insertion_point;
}

// One run with its layout through the placement.
void emit_line_text(SceneBuilder& builder, const Placement& p, const CompiledLine& text,
                    std::u16string_view units) {
  const uint8_t hz = text.horizontal_alignment;
  const uint8_t vt = text.vertical_alignment;
  WebTextLayout layout;
  layout.anchor_x = hz == 1 || hz == 4 ? 0.5 : hz == 2 ? 1.0 : 0.0;
  layout.anchor_y = hz == 4 ? 0.5 : vt == 2 ? 0.5 : vt == 3 ? 1.0 : 0.0;
  const korvidan::Vector3 anchor = line_anchor(text);
  const double width_factor = text.width_factor;
  layout.cjk_font = text.cjk_font;

  // The text lies in the plane of its normal, at the height of its points.
  const Affine2 l = p.plane(text.normal, anchor.z);
  double rotation = text.rotation;
  std::optional<Vector2> span;  // from the first point to the second, in the scene
  if (from_first_point(text) && text.alignment_point) {
    const Vector2 d{text.alignment_point->x - anchor.x, text.alignment_point->y - anchor.y};
    const Vector2 d2 = map_vector(l, d);
    const double length = std::hypot(d2.x, d2.y);
    if (length > 0.0 && std::isfinite(length)) {
      rotation = std::atan2(d.y, d.x);
      span = d2;
    }
  }
  const std::optional<PlacedGlyphs> glyphs =
      place_glyphs(l, text.height, rotation, width_factor, text.oblique_angle, text.generation_flags);
  if (!glyphs) return;
  layout.width_factor = glyphs->width_factor;
  layout.oblique_angle = glyphs->oblique_angle;
  double height = glyphs->height;

  std::optional<TextSpan> stretched;
  if (span) {
    // The glyphs start at the first point whichever way they read: a run whose glyphs read against
    // the span (mirrored along it) ends at its anchor instead. The painter measures the string and
    // stretches it to the span; the run's height (aligned) or width factor (fit) is the builder's
    // rough estimate, for the bounds and for whoever does not measure.
    const double length = std::hypot(span->x, span->y);
    layout.anchor_x = korvidan::dot(glyphs->along, *span) > 0.0 ? 0.0 : 1.0;
    layout.anchor_y = 0.0;
    const auto units_length = static_cast<uint32_t>(std::min<uint64_t>(units.size(), UINT32_MAX));
    const double natural = kAdvancePerHeight * std::max<uint32_t>(units_length, 1);
    const bool aligned = hz == 3;
    const double estimate = aligned ? length / (natural * std::fabs(layout.width_factor))
                                    : std::copysign(length / (natural * height), layout.width_factor);
    if (std::isfinite(estimate) && estimate != 0.0) {
      if (aligned) {
        height = estimate;
      } else {
        layout.width_factor = estimate;
      }
      stretched = TextSpan{length, aligned};
    }
  }

  const uint32_t key = key_now(builder);
  const korvidan::Vector2 at{l.map_x(anchor.x, anchor.y), l.map_y(anchor.x, anchor.y)};
  if (!append_run(builder, at.x, at.y, height, glyphs->rotation, units, true)) return;
  if (text.plain_layout || !is_plain(layout)) builder.scene.text_layouts.insert_or_assign(key, layout);
  if (stretched && builder.take_bytes(kTextSpanFileBytes, kOutputMemory.span))
    builder.scene.text_spans.insert_or_assign(key, *stretched);
}

template <class AttributeLike>
LineText line_text_of(const AttributeLike& a) {
  return LineText{a.value,  a.style_name,       a.insertion_point,      a.alignment_point,
                  a.height, a.rotation,         a.width_factor,         a.oblique_angle,
                  a.normal, a.generation_flags, a.horizontal_alignment, a.vertical_alignment};
}

// A multi-line attribute of which the read kept only the text of its MTEXT (as a DXF read does): the
// value read as an MTEXT's, one run per line, each placed as the attribute's single line would be,
// the first where that line is and each further one an MTEXT line pitch (5/3 of the height) further
// down the text's up axis.
template <class AttributeLike>
TextRange compile_attribute_lines(SceneBuilder& builder, const AttributeLike& a, CompiledTexts& out) {
  TextRange range;
  range.first_line = static_cast<uint32_t>(out.lines.size());
  // Resolving the format codes walks the whole value, whatever it draws.
  if (!builder.charge_work(a.value.size())) return range;
  const std::vector<std::string> lines = mtext_lines(a.value);
  const double pitch = std::fabs(a.height) * kPitchPerHeight;
  // Down is against the glyphs' up axis, which a text drawn upside down turns over.
  const double down = (a.generation_flags & korvidan::kTextUpsideDown) != 0 ? -pitch : pitch;
  const korvidan::Vector3 step{down * std::sin(a.rotation), -down * std::cos(a.rotation), 0};
  LineText line = line_text_of(a);
  line.codes = false;  // mtext_lines read them
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].empty()) continue;
    const double n = static_cast<double>(k);
    line.value = lines[k];
    line.insertion_point = a.insertion_point + step * n;
    line.alignment_point = a.alignment_point + step * n;
    range.line_count += compile_line(builder, line, false, out).line_count;
  }
  return range;
}

// An attribute that holds an MTEXT (a multi-line attribute) is drawn as that MTEXT: lines at its
// breaks and its codes read; any other as a single line.
template <class AttributeLike>
TextRange compile_attribute_like(SceneBuilder& builder, const AttributeLike& a, CompiledTexts& out) {
  if (a.mtext && !a.mtext->contents.empty()) return compile_mtext(builder, *a.mtext, out);
  if (a.is_multiline) return compile_attribute_lines(builder, a, out);
  return compile_line(builder, line_text_of(a), false, out);
}

// The scratch texts of an entity drawn once.
CompiledTexts& scratch_texts(SceneBuilder& builder) {
  if (!builder.scratch_texts) builder.scratch_texts.reset(new CompiledTexts);
  builder.scratch_texts->clear();
  return *builder.scratch_texts;
}

}  // namespace

TextUnits TextPool::add(std::u16string_view run) {
  const TextUnits added{units.size(), run.size()};
  units.append(run);
  return added;
}

void CompiledTextsDeleter::operator()(CompiledTexts* texts) const {
  delete texts;
}

void CompiledTexts::clear() {
  pool.units.clear();
  lines.clear();
  mtexts.clear();
}

void push_text(SceneBuilder& builder, const Affine2& t, double x, double y, double height, double rotation,
               std::string_view text) {
  std::u16string scratch;
  append_run(builder, t.map_x(x, y), t.map_y(x, y), std::fabs(height) * t.scale(),
             rotation + std::atan2(t.b, t.a), converted_units(builder, text, scratch));
}

TextRange compile_text(SceneBuilder& builder, const korvidan::Text& text, CompiledTexts& out) {
  return compile_line(builder, line_text_of(text), true, out);
}

TextRange compile_attribute(SceneBuilder& builder, const korvidan::Attribute& attribute, CompiledTexts& out) {
  return compile_attribute_like(builder, attribute, out);
}

TextRange compile_attribute(SceneBuilder& builder, const korvidan::AttributeDefinition& definition,
                            CompiledTexts& out) {
  return compile_attribute_like(builder, definition, out);
}

void emit_text_layout(SceneBuilder& builder, const Placement& p, const korvidan::Text& text) {
  CompiledTexts& texts = scratch_texts(builder);
  place_texts(builder, p, texts, compile_text(builder, text, texts));
}

void emit_attribute_text(SceneBuilder& builder, const Placement& p, const korvidan::Attribute& attribute) {
  CompiledTexts& texts = scratch_texts(builder);
  place_texts(builder, p, texts, compile_attribute(builder, attribute, texts));
}

void emit_attribute_text(SceneBuilder& builder, const Placement& p,
                         const korvidan::AttributeDefinition& definition) {
  CompiledTexts& texts = scratch_texts(builder);
  place_texts(builder, p, texts, compile_attribute(builder, definition, texts));
}

void emit_mtext(SceneBuilder& builder, const Placement& p, const korvidan::MText& mtext) {
  CompiledTexts& texts = scratch_texts(builder);
  place_texts(builder, p, texts, compile_mtext(builder, mtext, texts));
}

std::vector<std::string> mtext_lines(std::string_view value) {
  const std::u32string plain = resolve_format_codes(code_points(value));
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = plain.find(kLineBreak, from);
    lines.push_back(to_utf8(std::u32string_view(plain).substr(
        from, at == std::u32string::npos ? std::u32string::npos : at - from)));
    if (at == std::u32string::npos) break;
    from = at + 1;
  }
  return lines;
}

namespace {

// An MTEXT's frame in the object coordinates of its plane: its insertion point, its elevation and
// the angle of its x axis there. The record keeps the x axis as the angle of its direction seen
// from above: the axis is the direction of the plane that is seen at that angle. A plane seen on
// edge shows one direction only; there the angle is taken in the plane's own coordinates.
struct MTextFrame {
  Vector2 insertion;
  double elevation = 0.0;
  double rotation = 0.0;
};

MTextFrame mtext_frame(const korvidan::MText& m) {
  const korvidan::Vector3 p = m.insertion_point;
  const korvidan::Vector3 n = m.normal;
  // The world's own plane, the common case, keeps its values exactly.
  if (n.x == 0 && n.y == 0 && n.z == 1) return {{p.x, p.y}, p.z, m.rotation};
  const double length = korvidan::length(n);
  const korvidan::Vector3 unit =
      std::isfinite(length) && length > 1e-12 ? n * (1.0 / length) : korvidan::Vector3{0, 0, 1};
  const korvidan::Matrix3 axes = korvidan::ocs_to_wcs_matrix(unit);
  const korvidan::Vector3 q = axes.to_object(p);
  double rotation = m.rotation;
  if (std::fabs(unit.z) > 1e-12) {
    const double c = std::cos(m.rotation);
    const double s = std::sin(m.rotation);
    const korvidan::Vector3 x{c, s, -(unit.x * c + unit.y * s) / unit.z};
    const korvidan::Vector3 in_plane = axes.to_object(x);
    rotation = std::atan2(in_plane.y, in_plane.x);
  }
  return {{q.x, q.y}, q.z, rotation};
}

// Where the lines of an MTEXT lie in its plane: line k at `top - k * pitch` along the text's own up
// axis from its insertion point.
struct MTextLines {
  double top = 0.0;
  double pitch = 0.0;

  explicit MTextLines(const CompiledMText& mtext) {
    const double h = std::fabs(mtext.height);
    const int row = mtext.attachment / 3;
    const double factor = mtext.line_spacing_factor;
    pitch = h * kPitchPerHeight * (std::isnan(factor) ? factor : std::min(4.0, std::max(0.25, factor)));
    top = (h + pitch * static_cast<double>(mtext.line_count - 1)) * (row * 0.5) - h;
  }
  // The place of line k in the plane (object x and y).
  Vector2 place(const CompiledMText& mtext, std::size_t k) const {
    const double offset = top - static_cast<double>(k) * pitch;
    return {mtext.insertion.x - offset * std::sin(mtext.rotation),
            mtext.insertion.y + offset * std::cos(mtext.rotation)};
  }
};

// The lines of an MTEXT through the placement.
void place_mtext(SceneBuilder& builder, const Placement& p, const CompiledMText& mtext,
                 const TextPool& pool) {
  const double h = std::fabs(mtext.height);
  const double theta = mtext.rotation;
  // Placed as a TEXT's glyphs are: a map that mirrors the text mirrors its lines, an uneven one
  // gives them a height along their own up axis and a width factor, a shear a slant.
  const Affine2 l = p.plane(mtext.normal, mtext.elevation);
  const std::optional<PlacedGlyphs> glyphs = place_glyphs(l, h, theta, 1.0, 0.0, 0);
  if (!glyphs) return;
  const int column = mtext.attachment % 3;
  WebTextLayout layout;
  layout.anchor_x = column * 0.5;
  layout.width_factor = glyphs->width_factor;
  layout.oblique_angle = glyphs->oblique_angle;
  layout.cjk_font = mtext.cjk_font;
  const MTextLines lines(mtext);
  // The lines stack down the text's own up axis, which the map carries with the rest. A single line
  // is all its MTEXT draws.
  const bool alone = mtext.lines.size() == 1;
  for (const auto& [k, units] : mtext.lines) {
    const Vector2 at = lines.place(mtext, k);
    const uint32_t key = key_now(builder);
    if (append_run(builder, l.map_x(at.x, at.y), l.map_y(at.x, at.y), glyphs->height, glyphs->rotation,
                   pool.view(units), alone))
      builder.scene.text_layouts.insert_or_assign(key, layout);
    if (builder.cut) return;
  }
}

}  // namespace

TextRange compile_mtext(SceneBuilder& builder, const korvidan::MText& mtext, CompiledTexts& out) {
  TextRange range;
  range.first_mtext = static_cast<uint32_t>(out.mtexts.size());
  // Resolving the format codes walks the whole value, whatever it draws: a step a byte, and a step
  // a byte of each line converted.
  if (!builder.charge_work(mtext.contents.size())) return range;
  const std::vector<std::string> lines = mtext_lines(mtext.contents);
  const MTextFrame frame = mtext_frame(mtext);
  CompiledMText compiled;
  compiled.insertion = frame.insertion;
  compiled.elevation = frame.elevation;
  compiled.rotation = frame.rotation;
  compiled.normal = mtext.normal;
  compiled.height = mtext.height;
  // The readers keep the attachment within 1 to 9; a record made otherwise attaches top left.
  compiled.attachment =
      (mtext.attachment_point >= 1 && mtext.attachment_point <= 9 ? mtext.attachment_point : 1) - 1;
  compiled.line_spacing_factor = mtext.line_spacing_factor;
  compiled.cjk_font = resolve_text_style(builder, mtext.style_name, builder.drawing_copies).cjk_font;
  compiled.line_count = lines.size();
  std::u16string scratch;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].empty()) continue;
    compiled.lines.emplace_back(k, out.pool.add(converted_units(builder, lines[k], scratch)));
  }
  // An MTEXT of empty lines alone draws nothing wherever it is placed.
  if (builder.meter.spent || compiled.lines.empty()) return range;
  out.mtexts.push_back(std::move(compiled));
  range.mtext_count = 1;
  return range;
}

void place_texts(SceneBuilder& builder, const Placement& p, const CompiledTexts& texts,
                 const TextRange& range) {
  for (uint32_t i = 0; i < range.line_count && !builder.cut; ++i) {
    const CompiledLine& line = texts.lines[range.first_line + i];
    emit_line_text(builder, p, line, texts.pool.view(line.units));
  }
  for (uint32_t i = 0; i < range.mtext_count && !builder.cut; ++i)
    place_mtext(builder, p, texts.mtexts[range.first_mtext + i], texts.pool);
}

bool text_reach(const CompiledTexts& texts, const TextRange& range, TextReach& reach,
                const std::function<void(korvidan::Vector3)>& place) {
  // A run reaches from its place by its clip test's half side, (max(len, 1) + 2) h, and by the box
  // it widens the extents by, len kAdvancePerHeight h along and h up; a height that is not above 0
  // is kLeastHeight.
  const auto add = [&](std::size_t units, double height) {
    const double across =
        (static_cast<double>(std::max<std::size_t>(units, 1)) + 2) * std::max(1.0, kAdvancePerHeight);
    reach.reach = std::max(reach.reach, across * height);
    reach.floor = std::max(reach.floor, across * kLeastHeight);
    return std::isfinite(across * height);
  };
  const auto finite = [](korvidan::Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
  };
  for (uint32_t i = 0; i < range.line_count; ++i) {
    const CompiledLine& line = texts.lines[range.first_line + i];
    // A place that is not finite is drawn through no placement; one that the plane makes so is
    // not known.
    const korvidan::Vector3 anchor = line_anchor(line);
    if (!finite(anchor)) continue;
    const korvidan::Vector3 at = plane_point(line.normal, anchor.x, anchor.y, anchor.z);
    if (!finite(at)) return false;
    // The height the glyphs take under a map that lengthens vectors by s is at most s times the
    // length of their up axis, |h| (1 + |tan oblique|) (text_frame_of measures it across the
    // baseline); an aligned text's is the span's image over the width its characters take at its
    // width factor, at most s (1 + |tan oblique|) |span| / (kAdvancePerHeight max(len, 1) |w|).
    const double units = static_cast<double>(std::max<std::size_t>(line.units.length, 1));
    double height = std::fabs(line.height);
    if (!std::isfinite(height)) height = 0.0;
    if (line.horizontal_alignment == 3 && line.alignment_point) {
      const double length =
          std::hypot(line.alignment_point->x - anchor.x, line.alignment_point->y - anchor.y);
      const double width = kAdvancePerHeight * units * std::fabs(line.width_factor);
      if (std::isfinite(length) && width > 0.0) height = std::max(height, length / width);
    }
    if (!add(line.units.length, (1 + std::fabs(std::tan(line.oblique_angle))) * height)) return false;
    place(at);
  }
  for (uint32_t i = 0; i < range.mtext_count; ++i) {
    const CompiledMText& mtext = texts.mtexts[range.first_mtext + i];
    // A height that is not finite leaves the glyphs (or the lines' places) not finite: nothing is
    // drawn.
    const double height = std::fabs(mtext.height);
    if (!std::isfinite(height)) continue;
    const MTextLines lines(mtext);
    for (const auto& [k, units] : mtext.lines) {
      const Vector2 in_plane = lines.place(mtext, k);
      const korvidan::Vector3 at = plane_point(mtext.normal, in_plane.x, in_plane.y, mtext.elevation);
      if (!std::isfinite(in_plane.x) || !std::isfinite(in_plane.y) || !std::isfinite(mtext.elevation))
        continue;
      if (!finite(at) || !add(units.length, height)) return false;
      place(at);
    }
  }
  return true;
}

void retain_text_layouts(std::map<uint32_t, WebTextLayout>& layouts, uint64_t limit) {
  retain_keys_below(layouts, limit);
}

}  // namespace orvane::preview
