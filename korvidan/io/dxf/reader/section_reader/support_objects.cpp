// The support object reader: one loop over the record's pairs, the common groups (handle, owner,
// reactors, extension dictionary) first, then the groups of the record's kind. A cell style map is
// written flat, its nesting given by marker texts in groups 1 and 309; the current marker says which
// part of the last cell style a group sets.
#include "korvidan/io/dxf/reader/section_reader/support_objects.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "korvidan/support/hex_values.h"
#include "korvidan/support/unicode_case.h"

namespace korvidan {

namespace dxf_objects {

namespace {

// A real clamped to the i32 range without an out-of-range conversion; NaN gives 0.
int32_t support_clamp_to_i32(double value) {
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

}  // namespace

// Splits a day number into whole days and milliseconds of the day. floor rather than truncation
// keeps the fraction non-negative: 2451545.25 gives day 2451545 and 21600000 ms, and -0.25 gives
// day -1 and 64800000 ms. NaN ends as 0 in both fields; an infinite input clamps the day and
// leaves 0 ms, because infinity minus infinity is NaN.
JulianTimestamp JulianTimestamp::from_days(double days) {
  const double day = std::floor(days);
  const double milliseconds = std::round((days - day) * 86400000.0);
  return JulianTimestamp{support_clamp_to_i32(day), support_clamp_to_i32(milliseconds)};
}

}  // namespace dxf_objects

namespace {

using dxf_objects::SupportObjectKind;

// The three number helpers turn a value that can't be read as the wanted type into 0, so a bad
// group never stops the record.
int32_t support_i32(const CodePair& pair) {
  return pair.int32_value().value_or(0);
}

int16_t support_i16(const CodePair& pair) {
  return pair.int16_value().value_or(0);
}

double support_real(const CodePair& pair) {
  return pair.real_value().value_or(0.0);
}

// The marker texts that open the parts of a cell style.
constexpr std::string_view kMapCellStyleBegin = "CELLSTYLE_BEGIN";
constexpr std::string_view kMapCellMarginBegin = "CELLMARGIN_BEGIN";
constexpr std::string_view kMapGridFormatBegin = "GRIDFORMAT_BEGIN";
constexpr std::string_view kMapTableFormatBegin = "TABLEFORMAT_BEGIN";
constexpr std::string_view kMapContentFormatBegin = "CONTENTFORMAT_BEGIN";

// A border's line weight from the low 16 bits of a group 92 value.
LineWeight support_border_line_weight(int32_t value) {
  // Goes through unsigned so that masking works on the bit pattern, then reads the low half as
  // signed: 65535 becomes -1 and means by layer, while 0x10019 drops its high half and becomes the
  // weight value 25.
  const auto low = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
  switch (low) {
    case -1:
      return LineWeight::by_layer();
    case -2:
      return LineWeight::by_block();
    case -3:
      return LineWeight::default_weight();
    default:
      return LineWeight::of_value(static_cast<uint16_t>(low));
  }
}

// An unreadable number falls back to by layer instead of the 0 the other helpers give, since 0 is
// itself an ACI number.
EntityColor support_indexed_color(const CodePair& pair) {
  const std::optional<int16_t> number = pair.int16_value();
  return number ? EntityColor::from_aci(*number) : EntityColor::by_layer();
}

EntityColor support_true_color(const CodePair& pair) {
  // Unpacks 0xRRGGBB, ignoring the top byte: 16711680 is 0xFF0000 and gives red 255, green 0, blue
  // 0. An unreadable value counts as 0 and so gives black.
  const auto value = static_cast<uint32_t>(support_i32(pair));
  return EntityColor::from_rgb(static_cast<uint8_t>((value >> 16) & 0xFFu),
                               static_cast<uint8_t>((value >> 8) & 0xFFu),
                               static_cast<uint8_t>(value & 0xFFu));
}

// Picks the variant alternative that std::visit later dispatches on, so this choice decides which
// apply_kind overload sees the record's groups. A kind without a case here gets monostate, and its
// record keeps just the common groups.
dxf_objects::SupportObjectPayload support_payload_for(SupportObjectKind kind) {
  switch (kind) {
    case SupportObjectKind::BreakData:
      return dxf_objects::BreakData{};
    case SupportObjectKind::CellStyleMap:
      return dxf_objects::CellStyleMap{};
    case SupportObjectKind::IdBuffer:
      return dxf_objects::IdBuffer{};
    case SupportObjectKind::Index:
      return dxf_objects::IndexData{};
    case SupportObjectKind::LayerIndex:
      return dxf_objects::LayerIndex{};
    case SupportObjectKind::TableGeometry:
      return dxf_objects::TableGeometry{};
    default:
      return std::monostate{};
  }
}

// Maps to the coarser kind stored on the object itself; kinds folded into Other here stay
// distinguishable through the kind in the DXF data.
SimpleObjectKind support_simple_kind(SupportObjectKind kind) {
  switch (kind) {
    case SupportObjectKind::Dummy:
      return SimpleObjectKind::Dummy;
    case SupportObjectKind::LongTransaction:
      return SimpleObjectKind::LongTransaction;
    case SupportObjectKind::ObjectPointer:
      return SimpleObjectKind::ObjectPtr;
    default:
      return SimpleObjectKind::Other;
  }
}

class SupportObjectReader {
 public:
  // All three fields are derived from the same kind and must agree: the payload alternative is
  // fixed here and is not replaced while groups are applied.
  explicit SupportObjectReader(SupportObjectKind kind) {
    data_.kind = kind;
    data_.data = support_payload_for(kind);
    object_.kind = support_simple_kind(kind);
  }

