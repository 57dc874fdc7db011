/*
 * Builds whole R2004 drawings in memory from a few hand-written records. Each drawing is made in
 * the same way: records are written field by field, added to an objects section under their
 * handles, and wrapped with a header, classes and a handle table in a paged file. Large inputs are
 * made of long runs of repeated data, such as zero bytes or one point over and over, so their size
 * is set by a parameter. The handle inside a record and the one it is added under are passed
 * separately and must be kept equal.
 */
#include "testing/compressed_drawings.h"

#include <cmath>
#include <functional>
#include <string>

#include "testing/dwg_build_fixture.h"
#include "testing/dwg_container_writer.h"

namespace orvane::testing {

namespace {

// The callback writes only the fields particular to the type. The common entity data is in place
// before it runs, and the record is closed with the type number after it.
std::vector<uint8_t> entity_record(uint64_t handle, uint16_t type,
                                   const std::function<void(RecordWriter&)>& fields) {
  EntityCommonSpec common;
  common.handle = handle;
  RecordWriter w = entity_writer(korvidan::DwgVersion::AC1018, common);
  fields(w);
  return w.finish(type);
}

PagedSection compressed_section(std::string name, std::vector<uint8_t> bytes) {
  PagedSection section;
  section.name = std::move(name);
  section.bytes = std::move(bytes);
  section.back_references = true;
  return section;
}

// The fields of a LINE from (x0, y0) to (x1, y1) after its common data.
void write_line_fields(BitWriter& d, double x0, double y0, double x1, double y1) {
  // With this bit set neither z coordinate is written. The rest goes by axis, not by point: both x
  // values, then both y values, each end stored against its start.
  d.write_bit(true);  // z is zero
  d.write_raw_double(x0);
  d.write_bit_double_with_default(x1, x0);
  d.write_raw_double(y0);
  d.write_bit_double_with_default(y1, y0);
  d.write_bit(true);  // thickness 0
  d.write_bit(true);  // extrusion (0, 0, 1)
}

}  // namespace

std::vector<uint8_t> line_record(uint64_t handle, double x0, double y0, double x1, double y1) {
  return entity_record(handle, 19, [&](RecordWriter& w) { write_line_fields(w.data(), x0, y0, x1, y1); });
}

std::vector<uint8_t> ole_frame_record(uint64_t handle, std::size_t size) {
  return entity_record(handle, 74, [&](RecordWriter& w) {
    BitWriter& d = w.data();
    d.write_bit_short(2);  // version
    d.write_bit_short(0);  // mode
    d.write_bit_long(static_cast<int32_t>(size));
    // The length written just before must equal the number of bytes here, or the fields after them
    // would be read from the wrong place.
    d.write_raw_bytes(std::vector<uint8_t>(size, 0));
    d.write_raw_char(0);
  });
}

std::vector<uint8_t> lwpolyline_record(uint64_t handle, const std::vector<korvidan::Vector2>& points) {
  return entity_record(handle, 77, [&](RecordWriter& w) {
    BitWriter& d = w.data();
    d.write_bit_short(0);  // flags
    d.write_bit_long(static_cast<int32_t>(points.size()));
    // The first point is stored in full since it has no predecessor, so the list must not be
    // empty.
    d.write_2rd(points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i) {
      // Each coordinate is stored against the same one of the previous point. A point equal to the
      // last costs two bits per coordinate, four in all.
      d.write_bit_double_with_default(points[i].x, points[i - 1].x);
      d.write_bit_double_with_default(points[i].y, points[i - 1].y);
    }
  });
}

// The offsets and the bytes must come from the same writer once all its records are added, because
// the handle table locates the records within that objects section.
std::vector<uint8_t> compressed_r2004_drawing(const ObjectsSectionWriter& objects) {
  PagedFileContents contents;
  contents.sections = {
      compressed_section("AcDb:Header", header_section(korvidan::DwgVersion::AC1018, {})),
      compressed_section("AcDb:Classes", framed_section(true, std::vector<uint8_t>(8, 0), false)),
      compressed_section("AcDb:Handles", handles_section(objects.offsets())),
      compressed_section("AcDb:AcDbObjects", objects.bytes())};
  return write_paged_file(contents).bytes;
}

// Gives repeats + 4 points. The last corner returns to (0, 0), so with at least one repeat the
// square closes by its own points and needs no closed flag.
std::vector<korvidan::Vector2> repeated_point_then_square(std::size_t repeats) {
  std::vector<korvidan::Vector2> points(repeats, korvidan::Vector2(0, 0));
  for (const korvidan::Vector2 corner : {korvidan::Vector2(100, 0), korvidan::Vector2(100, 100),
                                         korvidan::Vector2(0, 100), korvidan::Vector2(0, 0)})
    points.push_back(corner);
  return points;
}

// The two lines have the handles and file order on either side of the picture, so a reader reaches
// the second only by getting past all of its bytes.
std::vector<uint8_t> lines_around_blank_picture(std::size_t picture) {
  ObjectsSectionWriter objects;
  objects.add(0x20, line_record(0x20, 0, 0, 1, 1));
  objects.add(0x21, ole_frame_record(0x21, picture));
  objects.add(0x22, line_record(0x22, 2, 2, 3, 3));
  return compressed_r2004_drawing(objects);
}

std::vector<uint8_t> circle_beside_blank_picture(std::size_t vertices, std::size_t picture) {
  std::vector<korvidan::Vector2> circle;
  for (std::size_t i = 0; i < vertices; ++i) {
    // The angle stops one step short of the full turn, so the first vertex is not repeated: 4
    // vertices lie at 0, 90, 180 and 270 degrees. There must be at least one, as lwpolyline_record
    // reads the first point.
    const double a = 2 * 3.141592653589793 * static_cast<double>(i) / static_cast<double>(vertices);
    circle.emplace_back(10 * std::cos(a), 10 * std::sin(a));
  }
  ObjectsSectionWriter objects;
  objects.add(0x20, lwpolyline_record(0x20, circle));
  objects.add(0x21, ole_frame_record(0x21, picture));
  return compressed_r2004_drawing(objects);
}

std::vector<uint8_t> lines_with_extended_data(std::size_t lines, std::size_t integers) {
  ObjectsSectionWriter objects;
  // The extended data of the lines names this application by its handle, 0x12, so the two must
  // stay the same.
  RecordWriter app = object_writer(korvidan::DwgVersion::AC1018, 0x12);
  write_appid(app, "ORVANE");
  objects.add(0x12, app.finish(67));
  // A string of code page 1252, then the integers.
  std::vector<uint8_t> block = {0, 10, 0xE4, 0x04};
  // Ten characters, matching the length 10 in the block's second byte; changing one means changing
  // the other.
  for (char c = 'A'; c <= 'J'; ++c) block.push_back(static_cast<uint8_t>(c));
  // Three bytes per integer: the group code, then the value low byte first. Its high byte is 0 and
  // the low byte wraps, so the values run from 0 to 255 and start again.
  for (std::size_t i = 0; i < integers; ++i) block.insert(block.end(), {70, static_cast<uint8_t>(i), 0});
  for (std::size_t i = 0; i < lines; ++i) {
    EntityCommonSpec common;
    // Handles count up from 0x100, clear of the application's 0x12; the lines differ in nothing
    // else.
    common.handle = 0x100 + i;
    common.extended_data = {{0x12, block}};
    RecordWriter w = entity_writer(korvidan::DwgVersion::AC1018, common);
    write_line_fields(w.data(), 0, 0, 1, 1);
    objects.add(0x100 + i, w.finish(19));
  }
  return compressed_r2004_drawing(objects);
}

// The polyline with the repeated point stands between two ordinary lines, at handles 0x20 and
// 0x22.
std::vector<uint8_t> square_after_repeated_point(std::size_t repeats) {
  ObjectsSectionWriter objects;
  objects.add(0x20, line_record(0x20, 0, 0, 1, 1));
  objects.add(0x21, lwpolyline_record(0x21, repeated_point_then_square(repeats)));
  objects.add(0x22, line_record(0x22, 2, 2, 3, 3));
  return compressed_r2004_drawing(objects);
}

}  // namespace orvane::testing
