// The arms of the entity path for splines and helices, multilines, meshes, images, wipeouts and
// underlays.

#include <utility>

#include "korvidan/io/dwg/dwg_document_builder/conversion/entity_arms.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion_helpers.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/images.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/mlines_meshes.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/entities/splines.h"

namespace korvidan {
namespace {

namespace rd = object_reader;

// Serves both SPLINE and HELIX. The data comes by value so that the knots, points and weights can
// be moved; the lists are not checked against each other or against the degree.
Spline convert_spline(rd::SplineData data, EntityCommon common) {
  Spline spline;
  spline.common = std::move(common);
  spline.degree = data.degree;
  spline.knots = std::move(data.knots);
  spline.control_points = std::move(data.control_points);
  spline.weights = std::move(data.weights);
  spline.fit_points = std::move(data.fit_points);
  spline.knot_tolerance = data.knot_tolerance;
  spline.control_point_tolerance = data.control_tolerance;
  spline.fit_tolerance = data.fit_tolerance;
  spline.start_tangent = data.begin_tangent;
  spline.end_tangent = data.end_tangent;
  spline.rational = data.rational;
  spline.closed = data.closed;
  spline.periodic = data.periodic;
  spline.knot_parameter = data.knot_parameter;
  spline.spline_flags = data.spline_flags;
  // Derived from the bit of value 2, while spline_flags keeps the whole word: flags 3 set it,
  // flags 5 do not.
  spline.frame_flag = (data.spline_flags & 2) != 0;
  return spline;
}

// The fields IMAGE and WIPEOUT share.
template <class R>
void fill_image(R& image, rd::RasterImageData& data) {
  image.u_vector = data.u_vector;
  image.v_vector = data.v_vector;
  image.class_version = static_cast<uint32_t>(data.class_version);
  image.brightness = data.brightness;
  image.contrast = data.contrast;
  image.fade = data.fade;
  image.clipping_on = data.clipping;
  image.clip_mode_inside = data.clip_mode;
  // Only the low four bits are kept, so 0x13 becomes 0x3.
  image.display_flags = data.display_flags & 0xF;
  // Type 1 stays 1 and everything else becomes 2, so a stored 0 or 7 is also kept as 2.
  image.clip_boundary_type = data.boundary_type == 1 ? 1 : 2;
  // This empties the reader's list, so a caller that needs the boundary points must use them
  // before calling this function.
  image.clip_boundary = std::move(data.boundary_points);
  image.image_def_handle = nonzero_handle(data.image_definition);
  image.image_def_reactor_handle = nonzero_handle(data.image_definition_reactor);
}

}  // namespace

// Stands outside the unnamed namespace, so other source files can link to it. It is handed a
// record already read and does no stream reading, which leaves pushing the entity to the caller.
MLine mline_from_record(object_reader::MLineData data, EntityCommon common) {
  MLine mline;
  mline.common = std::move(common);
  // Only 0 and 2 pass through; any other value, such as 5, becomes 1.
  mline.justification = data.justification == 0 || data.justification == 2 ? data.justification : 1;
  // Drops everything above the low eight bits: 0x102 becomes 0x02.
  mline.flags = data.flags & 0xFF;
  mline.style_handle = nonzero_handle(data.style_handle);
  mline.scale = data.scale;
  mline.start_point = data.base_point;
  mline.normal = data.extrusion;
  // This count is the record's own and is not compared with the number of element parameters
  // stored at each vertex below.
  mline.style_element_count = data.lines_in_style;
  mline.vertices.reserve(data.vertices.size());
  for (rd::MLineVertex& v : data.vertices) {
    MLineVertex vertex;
    vertex.position = v.point;
    vertex.direction = v.vertex_direction;
    vertex.miter = v.miter_direction;
    vertex.element_params.reserve(v.line_parameters.size());
    // One entry is made for each style element, holding its segment and area fill parameters. The
    // order is kept, since the position in the list is the only link to the element.
    for (rd::MLineSegmentParams& p : v.line_parameters) {
      vertex.element_params.push_back({std::move(p.segment_parameters), std::move(p.area_fill_parameters)});
    }
    mline.vertices.push_back(std::move(vertex));
  }
  return mline;
}

// Also callable from other source files, and like mline_from_record it works on data already read.
Ole2Frame ole2frame_from_record(object_reader::Ole2FrameEntityData data, EntityCommon common) {
  Ole2Frame frame;
  frame.common = std::move(common);
  // object_type is limited to 1, 2 or 3, while ole_version keeps the stored number: version 5
  // gives object_type 2 and ole_version 5.
  frame.object_type = data.version == 1 || data.version == 3 ? data.version : 2;
  frame.ole_version = data.version;
  frame.mode = data.mode;
  frame.paper_space = data.mode == 1;
  frame.trailing_byte = data.trailing_byte;
  // The corners are copied out before the payload is moved into the frame; after that move
  // data.payload should not be read.
  frame.upper_left = data.payload.upper_left;
  frame.lower_right = data.payload.lower_right;
  frame.payload = std::move(data.payload);
  return frame;
}

// Returns true once an entity has been pushed and false for a code it does not handle. In the
// false case common has not been moved from, so another arm can still take it.
bool convert_shape_arm(RecordConversion& c, EntityCommon& common) {
  switch (c.code) {
    case 36:  // SPLINE
      push_converted_entity(
          c.out.entities, Entity(convert_spline(rd::read_spline(c.record, c.version()), std::move(common))));
      return true;
    case -15: {  // HELIX: a spline, then the helix's own fields
      Helix helix;
      // The inner spline gets an empty EntityCommon because the real one belongs to the helix and
      // can be moved only once.
      helix.spline = convert_spline(rd::read_spline(c.record, c.version()), EntityCommon{});
      helix.common = std::move(common);
      // A reference, so reading goes on where read_spline stopped in the record's own stream. Each
      // read below advances it, so their order must follow the record and none can be left out.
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
      // The byte is read in any case and checked afterwards; 1 and 2 are kept and others, such as
      // 3, become 0.
      const uint8_t constraint = d.read_raw_char();
      helix.constraint = constraint == 1 || constraint == 2 ? constraint : 0;
      push_converted_entity(c.out.entities, Entity(std::move(helix)));
      return true;
    }
    case 47:  // MLINE
      push_converted_entity(c.out.entities,
                            Entity(mline_from_record(rd::read_mline(c.record), std::move(common))));
      return true;
    case -2: {  // MESH
      rd::MeshData data = rd::read_mesh(c.record);
      Mesh mesh;
      mesh.common = std::move(common);
      mesh.version = static_cast<uint16_t>(data.version);
      mesh.blend_crease = data.blend_crease;
      mesh.subdivision_level = data.subdivision_level;
      mesh.vertices = std::move(data.vertices);
      // Indices widen to 64 bits with their sign, as the document keeps them (-1 stays all ones).
      mesh.faces.reserve(data.faces.size());
      for (const std::vector<int32_t>& face : data.faces) {
        // The new face is filled in place through this reference, which is not used after the next
        // emplace_back.
        MeshFace& widened = mesh.faces.emplace_back();
        widened.reserve(face.size());
        for (int32_t index : face) widened.push_back(static_cast<uint64_t>(static_cast<int64_t>(index)));
      }
      mesh.edges.reserve(data.edges.size());
      for (std::size_t i = 0; i < data.edges.size(); ++i) {
        MeshEdge edge;
        // Edge ends widen by the same rule as face indices, so the same stored index compares
        // equal in both.
        edge.first_vertex = static_cast<uint64_t>(static_cast<int64_t>(data.edges[i].first));
        edge.second_vertex = static_cast<uint64_t>(static_cast<int64_t>(data.edges[i].second));
        // Creases match edges by index, and their list may be shorter. With three edges and
        // creases 0.0 and 2.5, only the second edge is assigned a crease; the others keep the
        // default of a new MeshEdge.
        if (i < data.creases.size() && data.creases[i] != 0.0) edge.crease = data.creases[i];
        mesh.edges.push_back(edge);
      }
      push_converted_entity(c.out.entities, Entity(std::move(mesh)));
      return true;
    }
    case -1: {  // IMAGE
      rd::RasterImageData data = rd::read_raster_image(c.record, c.format_class());
      // The insertion point and size go in through the constructor because fill_image does not set
      // them.
      RasterImage image("", data.insertion_point, data.image_size.x, data.image_size.y);
      image.common = std::move(common);
      fill_image(image, data);
      push_converted_entity(c.out.entities, Entity(std::move(image)));
      return true;
    }
    case -4: {  // WIPEOUT: an image without an image
      rd::RasterImageData data = rd::read_raster_image(c.record, c.format_class());
      Wipeout wipeout;
      wipeout.common = std::move(common);
      // Set by hand for the same reason: fill_image covers only the fields both kinds share.
      wipeout.insertion_point = data.insertion_point;
      fill_image(wipeout, data);
      push_converted_entity(c.out.entities, Entity(std::move(wipeout)));
      return true;
    }
    case -14:
    case -13:
    case -12: {  // DGNUNDERLAY, DWFUNDERLAY, PDFUNDERLAY
      rd::UnderlayData data = rd::read_underlay(c.record);
      // The case labels let in only three codes, so the last branch means -14. A new underlay code
      // needs a branch here as well as a label, or it would become a DGN underlay.
      const UnderlayKind kind = c.code == -12   ? UnderlayKind::Pdf
                                : c.code == -13 ? UnderlayKind::Dwf
                                                : UnderlayKind::Dgn;
      Underlay underlay(kind);
      underlay.common = std::move(common);
      underlay.insertion_point = data.insertion_point;
      underlay.x_scale = data.scale.x;
      underlay.y_scale = data.scale.y;
      underlay.z_scale = data.scale.z;
      underlay.rotation = data.rotation;
      underlay.normal = data.normal;
      underlay.contrast = data.contrast;
      underlay.fade = data.fade;
      underlay.clip_boundary = std::move(data.clip_points);
      // The low five bits are kept, and clip_inverted below repeats the one of value 16: stored
      // flags 0x33 give 0x13 and an inverted clip.
      underlay.flags = data.flags & 0x1F;
      underlay.clip_inverted = (data.flags & 16) != 0;
      underlay.definition_handle = data.definition;
      push_converted_entity(c.out.entities, Entity(std::move(underlay)));
      return true;
    }
    case 74:  // OLE2FRAME
      push_converted_entity(
          c.out.entities,
          Entity(ole2frame_from_record(rd::read_ole2frame(c.record, c.format_class()), std::move(common))));
      return true;
    case 43: {  // OLEFRAME: the compound file with the version and mode (DXF groups 70 and 71)
      rd::OleFrameData data = rd::read_ole_frame(c.record, c.format_class());
      // Built by hand, as the helper that does this for the proxy and light arms is local to their
      // source file.
      ExtendedEntity entity;
      entity.common = std::move(common);
      entity.kind = ExtendedEntityKind::OleFrame;
      entity.data = OleFrameData{std::move(data.compound_file), static_cast<int16_t>(data.version),
                                 static_cast<int16_t>(data.mode)};
      push_converted_entity(c.out.entities, Entity(std::move(entity)));
      return true;
    }
    // Reached before any record data is read here, so the stream is also left as it was.
    default:
      return false;
  }
}

}  // namespace korvidan
