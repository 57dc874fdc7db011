/*
 * Decodes the symbol table records of a DWG drawing and two kinds of control object, field by
 * field, into plain data structs. A reader starts with an empty struct, takes the name and entry
 * flags where the record has them, then the plain fields, and ends with the handles. The stream
 * has no field tags: the order of the statements is the stored order, and one field too many or
 * too few shifts all that follow. The format class, and once the exact version, decides which
 * fields are present. The readers share no state but the position inside the record passed in.
 */
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/tables.h"

#include <algorithm>
#include <array>
#include <span>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/conventions.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/entity_reading.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/handle_lists.h"
#include "korvidan/support/text_encoding.h"

namespace korvidan::object_reader {

namespace {

// The fewest data bits of one LTYPE dash: BD length, BS shape code, two RD offsets, BD scale, BD
// rotation and BS shape flags.
constexpr uint32_t kMinDashBits = 2 + 2 + 64 + 64 + 2 + 2 + 2;

// Compares the underlying numbers, so the enumerators must stay in ascending release order. The
// test includes `first` itself.
bool at_least(DwgFormatClass format_class, DwgFormatClass first) {
  return static_cast<uint8_t>(format_class) >= static_cast<uint8_t>(first);
}

// The table record's name and entry flags, which every record but VP_ENT_HDR starts with.
std::string read_name_and_flags(ObjectRecordReader& record, DwgFormatClass format_class, TableEntryFlags& flags) {
  // The name must be taken before the flags, since both advance the same record; the flags go back
  // through the reference parameter.
  std::string name = read_text(record);
  flags = read_table_entry_flags(record, format_class);
  return name;
}

// A view's ambient and lighting part (AC1021+), shared by VPORT and VIEW.
template <class Data>
void read_lighting(ObjectRecordReader& record, Data& out) {
  // Works for a struct that has these five members under the same names. The block sits in the
  // middle of a record, so the caller must call it at the exact place where the fields are stored.
  BitReader& d = record.data;
  out.use_default_lights = d.read_bit();
  out.default_lighting_type = d.read_raw_char();
  out.brightness = d.read_bit_double();
  out.contrast = d.read_bit_double();
  out.ambient_color = read_cmc(record);
}

// The dash texts of a 256-byte area: from the dash's offset to the first zero byte or the end, in
// the drawing's code page.
std::string text_in_byte_area(const BitReader& stream, std::span<const uint8_t> area, uint16_t offset) {
  // An offset past the area is pulled back to its last byte, so 300 in a 256-byte area becomes 255
  // and subspan stays in bounds. The area must not be empty, or size() - 1 would wrap around.
  const std::size_t start = std::min<std::size_t>(offset, area.size() - 1);
  std::size_t end = start;
  while (end < area.size() && area[end] != 0) ++end;
  // The zero byte is left out of the span; a dash whose offset points straight at a zero gets an
  // empty text.
  return stream.decode_text_bytes(area.subspan(start, end - start));
}

// The dash texts of a 512-byte area: UTF-16 units from the dash's offset (odd offsets allowed)
// while a unit starts at 510 or before and is not zero.
std::string text_in_unit_area(std::span<const uint8_t> area, uint16_t offset) {
  // Same clamp as for the byte area. An offset of 511 leaves no room for a whole unit, so the loop
  // does not run and the text is empty.
  const std::size_t start = std::min<std::size_t>(offset, area.size() - 1);
  std::size_t end = start;
  while (end <= area.size() - 2 && (area[end] != 0 || area[end + 1] != 0)) end += 2;
  // For example, offset 3 with the bytes 41 00 42 00 00 00 stops at 7 and passes four bytes on,
  // which gives "AB".
  return utf16le_to_utf8(area.subspan(start, end - start));
}

}  // namespace

// Turns the five-bit index of a layer's flag word into a line weight in hundredths of a
// millimetre, or into a negative code. Index 7 gives 25; 28 and 29 give -1, 30 gives -2, and the
// rest, 24 to 27 and 31, give -3. The order of the table is the stored numbering, so entries can't
// be sorted in or removed.
int16_t layer_line_weight(unsigned index) {
  static constexpr std::array<int16_t, 24> kWeights = {0,  5,  9,  13, 15, 18,  20,  25,  30,  35,  40,  50,
                                                       53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
  if (index < kWeights.size()) return kWeights[index];
  if (index == 28 || index == 29) return -1;
  if (index == 30) return -2;
  return -3;
}

// Takes the codes that layer_line_weight returns. Its -3 has no case of its own and ends as the
// default weight, like other negative codes and those above 211. A code from 0 to 211 passes
// unchanged even if the table doesn't list it, and the range check makes the cast to unsigned
// lossless.
LineWeight layer_line_weight_of_code(int16_t code) {
  constexpr int16_t kHeaviestWeight = 211;
  switch (code) {
    case -1:
      return LineWeight::by_layer();
    case -2:
      return LineWeight::by_block();
    default:
      if (code < 0 || code > kHeaviestWeight) return LineWeight::default_weight();
      return LineWeight::of_value(static_cast<uint16_t>(code));
  }
}

// Reads the entry flags in one of two layouts. Before R2007 they are a bit, a short and a bit;
// from R2007 only the short is stored. The short counts as a marker only when it is exactly 256.
TableEntryFlags read_table_entry_flags(ObjectRecordReader& record, DwgFormatClass format_class) {
  TableEntryFlags flags;
  BitReader& d = record.data;
  if (at_least(format_class, DwgFormatClass::R2007)) {
    // Nothing is stored for this from R2007 on, so it is set to true and the dependent flag below
    // follows the marker. Reading the two older bits here would shift the rest of the record by
    // two bits.
    flags.referenced = true;
    flags.xref_index_marker = d.read_bit_short() == 256;
    flags.xref_dependent = flags.xref_index_marker;
    return flags;
  }
  flags.referenced = d.read_bit();
  flags.xref_index_marker = d.read_bit_short() == 256;
  flags.xref_dependent = d.read_bit();
  return flags;
}

AppIdData read_appid(ObjectRecordReader& record, DwgFormatClass format_class) {
  AppIdData out;
  // The flags are read only to move past them; the result doesn't carry them.
  TableEntryFlags flags;
  out.name = read_name_and_flags(record, format_class, flags);
  out.trailing_byte = record.data.read_raw_char();
  out.xref_block = read_handle_ref(record);
  return out;
}

// Reads a layer, whose states are packed into one word from R2000 and are single bits before. It
// needs the version beside the format class for the last handle.
LayerData read_layer(ObjectRecordReader& record, DwgFormatClass format_class, DwgVersion version) {
  LayerData out;
  TableEntryFlags flags;
  out.name = read_name_and_flags(record, format_class, flags);
  out.xref_dependent = flags.xref_dependent;
  BitReader& d = record.data;
  if (at_least(format_class, DwgFormatClass::R2000)) {
    // The low five bits are states and the next five the line weight index. A word of 0xF0 (240)
    // has only the plot bit set among the states, and 240 >> 5 is 7, so the weight is 25.
    const auto word = static_cast<uint16_t>(d.read_bit_short());
    out.frozen = (word & 0x01) != 0;
    out.off = (word & 0x02) != 0;
    out.frozen_in_new_viewports = (word & 0x04) != 0;
    out.locked = (word & 0x08) != 0;
    out.plot = (word & 0x10) != 0;
    out.line_weight = layer_line_weight((word >> 5) & 31);
  } else {
    // The same four states in the same order, one bit each. Plot and line weight aren't stored
    // here and keep the struct's defaults.
    out.frozen = d.read_bit();
    out.off = d.read_bit();
    out.frozen_in_new_viewports = d.read_bit();
    out.locked = d.read_bit();
  }
  out.color = read_cmc(record);
  out.xref_block = read_handle_ref(record);
  // The plot style and material handles stand between the xref block and the linetype. Taking one
  // that the format lacks would put the linetype's handle into the wrong member.
  if (at_least(format_class, DwgFormatClass::R2000)) out.plot_style = read_handle_ref(record);
  if (at_least(format_class, DwgFormatClass::R2007)) out.material = read_handle_ref(record);
  out.linetype = read_handle_ref(record);
  // AC1027 is R2013. The test goes by version because the format class R2010Plus also covers
  // R2010, which has no such handle.
  if (version >= DwgVersion::AC1027) out.trailing_handle = read_handle_ref(record);
  return out;
}

// Reads a viewport configuration entry. Format-dependent groups are spread through the record, in
// the plain fields and again among the handles, so a new group has to go in at its stored place
// and not at the end.
VPortData read_vport(ObjectRecordReader& record, DwgFormatClass format_class) {
  VPortData out;
  out.name = read_name_and_flags(record, format_class, out.flags);
  BitReader& d = record.data;
  out.view_height = d.read_bit_double();
  out.aspect_ratio = d.read_bit_double();
  out.view_center = d.read_2rd();
  out.view_target = d.read_3bd_point();
  out.view_direction = d.read_3bd_point();
  out.view_twist = d.read_bit_double();
  out.lens_length = d.read_bit_double();
  out.front_clip = d.read_bit_double();
  out.back_clip = d.read_bit_double();
  // One bit per element: the array's length in the struct sets how far the reader moves, so
  // changing it changes the layout read.
  for (bool& mode : out.view_mode) mode = d.read_bit();
  if (at_least(format_class, DwgFormatClass::R2000)) out.render_mode = d.read_raw_char();
  if (at_least(format_class, DwgFormatClass::R2007)) read_lighting(record, out);
  out.lower_left = d.read_2rd();
  out.upper_right = d.read_2rd();
  out.ucs_follow = d.read_bit();
  out.circle_zoom = d.read_bit_short();
  out.fast_zoom = d.read_bit();
  for (bool& icon : out.ucs_icon) icon = d.read_bit();
  out.grid_on = d.read_bit();
  out.grid_spacing = d.read_2rd();
  out.snap_on = d.read_bit();
  out.snap_style = d.read_bit();
  out.snap_isopair = d.read_bit_short();
  out.snap_rotation = d.read_bit_double();
  out.snap_base = d.read_2rd();
  out.snap_spacing = d.read_2rd();
  // The UCS fields are unconditional from R2000 here, unlike in read_view, where a bit decides
  // whether they are stored.
  if (at_least(format_class, DwgFormatClass::R2000)) {
    out.reserved_flag = d.read_bit();
    out.ucs_per_viewport = d.read_bit();
    out.ucs_origin = d.read_3bd_point();
    out.ucs_x_axis = d.read_3bd_point();
    out.ucs_y_axis = d.read_3bd_point();
    out.ucs_elevation = d.read_bit_double();
    out.ucs_ortho_type = d.read_bit_short();
  }
  if (at_least(format_class, DwgFormatClass::R2007)) {
    out.grid_flags = d.read_bit_short();
    out.grid_major = d.read_bit_short();
  }
  out.xref_block = read_handle_ref(record);
  if (at_least(format_class, DwgFormatClass::R2007)) {
    out.background = read_handle_ref(record);
    out.visual_style = read_handle_ref(record);
    out.sun = read_handle_ref(record);
  }
  if (at_least(format_class, DwgFormatClass::R2000)) {
    // The named UCS comes before the base one here; read_ucs and read_view take them the other way
    // round.
    out.named_ucs = read_handle_ref(record);
    out.base_ucs = read_handle_ref(record);
  }
  return out;
}

// Reads a dimension style in one of two layouts that share many members but neither their order
// nor their widths. The lists of member pointers below give the stored order, so moving a name
// within a list puts values into the wrong variables.
DimStyleData read_dimstyle(ObjectRecordReader& record, DwgFormatClass format_class) {
  DimStyleData out;
  out.name = read_name_and_flags(record, format_class, out.flags);
  BitReader& d = record.data;
  const bool r2000 = at_least(format_class, DwgFormatClass::R2000);
  const bool r2007 = at_least(format_class, DwgFormatClass::R2007);
  if (r2000) {
    out.dimpost = read_text(record);
    out.dimapost = read_text(record);
    for (double* v : {&out.dimscale, &out.dimasz, &out.dimexo, &out.dimdli, &out.dimexe, &out.dimrnd, &out.dimdle,
                      &out.dimtp, &out.dimtm})
      *v = d.read_bit_double();
    if (r2007) {
      // The R2007 additions stand among the older fields instead of after them: four here, then
      // dimarcsym and dimfxlon further down, each at its own place.
      out.dimfxl = d.read_bit_double();
      out.dimjogang = d.read_bit_double();
      out.dimtfill = d.read_bit_short();
      out.dimtfillclr = read_cmc(record);
    }
    for (bool* b : {&out.dimtol, &out.dimlim, &out.dimtih, &out.dimtoh, &out.dimse1, &out.dimse2}) *b = d.read_bit();
    for (int16_t* v : {&out.dimtad, &out.dimzin, &out.dimazin}) *v = d.read_bit_short();
    if (r2007) out.dimarcsym = d.read_bit_short();
    for (double* v : {&out.dimtxt, &out.dimcen, &out.dimtsz, &out.dimaltf, &out.dimlfac, &out.dimtvp, &out.dimtfac,
                      &out.dimgap, &out.dimaltrnd})
      *v = d.read_bit_double();
    out.dimalt = d.read_bit();
    out.dimaltd = d.read_bit_short();
    for (bool* b : {&out.dimtofl, &out.dimsah, &out.dimtix, &out.dimsoxd}) *b = d.read_bit();
    out.dimclrd = read_cmc(record);
    out.dimclre = read_cmc(record);
    out.dimclrt = read_cmc(record);
    for (int16_t* v : {&out.dimadec, &out.dimdec, &out.dimtdec, &out.dimaltu, &out.dimalttd, &out.dimaunit,
                       &out.dimfrac, &out.dimlunit, &out.dimdsep, &out.dimtmove, &out.dimjust})
      *v = d.read_bit_short();
    out.dimsd1 = d.read_bit();
    out.dimsd2 = d.read_bit();
    for (int16_t* v : {&out.dimtolj, &out.dimtzin, &out.dimaltz, &out.dimalttz}) *v = d.read_bit_short();
    out.dimupt = d.read_bit();
    out.dimatfit = d.read_bit_short();
    if (r2007) out.dimfxlon = d.read_bit();
    // These fields come after dimfxlon and before the two line weights, so dimlwd and dimlwe can't
    // be read ahead of them.
    if (at_least(format_class, DwgFormatClass::R2010Plus)) {
      out.dimtxtdirection = d.read_bit();
      out.dimaltmzf = d.read_bit_double();
      out.dimaltmzs = read_text(record);
      out.dimmzf = d.read_bit_double();
      out.dimmzs = read_text(record);
    }
    out.dimlwd = d.read_bit_short();
    out.dimlwe = d.read_bit_short();
  } else {
    for (bool* b : {&out.dimtol, &out.dimlim, &out.dimtih, &out.dimtoh, &out.dimse1, &out.dimse2, &out.dimalt,
                    &out.dimtofl, &out.dimsah, &out.dimtix, &out.dimsoxd})
      *b = d.read_bit();
    // Several values that are bit shorts in the R2000 layout are whole bytes here, among them
    // dimaltd, dimzin, dimtad and dimjust. The two kinds take different numbers of bits, so the
    // calls can't be exchanged.
    out.dimaltd = d.read_raw_char();
    out.dimzin = d.read_raw_char();
    out.dimsd1 = d.read_bit();
    out.dimsd2 = d.read_bit();
    for (int16_t* v : {&out.dimtolj, &out.dimjust, &out.dimfit}) *v = d.read_raw_char();
    out.dimupt = d.read_bit();
    for (int16_t* v : {&out.dimtzin, &out.dimaltz, &out.dimalttz, &out.dimtad}) *v = d.read_raw_char();
    for (int16_t* v : {&out.dimunit, &out.dimaunit, &out.dimdec, &out.dimtdec, &out.dimaltu, &out.dimalttd})
      *v = d.read_bit_short();
    for (double* v : {&out.dimscale, &out.dimasz, &out.dimexo, &out.dimdli, &out.dimexe, &out.dimrnd, &out.dimdle,
                      &out.dimtp, &out.dimtm, &out.dimtxt, &out.dimcen, &out.dimtsz, &out.dimaltf, &out.dimlfac,
                      &out.dimtvp, &out.dimtfac, &out.dimgap})
      *v = d.read_bit_double();
    out.dimpost = read_text(record);
    out.dimapost = read_text(record);
    // Before R2000 the arrow blocks are stored by name; from R2000 the handles dimblk, dimblk1 and
    // dimblk2 below take their place.
    out.dimblk_name = read_text(record);
    out.dimblk1_name = read_text(record);
    out.dimblk2_name = read_text(record);
    out.dimclrd = read_cmc(record);
    out.dimclre = read_cmc(record);
    out.dimclrt = read_cmc(record);
  }
  (void)d.read_bit();
  out.xref_block = read_handle_ref(record);
  out.dimtxsty = read_handle_ref(record);
  if (r2000) {
    out.dimldrblk = read_handle_ref(record);
    out.dimblk = read_handle_ref(record);
    out.dimblk1 = read_handle_ref(record);
    out.dimblk2 = read_handle_ref(record);
  }
  if (r2007) {
    out.dimltype = read_handle_ref(record);
    out.dimltex1 = read_handle_ref(record);
    out.dimltex2 = read_handle_ref(record);
  }
  return out;
}

// Reads a linetype in three dependent steps: the dashes, then the shared text area their offsets
// point into, then one handle per dash. The number of dashes read governs the last step.
LineTypeData read_linetype(ObjectRecordReader& record, DwgFormatClass format_class) {
  LineTypeData out;
  TableEntryFlags flags;
  out.name = read_name_and_flags(record, format_class, flags);
  out.xref_dependent = flags.xref_dependent;
  BitReader& d = record.data;
  out.description = read_text(record);
  out.pattern_length = d.read_bit_double();
  out.alignment = d.read_raw_char();
  // At most 255 dashes, and no more than the data holds: the dashes a damaged count claims past
  // the end would all be zeros.
  const uint8_t dash_count = d.read_raw_char();
  // Set while the dashes are read, because from R2007 the text area is present only if at least
  // one dash has flag 0x02.
  bool any_text = false;
  // A dash takes at least 138 bits (five 2-bit codes and two 64-bit offsets), so 1380 bits left
  // can hold ten dashes at most, even if the count byte says 255.
  out.dashes = read_list<LineTypeDashData>(record, dash_count, kMinDashBits, [&] {
    LineTypeDashData dash;
    dash.length = d.read_bit_double();
    dash.complex_shape_code = static_cast<uint16_t>(d.read_bit_short());
    dash.x_offset = d.read_raw_double();
    dash.y_offset = d.read_raw_double();
    dash.scale = d.read_bit_double();
    dash.rotation = d.read_bit_double();
    dash.shape_flags = static_cast<uint16_t>(d.read_bit_short());
    any_text = any_text || (dash.shape_flags & 0x02) != 0;
    return dash;
  });
  if (!at_least(format_class, DwgFormatClass::R2007)) {
    std::array<uint8_t, 256> area{};
    // Before R2007 the area is stored even when no dash has a text, so it is read regardless, to
    // leave the reader behind it.
    d.read_raw_bytes(area);
    for (LineTypeDashData& dash : out.dashes) {
      // With flag 0x02 set, the shape code is not a shape number but the offset of the dash's text
      // in the area: 12 means the text starts at byte 12.
      if ((dash.shape_flags & 0x02) != 0) dash.text = text_in_byte_area(d, area, dash.complex_shape_code);
    }
  } else if (any_text) {
    std::array<uint8_t, 512> area{};
    d.read_raw_bytes(area);
    for (LineTypeDashData& dash : out.dashes) {
      if ((dash.shape_flags & 0x02) != 0) dash.text = text_in_unit_area(area, dash.complex_shape_code);
    }
  }
  out.xref_block = read_handle_ref(record);
  // One shape file handle per dash that was read (every dash read is kept); the conversion pairs
  // them by position.
  out.shape_files.reserve(out.dashes.size());
  // The loop runs over the dashes kept, not over dash_count, which may claim more than were read.
  for (std::size_t i = 0; i < out.dashes.size(); ++i) out.shape_files.push_back(read_handle_ref(record));
  return out;
}

// Reads a text style in one fixed layout; only the entry flags depend on the format class, and of
// those just the xref dependence is kept.
TextStyleData read_text_style(ObjectRecordReader& record, DwgFormatClass format_class) {
  TextStyleData out;
  TableEntryFlags flags;
  out.name = read_name_and_flags(record, format_class, flags);
  out.xref_dependent = flags.xref_dependent;
  BitReader& d = record.data;
  // The shape-file bit comes first: a style whose file holds shapes, not a font, and that its DXF
  // marks with 70 bit 1, has the first bit set.
  out.shape_file = d.read_bit();
  out.vertical = d.read_bit();
  out.fixed_height = d.read_bit_double();
  out.width_factor = d.read_bit_double();
  out.oblique_angle = d.read_bit_double();
  out.generation = d.read_raw_char();
  out.last_height = d.read_bit_double();
  out.font_file = read_text(record);
  out.big_font_file = read_text(record);
  out.xref_block = read_handle_ref(record);
  return out;
}

// Reads a block's header. Choices made among the plain fields decide what is read from the
// handles: the xref bits, the owned count and the insert bytes must all be known before the first
// handle is taken.
BlockHeaderData read_block_header(ObjectRecordReader& record, DwgFormatClass format_class) {
  BlockHeaderData out;
  TableEntryFlags flags;
  out.name = read_name_and_flags(record, format_class, flags);
  BitReader& d = record.data;
  const bool r2000 = at_least(format_class, DwgFormatClass::R2000);
  std::size_t inserts_read = 0;  // the referencing INSERTs the block names, kept or not
  out.anonymous = d.read_bit();
  out.has_attributes = d.read_bit();
  out.is_xref = d.read_bit();
  out.xref_overlaid = d.read_bit();
  // A block that is an xref or an overlay stores neither an owned count nor the first and last
  // entity handles, so both places below test this.
  const bool lists_entities = !out.is_xref && !out.xref_overlaid;
  if (r2000) out.loaded = d.read_bit();
  if (at_least(format_class, DwgFormatClass::R2004) && lists_entities) {
    out.owned_count = read_count(record);
    // Records that a count was stored, which tells a stored zero from a format or a block that has
    // none, and later decides whether the handle list is read.
    out.owned_count_read = true;
  }
  out.base_point = d.read_3bd_point();
  out.xref_path = read_text(record);
  if (r2000) {
    out.r2000_part_read = true;
    // One byte per referencing INSERT, ended by a zero byte; the end of the data ends it too. The
    // bytes kept, and their handles, are held to the read's allowance: a byte it cannot keep ends
    // the record's read there.
    while (d.bits_remaining() >= 8) {
      const uint8_t byte = d.read_raw_char();
      // The ending zero is consumed but not kept, so the description starts right after it. The
      // bytes 1, 1, 0 give two entries and later two insert handles.
      if (byte == 0) break;
      if (!record.keep_in(out.insert_count_bytes, byte)) break;
      ++inserts_read;
    }
    out.description = read_text(record);
    // Keeps the size as stored; it can be larger than the preview actually read, so use the
    // preview's own length to walk it.
    out.preview_size = read_count(record);
    // The preview is no longer than the bytes the data still holds.
    out.preview = d.read_byte_run(reserve_bound(out.preview_size, record, 8));
  }
  if (at_least(format_class, DwgFormatClass::R2007)) {
    // Tells the caller that the three fields below came from the record and are not the struct's
    // defaults.
    out.r2007_part_read = true;
    out.insert_units = d.read_bit_short();
    out.explodable = d.read_bit();
    out.block_scaling = d.read_raw_char();
  }
  out.xref_block = read_handle_ref(record);
  out.block_entity = read_handle_ref(record);
  if (!at_least(format_class, DwgFormatClass::R2004) && lists_entities) {
    (void)read_handle_ref(record);  // first entity
    (void)read_handle_ref(record);  // last entity
  }
  // The list ends where the handle stream does, whatever the count claims.
  if (out.owned_count_read) out.owned_entities = read_handle_list(record, out.owned_count, true);
  // Follows the entity handles, whichever form they had, so those must have been taken first.
  out.end_block_entity = read_handle_ref(record);
  if (r2000) {
    out.insert_handles.reserve(out.insert_count_bytes.size());
    // Each byte stands for one handle whatever its value: a byte of 3 does not bring three. The
    // layout handle comes after the last of them.
    for (std::size_t i = 0; i < inserts_read; ++i) {
      const Handle insert = read_handle_ref(record);
      if (i < out.insert_count_bytes.size()) out.insert_handles.push_back(insert);
    }
    out.layout = read_handle_ref(record);
  }
  return out;
}

// Reads a named coordinate system. The R2000 additions come in two parts, three plain fields
// before the xref block handle and two handles after it.
UcsData read_ucs(ObjectRecordReader& record, DwgFormatClass format_class) {
  UcsData out;
  out.name = read_name_and_flags(record, format_class, out.flags);
  BitReader& d = record.data;
  out.origin = d.read_3bd_point();
  out.x_direction = d.read_3bd_point();
  out.y_direction = d.read_3bd_point();
  const bool r2000 = at_least(format_class, DwgFormatClass::R2000);
  if (r2000) {
    out.elevation = d.read_bit_double();
    out.ortho_view_type = d.read_bit_short();
    out.ortho_type = d.read_bit_short();
  }
  out.xref_block = read_handle_ref(record);
  if (r2000) {
    out.base_ucs = read_handle_ref(record);
    out.named_ucs = read_handle_ref(record);
  }
  return out;
}

// Reads a named view. It shares much of the viewport's layout, but stores a width in place of the
// aspect ratio and makes its UCS optional.
ViewData read_view(ObjectRecordReader& record, DwgFormatClass format_class) {
  ViewData out;
  out.name = read_name_and_flags(record, format_class, out.flags);
  BitReader& d = record.data;
  const bool r2000 = at_least(format_class, DwgFormatClass::R2000);
  const bool r2007 = at_least(format_class, DwgFormatClass::R2007);
  out.view_height = d.read_bit_double();
  out.view_width = d.read_bit_double();
  out.view_center = d.read_2rd();
  out.view_target = d.read_3bd_point();
  out.view_direction = d.read_3bd_point();
  out.twist_angle = d.read_bit_double();
  out.lens_length = d.read_bit_double();
  out.front_clip = d.read_bit_double();
  out.back_clip = d.read_bit_double();
  for (bool& mode : out.view_mode) mode = d.read_bit();
  if (r2000) out.render_mode = d.read_raw_char();
  if (r2007) read_lighting(record, out);
  out.paper_space = d.read_bit();
  // This bit governs two separate places: the five UCS fields just below and the two UCS handles
  // near the end. Both must test it, or the handles after them are read from the wrong place.
  if (r2000) out.associated_ucs = d.read_bit();
  if (out.associated_ucs) {
    out.ucs_origin = d.read_3bd_point();
    out.ucs_x_axis = d.read_3bd_point();
    out.ucs_y_axis = d.read_3bd_point();
    out.ucs_elevation = d.read_bit_double();
    out.ucs_ortho_view_type = d.read_bit_short();
  }
  if (r2007) out.camera_plottable = d.read_bit();
  out.xref_block = read_handle_ref(record);
  if (r2007) {
    out.background = read_handle_ref(record);
    out.visual_style = read_handle_ref(record);
    out.sun = read_handle_ref(record);
  }
  if (r2000 && out.associated_ucs) {
    out.base_ucs = read_handle_ref(record);
    out.named_ucs = read_handle_ref(record);
  }
  if (r2007) out.live_section = read_handle_ref(record);
  return out;
}

// Reads a control object: the count, that many entry handles, then the model and paper space
// handles. The two last are found only by position, behind the whole list.
BlockControlData read_table_control(ObjectRecordReader& record) {
  BlockControlData out;
  out.count = read_count(record);
  out.entries = read_handle_list(record, out.count, true);
  out.model_space = read_handle_ref(record);
  out.paper_space = read_handle_ref(record);
  return out;
}

VpEntHdrControlData read_vp_ent_hdr_control(ObjectRecordReader& record) {
  VpEntHdrControlData out;
  // A negative count becomes 0 before the cast below; as an unsigned number, -1 would ask for
  // 4294967295 entries.
  out.count = std::max<int16_t>(record.data.read_bit_short(), 0);
  out.entries = read_handle_list(record, static_cast<uint32_t>(out.count), true);
  return out;
}

// Takes no format class: the name and flags are read here in the bit, short, bit form for all
// formats, not through read_name_and_flags.
VpEntHdrData read_vp_ent_hdr(ObjectRecordReader& record) {
  VpEntHdrData out;
  BitReader& d = record.data;
  out.name = read_text(record);
  out.referenced = d.read_bit();
  out.xref_index_marker = d.read_bit_short() == 256;
  out.xref_dependent = d.read_bit();
  out.on = d.read_bit();
  // The number of handles is fixed by the array in the struct; no count is stored for them.
  for (Handle& handle : out.handles) handle = read_handle_ref(record);
  return out;
}

}  // namespace korvidan::object_reader
