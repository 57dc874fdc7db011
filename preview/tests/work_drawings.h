#pragma once

// Small drawings, as DXF text, whose scene builds once cost far more than their size: the rows of
// the scene work benchmark (bench/scene_work_bench.cpp, at full size) and of the work meter's table
// test (scene_work_test.cpp, at small sizes). Each has header extents of (0, 0) to (10, 10) and a
// LINE inside them, so that the clip rules keep a scene; what the drawing repeats lies where each
// generator says.

#include <cstdint>
#include <string>

namespace work_drawings {

// A block holding one TEXT of `characters` letters, placed by a MINSERT of rows x columns cells
// 1 apart from (1e6, 1e6), every cell far outside the header extents (a text's square, as the clip
// test takes it, reaches (characters + 2) heights from its position).
std::string long_text_copies(uint32_t characters, uint32_t rows, uint32_t columns);
// The same with one MTEXT whose contents are `codes` height codes ("\H1;") before one letter: 4 bytes
// a code to resolve, one character to draw.
std::string code_heavy_mtext_copies(uint32_t codes, uint32_t rows, uint32_t columns);

// Nested references that scale by 1e200 a level, so that the placement of the innermost copies is
// no longer finite: the content in block "L0", 100 references of it (scaled 1e200 twice over) in each
// copy of "L2", and the model space's copy of "L3" holding copies / 100 references of "L2", every
// reference an INSERT of its own. The content is copied `copies` times (a multiple of 100, or of
// 2500 for the polyline, whose "L1" and "L2" hold 50 references each); it lies on layer "COPIES",
// which the layer table does not hold, so that the scene has that layer once a copy is drawn.
// - A closed LWPOLYLINE of `vertices` vertices, each with bulge 1 (24 pieces a vertex).
std::string overflowing_bulge_copies(uint32_t vertices, uint32_t copies);
// - `ellipses` ELLIPSEs, each swept through 100 radians (192 pieces).
std::string overflowing_ellipse_copies(uint32_t ellipses, uint32_t copies);
// - An INSERT carrying `attributes` ATTRIBs (one line each).
std::string overflowing_attribute_copies(uint32_t attributes, uint32_t copies);

// A block "A" of `arcs` ARCs of distinct radii and sweeps, inserted `placements` times at distinct
// scales (1 + i / 64) in block "B" (or all at scale 1 when `equal_scales`), which the model space
// references `references` times outside the header extents.
std::string scaled_arc_blocks(uint32_t arcs, uint32_t placements, uint32_t references, bool equal_scales);

// Two layers whose names are `name_length` characters long and differ only in their last one, each
// holding one LINE of a block placed by a MINSERT of side x side cells inside the header extents.
std::string long_layer_copies(uint32_t name_length, uint32_t side);

// A block whose name is `name_length` characters long, holding a LINE, inserted by a block that a
// MINSERT of side x side cells places inside the header extents.
std::string long_block_name_copies(uint32_t name_length, uint32_t side);

// An OLE2FRAME on a frozen layer and `self_inserts` INSERTs of its own block in one block, placed by
// a MINSERT of side x side cells on a layer whose name is `name_length` characters long.
std::string self_nesting_frame_copies(uint32_t name_length, uint32_t self_inserts, uint32_t side);

// A block holding a pattern HATCH whose one boundary is a polygon of `edges` edges (radius 10) and
// whose pattern has `families` continuous lines at distinct angles, 20 apart (about one line of
// each crosses the polygon), placed by a MINSERT of `cells` cells in one row, 30 apart; inside the
// header extents when `inside`, else outside them.
std::string hatch_pattern_copies(uint32_t edges, uint32_t families, uint32_t cells, bool inside);

// A block holding one TEXT of `characters` letters (an MTEXT when `mtext`), placed by a MINSERT of
// rows x columns cells inside the header extents, so that every copy is drawn.
std::string long_text_copies_drawn(uint32_t characters, uint32_t rows, uint32_t columns, bool mtext = false);

// A block holding one TEXT "x" (an MTEXT when `mtext`) whose style is named by `name_length` CJK
// characters (U+5B97, three bytes each; the CJK mark U+5B8B is not among them), placed by a MINSERT
// of side x side cells inside the header extents. The style table does not hold the style: the
// name is the text's alone.
std::string long_style_name_copies(uint32_t name_length, uint32_t side, bool mtext = false);

// A block "I" holding a hidden OLE2FRAME and a LINE; a block "O" holding a reference of "I" in two
// cells that carries `attributes` hidden ATTRIBs (attribute flag 1); the model space places "O" by a
// MINSERT of side x side cells inside the header extents.
std::string hidden_attribute_array_with_frame(uint32_t attributes, uint32_t side);

// A block holding a LINE and a reference of a block "X" (a LINE) that carries `attributes` ATTRIBs,
// each hidden by the entity's invisible flag (`by_entity_flag`) or by the attribute flag, placed by
// a MINSERT of rows x columns cells inside the header extents.
std::string hidden_attribute_copies(uint32_t attributes, uint32_t rows, uint32_t columns,
                                    bool by_entity_flag);

// A block holding a SPLINE of degree 31 stored by `points` fit points alone, placed by a MINSERT of
// `copies` cells in one row inside the header extents.
std::string high_degree_fit_spline_copies(uint32_t points, uint32_t copies);

// The drawings of the scene budget's rows, each as a user might draw it, at sizes of the caller's
// choice (the benchmark's at full size). None has a LINE inside its extents unless it says so.
//
// A block of `lines` LINEs lying at x > 5,000, placed by a MINSERT of side x side cells 1 apart,
// with header extents (0, 0) to (100, 100): the two clipped builds draw nothing, and the third,
// without a window, draws every copy.
std::string array_beyond_extents(uint32_t lines, uint32_t side);
// A block holding one solid HATCH of a circle of radius 0.4 (a hole: 64 arc pieces, 65 ring points
// and a separator), placed by a MINSERT of side x side cells 1 apart; no header extents.
std::string filled_hole_array(uint32_t side);
// `references` INSERTs, each an entity of its own, of a block of `lines` LINEs; no header extents.
std::string line_block_references(uint32_t lines, uint32_t references);
// Arrays of a block of an open LWPOLYLINE of `vertices` vertices 10 apart along x (side x side
// cells 0.3 apart), of a block of an MTEXT of `lines` lines of two letters of height 1 (text_side x
// text_side, 0.7 apart), and of a block of a filled circle of radius 0.3 (fill_side x fill_side,
// 0.2 apart), all from the origin; header extents (0, 0) to (100, 100), which every copy touches and
// the polylines and texts reach far past (so that the clip rules build it twice), or, when
// `inside`, extents that hold them all (one build).
struct MixedArrays {
  uint32_t vertices = 100;
  uint32_t side = 316;
  uint32_t lines = 100;
  uint32_t text_side = 141;
  uint32_t fill_side = 472;
  bool inside = false;
};
std::string mixed_arrays(const MixedArrays& sizes);
// `references` INSERTs of a block of `polylines` closed LWPOLYLINEs of 10 vertices each (10
// segments); no header extents.
std::string polyline_block_references(uint32_t polylines, uint32_t references);
// A floor of side x side from the origin (header extents the same) under a pattern HATCH of one
// family of horizontal lines `spacing` apart, the first at half a spacing up, each a run of dashes
// `dash` long with gaps as long, the dashes beginning at x = 0.
std::string dashed_hatch_floor(double side, double spacing, double dash);
// A slab of side x side from the origin (header extents the same) under a pattern HATCH of one
// family of continuous lines at 45 degrees, `spacing` apart, one of them through the origin.
std::string diagonal_hatch_slab(double side, double spacing);
// A block holding one OLE2FRAME without a cached presentation (its picture cannot be shown), placed
// by a MINSERT of side x side cells 1 apart; no header extents.
std::string frame_array(uint32_t side);

// The drawings of the scene's caps: small files whose output reaches what the scene holds, without
// header extents (one build). Each must draw whole below the caps.
//
// A block holding one TEXT of `characters` letters "x" of height 1, placed by a MINSERT of side x
// side cells 2 apart: side^2 texts from a file of some 200 bytes.
std::string text_array(uint32_t side, uint32_t characters = 1);
// A block holding one LINE, placed by a MINSERT of side x side cells 1 apart: side^2 segments, each
// the copy of a block (the densest way a file makes segments).
std::string line_array(uint32_t side);
// A block holding one solid HATCH of a triangle (a ring of 3 points, closed, and its separator: 5 fill
// points), placed by a MINSERT of side x side cells 1 apart.
std::string triangle_fill_array(uint32_t side);

// Copies that keep next to nothing of what their block holds, whose block's box reaches into the
// window all the same: a block "A" of a LINE 0.001 long at its origin and `arcs` ARCs about (1e6,
// 1e6), placed `placements` times 0.001 apart in block "B", which the model space references
// `references` times inside the header extents. Every copy keeps its LINE; its arcs lie far outside
// the window, where drawing them would have the clip test take them back one by one.
std::string arcs_beside_kept_lines(uint32_t arcs, uint32_t placements, uint32_t references);
// An array that the window sees one cell of: a block holding one LINE from (0, 0) to (0.5, 0.5),
// placed by a MINSERT of side x side cells 1 apart from the origin, with header extents (side -
// 1.25, side - 1.25) to (side - 0.25, side - 0.25), around the last cell's LINE alone. No other
// entity; some 340 bytes whatever the side.
std::string line_array_seen_at_last_cell(uint32_t side);
// A pattern HATCH of bricks over the band of length x height from the origin, the pattern turned by
// `degrees` about the origin: bricks of 16 x 5 at the scale, courses of continuous lines 5 apart
// through (4, 1.25), joints of dashes 5 long with gaps as long on lines 8 apart across the courses,
// each line's dashes a course further along than the last's (all times the scale). Unturned, with
// the length a multiple of 8 scale and the height an odd multiple of 5 scale, the courses are the
// lines at y = (1.25 + 5k) scale, height / (5 scale) of them, and the joints the lines at x = (4 +
// 8k) scale, length / (8 scale) of them, each of (height / (5 scale) + 1) / 2 dashes. The count
// before the build foresees no hatch piece.
std::string brick_hatch_band(double length, double height, double scale, double degrees);
// A user-defined HATCH of one family of horizontal lines 1 apart through the origin, over two
// triangles 1 wide and 2,048 high (two boundary paths): one from y = -reach - 2048 up to its apex
// at y = -reach, the other from y = reach up to its apex at y = reach + 2048. Each line at an integer
// y from a triangle's base to below its apex crosses it once: 2,048 pieces a triangle, 4,096 in
// all, for an integer reach below 2^53 - 2,048; between the triangles lie 2 reach empty lines.
// Farther out the lines' numbers round as doubles, and several lines lie at one y.
std::string far_triangles_hatch(double reach);

}  // namespace work_drawings
