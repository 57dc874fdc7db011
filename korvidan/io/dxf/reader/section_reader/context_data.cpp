// The annotation context-data records: the whole record is gathered by subclass marker and group
// code first, then the fields every record shares are taken, then those of the record's kind. Each
// take consumes the earliest value of its key, so a kind that repeats a subclass (the multiline text
// attribute embeds a second context) finds the later values.
#include "korvidan/io/dxf/reader/section_reader/context_data.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "korvidan/io/dxf/reader/section_reader/mleader_context.h"
#include "korvidan/support/hex_values.h"
#include "korvidan/support/unicode_case.h"

namespace korvidan {
namespace {

// Subclass markers, used together with a group code as the key into the gathered values. The same
// code means different things under different markers, so a take with the wrong marker reads
// another section's field or finds none.
constexpr std::string_view kCommonMarker = "AcDbObjectContextData";
constexpr std::string_view kScaleMarker = "AcDbAnnotScaleObjectContextData";
constexpr std::string_view kTextMarker = "AcDbTextObjectContextData";
constexpr std::string_view kMTextMarker = "AcDbMTextObjectContextData";
constexpr std::string_view kMTextAttributeMarker = "AcDbMTextAttributeObjectContextData";
constexpr std::string_view kDimensionMarker = "AcDbDimensionObjectContextData";
constexpr std::string_view kBlockReferenceMarker = "AcDbBlkRefObjectContextData";
constexpr std::string_view kLeaderMarker = "AcDbLeaderObjectContextData";
constexpr std::string_view kToleranceMarker = "AcDbFcfObjectContextData";
constexpr std::string_view kHatchViewMarker = "AcDbHatchViewContextData";
// A record name, not a subclass marker. It is compared with the name stored in kContextKinds, so
// the two spellings must stay identical.
constexpr std::string_view kMLeaderName = "ACDB_MLEADEROBJECTCONTEXTDATA_CLASS";
// Pi divided by 180: an angle of 90 in the file becomes about 1.5708 in the record.
constexpr double kContextRadiansPerDegree = 0.017453292519943295;

// One row of the name table. The dimension member counts only where kind is Dimension; the other
// rows leave it at its default, and read_object_context passes it on in the Dimension case alone.
struct NamedContextKind {
  std::string_view name;
  ObjectContextKind kind;
  DimensionContextKind dimension = DimensionContextKind::Aligned;
};

// Names must be in upper case, since find_context_kind compares them first with the name as given
// and then with its upper-case form. The MLeader kind must keep its single row:
// read_object_context creates the multileader context by that row's name but reads it back by
// kind.
constexpr std::array kContextKinds = std::to_array<NamedContextKind>({
    {"ACDB_ANNOTSCALEOBJECTCONTEXTDATA_CLASS", ObjectContextKind::AnnotationScale},
    {"ACDB_MLEADEROBJECTCONTEXTDATA_CLASS", ObjectContextKind::MLeader},
    {"ACDB_TEXTOBJECTCONTEXTDATA_CLASS", ObjectContextKind::Text},
    {"ACDB_MTEXTOBJECTCONTEXTDATA_CLASS", ObjectContextKind::MText},
    {"ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS", ObjectContextKind::MTextAttribute},
    {"ACDB_ALDIMOBJECTCONTEXTDATA_CLASS", ObjectContextKind::Dimension, DimensionContextKind::Aligned},
    {"ACDB_ANGDIMOBJECTCONTEXTDATA_CLASS", ObjectContextKind::Dimension, DimensionContextKind::Angular},
    {"ACDB_DMDIMOBJECTCONTEXTDATA_CLASS", ObjectContextKind::Dimension, DimensionContextKind::Diametric},
    {"ACDB_RADIMOBJECTCONTEXTDATA_CLASS", ObjectContextKind::Dimension, DimensionContextKind::Radial},
    {"ACDB_RADIMLGOBJECTCONTEXTDATA_CLASS", ObjectContextKind::Dimension, DimensionContextKind::RadialLarge},
    {"ACDB_ORDDIMOBJECTCONTEXTDATA_CLASS", ObjectContextKind::Dimension, DimensionContextKind::Ordinate},
    {"ACDB_BLKREFOBJECTCONTEXTDATA_CLASS", ObjectContextKind::BlockReference},
    {"ACDB_LEADEROBJECTCONTEXTDATA_CLASS", ObjectContextKind::Leader},
    {"ACDB_FCFOBJECTCONTEXTDATA_CLASS", ObjectContextKind::ToleranceFrame},
    {"ACDB_HATCHSCALECONTEXTDATA_CLASS", ObjectContextKind::HatchScale},
    {"ACDB_HATCHVIEWCONTEXTDATA_CLASS", ObjectContextKind::HatchView},
});

// Gives the table row for a record name, or null for a name the table does not hold. The pointer
// refers to the constant table, so callers may keep it.
const NamedContextKind* find_context_kind(std::string_view name) {
  const auto find = [](std::string_view upper) -> const NamedContextKind* {
    const auto found = std::find_if(kContextKinds.begin(), kContextKinds.end(),
                                    [&](const NamedContextKind& entry) { return entry.name == upper; });
    // Points at the table entry and not at the searched text, so the result outlives the temporary
    // upper-case copy made below.
    return found == kContextKinds.end() ? nullptr : &*found;
  };
  // Files write the names in upper case; only another spelling needs a converted copy.
  if (const NamedContextKind* exact = find(name)) return exact;
  return find(unicode_upper(name));
}

// Takes entries while the count allows and the record still holds a value of `code`: a count from
// the file never makes more entries than the record has values for.
bool context_value_left(const GroupedValues& values, std::string_view marker, int32_t code) {
  return values.group_has_value(marker, code);
}

// The entries a count asks for, none below 1; the list still ends with the record's values.
int32_t context_list_count(int32_t count) {
  // A count of -4 becomes 0. Large counts pass unchanged, because the loops that use them also ask
  // whether a value is left.
  return std::max(count, 0);
}

// The rotation is in degrees in the file and in radians in the record, as for the text itself.
TextContext read_text_context(GroupedValues& values, std::string_view marker) {
  // The marker is a parameter because a text attribute may hold these fields under the scale
  // marker instead of the text marker.
  TextContext text;
  text.value_70 = values.group_i16(marker, 70);
  text.rotation = values.group_f64(marker, 50) * kContextRadiansPerDegree;
  text.insertion_point = values.group_point2(marker, 10);
  text.alignment_point = values.group_point2(marker, 11);
  return text;
}

// Serves both a multiline text record and the context embedded in a text attribute, which differ
// only in the marker passed. Codes 10 and 11 are taken as 3D points here, while the plain text
// context takes them as 2D points.
MTextContext read_mtext_context(GroupedValues& values, std::string_view marker) {
  MTextContext mtext;
  mtext.value_70 = values.group_i32(marker, 70);
  mtext.insertion_point = values.group_point3(marker, 10);
  mtext.direction = values.group_point3(marker, 11);
  mtext.value_40 = values.group_f64(marker, 40);
  mtext.value_41 = values.group_f64(marker, 41);
  mtext.value_42 = values.group_f64(marker, 42);
  mtext.value_43 = values.group_f64(marker, 43);
  mtext.column_type = values.group_i32(marker, 71);
  // Column type 0 leaves columns empty, so a present columns value means that the type was not 0.
  if (mtext.column_type == 0) return mtext;
  MTextContextColumns& columns = mtext.columns.emplace();
  columns.column_count = values.group_i32(marker, 72);
  columns.column_width = values.group_f64(marker, 44);
  columns.gutter = values.group_f64(marker, 45);
  const int32_t auto_height = values.group_i32(marker, 73);
  columns.auto_height = auto_height != 0;
  columns.flow_reversed = values.group_i32(marker, 74) != 0;
  // Separate heights are read only for column type 2 without automatic height; otherwise
  // column_heights stays empty whatever count was given. With a count of 3 and two values of code
  // 46, the list ends after two heights, while column_count still says 3.
  if (mtext.column_type == 2 && auto_height == 0) {
    const int32_t count = context_list_count(columns.column_count);
    for (int32_t i = 0; values.entry_left(i, count, context_value_left(values, marker, 46)); ++i)
      columns.column_heights.push_back(values.group_f64(marker, 46));
  }
  return mtext;
}

// Relies on read_object_context having taken the shared fields first: what is then left under the
// common marker belongs to the embedded context.
MTextAttributeContext read_mtext_attribute_context(GroupedValues& values) {
  MTextAttributeContext attribute;
  // Without a 70 under the text marker, the text fields are looked for under the scale marker. The
  // test takes nothing, so the 70 is still there for read_text_context.
  const std::string_view text_marker = values.group_has_value(kTextMarker, 70) ? kTextMarker : kScaleMarker;
  attribute.text = read_text_context(values, text_marker);
  const std::string_view flag_marker =
      values.group_has_value(kMTextAttributeMarker, 290) ? kMTextAttributeMarker : kScaleMarker;
  // This flag is taken before the embedded context is looked at, and both must be there: the flag
  // set and another common 70 left. Otherwise embedded stays empty, though has_multiline_text
  // keeps what the flag said.
  attribute.has_multiline_text = values.group_i32(flag_marker, 290) != 0;
  // The embedded context is the record's second common section.
  if (!attribute.has_multiline_text || !values.group_has_value(kCommonMarker, 70)) return attribute;
  EmbeddedMTextContext& embedded = attribute.embedded.emplace();
  // The first 70 and 290 of the common marker went to the record itself. With common 70s of 4 and
  // 3 in that order, record.version is 4 and this version is 3.
  embedded.version = values.group_i16(kCommonMarker, 70);
  embedded.is_default = values.group_i32(kCommonMarker, 290) != 0;
  embedded.annotation_scale = values.group_handle(kScaleMarker, 340);
  // Must follow read_text_context. When the text fields came from the scale marker too, their 70,
  // 10 and 11 are used up by then, and the next ones under that marker are the multiline text's.
  embedded.mtext = read_mtext_context(values, kScaleMarker);
  return attribute;
}

// Where a dimension kind keeps its own points: the subclass marker and the X group codes of one or
// two points.
struct DimensionContextPoints {
  std::string_view marker;
  int32_t first_code;
  int32_t second_code;  // 0: the kind has no second point
};

DimensionContextPoints dimension_context_points(DimensionContextKind kind) {
  switch (kind) {
    case DimensionContextKind::Aligned:
      return {"AcDbAlignedDimensionObjectContextData", 11, 0};
    case DimensionContextKind::Angular:
      return {"AcDbAngularDimensionObjectContextData", 11, 0};
    case DimensionContextKind::Diametric:
      return {"AcDbDiametricDimensionObjectContextData", 11, 12};
    case DimensionContextKind::Radial:
      return {"AcDbRadialDimensionObjectContextData", 11, 0};
    // The large radial kind starts at 12, not 11 like the others.
    case DimensionContextKind::RadialLarge:
      return {"AcDbRadialDimensionLargeObjectContextData", 12, 13};
    case DimensionContextKind::Ordinate:
      return {"AcDbOrdinateDimensionObjectContextData", 11, 12};
  }
  // Reached only by a kind without a case above; each kind in kContextKinds has one.
  return {"", 11, 0};
}

// The block record that a dimension context names (group 2 holds the block's name, "*D6"); the
// BLOCKS section came before, so its record is known.
Handle named_block_record(const Document& document, std::string_view name) {
  const BlockRecord* block = document.block_records.get(name);
  // Handle 0 stands for a name that no block record has.
  return block != nullptr ? block->handle : 0;
}

DimensionContext read_dimension_context(GroupedValues& values, DimensionContextKind kind,
                                        const Document& document) {
  DimensionContext dimension;
  dimension.kind = kind;
  // All flags of the dimension marker go through this helper: any value other than 0 is true. No
  // code is read twice under this marker, so the order of these takes does not affect the result.
  const auto flag = [&](int32_t code) { return values.group_i32(kDimensionMarker, code) != 0; };
  dimension.dimension_block = named_block_record(document, values.group_text(kDimensionMarker, 2));
  // Flag positions do not follow the group codes: 293 fills position 1 and 294 position 0. Keep
  // each pairing when rearranging these lines.
  dimension.flags[1] = flag(293);
  dimension.text_position = values.group_point2(kDimensionMarker, 10);
  dimension.flags[0] = flag(294);
  dimension.value_140 = values.group_f64(kDimensionMarker, 140);
  dimension.flags[2] = flag(298);
  dimension.flags[3] = flag(291);
  dimension.flags[4] = flag(70);
  dimension.flags[5] = flag(292);
  dimension.flags[6] = flag(71);
  // Keeps the low byte: 257 becomes 1 and -1 becomes 255.
  dimension.value_280 = static_cast<uint8_t>(values.group_i16(kDimensionMarker, 280) & 0xFF);
  dimension.flags[7] = flag(295);
  dimension.further_flags[0] = flag(296);
  dimension.further_flags[1] = flag(297);
  // The kind's own points lie under a second marker, apart from the fields that all dimension
  // kinds share.
  const DimensionContextPoints points = dimension_context_points(kind);
  dimension.first_point = values.group_point3(points.marker, points.first_code);
  if (points.second_code != 0)
    dimension.second_point = values.group_point3(points.marker, points.second_code);
  return dimension;
}

BlockReferenceContext read_block_reference_context(GroupedValues& values) {
  BlockReferenceContext block;
  block.rotation = values.group_f64(kBlockReferenceMarker, 50) * kContextRadiansPerDegree;
  block.insertion_point = values.group_point3(kBlockReferenceMarker, 10);
  block.x_scale = values.group_f64(kBlockReferenceMarker, 41);
  block.y_scale = values.group_f64(kBlockReferenceMarker, 42);
  block.z_scale = values.group_f64(kBlockReferenceMarker, 43);
  return block;
}

// A point counts as left while any of its X, Y or Z groups remains, so one stored without its X
// does not end the list early.
bool leader_point_left(const GroupedValues& values, std::string_view marker) {
  return context_value_left(values, marker, 10) || context_value_left(values, marker, 20) ||
         context_value_left(values, marker, 30);
}

LeaderContext read_leader_context(GroupedValues& values) {
  LeaderContext leader;
  // The marker that holds the point count is used for all the leader's fields; without a 70 under
  // the leader marker, that is the scale marker.
  const std::string_view marker = values.group_has_value(kLeaderMarker, 70) ? kLeaderMarker : kScaleMarker;
  const int32_t count = context_list_count(values.group_i32(marker, 70));
  // Stops at the count or when no coordinate is left, whichever comes first: a count of 5 with
  // three stored points gives three points.
  for (int32_t i = 0; values.entry_left(i, count, leader_point_left(values, marker)); ++i)
    leader.points.push_back(values.group_point3(marker, 10));
  leader.point_11 = values.group_point3(marker, 11);
  leader.flag_290 = values.group_i32(marker, 290) != 0;
  leader.point_12 = values.group_point3(marker, 12);
  leader.point_13 = values.group_point3(marker, 13);
  return leader;
}

HatchViewContext read_hatch_view_context(GroupedValues& values) {
  HatchViewContext view;
  // The hatch part comes from the same function that reads a hatch scale record; only the fields
  // under the view marker are added here.
  view.hatch = read_hatch_context_data(values);
  view.viewport_handle = values.group_handle(kHatchViewMarker, 330);
  view.point_10 = values.group_point3(kHatchViewMarker, 10);
  view.angle = values.group_f64(kHatchViewMarker, 51) * kContextRadiansPerDegree;
  view.flag_290 = values.group_i32(kHatchViewMarker, 290) != 0;
  return view;
}

}  // namespace

// Tells whether a record name is a known context kind, in any letter case. The six dimension names
// all give Dimension; which one it was is found again from the name in read_object_context.
std::optional<ObjectContextKind> object_context_kind(std::string_view name) {
  const NamedContextKind* entry = find_context_kind(name);
  if (entry == nullptr) return std::nullopt;
  return entry->kind;
}

// Finds the kind by name, gathers the whole record, takes the shared fields and then those of the
// kind. An unknown name still gives a record. An error from the code reader drops everything read
// so far.
Result<ObjectContextData> read_object_context(DxfCodeReader& reader, std::string_view name,
                                              const Document& document, ReaderNotes& notes) {
  GroupedValues values;
  const NamedContextKind* entry = find_context_kind(name);
  std::optional<MultiLeaderContext> mleader;
  GroupedPairHook hook;
  if (entry != nullptr && entry->name == kMLeaderName) {
    mleader.emplace();
    // Lets the multileader's context block be read straight from the reader instead of being
    // grouped by code. The hook holds a reference to mleader, which therefore has to be declared
    // before it and outlive the gathering. For other kinds the hook stays empty.
    hook = [&mleader](DxfCodeReader& codes, const CodePair& pair) -> Result<bool> {
      if (pair.code != 300 || !pair.value.starts_with("CONTEXT_DATA")) return false;
      if (Result<void> read = read_mleader_context_data(codes, *mleader); !read)
        return std::unexpected(std::move(read.error()));
      return true;
    };
  }
  Result<GroupedRecordHeader> header = read_grouped_record(reader, values, hook);
  if (!header) return std::unexpected(std::move(header.error()));

  ObjectContextData record;
  record.handle = header->handle;
  record.owner = header->owner.value_or(0);
  record.xdictionary = header->extension_dictionary;
  record.reactors = std::move(header->reactors);
  // These three takes must come before the switch: a text attribute repeats the same keys for its
  // embedded context and would otherwise receive the record's own values.
  record.version = values.group_i16(kCommonMarker, 70);
  record.is_default = values.group_i32(kCommonMarker, 290) != 0;
  record.annotation_scale = parse_handle_hex(values.group_text(kScaleMarker, 340));
  if (entry == nullptr) return record;  // no kind of its own: the shared fields only
  record.kind = entry->kind;
  switch (entry->kind) {
    case ObjectContextKind::AnnotationScale:
      break;
    case ObjectContextKind::MLeader:
      // Engaged here because the only row of this kind is the one that created it above. A record
      // without a context block stores the default-constructed context.
      record.fields.emplace(std::move(*mleader));
      break;
    case ObjectContextKind::Text:
      record.fields.emplace(read_text_context(values, kTextMarker));
      break;
    case ObjectContextKind::MText:
      record.fields.emplace(read_mtext_context(values, kMTextMarker));
      break;
    case ObjectContextKind::MTextAttribute:
      record.fields.emplace(read_mtext_attribute_context(values));
      break;
    case ObjectContextKind::Dimension:
      record.fields.emplace(read_dimension_context(values, entry->dimension, document));
      break;
    case ObjectContextKind::BlockReference:
      record.fields.emplace(read_block_reference_context(values));
      break;
    case ObjectContextKind::Leader:
      record.fields.emplace(read_leader_context(values));
      break;
    case ObjectContextKind::ToleranceFrame: {
      ToleranceFrameContext frame;
      frame.point_10 = values.group_point3(kToleranceMarker, 10);
      frame.point_11 = values.group_point3(kToleranceMarker, 11);
      record.fields.emplace(frame);
      break;
    }
    case ObjectContextKind::HatchScale:
      record.fields.emplace(read_hatch_context_data(values));
      break;
    case ObjectContextKind::HatchView:
      record.fields.emplace(read_hatch_view_context(values));
      break;
  }
  // Asked after the switch, since the counted lists are walked by the readers of the kinds. The
  // note carries the name as the record gave it, not the table's spelling.
  if (values.lists_past_end()) push_reader_note(notes, kNoteWarning, list_past_end_note(name, record.handle));
  return record;
}

// Maps each context object's handle to its annotation scale. It sees only objects already in the
// document, so it belongs after they have been added. Contexts with scale handle 0 are left out;
// running it again replaces entries and removes none.
void index_context_scales(Document& document) {
  for (const auto& [handle, object] : document.objects) {
    const ObjectContextData* context = object.get_if<ObjectContextData>();
    if (context != nullptr && context->annotation_scale != 0)
      document.context_scale_index.insert_or_assign(handle, context->annotation_scale);
  }
}

}  // namespace korvidan
