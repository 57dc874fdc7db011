// Kind readers of the view and section family: section manager and settings, data table and link,
// context data manager, map image, device properties, view representations, section and detail view
// styles, point-cloud reactors, coordination models, partial viewing index and subentity manager.
#include "korvidan/io/dxf/reader/section_reader/render_groups.h"

#include <cstddef>
#include <optional>

namespace korvidan {
namespace {

// The next value of `code` that is not `skipped`; empty when the values run out.
std::string text_skipping(RenderGroups& g, std::string_view m, int32_t code, std::string_view skipped) {
  // Each g.text call takes its value, so the loop ends once the code has none left. With the
  // values "SectionTypeSettings" and "a.dwg" and the first of them skipped, the result is "a.dwg".
  // An empty value differs from the skipped text, so it is returned like any other and looks the
  // same to the caller as running out.
  while (g.has(m, code)) {
    std::string value = g.text(m, code);
    if (value != skipped) return value;
  }
  return {};
}

}  // namespace

// Takes the flag, then the count in 90, then that many 330 handles.
dxf_objects::SectionManager read_section_manager(RenderGroups& g) {
  constexpr std::string_view m = "AcDbSectionManager";
  dxf_objects::SectionManager s;
  s.requires_full_update = g.flag(m, 70);
  const std::size_t count = render_list_count(g.i32(m, 90));
  // The loop stops at the count or when no 330 is left, whichever comes first, so a count larger
  // than the list adds no empty handles.
  for (std::size_t i = 0; g.entry_left(i, count, g.has(m, 330)); ++i)
    s.section_handles.push_back(g.handle(m, 330));
  return s;
}

// Three nested levels share the codes 90, 91 and 92, and a value is told apart by its turn alone,
// so the reads of one code must stay in file order. With 90 values of 2, 1 and 4, the settings get
// section type 2, the first type gets 1 and its first geometry gets type 4. In the same way the
// first 91 is the number of types, and the next is the first type's generation options.
dxf_objects::SectionSettings read_section_settings(RenderGroups& g) {
  constexpr std::string_view m = "AcDbSectionSettings";
  dxf_objects::SectionSettings s;
  s.section_type = g.i32(m, 90);
  const std::size_t types = render_list_count(g.i32(m, 91));
  // A type begins while one of these codes still has a value. 330 is not among them, so leftover
  // source handles cannot start a type of their own.
  for (std::size_t t = 0; g.entry_left(t, types, g.any(m, {90, 91, 92, 331, 1, 93})); ++t) {
    // The reference holds for this pass of the loop; the next emplace_back may move the vector's
    // elements.
    dxf_objects::SectionTypeSettings& type = s.type_settings.emplace_back();
    type.section_type = g.i32(m, 90);
    type.generation_options = g.i32(m, 91);
    // This 92 counts the sources, while the 92 inside the geometry loop holds flags. Taking it
    // here keeps the two apart.
    const std::size_t sources = render_list_count(g.i32(m, 92));
    for (std::size_t i = 0; g.entry_left(i, sources, g.has(m, 330)); ++i)
      type.source_handles.push_back(g.handle(m, 330));
    type.destination_block_handle = g.handle(m, 331);
    // The class name is written in group 1 as well, ahead of the file name, and would otherwise
    // end up as the file. The plot styles below also use group 1, so this read has to come before
    // them.
    type.destination_file = text_skipping(g, m, 1, "SectionTypeSettings");
    const std::size_t geometries = render_list_count(g.i32(m, 93));
    for (std::size_t i = 0;
         g.entry_left(i, geometries, g.any(m, {90, 91, 92, 62, 8, 6, 40, 1, 370, 70, 71, 72, 2, 41, 42, 43}));
         ++i) {
      dxf_objects::SectionGeometrySettings& geo = type.geometry_settings.emplace_back();
      geo.geometry_type = g.i32(m, 90);
      geo.geometry_extra = g.i32(m, 91);
      geo.flags = g.i32(m, 92);
      geo.color = g.color(m, 62);
      geo.layer = g.text(m, 8);
      geo.linetype = g.text(m, 6);
      geo.linetype_scale = g.f64(m, 40);
      geo.plot_style = g.text(m, 1);
      geo.line_weight = g.i32(m, 370);
      geo.face_transparency = g.i16(m, 70);
      geo.edge_transparency = g.i16(m, 71);
      geo.hatch_pattern_type = g.i16(m, 72);
      // Group 2 carries both the class name and the pattern name, so the class name is passed over
      // as it is for the file name above.
      geo.hatch_pattern_name = text_skipping(g, m, 2, "SectionGeometrySettings");
      geo.hatch_angle = g.f64(m, 41);
      geo.hatch_scale = g.f64(m, 42);
      geo.hatch_spacing = g.f64(m, 43);
    }
  }
  return s;
}

// The marker's spelling is settled first, then the table's own values are read, then the columns
// with their cells. The record keeps the row count as read, even when a column ends up with fewer
// cells.
dxf_objects::DataTable read_data_table(RenderGroups& g) {
  // The group code of the cells of a column of each kind (data_table_cell.h).
  static constexpr int32_t kCellCodes[] = {93, 40, 360};
  // Some writers spell the data table's subclass marker in capitals; a table without the marker as
  // written reads its values from that spelling.
  const auto holds_table = [&g](std::string_view marker) {
    return g.any(marker, {70, 90, 91, 1, 92, 2, 93, 40, 360});
  };
  // The capitals are used when the usual spelling holds none of the codes and the capitals hold at
  // least one. If both hold values, the usual spelling wins.
  const std::string_view m =
      !holds_table("AcDbDataTable") && holds_table("ACDBDATATABLE") ? "ACDBDATATABLE" : "AcDbDataTable";
  dxf_objects::DataTable t;
  t.version = g.i16(m, 70);
  const int32_t column_count = g.i32(m, 90);
  t.row_count = g.i32(m, 91);
  t.name = g.text(m, 1);
  const std::size_t columns = render_list_count(column_count);
  const std::size_t rows = render_list_count(t.row_count);
  // The cells are written column by column, each in the group code of its column's type, so each
  // column takes the next row-count values of its code. A column or a cell with nothing left to
  // read ends its list, so two counts cannot ask for more cells than the object holds.
  for (std::size_t c = 0; g.entry_left(c, columns, g.any(m, {92, 2})); ++c) {
    dxf_objects::DataTableColumn& column = t.columns.emplace_back();
    column.column_type = g.i32(m, 92);
    column.name = g.text(m, 2);
    // The result indexes kCellCodes and also picks the branch below: 0 reads 93, 1 reads 40, 2
    // reads 360. A new kind needs an entry in the array and a branch of its own.
    const std::optional<std::size_t> kind = data_table_cell_alternative(column.column_type);
    // A column of an unknown type stays in the table with its type and name but without cells, so
    // the positions of the columns after it do not shift.
    if (!kind) continue;
    const int32_t code = kCellCodes[*kind];
    // With three rows and two columns of reals, the first column takes the first three 40 values
    // and the second takes the next three.
    for (std::size_t r = 0; g.entry_left(r, rows, g.has(m, code)); ++r) {
      DataTableCell& cell = column.cells.emplace_back();
      if (*kind == 0) {
        cell.value = g.i32(m, code);
      } else if (*kind == 1) {
        cell.value = g.f64(m, code);
      } else {
        cell.value = g.handle(m, code);
      }
    }
  }
  return t;
}

// Group 304 serves twice: its first value is the update message and the later ones are keys of the
// custom entries. The message must therefore be read before the loop.
dxf_objects::DataLink read_data_link(RenderGroups& g) {
  constexpr std::string_view m = "AcDbDataLink";
  dxf_objects::DataLink l;
  l.adapter_name = g.text(m, 1);
  l.description = g.text(m, 300);
  l.tooltip = g.text(m, 301);
  l.connection_string = g.text(m, 302);
  l.options = g.i32(m, 90);
  l.update_option = g.i32(m, 91);
  l.update_flags = g.i32(m, 92);
  // The eight parts lie in the consecutive codes 170 to 177, part 0 in 170.
  for (int32_t i = 0; i < 8; ++i) l.update_time_parts[static_cast<std::size_t>(i)] = g.i16(m, 170 + i);
  l.update_status = g.i32(m, 93);
  l.update_message = g.text(m, 304);
  const std::size_t count = render_list_count(g.i32(m, 94));
  // Either a handle or a key is enough to begin an entry, so one that lacks its other half is
  // still kept.
  for (std::size_t i = 0; g.entry_left(i, count, g.any(m, {330, 304})); ++i) {
    dxf_objects::DataLinkEntry& entry = l.custom_entries.emplace_back();
    entry.handle = g.handle(m, 330);
    entry.key = g.text(m, 304);
  }
  l.owned_handle = g.handle(m, 360);
  return l;
}

// The first 340 is the manager's own handle and the following ones belong to the submanagers, so
// it is read ahead of the loop. Each submanager then brings its entry count in 91, and the entries
// take their 350 and 3 values in turn.
dxf_objects::ContextDataManager read_context_data_manager(RenderGroups& g) {
  constexpr std::string_view m = "AcDbContextDataManager";
  dxf_objects::ContextDataManager c;
  c.manager_handle = g.handle(m, 340);
  const std::size_t count = render_list_count(g.i32(m, 90));
  for (std::size_t i = 0; g.entry_left(i, count, g.any(m, {340, 91})); ++i) {
    dxf_objects::ContextDataSubmanager& sub = c.submanagers.emplace_back();
    sub.handle = g.handle(m, 340);
    const std::size_t entries = render_list_count(g.i32(m, 91));
    for (std::size_t e = 0; g.entry_left(e, entries, g.any(m, {350, 3})); ++e) {
      dxf_objects::ContextDataEntry& entry = sub.entries.emplace_back();
      entry.handle = g.handle(m, 350);
      entry.name = g.text(m, 3);
    }
  }
  return c;
}

// No code is read twice here, so each field gets the first value of its code.
dxf_objects::GeomapImage read_geomap_image(RenderGroups& g) {
  constexpr std::string_view m = "AcDbGeomapImage";
  dxf_objects::GeomapImage i;
  i.version = g.i32(m, 90);
  i.insertion_point = g.point3(m, 10);
  i.image_size = g.point2(m, 13);
  i.display_properties = g.i16(m, 70);
  i.clipping_enabled = g.flag(m, 280);
  i.brightness = g.byte16(m, 281);
  i.contrast = g.byte16(m, 282);
  i.fade = g.byte16(m, 283);
  return i;
}

// The value fields carry their group code in their name, and each code is read once.
dxf_objects::TvDeviceProperties read_tv_device_properties(RenderGroups& g) {
  constexpr std::string_view m = "AcDbTvDeviceProperties";
  dxf_objects::TvDeviceProperties p;
  p.version = g.i32(m, 90);
  p.flags = g.i16(m, 70);
  p.value_91 = g.i32(m, 91);
  p.value_160 = g.i64(m, 160);
  p.value_161 = g.i64(m, 161);
  p.value_162 = g.i64(m, 162);
  p.value_92 = g.i32(m, 92);
  p.value_40 = g.f64(m, 40);
  p.value_41 = g.f64(m, 41);
  return p;
}

namespace {

// Shared by the view reader and its geometry helper: the helper must go on taking values from the
// same subclass as the node around it.
constexpr std::string_view kViewRepMarker = "AcDbViewRep";

// Takes the values that follow a node's type. How many are taken depends on the type, so a wrong
// number here would shift the later reads of 10, 40, 70 and 90 in read_view_rep.
dxf_objects::ViewRepGeometry read_view_rep_geometry(RenderGroups& g, int32_t node_type) {
  constexpr std::string_view m = kViewRepMarker;
  switch (node_type) {
    case 11: {
      dxf_objects::ViewRepArcGeometry arc;
      for (Vector3& p : arc.points) p = g.point3(m, 10);
      for (double& r : arc.reals) r = g.f64(m, 40);
      return arc;
    }
    case 19:
    case 23: {
      dxf_objects::ViewRepLineGeometry line;
      for (Vector3& p : line.points) p = g.point3(m, 10);
      return line;
    }
    case 42: {
      // The first number of each info array is the length of the list after it. Tolerance, knots
      // and weights all use code 40, so their order is fixed: with 8 knots and 4 weights the
      // spline takes 13 values of 40, the first being the tolerance.
      dxf_objects::ViewRepSplineGeometry s;
      s.flag_1 = g.flag(m, 70);
      s.flag_2 = g.flag(m, 70);
      s.degree = g.i32(m, 90);
      s.tolerance = g.f64(m, 40);
      for (int32_t& v : s.knot_info) v = g.i32(m, 90);
      for (std::size_t i = 0, n = render_list_count(s.knot_info[0]); g.entry_left(i, n, g.has(m, 40)); ++i)
        s.knots.push_back(g.f64(m, 40));
      // The weight numbers follow the knot numbers in code 90. Each info array must be filled
      // before its first element is used as a count.
      for (int32_t& v : s.weight_info) v = g.i32(m, 90);
      for (std::size_t i = 0, n = render_list_count(s.weight_info[0]); g.entry_left(i, n, g.has(m, 40)); ++i)
        s.weights.push_back(g.f64(m, 40));
      for (int32_t& v : s.point_info) v = g.i32(m, 90);
      for (std::size_t i = 0, n = render_list_count(s.point_info[0]);
           g.entry_left(i, n, g.any(m, {10, 20, 30})); ++i)
        s.control_points.push_back(g.point3(m, 10));
      return s;
    }
    default:
      // Other node types carry no geometry here and take no value, so the next read goes on with
      // the node's trailing flag.
      return std::monostate{};
  }
}

}  // namespace

// Most fields come from a few repeated codes, above all 90, so a value is known by its turn. The
// sizes of the arrays filled here are part of the layout: one element more or less moves every
// later value of that code into the wrong field.
dxf_objects::ViewRep read_view_rep(RenderGroups& g) {
  constexpr std::string_view m = kViewRepMarker;
  dxf_objects::ViewRep v;
  v.version = g.i32(m, 90);
  for (int32_t& x : v.header_values) x = g.i32(m, 90);
  v.name = g.text(m, 1);
  for (int32_t& x : v.int_values_a) x = g.i32(m, 90);
  v.description = g.text(m, 1);
  v.id_a = g.i64(m, 160);
  v.flag_a = g.flag(m, 290);
  v.int_value_b = g.i32(m, 90);
  v.id_b = g.i64(m, 160);
  v.int_value_c = g.i32(m, 90);
  for (int16_t& x : v.short_values) x = g.i16(m, 70);
  for (uint8_t& x : v.byte_values) x = g.byte32(m, 280);
  v.byte_value = g.byte32(m, 280);
  for (double& x : v.transform) x = g.f64(m, 40);
  v.int_value_d = g.i32(m, 90);
  v.id_c = g.i64(m, 160);
  for (int32_t& x : v.int_values_e) x = g.i32(m, 90);
  const std::size_t nodes = render_list_count(g.i32(m, 90));
  // References and geometry are taken only when the node's counts and type ask for them.
  for (std::size_t n = 0; g.entry_left(n, nodes, g.any(m, {90, 290})); ++n) {
    dxf_objects::ViewRepNode& node = v.nodes.emplace_back();
    for (int32_t& x : node.int_values) x = g.i32(m, 90);
    const std::size_t refs = render_list_count(g.i32(m, 90));
    for (std::size_t r = 0; g.entry_left(r, refs, g.any(m, {330, 290})); ++r) {
      // The handle is taken in a statement of its own because C++ leaves the evaluation order of
      // call arguments open.
      const Handle handle = g.handle(m, 330);
      node.references.emplace_back(handle, g.flag(m, 290));
    }
    node.int_value = g.i32(m, 90);
    node.flag = g.flag(m, 290);
    node.node_type = g.i32(m, 90);
    // The type has to be known first, since it decides which values belong to the geometry. The
    // flag below is the 290 after them.
    node.geometry = read_view_rep_geometry(g, node.node_type);
    node.trailing_flag = g.flag(m, 290);
  }
  // Slots 0, 1, 5 and 6 take 330 values, slot 2 a 340, slots 3 and 4 the 360 values. The nodes'
  // references use 330 as well and must have been taken by now.
  v.related_handles[0] = g.handle(m, 330);
  v.related_handles[1] = g.handle(m, 330);
  v.related_handles[2] = g.handle(m, 340);
  v.related_handles[3] = g.handle(m, 360);
  v.related_handles[4] = g.handle(m, 360);
  v.related_handles[5] = g.handle(m, 330);
  v.related_handles[6] = g.handle(m, 330);
  v.position = g.point2(m, 10);
  v.real_value = g.f64(m, 40);
  v.handle_a = g.handle(m, 340);
  v.flag_b = g.flag(m, 290);
  v.short_value = g.i16(m, 70);
  for (Handle& h : v.handles_b) h = g.handle(m, 330);
  const std::size_t groups = render_list_count(g.i32(m, 90));
  for (std::size_t i = 0; g.entry_left(i, groups, g.any(m, {1, 70, 330})); ++i) {
    dxf_objects::ViewRepGroup& group = v.groups.emplace_back();
    group.name = g.text(m, 1);
    // The count is one less than the handles that follow it.
    const std::size_t handles = render_list_count(g.i16(m, 70)) + 1;
    // A 70 of 2 thus asks for three handles and a 70 of 0 for one. The loop still ends early when
    // no 330 is left.
    for (std::size_t h = 0; g.entry_left(h, handles, g.has(m, 330)); ++h)
      group.handles.push_back(g.handle(m, 330));
  }
  v.source_marker = g.i32(m, 90);
  // The 360 is read only for a nonzero marker; with zero the handle keeps its default and no value
  // is taken.
  if (v.source_marker != 0) v.source_handle = g.handle(m, 360);
  v.flag_c = g.flag(m, 290);
  v.handle_c = g.handle(m, 330);
  for (int32_t& x : v.int_values_f) x = g.i32(m, 90);
  v.id_d = g.i64(m, 160);
  for (int32_t& x : v.int_values_g) x = g.i32(m, 90);
  v.id_e = g.i64(m, 160);
  // This flag tells whether the extra part follows. Without it the optional stays empty and none
  // of the part's values are read.
  if (g.flag(m, 290)) {
    dxf_objects::ViewRepExtra& extra = v.extra.emplace();
    extra.name = g.text(m, 1);
    extra.int_value = g.i32(m, 90);
    const std::size_t entries = render_list_count(g.i32(m, 91));
    for (std::size_t e = 0; g.entry_left(e, entries, g.any(m, {281, 280, 332})); ++e) {
      dxf_objects::ViewRepExtraEntry& entry = extra.entries.emplace_back();
      entry.byte_281 = g.byte32(m, 281);
      entry.byte_280 = g.byte32(m, 280);
      entry.handle_332 = g.handle(m, 332);
    }
  }
  // This is the third 340 of the record, after related_handles[2] and handle_a.
  v.handle_d = g.handle(m, 340);
  return v;
}

// The first 90 is the version, and the rest fill the values in order.
dxf_objects::ViewRepStandard read_view_rep_standard(RenderGroups& g) {
  constexpr std::string_view m = "AcDbViewRepStandard";
  dxf_objects::ViewRepStandard s;
  s.version = g.i32(m, 90);
  for (int32_t& x : s.values) x = g.i32(m, 90);
  return s;
}

// Reads the base part of the section and detail view styles. It has its own marker, so its 70, 90,
// 290 and 300 values do not mix with those of the style that calls it.
dxf_objects::ModelDocViewStyle read_model_doc_view_style(RenderGroups& g) {
  constexpr std::string_view m = "AcDbModelDocViewStyle";
  dxf_objects::ModelDocViewStyle s;
  s.value_70 = g.i16(m, 70);
  s.text_3 = g.text(m, 3);
  s.flag_290 = g.flag(m, 290);
  s.text_300 = g.text(m, 300);
  s.value_90 = g.i32(m, 90);
  return s;
}

// Each array collects one code in file order: integers 90, handles 340, colors 62, reals 40 and
// texts 300. An index is the value's turn within its code, so r[3] is the fourth 40.
dxf_objects::SectionViewStyle read_section_view_style_object(RenderGroups& g) {
  constexpr std::string_view m = "AcDbSectionViewStyle";
  dxf_objects::SectionViewStyle s;
  s.model_doc = read_model_doc_view_style(g);
  auto& in = s.integers;
  auto& h = s.handles;
  auto& c = s.colors;
  auto& r = s.reals;
  // The 71 groups are read at their place in the sequence and their values dropped; none of them
  // reaches the record.
  g.i32(m, 71);
  in[0] = g.i32(m, 90);
  g.i32(m, 71);
  h[0] = g.handle(m, 340);
  c[0] = g.color(m, 62);
  r[0] = g.f64(m, 40);
  h[1] = g.handle(m, 340);
  h[2] = g.handle(m, 340);
  c[1] = g.color(m, 62);
  r[1] = g.f64(m, 40);
  s.texts[0] = g.text(m, 300);
  r[2] = g.f64(m, 40);
  in[1] = g.i32(m, 90);
  r[3] = g.f64(m, 40);
  in[2] = g.i32(m, 90);
  g.i32(m, 71);
  h[3] = g.handle(m, 340);
  in[3] = g.i32(m, 90);
  c[2] = g.color(m, 62);
  h[4] = g.handle(m, 340);
  in[4] = g.i32(m, 90);
  c[3] = g.color(m, 62);
  r[4] = g.f64(m, 40);
  r[5] = g.f64(m, 40);
  r[6] = g.f64(m, 40);
  g.i32(m, 71);
  h[5] = g.handle(m, 340);
  c[4] = g.color(m, 62);
  r[7] = g.f64(m, 40);
  in[5] = g.i32(m, 90);
  r[8] = g.f64(m, 40);
  in[6] = g.i32(m, 90);
  s.texts[1] = g.text(m, 300);
  g.i32(m, 71);
  c[5] = g.color(m, 62);
  c[6] = g.color(m, 62);
  s.texts[2] = g.text(m, 300);
  r[9] = g.f64(m, 40);
  in[7] = g.i32(m, 90);
  // The ninth 90 is the length of the real list. The list's values are the 40 groups after the ten
  // already taken into the reals, so it cannot be read any earlier.
  const std::size_t count = render_list_count(g.i32(m, 90));
  for (std::size_t i = 0; g.entry_left(i, count, g.has(m, 40)); ++i) s.real_list.push_back(g.f64(m, 40));
  s.value_70 = g.i16(m, 70);
  s.boolean_1 = g.flag(m, 290);
  s.boolean_2 = g.flag(m, 290);
  return s;
}

// The fields are read in the order the groups are written: identifier, arrow, boundary, view
// label, connection line, border. Colours, handles, heights and line weights reuse the same codes
// from one part to the next, so moving a line past another of the same code swaps their values.
dxf_objects::DetailViewStyle read_detail_view_style(RenderGroups& g) {
  constexpr std::string_view m = "AcDbDetailViewStyle";
  dxf_objects::DetailViewStyle s;
  s.model_doc = read_model_doc_view_style(g);
  g.i32(m, 71);
  s.flags = g.i32(m, 90);
  g.i32(m, 71);
  s.identifier_text_style = g.handle(m, 340);
  s.identifier_color = g.color(m, 62);
  s.identifier_height = g.f64(m, 40);
  s.arrow_symbol = g.handle(m, 340);
  s.arrow_symbol_color = g.color(m, 62);
  s.arrow_symbol_size = g.f64(m, 40);
  s.identifier_exclude_characters = g.text(m, 300);
  s.identifier_offset = g.f64(m, 40);
  s.identifier_placement = g.byte16(m, 280);
  g.i32(m, 71);
  s.boundary_linetype = g.handle(m, 340);
  s.boundary_line_weight = g.i32(m, 90);
  s.boundary_color = g.color(m, 62);
  g.i32(m, 71);
  s.view_label_text_style = g.handle(m, 340);
  s.view_label_color = g.color(m, 62);
  s.view_label_height = g.f64(m, 40);
  s.view_label_attachment = g.i32(m, 90);
  s.view_label_offset = g.f64(m, 40);
  s.view_label_alignment = g.i32(m, 90);
  // The second 300; the first held the characters excluded from identifiers.
  s.view_label_pattern = g.text(m, 300);
  g.i32(m, 71);
  s.version = g.i16(m, 70);
  s.connection_linetype = g.handle(m, 340);
  s.connection_line_weight = g.i32(m, 90);
  s.connection_color = g.color(m, 62);
  s.border_linetype = g.handle(m, 340);
  s.border_line_weight = g.i32(m, 90);
  s.border_color = g.color(m, 62);
  // The second 280, after the identifier placement.
  s.model_edge = g.byte16(m, 280);
  return s;
}

dxf_objects::ViewRepSourceMgr read_view_rep_source_mgr(RenderGroups& g) {
  constexpr std::string_view m = "AcDbViewRepSourceMgr";
  dxf_objects::ViewRepSourceMgr s;
  s.flag = g.flag(m, 290);
  s.handle_350 = g.handle(m, 350);
  s.integer = g.i32(m, 90);
  return s;
}

// Both points are written in group 10, the first one first.
dxf_objects::ViewRepOrientation read_view_rep_orientation(RenderGroups& g) {
  constexpr std::string_view m = "AcDbViewRepOrientation";
  dxf_objects::ViewRepOrientation o;
  o.first_point = g.point3(m, 10);
  o.second_point = g.point3(m, 10);
  o.vector_210 = g.point3(m, 210);
  return o;
}

// The first 90 is a plain value and the second is the number of handles.
dxf_objects::ViewRepModelSpaceViewSelSet read_view_rep_model_space_view_sel_set(RenderGroups& g) {
  constexpr std::string_view m = "AcDbViewRepModelSpaceViewSelSet";
  dxf_objects::ViewRepModelSpaceViewSelSet s;
  s.integer = g.i32(m, 90);
  const std::size_t count = render_list_count(g.i32(m, 90));
  for (std::size_t i = 0; g.entry_left(i, count, g.has(m, 330)); ++i) s.handles.push_back(g.handle(m, 330));
  return s;
}

// The eleven integers are the 90 values in file order, read in stretches between the other groups.
// Their index goes on from one stretch to the next.
dxf_objects::ViewRepModelSpaceSource read_view_rep_model_space_source(RenderGroups& g) {
  constexpr std::string_view m = "AcDbViewRepModelSpaceSource";
  dxf_objects::ViewRepModelSpaceSource s;
  s.flag = g.flag(m, 290);
  for (std::size_t i = 0; i < 6; ++i) s.integers[i] = g.i32(m, 90);
  for (double& x : s.reals) x = g.f64(m, 40);
  s.integers[6] = g.i32(m, 90);
  s.integers[7] = g.i32(m, 90);
  // This 5 is looked up under the subclass marker, apart from the object's own handle, which DXF
  // writes in group 5 ahead of the markers.
  s.handle_5 = g.handle(m, 5);
  s.integers[8] = g.i32(m, 90);
  for (int16_t& x : s.values_70) x = g.i16(m, 70);
  for (uint8_t& x : s.bytes) x = g.byte32(m, 280);
  s.handle_1 = g.handle(m, 330);
  s.handle_2 = g.handle(m, 330);
  s.integers[9] = g.i32(m, 90);
  s.integers[10] = g.i32(m, 90);
  s.handle_350 = g.handle(m, 350);
  return s;
}

dxf_objects::ViewRepSectionDefinition read_view_rep_section_definition(RenderGroups& g) {
  constexpr std::string_view m = "AcDbViewRepSectionDefinition";
  dxf_objects::ViewRepSectionDefinition s;
  s.integer_1 = g.i32(m, 90);
  s.real = g.f64(m, 40);
  s.integer_2 = g.i32(m, 90);
  s.integer_3 = g.i32(m, 90);
  return s;
}

// The two flags share code 290 and follow file order, while the points have codes of their own, 10
// and 11.
dxf_objects::NavisworksModelDef read_navisworks_model_def(RenderGroups& g) {
  constexpr std::string_view m = "AcDbNavisworksModelDef";
  dxf_objects::NavisworksModelDef d;
  d.value_70 = g.i16(m, 70);
  d.text_1 = g.text(m, 1);
  d.flag_1 = g.flag(m, 290);
  d.first_point = g.point3(m, 10);
  d.second_point = g.point3(m, 11);
  d.flag_2 = g.flag(m, 290);
  return d;
}

dxf_objects::PartialViewingIndex read_partial_viewing_index(RenderGroups& g) {
  constexpr std::string_view m = "OdDbPartialViewingIndex";
  dxf_objects::PartialViewingIndex p;
  const std::size_t count = render_list_count(g.i32(m, 90));
  p.flag = g.flag(m, 290);
  // A point coordinate or a handle is enough to begin an entry, so a partly written one is kept.
  for (std::size_t i = 0; g.entry_left(i, count, g.any(m, {10, 20, 30, 11, 21, 31, 330})); ++i) {
    dxf_objects::PartialViewingEntry& entry = p.entries.emplace_back();
    entry.first_point = g.point3(m, 10);
    entry.second_point = g.point3(m, 11);
    entry.handle = g.handle(m, 330);
  }
  return p;
}

// Everything here is in code 90: five single values, then two lists, each led by its length. The
// values 1, 2, 3, 4, 5, 2, 7, 8, 1, 9 give list_a 7 and 8, and list_b 9.
dxf_objects::PersSubentManagerData read_pers_subent_manager(RenderGroups& g) {
  constexpr std::string_view m = "AcDbPersSubentManager";
  dxf_objects::PersSubentManagerData d;
  d.int90_a = g.i32(m, 90);
  d.int90_b = g.i32(m, 90);
  d.int90_c = g.i32(m, 90);
  d.int90_d = g.i32(m, 90);
  d.int90_e = g.i32(m, 90);
  // list_a must come first. With one code for both, nothing but its length marks where it ends and
  // the length of list_b begins.
  for (std::vector<int32_t>* list : {&d.list_a, &d.list_b}) {
    const std::size_t count = render_list_count(g.i32(m, 90));
    for (std::size_t i = 0; g.entry_left(i, count, g.has(m, 90)); ++i) list->push_back(g.i32(m, 90));
  }
  return d;
}

}  // namespace korvidan
