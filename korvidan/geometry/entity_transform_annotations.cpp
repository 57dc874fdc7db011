// Transformation of texts, annotations, areas, block references and viewports. Texts, attributes,
// shapes and solids keep their points in the object coordinate system of their normal; an INSERT
// keeps its placement as rotation and scale factors, so a reflection becomes a negative scale; a
// text keeps it as its backward flag.
#include <cmath>
#include <optional>

#include "korvidan/geometry/entity_geometry.h"
#include "korvidan/geometry/text_frame.h"
#include "korvidan/geometry/transform_rules.h"

namespace korvidan {

namespace {

void map_breaks(const Matrix4& m, std::vector<MultiLeaderBreak>& breaks) {
  for (MultiLeaderBreak& b : breaks) {
    map_point(m, b.start);
    map_point(m, b.end);
  }
}

constexpr double kLeastWidthFactor = 1e-9;

// Whether a map leaves the plane's axes as they were (a move): the glyphs then stay exactly as they
// were.
bool keeps_plane_axes(const OcsPointMap& ocs) {
  return ocs.plane_direction({1, 0}) == Vector2{1, 0} && ocs.plane_direction({0, 1}) == Vector2{0, 1};
}

// The glyph frame after the map of the plane; none when the map flattens the glyphs to a line.
std::optional<TextFrame> mapped_frame(const OcsPointMap& ocs, const GlyphAxes& g) {
  return text_frame_of({ocs.plane_direction(g.along), ocs.plane_direction(g.up)});
}

// An aligned (3) or fit (5) text runs from its insertion point to its alignment point, and its
// glyphs are drawn along that chord whatever its rotation holds: the chord in the text's plane, or
// none when the text is not so aligned or its two points coincide.
std::optional<Vector2> drawn_chord(uint8_t horizontal_alignment, Vector3 insertion_point,
                                   const std::optional<Vector3>& alignment_point) {
  if (!(horizontal_alignment == 3 || horizontal_alignment == 5) || !alignment_point) return std::nullopt;
  const Vector2 d{alignment_point->x - insertion_point.x, alignment_point->y - insertion_point.y};
  if (!(std::hypot(d.x, d.y) > 0.0) || !std::isfinite(d.x) || !std::isfinite(d.y)) return std::nullopt;
  return d;
}

// The glyphs of a TEXT, ATTRIB or ATTDEF follow the map of their plane as a whole: the height is
// what becomes of the text's own up axis, the width factor the ratio of its baseline axis to that,
// the slant what a shear leaves, and a map that mirrors the glyphs sets the backward flag (the
// upside-down flag stays as it is, turning the baseline half a turn instead). A width factor of 0
// stands for the style's: it is mapped as 1 and stays 0 unless the map stretches the text.
//
// An aligned or fit text is drawn along its chord, turned by the chord's direction alone: its
// glyphs are mapped as drawn there, and its rotation must keep pointing along the mapped chord. A
// mirror whose frame would turn the rotation against the chord is then expressed by the flags: a
// half turn with both mirror flags toggled is the same glyph frame.
template <class TextLike>
void map_glyphs(TextLike& r, const OcsPointMap& ocs, const std::optional<Vector2>& chord) {
  if (keeps_plane_axes(ocs)) return;
  const bool style_width = !(std::fabs(r.width_factor) > kLeastWidthFactor && std::isfinite(r.width_factor));
  const double rotation = chord ? std::atan2(chord->y, chord->x) : r.rotation;
  const std::optional<TextFrame> f =
      mapped_frame(ocs, glyph_axes(std::fabs(r.height), rotation, style_width ? 1.0 : r.width_factor,
                                   r.oblique_angle, r.generation_flags));
  if (!f) {
    // A map that flattens the text to a line: only its size and direction follow.
    r.height *= ocs.length_scale();
    r.rotation = ocs.angle(rotation);
    return;
  }
  const bool upside_down = (r.generation_flags & kTextUpsideDown) != 0;
  const double width = upside_down ? -f->width_factor : f->width_factor;
  r.rotation = continued_angle(rotation, upside_down ? f->baseline * -1.0 : f->baseline);
  r.height = f->height;
  r.oblique_angle = f->oblique_angle;
  if (width < 0) {
    r.generation_flags |= kTextBackward;
  } else {
    r.generation_flags &= static_cast<uint16_t>(~kTextBackward);
  }
  if (!(style_width && std::fabs(std::fabs(width) - 1.0) <= kLeastWidthFactor))
    r.width_factor = std::fabs(width);
  if (chord) {
    const Vector2 c = ocs.plane_direction(*chord);
    if (std::cos(r.rotation) * c.x + std::sin(r.rotation) * c.y < 0.0) {
      r.rotation = continued_angle(r.rotation, c);
      r.generation_flags ^= static_cast<uint16_t>(kTextBackward | kTextUpsideDown);
    }
  }
}

// The fields that TEXT, ATTRIB and ATTDEF share; the alignment point is mapped by the caller.
template <class TextLike>
void map_text_like(TextLike& r, const OcsPointMap& ocs, const std::optional<Vector2>& chord) {
  r.insertion_point = ocs(r.insertion_point);
  map_glyphs(r, ocs, chord);
  r.normal = ocs.new_normal();
}

constexpr double kMinimumInsertScale = 1e-12;

// The sizes of an ACAD_TABLE's styles and cells, in the frame of the table: widths and horizontal
// margins along its x axis, heights, text heights and vertical margins up its up axis, a border's
// gap and a block's scale by the mean of the two. Angles of contents are measured from the table's
// own axes, which the frame carries, and stay; values of cells are data, and stay.
void map_cell_style(const FrameImage& f, TableCellStyleOverride& style) {
  style.text_height *= f.up_stretch;
  style.horizontal_margin *= f.x_stretch;
  style.vertical_margin *= f.up_stretch;
}

void map_table_style(const FrameImage& f, TableStyleOverride& style) {
  style.horizontal_cell_margin *= f.x_stretch;
  style.vertical_cell_margin *= f.up_stretch;
  for (double& height : style.text_heights) height *= f.up_stretch;
}

void map_content_format(const FrameImage& f, ContentFormat& format) {
  format.text_height *= f.up_stretch;
  format.block_scale *= f.plane_stretch();
}

void map_table_format(const FrameImage& f, TableFormat& format) {
  map_content_format(f, format.content_format);
  // Vertical, horizontal, bottom and right margin, horizontal and vertical spacing.
  const double along[6] = {f.up_stretch, f.x_stretch, f.up_stretch, f.x_stretch, f.x_stretch, f.up_stretch};
  for (std::size_t i = 0; i < format.margins.size(); ++i) format.margins[i] *= along[i];
  for (GridFormat& border : format.borders) border.spacing *= f.plane_stretch();
  for (auto& [edges, border] : format.inside_borders) border.spacing *= f.plane_stretch();
}

void map_cell_geometry(const FrameImage& f, CellGeometry& g) {
  g.top_left_offset = f.frame_vector(g.top_left_offset);
  g.center_offset = f.frame_vector(g.center_offset);
  g.content_width *= f.x_stretch;
  g.width *= f.x_stretch;
  g.content_height *= f.up_stretch;
  g.height *= f.up_stretch;
}

void map_table_cell(const FrameImage& f, TableCell& cell) {
  cell.block_scale *= f.plane_stretch();
  if (cell.style_override) map_cell_style(f, *cell.style_override);
  for (TableCellContent& content : cell.contents) {
    content.block_scale *= f.plane_stretch();
    content.text_height *= f.up_stretch;
    if (content.geometry) map_cell_geometry(f, *content.geometry);
  }
  if (cell.table_content) {
    TableContentCellData& data = *cell.table_content;
    if (data.style) map_table_format(f, *data.style);
    data.width_with_gap *= f.x_stretch;
    data.height_with_gap *= f.up_stretch;
    for (CellGeometry& g : data.geometries) map_cell_geometry(f, g);
    if (data.geometry) map_cell_geometry(f, *data.geometry);
  }
}

}  // namespace

void apply_matrix(Text& r, const Matrix4& m) {
  const OcsPointMap ocs(m, r.normal);
  const std::optional<Vector2> chord =
      drawn_chord(r.horizontal_alignment, r.insertion_point, r.alignment_point);
  if (r.alignment_point) *r.alignment_point = ocs(*r.alignment_point);
  map_text_like(r, ocs, chord);
  scale_thickness(ocs, r.thickness);
}

// The MTEXT of a multi-line attribute is what is drawn of it: it follows the attribute.
void apply_matrix(Attribute& r, const Matrix4& m) {
  const OcsPointMap ocs(m, r.normal);
  const std::optional<Vector2> chord =
      drawn_chord(r.horizontal_alignment, r.insertion_point, r.alignment_point);
  r.alignment_point = ocs(r.alignment_point);
  map_text_like(r, ocs, chord);
  if (r.mtext) {
    apply_matrix(*r.mtext, m);
    map_extended_data(r.mtext->common, m);
  }
}

void apply_matrix(AttributeDefinition& r, const Matrix4& m) {
  const OcsPointMap ocs(m, r.normal);
  const std::optional<Vector2> chord =
      drawn_chord(r.horizontal_alignment, r.insertion_point, r.alignment_point);
  r.alignment_point = ocs(r.alignment_point);
  map_text_like(r, ocs, chord);
  if (r.mtext) {
    apply_matrix(*r.mtext, m);
    map_extended_data(r.mtext->common, m);
  }
}

void apply_matrix(Shape& r, const Matrix4& m) {
  // The glyph follows the map of its plane as a TEXT's do; with no flags of its own, a mirrored
  // glyph keeps a negative width factor, and a mirror is no half turn.
  const OcsPointMap ocs(m, r.normal);
  r.insertion_point = ocs(r.insertion_point);
  if (!keeps_plane_axes(ocs)) {
    const std::optional<TextFrame> f =
        mapped_frame(ocs, glyph_axes(r.size, r.rotation, r.width_factor, r.oblique_angle, 0));
    if (f) {
      r.rotation = continued_angle(r.rotation, f->baseline);
      r.size = f->height;
      r.width_factor = f->width_factor;
      r.oblique_angle = f->oblique_angle;
    } else {
      r.size *= ocs.length_scale();
      r.rotation = ocs.angle(r.rotation);
    }
  }
  scale_thickness(ocs, r.thickness);
  r.normal = ocs.new_normal();
}

void apply_matrix(MText& r, const Matrix4& m) {
  // The insertion point is a world point. The x axis is kept as its angle seen from above; its
  // image in the new plane is kept the same way, and the up axis follows with it (a reflection
  // turns the plane over). The heights (of the text, its rectangle, its extents and its columns)
  // follow the stretch of the up axis, the widths (of the rectangle, the extents, the columns and
  // the gutter between them) that of the x axis.
  const FrameImage f = transform_frame(m, mtext_x_axis(r.normal, r.rotation), r.normal);
  map_point(m, r.insertion_point);
  r.height *= f.up_stretch;
  r.rect_width *= f.x_stretch;
  if (r.rect_height) *r.rect_height *= f.up_stretch;
  r.horizontal_width *= f.x_stretch;
  r.vertical_height *= f.up_stretch;
  r.column_width *= f.x_stretch;
  r.column_gutter *= f.x_stretch;
  for (double& height : r.column_heights) height *= f.up_stretch;
  if (r.x_axis_direction) map_unit(m, *r.x_axis_direction);
  r.rotation = mtext_rotation(f.normal, f.x_axis, r.rotation);
  r.normal = f.normal;
}

void apply_matrix(Face3D& r, const Matrix4& m) {
  map_point(m, r.first_corner);
  map_point(m, r.second_corner);
  map_point(m, r.third_corner);
  map_point(m, r.fourth_corner);
}

void apply_matrix(Solid& r, const Matrix4& m) {
  const OcsPointMap ocs(m, r.normal);
  r.first_corner = ocs(r.first_corner);
  r.second_corner = ocs(r.second_corner);
  r.third_corner = ocs(r.third_corner);
  r.fourth_corner = ocs(r.fourth_corner);
  scale_thickness(ocs, r.thickness);
  r.normal = ocs.new_normal();
}

void apply_matrix(RasterImage& r, const Matrix4& m) {
  map_point(m, r.insertion_point);
  r.u_vector = m.transform_direction(r.u_vector);
  r.v_vector = m.transform_direction(r.v_vector);
}

void apply_matrix(Wipeout& r, const Matrix4& m) {
  map_point(m, r.insertion_point);
  r.u_vector = m.transform_direction(r.u_vector);
  r.v_vector = m.transform_direction(r.v_vector);
}

void apply_matrix(Underlay& r, const Matrix4& m) {
  // The clip boundary lies in the horizontal plane of the insertion point, turned by the rotation
  // and scaled along its own two axes: they follow the matrix as a block's placement in the world
  // plane does (a reflection becomes a turn and a negative scale). A map that tilts the plane or
  // shears the axes keeps what it can: the axes seen from above.
  const Vector3 up{0, 0, 1};
  const InsertPlacement placed =
      transform_block_placement(m, up, up, {r.insertion_point, r.rotation, {r.x_scale, r.y_scale, r.z_scale}});
  r.insertion_point = placed.point;
  r.rotation = placed.rotation;
  r.x_scale = placed.scale.x;
  r.y_scale = placed.scale.y;
  r.z_scale = placed.scale.z;
  map_normal(m, r.normal);
}

void apply_matrix(Ole2Frame& r, const Matrix4& m) {
  map_point(m, r.upper_left);
  map_point(m, r.lower_right);
}

void apply_matrix(Viewport& r, const Matrix4& m) {
  // The window lies in paper space and follows the map; the camera it looks through (view
  // direction and target, its UCS) lies in model space, which a paper-space map does not move, as a
  // translation does not.
  const double s = length_scale(m);
  map_point(m, r.center);
  r.width *= s;
  r.height *= s;
}

void apply_matrix(Tolerance& r, const Matrix4& m) {
  // Its frame as an MTEXT's: the x direction and the up axis follow the matrix, the text sizes the
  // stretch of the up axis.
  const FrameImage f = transform_frame(m, r.direction, r.normal);
  map_point(m, r.insertion_point);
  r.direction = f.x_axis;
  r.normal = f.normal;
  r.text_height *= f.up_stretch;
  r.dimension_gap *= f.up_stretch;
}

void apply_matrix(Leader& r, const Matrix4& m) {
  // The size of the annotation lies in the leader's frame: its width along the horizontal direction,
  // its height up the axis at right angles to it in the leader's plane.
  const FrameImage f = transform_frame(m, r.horizontal_direction, r.normal);
  r.text_width *= f.x_stretch;
  r.text_height *= f.up_stretch;
  for (Vector3& p : r.vertices) map_point(m, p);
  map_point(m, r.origin);
  // The offsets are vectors between points: they follow the 3x3 part alone.
  r.block_offset = m.transform_direction(r.block_offset);
  r.annotation_offset = m.transform_direction(r.annotation_offset);
  map_normal(m, r.normal);
  map_unit(m, r.horizontal_direction);
}

void apply_matrix(Table& r, const Matrix4& m) {
  // Columns run along the horizontal direction, rows down the up axis: each length of the grid, of
  // its cells and of their styles follows the stretch of its own axis.
  const FrameImage f = transform_frame(m, r.horizontal_direction, r.normal);
  map_point(m, r.insertion_point);
  r.horizontal_direction = f.x_axis;
  r.normal = f.normal;
  if (r.style_override) map_table_style(f, *r.style_override);
  if (r.cell_style_override) map_cell_style(f, *r.cell_style_override);
  for (TableRow& row : r.rows) {
    row.height *= f.up_stretch;
    if (row.style_override) map_cell_style(f, *row.style_override);
    if (row.style) map_table_format(f, *row.style);
    for (TableCell& cell : row.cells) map_table_cell(f, cell);
  }
  for (TableColumn& column : r.columns) {
    column.width *= f.x_stretch;
    if (column.style_override) map_cell_style(f, *column.style_override);
    if (column.style) map_table_format(f, *column.style);
  }
}

void apply_matrix(MLine& r, const Matrix4& m) {
  // Each element of a vertex starts at its first parameter along the vertex's miter; the others
  // (break lengths, area fill) run along the segment's direction. Each follows the stretch of its
  // own axis, so the elements land where the matrix puts them, whatever the map. The scale of the
  // style follows the scale of the multiline's plane.
  const double s = OcsPointMap(m, r.normal).length_scale();
  map_point(m, r.start_point);
  for (MLineVertex& v : r.vertices) {
    map_point(m, v.position);
    const double along = length(m.transform_direction(normalized_or_same(v.direction)));
    const double across = length(m.transform_direction(normalized_or_same(v.miter)));
    for (MLineElementParams& element : v.element_params) {
      for (std::size_t i = 0; i < element.params.size(); ++i) element.params[i] *= i == 0 ? across : along;
      for (double& fill : element.fill_params) fill *= along;
    }
    map_unit(m, v.direction);
    map_unit(m, v.miter);
  }
  map_normal(m, r.normal);
  r.scale *= s;
}

// The frame of a multileader's text is an MTEXT's: its x axis and up axis follow the matrix and its
// normal is the cross product of their images, so that a mirrored text reads from its back instead of
// upside down. Its block content is placed as an INSERT is: the location where the map puts it, the
// normal by the plane-normal rule, the rotation and scales as the block's axes land, and the block's
// matrix the map times it. Arrowheads, gaps and the other sizes drawn in the leader's plane (the plane
// of its x and y axes) follow the scale of that plane.
void apply_matrix(MultiLeader& r, const Matrix4& m) {
  MultiLeaderContext& c = r.context;
  const double leader_scale = OcsPointMap(m, cross(c.plane_x_axis, c.plane_y_axis)).length_scale();

  const Vector3 text_normal = c.text_normal;
  const FrameImage text = transform_frame(m, c.text_direction, c.text_normal);
  c.text_rotation = plane_angle(m, text_normal, text.normal, c.text_rotation);
  c.text_direction = text.x_axis;
  c.text_normal = text.normal;
  c.text_height *= text.up_stretch;
  c.text_defined_height *= text.up_stretch;
  c.text_width *= text.x_stretch;
  c.column_width *= text.x_stretch;
  c.column_gutter *= text.x_stretch;
  for (double& size : c.column_sizes) size *= text.x_stretch;

  const Vector3 block_normal = c.block_content_normal;
  const Vector3 block_normal2 = transform_plane_normal(m, drawn_normal(block_normal));
  auto place_block = [&](double& rotation, Vector3& scale) {
    const InsertPlacement placed =
        transform_block_placement(m, block_normal, block_normal2, {{}, rotation, scale});
    rotation = placed.rotation;
    scale = placed.scale;
  };
  place_block(c.block_rotation, c.block_content_scale);
  place_block(r.block_content_rotation, r.block_content_scale);
  c.block_content_normal = block_normal2;
  compose_placement(m, c.block_transform);

  map_point(m, c.content_base_point);
  map_point(m, c.text_location);
  map_point(m, c.block_content_location);
  map_point(m, c.plane_origin);
  map_unit(m, c.plane_x_axis);
  map_unit(m, c.plane_y_axis);
  c.arrow_head_size *= leader_scale;
  c.landing_gap *= leader_scale;
  for (MultiLeaderRoot& root : c.roots) {
    map_point(m, root.connection_point);
    // The dogleg runs from the connection point along its direction for its length: the direction
    // follows the map, and the length the stretch along it.
    root.dogleg_length *= stretch_along(m, root.dogleg_vector, leader_scale);
    map_unit(m, root.dogleg_vector);
    map_breaks(m, root.breaks);
    for (MultiLeaderLine& line : root.lines) {
      for (Vector3& p : line.vertices) map_point(m, p);
      map_breaks(m, line.breaks);
      for (MultiLeaderBreakGroup& group : line.break_groups) map_breaks(m, group.breaks);
      line.arrow_size *= leader_scale;
    }
  }
  r.dogleg_length *= leader_scale;
  r.arrow_size *= leader_scale;
  r.attribute_width *= leader_scale;
  for (MultiLeaderBlockAttribute& attribute : r.block_attributes) attribute.width *= leader_scale;
}

void apply_matrix(Insert& r, const Matrix4& m) {
  // The block's plane follows the plane-normal rule, as every planar kind's does: it holds for any
  // scale, however small, where the inverse transpose taken with an absolute determinant test
  // would keep the old normal below a scale of about 1/2154.
  const Vector3 normal = r.normal;
  const double rotation = r.rotation;
  const Vector3 n2 = transform_plane_normal(m, drawn_normal(r.normal));
  const InsertPlacement placed = transform_block_placement(
      m, r.normal, n2, {r.insertion_point, r.rotation, {r.x_scale, r.y_scale, r.z_scale}});
  auto floor_scale = [](double value) {
    return std::fabs(value) < kMinimumInsertScale ? kMinimumInsertScale : value;
  };
  r.insertion_point = placed.point;
  r.rotation = placed.rotation;
  r.x_scale = floor_scale(placed.scale.x);
  r.y_scale = floor_scale(placed.scale.y);
  r.z_scale = floor_scale(placed.scale.z);
  r.normal = n2;
  // The steps of an array run along the block's x and y axes, unscaled: they follow the matrix and
  // are measured along the new axes (negative where a reflection turned an axis round).
  if (r.column_spacing != 0.0 || r.row_spacing != 0.0) {
    const Matrix3 before = drawn_frame(normal);
    const Matrix3 after = drawn_frame(n2);
    auto axes = [](const Matrix3& frame, double angle, Vector3& x, Vector3& y) {
      const double c = std::cos(angle), s = std::sin(angle);
      x = c * frame.column(0) + s * frame.column(1);
      y = -s * frame.column(0) + c * frame.column(1);
    };
    Vector3 x, y, x2, y2;
    axes(before, rotation, x, y);
    axes(after, r.rotation, x2, y2);
    r.column_spacing = dot(m.transform_direction(x * r.column_spacing), x2);
    r.row_spacing = dot(m.transform_direction(y * r.row_spacing), y2);
  }
  for (Attribute& a : r.attributes) {
    apply_matrix(a, m);
    map_extended_data(a.common, m);
  }
}

}  // namespace korvidan
