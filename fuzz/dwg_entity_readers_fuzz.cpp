// The DWG entity and object readers and the embedded-entity decoder over arbitrary bytes. The first byte
// picks the version, the second the reader (or, past the readers, the embedded decoder with a type
// code from the next two bytes); the rest is the record's data stream, or, when the reader byte's
// top bit is set, a data stream and a handle stream cut from it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/curves.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/dimensions.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/hatches.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/images.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/inserts_polylines.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/leaders.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/mleader_context.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/mlines_meshes.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/modeler_geometry.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/proxies_lights.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/splines.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/tables.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/texts.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/viewports.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/block_visibility.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/geodata_material.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/layouts.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/table_content.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/table_styles.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/visual_styles.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/xrecords.h"
#include "korvidan/io/dwg/embedded_entity.h"
#include "korvidan/io/dwg/record_conversion_helpers.h"
#include "korvidan/support/internal_failure.h"

namespace {

using namespace korvidan;
namespace r = korvidan::object_reader;

using Reader = void (*)(ObjectRecordReader&, DwgFormatClass, DwgVersion);

// Every reader, in a fixed order; the results are dropped.
const Reader kReaders[] = {
    [](ObjectRecordReader& x, DwgFormatClass, DwgVersion) { (void)r::read_point(x); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_line(x, c); },
    [](ObjectRecordReader& x, DwgFormatClass, DwgVersion) { (void)r::read_circle(x); },
    [](ObjectRecordReader& x, DwgFormatClass, DwgVersion) { (void)r::read_arc(x); },
    [](ObjectRecordReader& x, DwgFormatClass, DwgVersion) { (void)r::read_ellipse(x); },
    [](ObjectRecordReader& x, DwgFormatClass, DwgVersion) { (void)r::read_ray(x); },
    [](ObjectRecordReader& x, DwgFormatClass, DwgVersion) { (void)r::read_solid(x); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_face3d(x, c); },
    [](ObjectRecordReader& x, DwgFormatClass, DwgVersion) { (void)r::read_shape(x); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_insert(x, c); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_minsert(x, c); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_vertex_2d(x, c); },
    [](ObjectRecordReader& x, DwgFormatClass, DwgVersion) { (void)r::read_vertex_3d(x); },
    [](ObjectRecordReader& x, DwgFormatClass, DwgVersion) { (void)r::read_pface_face(x); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_polyline_2d(x, c); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_polyline_3d(x, c); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_polyface_mesh(x, c); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_polygon_mesh(x, c); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_lwpolyline(x, c, false); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_lwpolyline(x, c, true); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_text(x, c); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion v) { (void)r::read_attribute(x, c, v); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion v) {
      (void)r::read_attribute_definition(x, c, v);
    },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion v) { (void)r::read_mtext(x, c, v); },
    [](ObjectRecordReader& x, DwgFormatClass, DwgVersion v) { (void)r::read_embedded_mtext(x, v); },
    [](ObjectRecordReader& x, DwgFormatClass, DwgVersion) { (void)r::read_arc_aligned_text(x); },
    [](ObjectRecordReader& x, DwgFormatClass, DwgVersion) { (void)r::read_rtext(x); },
    [](ObjectRecordReader& x, DwgFormatClass, DwgVersion v) { (void)r::read_geo_position_marker(x, v); },
    [](ObjectRecordReader& x, DwgFormatClass, DwgVersion v) { (void)r::read_spline(x, v); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_hatch(x, c, false); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_hatch(x, c, true); },
    [](ObjectRecordReader& x, DwgFormatClass, DwgVersion) { (void)r::read_mline(x); },
    [](ObjectRecordReader& x, DwgFormatClass, DwgVersion) { (void)r::read_mesh(x); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_dimension_ordinate(x, c); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_dimension_linear(x, c); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_dimension_aligned(x, c); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_dimension_angular_3point(x, c); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_dimension_angular_2line(x, c); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_dimension_radial(x, c); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_arc_dimension(x, c); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_large_radial_dimension(x, c); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_mleader_context(x, c, true); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion v) { (void)r::read_leader(x, c, v); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_tolerance(x, c); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion v) { (void)r::read_multileader(x, c, v); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion v) { (void)r::read_mleader_style(x, c, v); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_raster_image(x, c); },
    [](ObjectRecordReader& x, DwgFormatClass, DwgVersion) { (void)r::read_underlay(x); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_ole2frame(x, c); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_ole_frame(x, c); },
    [](ObjectRecordReader& x, DwgFormatClass, DwgVersion) { (void)read_section_symbol(x); },
    [](ObjectRecordReader& x, DwgFormatClass, DwgVersion) { (void)read_raw_object_payload(x, 0x100); },
    [](ObjectRecordReader& x, DwgFormatClass, DwgVersion v) {
      (void)read_section_view_style(x, v >= DwgVersion::AC1032);
    },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion v) {
      (void)read_embedded_entity(x, x.data.read_raw_char(), x.data.read_raw_char(), c, v);
    },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion v) {
      // The type is read in a statement of its own so that its byte comes before the bit count in
      // the stream. As arguments of one call, the two reads would have no fixed order, and the
      // same input could decode differently from one build to another. The count comes from the
      // record too, so it need not match the bits that are left.
      const uint16_t type = x.data.read_raw_char();
      (void)read_embedded_entity_bits(x, type, static_cast<uint64_t>(x.data.read_bit_long()), c, v);
    },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_viewport(x, c); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion v) { (void)r::read_visual_style(x, c, v); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion v) {
      (void)r::read_modeler_geometry(x, c, v, x.data.read_bit(), false);
    },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion v) {
      (void)r::read_surface(x, c, v, false, static_cast<SurfaceKind>(x.data.read_raw_char() % 7));
    },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_plot_settings(x, c); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_layout(x, c); },
    [](ObjectRecordReader& x, DwgFormatClass, DwgVersion) { (void)r::read_xrecord(x); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion v) { (void)r::read_table_entity(x, c, v); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_table_content(x, c); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_table_style(x, c); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) {
      (void)r::read_cell_value(x, c, x.data.read_bit());
    },
    [](ObjectRecordReader& x, DwgFormatClass, DwgVersion) { (void)r::read_cell_style(x); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion v) {
      // Three fixed bytes stand in for the graphics, and 0x100 is fixed as well, so only the
      // record's own stream, the format class and the version vary for this reader.
      const std::vector<uint8_t> graphics = {1, 2, 3};
      (void)r::read_proxy_entity(x, c, v, graphics, 0x100);
    },
    [](ObjectRecordReader& x, DwgFormatClass, DwgVersion v) { (void)r::read_point_cloud(x, v); },
    [](ObjectRecordReader& x, DwgFormatClass, DwgVersion) { (void)r::read_point_cloud_ex(x); },
    [](ObjectRecordReader& x, DwgFormatClass, DwgVersion) { (void)r::read_section_object(x); },
    [](ObjectRecordReader& x, DwgFormatClass, DwgVersion) { (void)r::read_light(x, true); },
    [](ObjectRecordReader& x, DwgFormatClass, DwgVersion) { (void)r::read_camera(x); },
    [](ObjectRecordReader& x, DwgFormatClass, DwgVersion) { (void)r::read_navisworks_model(x); },
    [](ObjectRecordReader& x, DwgFormatClass, DwgVersion) { (void)r::read_geodata(x); },
    [](ObjectRecordReader& x, DwgFormatClass c, DwgVersion) { (void)r::read_material(x, c); },
    [](ObjectRecordReader& x, DwgFormatClass, DwgVersion) { (void)r::read_block_visibility_parameter(x); },
};

