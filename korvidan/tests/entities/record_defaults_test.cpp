// The defaults every record is built with, as readers rely on them: a reader starts from these and
// overwrites only what the file holds.

#include <numbers>

#include <gtest/gtest.h>

#include "korvidan/tests/entities/printers.h"

#include "korvidan/entities/entity.h"
#include "korvidan/tests/entities/one_of_each_kind.h"

namespace korvidan {
namespace record_defaults_test {

// The tests compare doubles exactly, so a record has to reach the very same value, such as kPi /
// 2, and not a shortened decimal.
constexpr double kPi = std::numbers::pi;
const Vector3 kZ{0, 0, 1};

// The comparison is between two default states: it shows that no constructor touches the common
// data, not which values that data holds.
TEST(RecordDefaults, EveryKindStartsFromTheDefaultCommonData) {
  const EntityCommon fresh;
  // Inside namespace korvidan, testing means korvidan::testing and not GoogleTest's namespace. The
  // returned vector lives until the loop ends.
  for (const Entity& e : testing::one_of_each_kind()) {
    EXPECT_EQ(e.common(), fresh) << "kind " << e.index();
  }
}

TEST(RecordDefaults, PointsAndCurves) {
  const Point point;
  EXPECT_EQ(point.normal, kZ);
  EXPECT_EQ(point.thickness, 0.0);

  const Line line;
  // Start and end coincide at the origin, so a line has no length until a reader sets at least one
  // of them.
  EXPECT_EQ(line.start, Vector3{});
  EXPECT_EQ(line.end, Vector3{});
  EXPECT_EQ(line.normal, kZ);

  const Circle circle;
  EXPECT_EQ(circle.radius, 1.0);

  const Arc arc;  // a quarter circle of radius 1
  EXPECT_EQ(arc.radius, 1.0);
  EXPECT_EQ(arc.start_angle, 0.0);
  EXPECT_EQ(arc.end_angle, kPi / 2);

  const Ellipse ellipse;  // the full ellipse
  EXPECT_EQ(ellipse.major_axis, (Vector3{1, 0, 0}));
  // With a major axis of length 1 the minor one has length 0.5, so the default is a real ellipse
  // and not a circle.
  EXPECT_EQ(ellipse.ratio, 0.5);
  EXPECT_EQ(ellipse.start_parameter, 0.0);
  EXPECT_EQ(ellipse.end_parameter, 2 * kPi);

  const Spline spline;
  EXPECT_EQ(spline.degree, 3);
  EXPECT_TRUE(spline.knots.empty() && spline.control_points.empty() && spline.weights.empty() &&
              spline.fit_points.empty());
  EXPECT_FALSE(spline.closed || spline.periodic || spline.rational || spline.planar || spline.linear ||
               spline.frame_flag);
  EXPECT_EQ(spline.normal, kZ);

  const Helix helix;
  // The helix contains a whole spline record, which has to start with the same degree as a spline
  // that stands alone.
  EXPECT_EQ(helix.spline.degree, 3);
  EXPECT_EQ(helix.spline.common, EntityCommon{});  // the inner spline has common data of its own
  EXPECT_EQ(helix.axis_vector, kZ);
  EXPECT_EQ(helix.radius, 1.0);
  EXPECT_EQ(helix.turns, 3.0);
  EXPECT_EQ(helix.turn_height, 1.0);
  EXPECT_EQ(helix.major_release, 29u);
  EXPECT_TRUE(helix.right_handed);
  EXPECT_EQ(helix.constraint, 0);
}

TEST(RecordDefaults, Polylines) {
  const LwPolyline lw;
  EXPECT_TRUE(lw.vertices.empty());
  EXPECT_FALSE(lw.closed || lw.plinegen);
  EXPECT_EQ(lw.normal, kZ);

  const Polyline2D p2;
  EXPECT_EQ(p2.flags, 0);
  EXPECT_EQ(p2.curve_type, 0);

  const Polyline3D p3;
  // One record has flags for several sorts of polyline, and only the 3D one starts set; a reader
  // that finds a mesh has to change them itself.
  EXPECT_TRUE(p3.is_3d);
  EXPECT_FALSE(p3.is_mesh || p3.is_polyface || p3.closed);
  EXPECT_EQ(Polyline3DVertex{}.layer, "0");

  // Unlike the 2D polyline, whose flags start at 0, both meshes start with one bit set. Assigning
  // flags outright replaces that bit as well, so further bits have to be combined with it.
  EXPECT_EQ(PolygonMesh{}.flags, 16);
  EXPECT_EQ(PolyfaceMesh{}.flags, 64);
  EXPECT_EQ(PolyfaceMesh{}.normal, kZ);

  const PolyfaceFace face;
  EXPECT_EQ(face.color, EntityColor::by_layer());
  // Polyface faces count their vertices from 1 in DXF, so four zeros name no vertex at all.
  EXPECT_EQ(face.vertex_indices, (std::array<int16_t, 4>{0, 0, 0, 0}));
}

TEST(RecordDefaults, Texts) {
  const Text text;
  EXPECT_EQ(text.height, 1.0);
  EXPECT_EQ(text.width_factor, 1.0);
  EXPECT_EQ(text.style_name, "Standard");
  // An empty optional keeps "not given" apart from a point at the origin; a plain vector could not
  // tell the two.
  EXPECT_FALSE(text.alignment_point.has_value());
  EXPECT_EQ(text.normal, kZ);

  const MText mtext;
  EXPECT_EQ(mtext.height, 1.0);
  EXPECT_EQ(mtext.rect_width, 10.0);
  // Only the width has a default number. The height stays empty, so that code can tell a missing
  // height from one of 0.
  EXPECT_FALSE(mtext.rect_height.has_value());
  EXPECT_FALSE(mtext.x_axis_direction.has_value());
  EXPECT_EQ(mtext.line_spacing_factor, 1.0);
  EXPECT_EQ(mtext.background_scale, 1.5);
  EXPECT_EQ(mtext.line_spacing_style, 1);
  EXPECT_EQ(mtext.drawing_direction, 1);
  EXPECT_EQ(mtext.attachment_point, 1);
  EXPECT_EQ(mtext.style_name, "Standard");

  const Attribute attribute("TAG", "value");
  EXPECT_EQ(attribute.tag, "TAG");
  EXPECT_EQ(attribute.value, "value");
  // Attributes and their definitions start at 2.5 where Text and MText start at 1.0, so the
  // defaults cannot be shared between them.
  EXPECT_EQ(attribute.height, 2.5);
  EXPECT_EQ(attribute.width_factor, 1.0);
  EXPECT_EQ(attribute.style_name, "Standard");
  EXPECT_FALSE(attribute.mtext.has_value());
  EXPECT_FALSE(attribute.invisible || attribute.constant || attribute.is_multiline ||
               attribute.lock_position);

  const AttributeDefinition definition("TAG", "Prompt", "default");
  EXPECT_EQ(definition.tag, "TAG");
  EXPECT_EQ(definition.prompt, "Prompt");
  EXPECT_EQ(definition.value, "default");
  EXPECT_EQ(definition.height, 2.5);

  const Shape shape;
  EXPECT_EQ(shape.size, 1.0);
  EXPECT_EQ(shape.width_factor, 1.0);
  // A shape refers to its style by handle and starts without one, while the text records start
  // with the name Standard.
  EXPECT_FALSE(shape.style_handle.has_value());

  const Tolerance tolerance;
  EXPECT_EQ(tolerance.dimension_style_name, "Standard");
  EXPECT_EQ(tolerance.direction, (Vector3{1, 0, 0}));
  EXPECT_EQ(tolerance.text_height, 0.18);
  EXPECT_EQ(tolerance.dimension_gap, 0.09);
}

TEST(RecordDefaults, Leaders) {
  const Leader leader;
  EXPECT_EQ(leader.dimension_style_name, "Standard");
  // The leader starts at a text height of 2.5, the multileader context below at 0.18; a reader
  // that skips the field gets very different sizes.
  EXPECT_EQ(leader.text_height, 2.5);
  EXPECT_TRUE(leader.arrowhead);
  EXPECT_EQ(leader.horizontal_direction, (Vector3{1, 0, 0}));

  const MultiLeader ml;
  EXPECT_EQ(ml.dogleg_length, 0.36);
  EXPECT_EQ(ml.arrow_size, 0.18);
  EXPECT_EQ(ml.scale, 1.0);
  EXPECT_EQ(ml.block_content_scale, (Vector3{1, 1, 1}));
  // The line colour starts by block but the line weight by layer, so the two must not be set from
  // one common default.
  EXPECT_EQ(ml.leader_line_color, EntityColor::by_block());
  EXPECT_EQ(ml.leader_line_weight, LineWeight::by_layer());
  EXPECT_EQ(ml.leader_type, 1);
  EXPECT_EQ(ml.content_type, 2);
  EXPECT_EQ(ml.text_top_attachment, 9);
  EXPECT_EQ(ml.version, 2);
  EXPECT_TRUE(ml.enable_landing && ml.enable_dogleg);
  EXPECT_FALSE(ml.enable_frame_text);

  // A reference to the context inside ml, so the checks see the values a new MultiLeader really
  // carries and not those of a separate context.
  const MultiLeaderContext& context = ml.context;
  EXPECT_TRUE(context.roots.empty());
  EXPECT_EQ(context.scale, 1.0);
  EXPECT_EQ(context.text_height, 0.18);
  EXPECT_EQ(context.text_direction, (Vector3{1, 0, 0}));
  EXPECT_EQ(context.plane_y_axis, (Vector3{0, 1, 0}));
  EXPECT_EQ(context.landing_gap, 0.09);
  // The 4 by 4 identity, with ones at indices 0, 5, 10 and 15. It reads the same by rows or by
  // columns, so this check does not settle the storage order.
  EXPECT_EQ(context.block_transform,
            (std::array<double, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(context.background_color, EntityColor::by_block());
  EXPECT_EQ(context.flow_direction, 1);
  EXPECT_TRUE(context.word_break);
  EXPECT_FALSE(context.has_text || context.has_block);
}

TEST(RecordDefaults, HatchAndEdges) {
  const Hatch hatch;
  // Name, solid flag and empty pattern lines agree with each other. A reader of a patterned hatch
  // has to change all three, or the record contradicts itself.
  EXPECT_EQ(hatch.pattern_name, "SOLID");
  EXPECT_TRUE(hatch.solid_fill);
  EXPECT_EQ(hatch.pattern_type, 1);
  EXPECT_EQ(hatch.hatch_style, 0);
  EXPECT_EQ(hatch.pattern_scale, 1.0);
  EXPECT_TRUE(hatch.pattern_lines.empty() && hatch.boundary_paths.empty() && hatch.seed_points.empty() &&
              hatch.gradient_colors.empty());
  EXPECT_EQ(hatch.x_direction, (Vector2{1, 0}));
  EXPECT_FALSE(hatch.is_mpolygon || hatch.is_gradient);

  const HatchEllipticArcEdge ellipse;
  EXPECT_EQ(ellipse.major_axis, (Vector2{1, 0}));
  // The ratio of 1 with a major axis of length 1 makes this edge a unit circle, unlike the Ellipse
  // entity with its 0.5.
  EXPECT_EQ(ellipse.minor_ratio, 1.0);
  EXPECT_EQ(ellipse.end_angle, 2 * kPi);
  EXPECT_TRUE(ellipse.counterclockwise);
  // Both kinds of arc edge start counterclockwise, so a reader must clear the flag for a clockwise
  // edge.
  EXPECT_TRUE(HatchCircularArcEdge{}.counterclockwise);
  EXPECT_EQ(HatchSplineEdge{}.degree, 3u);
  // Equal weights of 1 leave a spline's shape unchanged, so points read without weights behave as
  // non-rational ones.
  EXPECT_EQ(HatchControlPoint{}.weight, 1.0);
}

TEST(RecordDefaults, FacesMeshesAndMultilines) {
  // Three different points, so that a constructor storing corners in the wrong place would show.
  const Vector3 a{1, 0, 0}, b{2, 0, 0}, c{3, 0, 0};
  const Solid solid(a, b, c, c);  // a SOLID without a fourth corner holds the third twice
  EXPECT_EQ(solid.third_corner, c);
  EXPECT_EQ(solid.fourth_corner, c);
  EXPECT_EQ(solid.normal, kZ);
  EXPECT_FALSE(solid.is_trace);

  const Face3D face(a, b, c, c);
  EXPECT_EQ(face.first_corner, a);
  EXPECT_EQ(face.fourth_corner, c);
  EXPECT_EQ(face.invisible_edges, 0);

  const Mesh mesh;
  EXPECT_EQ(mesh.version, 2);
  EXPECT_TRUE(mesh.blend_crease);
  // An empty crease means that none was given, which differs from a crease of 0.
  EXPECT_FALSE(MeshEdge{}.crease.has_value());

  const MLine mline;
  EXPECT_EQ(mline.style_name, "Standard");
  EXPECT_EQ(mline.scale, 1.0);
  EXPECT_EQ(mline.justification, 1);
  EXPECT_EQ(mline.flags, 1);
  EXPECT_EQ(mline.style_element_count, 2u);
}

TEST(RecordDefaults, ImagesAndUnderlays) {
  const Wipeout wipeout;
  // Two opposite corners describe the rectangle. They lie half a pixel outside the pixel centres,
  // so a single pixel centred on 0 reaches from -0.5 to 0.5.
  EXPECT_EQ(wipeout.clip_boundary, (std::vector<Vector2>{{-0.5, -0.5}, {0.5, 0.5}}));
  EXPECT_EQ(wipeout.clip_boundary_type, 1);
  EXPECT_EQ(wipeout.display_flags, 7);
  EXPECT_TRUE(wipeout.clipping_on);
  EXPECT_EQ(wipeout.brightness, 50);

  // The DXF reader makes images of size 1 by 1: the default boundary is the unit pixel square.
  const RasterImage dxf_image("", {}, 1.0, 1.0);
  EXPECT_EQ(dxf_image.clip_boundary, (std::vector<Vector2>{{-0.5, -0.5}, {0.5, 0.5}}));
  const RasterImage image("plan.png", {5, 6, 0}, 640.0, 480.0);
  EXPECT_EQ(image.image_name, "plan.png");
  EXPECT_EQ(image.insertion_point, (Vector3{5, 6, 0}));
  // The far corner is the size less half a pixel: 640 - 0.5 = 639.5 and 480 - 0.5 = 479.5. The
  // constructor derives it, so changing the size later calls for a new boundary.
  EXPECT_EQ(image.clip_boundary, (std::vector<Vector2>{{-0.5, -0.5}, {639.5, 479.5}}));
  EXPECT_EQ(image.display_flags, 5);
  // Clipping starts off for an image but on for a wipeout, although both start with a boundary of
  // two corners.
  EXPECT_FALSE(image.clipping_on);
  // The vector has length 1 although the image is 640 pixels wide, so it does not carry the width
  // of the whole image.
  EXPECT_EQ(image.u_vector, (Vector3{1, 0, 0}));

  const Underlay underlay(UnderlayKind::Dgn);
  EXPECT_EQ(underlay.kind, UnderlayKind::Dgn);
  EXPECT_EQ(underlay.flags, 2);
  EXPECT_EQ(underlay.contrast, 100);
  EXPECT_EQ(underlay.x_scale, 1.0);
}

TEST(RecordDefaults, SolidsSurfacesAndOleFrames) {
  const Solid3D solid;
  EXPECT_EQ(solid.acis, AcisData{});
  // The comparison with AcisData{} would hold whatever its defaults were; this check and the next
  // fix the actual values.
  EXPECT_EQ(solid.acis.format_version, 1);
  EXPECT_FALSE(solid.acis.is_binary);
  EXPECT_TRUE(solid.wires.empty() && solid.silhouettes.empty());

  const AcisWire wire;
  // Three axes of three numbers in one flat array, set to X, Y and Z. With the scale of 1 they
  // leave a wire as it is.
  EXPECT_EQ(wire.axes, (std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(wire.scale, (Vector3{1, 1, 1}));

  const Surface surface(SurfaceKind::Revolved);
  EXPECT_EQ(surface.kind, SurfaceKind::Revolved);
  EXPECT_EQ(surface.u_isolines, 4);
  EXPECT_EQ(surface.v_isolines, 4);
  EXPECT_EQ(surface.leading_value, 1);

  const Ole2Frame frame;
  EXPECT_FALSE(frame.payload.has_value());
  EXPECT_EQ(frame.object_type, 2);
  EXPECT_EQ(frame.ole_version, 2);
  // These corners must match those of Ole2FrameData below, which are also what parsing leaves when
  // the payload has no usable header.
  EXPECT_EQ(frame.upper_left, (Vector3{1, 1, 0}));
  EXPECT_EQ(frame.lower_right, Vector3{});
  const Ole2FrameData data;
  EXPECT_TRUE(std::holds_alternative<Ole2FrameHeader::Absent>(data.header.kind));
  EXPECT_TRUE(data.compound_file.empty());
  EXPECT_EQ(data.upper_left, (Vector3{1, 1, 0}));
}

TEST(RecordDefaults, BlocksAndInserts) {
  const Insert insert("DOOR", {1, 2, 3});
  EXPECT_EQ(insert.block_name, "DOOR");
  EXPECT_EQ(insert.insertion_point, (Vector3{1, 2, 3}));
  EXPECT_EQ(insert.x_scale, 1.0);
  EXPECT_EQ(insert.y_scale, 1.0);
  EXPECT_EQ(insert.z_scale, 1.0);
  // One column and one row stand for a single copy; a count of 0 would mean no copy at all in code
  // that multiplies or loops over them.
  EXPECT_EQ(insert.column_count, 1);
  EXPECT_EQ(insert.row_count, 1);
  EXPECT_FALSE(insert.is_minsert || insert.view_rep_handle || insert.spare_handle);
  EXPECT_TRUE(insert.attributes.empty());

  const Block block("DOOR", {4, 5, 6});
  EXPECT_EQ(block.name, "DOOR");
  EXPECT_EQ(block.base_point, (Vector3{4, 5, 6}));
  EXPECT_TRUE(block.description.empty() && block.xref_path.empty());
}

TEST(RecordDefaults, ViewportLightAndDocumentationViews) {
  const Viewport viewport;
  EXPECT_TRUE(viewport.always_on);
  EXPECT_FALSE(viewport.perspective || viewport.zoom_locked || viewport.grid_on);
  EXPECT_EQ(viewport.width, 297.0);
  EXPECT_EQ(viewport.height, 210.0);
  // Equal to the height of 210, so the default view is shown at a scale of 210 / 210 = 1. Changing
  // only one of the two changes the scale.
  EXPECT_EQ(viewport.view_height, 210.0);
  EXPECT_EQ(viewport.snap_spacing, (Vector3{10, 10, 0}));
  EXPECT_EQ(viewport.lens_length, 50.0);
  EXPECT_EQ(viewport.circle_zoom, 1000);
  EXPECT_EQ(viewport.grid_major, 5);
  EXPECT_EQ(viewport.ambient_color, EntityColor::by_block());
  EXPECT_TRUE(viewport.spare_flag && viewport.default_lighting);
  EXPECT_EQ(viewport.spare_real, 1.0);

  const Light light;
  // A fixed colour index and not by layer or by block, so a light does not take its colour from
  // elsewhere unless a reader says so.
  EXPECT_EQ(light.color, EntityColor::from_index(7));
  EXPECT_EQ(light.intensity, 1.0);
  EXPECT_EQ(light.light_type, 2);
  EXPECT_TRUE(light.is_on);
  EXPECT_FALSE(light.photometric.has_value());
  // Built on its own because a default light holds no photometric data to look into.
  EXPECT_EQ(LightPhotometric{}.vector_43, (Vector3{1, 1, 1}));

  const SectionLine section;
  EXPECT_EQ(section.first_real, 1.0);
  EXPECT_TRUE(section.segments.empty() && section.label.empty());

  const DrawingView view;
  EXPECT_EQ(view.third_pair, (Vector2{1, 0}));
  EXPECT_EQ(view.first_corner, Vector2{});
}

TEST(RecordDefaults, UnknownAndExtendedEntities) {
  const UnknownEntity unknown("ACME_WIDGET");
  // The class name is the one thing the constructor is given; the raw data and groups stay unset
  // until a reader fills them.
  EXPECT_EQ(unknown.class_name, "ACME_WIDGET");
  EXPECT_FALSE(unknown.raw_data || unknown.groups);
  EXPECT_EQ(unknown.stream_value, 0u);
  EXPECT_EQ(unknown.dwg_type, 0);
  EXPECT_EQ(unknown.dwg_version, 255);

  const ExtendedEntity extended;
  // The monostate marks an entity whose data has not been chosen yet, so code that visits the
  // variant has to handle it.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(extended.data));
  // The data types are built directly here, since a new ExtendedEntity contains neither of them.
  EXPECT_EQ(ProxyEntityData{}.class_id, 498);
  EXPECT_EQ(SectionObjectData{}.vertical_direction, kZ);
}

}  // namespace
}  // namespace korvidan
