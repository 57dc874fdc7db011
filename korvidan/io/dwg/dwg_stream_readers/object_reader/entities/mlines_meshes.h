#pragma once

// The MLINE reader, with its vertices and per-line parameters, and the subdivision MESH reader.
// A record that ends early reads as zeros and its lists stop where the data ends.

#include <cstdint>
#include <utility>
#include <vector>

#include "korvidan/geometry/vector.h"
#include "korvidan/support/error.h"

namespace korvidan {
struct ObjectRecordReader;
}

namespace korvidan::object_reader {

struct MLineSegmentParams {
  std::vector<double> segment_parameters;
  std::vector<double> area_fill_parameters;
};

struct MLineVertex {
  std::vector<MLineSegmentParams> line_parameters;  // one per line of the style
  Vector3 point;
  Vector3 vertex_direction;
  Vector3 miter_direction;
};

struct MLineData {
  std::vector<MLineVertex> vertices;
  double scale = 0.0;
  Vector3 base_point;
  Vector3 extrusion;
  Handle style_handle = 0;    // the MLINESTYLE object
  uint16_t flags = 0;         // open/closed flags
  uint16_t vertex_count = 0;  // as read
  uint8_t justification = 0;
  uint8_t lines_in_style = 0;
};

struct MeshData {
  std::vector<Vector3> vertices;
  std::vector<std::vector<int32_t>> faces;  // vertex indices of each face
  std::vector<std::pair<int32_t, int32_t>> edges;
  std::vector<double> creases;
  int32_t subdivision_level = 0;
  int32_t trailing_value = 0;  // as read
  int16_t version = 0;
  bool blend_crease = false;
};

// The vertex and parameter counts are 16-bit and not clamped; a count of 32768 or more (negative
// as a signed number) cannot size a list and ends the record with the library's internal-failure
// exception, which the record pass catches and reports for that record alone.
MLineData read_mline(ObjectRecordReader& record);
// The face list is a run of BL values: each face's size and its indices, until the run has used
// the face-list size; the next BL is then the edge count.
MeshData read_mesh(ObjectRecordReader& record);

}  // namespace korvidan::object_reader
