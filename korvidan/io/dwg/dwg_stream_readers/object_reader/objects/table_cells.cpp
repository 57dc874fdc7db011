/*
 * Reads the parts that table cells and their styles are built from: typed values, content formats,
 * colours, margins and borders. The readers all advance the one record they are given, so their
 * calls must follow the stored order, and flag words read early decide which later fields are
 * present. Small helpers turn raw 32-bit values into colours, line weights, border types and
 * single-bit kinds, and are shared so that cell styles and table formats decode these alike. Sizes
 * and counts taken from the record are bounded before they drive an allocation or a loop.
 */
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/table_cells.h"

#include <algorithm>
#include <span>
#include <utility>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/conventions.h"
#include "korvidan/support/text_encoding.h"

namespace korvidan::object_reader {
namespace {

// The colour of a 32-bit CMC value.
EntityColor table_color_of_value(uint32_t value) {
  // These two values are matched whole and first: neither has bit 0x01000000 set, so both would
  // otherwise fall through to the last return and come out as black.
  if (value == 0xC0000000u) return EntityColor::by_layer();
  if (value == 0xC8000000u) return EntityColor::by_entity();
  // With this bit set the low byte is a colour index: 0xC3000005 gives index 5, and 0xC3000000
  // gives ByBlock. With it clear the low three bytes are red, green and blue: 0xC2FF8000 gives
  // 255, 128, 0.
  if ((value & 0x01000000u) != 0) {
    const auto index = static_cast<uint8_t>(value & 0xFF);
    return index == 0 ? EntityColor::by_block() : EntityColor::from_index(index);
  }
  return EntityColor::from_rgb(static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                               static_cast<uint8_t>(value));
}

// The value itself when it is a single bit no higher than `highest`, else 0.
uint32_t single_bit_kind(uint32_t value, uint32_t highest) {
  // Subtracting 1 flips the lowest set bit and those below it, so the AND is 0 only for a single
  // bit. With a highest of 32, 8 gives 8 (8 & 7 is 0), 12 gives 0 (12 & 11 is 8), and 64 gives 0
  // as too high.
  return value != 0 && (value & (value - 1)) == 0 && value <= highest ? value : 0;
}

// A BL size of a byte run, below 1 as 0, and no more than the bytes left.
uint32_t read_backed_byte_count(ObjectRecordReader& record) {
  // The caller allocates this many bytes at once, so a count of 1000 with 80 bits left comes back
  // as 10.
  const uint32_t count = read_count(record);
  return static_cast<uint32_t>(std::min<uint64_t>(count, record.data.bits_remaining() / 8));
}

}  // namespace

// Only the low 16 bits count, so a stored BL of -1 (0xFFFFFFFF) is matched as 0xFFFF and gives
// ByLayer; likewise -2 gives ByBlock and -3 the default weight.
LineWeight table_line_weight(uint32_t value) {
  switch (static_cast<uint16_t>(value)) {
    case 0xFFFF:
      return LineWeight::by_layer();
    case 0xFFFE:
      return LineWeight::by_block();
    case 0xFFFD:
      return LineWeight::default_weight();
    default:
      return LineWeight::of_value(static_cast<uint16_t>(value));
  }
}

// Only a low half of 2 gives 2; every other value, 0 included, becomes 1.
uint16_t table_border_type(uint32_t value) {
  return static_cast<uint16_t>(value) == 2 ? 2 : 1;
}

// Reads a whole colour but returns only what its 32-bit value says. The leading short and the
// names are dropped, yet they must still be read so that the next field starts in the right place.
EntityColor read_cmc_color_with_names(ObjectRecordReader& record) {
  BitReader& data = record.data;
  (void)data.read_bit_short();
  const auto value = static_cast<uint32_t>(data.read_bit_long());
  // Bit 1 announces a colour name and bit 2 a book name; a value of 3 means both follow, the
  // colour name first.
  const uint8_t names = data.read_raw_char();
  if ((names & 1) != 0) (void)record.read_text();  // colour name
  if ((names & 2) != 0) (void)record.read_text();  // book name
  return table_color_of_value(value);
}

namespace {

// The byte run holds the text with its terminator. Before R2007 it is in the record's own text
// encoding and loses one trailing zero byte if it has one; from R2007 it is UTF-16LE and always
// loses its last two bytes, so 8 bytes give three code units and a run under 2 bytes gives an
// empty text.
std::string decode_cell_value_data(ObjectRecordReader& record, DwgFormatClass format_class) {
  std::vector<uint8_t> bytes(read_backed_byte_count(record));
  record.data.read_raw_bytes(bytes);
  std::span<const uint8_t> text(bytes);
  if (format_class < DwgFormatClass::R2007) {
    if (!text.empty() && text.back() == 0) text = text.first(text.size() - 1);
    return record.data.decode_text_bytes(text);
  }
  text = text.first(text.size() < 2 ? 0 : text.size() - 2);
  return utf16le_to_utf8(text);
}

}  // namespace

// The text is kept when the read's allowance can hold it, as the record's own texts are.
std::string read_cell_value_data(ObjectRecordReader& record, DwgFormatClass format_class) {
  std::string text = decode_cell_value_data(record, format_class);
  // Without a ledger nothing is charged. When the ledger refuses the text, the result is empty,
  // although its bytes have already been read.
  if (record.ledger != nullptr && !record.ledger->keep_element(text_heap_bytes(text))) return {};
  return text;
}

CellValue read_cell_value(ObjectRecordReader& record, DwgFormatClass format_class, bool general_type) {
  BitReader& data = record.data;
  const bool newer = format_class >= DwgFormatClass::R2007;
  CellValue out;
  if (newer) out.flags = static_cast<uint32_t>(data.read_bit_long());
  out.data_type = static_cast<uint32_t>(data.read_bit_long());
  // Unless the caller asks for the general type, bit 512 is masked out before the payload is
  // chosen: 516 is decoded as 4, a text, while data_type keeps 516. With general_type, 512 alone
  // is read as a text, and 516 matches no case and has kind 0.
  const uint32_t decoded = general_type ? out.data_type : out.data_type & ~512u;
  out.value_kind = single_bit_kind(decoded, 512);
  // From R2007, flag bit 1 means that no payload is stored; the unit and format fields below still
  // follow. Older records have no flags, so their payload is always read.
  if (!newer || (out.flags & 1) == 0) {
    switch (decoded) {
      case 0:
      case 1:
        out.number = static_cast<double>(data.read_bit_long());
        break;
      case 2:
        out.number = data.read_bit_double();
        break;
      case 4:
      case 512:
        out.text = read_cell_value_data(record, format_class);
        break;
      case 8: {
        // The size has no clamp of its own; the payload is held to the bytes the stream still has.
        const int32_t size = data.read_bit_long();
        out.data_size = static_cast<uint32_t>(size);
        // data_size keeps the stored size even when fewer bytes are kept: a size of 100 with 40
        // bytes left gives data_size 100 and 40 bytes. A size below 1 reads no payload.
        if (size >= 1) {
          out.bytes = data.read_byte_run(static_cast<std::size_t>(
              std::min<uint64_t>(static_cast<uint64_t>(size), data.bits_remaining() / 8)));
        }
        break;
      }
      case 16:
      case 32: {
        const int32_t size = data.read_bit_long();
        out.data_size = static_cast<uint32_t>(size);
        // The size only tells whether coordinates follow, not how many: kind 16 has two raw
        // doubles and kind 32 three.
        if (size >= 1) {
          out.point.x = data.read_raw_double();
          out.point.y = data.read_raw_double();
          if (decoded == 32) out.point.z = data.read_raw_double();
        }
        break;
      }
      case 64:
        out.handle = read_handle_ref(record);
        break;
      default:
        break;
    }
  }
  if (newer) {
    out.unit_type = static_cast<uint32_t>(data.read_bit_long());
    // The kind is 0 for a unit type made of several bits, such as 12 (8 + 4), so the test for 12
    // below has to use unit_type itself.
    out.unit_kind = single_bit_kind(out.unit_type, 32);
    out.format = record.read_text();
    if (out.unit_type != 12) out.value_text = record.read_text();
  }
  return out;
}

CellStyleData read_cell_style(ObjectRecordReader& record) {
  BitReader& data = record.data;
  CellStyleData out;
  out.style_type = static_cast<uint32_t>(data.read_bit_long());
  out.data_flags = static_cast<uint16_t>(data.read_bit_short());
  // Zero data flags mean that the style has no body, and the id, class and name come next. Those
  // three are read in either case.
  if (out.data_flags != 0) {
    out.property_override_flags = static_cast<uint32_t>(data.read_bit_long());
    out.merge_flags = static_cast<uint32_t>(data.read_bit_long());
    out.background_color = read_cmc_color_with_names(record);
    out.content_layout = static_cast<uint32_t>(data.read_bit_long());
    out.content_override_flags = static_cast<uint32_t>(data.read_bit_long());
    out.content_property_flags = static_cast<uint32_t>(data.read_bit_long());
    out.data_type = static_cast<uint32_t>(data.read_bit_long());
    out.unit_type = static_cast<uint32_t>(data.read_bit_long());
    out.format = record.read_text();
    out.rotation = data.read_bit_double();
    out.block_scale = data.read_bit_double();
    out.alignment = static_cast<uint32_t>(data.read_bit_long());
    out.content_color = read_cmc_color_with_names(record);
    out.text_style = read_handle_ref(record);
    out.text_height = data.read_bit_double();
    out.margin_flags = static_cast<uint16_t>(data.read_bit_short());
    if (out.margin_flags != 0) {
      out.vertical_margin = data.read_bit_double();
      out.horizontal_margin = data.read_bit_double();
      out.bottom_margin = data.read_bit_double();
      out.right_margin = data.read_bit_double();
      out.horizontal_spacing = data.read_bit_double();
      out.vertical_spacing = data.read_bit_double();
    }
    const int32_t stored = data.read_bit_long();
    // The sign is tested before the cast, since -1 as unsigned is 4294967295 and would come out as
    // 6 borders instead of none.
    const uint32_t count = stored < 1 ? 0 : std::min<uint32_t>(static_cast<uint32_t>(stored), 6);
    // Reserving first fixes the capacity that is charged below; the loop adds at most count
    // borders, so the vector never grows past it.
    out.borders.reserve(count);
    // The borders are no more than the format gives: the style keeps them, charged as one list.
    (void)record.keep_list_element(out.borders.capacity() * sizeof(CellStyleBorder));
    for (uint32_t i = 0; i < count; ++i) {
      CellStyleBorder border;
      border.edge_flags = static_cast<uint32_t>(data.read_bit_long());
      // A border with no edge flags stores nothing more. It is still added with its defaults, so
      // the list has one element for each counted border.
      if (border.edge_flags != 0) {
        border.override_flags = static_cast<uint32_t>(data.read_bit_long());
        border.border_type = table_border_type(static_cast<uint32_t>(data.read_bit_long()));
        border.color = read_cmc_color_with_names(record);
        border.line_weight = table_line_weight(static_cast<uint32_t>(data.read_bit_long()));
        border.linetype = read_handle_ref(record);
        border.visibility_flag = data.read_bit_long() == 0;
        border.spacing = data.read_bit_double();
      }
      out.borders.push_back(border);
    }
  }
  out.id = static_cast<uint32_t>(data.read_bit_long());
  out.style_class = static_cast<uint32_t>(data.read_bit_long());
  out.name = record.read_text();
  return out;
}

// Reads the same run of fields, in the same order, that read_cell_style reads inline from its
// content override flags to its text height. A change to the layout of one concerns the other.
ContentFormat read_content_format(ObjectRecordReader& record) {
  BitReader& data = record.data;
  ContentFormat out;
  out.override_flags = static_cast<uint32_t>(data.read_bit_long());
  out.property_flags = static_cast<uint32_t>(data.read_bit_long());
  out.data_type = static_cast<uint32_t>(data.read_bit_long());
  out.unit_type = static_cast<uint32_t>(data.read_bit_long());
  out.format = record.read_text();
  out.rotation = data.read_bit_double();
  out.block_scale = data.read_bit_double();
  out.alignment = static_cast<uint32_t>(data.read_bit_long());
  out.color = read_cmc_color_with_names(record);
  // A null handle leaves text_style as it was initialised, so a style that was not given can be
  // told from a real one.
  if (const Handle style = read_handle_ref(record); style != 0) out.text_style = style;
  out.text_height = data.read_bit_double();
  return out;
}

// Gives no format when the data flags are 0, having read only the style type and those flags.
// Unlike read_cell_style, it reads no id, class or name at the end.
std::optional<TableFormat> read_table_cell_style(ObjectRecordReader& record) {
  BitReader& data = record.data;
  const int32_t style_type = data.read_bit_long();
  const auto data_flags = static_cast<uint16_t>(data.read_bit_short());
  if (data_flags == 0) return std::nullopt;
  TableFormat out;
  // Style types outside 1 to 5 become 1, which also keeps the narrowing to 8 bits from changing
  // the value.
  out.style_type = style_type >= 1 && style_type <= 5 ? static_cast<uint8_t>(style_type) : 1;
  out.property_override_flags = static_cast<uint32_t>(data.read_bit_long());
  out.merge_flags = static_cast<uint32_t>(data.read_bit_long());
  out.background_color = read_cmc_color_with_names(record);
  // ByBlock and ByEntity (no fill, as the DXF record of the same cell says) show no fill.
  out.fill_enabled =
      out.background_color != EntityColor::by_block() && out.background_color != EntityColor::by_entity();
  out.content_layout = static_cast<uint32_t>(data.read_bit_long());
  out.content_format = read_content_format(record);
  out.margin_flags = static_cast<uint16_t>(data.read_bit_short());
  if ((out.margin_flags & 1) != 0) {
    for (double& margin : out.margins) margin = data.read_bit_double();
  }
  // Every entry takes at least the two bits of its edge flags; the entries end with the data (and
  // at once after a cut of the read's allowance, which ends the record's streams).
  const auto count = static_cast<uint32_t>(reserve_bound(read_count(record), record, 2));
  for (uint32_t i = 0; i < count && data.bits_remaining() != 0; ++i) {
    const auto edge = static_cast<uint32_t>(data.read_bit_long());
    // An edge of 0 has no further fields, so the next entry starts right after it.
    if (single_bit_kind(edge, 32) == 0) continue;
    // Gathers the edges that were given: entries for 1, 2 and 8 leave 11.
    out.edge_flags |= edge;
    GridFormat border;
    border.override_flags = static_cast<uint32_t>(data.read_bit_long());
    border.border_type = table_border_type(static_cast<uint32_t>(data.read_bit_long()));
    border.color = read_cmc_color_with_names(record);
    border.line_weight = table_line_weight(static_cast<uint32_t>(data.read_bit_long()));
    if (const Handle linetype = read_handle_ref(record); linetype != 0) border.linetype = linetype;
    border.visibility_flag = data.read_bit_long() != 0;
    border.spacing = data.read_bit_double();
    // Edges 1, 2, 4 and 8 go to slots 0 to 3, where a repeated edge replaces the earlier one. The
    // check above lets through single bits up to 32, so only 16 and 32 reach the default case and
    // are kept under their edge value.
    switch (edge) {
      case 1:
        out.borders[0] = std::move(border);
        break;
      case 2:
        out.borders[1] = std::move(border);
        break;
      case 4:
        out.borders[2] = std::move(border);
        break;
      case 8:
        out.borders[3] = std::move(border);
        break;
      default:
        record.keep_in(out.inside_borders, edge, std::move(border));
        break;
    }
  }
  return out;
}

}  // namespace korvidan::object_reader
