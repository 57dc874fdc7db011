// LAYER and LTYPE table records: a layer's colour with its sign rule (a negative colour switches the
// layer off), its transparency from extended data and its extension dictionary; a linetype's
// pattern elements with their embedded shapes and texts.
#include <limits>
#include <string>
#include <string_view>
#include <variant>

#include "korvidan/io/dxf/reader/section_reader/common_data.h"
#include "korvidan/io/dxf/reader/section_reader/tables.h"

namespace korvidan::tables {

namespace {

// The transparency that "AcCmTransparency" keeps: the first 1071 value of the first application of
// that name; alpha-given values (only bit 25 of the top seven set) are 255 minus the low byte.
std::optional<uint8_t> layer_transparency(const std::vector<ExtendedDataEntry>& applications) {
  for (const ExtendedDataEntry& app : applications) {
    if (app.application_name != "AcCmTransparency") continue;
    for (const ExtendedDataValue& value : app.values) {
      if (extended_data_kind(value) != ExtendedDataKind::Integer32) continue;
      const auto v = static_cast<uint32_t>(std::get<extended_data_index(ExtendedDataKind::Integer32)>(value));
      return (v & 0xFE000000u) == 0x02000000u ? static_cast<uint8_t>(255 - (v & 0xFF)) : uint8_t{0};
    }
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

Result<Layer> read_layer_record(SectionContext& context, Document& document) {
  DxfCodeReader& reader = context.reader;
  Layer layer = Layer::layer_zero();
  std::optional<Handle> dictionary;
  bool color_out_of_range = false;
  for (;;) {
    Result<std::optional<CodePair>> next = next_record_pair(reader);
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    const CodePair& pair = **next;
    switch (pair.code) {
      case 2:
        set_text(pair, layer.name);
        break;
      case 5:
        if (layer.handle == 0) set_handle(pair, layer.handle);
        break;
      case 6:
        set_text(pair, layer.linetype);
        break;
      case 62: {
        const std::optional<int16_t> v = pair.int16_value();
        if (!v) break;
        layer.off = *v < 0;
        // -32768 has no magnitude in 16 bits: it switches the layer off and, like every index out
        // of range, gives the default colour; one damaged layer must not cost the drawing.
        const bool out_of_range = *v == std::numeric_limits<int16_t>::min();
        if (out_of_range) color_out_of_range = true;
        // A true colour read before wins over the index, in either order.
        if (layer.color.kind != EntityColorKind::Rgb) {
          layer.color = out_of_range ? Layer::layer_zero().color
                                     : EntityColor::from_aci(static_cast<int16_t>(*v < 0 ? -*v : *v));
        }
        break;
      }
      case 70:
        set_flag_bits(pair, {{1, &layer.frozen},
                             {2, &layer.frozen_in_new_viewports},
                             {4, &layer.locked},
                             {16, &layer.xref_dependent}});
        break;
      case 102:
        // Groups inside other brace groups are read as ordinary groups of the record.
        if (trim_value_text(pair.value) == "{ACAD_XDICTIONARY") {
          Result<std::optional<Handle>> read = read_xdictionary_handle(reader);
          if (!read) return std::unexpected(std::move(read.error()));
          if (*read) dictionary = *read;
        }
        break;
      case 290:
        set_bool_group(pair, layer.plot);
        break;
      case 347:
        set_handle(pair, layer.material_handle);
        break;
      case 370:
        if (const auto v = pair.int16_value()) layer.line_weight = line_weight_of(*v);
        break;
      case 390:
        set_handle(pair, layer.plot_style_handle);
        break;
      case 420:
        set_true_color(pair, layer.color);
        break;
      case 1001: {
        reader.push_back(pair);
        Result<ExtendedDataRun> run = read_extended_data(reader);
        if (!run) return std::unexpected(std::move(run.error()));
        if (run->following) reader.push_back(*run->following);
        if (const std::optional<uint8_t> t = layer_transparency(run->applications)) layer.transparency = *t;
        break;
      }
      default:
        break;
    }
  }
  if (dictionary) document.record_xdictionaries.insert_or_assign(layer.handle, *dictionary);
  if (color_out_of_range) {
    push_reader_note(document.notes, kNoteWarning,
                     "Layer " + layer.name + ": colour index -32768 is out of range; the default colour is used");
  }
  return layer;
}

Result<void> read_layer_table(SectionContext& context, Document& document) {
  // Pairs outside LAYER records can still name the table's handle and extension dictionary.
  std::optional<Handle> dictionary;
  bool control_handle_taken = false;  // the first good 5 is the table's handle
  Result<void> loop = table_record_loop(
      context, document.notes, "LAYER",
      [&]() -> Result<void> {
        Result<Layer> layer = read_layer_record(context, document);
        if (!layer) return std::unexpected(std::move(layer.error()));
        document.layers.insert(std::move(*layer));
        return {};
      },
      [&](const CodePair& pair) -> Result<void> {
        if (pair.code == 5) {
          const std::optional<Handle> h = pair.handle_value();
          if (h && !control_handle_taken) {
            document.layers.handle = document.header.layer_control_handle = *h;
            control_handle_taken = *h != 0;
          }
        } else if (pair.code == 102 && trim_value_text(pair.value) == "{ACAD_XDICTIONARY") {
          Result<std::optional<Handle>> read = read_xdictionary_handle(context.reader);
          if (!read) return std::unexpected(std::move(read.error()));
          dictionary = *read;
        }
        return {};
      });
  if (!loop) return loop;
  if (dictionary) document.record_xdictionaries.insert_or_assign(document.layers.handle, *dictionary);
  return {};
}

namespace {

// Group 74 of the last element: a non-zero value gives the element an embedded part (a shape 0 with
// scale 1.0) if it has none and sets its absolute rotation from bit 1; bit 4 makes a text a shape,
// bit 2 (without 4) makes a shape an empty text.
void apply_element_type(LineTypeElement& element, int16_t t) {
  if (t == 0) return;
  if (!element.complex) element.complex = LineTypeComplex{};
  LineTypeComplex& part = *element.complex;
  part.absolute_rotation = (t & 1) != 0;
  if (t & 4) {
    if (std::holds_alternative<std::string>(part.embedded)) part.embedded = LineTypeShape{};
    return;
  }
  if ((t & 2) && std::holds_alternative<LineTypeShape>(part.embedded)) part.embedded = std::string();
}

}  // namespace

Result<LineType> read_line_type_record(SectionContext& context, ReaderNotes& notes) {
  LineType record;
  record.name = "Continuous";
  std::optional<int16_t> negative_count;
  // The record as read, with a note for a count that cannot be.
  const auto finished = [&]() -> LineType {
    if (negative_count) {
      push_reader_note(notes, kNoteWarning,
                       "Linetype " + record.name + ": negative element count " +
                           std::to_string(*negative_count) + " ignored");
    }
    return std::move(record);
  };
  // The embedded part of the last element, if it has one.
  const auto part = [&]() -> LineTypeComplex* {
    if (record.elements.empty() || !record.elements.back().complex) return nullptr;
    return &*record.elements.back().complex;
  };
  for (;;) {
    Result<std::optional<CodePair>> next = next_record_pair(context.reader);
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return finished();
    const CodePair& pair = **next;
    switch (pair.code) {
      case 2:
        set_text(pair, record.name);
        break;
      case 3:
        set_text(pair, record.description);
        break;
      case 5:
        if (record.handle == 0) set_handle(pair, record.handle);
        break;
      case 9:
        if (LineTypeComplex* p = part()) p->embedded = std::string(pair.value);
        break;
      case 40:
        set_real(pair, record.pattern_length);
        break;
      case 44:
        if (LineTypeComplex* p = part()) set_real(pair, p->x_offset);
        break;
      case 45:
        if (LineTypeComplex* p = part()) set_real(pair, p->y_offset);
        break;
      case 46:
        if (LineTypeComplex* p = part()) p->scale = pair.real_value().value_or(1.0);
        break;
      case 49:
        if (const std::optional<double> v = pair.real_value())
          record.elements.push_back(LineTypeElement{*v, {}});
        break;
      case 50:
        if (LineTypeComplex* p = part()) {
          const std::optional<double> degrees = pair.real_value();
          p->rotation = degrees ? *degrees * kRadiansPerDegree : 0.0;
        }
        break;
      case 70:
        set_flag_bits(pair, {{16, &record.xref_dependent}});
        break;
      case 73:
        // The element count only announces the elements; they are taken as they come, so a
        // count costs no memory of its own, and a damaged one costs nothing but a note.
        if (const std::optional<int16_t> v = pair.int16_value(); v && *v < 0) negative_count = *v;
        break;
      case 74:
        if (const std::optional<int16_t> v = pair.int16_value(); v && !record.elements.empty()) {
          apply_element_type(record.elements.back(), *v);
        }
        break;
      case 75:
        if (LineTypeComplex* p = part()) {
          p->embedded = LineTypeShape{static_cast<uint16_t>(pair.int16_value().value_or(0))};
        }
        break;
      case 340:
        if (LineTypeComplex* p = part()) set_handle(pair, p->style_handle);
        break;
      default:
        break;
    }
  }
}

}  // namespace korvidan::tables
