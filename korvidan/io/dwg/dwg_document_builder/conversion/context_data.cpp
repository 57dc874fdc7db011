/*
 * Decodes the class-specific part of annotation context data, the records that hold an object's
 * values for one annotation scale. A caller first turns the upper-cased class name into a kind
 * with context_data_kind, then passes both to read_context_data, which reads a shared opening, the
 * fields of that kind and the scale handle. The streams are read in sequence, so the order of the
 * calls is the record's layout, and a read that is moved or skipped shifts the ones after it.
 * Lists go through one pattern: bound the claimed count, reserve, then pay for each element before
 * reading it.
 */
#include "korvidan/io/dwg/dwg_document_builder/conversion/context_data.h"

#include <string_view>

#include "korvidan/io/dwg/dwg_document_builder/conversion/record_payload.h"

namespace korvidan {
namespace {

// No count here is capped: a BS count is bounded by its width, and every list ends where the data
// part does (bounded_data_count, at the fewest bits an element takes) and where the read's
// allowance does. Each element is paid for before it is read (keep_list_element), so a list that
// the allowance cuts ends the record's read there.
constexpr uint32_t kBitDoubleBits = 2;  // the shortest BD (0.0 or 1.0)

// dimension_kind counts only where the kind is Dimension; the other entries hold 0, which is also
// the value of the ALDIM class.
struct NamedKind {
  std::string_view name;
  ContextDataKind kind;
  uint8_t dimension_kind;
};

// Six class names share ContextDataKind::Dimension and are told apart by the numbers 0 to 5, which
// decide whether a second point is read.
constexpr NamedKind kContextDataNames[] = {
    {"ACDB_ANNOTSCALEOBJECTCONTEXTDATA_CLASS", ContextDataKind::AnnotationScale, 0},
    {"ACDB_TEXTOBJECTCONTEXTDATA_CLASS", ContextDataKind::Text, 0},
    {"ACDB_MTEXTOBJECTCONTEXTDATA_CLASS", ContextDataKind::MText, 0},
    {"ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS", ContextDataKind::AttributeText, 0},
    {"ACDB_BLKREFOBJECTCONTEXTDATA_CLASS", ContextDataKind::BlockReference, 0},
    {"ACDB_FCFOBJECTCONTEXTDATA_CLASS", ContextDataKind::Tolerance, 0},
    {"ACDB_LEADEROBJECTCONTEXTDATA_CLASS", ContextDataKind::Leader, 0},
    {"ACDB_MLEADEROBJECTCONTEXTDATA_CLASS", ContextDataKind::MultiLeader, 0},
    {"ACDB_ALDIMOBJECTCONTEXTDATA_CLASS", ContextDataKind::Dimension, 0},
    {"ACDB_ANGDIMOBJECTCONTEXTDATA_CLASS", ContextDataKind::Dimension, 1},
    {"ACDB_DMDIMOBJECTCONTEXTDATA_CLASS", ContextDataKind::Dimension, 2},
    {"ACDB_RADIMOBJECTCONTEXTDATA_CLASS", ContextDataKind::Dimension, 3},
    {"ACDB_RADIMLGOBJECTCONTEXTDATA_CLASS", ContextDataKind::Dimension, 4},
    {"ACDB_ORDDIMOBJECTCONTEXTDATA_CLASS", ContextDataKind::Dimension, 5},
    {"ACDB_HATCHSCALECONTEXTDATA_CLASS", ContextDataKind::HatchScale, 0},
    {"ACDB_HATCHVIEWCONTEXTDATA_CLASS", ContextDataKind::HatchView, 0},
};

// Compares exactly, so the name must already be upper-cased. The result points into the static
// table and stays valid; it is null for a name not listed.
const NamedKind* find_kind(std::string_view upper_name) {
  for (const NamedKind& entry : kContextDataNames) {
    if (entry.name == upper_name) return &entry;
  }
  return nullptr;
}

Vector2 read_2rd(BitReader& data) {
  return data.read_2rd();
}

// Shared by the Text and AttributeText kinds, which both open with these four values.
void read_text_fields(BitReader& data, ContextDataFields& fields) {
  fields.horizontal_mode = data.read_bit_short();
  fields.rotation = data.read_bit_double();
  fields.insertion_point = read_2rd(data);
  fields.alignment_point = read_2rd(data);
}

// Used for MText records and for the multiline part of attribute text. Column type 0 ends the
// fields early, and the column members then keep their initial values.
void read_mtext_fields(ObjectRecordReader& record, ContextMTextFields& mtext) {
  BitReader& data = record.data;
  mtext.attachment = data.read_bit_long();
  mtext.x_axis = data.read_3bd_vector();
  mtext.insertion_point = data.read_3bd_point();
  mtext.rect_width = data.read_bit_double();
  mtext.rect_height = data.read_bit_double();
  mtext.extents_width = data.read_bit_double();
  mtext.extents_height = data.read_bit_double();
  mtext.column_type = data.read_bit_long();
  if (mtext.column_type == 0) return;
  // The column count is kept as read, negative as 0; the heights read for it end with the data.
  const int32_t count = data.read_bit_long();
  mtext.column_count = count < 0 ? 0 : count;
  mtext.column_width = data.read_bit_double();
  mtext.column_gutter = data.read_bit_double();
  mtext.auto_height = data.read_bit();
  mtext.flow_reversed = data.read_bit();
  // Only column type 2 stores a height for each column. The range 0 to column_count asks for that
  // many values, so a count of 3 reads up to three; column_heights can end up shorter than
  // column_count when the data or the allowance runs out.
  if (mtext.column_type == 2) mtext.column_heights = read_bitdouble_list(record, 0, mtext.column_count);
}

// Shared by both hatch kinds. It fills reals 0 to 3 and the first flag; HatchView carries on from
// there.
void read_hatch_fields(ObjectRecordReader& record, ContextDataFields& fields) {
  BitReader& data = record.data;
  // A pattern line takes at least five BD and a BS.
  const uint32_t lines =
      bounded_data_count(record, data.read_bit_short(), UINT32_MAX, 5 * kBitDoubleBits + 2);
  // The bound behind this count is 5 * 2 + 2 = 12 bits a line. The count itself is read as an
  // argument, so it has left the stream before the remaining data is measured.
  reserve_claimed(fields.pattern_lines, lines);
  for (uint32_t i = 0; i < lines && record.keep_list_element(sizeof(ContextPatternLine)); ++i) {
    ContextPatternLine line;
    line.angle = data.read_bit_double();
    line.base_point.x = data.read_bit_double();
    line.base_point.y = data.read_bit_double();
    line.offset.x = data.read_bit_double();
    line.offset.y = data.read_bit_double();
    const uint32_t dashes = bounded_data_count(record, data.read_bit_short(), UINT32_MAX, kBitDoubleBits);
    reserve_claimed(line.dashes, dashes);
    for (uint32_t d = 0; d < dashes && record.keep_list_element(sizeof(double)); ++d) {
      line.dashes.push_back(data.read_bit_double());
    }
    // The line is kept whatever its dash list came to, so one with no dashes is still an entry.
    fields.pattern_lines.push_back(std::move(line));
  }
  for (int i = 0; i < 4; ++i) fields.reals[static_cast<std::size_t>(i)] = data.read_bit_double();
  // A BL takes at least its two-bit prefix, hence the 2.
  const uint32_t longs = bounded_data_count(record, data.read_bit_long(), UINT32_MAX, 2);
  reserve_claimed(fields.longs, longs);
  for (uint32_t i = 0; i < longs && record.keep_list_element(sizeof(int32_t)); ++i) {
    fields.longs.push_back(data.read_bit_long());
  }
  fields.flags.push_back(data.read_bit());
}

// The handle part of the embedded text of attribute-text context data: owner, extension
// dictionary and the last handle of an entity without reactors.
void read_embedded_handles(ObjectRecordReader& record, ContextDataFields& fields) {
  // Zero handles are kept too, so each of the three stays at its own index.
  for (int i = 0; i < 3; ++i) fields.embedded_handles.push_back(record.read_handle().value);
}

}  // namespace

// Reads b - a values; only the difference matters, so 2 and 5 read three values from the current
// position. An empty or reversed range reads nothing.
std::vector<double> read_bitdouble_list(ObjectRecordReader& record, int32_t a, int32_t b) {
  std::vector<double> values;
  if (b <= a) return values;
  // Widened before subtracting, since the difference of two int32_t values can overflow: INT32_MAX
  // - (-1) does not fit.
  const int64_t count = static_cast<int64_t>(b) - a;
  const uint32_t kept = bounded_data_count(record, count, UINT32_MAX, kBitDoubleBits);
  reserve_claimed(values, kept);
  for (uint32_t i = 0; i < kept && record.keep_list_element(sizeof(double)); ++i) {
    values.push_back(record.data.read_bit_double());
  }
  return values;
}

std::optional<ContextDataKind> context_data_kind(std::string_view upper_name) {
  const NamedKind* entry = find_kind(upper_name);
  if (!entry) return std::nullopt;
  return entry->kind;
}

// The version matters only to attribute text and the name only to dimensions. The handle, owner,
// reactors and extension dictionary are left for the caller to fill in.
DecodedContextData read_context_data(ObjectRecordReader& record, ContextDataKind kind,
                                     std::string_view upper_name, DwgVersion version) {
  DecodedContextData context;
  context.kind = kind;
  ContextDataFields& fields = context.fields;
  BitReader& data = record.data;
  context.version = data.read_bit_short();
  context.is_default = data.read_bit();
  // Each case calls this once, after its data fields and before any other handle it reads, because
  // the scale is the first handle of every kind.
  const auto read_scale = [&] { context.scale = record.read_handle().value; };

  switch (kind) {
    case ContextDataKind::AnnotationScale:
    case ContextDataKind::MultiLeader:
      // For a MultiLeader the streams now stand at the annotation context, which
      // convert_context_data reads next.
      read_scale();
      break;
    case ContextDataKind::Text:
      read_text_fields(data, fields);
      read_scale();
      break;
    case ContextDataKind::MText:
      read_mtext_fields(record, fields.mtext);
      read_scale();
      break;
    case ContextDataKind::AttributeText:
      read_text_fields(data, fields);
      fields.has_multiline = data.read_bit();
      if (fields.has_multiline) {
        // A value, not the count of anything read here: kept as read, negative as 0.
        const int32_t value = data.read_bit_long();
        fields.multiline_value = value < 0 ? 0 : value;
        fields.multiline_flags.push_back(data.read_bit());
        // This extra flag moves the one after it: the last flag is at index 1 before AC1027 and at
        // index 2 from then on.
        if (version >= DwgVersion::AC1027) fields.multiline_flags.push_back(data.read_bit());
        fields.multiline_short = data.read_bit_short();
        fields.multiline_flags.push_back(data.read_bit());
        read_mtext_fields(record, fields.mtext);
      }
      read_scale();
      // These belong to the embedded text, so they are present only with it, and they follow the
      // scale.
      if (fields.has_multiline) read_embedded_handles(record, fields);
      break;
    case ContextDataKind::BlockReference:
      fields.rotation = data.read_bit_double();
      fields.first_point = data.read_3bd_point();
      fields.second_point = data.read_3bd_point();
      read_scale();
      break;
    case ContextDataKind::Tolerance:
      fields.first_point = data.read_3bd_point();
      // Read as a vector, although it is stored in second_point.
      fields.second_point = data.read_3bd_vector();
      read_scale();
      break;
    case ContextDataKind::Leader: {
      // A vertex takes at least three BD.
      const uint32_t count = bounded_data_count(record, data.read_bit_long(), UINT32_MAX, 3 * kBitDoubleBits);
      reserve_claimed(fields.vertices, count);
      for (uint32_t i = 0; i < count && record.keep_list_element(sizeof(Vector3)); ++i) {
        fields.vertices.push_back(data.read_3bd_point());
      }
      // The points are told apart by order alone, with the single flag between the first and the
      // second.
      fields.first_point = data.read_3bd_point();
      fields.flags.push_back(data.read_bit());
      fields.second_point = data.read_3bd_point();
      fields.third_point = data.read_3bd_point();
      read_scale();
      break;
    }
    case ContextDataKind::Dimension: {
      // The kind alone cannot say which dimension this is, so the name is looked up again.
      // ACDB_RADIMLGOBJECTCONTEXTDATA_CLASS gives 4, and a second point is read below; a name not
      // listed counts as 0.
      fields.dimension_kind = find_kind(upper_name) ? find_kind(upper_name)->dimension_kind : 0;
      fields.text_location = read_2rd(data);
      fields.flags.push_back(data.read_bit());
      fields.value = data.read_bit_double();
      // The flags end up as ten entries: index 0 from before the value, 1 to 6 from here and 7 to
      // 9 from after the byte.
      for (int i = 0; i < 6; ++i) fields.flags.push_back(data.read_bit());
      fields.byte_value = data.read_raw_char();
      for (int i = 0; i < 3; ++i) fields.flags.push_back(data.read_bit());
      fields.first_point = data.read_3bd_point();
      // The diametric, large radial and ordinate kinds carry a second definition point.
      if (fields.dimension_kind == 2 || fields.dimension_kind == 4 || fields.dimension_kind == 5) {
        fields.second_point = data.read_3bd_point();
      }
      read_scale();
      fields.further_handle = record.read_handle().value;
      break;
    }
    case ContextDataKind::HatchScale:
      read_hatch_fields(record, fields);
      read_scale();
      break;
    case ContextDataKind::HatchView:
      read_hatch_fields(record, fields);
      // Continues the four reals of read_hatch_fields at indices 4 to 7; the flag after them
      // becomes flags[1].
      for (std::size_t i = 4; i < 8; ++i) fields.reals[i] = data.read_bit_double();
      fields.flags.push_back(data.read_bit());
      read_scale();
      fields.further_handle = record.read_handle().value;
      break;
  }
  return context;
}

}  // namespace korvidan