  // Takes one pair. Codes 5, 100, 102, 330 and 360 are used up here and never reach an apply_kind
  // overload, so a kind that needs one of them must be served in this switch or in apply_330 and
  // apply_360.
  void apply(const CodePair& pair) {
    switch (pair.code) {
      case 5:
        // The first non-zero handle wins; a later group 5 can't overwrite it.
        if (object_.handle == 0) object_.handle = parse_handle_hex(pair.value);
        return;
      case 100:
        subclass_.assign(pair.value);
        // For break data the subclass text is also what opens a new point reference; each repeat
        // of it starts another one, which the coordinate groups that follow then fill.
        if (auto* breaks = std::get_if<dxf_objects::BreakData>(&data_.data);
            breaks != nullptr && subclass_ == "AcDbBreakPointRef")
          breaks->break_point_refs.emplace_back();
        return;
      case 102:
        // Remembers the latest group 102 text. A closing brace replaces the opening name, which is
        // how a 330 or 360 after the list stops counting as a reactor or extension dictionary.
        group_102_.assign(pair.value);
        return;
      case 330:
        apply_330(parse_handle_hex(pair.value));
        return;
      case 360:
        apply_360(parse_handle_hex(pair.value));
        return;
      case 1:
        // The marker is set before the visit because the cell style map's handling of group 1
        // dereferences it without a check.
        marker_.emplace(pair.value);
        break;
      default:
        break;
    }
    std::visit([&](auto& payload) { apply_kind(payload, pair); }, data_.data);
  }

  // Callable on an rvalue only, as it moves the collected data out and leaves the reader spent.
  // Call it once, after the last group.
  IndexObject finish() && {
    object_.dxf.emplace(std::move(data_));
    return std::move(object_);
  }

