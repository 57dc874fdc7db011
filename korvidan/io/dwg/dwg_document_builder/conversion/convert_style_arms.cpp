// The arms of the object path for the objects that say how things look: multiline styles, visual
// styles, materials, colour book colours and annotation scales.

#include <string>
#include <utility>

#include "korvidan/io/dwg/dwg_document_builder/conversion/object_arms.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion_helpers.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/geodata_material.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/visual_styles.h"

namespace korvidan {
namespace {

namespace rd = object_reader;

// Converts the objects that describe appearance from their records: multiline styles, visual
// styles, materials, colour book colours and scales. The arm function at the end picks by type
// code, reads the record and returns the finished object, or an empty result for a code it doesn't
// handle. Each object takes its handle from the conversion and its owner from the common data;
// visual styles and materials also take their reactors and extension dictionary from there.
// Multiline styles need the build context as well, to name the linetypes of their elements.
Object convert_visual_style(RecordConversion& c, const ObjectCommonData& common) {
  rd::VisualStyleData data = rd::read_visual_style(c.record, c.format_class(), c.version());
  VisualStyle style;
  style.handle = c.handle;
  style.owner = common.owner;
  style.xdictionary = common.xdictionary;
  style.reactors = common.reactors;
  style.description = std::move(data.description);
  style.style_type = data.type;
  // The properties are kept by position, so their number and order stay those of the record.
  style.properties.reserve(data.properties.size());
  for (rd::VisualStyleProperty& property : data.properties) {
    VisualStyleProperty kept;
    kept.value = std::move(property.value);  // the same alternatives in the same order
    kept.flags = property.flags;
    style.properties.push_back(std::move(kept));
  }
  // Copied through iterators, so the two containers need not be of the same type.
  style.summary_values.assign(data.summary.begin(), data.summary.end());
  style.lead_value = data.lead_value;
  style.flag = data.flag;
  return Object(std::move(style));
}

}  // namespace

// Gives one converted element for each one read, in order, since an element is known by its
// position in the style. An unresolved linetype costs the element only its linetype name, never
// its place.
std::vector<MLineStyleElement> convert_mline_style_elements(
    const std::vector<rd::MLineStyleElementData>& elements, DwgVersion version,
    const DwgBuildContext& context) {
  std::vector<MLineStyleElement> out;
  out.reserve(elements.size());
  for (const rd::MLineStyleElementData& element : elements) {
    MLineStyleElement converted;
    converted.offset = element.offset;
    converted.color = element.color;
    // Relies on the DwgVersion values rising with the releases. Reading a handle as an index, or
    // the other way round, would give a wrong name without any error.
    if (version < DwgVersion::AC1032) {
      // Before AC1032 the linetype is an index into the linetypes in table order; 32767 is by layer.
      if (element.linetype == 0x7FFF) {
        converted.linetype = "ByLayer";
      } else if (element.linetype >= 0 &&
                 static_cast<uint64_t>(element.linetype) < context.linetype_name_list.size()) {
        // A valid position: for a list of two names, 0 and 1 arrive here and 2 does not. The name
        // is copied, so the element does not depend on the context afterwards.
        converted.linetype =
            std::string(context.linetype_name_list[static_cast<std::size_t>(element.linetype)].view());
      } else {
        converted.linetype = "BYLAYER";
      }
    } else {
      // From AC1032 the number is a handle, so the 32767 marker and the range check of the older
      // form have no part here.
      const auto found = context.linetype_names.find(static_cast<Handle>(element.linetype));
      converted.linetype =
          found != context.linetype_names.end() ? std::string(found->second.view()) : "BYLAYER";
    }
    out.push_back(std::move(converted));
  }
  return out;
}

// Reads the record only after the code has matched, so an empty result leaves it untouched.
std::optional<ObjectArmResult> convert_style_arm(RecordConversion& c, const ObjectCommonData& data) {
  switch (c.code) {
    case type_code::kMLineStyle: {
      rd::MLineStyleData read = rd::read_mlinestyle(c.record, c.version());
      MLineStyle style(std::move(read.name));
      style.handle = c.handle;
      style.owner = data.owner;
      style.description = std::move(read.description);
      style.fill_color = read.fill_color;
      style.start_angle = read.start_angle;
      style.end_angle = read.end_angle;
      // Tests one bit of the flags, counted from 0. Flags of 1025 (1024 + 1) set bits 10 and 0: a
      // round end cap and the fill.
      const auto bit = [&](int n) { return (read.flags & (1 << n)) != 0; };
      style.display_miters = bit(1);
      style.fill_on = bit(0);
      style.start_square_cap = bit(4);
      style.start_round_cap = bit(6);
      style.start_inner_arcs = bit(5);
      style.end_square_cap = bit(8);
      style.end_round_cap = bit(10);
      style.end_inner_arcs = bit(9);
      // Runs after the name and description were moved out of read, which leaves the elements
      // intact.
      style.elements = convert_mline_style_elements(read.elements, c.version(), c.context);
      return ObjectArmResult{Object(std::move(style))};
    }
    case type_code::kVisualStyle:
      return ObjectArmResult{convert_visual_style(c, data)};
    case type_code::kMaterial: {
      Material material;
      material.handle = c.handle;
      material.owner = data.owner;
      material.reactors = data.reactors;
      material.xdictionary = data.xdictionary;
      // The reader reports through this flag, so it has to start as false and be looked at only
      // after the read.
      bool deeper = false;
      material.definition = c.kept_box(rd::read_material(c.record, c.format_class(), &deeper));
      // The flag adds a note to the misread list and nothing more; the material is still returned
      // with the definition that was read.
      if (deeper) c.out.misread.push_back(material_texture_depth_note(c.handle));
      return ObjectArmResult{Object(std::move(material))};
    }
    case type_code::kDbColor: {
      rd::DbColorData read = rd::read_dbcolor(c.record);
      DbColor color;
      color.handle = c.handle;
      color.owner = data.owner;
      color.color = read.color;
      color.color_name = std::move(read.color_name);
      color.book_name = std::move(read.book_name);
      return ObjectArmResult{Object(std::move(color))};
    }
    case type_code::kScale: {
      rd::ScaleData read = rd::read_scale(c.record);
      // The factory takes the name and the two units; the handle, owner and remaining fields of
      // the record are set on its result.
      Scale scale = new_scale(read.name, read.paper_units, read.drawing_units);
      scale.handle = c.handle;
      scale.owner_handle = data.owner;
      scale.leading_value = read.leading_value;
      scale.is_unit_scale = read.unit_scale;
      return ObjectArmResult{Object(std::move(scale))};
    }
    default:
      return std::nullopt;
  }
}

}  // namespace korvidan
