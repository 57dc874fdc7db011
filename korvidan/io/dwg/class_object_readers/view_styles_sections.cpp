// Section and detail view styles (with their shared header, longer in AC1032 drawings), the section
// manager and the section settings with their per-type and per-geometry settings.

#include <cstdint>
#include <utility>

#include "korvidan/io/dwg/class_object_readers/misc_class_object.h"
#include "korvidan/io/dwg/class_object_readers/misc_kinds.h"

namespace korvidan::dwg_class {

namespace {

// Both view styles start with this header, and their own class_version follows it directly, so it
// has to be read first and in full.
ModelDocViewStyleHeader read_view_style_header(ClassFields& f) {
  ModelDocViewStyleHeader header;
  header.doc_class_version = f.bs();
  header.description = f.t();
  header.modified_for_recompute = f.b();
  // Older drawings do not store these two fields. Reading them there would consume bits that
  // belong to the style's class_version; skipped, they keep their initial values.
  if (f.version() >= DwgVersion::AC1032) {
    header.display_name = f.t();
    header.view_style_flags = f.bl();
  }
  return header;
}

// The fields are read one by one in stored order, with no markers between them, so a line moved,
// added or left out here misplaces every later field of the same stream.
SectionViewStyle read_section_view_style_record(ClassFields& f) {
  SectionViewStyle s;
  s.header = read_view_style_header(f);
  s.class_version = f.bs();
  s.flags = f.bl();
  s.identifier_style = f.h();
  s.identifier_color = f.cmc();
  s.identifier_height = f.bd();
  s.arrow_start_symbol = f.h();
  s.arrow_end_symbol = f.h();
  s.arrow_symbol_color = f.cmc();
  s.arrow_symbol_size = f.bd();
  s.identifier_exclude_characters = f.t();
  s.arrow_symbol_extension_length = f.bd();
  s.plane_line_type = f.h();
  s.plane_line_weight = f.bl();
  s.plane_line_color = f.cmc();
  s.bend_line_type = f.h();
  s.bend_line_weight = f.bl();
  s.bend_line_color = f.cmc();
  s.bend_line_length = f.bd();
  s.end_line_overshoot = f.bd();
  s.view_label_text_style = f.h();
  s.view_label_text_color = f.cmc();
  s.view_label_text_height = f.bd();
  s.view_label_attachment = f.bl();
  s.view_label_offset = f.bd();
  s.view_label_alignment = f.bl();
  s.view_label_pattern = f.t();
  s.hatch_color = f.cmc();
  s.hatch_background_color = f.cmc();
  s.hatch_pattern = f.t();
  s.hatch_scale = f.bd();
  s.hatch_transparency = f.bl();
  s.flag_a = f.b();
  s.flag_b = f.b();
  s.int_a = f.bl();
  s.double_a = f.bd();
  s.int_b = f.bl();
  s.double_b = f.bd();
  const uint32_t angle_count = f.count();
  // The angles are bit doubles, which take at least 2 bits each; that limits how much room the
  // claimed count can reserve.
  reserve_claimed(s.hatch_angles, f.reserve_bound(angle_count, kDataStream, 2));
  for (ClassEntries more_i = f.entries(angle_count, kDataStream, s.hatch_angles); more_i.next();)
    s.hatch_angles.push_back(f.bd());
  return s;
}

// Starts like the section style but goes its own way after identifier_exclude_characters, so the
// two field lists cannot be merged beyond the header. Placement and model edge are single raw
// bytes, not bit-coded numbers.
DetailViewStyle read_detail_view_style_record(ClassFields& f) {
  DetailViewStyle s;
  s.header = read_view_style_header(f);
  s.class_version = f.bs();
  s.flags = f.bl();
  s.identifier_style = f.h();
  s.identifier_color = f.cmc();
  s.identifier_height = f.bd();
  s.identifier_exclude_characters = f.t();
  s.identifier_offset = f.bd();
  s.identifier_placement = f.rc();
  s.arrow_symbol = f.h();
  s.arrow_symbol_color = f.cmc();
  s.arrow_symbol_size = f.bd();
  s.boundary_line_type = f.h();
  s.boundary_line_weight = f.bl();
  s.boundary_line_color = f.cmc();
  s.view_label_text_style = f.h();
  s.view_label_text_color = f.cmc();
  s.view_label_text_height = f.bd();
  s.view_label_attachment = f.bl();
  s.view_label_offset = f.bd();
  s.view_label_alignment = f.bl();
  s.view_label_pattern = f.t();
  s.connection_line_type = f.h();
  s.connection_line_weight = f.bl();
  s.connection_line_color = f.cmc();
  s.border_line_type = f.h();
  s.border_line_weight = f.bl();
  s.border_line_color = f.cmc();
  s.model_edge = f.rc();
  return s;
}

SectionManager read_section_manager_record(ClassFields& f) {
  SectionManager manager;
  manager.requires_full_update = f.b();
  const int16_t stored = f.bs();
  // The count is a signed 16-bit value. Testing the sign before the cast makes -1 an empty list;
  // cast directly, it would become 4294967295. Unlike the named lists of view representations, no
  // extra handle follows: a stored 5 means 5 sections.
  const uint32_t count = stored > 0 ? static_cast<uint32_t>(stored) : 0;
  reserve_claimed(manager.sections, f.reserve_bound(count, kHandleStream, 8));
  for (ClassEntries more_i = f.entries(count, kHandleStream, manager.sections); more_i.next();)
    manager.sections.push_back(f.h());
  return manager;
}

// Layer, line type and plot style are stored here as names, not as handles. The caller's loop
// therefore watches only the data and text streams; a handle field added here would need
// kHandleStream in that mask too.
SectionGeometrySettings read_section_geometry_settings(ClassFields& f) {
  SectionGeometrySettings g;
  g.int_a = f.bl();
  g.int_b = f.bl();
  g.flags = f.bl();
  g.color = f.cmc();
  g.layer = f.t();
  g.line_type = f.t();
  g.line_type_scale = f.bd();
  g.plot_style = f.t();
  // Formats before R2000 have no line weight, and the face transparency follows the plot style
  // directly. Without this test they would lose the transparency bits to it.
  if (f.format_class() >= DwgFormatClass::R2000) g.line_weight = f.bl();
  g.face_transparency = f.bs();
  g.edge_transparency = f.bs();
  g.hatch_type = f.bs();
  g.hatch_pattern = f.t();
  g.hatch_angle = f.bd();
  g.hatch_spacing = f.bd();
  g.hatch_scale = f.bd();
  return g;
}

// Reads two levels of lists: each type setting has its own source handles and its own geometry
// settings. Both inner lists must be read to their end before the next type begins, since all
// types share the same streams.
SectionSettings read_section_settings_record(ClassFields& f) {
  SectionSettings settings;
  settings.current_type = f.bl();
  const uint32_t type_count = f.count();
  // One type setting draws on all three streams: numbers, the destination file name, and the
  // source and block handles.
  constexpr uint8_t all_streams = kDataStream | kTextStream | kHandleStream;
  for (ClassEntries more_t = f.entries(type_count, all_streams, settings.type_settings); more_t.next();) {
    // A fresh object for each pass, so no sources or geometry settings carry over from the type
    // before.
    SectionTypeSettings type;
    type.section_type = f.bl();
    type.generation_flags = f.bl();
    const uint32_t source_count = f.count();
    reserve_claimed(type.sources, f.reserve_bound(source_count, kHandleStream, 8));
    for (ClassEntries more_i = f.entries(source_count, kHandleStream, type.sources); more_i.next();)
      type.sources.push_back(f.h());
    type.destination_block = f.h();
    type.destination_file = f.t();
    const uint32_t geometry_count = f.count();
    reserve_claimed(type.geometry_settings, f.reserve_bound(geometry_count, kDataStream, 32));
    for (ClassEntries more_i = f.entries(geometry_count, kDataStream | kTextStream, type.geometry_settings);
         more_i.next();) {
      type.geometry_settings.push_back(read_section_geometry_settings(f));
    }
    // Moving hands over the two inner vectors without copying their elements; the local is not
    // used again.
    settings.type_settings.push_back(std::move(type));
  }
  return settings;
}

}  // namespace

// Chooses the reader by kind. Whatever is not one of the three named kinds is read as section
// settings, so a further kind must get its own case.
MiscObjectKinds read_section_family(MiscKind kind, ClassFields& f) {
  switch (kind) {
    case MiscKind::SectionViewStyle:
      return read_section_view_style_record(f);
    case MiscKind::DetailViewStyle:
      return read_detail_view_style_record(f);
    case MiscKind::SectionManager:
      return read_section_manager_record(f);
    default:
      return read_section_settings_record(f);
  }
}

}  // namespace korvidan::dwg_class