 private:
  // Sorts a 330 by position: inside the reactor list it is a reactor, the first one outside is the
  // owner, and later ones belong to the kind. With 330 values A, B, C outside the list, an ID
  // buffer gets owner A and object handles B and C.
  void apply_330(Handle handle) {
    if (group_102_ == "{ACAD_REACTORS") {
      object_.reactors.push_back(handle);
    } else if (!owner_taken_) {
      object_.owner = handle;
      // A flag rather than a test for owner 0, so that an invalid owner handle still uses up the
      // owner's place and the next 330 isn't mistaken for it.
      owner_taken_ = true;
    } else if (auto* buffer = std::get_if<dxf_objects::IdBuffer>(&data_.data)) {
      buffer->object_handles.push_back(handle);
    } else if (auto* geometry = std::get_if<dxf_objects::TableGeometry>(&data_.data)) {
      // Belongs to the cell opened by the latest 93; a handle that comes before the first cell is
      // dropped.
      if (!geometry->cells.empty()) geometry->cells.back().handle = handle;
    } else if (auto* breaks = std::get_if<dxf_objects::BreakData>(&data_.data)) {
      breaks->reference_handle = handle;
    }
  }

  // Outside the extension dictionary list, a 360 is what completes a layer index entry, and for
  // other kinds it is ignored.
  void apply_360(Handle handle) {
    if (group_102_ == "{ACAD_XDICTIONARY") {
      object_.xdictionary = handle;
      return;
    }
    auto* index = std::get_if<dxf_objects::LayerIndex>(&data_.data);
    if (index == nullptr || subclass_ != "AcDbLayerIndex") return;
    // Joins the handle with the name from group 8 and the count read so far, then clears both so
    // that they can't leak into the next entry. An entry without a name gets an empty one.
    index->entries.push_back({pending_layer_.value_or(std::string()), handle, pending_count_});
    pending_layer_.reset();
    pending_count_ = 0;
  }

  void apply_kind(std::monostate&, const CodePair&) {}

  void apply_kind(dxf_objects::IdBuffer&, const CodePair&) {}

  void apply_kind(dxf_objects::IndexData& index, const CodePair& pair) {
    if (pair.code == 40)
      if (const std::optional<double> days = pair.real_value())
        index.last_update = dxf_objects::JulianTimestamp::from_days(*days);
  }

  void apply_kind(dxf_objects::LayerIndex& index, const CodePair& pair) {
    switch (pair.code) {
      case 40:
        if (const std::optional<double> days = pair.real_value())
          index.last_update = dxf_objects::JulianTimestamp::from_days(*days);
        break;
      case 8:
        pending_layer_.emplace(pair.value);
        break;
      case 90:
        // The first 90 is the number of entries; each later one is the count of an entry.
        if (!seen_90_) {
          seen_90_ = true;
        } else if (pending_layer_) {
          pending_count_ = support_i32(pair);
        } else if (!index.entries.empty()) {
          index.entries.back().count = support_i32(pair);
        }
        break;
      default:
        break;
    }
  }

  void apply_kind(dxf_objects::BreakData& breaks, const CodePair& pair) {
    // Accepted under any subclass and written to the same field as a 330 after the owner, so the
    // last of them wins.
    if (pair.code == 331) {
      breaks.reference_handle = parse_handle_hex(pair.value);
      return;
    }
    if (pair.code == 70 && subclass_ == "AcDbBreakData") {
      breaks.value_70 = support_i16(pair);
      return;
    }
    // The remaining groups describe a point reference. They go to the latest one and are ignored
    // outside its subclass, where the same codes could mean something else.
    if (subclass_ != "AcDbBreakPointRef" || breaks.break_point_refs.empty()) return;
    dxf_objects::BreakPointRef& ref = breaks.break_point_refs.back();
    switch (pair.code) {
      case 10:
        ref.first.x = support_real(pair);
        break;
      case 20:
        ref.first.y = support_real(pair);
        break;
      case 30:
        ref.first.z = support_real(pair);
        break;
      case 11:
        ref.second.x = support_real(pair);
        break;
      case 21:
        ref.second.y = support_real(pair);
        break;
      case 31:
        ref.second.z = support_real(pair);
        break;
      case 71:
        ref.value_71 = support_i32(pair);
        break;
      case 91:
        ref.value_91 = support_i32(pair);
        break;
      case 72:
        ref.value_72 = support_i16(pair);
        break;
      default:
        break;
    }
  }

