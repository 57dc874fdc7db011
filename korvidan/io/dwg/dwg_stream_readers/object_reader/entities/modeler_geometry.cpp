/*
 * Decodes the ACIS modeler part of an entity record and the fields that each surface kind stores
 * after it. read_surface calls read_modeler_geometry, which runs through the first ACIS data, the
 * wireframe, an optional second ACIS block and the trailing values, then reads the isoline counts
 * and branches on the kind. The readers share the bit position of record.data, so the order of
 * reads is the file layout, and a field skipped or read twice shifts what follows it. Seeks are
 * made just for ACIS data, whose true end is known after parsing, and to give up a second block.
 */
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/modeler_geometry.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include "korvidan/acis/sab_reader.h"
#include "korvidan/acis/sat_writer.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/entity_reading.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/handle_lists.h"
#include "korvidan/io/dwg/embedded_entity.h"
#include "korvidan/support/text_encoding.h"

namespace korvidan::object_reader {
namespace {

// The whole bytes left in the record's buffer: its size less the index of the next byte to load.
uint64_t modeler_bytes_left(const BitReader& data) {
  // The division drops a last part byte: 23 bits left count as 2 bytes.
  return data.bits_remaining() / 8;
}

// The end of the record's data stream in bits: the string data (or its flag) from R2007, the
// handle stream before; the whole buffer when the record has neither.
int64_t modeler_data_end(const ObjectRecordReader& record) {
  // Both values are bit offsets from the start of the record's buffer, so callers subtract
  // bit_position() to get a span.
  const int64_t end = record.has_text_stream ? record.data_end : record.handle_start;
  // Zero or a negative offset means that the stream has no such boundary.
  return end > 0 ? end : static_cast<int64_t>(record.data.size_in_bits());
}

// The count is cut before the run is read, so the result can be shorter than asked. Callers must
// go on with the size of the result, not with their count.
std::vector<uint8_t> read_modeler_bytes(BitReader& data, uint64_t count) {
  return data.read_byte_run(static_cast<std::size_t>(std::min(count, modeler_bytes_left(data))));
}

// SAT bytes as stored map back by b -> 159 - b for every byte from 33 up; the text is then cut at
// its end marker with its line ends made "\n".
std::string sat_text_of(std::vector<uint8_t>& bytes) {
  // The bytes are changed in place, so a buffer may go through here once. For 33 to 126 the
  // mapping is its own inverse (33 gives 126 and 126 gives 33), and a second pass would scramble
  // the text again.
  for (uint8_t& b : bytes) {
    // Spaces and line ends lie below 33 and stay as they are. Above 159 the difference is negative
    // and the cast wraps it: 200 gives -41, stored as 215.
    if (b >= 33) b = static_cast<uint8_t>(159 - b);
  }
  return normalize_sat_text(utf8_lossy(bytes));
}

// The SAT text of `bytes` when the read's allowance can hold it (the ledger of the stream the blocks
// came from), as the stream's own texts are held; otherwise none is kept.
std::string kept_sat_text(const BitReader& data, std::vector<uint8_t>& bytes) {
  std::string text = sat_text_of(bytes);
  // Without a ledger there is no limit. A refusal loses just the text: the blocks have already
  // been read, so the position is right for the next field.
  if (data.ledger() != nullptr && !data.ledger()->keep_element(text_heap_bytes(text))) return {};
  return text;
}

// The SAT blocks of the first ACIS part: BL sizes, each followed by its bytes, up to a size below
// 1. A size is held to the bytes the record still holds, the only bound a block has: a short record
// cannot make a block (or a run of blocks) larger than itself, and a block that claims more ends
// the list with what the record holds of it.
std::vector<uint8_t> read_sat_blocks(BitReader& data) {
  std::vector<uint8_t> all;
  for (;;) {
    const int32_t size = data.read_bit_long();
    if (size < 1) break;
    const uint64_t left = modeler_bytes_left(data);
    // With a size of 100 and 40 bytes left, take is 40: those 40 are appended and the test below
    // ends the loop.
    const uint64_t take = std::min<uint64_t>(static_cast<uint64_t>(size), left);
    // The old length is noted before the resize, so that subspan covers just the new bytes and
    // earlier blocks are not overwritten.
    const std::size_t at = all.size();
    all.resize(at + static_cast<std::size_t>(take));
    data.read_raw_bytes(std::span<uint8_t>(all).subspan(at));
    if (take < static_cast<uint64_t>(size)) break;  // the record ends inside the block
  }
  return all;
}

// The length of SAB data through its end marker, or none when it does not parse.
std::optional<uint64_t> sab_length(std::span<const uint8_t> bytes) {
  // The parse is done for its consumed count alone; its other results are dropped and the raw
  // bytes are what the callers keep.
  const auto parsed = parse_sab(bytes);
  if (!parsed) return std::nullopt;
  return parsed->consumed;
}

// Step 2: the record's own ACIS data. Returns false when an R2007+ record's SAB data does not end
// before the data stream does: then nothing more of the record is read.
bool read_first_acis(ObjectRecordReader& record, DwgFormatClass format_class, ModelerGeometryData& out) {
  // Reads the format version and then one of two layouts: SAT blocks that carry their own sizes,
  // or SAB bytes that have no stored length, so that parsing must find where they end.
  BitReader& data = record.data;
  (void)data.read_bit();
  out.format_version = static_cast<uint16_t>(data.read_bit_short());
  // Version 1 is SAT text; any other value is read as SAB.
  if (out.format_version == 1) {
    std::vector<uint8_t> bytes = read_sat_blocks(data);
    out.acis.sat_text = kept_sat_text(data, bytes);
    return true;
  }
  // The start of the SAB bytes, the base of the seeks below.
  const uint64_t p = data.bit_position();
  uint64_t n = 0;
  if (format_class < DwgFormatClass::R2007) {
    // There is no boundary to use here, so all bytes left in the buffer are taken, including
    // fields that follow the ACIS data; the seek below gives those back.
    n = modeler_bytes_left(data);
  } else {
    // The span is taken one bit short: with the end at 1000, a start at 199 gives 800 bits and 100
    // bytes, while a start at 200 gives 799 bits and 99 bytes. The signed type lets a start past
    // the end come out negative and count as 0.
    const int64_t held = modeler_data_end(record) - static_cast<int64_t>(p) - 1;
    n = held > 0 ? static_cast<uint64_t>(held) / 8 : 0;
  }
  std::vector<uint8_t> bytes = read_modeler_bytes(data, n);
  // The run may have been cut to the bytes left, so the comparisons below use what was really
  // read.
  n = bytes.size();
  out.acis.is_binary = true;
  const std::optional<uint64_t> length = sab_length(bytes);
  if (format_class < DwgFormatClass::R2007) {
    if (length) {
      const uint64_t kept = std::min(*length, n);
      bytes.resize(static_cast<std::size_t>(kept));
      // Moves back to the byte after the end marker, where the wireframe fields begin. If the data
      // did not parse, the position stays behind the whole run.
      data.seek_bit(p + 8 * kept);
    }
    out.acis.sab_bytes = std::move(bytes);
    return true;
  }
  // A length equal to n fails too: of 100 bytes, a length of 100 returns false with all of them
  // kept, while 96 trims the run and seeks to p + 768.
  if (!length || *length >= n) {
    out.acis.sab_bytes = std::move(bytes);
    return false;
  }
  bytes.resize(static_cast<std::size_t>(*length));
  data.seek_bit(p + 8 * *length);
  out.acis.sab_bytes = std::move(bytes);
  return true;
}

std::vector<AcisWireData> read_wires(ObjectRecordReader& record, DwgFormatClass format_class) {
  // A wire takes at least 12 bits: its type byte and three short BL codes.
  return read_list<AcisWireData>(record, read_count(record), 12,
                                 [&] { return read_acis_wire(record, format_class); });
}

// Step 4: a second ACIS block of a surface. Abandoned blocks rewind to where they started.
void read_second_acis(ObjectRecordReader& record, ModelerGeometryData& out) {
  // Unlike the first part, a second block is kept only when it is complete. The two successful
  // paths return from inside their branch, and everything else falls through to the rewind at the
  // end.
  BitReader& data = record.data;
  // Taken before the leading bit, so that the rewind also undoes that bit and the kind.
  const uint64_t q = data.bit_position();
  (void)data.read_bit();
  const int16_t kind = data.read_bit_short();
  if (kind == 1) {
    std::vector<uint8_t> all;
    bool ended = false;
    for (;;) {
      const int32_t size = data.read_bit_long();
      // Only a zero size ends the list properly. A negative size, or one larger than the bytes
      // left, leaves ended false and drops the blocks gathered so far.
      if (size == 0) {
        ended = true;
        break;
      }
      if (size < 0 || static_cast<uint64_t>(size) > modeler_bytes_left(data)) break;
      const std::size_t at = all.size();
      all.resize(at + static_cast<std::size_t>(size));
      data.read_raw_bytes(std::span<uint8_t>(all).subspan(at));
    }
    // A list that ends at once holds no data and is treated as no block at all.
    if (ended && !all.empty()) {
      AcisData second;
      second.sat_text = kept_sat_text(data, all);
      second.format_version = 1;
      second.is_binary = false;
      out.second_acis = std::move(second);
      return;
    }
  } else if (kind == 2) {
    const uint64_t p2 = data.bit_position();
    // The full span counts here, without the one bit that read_first_acis holds back.
    const int64_t span = modeler_data_end(record) - static_cast<int64_t>(p2);
    const uint64_t n = span > 0 ? static_cast<uint64_t>(span) / 8 : 0;
    std::vector<uint8_t> bytes = read_modeler_bytes(data, n);
    constexpr std::string_view kSignature = "ACIS BinaryFile";
    // The size test comes first, so memcmp does not read past a short buffer.
    const bool signed_ok = bytes.size() >= kSignature.size() &&
                           std::memcmp(bytes.data(), kSignature.data(), kSignature.size()) == 0;
    // 120 bits are the 15 bytes of the signature.
    if (span >= 120 && signed_ok) {
      const std::optional<uint64_t> length = sab_length(bytes);
      // The data may fill the run exactly here, where the first block needs bytes left over.
      if (length && *length <= bytes.size()) {
        bytes.resize(static_cast<std::size_t>(*length));
        AcisData second;
        second.sab_bytes = std::move(bytes);
        second.format_version = 2;
        second.is_binary = true;
        out.second_acis = std::move(second);
        // Places the reader directly behind the block, as the run may have taken in later fields.
        data.seek_bit(p2 + 8 * *length);
        return;
      }
    }
  }
  // Reached for a kind other than 1 or 2 as well. The caller then reads its next field from q, as
  // if no block had been tried.
  data.seek_bit(q);
}

// An embedded entity: a BL type code, a BL size in bits (negative as 0), then the bits; no more
// than the data stream holds are taken.
std::optional<EmbeddedEntity> read_surface_entity(ObjectRecordReader& record, DwgFormatClass format_class,
                                                  DwgVersion version) {
  BitReader& data = record.data;
  // The type code is stored as a 32-bit value, of which the low 16 bits are kept.
  const auto type_code = static_cast<uint16_t>(data.read_bit_long());
  const uint64_t bits = clamp_count(data.read_bit_long());
  return read_embedded_entity_bits(record, type_code, bits, format_class, version);
}

// An entity that could not be read becomes an empty box, which is how callers see a missing
// profile or path.
Box<EmbeddedEntity> boxed_entity(std::optional<EmbeddedEntity> entity) {
  Box<EmbeddedEntity> box;
  if (entity) box = Box<EmbeddedEntity>(std::move(*entity));
  return box;
}

// A BS count of a lofted surface: negative counts as 0.
uint32_t loft_count(BitReader& data) {
  const int16_t count = data.read_bit_short();
  // Without the test, -1 would widen to 4294967295.
  return count < 0 ? 0u : static_cast<uint32_t>(count);
}

// Eight single bits in file order, the same run in both lofted layouts.
void read_loft_flags(BitReader& data, LoftedSurfaceData& loft) {
  loft.arc_length_parameterization = data.read_bit();
  loft.no_twist = data.read_bit();
  loft.align_direction = data.read_bit();
  loft.simple_surfaces = data.read_bit();
  loft.closed_surfaces = data.read_bit();
  loft.solid = data.read_bit();
  loft.ruled_surface = data.read_bit();
  loft.virtual_guide = data.read_bit();
}

// From R2007 the sections, guides and path are handles to other objects; before, they are entities
// embedded in the record. The scalar fields also change places, so the two layouts are read apart.
LoftedSurfaceData read_lofted(ObjectRecordReader& record, DwgFormatClass format_class, DwgVersion version) {
  BitReader& data = record.data;
  LoftedSurfaceData loft;
  loft.transform = read_matrix4(record);
  if (format_class >= DwgFormatClass::R2007) {
    loft.normal_mode = data.read_bit_long();
    loft.start_draft_angle = data.read_bit_double();
    loft.end_draft_angle = data.read_bit_double();
    loft.start_draft_magnitude = data.read_bit_double();
    loft.end_draft_magnitude = data.read_bit_double();
    read_loft_flags(data, loft);
    // Both counts stand before both lists, so they must be read before either list is.
    const uint32_t sections = loft_count(data);
    const uint32_t guides = loft_count(data);
    loft.cross_section_handles = read_handle_list(record, sections, false);
    loft.guide_handles = read_handle_list(record, guides, false);
    loft.path_handle = read_handle_ref(record);
    // This layout has no presence bit; a null handle means that there is no path.
    loft.path_handle_present = loft.path_handle != 0;
    return loft;
  }
  const uint32_t sections = loft_count(data);
  const uint32_t guides = loft_count(data);
  // The bit comes early, but the path entity it announces is the last item of the record's lofted
  // part.
  const bool has_path = data.read_bit();
  loft.start_draft_angle = data.read_bit_double();
  loft.end_draft_angle = data.read_bit_double();
  loft.start_draft_magnitude = data.read_bit_double();
  loft.end_draft_magnitude = data.read_bit_double();
  read_loft_flags(data, loft);
  loft.normal_mode = data.read_bit_long();
  // The check on the bits left stops a count that the record cannot fill. An entity that fails to
  // read is skipped, so the list can end up shorter than the count.
  for (uint32_t i = 0; i < sections && data.bits_remaining() > 0; ++i) {
    if (auto e = read_surface_entity(record, format_class, version))
      record.keep_in(loft.cross_section_entities, std::move(*e));
  }
  for (uint32_t i = 0; i < guides && data.bits_remaining() > 0; ++i) {
    if (auto e = read_surface_entity(record, format_class, version))
      record.keep_in(loft.guide_entities, std::move(*e));
  }
  if (has_path) loft.path_entity = boxed_entity(read_surface_entity(record, format_class, version));
  return loft;
}

RevolvedSurfaceData read_revolved(ObjectRecordReader& record, DwgFormatClass format_class,
                                  DwgVersion version) {
  BitReader& data = record.data;
  RevolvedSurfaceData revolved;
  // The same six fields stand before the axis in older records and after the transform from R2007,
  // so one lambda serves both places.
  const auto read_drafts = [&] {
    revolved.draft_angle = data.read_bit_double();
    revolved.start_draft_distance = data.read_bit_double();
    revolved.end_draft_distance = data.read_bit_double();
    revolved.twist_angle = data.read_bit_double();
    revolved.solid = data.read_bit();
    revolved.close_to_axis = data.read_bit();
  };
  const bool r2007 = format_class >= DwgFormatClass::R2007;
  if (r2007) {
    // Here an id and a size stand where older records keep the draft fields, and the profile stays
    // empty.
    revolved.entity_id = data.read_bit_long();
    revolved.entity_size = data.read_bit_long();
  } else {
    read_drafts();
  }
  revolved.axis_point = data.read_3bd_point();
  revolved.axis_vector = data.read_3bd_point();
  revolved.revolve_angle = data.read_bit_double();
  revolved.start_angle = data.read_bit_double();
  revolved.transform = read_matrix4(record);
  if (r2007) {
    read_drafts();
  } else {
    // Older records embed the profile as their last item.
    revolved.profile = boxed_entity(read_surface_entity(record, format_class, version));
  }
  return revolved;
}

SweptSurfaceData read_swept(ObjectRecordReader& record, DwgFormatClass format_class, DwgVersion version) {
  // The two layouts hold the profile, path and options in different orders. The separate profile
  // and path transforms exist just in the older one and keep their defaults from R2007 on.
  SweptSurfaceData swept;
  if (format_class >= DwgFormatClass::R2007) {
    swept.entity_id = record.data.read_bit_long();
    swept.profile = boxed_entity(read_surface_entity(record, format_class, version));
    swept.path = boxed_entity(read_surface_entity(record, format_class, version));
    swept.sweep_options = read_surface_sweep_options(record);
    return swept;
  }
  swept.sweep_options = read_surface_sweep_options(record);
  swept.profile_transform = read_matrix4(record);
  swept.path_transform = read_matrix4(record);
  swept.profile = boxed_entity(read_surface_entity(record, format_class, version));
  swept.path = boxed_entity(read_surface_entity(record, format_class, version));
  return swept;
}

}  // namespace

AcisWireData read_acis_wire(ObjectRecordReader& record, DwgFormatClass format_class) {
  BitReader& data = record.data;
  AcisWireData wire;
  const uint8_t type = data.read_raw_char();
  // Types above 4 are stored as 0, so later code sees 0 to 4.
  wire.wire_type = type <= 4 ? type : 0;
  wire.selection_marker = data.read_bit_long();
  // The color number is 16 bits wide before R2004 and 32 bits from then on; reading the wrong
  // width would shift the rest of the wire.
  const int32_t number = format_class < DwgFormatClass::R2004 ? data.read_bit_short() : data.read_bit_long();
  if (number == 0) {
    wire.color = EntityColor::by_block();
  } else if (number == 256) {
    wire.color = EntityColor::by_layer();
  } else {
    // Just the low byte is the index: 7 stays 7, and 257 becomes 1.
    wire.color = EntityColor::from_index(static_cast<uint8_t>(number & 0xFF));
  }
  wire.acis_index = data.read_bit_long();
  // A point takes at least 6 bits, two for each of its three coordinates.
  wire.points = read_list<Vector3>(record, read_count(record), 6, [&] { return data.read_3bd_point(); });
  wire.transform_present = data.read_bit();
  // The transform fields are stored only when the bit is set; otherwise they keep their defaults.
  if (wire.transform_present) {
    for (double& value : wire.axes) value = data.read_bit_double();
    wire.translation = data.read_3bd_point();
    wire.scale = data.read_3bd_point();
    for (bool& flag : wire.transform_flags) flag = data.read_bit();
  }
  return wire;
}

Matrix4 read_matrix4(ObjectRecordReader& record) {
  Matrix4 matrix;
  // The values go into the matrix in the order they are stored, with no transposing.
  for (double& value : matrix.m) value = record.data.read_bit_double();
  return matrix;
}

SweepOptionsData read_surface_sweep_options(ObjectRecordReader& record) {
  // This layout does not depend on the version; extruded and swept surfaces share it.
  BitReader& data = record.data;
  SweepOptionsData options;
  options.draft_angle = data.read_bit_double();
  options.start_draft_distance = data.read_bit_double();
  options.end_draft_distance = data.read_bit_double();
  options.twist_angle = data.read_bit_double();
  options.scale_factor = data.read_bit_double();
  options.align_angle = data.read_bit_double();
  options.solid = data.read_bit();
  options.sweep_alignment = data.read_bit_short();
  options.alignment_extra = data.read_bit_short();
  options.align_start = data.read_bit();
  options.bank = data.read_bit();
  options.base_point_set = data.read_bit();
  options.sweep_transform_computed = data.read_bit();
  options.path_transform_computed = data.read_bit();
  options.reference_vector = data.read_3bd_point();
  options.sweep_transform = read_matrix4(record);
  options.path_transform = read_matrix4(record);
  return options;
}

ModelerGeometryData read_modeler_geometry(ObjectRecordReader& record, DwgFormatClass format_class,
                                          DwgVersion version, bool data_store, bool second_block) {
  BitReader& data = record.data;
  ModelerGeometryData out;
  const bool r2013 = version >= DwgVersion::AC1027;
  // The version and binary flag are set here because nothing in the record will set them;
  // sab_bytes stays empty.
  if (r2013 && data_store) {
    // The SAB bytes of such a record are attached later from the data-store section.
    out.format_version = 2;
    out.acis.is_binary = true;
  }
  // From AC1027 no empty bit is stored, and a record without data-store bytes counts as empty. The
  // first ACIS data is therefore read from the record itself only before AC1027.
  out.acis_empty = r2013 ? !data_store : data.read_bit();
  if (!data_store && !out.acis_empty) {
    // On false the position is not at the wireframe, so the result goes back with the ACIS bytes
    // and the defaults for the rest.
    if (!read_first_acis(record, format_class, out)) return out;
  }
  out.wireframe_present = data.read_bit();
  if (out.wireframe_present) {
    out.point_present = data.read_bit();
    if (out.point_present) out.point_of_reference = data.read_3bd_point();
    out.isoline_count = static_cast<uint32_t>(data.read_bit_long());
    out.wires_present = data.read_bit();
    if (out.wires_present) out.wires = read_wires(record, format_class);
    // The silhouettes follow whether or not the wires bit was set, and each can carry a wire list
    // of its own.
    out.silhouettes = read_list<AcisSilhouetteData>(record, read_count(record), 40, [&] {
      AcisSilhouetteData silhouette;
      silhouette.viewport_id = static_cast<int64_t>(data.read_bit_long_long());
      silhouette.target = data.read_3bd_point();
      silhouette.view_direction = data.read_3bd_point();
      silhouette.up_direction = data.read_3bd_point();
      silhouette.perspective = data.read_bit();
      silhouette.wires_present = data.read_bit();
      if (silhouette.wires_present) silhouette.wires = read_wires(record, format_class);
      return silhouette;
    });
    out.end_flag = data.read_bit();
  } else if (!r2013) {
    // Without a wireframe, the end flag is stored only before AC1027.
    out.end_flag = data.read_bit();
  }
  // Tells a flag that was read as 0 from one that was not stored, since both leave no set flag in
  // out.
  const bool end_flag_read = out.wireframe_present || !r2013;
  // A second block is tried when the end flag was read and is clear, or when an AC1027 record has
  // no wireframe and so no flag. A set flag rules it out.
  if (second_block && ((end_flag_read && !out.end_flag) || (r2013 && !out.wireframe_present))) {
    read_second_acis(record, out);
  }
  if (format_class >= DwgFormatClass::R2007) {
    // Read even when no entries follow, because the value is in the record either way.
    const int32_t value = data.read_bit_long();
    // The version is compared as a signed number, so 0xFFFF counts as -1 and has no entries.
    if (!data_store && static_cast<int16_t>(out.format_version) >= 2) {
      out.handle_entries = read_list<ModelerHandleEntry>(record, clamp_count(value), 4, [&] {
        ModelerHandleEntry entry;
        entry.first_value = data.read_bit_long();
        entry.second_value = data.read_bit_long();
        entry.handle = read_handle_ref(record);
        entry.handle_present = entry.handle != 0;
        return entry;
      });
    }
  }
  if (r2013) {
    out.tail.flag = data.read_bit();
    out.tail.first_long = data.read_bit_long();
    out.tail.first_short = data.read_bit_short();
    out.tail.second_short = data.read_bit_short();
    uint64_t raw = 0;
    // The first byte is the lowest: 01 02 and six zeros give 0x0201. The widening must come before
    // the shift, which reaches 56 bits.
    for (unsigned i = 0; i < 8; ++i) raw |= static_cast<uint64_t>(data.read_raw_char()) << (8 * i);
    out.tail.raw_value = raw;
    out.tail.second_long = data.read_bit_long();
  }
  return out;
}

SurfaceData read_surface(ObjectRecordReader& record, DwgFormatClass format_class, DwgVersion version,
                         bool data_store, SurfaceKind kind) {
  BitReader& data = record.data;
  SurfaceData out;
  out.kind = kind;
  // The modeler part must be read first, since the surface fields start where it leaves the
  // position.
  out.modeler = read_modeler_geometry(record, format_class, version, data_store, true);
  const bool versioned =
      kind == SurfaceKind::Lofted || kind == SurfaceKind::Revolved || kind == SurfaceKind::Swept;
  // Other kinds, and records before R2007, have no version field and keep the default of 1.
  if (versioned && format_class >= DwgFormatClass::R2007) {
    out.surface_version = static_cast<uint16_t>(data.read_bit_short());
  }
  out.u_isolines = static_cast<uint16_t>(data.read_bit_short());
  out.v_isolines = static_cast<uint16_t>(data.read_bit_short());
  switch (kind) {
    case SurfaceKind::Generic:
      break;
    case SurfaceKind::Plane:
      // A plane adds no fields; the empty alternative just marks the kind.
      out.parameters = PlaneSurfaceData{};
      break;
    case SurfaceKind::Extruded: {
      ExtrudedSurfaceData extruded;
      // The field order is the same for all versions here; the version matters only to the
      // embedded profile.
      extruded.sweep_options = read_surface_sweep_options(record);
      extruded.sweep_vector = data.read_3bd_point();
      extruded.transform = read_matrix4(record);
      extruded.profile = boxed_entity(read_surface_entity(record, format_class, version));
      out.parameters = std::move(extruded);
      break;
    }
    case SurfaceKind::Lofted:
      out.parameters = read_lofted(record, format_class, version);
      break;
    case SurfaceKind::Revolved:
      out.parameters = read_revolved(record, format_class, version);
      break;
    case SurfaceKind::Swept:
      out.parameters = read_swept(record, format_class, version);
      break;
    case SurfaceKind::Nurbs: {
      NurbSurfaceData nurbs;
      // Before AC1027 nothing is read and the fields keep their defaults.
      if (version >= DwgVersion::AC1027) {
        nurbs.short_value = data.read_bit_short();
        nurbs.flag = data.read_bit();
        for (double& value : nurbs.values) value = data.read_bit_double();
      }
      out.parameters = nurbs;
      break;
    }
  }
  return out;
}

}  // namespace korvidan::object_reader
