// The arms of the entity path for splines and helices, multilines and meshes.

#include <utility>

#include "korvidan/io/dwg/dwg_document_builder/conversion/entity_arms.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion_helpers.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/mlines_meshes.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/splines.h"
#include "korvidan/io/dwg/embedded_entity.h"

namespace korvidan {
namespace {

namespace rd = object_reader;

// Converts spline, helix, multiline and mesh records into document entities and appends them to
// the entities of the conversion's output. The arm function picks by type code and returns true
// once it has taken the record. A false result leaves the record unread and the common data in
// place for another arm, while a true one means the common data has been moved into the entity and
// may not be used again. The mesh arm also charges the record's memory ledger, when there is one,
// before it builds its wider index lists.
Spline convert_spline(rd::SplineData data, EntityCommon common) {
  Spline spline = spline_from_record(std::move(data));
  spline.common = std::move(common);
  return spline;
}

}  // namespace

MLine mline_from_record(object_reader::MLineData data, EntityCommon common) {
  MLine mline;
  mline.common = std::move(common);
  // 0 and 2 stand as read and everything else becomes 1, so a stray 7 is kept as 1.
  mline.justification = data.justification == 0 || data.justification == 2 ? data.justification : 1;
  // The four flag bits (vertices, closed, start and end caps suppressed), as a DXF read keeps them.
  mline.flags = data.flags & 0xF;
  mline.style_handle = nonzero_handle(data.style_handle);
  mline.scale = data.scale;
  mline.start_point = data.base_point;
  mline.normal = data.extrusion;
  mline.style_element_count = data.lines_in_style;
  mline.vertices.reserve(data.vertices.size());
  // The loop variable is not const so that the parameter lists can be moved out of the record
  // instead of copied.
  for (rd::MLineVertex& v : data.vertices) {
    MLineVertex vertex;
    vertex.position = v.point;
    vertex.direction = v.vertex_direction;
    vertex.miter = v.miter_direction;
    vertex.element_params.reserve(v.line_parameters.size());
    for (rd::MLineSegmentParams& p : v.line_parameters) {
      // The braces fill the element by position: segment parameters first, area fill parameters
      // second.
      vertex.element_params.push_back({std::move(p.segment_parameters), std::move(p.area_fill_parameters)});
    }
    mline.vertices.push_back(std::move(vertex));
  }
  return mline;
}

bool convert_spline_mesh_arm(RecordConversion& c, EntityCommon& common) {
  switch (c.code) {
    case type_code::kSpline:
      push_converted_entity(
          c.out.entities, Entity(convert_spline(rd::read_spline(c.record, c.version()), std::move(common))));
      return true;
    case type_code::kHelix: {  // a spline, then the helix's own fields
      Helix helix;
      // The spline part has to be read first, since the helix's own fields follow it in the same
      // data stream. The inner spline gets empty common data; the real common data belongs to the
      // helix.
      helix.spline = convert_spline(rd::read_spline(c.record, c.version()), EntityCommon{});
      helix.common = std::move(common);
      // Each read moves this one stream on, so the order of the reads below is the layout of the
      // record. Leaving one out or swapping two of different widths would shift every field after
      // it.
      BitReader& d = c.record.data;
      helix.major_release = static_cast<uint32_t>(d.read_bit_long());
      helix.maintenance_release = static_cast<uint32_t>(d.read_bit_long());
      helix.axis_base_point = d.read_3bd_point();
      helix.start_point = d.read_3bd_point();
      helix.axis_vector = d.read_3bd_vector();
      helix.radius = d.read_bit_double();
      helix.turns = d.read_bit_double();
      helix.turn_height = d.read_bit_double();
      helix.right_handed = d.read_bit();
      const uint8_t constraint = d.read_raw_char();
      // 1 and 2 stand as read; any other byte becomes 0.
      helix.constraint = constraint == 1 || constraint == 2 ? constraint : 0;
      push_converted_entity(c.out.entities, Entity(std::move(helix)));
      return true;
    }
    case type_code::kMLine:
      push_converted_entity(c.out.entities,
                            Entity(mline_from_record(rd::read_mline(c.record), std::move(common))));
      return true;
    case type_code::kMesh: {
      rd::MeshData data = rd::read_mesh(c.record);
      Mesh mesh;
      mesh.common = std::move(common);
      mesh.version = static_cast<uint16_t>(data.version);
      mesh.blend_crease = data.blend_crease;
      mesh.subdivision_level = data.subdivision_level;
      mesh.vertices = std::move(data.vertices);
      // Indices widen to 64 bits with their sign, as the document keeps them (-1 stays all ones): the
      // document's copy of each takes the widening beside what the record's took.
      uint64_t indices = 0;
      // Counts the indices of all faces together: a face of four and a face of three give 7.
      for (const std::vector<int32_t>& face : data.faces) indices += face.size();
      // Counts only the extra bytes of the wider copy. Going from four to eight bytes, 7 indices
      // add 28, and the other two terms add the growth of each face and edge object. The sizeof of
      // data.edges[0] is never evaluated, so an empty edge list does no harm.
      const uint64_t widening = indices * (sizeof(MeshFace::value_type) - sizeof(int32_t)) +
                                data.faces.size() * (sizeof(MeshFace) - sizeof(std::vector<int32_t>)) +
                                data.edges.size() * (sizeof(MeshEdge) - sizeof(data.edges[0]));
      // The charge comes before the reserves below, so a refusal stops the allocation. The mesh is
      // then still kept with its vertices but without faces and edges. Without a ledger there is
      // no limit here.
      if (c.record.ledger != nullptr && !c.record.ledger->charge(widening)) {
        data.faces.clear();
        data.edges.clear();
      }
      mesh.faces.reserve(data.faces.size());
      for (const std::vector<int32_t>& face : data.faces) {
        MeshFace& widened = mesh.faces.emplace_back();
        widened.reserve(face.size());
        // The step through int64_t carries the sign up. Going through uint32_t instead would fill
        // the upper half with zeros and turn -1 into 4294967295.
        for (int32_t index : face) widened.push_back(static_cast<uint64_t>(static_cast<int64_t>(index)));
      }
      mesh.edges.reserve(data.edges.size());
      for (std::size_t i = 0; i < data.edges.size(); ++i) {
        MeshEdge edge;
        edge.first_vertex = static_cast<uint64_t>(static_cast<int64_t>(data.edges[i].first));
        edge.second_vertex = static_cast<uint64_t>(static_cast<int64_t>(data.edges[i].second));
        // Creases match edges by index, and their list may be shorter. An edge past its end, or
        // with a crease of 0.0, keeps the default crease.
        if (i < data.creases.size() && data.creases[i] != 0.0) edge.crease = data.creases[i];
        mesh.edges.push_back(edge);
      }
      push_converted_entity(c.out.entities, Entity(std::move(mesh)));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace korvidan