  // Builds a two-level list from flat groups: 93 opens a cell, 10 opens a content in the last
  // cell, and other groups fill whichever is open. The order of the early returns matters, since
  // each level needs its parent to exist.
  void apply_kind(dxf_objects::TableGeometry& geometry, const CodePair& pair) {
    switch (pair.code) {
      case 90:
        geometry.row_count = support_i32(pair);
        return;
      case 91:
        geometry.column_count = support_i32(pair);
        return;
      case 93: {
        dxf_objects::TableGeometryCell cell;
        cell.value_93 = support_i32(pair);
        geometry.cells.push_back(std::move(cell));
        return;
      }
      default:
        break;
    }
    // Cell groups that come before the first 93 have no owner and are dropped; the guard also
    // keeps back() from being called on an empty list.
    if (geometry.cells.empty()) return;
    dxf_objects::TableGeometryCell& cell = geometry.cells.back();
    if (pair.code == 40) {
      cell.value_40 = support_real(pair);
      return;
    }
    if (pair.code == 41) {
      cell.value_41 = support_real(pair);
      return;
    }
    if (pair.code == 10) {
      // The x of the first point doubles as the start of a content, so its y, z and the remaining
      // groups must follow group 10.
      dxf_objects::TableGeometryContent content;
      content.first.x = support_real(pair);
      cell.contents.push_back(content);
      return;
    }
    if (cell.contents.empty()) return;
    dxf_objects::TableGeometryContent& content = cell.contents.back();
    switch (pair.code) {
      case 20:
        content.first.y = support_real(pair);
        break;
      case 30:
        content.first.z = support_real(pair);
        break;
      case 11:
        content.second.x = support_real(pair);
        break;
      case 21:
        content.second.y = support_real(pair);
        break;
      case 31:
        content.second.z = support_real(pair);
        break;
      case 43:
      case 44:
      case 45:
      case 46:
        // Codes 43 to 46 map to indexes 0 to 3, so 45 sets reals[2].
        content.reals[static_cast<std::size_t>(pair.code - 43)] = support_real(pair);
        break;
      case 95:
        content.count = support_i32(pair);
        break;
      default:
        break;
    }
  }

  bool in_context(std::string_view context) const { return marker_ && *marker_ == context; }

  static void append_border(dxf_objects::MapCellStyle& style, int32_t edge) {
    dxf_objects::CellStyleBorder border;
    border.edge = edge;
    style.borders.push_back(border);
  }

  void apply_kind(dxf_objects::CellStyleMap& map, const CodePair& pair) {
    // Looked up afresh for each pair, so no pointer is kept across a group that adds a style. It
    // is null until the first style is opened, and the uses below check for that.
    dxf_objects::MapCellStyle* style = map.cell_styles.empty() ? nullptr : &map.cell_styles.back();
    switch (pair.code) {
      case 1:  // the marker is already current
        // The edge comes from an earlier group 95, which precedes the marker. Opening the grid
        // adds the border at once, so the groups that follow have a last border to fill.
        if (*marker_ == kMapGridFormatBegin && style != nullptr) {
          append_border(*style, pending_edge_);
          grid_open_ = true;
        } else if (*marker_ == kMapCellMarginBegin) {
          // Each margin block starts again at the first slot.
          margin_counter_ = 0;
        }
        return;
      case 300:
        // Group 300 has three meanings. Without a marker the text CELLSTYLE opens a new style;
        // under the cell style marker it is the style's name, so a style may itself be named
        // CELLSTYLE; under the content marker it is the data format.
        if (!marker_) {
          if (pair.value == "CELLSTYLE") map.cell_styles.emplace_back();
        } else if (style != nullptr && in_context(kMapCellStyleBegin)) {
          style->name.assign(pair.value);
        } else if (style != nullptr && in_context(kMapContentFormatBegin)) {
          style->content_data_format.assign(pair.value);
        }
        return;
      case 309:
        if (pair.value == "GRIDFORMAT_END") {
          pending_edge_ = 0;
          // A grid that ends without having been opened still counts as a border, with edge 0, so
          // the list keeps a place for it.
          if (!grid_open_ && style != nullptr) append_border(*style, 0);
          grid_open_ = false;
          // Grid, margin and content blocks are nested in the table format, so ending one returns
          // to it and later groups such as 90 or 62 are again read as table format values.
          marker_.emplace(kMapTableFormatBegin);
        } else if (pair.value == "CELLMARGIN_END" || pair.value == "CONTENTFORMAT_END") {
          marker_.emplace(kMapTableFormatBegin);
        } else {
          // Any other end text leaves no marker. The next 300 with CELLSTYLE can then open a new
          // style, which it could not do while a marker is current.
          marker_.reset();
        }
        return;
      case 95:
        pending_edge_ = support_i32(pair);
        return;
      default:
        break;
    }
    if (style != nullptr) apply_cell_style(*style, pair);
  }

