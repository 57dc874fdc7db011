#pragma once

// Whole-list conversions used by the DWG document builder (decoded record lists into the
// document's forms) and by the DXF readers of dynamic-block objects (value texts into numbers).
// Each takes its list by value and returns one result per element in input order, except
// parse_doubles, which leaves out the texts that are not numbers. None fails.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "korvidan/document/decoded_elements.h"
#include "korvidan/entities/hatch.h"
#include "korvidan/entities/polylines.h"
#include "korvidan/entities/solids.h"
#include "korvidan/support/error.h"

namespace korvidan {

// The reals of the texts that are, exactly as they stand (no trimming), an optional sign followed by
// a decimal number (digits with an optional decimal point, at least one digit, an optional exponent
// "e" or "E" with an optional sign and at least one digit) or by inf, infinity or nan in any case.
// A magnitude beyond the range of a double becomes infinity, one below it zero.
std::vector<double> parse_doubles(std::vector<std::string> texts);

// One count per text: decimal digits after one optional "+"; 0 for an empty text, a lone sign, a
// leading "-", any other character or a value above 2^64 - 1.
std::vector<uint64_t> parse_integers(std::vector<std::string> texts);

// One handle per text, each through parse_handle_hex (0 for a text that is not a handle).
std::vector<Handle> parse_group_values(std::vector<std::string> texts);

// MESH faces with their 32-bit indices sign-extended to 64 bits (-1 becomes 2^64 - 1).
std::vector<MeshFace> widen_face_indices(std::vector<std::vector<int32_t>> faces);

std::vector<MLineVertex> convert_mline_vertices(std::vector<decoded_elements::MLineVertex> vertices);

std::vector<LwPolylineVertex> convert_lwpolyline_vertices(
    std::vector<decoded_elements::LwPolylineVertex> vertices);

// A path with polyline vertices becomes one Polyline edge (its vertices and closed flag) followed by
// its other edges, with flag bit value 2 set; an edge path keeps its flags and edges.
std::vector<HatchBoundaryPath> convert_hatch_boundaries(
    std::vector<decoded_elements::HatchBoundaryPath> paths);

std::vector<HatchPatternLine> convert_hatch_pattern_lines(
    std::vector<decoded_elements::HatchPatternLine> lines);

// A GEODATA mesh point pair: source x, source y, destination x, destination y.
using GeoMeshPointPair = std::array<double, 4>;

// The mesh point pairs of a GEODATA record, in order.
std::vector<GeoMeshPointPair> collect_pairs(std::vector<GeoMeshPointPair> pairs);

}  // namespace korvidan