// Copies the bytes into a vector that the returned pointer owns. The fuzzer's buffer is only lent
// for one call, while a BitReader built on the result keeps its bytes alive by itself. An empty
// span gives an empty vector, not a null pointer.
SharedBytes shared(std::span<const uint8_t> bytes) {
  return std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
}

}  // namespace

// Sends the input one of two ways: to decode_embedded_entity when the reader number lies past the
// table, otherwise to one reader of kReaders on a record put together by hand. No section, object
// map or record frame is involved, so a reader meets the input from its first bit.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // The two selector bytes must be there. The rest may be empty, and the chosen reader then starts
  // at the end of its stream.
  if (size < 2) return 0;
  // Gives the enum values 1 to 8 whatever the byte: 7 gives 8, and 8 wraps to 1.
  const auto version = static_cast<DwgVersion>(1 + data[0] % 8);
  // The result is dereferenced without a check, which relies on from_version knowing each value
  // from 1 to 8. A wider range in the line above has to keep to that.
  const DwgFormatClass format_class = *from_version(version);
  const std::span<const uint8_t> rest(data + 2, size - 2);
  // Seven bits choose the reader; the top bit is left for the split into two streams. So 0x01 and
  // 0x81 both choose the second entry, read_line, the first with one stream and the second with
  // two.
  const std::size_t choice = data[1] & 0x7F;
  // Numbers from the table's size up to 127 go to the embedded decoder, so the table has to stay
  // below 128 entries for that way to remain open. A reader added at the end takes over the lowest
  // of these numbers; one added in the middle shifts the meaning of saved inputs.
  if (choice >= std::size(kReaders)) {
    // The type code takes two more bytes, which the size check at the top does not cover.
    if (rest.size() < 2) return 0;
    // Little-endian, so the bytes 13 00 give type 0x13, which is 19.
    const auto type = static_cast<uint16_t>(rest[0] | rest[1] << 8);
    // The low three bits of data[1] shorten the bit count passed with these bytes, so that the
    // data can end inside a byte: 10 bytes with data[1] = 0x7B give 80 - 3 = 77 bits.
    const std::span<const uint8_t> bits = rest.subspan(2);
    (void)decode_embedded_entity(type, 8 * static_cast<uint64_t>(bits.size()) - (data[1] & 7),
                                 std::vector<uint8_t>(bits.begin(), bits.end()), format_class, version);
    // This way ends before the try block below, so an InternalFailure from the decoder is not
    // caught and counts as a crash, unlike one from a reader of the table.
    return 0;
  }
  // Filled in directly: the version and the data stream in both cases, the handle stream and its
  // start only when the top bit of data[1] is set.
  ObjectRecordReader record;
  record.version = version;
  if ((data[1] & 0x80) != 0) {
    // Rounds down, so an odd byte goes to the handle stream: 7 bytes split into 3 of data and 4 of
    // handles. With a single byte the data stream is empty.
    const std::size_t half = rest.size() / 2;
    record.data = BitReader(shared(rest.first(half)), version, TextEncoding());
    // Each stream gets a copy of its own half, so a read past the end of the data can't run on
    // into the handles.
    record.handles.emplace(shared(rest.subspan(half)), version, TextEncoding());
    // Counted in bits and equal to the length of the data stream: 3 bytes of data give 24. It has
    // to follow the split, as both describe the same boundary.
    record.handle_start = 8 * static_cast<int64_t>(half);
  } else {
    // All bytes are data here. No handle stream is set and handle_start keeps its initial value,
    // so readers also run on a record without separate handles.
    record.data = BitReader(shared(rest), version, TextEncoding());
  }
  try {
    // The index is within the table, because larger numbers have already returned above. Each
    // entry takes the same three arguments and ignores those its reader has no use for.
    kReaders[choice](record, format_class, version);
  } catch (const InternalFailure&) {
    // MLINE counts of 32768 and more end the record; the record pass catches this per record.
  }
  // Reached both after a finished read and after a caught InternalFailure; neither is a finding.
  // What the readers return has been dropped, so only crashes, sanitizer reports and timeouts
  // count.
  return 0;
}