  // A group that sets a field of the last cell style, by the current marker.
  void apply_cell_style(dxf_objects::MapCellStyle& style, const CodePair& pair) {
    // The marker holds one text at a time, so at most one of these contexts is true and the order
    // of the branches below doesn't affect the result.
    const bool cell = in_context(kMapCellStyleBegin);
    const bool margin = in_context(kMapCellMarginBegin);
    const bool table = in_context(kMapTableFormatBegin);
    const bool content = in_context(kMapContentFormatBegin);
    dxf_objects::CellStyleBorder* border =
        in_context(kMapGridFormatBegin) && !style.borders.empty() ? &style.borders.back() : nullptr;
    switch (pair.code) {
      case 40:
        if (margin) {
          // The first six values fill slots 0 to 5 in order; the index is capped, so a seventh or
          // later value overwrites slot 5 instead of running past the end.
          style.margins[std::min<std::size_t>(margin_counter_, 5)] = support_real(pair);
          if (margin_counter_ < 6) ++margin_counter_;
        } else if (border != nullptr) {
          border->double_line_spacing = support_real(pair);
        } else if (content) {
          style.content_rotation = support_real(pair);
        }
        break;
      case 62:
      case 420: {
        const EntityColor color = pair.code == 62 ? support_indexed_color(pair) : support_true_color(pair);
        if (border != nullptr) {
          border->color = color;
        } else if (content) {
          style.content_color = color;
        } else if (table) {
          style.table_format_color = color;
        }
        break;
      }
      case 90:
        if (cell) {
          style.style_type = support_i32(pair);
        } else if (border != nullptr) {
          border->value_90 = support_i32(pair);
        } else if (table) {
          style.table_format_value_90 = support_i32(pair);
        } else if (content) {
          style.content_property_override_flags = support_i32(pair);
        }
        break;
      case 91:
        if (cell) {
          style.style_class = support_i32(pair);
        } else if (border != nullptr) {
          // Reads the low 16 bits alone and allows two results: 0x30002 gives 2, while 0, 1 or 7
          // gives 1.
          border->line_style = (static_cast<uint32_t>(support_i32(pair)) & 0xFFFFu) == 2 ? 2 : 1;
        } else if (table) {
          style.table_format_value_91 = support_i32(pair);
        } else if (content) {
          style.content_property_flags = support_i32(pair);
        }
        break;
      case 92:
        if (border != nullptr) {
          border->line_weight = support_border_line_weight(support_i32(pair));
        } else if (table) {
          style.table_format_value_92 = support_i32(pair);
        } else if (content) {
          style.content_value_data_type = support_i32(pair);
        }
        break;
      case 93:
        if (border != nullptr) {
          // Inverted: 0 means visible and a non-zero value hides the border. An unreadable value
          // counts as 0 and leaves it visible.
          border->visible = support_i32(pair) == 0;
        } else if (table) {
          style.table_format_value_93 = support_i32(pair);
        } else if (content) {
          style.content_value_unit_type = support_i32(pair);
        }
        break;
      case 94:
        if (content) style.content_value_94 = support_i32(pair);
        break;
      case 140:
        // This group and 144, 170 and 171 don't look at the marker; they set the last style's
        // field wherever they occur.
        style.value_140 = support_real(pair);
        break;
      case 144:
        style.content_text_height = support_real(pair);
        break;
      case 170:
        style.value_170 = support_i16(pair);
        break;
      case 171:
        style.value_171 = support_i16(pair);
        break;
      case 340:
        if (border != nullptr) {
          border->linetype = parse_handle_hex(pair.value);
        } else if (content) {
          style.content_text_style = parse_handle_hex(pair.value);
        }
        break;
      default:
        break;
    }
  }

