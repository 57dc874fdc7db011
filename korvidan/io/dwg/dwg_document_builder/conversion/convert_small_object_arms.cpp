// The object arms served by the readers of the small objects: dictionaries, groups, multiline
// styles, dictionary variables, scales, sort tables, image definitions, raster variables, colour
// book colours and spatial filters.

#include <array>
#include <string>
#include <utility>

#include "korvidan/io/dwg/dwg_document_builder/conversion/object_arms.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion_helpers.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects.h"

namespace korvidan {
namespace {

namespace rd = object_reader;

// Turns the records of small objects that draw nothing into document objects. The arm is picked by
// the record's type code; it reads the record through that kind's reader, moves the fields into a
// new object, and stamps it with the handle of the conversion and the owner from the common data.
// A code without an arm gives an empty result, so the caller can tell it from a converted object.
// The helpers rebuild dictionary entries, widen filter matrices, and turn the linetype numbers of
// multiline style elements into names from the build context.
std::vector<DictionaryEntry> entries_of(std::vector<rd::DictionaryEntry>& entries) {
  std::vector<DictionaryEntry> out;
  out.reserve(entries.size());
  // The names are moved out, so the reader's entries keep only their handles afterwards; nothing
  // may read those names again.
  for (rd::DictionaryEntry& entry : entries) out.push_back({std::move(entry.name), entry.handle});
  return out;
}

// A 3-by-4 matrix of a spatial filter, row by row, as a 4-by-4 matrix whose fourth row is
// (0, 0, 0, 1).
Matrix4 matrix_of_three_rows(const std::array<double, 12>& rows) {
  // Only the first twelve values are written, so the fourth row comes from the default Matrix4 and
  // the result is right only while that default ends in (0, 0, 0, 1). The elements of m run row by
  // row: rows[3] lands in m[3], the end of the first row, and rows[4] starts the second.
  Matrix4 matrix;
  for (std::size_t i = 0; i < rows.size(); ++i) matrix.m[i] = rows[i];
  return matrix;
}

}  // namespace

// The number in element.linetype changes meaning with the version: a position in the linetype list
// before AC1032, a handle from AC1032 on. The result has one element for each element read, in the
// same order, and one whose linetype can't be resolved is kept with a by-layer name.
std::vector<MLineStyleElement> convert_mline_style_elements(
    const std::vector<rd::MLineStyleElementData>& elements, DwgVersion version,
    const DwgBuildContext& context) {
  std::vector<MLineStyleElement> out;
  out.reserve(elements.size());
  for (const rd::MLineStyleElementData& element : elements) {
    MLineStyleElement converted;
    converted.offset = element.offset;
    converted.color = element.color;
    if (version < DwgVersion::AC1032) {
      // Before AC1032 the linetype is an index into the linetypes in table order; 32767 is by layer.
      if (element.linetype == 0x7FFF) {
        converted.linetype = "ByLayer";
      } else if (element.linetype >= 0 &&
                 static_cast<uint64_t>(element.linetype) < context.linetype_name_list.size()) {
        // The index was checked against the list just above. With three names, 2 picks the last
        // one, while 3 or -1 goes to the fallback below.
        converted.linetype =
            std::string(context.linetype_name_list[static_cast<std::size_t>(element.linetype)].view());
      } else {
        converted.linetype = "BYLAYER";
      }
    } else {
      // Handles are looked up in the map by handle, not in the ordered list; one that the map
      // lacks falls back to by layer instead of failing the style.
      const auto found = context.linetype_names.find(static_cast<Handle>(element.linetype));
      converted.linetype =
          found != context.linetype_names.end() ? std::string(found->second.view()) : "BYLAYER";
    }
    out.push_back(std::move(converted));
  }
  return out;
}

// An empty result means that the code has no arm here; in that case nothing has been read from the
// record.
std::optional<ObjectArmResult> convert_small_object_arm(RecordConversion& c, const ObjectCommonData& data) {
  switch (c.code) {
    case 42: {  // DICTIONARY: its reactors stay in the batch's table
      rd::DictionaryData read = rd::read_dictionary(c.record, c.format_class());
      Dictionary dictionary;
      dictionary.handle = c.handle;
      dictionary.owner = data.owner;
      // This empties the names in read.entries, so the entries must be taken once only.
      dictionary.entries = entries_of(read.entries);
      dictionary.cloning = read.cloning;
      dictionary.hard_owner = read.hard_owner;
      return ObjectArmResult{Object(std::move(dictionary))};
    }
    case 120: {  // ACDBDICTIONARYWDFLT
      rd::DictionaryWithDefaultData read = rd::read_dictionary_with_default(c.record);
      DictionaryWithDefault dictionary;
      dictionary.handle = c.handle;
      dictionary.owner = data.owner;
      dictionary.entries = entries_of(read.entries);
      dictionary.cloning = read.cloning;
      dictionary.hard_owner = read.hard_owner;
      // The one field this arm carries beyond those of a plain dictionary.
      dictionary.default_handle = read.default_entry;
      return ObjectArmResult{Object(std::move(dictionary))};
    }
    case 72: {  // GROUP
      rd::GroupData read = rd::read_group(c.record);
      Group group;
      group.handle = c.handle;
      group.owner_handle = data.owner;
      group.description = std::move(read.description);
      group.entity_handles = std::move(read.entities);
      // Any nonzero value counts as set, so a stored 5 becomes 1.
      group.unnamed = read.unnamed != 0 ? 1 : 0;
      group.selectable = read.selectable;
      return ObjectArmResult{Object(std::move(group))};
    }
    case 73: {  // MLINESTYLE
      rd::MLineStyleData read = rd::read_mlinestyle(c.record, c.version());
      // Only the name is moved out here; the other fields of read are still needed below.
      MLineStyle style(std::move(read.name));
      style.handle = c.handle;
      style.owner = data.owner;
      style.description = std::move(read.description);
      style.fill_color = read.fill_color;
      style.start_angle = read.start_angle;
      style.end_angle = read.end_angle;
      // Bits count from 0, so bit(4) tests the value 16. Flags of 18 (16 + 2) switch on the mitres
      // and the square start cap and nothing else. The end cap bits 8, 9 and 10 are the start cap
      // bits 4, 5 and 6 moved up by four, in the order square, inner arcs, round.
      const auto bit = [&](int n) { return (read.flags & (1 << n)) != 0; };
      style.display_miters = bit(1);
      style.fill_on = bit(0);
      style.start_square_cap = bit(4);
      style.start_round_cap = bit(6);
      style.start_inner_arcs = bit(5);
      style.end_square_cap = bit(8);
      style.end_round_cap = bit(10);
      style.end_inner_arcs = bit(9);
      // The version goes along because it decides whether the linetypes are indices or handles,
      // and the context holds the names for both cases.
      style.elements = convert_mline_style_elements(read.elements, c.version(), c.context);
      return ObjectArmResult{Object(std::move(style))};
    }
    case 121: {  // DICTIONARYVAR
      rd::DictionaryVarData read = rd::read_dictionary_var(c.record);
      DictionaryVar variable = new_dictionary_var(read.value, "");
      variable.handle = c.handle;
      variable.owner_handle = data.owner;
      variable.schema = read.schema;
      return ObjectArmResult{Object(std::move(variable))};
    }
    case 126: {  // SCALE
      rd::ScaleData read = rd::read_scale(c.record);
      Scale scale = new_scale(read.name, read.paper_units, read.drawing_units);
      scale.handle = c.handle;
      scale.owner_handle = data.owner;
      scale.leading_value = read.leading_value;
      // Taken as the record states it, not worked out here from the paper and drawing units.
      scale.is_unit_scale = read.unit_scale;
      return ObjectArmResult{Object(std::move(scale))};
    }
    case 127: {  // SORTENTSTABLE: a later pair for the same entity wins
      rd::SortEntsTableData read = rd::read_sort_ents_table(c.record);
      SortEntitiesTable table;
      table.handle = c.handle;
      table.owner = data.owner;
      table.block_owner = read.block_owner;
      table.version = c.version();
      // Each pair is read with the sort handle first, but the table takes the entity first, so the
      // two change places here. The loop must keep the record's order for the last pair of an
      // entity to win.
      for (const auto& [sort, entity] : read.entries) table.set_sort_handle(entity, sort);
      return ObjectArmResult{Object(std::move(table))};
    }
    case 124: {  // IMAGEDEF
      rd::ImageDefData read = rd::read_image_def(c.record);
      ImageDefinition definition;
      definition.handle = c.handle;
      definition.owner = data.owner;
      definition.file_name = std::move(read.file_path);
      definition.loaded = read.loaded;
      definition.class_version = read.class_version;
      definition.pixel_width = read.pixel_size.x;
      definition.pixel_height = read.pixel_size.y;
      // The image size goes through image_pixel_count, while the size of a single pixel above is
      // copied as read.
      definition.width = image_pixel_count(read.image_size.x);
      definition.height = image_pixel_count(read.image_size.y);
      // Centimetres (2) and inches (5) are the only units an image definition names.
      definition.resolution_units =
          read.resolution_units == 2 || read.resolution_units == 5 ? read.resolution_units : 0;
      return ObjectArmResult{Object(std::move(definition))};
    }
    case 128: {  // RASTERVARIABLES
      rd::RasterVariablesData read = rd::read_raster_variables(c.record);
      RasterVariables variables;
      variables.handle = c.handle;
      variables.owner = data.owner;
      variables.class_version = read.class_version;
      variables.display_frame = read.display_frame;
      variables.display_quality = read.display_quality;
      variables.units = read.units;
      return ObjectArmResult{Object(std::move(variables))};
    }
    case 129: {  // DBCOLOR
      rd::DbColorData read = rd::read_dbcolor(c.record);
      DbColor color;
      color.handle = c.handle;
      color.owner = data.owner;
      color.color = read.color;
      color.color_name = std::move(read.color_name);
      color.book_name = std::move(read.book_name);
      return ObjectArmResult{Object(std::move(color))};
    }
    case 134: {  // SPATIALFILTER
      rd::SpatialFilterData read = rd::read_spatial_filter(c.record);
      SpatialFilter filter;
      filter.handle = c.handle;
      filter.owner = data.owner;
      filter.boundary = std::move(read.boundary);
      filter.normal = read.extrusion;
      filter.origin = read.origin;
      filter.display_boundary = read.display_boundary;
      filter.front_clip_distance = read.front_clip;
      filter.back_clip_distance = read.back_clip;
      // Both transforms arrive as twelve values and go through the same widening, so they share
      // one row order.
      filter.inverse_block_transform = matrix_of_three_rows(read.inverse_block_transform);
      filter.clip_transform = matrix_of_three_rows(read.clip_transform);
      return ObjectArmResult{Object(std::move(filter))};
    }
    // Leaves the record to the caller, which still has the code and the common data unchanged.
    default:
      return std::nullopt;
  }
}

}  // namespace korvidan
