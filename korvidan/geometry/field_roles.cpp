// The role of every member of every entity record under a map (field_roles.h). Each record's rows
// name all of its members; the kept ones are listed too, so that a member nobody thought about is
// missing from the table, and its test fails, instead of staying unmoved by default.
#include "korvidan/geometry/field_roles.h"

#include <array>

namespace korvidan {

namespace {

using R = FieldRole;

// A kept row is not the same as having no row: find_field_role gives a pointer to this row for a
// member listed here, and null for one that no row lists. The choice belongs to the record and
// does not follow from the member's name. The elevation of Polyline3D is kept, while that of
// Polyline2D has the Elevation role; the start_width of PolyfaceVertex is kept, while that of
// LwPolylineVertex is a PlaneLength. Look at the record a member sits in before copying its role
// from a namesake.
constexpr FieldRoleRow kept(std::string_view record, std::string_view members) {
  // The braces fill the row by position: record, members, role, records, normal, axis, other. The
  // three builders here all rely on that order, so a change to the fields of FieldRoleRow has to
  // be carried into each of them. Swapping two of its text fields would still compile and would
  // put names into the wrong slot without any message. The last four stay empty, because a value
  // that is left alone needs neither records to descend into nor a plane or axis to be measured
  // against.
  return {record, members, R::Kept, {}, {}, {}, {}};
}

// The row of a member that holds other records: the rows of those records say what happens to the
// values inside. The last argument is one record name, or several parted by '|' in the order of
// the alternatives the member can hold, where '-' fills the place of one with no record named. In
// kEmbedded, counting from 0, place 3 is Circle and place 9 is '-'. Places matter, so dropping a
// '-' or merging the two Ray entries would shift the later names onto the wrong alternatives.
constexpr FieldRoleRow nested(std::string_view record, std::string_view members, std::string_view records) {
  // No plane or axis is given here, because the rows of the inner records name their own. Those
  // names may belong to a record further out: HatchPolylineVertex asks for normal and elevation,
  // which it does not have itself and which Hatch holds three levels up, through HatchBoundaryPath
  // and HatchPolylineEdge. An inner record also has one set of rows for all its holders. MText is
  // reached from Attribute, AttributeDefinition and GeoPositionMarkerData, so a changed MText row
  // changes what the table says for each of them.
  return {record, members, R::Records, records, {}, {}, {}};
}

// The row of a member that a map may change, with up to three names of other members or axes its
// new value depends on. What the last two mean depends on the role: for the x_scale of Insert they
// are the rotation and the block axis x, for the x of HatchControlPoint the elevation and the
// partner coordinate y, for the leader_length of RadiusDimension the points center and
// chord_point. Members listed in one row share these names, so x_scale, y_scale and z_scale need a
// row each.
constexpr FieldRoleRow role(std::string_view record, std::string_view members, FieldRole r,
                            std::string_view normal = {}, std::string_view axis = {},
                            std::string_view other = {}) {
  // The fourth slot is blank because these members are values and not records. The normal slot
  // need not hold a member called normal: the radius of Helix gives axis_vector there, and the
  // text_height of MultiLeaderContext gives text_normal. The axis slot need not name a vector
  // either: under the same FrameUp role MText gives its rotation, an angle, while Tolerance gives
  // its direction. Where a role needs an axis but no normal, the call passes {} first, as
  // turn_height of Helix does, so that the axis does not land in the normal slot.
  return {record, members, r, {}, normal, axis, other};
}

// The curve kinds a surface's parameters hold, in the order of EmbeddedEntity; an undecoded one is
// kept as read.
constexpr std::string_view kEmbedded = "Point|Line|Arc|Circle|Ellipse|Spline|LwPolyline|Ray|Ray|-";
// The plane of a multileader's leaders, from the record that holds its context, and inside it.
constexpr std::string_view kLeaderPlane = "plane_x_axis plane_y_axis";
// Two names parted by a space stand where other rows give one normal, so the plane is described by
// its x and y axes, in that order. The prefix is a path through the member named context.
// MultiLeader and its MultiLeaderBlockAttribute records lie outside that member and need the
// prefix; MultiLeaderContext and the MultiLeaderLine records below it use the short form above.
// Moving a row from one side to the other means changing the constant as well. The
// block_content_normal names in the MultiLeader rows carry the same prefix for the same reason.
constexpr std::string_view kLeaderPlaneOfEntity = "context.plane_x_axis context.plane_y_axis";

// Record and member names are plain text, so the compiler does not notice a misspelt or outdated
// one: renaming a member means renaming it here too. A member belongs in one row of its record,
// since find_field_role stops at the first match and a second entry would never be seen. The
// apply_offset functions name the members they move themselves, so a changed role has to be
// matched there by hand. The center of Circle is an ObjectPoint here and moves by ocs_offset
// there; the center of Ellipse is a WorldPoint and moves by the plain offset.
constexpr FieldRoleRow kRows[] = {
    // --- The common data and its extended data ---
    kept("EntityCommon",
         "handle owner layer linetype linetype_scale color line_weight transparency invisible "
         "entity_mode has_binary_data material_flags shadow_flags plot_style_flags "
         "linetype_handle xdictionary color_handle full_visual_style face_visual_style "
         "edge_visual_style material plot_style reactors raw_extended_data color_name "
         "graphics_data"),
    nested("EntityCommon", "extended_data", "ExtendedDataEntry"),
    kept("ExtendedDataEntry", "application_name"),
    role("ExtendedDataEntry", "values", R::ExtendedValue),

    // --- Points and curves ---
    nested("Point", "common", "EntityCommon"),
    role("Point", "location", R::WorldPoint),
    role("Point", "thickness", R::Thickness, "normal"),
    role("Point", "normal", R::Normal),
    role("Point", "x_axis_angle", R::PlaneAngle, "normal"),

    nested("Line", "common", "EntityCommon"),
    role("Line", "start end", R::WorldPoint),
    role("Line", "thickness", R::Thickness, "normal"),
    role("Line", "normal", R::Normal),

    nested("Circle", "common", "EntityCommon"),
    role("Circle", "center", R::ObjectPoint, "normal"),
    role("Circle", "radius", R::PlaneLength, "normal"),
    role("Circle", "thickness", R::Thickness, "normal"),
    role("Circle", "normal", R::Normal),

    nested("Arc", "common", "EntityCommon"),
    role("Arc", "center", R::ObjectPoint, "normal"),
    role("Arc", "radius", R::PlaneLength, "normal"),
    role("Arc", "start_angle", R::ArcStart, "normal"),
    role("Arc", "end_angle", R::ArcEnd, "normal"),
    role("Arc", "thickness", R::Thickness, "normal"),
    role("Arc", "normal", R::Normal),

    nested("Ellipse", "common", "EntityCommon"),
    role("Ellipse", "center", R::WorldPoint),
    role("Ellipse", "major_axis ratio start_parameter end_parameter normal", R::EllipseCurve, "normal"),

    nested("Ray", "common", "EntityCommon"),
    role("Ray", "base_point", R::WorldPoint),
    role("Ray", "direction", R::Direction),

    nested("Spline", "common", "EntityCommon"),
    kept("Spline",
         "knots weights knot_tolerance degree knot_parameter spline_flags closed periodic rational "
         "planar linear frame_flag"),
    role("Spline", "control_points fit_points", R::WorldPoint),
    role("Spline", "normal", R::Normal),
    role("Spline", "control_point_tolerance fit_tolerance", R::SpaceLength),
    role("Spline", "start_tangent end_tangent", R::Direction),

    nested("Helix", "common", "EntityCommon"),
    nested("Helix", "spline", "Spline"),
    role("Helix", "axis_base_point start_point", R::WorldPoint),
    role("Helix", "axis_vector", R::Direction),
    role("Helix", "radius", R::PlaneLength, "axis_vector"),
    kept("Helix", "turns major_release maintenance_release constraint"),
    role("Helix", "turn_height", R::LengthAlong, {}, "axis_vector"),
    role("Helix", "right_handed", R::Handedness),

    // --- Polylines ---
    nested("Polyline", "common", "EntityCommon"),
    nested("Polyline", "vertices", "PolylinePoint"),
    role("PolylinePoint", "location", R::WorldPoint),
    kept("PolylinePoint", "value"),

    nested("Polyline2D", "common", "EntityCommon"),
    nested("Polyline2D", "vertices", "Polyline2DVertex"),
    role("Polyline2D", "default_start_width default_end_width", R::PlaneLength, "normal"),
    role("Polyline2D", "thickness", R::Thickness, "normal"),
    role("Polyline2D", "elevation", R::Elevation, "normal"),
    role("Polyline2D", "normal", R::Normal),
    kept("Polyline2D", "flags curve_type"),
    role("Polyline2DVertex", "location", R::PlaneVertex, "normal", "elevation"),
    role("Polyline2DVertex", "start_width end_width", R::PlaneLength, "normal"),
    role("Polyline2DVertex", "bulge", R::Bulge),
    role("Polyline2DVertex", "tangent_direction", R::PlaneAngle, "normal"),
    kept("Polyline2DVertex", "id flags"),

    // A 3D polyline, a polygon mesh and a polyface mesh are drawn through world points: they have no
    // plane that an elevation or a width would lie in.
    nested("Polyline3D", "common", "EntityCommon"),
    nested("Polyline3D", "vertices", "Polyline3DVertex"),
    kept("Polyline3D",
         "default_start_width default_end_width elevation closed spline_fit is_3d is_mesh closed_n "
         "is_polyface plinegen curve_type"),
    role("Polyline3D", "normal", R::Normal),
    kept("Polyline3DVertex", "layer handle flags"),
    role("Polyline3DVertex", "location", R::WorldPoint),

    nested("LwPolyline", "common", "EntityCommon"),
    nested("LwPolyline", "vertices", "LwPolylineVertex"),
    role("LwPolyline", "constant_width", R::PlaneLength, "normal"),
    role("LwPolyline", "elevation", R::Elevation, "normal"),
    role("LwPolyline", "thickness", R::Thickness, "normal"),
    role("LwPolyline", "normal", R::Normal),
    kept("LwPolyline", "closed plinegen"),
    role("LwPolylineVertex", "location", R::PlanePoint, "normal", "elevation"),
    role("LwPolylineVertex", "bulge", R::Bulge),
    role("LwPolylineVertex", "start_width end_width", R::PlaneLength, "normal"),
    kept("LwPolylineVertex", "id"),

    nested("PolyfaceMesh", "common", "EntityCommon"),
    nested("PolyfaceMesh", "vertices", "PolyfaceVertex"),
    nested("PolyfaceMesh", "faces", "PolyfaceFace"),
    kept("PolyfaceMesh", "elevation seqend_handle flags"),
    role("PolyfaceMesh", "normal", R::Normal),
    nested("PolyfaceVertex", "common", "EntityCommon"),
    role("PolyfaceVertex", "location", R::WorldPoint),
    kept("PolyfaceVertex", "start_width end_width bulge tangent_direction id flags"),
    nested("PolyfaceFace", "common", "EntityCommon"),
    // The corners' order is the mirrored transform's to reverse, not transform's.
    kept("PolyfaceFace", "color flags vertex_indices"),

    nested("PolygonMesh", "common", "EntityCommon"),
    nested("PolygonMesh", "vertices", "PolygonMeshVertex"),
    kept("PolygonMesh", "elevation surface_type flags m_count n_count m_density n_density"),
    role("PolygonMesh", "normal", R::Normal),
    nested("PolygonMeshVertex", "common", "EntityCommon"),
    role("PolygonMeshVertex", "location", R::WorldPoint),
    kept("PolygonMeshVertex", "flags"),

    nested("Mesh", "common", "EntityCommon"),
    role("Mesh", "vertices", R::WorldPoint),
    kept("Mesh", "faces edges subdivision_level version blend_crease"),

    // --- Texts ---
    nested("Text", "common", "EntityCommon"),
    role("Text", "alignment_point insertion_point", R::ObjectPoint, "normal"),
    kept("Text", "value style_name vertical_alignment horizontal_alignment"),
    role("Text", "height rotation width_factor oblique_angle generation_flags", R::GlyphFrame, "normal"),
    role("Text", "normal", R::Normal),
    role("Text", "thickness", R::Thickness, "normal"),

    nested("Attribute", "common", "EntityCommon"),
    kept("Attribute",
         "tag value style_name invisible constant verify preset flag_16 flag_128 field_length "
         "is_multiline lock_position line_count vertical_alignment multiline_type "
         "horizontal_alignment"),
    role("Attribute", "insertion_point alignment_point", R::ObjectPoint, "normal"),
    role("Attribute", "height rotation width_factor oblique_angle generation_flags", R::GlyphFrame, "normal"),
    role("Attribute", "normal", R::Normal),
    nested("Attribute", "mtext", "MText"),

    nested("AttributeDefinition", "common", "EntityCommon"),
    kept("AttributeDefinition",
         "tag prompt value style_name invisible constant verify preset flag_16 flag_128 "
         "field_length is_multiline lock_position line_count vertical_alignment "
         "multiline_type horizontal_alignment"),
    role("AttributeDefinition", "insertion_point alignment_point", R::ObjectPoint, "normal"),
    role("AttributeDefinition", "height rotation width_factor oblique_angle generation_flags", R::GlyphFrame,
         "normal"),
    role("AttributeDefinition", "normal", R::Normal),
    nested("AttributeDefinition", "mtext", "MText"),

    nested("Shape", "common", "EntityCommon"),
    kept("Shape", "style_handle name shape_number"),
    role("Shape", "insertion_point", R::ObjectPoint, "normal"),
    role("Shape", "size rotation width_factor oblique_angle", R::GlyphFrame, "normal"),
    role("Shape", "normal", R::Normal),
    role("Shape", "thickness", R::Thickness, "normal"),

    // An MTEXT's frame: its x axis is kept as its rotation.
    nested("MText", "common", "EntityCommon"),
    kept("MText",
         "contents style_name column_count column_type column_flow_reversed column_auto_height "
         "line_spacing_factor background_scale background_color background_flags "
         "background_transparency line_spacing_style annotative drawing_direction attachment_point"),
    role("MText", "rect_height height vertical_height column_heights", R::FrameUp, "normal", "rotation"),
    role("MText", "rect_width horizontal_width column_width column_gutter", R::FrameX, "normal", "rotation"),
    role("MText", "x_axis_direction", R::Direction),
    role("MText", "insertion_point", R::WorldPoint),
    role("MText", "rotation", R::FrameAxis, "normal"),
    role("MText", "normal", R::FrameNormal, {}, "rotation"),

    nested("Tolerance", "common", "EntityCommon"),
    kept("Tolerance", "dimension_style_handle text dimension_style_name"),
    role("Tolerance", "insertion_point", R::WorldPoint),
    role("Tolerance", "direction", R::Direction),
    role("Tolerance", "normal", R::FrameNormal, {}, "direction"),
    role("Tolerance", "text_height dimension_gap", R::FrameUp, "normal", "direction"),

    // --- Dimensions: the common data, then each kind's own members ---
    nested("DimensionBase", "common", "EntityCommon"),
    kept("DimensionBase",
         "text dimension_style_name block_name actual_measurement line_spacing_factor "
         "line_spacing_style flip_arrow1 flip_arrow2 user_text_flag attachment_point "
         "dimension_type version flags"),
    role("DimensionBase", "definition_point", R::WorldPoint),
    role("DimensionBase", "text_midpoint clone_insertion_point", R::ObjectPoint, "normal"),
    role("DimensionBase", "normal", R::Normal),
    role("DimensionBase", "text_rotation", R::RelativeAngle),
    role("DimensionBase", "horizontal_direction", R::NegatedPlaneAngle, "normal"),
    role("DimensionBase", "insert_scale", R::BlockScale, "normal", "insert_rotation"),
    role("DimensionBase", "insert_rotation", R::BlockRotation, "normal"),
    role("AlignedDimension", "first_extension_point second_extension_point dimension_line_point",
         R::WorldPoint),
    role("AlignedDimension", "extension_line_rotation", R::RelativeAngle),
    role("LinearDimension", "first_extension_point second_extension_point dimension_line_point",
         R::WorldPoint),
    role("LinearDimension", "rotation", R::PlaneAngle, "normal"),
    role("LinearDimension", "extension_line_rotation", R::RelativeAngle),
    role("RadiusDimension", "center chord_point", R::WorldPoint),
    role("RadiusDimension", "leader_length", R::ChordLength, {}, "center", "chord_point"),
    role("DiameterDimension", "center chord_point", R::WorldPoint),
    role("DiameterDimension", "leader_length", R::ChordLength, {}, "center", "chord_point"),
    role("Angular2LineDimension", "arc_point", R::ObjectPoint, "normal"),
    role("Angular2LineDimension", "first_line_start first_line_end second_line_start second_line_end",
         R::WorldPoint),
    role("Angular3PointDimension", "dimension_line_point first_extension_point second_extension_point vertex",
         R::WorldPoint),
    role("OrdinateDimension", "origin feature_point leader_end_point", R::WorldPoint),
    kept("OrdinateDimension", "x_type"),
    role("ArcDimension",
         "dimension_line_point first_extension_point second_extension_point arc_center "
         "leader_start leader_end",
         R::WorldPoint),
    role("ArcDimension", "start_angle", R::ArcStart, "normal"),
    role("ArcDimension", "end_angle", R::ArcEnd, "normal"),
    kept("ArcDimension", "is_partial has_leader"),
    role("LargeRadialDimension", "center chord_point override_center jog_point", R::WorldPoint),
    // Its leader length holds the jog's angle, an angle between two of its own segments.
    kept("LargeRadialDimension", "leader_length jog_angle"),

    // --- Hatches: plane values at the height of the elevation ---
    nested("Hatch", "common", "EntityCommon"),
    kept("Hatch",
         "pattern_name spare_text gradient_colors gradient_name gradient_shift gradient_tint "
         "gradient_reserved is_gradient single_color_gradient fill_color degenerate_path_count "
         "is_mpolygon solid_fill associative pattern_double pattern_type hatch_style"),
    nested("Hatch", "pattern_lines", "HatchPatternLine"),
    nested("Hatch", "boundary_paths", "HatchBoundaryPath"),
    role("Hatch", "seed_points", R::PlanePoint, "normal", "elevation"),
    role("Hatch", "gradient_angle pattern_angle", R::PlaneAngle, "normal"),
    role("Hatch", "elevation", R::Elevation, "normal"),
    role("Hatch", "normal", R::Normal),
    role("Hatch", "pattern_scale pixel_size", R::PlaneLength, "normal"),
    role("Hatch", "x_direction", R::PlaneDirection, "normal"),
    role("HatchPatternLine", "dash_lengths", R::PatternDash, "normal", "angle"),
    role("HatchPatternLine", "angle", R::PlaneAngle, "normal"),
    role("HatchPatternLine", "base_point", R::PlanePoint, "normal", "elevation"),
    role("HatchPatternLine", "offset", R::PlaneVector, "normal"),
    nested("HatchBoundaryPath", "edges",
           "HatchLineEdge|HatchCircularArcEdge|HatchEllipticArcEdge|HatchSplineEdge|HatchPolylineEdge"),
    kept("HatchBoundaryPath", "source_handles flags"),
    role("HatchLineEdge", "start end", R::PlanePoint, "normal", "elevation"),
    role("HatchCircularArcEdge", "center", R::PlanePoint, "normal", "elevation"),
    role("HatchCircularArcEdge", "radius start_angle end_angle counterclockwise", R::HatchArc, "normal",
         "elevation"),
    role("HatchEllipticArcEdge", "center", R::PlanePoint, "normal", "elevation"),
    role("HatchEllipticArcEdge", "major_axis minor_ratio start_angle end_angle counterclockwise",
         R::HatchEllipse, "normal", "elevation"),
    kept("HatchSplineEdge", "knots degree rational periodic"),
    nested("HatchSplineEdge", "control_points", "HatchControlPoint"),
    role("HatchSplineEdge", "fit_points", R::PlanePoint, "normal", "elevation"),
    role("HatchSplineEdge", "start_tangent end_tangent", R::PlaneVector, "normal"),
    role("HatchControlPoint", "x", R::PlaneX, "normal", "elevation", "y"),
    role("HatchControlPoint", "y", R::PlaneY, "normal", "elevation", "x"),
    kept("HatchControlPoint", "weight"),
    nested("HatchPolylineEdge", "vertices", "HatchPolylineVertex"),
    kept("HatchPolylineEdge", "closed"),
    role("HatchPolylineVertex", "x", R::PlaneX, "normal", "elevation", "y"),
    role("HatchPolylineVertex", "y", R::PlaneY, "normal", "elevation", "x"),
    role("HatchPolylineVertex", "bulge", R::Bulge),

    // --- Faces and areas ---
    nested("Solid", "common", "EntityCommon"),
    role("Solid", "first_corner second_corner third_corner fourth_corner", R::ObjectPoint, "normal"),
    role("Solid", "normal", R::Normal),
    role("Solid", "thickness", R::Thickness, "normal"),
    kept("Solid", "is_trace"),

    nested("Face3D", "common", "EntityCommon"),
    role("Face3D", "first_corner second_corner third_corner fourth_corner", R::WorldPoint),
    kept("Face3D", "invisible_edges"),

    // Pixels stay pixels: the vectors of one pixel carry the map.
    nested("RasterImage", "common", "EntityCommon"),
    kept("RasterImage",
         "image_def_handle image_def_reactor_handle clip_boundary clip_boundary_type "
         "clip_mode_inside image_name width height class_version display_flags clipping_on "
         "brightness contrast fade"),
    role("RasterImage", "insertion_point", R::WorldPoint),
    role("RasterImage", "u_vector v_vector", R::Vector),

    nested("Wipeout", "common", "EntityCommon"),
    kept("Wipeout",
         "image_def_handle image_def_reactor_handle clip_boundary width height class_version "
         "clip_boundary_type display_flags clipping_on clip_mode_inside brightness contrast fade"),
    role("Wipeout", "insertion_point", R::WorldPoint),
    role("Wipeout", "u_vector v_vector", R::Vector),

    // The clip lies in the horizontal plane of the insertion point, turned and scaled there.
    nested("Underlay", "common", "EntityCommon"),
    kept("Underlay", "clip_boundary definition_handle clip_inverted kind flags contrast fade"),
    role("Underlay", "insertion_point", R::WorldPoint),
    role("Underlay", "x_scale", R::BlockScale, {}, "rotation", "x"),
    role("Underlay", "y_scale", R::BlockScale, {}, "rotation", "y"),
    role("Underlay", "z_scale", R::BlockScale, {}, "rotation", "z"),
    role("Underlay", "rotation", R::BlockRotation),
    role("Underlay", "normal", R::Normal),

    // The payload keeps the frame header the file gave.
    nested("Ole2Frame", "common", "EntityCommon"),
    kept("Ole2Frame", "description payload object_type ole_version mode paper_space trailing_byte"),
    role("Ole2Frame", "upper_left lower_right", R::WorldPoint),

    nested("MLine", "common", "EntityCommon"),
    kept("MLine", "style_handle style_name style_element_count justification flags"),
    nested("MLine", "vertices", "MLineVertex"),
    role("MLine", "normal", R::Normal),
    role("MLine", "scale", R::PlaneLength, "normal"),
    role("MLine", "start_point", R::WorldPoint),
    role("MLineVertex", "position", R::WorldPoint),
    role("MLineVertex", "direction miter", R::Direction),
    nested("MLineVertex", "element_params", "MLineElementParams"),
    role("MLineElementParams", "params fill_params", R::MLineParams, {}, "miter", "direction"),

    // --- Blocks ---
    nested("Insert", "common", "EntityCommon"),
    kept("Insert", "view_rep_handle spare_handle block_name column_count row_count is_minsert"),
    nested("Insert", "attributes", "Attribute"),
    role("Insert", "insertion_point", R::ObjectPoint, "normal"),
    role("Insert", "x_scale", R::BlockScale, "normal", "rotation", "x"),
    role("Insert", "y_scale", R::BlockScale, "normal", "rotation", "y"),
    role("Insert", "z_scale", R::BlockScale, "normal", "rotation", "z"),
    role("Insert", "rotation", R::BlockRotation, "normal"),
    role("Insert", "normal", R::Normal),
    role("Insert", "column_spacing", R::BlockStep, "normal", "rotation", "x"),
    role("Insert", "row_spacing", R::BlockStep, "normal", "rotation", "y"),

    nested("Block", "common", "EntityCommon"),
    kept("Block", "name description xref_path"),
    role("Block", "base_point", R::WorldPoint),
    nested("BlockEnd", "common", "EntityCommon"),
    nested("SequenceEnd", "common", "EntityCommon"),

    // The window lies in paper space; the camera it looks through lies in model space, which a map
    // of paper space does not move.
    nested("Viewport", "common", "EntityCommon"),
    kept("Viewport",
         "frozen_layer_handles plot_style_sheet always_on perspective front_clip back_clip ucs_follow "
         "front_clip_not_at_eye ucs_icon_visible ucs_icon_at_origin fast_zoom snap_on grid_on "
         "isometric_snap hide_plot iso_pair_top iso_pair_right zoom_locked view_center snap_base "
         "snap_spacing grid_spacing view_direction view_target lens_length front_clip_z "
         "back_clip_z view_height snap_angle twist_angle clip_boundary_handle ucs_origin "
         "ucs_x_axis ucs_y_axis named_ucs_handle base_ucs_handle elevation background_handle "
         "shade_plot_handle visual_style_handle sun_handle brightness contrast spare_real "
         "spare_integer ambient_color viewport_id circle_zoom ortho_type shade_plot_mode "
         "grid_major default_lighting_type ucs_at_origin ucs_per_viewport spare_flag "
         "default_lighting render_mode"),
    role("Viewport", "center", R::WorldPoint),
    role("Viewport", "width height", R::WorldXLength),

    // --- Leaders ---
    nested("Leader", "common", "EntityCommon"),
    kept("Leader",
         "dimension_style_name annotation_handle arrowhead spline_path hookline_on_x hookline "
         "creation_type"),
    role("Leader", "vertices origin", R::WorldPoint),
    role("Leader", "text_height", R::FrameUp, "normal", "horizontal_direction"),
    role("Leader", "text_width", R::FrameX, "normal", "horizontal_direction"),
    role("Leader", "normal", R::Normal),
    role("Leader", "horizontal_direction", R::Direction),
    role("Leader", "block_offset annotation_offset", R::Vector),

    nested("MultiLeader", "common", "EntityCommon"),
    nested("MultiLeader", "context", "MultiLeaderContext"),
    kept("MultiLeader",
         "leader_style_handle line_type_handle arrowhead_handle text_style_handle "
         "block_content_handle arrowheads scale leader_line_weight leader_line_color text_color "
         "block_content_color property_override_flags text_attachment_direction "
         "block_connection_type leader_type text_attachment_point text_alignment_type "
         "text_angle_type content_type text_left_attachment text_right_attachment "
         "text_top_attachment text_bottom_attachment version text_align_in_ipe enable_landing "
         "enable_dogleg enable_frame_text text_direction_negative enable_annotation_scale "
         "extend_leader_to_text"),
    nested("MultiLeader", "block_attributes", "MultiLeaderBlockAttribute"),
    role("MultiLeader", "dogleg_length arrow_size attribute_width", R::PlaneLength, kLeaderPlaneOfEntity),
    role("MultiLeader", "block_content_rotation", R::BlockRotation, "context.block_content_normal"),
    role("MultiLeader", "block_content_scale", R::BlockScale, "context.block_content_normal",
         "block_content_rotation"),
    kept("MultiLeaderBlockAttribute", "attribute_definition_handle index text"),
    role("MultiLeaderBlockAttribute", "width", R::PlaneLength, kLeaderPlaneOfEntity),

    kept("MultiLeaderContext",
         "text_style_handle block_content_handle text scale line_spacing_factor "
         "background_scale text_color block_color background_color background_transparency "
         "line_spacing_style block_connection_type text_attachment text_align_type "
         "flow_direction text_left_attachment text_right_attachment text_top_attachment "
         "text_bottom_attachment column_type has_text text_height_auto word_break has_block "
         "column_flow_reversed background_enabled background_mask_fill plane_normal_reversed "
         "attachment_type"),
    nested("MultiLeaderContext", "roots", "MultiLeaderRoot"),
    role("MultiLeaderContext", "content_base_point text_location block_content_location plane_origin",
         R::WorldPoint),
    role("MultiLeaderContext", "text_direction plane_x_axis plane_y_axis", R::Direction),
    role("MultiLeaderContext", "text_normal", R::FrameNormal, {}, "text_direction"),
    role("MultiLeaderContext", "text_rotation", R::PlaneAngle, "text_normal"),
    role("MultiLeaderContext", "text_height text_defined_height", R::FrameUp, "text_normal",
         "text_direction"),
    role("MultiLeaderContext", "text_width column_width column_gutter column_sizes", R::FrameX, "text_normal",
         "text_direction"),
    role("MultiLeaderContext", "block_content_normal", R::Normal),
    role("MultiLeaderContext", "block_content_scale", R::BlockScale, "block_content_normal",
         "block_rotation"),
    role("MultiLeaderContext", "block_rotation", R::BlockRotation, "block_content_normal"),
    role("MultiLeaderContext", "arrow_head_size landing_gap", R::PlaneLength, kLeaderPlane),
    role("MultiLeaderContext", "block_transform", R::Matrix),
    nested("MultiLeaderRoot", "breaks", "MultiLeaderBreak"),
    nested("MultiLeaderRoot", "lines", "MultiLeaderLine"),
    role("MultiLeaderRoot", "connection_point", R::WorldPoint),
    role("MultiLeaderRoot", "dogleg_vector", R::Direction),
    role("MultiLeaderRoot", "dogleg_length", R::LengthAlong, {}, "dogleg_vector"),
    kept("MultiLeaderRoot", "branch_index attachment_direction has_last_point has_dogleg_vector"),
    role("MultiLeaderLine", "vertices", R::WorldPoint),
    nested("MultiLeaderLine", "breaks", "MultiLeaderBreak"),
    nested("MultiLeaderLine", "break_groups", "MultiLeaderBreakGroup"),
    kept("MultiLeaderLine",
         "break_index line_index break_group_count linetype_handle arrowhead_handle color "
         "line_weight override_flags leader_type"),
    role("MultiLeaderLine", "arrow_size", R::PlaneLength, kLeaderPlane),
    role("MultiLeaderBreak", "start end", R::WorldPoint),
    kept("MultiLeaderBreakGroup", "index"),
    nested("MultiLeaderBreakGroup", "breaks", "MultiLeaderBreak"),

    // --- Tables: lengths along the table's axes ---
    nested("Table", "common", "EntityCommon"),
    nested("Table", "style_override", "TableStyleOverride"),
    nested("Table", "cell_style_override", "TableCellStyleOverride"),
    kept("Table",
         "block_name value_flags table_style_handle block_record_handle border_color_overrides "
         "border_line_weight_overrides border_visibility_overrides overrides_present data_version"),
    nested("Table", "rows", "TableRow"),
    nested("Table", "columns", "TableColumn"),
    role("Table", "insertion_point", R::WorldPoint),
    role("Table", "horizontal_direction", R::Direction),
    role("Table", "normal", R::FrameNormal, {}, "horizontal_direction"),
    nested("TableRow", "style_override", "TableCellStyleOverride"),
    nested("TableRow", "style", "TableFormat"),
    nested("TableRow", "cells", "TableCell"),
    kept("TableRow", "custom_value custom_data style_id"),
    role("TableRow", "height", R::FrameUp, "normal", "horizontal_direction"),
    nested("TableColumn", "style_override", "TableCellStyleOverride"),
    nested("TableColumn", "style", "TableFormat"),
    kept("TableColumn", "name custom_value custom_data style_id"),
    role("TableColumn", "width", R::FrameX, "normal", "horizontal_direction"),
    // A content's rotation is measured from the table's axes; a cell's value is data.
    kept("TableCell",
         "cell_type flags merged_value auto_fit merged_width merged_height override_flags "
         "extended_flags virtual_edge rotation cell_handle"),
    role("TableCell", "block_scale", R::FrameLength, "normal", "horizontal_direction"),
    nested("TableCell", "style_override", "TableCellStyleOverride"),
    nested("TableCell", "contents", "TableCellContent"),
    nested("TableCell", "table_content", "TableContentCellData"),
    kept("TableCellContent",
         "content_kind content_type text value block field attributes text_style "
         "text_style_name format rotation color override_flags property_flags data_type "
         "unit_type alignment"),
    role("TableCellContent", "block_scale", R::FrameLength, "normal", "horizontal_direction"),
    role("TableCellContent", "text_height", R::FrameUp, "normal", "horizontal_direction"),
    nested("TableCellContent", "geometry", "CellGeometry"),
    kept("TableContentCellData",
         "state_flags tooltip custom_value custom_data has_linked_data data_link "
         "linked_rows linked_columns linked_value style_id geometry_flags "
         "geometry_handle geometry_count value_40 value_41 cell_value_90 "
         "cell_value_91"),
    nested("TableContentCellData", "style", "TableFormat"),
    role("TableContentCellData", "width_with_gap", R::FrameX, "normal", "horizontal_direction"),
    role("TableContentCellData", "height_with_gap", R::FrameUp, "normal", "horizontal_direction"),
    nested("TableContentCellData", "geometries geometry", "CellGeometry"),
    kept("TableFormat",
         "style_type property_override_flags merge_flags background_color fill_enabled "
         "content_layout margin_flags edge_flags"),
    nested("TableFormat", "content_format", "ContentFormat"),
    role("TableFormat", "margins", R::TableMargins, "normal", "horizontal_direction"),
    nested("TableFormat", "borders", "GridFormat"),
    nested("TableFormat", "inside_borders", "-|GridFormat"),
    kept("ContentFormat",
         "override_flags property_flags data_type unit_type format rotation alignment color "
         "text_style text_style_name"),
    role("ContentFormat", "block_scale", R::FrameLength, "normal", "horizontal_direction"),
    role("ContentFormat", "text_height", R::FrameUp, "normal", "horizontal_direction"),
    kept("GridFormat", "override_flags border_type color line_weight linetype visibility_flag"),
    role("GridFormat", "spacing", R::FrameLength, "normal", "horizontal_direction"),
    role("CellGeometry", "top_left_offset center_offset", R::FrameVector, "normal", "horizontal_direction"),
    role("CellGeometry", "content_width width", R::FrameX, "normal", "horizontal_direction"),
    role("CellGeometry", "content_height height", R::FrameUp, "normal", "horizontal_direction"),
    kept("CellGeometry", "flags"),
    kept("TableCellStyleOverride",
         "text_style alignment background_color content_color border_colors "
         "border_line_weights border_visible fill_enabled"),
    role("TableCellStyleOverride", "text_height vertical_margin", R::FrameUp, "normal",
         "horizontal_direction"),
    role("TableCellStyleOverride", "horizontal_margin", R::FrameX, "normal", "horizontal_direction"),
    kept("TableStyleOverride",
         "override_flags text_styles attachment_points flow_direction background_colors "
         "content_colors fill_flags title_suppressed header_suppressed"),
    role("TableStyleOverride", "horizontal_cell_margin", R::FrameX, "normal", "horizontal_direction"),
    role("TableStyleOverride", "vertical_cell_margin text_heights", R::FrameUp, "normal",
         "horizontal_direction"),

    // --- Modeler kinds ---
    nested("Solid3D", "common", "EntityCommon"),
    kept("Solid3D", "spare_word guid history_handle"),
    role("Solid3D", "acis", R::ModelData),
    nested("Solid3D", "wires", "AcisWire"),
    nested("Solid3D", "silhouettes", "AcisSilhouette"),
    role("Solid3D", "reference_point", R::WorldPoint),
    nested("Surface", "common", "EntityCommon"),
    nested("Surface", "parameters",
           "-|-|ExtrudedSurfaceData|LoftedSurfaceData|RevolvedSurfaceData|SweptSurfaceData|NurbSurfaceData"),
    role("Surface", "acis", R::ModelData),
    nested("Surface", "wires", "AcisWire"),
    nested("Surface", "silhouettes", "AcisSilhouette"),
    role("Surface", "reference_point", R::WorldPoint),
    kept("Surface", "leading_value u_isolines v_isolines kind history_handle"),
    // A wire's points are world points; its own transform fields are kept as the file gave them.
    kept("AcisWire",
         "wire_type selection_marker color acis_index transform_present axes translation scale "
         "transform_flags"),
    role("AcisWire", "points", R::WorldPoint),
    kept("AcisSilhouette", "viewport_id perspective wires_present"),
    role("AcisSilhouette", "target", R::WorldPoint),
    role("AcisSilhouette", "view_direction up_direction", R::Direction),
    nested("AcisSilhouette", "wires", "AcisWire"),
    // The parameters a surface was made with follow it as its model does.
    nested("ExtrudedSurfaceData", "sweep_options", "SweepOptions"),
    role("ExtrudedSurfaceData", "sweep_vector", R::Vector),
    role("ExtrudedSurfaceData", "transform", R::Matrix),
    nested("ExtrudedSurfaceData", "profile", kEmbedded),
    role("LoftedSurfaceData", "transform", R::Matrix),
    kept("LoftedSurfaceData",
         "normal_mode start_draft_angle end_draft_angle start_draft_magnitude "
         "end_draft_magnitude arc_length_parameterization no_twist align_direction "
         "simple_surfaces closed_surfaces solid ruled_surface virtual_guide "
         "cross_section_handles guide_handles path_handle path_handle_present"),
    nested("LoftedSurfaceData", "cross_section_entities guide_entities path_entity", kEmbedded),
    kept("RevolvedSurfaceData",
         "entity_id entity_size revolve_angle start_angle draft_angle twist_angle solid "
         "close_to_axis"),
    role("RevolvedSurfaceData", "axis_point", R::WorldPoint),
    role("RevolvedSurfaceData", "axis_vector", R::Direction),
    role("RevolvedSurfaceData", "transform", R::Matrix),
    role("RevolvedSurfaceData", "start_draft_distance end_draft_distance", R::SpaceLength),
    nested("RevolvedSurfaceData", "profile", kEmbedded),
    kept("SweptSurfaceData", "entity_id"),
    nested("SweptSurfaceData", "profile path", kEmbedded),
    nested("SweptSurfaceData", "sweep_options", "SweepOptions"),
    role("SweptSurfaceData", "profile_transform path_transform", R::Matrix),
    kept("NurbSurfaceData", "short_value flag"),
    role("NurbSurfaceData", "values", R::PackedPoints),
    kept("SweepOptions",
         "draft_angle twist_angle scale_factor align_angle solid sweep_alignment alignment_extra "
         "align_start bank base_point_set sweep_transform_computed path_transform_computed"),
    role("SweepOptions", "start_draft_distance end_draft_distance", R::SpaceLength),
    role("SweepOptions", "reference_vector", R::Direction),
    role("SweepOptions", "sweep_transform path_transform", R::Matrix),

    // --- The rest ---
    nested("Light", "common", "EntityCommon"),
    kept("Light",
         "name photometric intensity hotspot_angle falloff_angle color version light_type "
         "attenuation_type shadow_type shadow_map_size is_on plot_glyph use_attenuation_limits "
         "cast_shadows has_photometric_data shadow_map_softness"),
    role("Light", "position target", R::WorldPoint),
    role("Light", "attenuation_start attenuation_end", R::SpaceLength),

    nested("SectionLine", "common", "EntityCommon"),
    nested("SectionLine", "segments", "SectionLineSegment"),
    kept("SectionLine",
         "label first_handle first_real second_handle start_value end_value first_long second_long "
         "segment_count leading_short second_short third_short"),
    role("SectionLine", "start_point end_point", R::PointXY),
    kept("SectionLineSegment", "label flag"),
    role("SectionLineSegment", "first_point second_point", R::SectionPoint),
    role("SectionLineSegment", "values", R::Vector),

    nested("DrawingView", "common", "EntityCommon"),
    role("DrawingView", "first_corner second_corner", R::UprightBox),
    role("DrawingView", "base_point", R::PointXY),
    kept("DrawingView", "third_pair first_handle second_handle flags"),

    nested("ExtendedEntity", "common", "EntityCommon"),
    kept("ExtendedEntity", "kind"),
    nested("ExtendedEntity", "data",
           "-|-|SectionObjectData|ArcAlignedTextData|RTextData|GeoPositionMarkerData|CoordinationModelData|"
           "PointCloudData|PointCloudExData|-|-|-|-|-|-|-|AngularConstraintParameterData|-"),
    kept("SectionObjectData",
         "name geometry_settings_handle indicator_color state flags indicator_transparency"),
    role("SectionObjectData", "vertices back_line_vertices", R::WorldPoint),
    role("SectionObjectData", "vertical_direction", R::Direction),
    role("SectionObjectData", "top_height bottom_height", R::LengthAlong, {}, "vertical_direction"),
    // Its angles are kept in the unit of the file that gave them (docs/geometry-limits.md).
    kept("ArcAlignedTextData",
         "text font_name big_font_name style_name width_factor start_angle end_angle "
         "arc_handle color direction alignment side character_set pitch_and_family "
         "reversed_order bold italic underline font_type wizard_flag"),
    role("ArcAlignedTextData", "center", R::WorldPoint),
    role("ArcAlignedTextData",
         "radius text_height character_spacing offset_from_arc right_offset left_offset", R::PlaneLength,
         "normal"),
    role("ArcAlignedTextData", "normal", R::Normal),
    kept("RTextData", "style_name contents further_real flags"),
    role("RTextData", "insertion_point", R::WorldPoint),
    role("RTextData", "normal", R::Normal),
    role("RTextData", "rotation", R::PlaneAngle, "normal"),
    role("RTextData", "height", R::PlaneLength, "normal"),
    nested("GeoPositionMarkerData", "notes", "MText"),
    kept("GeoPositionMarkerData", "text first_real second_real number first_flag second_flag byte_value"),
    role("GeoPositionMarkerData", "position", R::WorldPoint),
    role("CoordinationModelData", "transform", R::Matrix),
    kept("CoordinationModelData", "definition_handle unit_factor flags"),
    // A point cloud's clip data lies in its own axes, which carry the map.
    kept("PointCloudData",
         "first_text texts second_text further_texts number first_handle second_handle reals "
         "first_number second_number first_flag second_flag clips"),
    role("PointCloudData", "points", R::CloudPoints),
    role("PointCloudData", "x_axis y_axis z_axis", R::Direction),
    kept("PointCloudExData",
         "name texts groups first_handle second_handle reals first_long second_long numbers "
         "flags further_longs"),
    role("PointCloudExData", "points", R::CloudPoints),
    role("PointCloudExData", "x_axis y_axis z_axis", R::Direction),
    kept("AngularConstraintParameterData",
         "element_name expression_value expression_numbers expression_number "
         "value_type element_numbers parameter_flags entries numbers short_value "
         "constraint_handle texts real_list reals long_value real_value flag"),
    role("AngularConstraintParameterData", "first_point second_point points", R::WorldPoint),

    nested("UnknownEntity", "common", "EntityCommon"),
    kept("UnknownEntity", "class_name raw_data groups stream_value dwg_type dwg_version"),
};

// Tells whether a list of names parted by single spaces has the given name as a whole word. A
// plain substring search would not do: LoftedSurfaceData lists normal_mode, and a search for
// normal must not find it. The comparison is exact, including case. Only the space parts names
// here, so this does not suit the lists of record names, which are parted by '|'. Both arguments
// are views, and nothing is copied or allocated while the list is walked.
bool names_member(std::string_view members, std::string_view member) {
  // An empty list skips the loop and gives false. The test also ends the walk for a list that
  // closes with a space, because removing the last word and that space leaves nothing. Each pass
  // returns, breaks, or drops at least one character from the front, so the loop cannot run
  // forever.
  while (!members.empty()) {
    // Since the space is the only thing that ends a name, a list written as several adjacent
    // literals needs a space at the end of each piece but the last. The compiler joins the pieces
    // with nothing between them: without that space, "closed" followed by "plinegen" would become
    // the one word closedplinegen, and neither name would be found. For the list "start end" the
    // first pass finds the space at index 5; the second pass, on "end", finds none and gets npos.
    const std::size_t space = members.find(' ');
    // With npos as the length, substr returns everything that is left, so the last word needs no
    // case of its own. This comparison has to come before the npos test below, or the last name of
    // a list would never be compared, and neither would the name of a one-word list such as
    // "location". For "start end" and the name end, the first pass compares "start" and fails, and
    // the second compares "end" and returns true.
    if (members.substr(0, space) == member) return true;
    // No space was found, so the word just compared was the last one. Leaving here also protects
    // the step below: npos is the largest value of its unsigned type, so npos + 1 wraps round to
    // 0, nothing would be removed, and the loop would compare the same word again without end.
    if (space == std::string_view::npos) break;
    // Drops the compared word together with the space after it. The space was found inside the
    // list, so its index is below the length and space + 1 is at most the length, which is what
    // remove_prefix requires. For "start end", 5 + 1 = 6 of the 9 characters go and "end" remains.
    // The parameter is a copy of the caller's view, so this shortens only the local one and leaves
    // the row in the table whole for the next lookup.
    members.remove_prefix(space + 1);
  }
  // Reached when the list is empty or when none of its words equals the name. A partial likeness
  // ends here too: the name vertex against the list "vertices" gives false, as does start_point
  // against "start end".
  return false;
}

}  // namespace

// Gives the whole table, in the order it is written, for a caller that wants to go through the
// rows instead of asking for one member. The span only refers to kRows, which is a constant with
// static storage, so it stays valid for the whole run, its rows cannot be changed through it, and
// it can be read even while other static objects are being set up. The rows come as written: a
// members text may hold many names, and the caller has to split it at the spaces itself.
std::span<const FieldRoleRow> field_role_rows() {
  // The span takes its length from the type of the array, whose size the compiler counts from the
  // rows. A row added to or removed from kRows therefore needs no number changed anywhere here.
  return kRows;
}

// Finds the row that gives the role of one member of one record. For Circle and radius this is the
// third Circle row, with the role PlaneLength and normal in its normal slot. The lookup stays
// within the record it is given: Circle and color give null, because color is listed under
// EntityCommon, which Circle reaches through its member common. A dotted name such as
// context.plane_x_axis is not followed either; the caller has to step into MultiLeaderContext and
// ask there. The pointer refers into the table, so it may be kept but must not be deleted.
const FieldRoleRow* find_field_role(std::string_view record, std::string_view member) {
  // The row is taken by reference because its address is returned: a copy made for the loop would
  // be gone once the function ends, and the pointer would dangle. The record is compared first, so
  // the member list is walked only for rows of the right record, and as a whole name, so Polyline
  // does not match the rows of Polyline2D. A record's members are spread over several rows, and a
  // row without the member does not end the search: for Arc and radius the rows for common and
  // center are passed over before the third one matches.
  for (const FieldRoleRow& row : kRows)
    if (row.record == record && names_member(row.members, member)) return &row;
  // Null means that no row lists the member, whether the record has no rows at all or has rows
  // that leave this name out; the pointer does not tell the two apart. Ray and normal end here,
  // since the Ray rows list only common, base_point and direction. A caller has to test the result
  // before reading a role from it. Returning a row with the Kept role instead would make a
  // forgotten or misspelt member look like one that was deliberately left unmoved.
  return nullptr;
}

}  // namespace korvidan