  IndexObject object_;
  // Kept apart from object_ until finish, which moves it in.
  dxf_objects::SupportObjectData data_;
  std::string subclass_;
  std::string group_102_;
  bool owner_taken_ = false;
  std::optional<std::string> marker_;  // the last group 1 text, changed by 309 end markers
  // Layer index.
  std::optional<std::string> pending_layer_;
  // Count for the entry whose handle hasn't come yet; back to 0 after each entry.
  int32_t pending_count_ = 0;
  bool seen_90_ = false;
  // Cell style map.
  std::size_t margin_counter_ = 0;
  // Edge for the next border; set by group 95 and cleared when a grid ends.
  int32_t pending_edge_ = 0;
  // True between a grid's begin marker and its end, so that the end can tell whether a border was
  // already added.
  bool grid_open_ = false;
};

}  // namespace

SupportObjectKind support_object_kind(std::string_view name) {
  struct Entry {
    std::string_view name;
    SupportObjectKind kind;
  };
  // Names are stored in upper case because the lookup compares exactly against the upper-cased
  // input. BREAKPOINTREF has no row, so it gives Other and its record keeps just the common
  // groups.
  static constexpr Entry kKinds[] = {
      {"BREAKDATA", SupportObjectKind::BreakData},
      {"CELLSTYLEMAP", SupportObjectKind::CellStyleMap},
      {"ACDSRECORD", SupportObjectKind::DsRecord},
      {"ACDSSCHEMA", SupportObjectKind::DsSchema},
      {"DUMMY", SupportObjectKind::Dummy},
      {"IDBUFFER", SupportObjectKind::IdBuffer},
      {"INDEX", SupportObjectKind::Index},
      {"LAYER_INDEX", SupportObjectKind::LayerIndex},
      {"LONG_TRANSACTION", SupportObjectKind::LongTransaction},
      {"OBJECT_PTR", SupportObjectKind::ObjectPointer},
      {"PARTIAL_VIEWING_FILTER", SupportObjectKind::PartialViewingFilter},
      {"TABLEGEOMETRY", SupportObjectKind::TableGeometry},
  };
  const std::string upper = unicode_upper(name);
  for (const Entry& entry : kKinds)
    if (entry.name == upper) return entry.kind;
  return SupportObjectKind::Other;
}

Result<IndexObject> read_support_object(DxfCodeReader& reader, std::string_view name) {
  SupportObjectReader state(support_object_kind(name));
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    // A read error leaves here with the partly filled state discarded; end of input, by contrast,
    // finishes the record normally.
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    const CodePair& pair = **next;
    if (pair.code == 0) {
      // The group 0 belongs to the next record, so it is handed back for the caller to read.
      reader.push_back(pair);
      break;
    }
    state.apply(pair);
  }
  return std::move(state).finish();
}

}  // namespace korvidan
