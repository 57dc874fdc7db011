#pragma once

// Whole drawings of R2004 whose sections are stored in pages compressed as the format does, with
// back-references, so that a drawing whose records repeat themselves (a pasted picture of blank
// bytes, a polyline whose points repeat) takes a small file: for the tests and benchmarks of a read's
// allowance (korvidan/io/dwg/read_input.h).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "korvidan/geometry/vector.h"
#include "testing/record_writer.h"

namespace orvane::testing {

// R2004 entity records in model space, with the common data of `handle` (EntityCommonSpec's
// defaults otherwise).
// A LINE from (x0, y0) to (x1, y1).
std::vector<uint8_t> line_record(uint64_t handle, double x0, double y0, double x1, double y1);
// An OLE2FRAME holding a pasted picture of `size` blank bytes.
std::vector<uint8_t> ole_frame_record(uint64_t handle, std::size_t size);
// An open LWPOLYLINE through `points` (at least one), each after the first coded against the one
// before: a point that repeats the one before takes 4 bits.
std::vector<uint8_t> lwpolyline_record(uint64_t handle, const std::vector<korvidan::Vector2>& points);

// The drawing of these objects: a header of the defaults, no classes, the handle map of the objects
// and the objects section, every section in compressed pages of 29,696 bytes.
std::vector<uint8_t> compressed_r2004_drawing(const ObjectsSectionWriter& objects);

// The points of a polyline whose first point (0, 0) comes `repeats` times before the corners of a
// 100 by 100 square, the last back at (0, 0).
std::vector<korvidan::Vector2> repeated_point_then_square(std::size_t repeats);

// The drawings of the cases a read once cut short for their good compression:
// a LINE (0x20), an OLE2FRAME of a blank picture of `picture` bytes (0x21) and a LINE (0x22);
std::vector<uint8_t> lines_around_blank_picture(std::size_t picture);
// an open LWPOLYLINE of `vertices` points on a circle of radius 10 (0x20) beside an OLE2FRAME of a
// blank picture of `picture` bytes (0x21);
std::vector<uint8_t> circle_beside_blank_picture(std::size_t vertices, std::size_t picture);
// a LINE (0x20), an LWPOLYLINE of repeated_point_then_square(repeats) (0x21) and a LINE (0x22);
std::vector<uint8_t> square_after_repeated_point(std::size_t repeats);
// `lines` LINEs (0x100 on) from (0, 0) to (1, 1), each with the same block of extended data of the
// application "ORVANE" (an APPID at 0x12): the string "ABCDEFGHIJ" and then `integers` 16-bit
// integers 0, 1, 2, and so on (cut to their low byte).
std::vector<uint8_t> lines_with_extended_data(std::size_t lines, std::size_t integers);

}  // namespace orvane::testing
