#pragma once

// Inputs of scene_fuzzer whose scene builds cost far more than their size: the seeds it starts from,
// and the inputs with which the test of the amplification check shows that such builds stay within
// the bound. They are laid out as the fuzzer's in-memory drawing builder reads its bytes.

#include <cstdint>
#include <vector>

namespace orvane::fuzz {

// A drawing made in memory (first byte 1) of three entities in 1.2 KB: block B0 holds a hatch whose
// one boundary path the fill passes over, of 23 polyline edges of 15 points that are not finite;
// block B1 a 4 x 4 MINSERT of B0; the model space a 255 x 255 MINSERT of B1. No copy draws anything,
// and every build makes as many copies as its allowance holds, most of them copies of the hatch.
std::vector<uint8_t> nested_copies_that_draw_nothing();

// The DXF text (after a first byte 0) of a 2.5 KB drawing that asks for tens of seconds and more
// than a gigabyte: arrays of a 100-vertex polyline (316 x 316 cells), a 100-line MTEXT of two-letter
// lines (141 x 141) and a filled circle (472 x 472), every copy past the header extents, so that
// the clip rules build it three times.
std::vector<uint8_t> mixed_arrays_dxf();

// A pattern hatch over a 10 x 10 square whose one pattern line, 1e-6 apart, has the dash list
// {-1e-9}: a single tiny gap, nothing to draw on any of its 8,192 lines. Made in memory, and as
// the DXF text of a 190-byte file (after a first byte 0).
std::vector<uint8_t> dash_walk_hatch();
std::vector<uint8_t> dash_walk_hatch_dxf();

// A solid hatch of three boundary paths of 23 cubic spline edges each, every edge of four
// coinciding control points.
std::vector<uint8_t> degenerate_spline_hatch();

// Eight degree-7 splines of fifteen coinciding control points.
std::vector<uint8_t> collapsed_splines();

// The DXF text (after a first byte 0) of a drawing whose block holds one OLE2FRAME without a cached
// presentation, placed by a MINSERT of 316 x 316 cells past the header extents: 99,856 occurrences
// of a picture that cannot be shown in each build of the clip rules, one record.
std::vector<uint8_t> frame_array_dxf();

// The DXF text (after a first byte 0) of a drawing whose block holds a pattern hatch over a strip
// 1e9 long and 0.5 high, crossed by one line of dashes of 1 and gaps of 1 (500 million dashes),
// placed by a MINSERT of 10 x 10 cells: the pieces kept for the copies are bounded by the allowance
// and by the segments the scene holds, no count of pieces besides.
std::vector<uint8_t> endless_dash_hatch_copies_dxf();

}  // namespace orvane::fuzz
