// The class-name route of object records, proxy objects and the traces that some unknown classes
// leave in the batch.

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "korvidan/document/classes.h"
#include "korvidan/entities/registered_class_payload.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion/class_readers.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion/context_data.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion/entity_arms.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion/object_arms.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion/record_payload.h"
#include "korvidan/io/dwg/dwg_document_builder/conversion_helpers.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_type_codes.h"
#include "korvidan/io/dwg/note_text.h"
#include "korvidan/io/dwg/record_conversion_helpers.h"
#include "korvidan/support/hex_values.h"
#include "korvidan/support/unicode_case.h"

namespace korvidan {
namespace {

constexpr std::string_view kLinestyleNames[] = {
    "LSDEFINITION",        "LSPOINTCOMPONENT",    "LSSYMBOLCOMPONENT",
    "LSCOMPOUNDCOMPONENT", "LSINTERNALCOMPONENT", "LSSTROKEPATTERNCOMPONENT",
};

// Foreign classes whose objects are kept undecoded with their handle references.
constexpr std::string_view kRawPayloadObjectNames[] = {
    "NPOCOLLECTION",
    "MCDBCONTAINER2",
    "XREFPANELOBJECT",
    "EXACXREFPANELOBJECT",
    "ACAD_PROXY_OBJECT_WRAPPER",
    "AEC_REFEDIT_STATUS_TRACKER",
};

// Every bit from the stream's position up to `end_bit`, packed first bit first.
BinaryChunks pack_bits(BitReader& stream, uint64_t end_bit) {
  const uint64_t position = stream.bit_position();
  const uint64_t end = std::min(end_bit, stream.size_in_bits());
  const uint64_t bits = end > position ? end - position : 0;
  std::vector<uint8_t> bytes(static_cast<std::size_t>((bits + 7) / 8), 0);
  for (uint64_t i = 0; i < bits; ++i) {
    if (stream.read_bit()) bytes[i / 8] |= static_cast<uint8_t>(0x80u >> (i % 8));
  }
  BinaryChunks chunks = split_binary_chunks(bytes, static_cast<uint32_t>(bits), true);
  // The chunks are a copy of the record's bits, held to the read's allowance as its lists are.
  if (stream.ledger() != nullptr && !stream.ledger()->keep_element(binary_chunks_heap_bytes(chunks)))
    return {};
  return chunks;
}

// The traces that three classes leave in the batch beside their objects.
void leave_traces(RecordConversion& c, const ObjectCommonData& data, std::string_view upper,
                  BitReader& handle_stream) {
  if (upper == "ACDBVIEWREP") {
    std::vector<Handle> handles;
    handles.reserve(20);
    for (int i = 0; i < 20; ++i)
      handles.push_back(handle_stream.read_handle_reference(c.record.own_handle).value);
    while (!handles.empty() && handles.back() == 0) handles.pop_back();
    c.out.view_representations.insert_or_assign(c.handle, std::move(handles));
  } else if (upper == "ACDBVIEWREPSECTIONDEFINITION") {
    std::vector<Handle>& owners = c.out.section_definitions;
    if (data.owner != 0 && std::find(owners.begin(), owners.end(), data.owner) == owners.end()) {
      owners.push_back(data.owner);
    }
  } else if (upper == "ACDBSECTIONVIEWSTYLE") {
    if (!c.out.section_view_style) {
      c.out.section_view_style = read_section_view_style(c.record, c.version() >= DwgVersion::AC1032);
    }
  }
}

// The drawing's section-view-style slot from the first ACDBSECTIONVIEWSTYLE record: none when one of
// the identifier height, the arrow size and the arrow extension is not finite.
std::optional<SectionViewStyleData> section_view_style_slot(const dwg_class::SectionViewStyle& style) {
  if (!std::isfinite(style.identifier_height) || !std::isfinite(style.arrow_symbol_size) ||
      !std::isfinite(style.arrow_symbol_extension_length)) {
    return std::nullopt;
  }
  const auto finite_value = [](double value) { return std::isfinite(value) ? value : 0.0; };
  SectionViewStyleData slot;
  const auto flags = static_cast<uint32_t>(style.flags);
  slot.l6_bit2 = (flags & 2) != 0;
  slot.l6_bit8 = (flags & 8) != 0;
  slot.l6_bit32 = (flags & 32) != 0;
  slot.r8 = style.identifier_height;
  slot.h10 = style.arrow_start_symbol;
  slot.h11 = style.arrow_end_symbol;
  slot.r13 = style.arrow_symbol_size;
  slot.r15 = style.arrow_symbol_extension_length;
  slot.r21 = finite_value(style.end_line_overshoot);
  slot.l32 = static_cast<uint32_t>(style.int_a);
  slot.r33 = finite_value(style.double_a);
  slot.l34 = static_cast<uint32_t>(style.int_b);
  slot.r35 = finite_value(style.double_b);
  slot.no_handles = slot.h10 == 0 && slot.h11 == 0;
  return slot;
}

// The linetype tables of the batch: a definition's name and leading value, and a component that
// refers to other records with those handles, its name and leading value.
void keep_linestyle_links(RecordConversion& c, const dwg_class::LinestyleObjectData& record) {
  if (const auto* definition = record.get_if<dwg_class::LinestyleDefinition>()) {
    LinetypeDefinitionLink link;
    link.name = definition->header.name;
    link.value = definition->header.leading_value;
    c.out.linetype_definitions.insert_or_assign(c.handle, std::move(link));
    return;
  }
  const auto* component = record.get_if<dwg_class::LinestyleComponent>();
  if (!component) return;
  std::vector<Handle> handles;
  if (const auto* symbol = std::get_if<dwg_class::linestyle::SymbolComponent>(&component->kind)) {
    handles.push_back(symbol->handle);
  } else if (const auto* compound = std::get_if<dwg_class::linestyle::CompoundComponent>(&component->kind)) {
    for (const dwg_class::CompoundMember& member : compound->members) handles.push_back(member.handle);
  } else if (const auto* point = std::get_if<dwg_class::linestyle::PointComponent>(&component->kind)) {
    handles.push_back(point->point_handle);
    for (const dwg_class::PointPlacement& placement : point->placements) handles.push_back(placement.handle);
  }
  if (handles.empty()) return;
  LinetypeComponentLink link;
  link.handles = std::move(handles);
  link.name = component->header.name;
  link.value = component->header.leading_value;
  c.out.linetype_components.insert_or_assign(c.handle, std::move(link));
}

std::optional<Object> convert_context_data(RecordConversion& c, const ObjectCommonData& data,
                                           std::string_view upper) {
  const std::optional<ContextDataKind> kind = context_data_kind(upper);
  if (!kind) {
    // A name no reader knows still names its scale first.
    const Handle scale = c.record.read_handle().value;
    if (scale != 0) c.out.annotation_scales.insert_or_assign(c.handle, scale);
    return make_unknown_object(c, data);
  }
  DecodedContextData context = read_context_data(c.record, *kind, upper, c.version());
  if (*kind == ContextDataKind::MultiLeader) {
    // After its header and scale comes the annotation context a MULTILEADER entity holds, in the
    // form it has inside an object.
    context.multileader.emplace(convert_mleader_context(
        object_reader::read_mleader_context(c.record, c.format_class(), true), c.format_class()));
  }
  context.handle = c.handle;
  context.owner = data.owner;
  context.reactors = data.reactors;
  context.xdictionary = data.xdictionary;
  if (context.scale != 0) c.out.annotation_scales.insert_or_assign(c.handle, context.scale);
  return Object(std::move(context));
}

// A data table whose last column is of a type that says nothing of its cells' width was read up to
// that column: its cells, and any column after it, are left out, and the read says so.
void note_unread_table_cells(RecordConversion& c, const dwg_class::DataTable& table) {
  if (table.row_count < 1 || table.columns.empty()) return;
  const int32_t type = table.columns.back().value_type;
  if (data_table_cell_alternative(type)) return;
  c.out.misread.push_back("Data table " + format_handle_hex(c.handle) + ": its column " +
                          decimal(static_cast<uint64_t>(table.columns.size())) + " holds cells of type " +
                          decimal(type) +
                          ", which are not read; that column's cells and the columns after it are left out");
}

}  // namespace

ExtendedObject make_misc_class_object(RecordConversion& c, const ObjectCommonData& data,
                                      dwg_class::MiscObjectRecord record) {
  ExtendedObject object;
  object.handle = c.handle;
  object.owner = data.owner;
  object.reactors = data.reactors;
  object.xdictionary = data.xdictionary;
  object.record = c.kept_box(std::move(record));
  return object;
}

AssociativeObject make_assoc_class_object(RecordConversion& c, const ObjectCommonData& data,
                                          std::string_view upper, dwg_class::AssocObjectRecord record) {
  AssociativeObject object;
  object.handle = c.handle;
  dwg_class::DwgAssocObject dwg;
  dwg.owner = data.owner;
  dwg.reactors = data.reactors;
  dwg.xdictionary = data.xdictionary;
  dwg.dxf_name = std::string(upper);
  const std::string_view program = c.program_name();
  dwg.class_name =
      class_name_or_mapped(program.empty() ? std::nullopt : std::optional<std::string_view>(program), upper)
          .value_or(std::string());
  dwg.version = c.version();
  dwg.record = std::move(record);
  object.dwg = c.kept_box(std::move(dwg));
  return object;
}

DynamicBlockObject make_dynamic_block_class_object(RecordConversion& c, const ObjectCommonData& data,
                                                   std::string_view upper) {
  DynamicBlockObject object;
  object.handle = c.handle;
  object.owner = data.owner;
  object.reactors = data.reactors;
  object.xdictionary = data.xdictionary;
  object.dxf_name = std::string(upper);
  object.class_name = std::string(c.program_name());
  return object;
}

std::optional<Object> convert_proxy_object(RecordConversion& c, const ObjectCommonData& data) {
  BitReader& d = c.record.data;
  ProxyObject proxy;
  proxy.handle = c.handle;
  proxy.owner = data.owner;
  proxy.reactors = data.reactors;
  proxy.xdictionary = data.xdictionary;
  // The record's own class number is the application's class (DXF 91); the class id is the proxy
  // object's code, 499 (DXF 90), as the proxy's DXF form gives them.
  proxy.application_class_id = d.read_bit_long();
  proxy.class_id = 499;
  const DwgVersion version = c.version();
  const auto split_format = [&proxy](uint32_t format) {
    proxy.version = format & 0xFFFF;
    proxy.maintenance_version = format >> 16;
  };
  if (version < DwgVersion::AC1018) {
    const auto second = static_cast<uint32_t>(d.read_bit_long());
    if (proxy.application_class_id == static_cast<int32_t>(type_code::kProxyObject)) {
      // A record that opens with the proxy's own code (no class numbers below 500) holds the
      // application's class after it and no format, as the drawing's DXF form gives it.
      proxy.application_class_id = static_cast<int32_t>(second);
    } else {
      split_format(second);
    }
  } else {
    proxy.text = c.record.read_text();
    if (version < DwgVersion::AC1032) {
      split_format(static_cast<uint32_t>(d.read_bit_long()));
    } else {
      proxy.version = static_cast<uint32_t>(d.read_bit_long());
      proxy.maintenance_version = static_cast<uint32_t>(d.read_bit_long());
    }
  }
  // The drawing format whole (DXF 95) as the DXF read gives it with its two halves.
  proxy.drawing_format = static_cast<int32_t>((proxy.version & 0xFFFFu) + (proxy.maintenance_version << 16));
  // The flag says that the object's data came in DXF form (DXF 70).
  if (c.format_class() >= DwgFormatClass::R2000) proxy.flag = d.read_bit();
  proxy.dxf_data_flag = proxy.flag;

  const uint64_t data_end = d.bit_position() + data_bits_left(c.record);
  proxy.data = pack_bits(d, data_end);
  if (c.record.text) {
    BitReader& text = *c.record.text;
    proxy.text_bits = pack_bits(text, static_cast<uint64_t>(std::max<int64_t>(c.record.handle_start, 0)));
    // The texts of the string data are among those bits: the string data has been read to its end.
    if (text.string_pos() >= 0) text.set_string_pos(text.string_end());
  }
  BitReader& handles = c.record.handle_stream();
  while (handles.bits_remaining() >= 8) {
    const HandleReference reference = handles.read_handle_reference(c.handle);
    if (!c.record.keep_in(proxy.references,
                          ProxyObjectReference{reference.value, reference_kind(reference.code)}))
      break;
  }

  if (std::optional<RegisteredClassPayload> payload = decode_registered_class_payload(proxy.data)) {
    WrapperObject wrapper;
    wrapper.handle = c.handle;
    wrapper.owner = data.owner;
    wrapper.reactors = std::move(proxy.reactors);
    wrapper.xdictionary = proxy.xdictionary;
    wrapper.dxf_name = payload->first_text;
    wrapper.class_name = payload->second_text;
    wrapper.payload.data = payload->data;
    wrapper.payload.references = std::move(proxy.references);
    wrapper.registered = std::move(payload);
    return Object(std::move(wrapper));
  }
  return Object(std::move(proxy));
}

std::optional<Object> convert_by_class_name(RecordConversion& c, const ObjectCommonData& data) {
  // The name is upper-cased once per class, when the build sets up its context.
  const Name upper_name = c.upper_dxf_name();
  if (upper_name.empty()) return make_unknown_object(c, data);
  const std::string_view upper = upper_name;
  const DwgFormatClass format_class = c.format_class();
  const DwgVersion version = c.version();

  // Each class reader that does not know the name hands the record on, having read nothing. A
  // reader that does not decode its classes yet answers none, and its records stay unknown.
  if (c.context.associative_classes.contains(c.class_key())) {
    if (std::optional<dwg_class::AssocObjectRecord> assoc =
            dwg_class::read_assoc_object(c.record, upper, format_class, version)) {
      return Object(make_assoc_class_object(c, data, upper, std::move(*assoc)));
    }
  }
  if (std::optional<dwg_class::IndexTableObjectData> index =
          dwg_class::read_index_and_table_objects(c.record, upper)) {
    IndexObject object;
    object.handle = c.handle;
    object.owner = data.owner;
    object.reactors = data.reactors;
    object.xdictionary = data.xdictionary;
    object.record = c.kept_box(std::move(*index));
    return Object(std::move(object));
  }
  if (std::optional<dwg_class::DynamicBlockObjectData> dynamic =
          dwg_class::read_dynamic_block_object(c.record, upper)) {
    DynamicBlockObject object = make_dynamic_block_class_object(c, data, upper);
    object.dynamic_block = c.kept_box(std::move(*dynamic));
    return Object(std::move(object));
  }
  if (from_version(version).has_value()) {
    if (std::optional<dwg_class::SolidHistoryData> history =
            dwg_class::read_solid_history_object(c.record, upper, format_class, version)) {
      DynamicBlockObject object = make_dynamic_block_class_object(c, data, upper);
      object.solid_history = c.kept_box(std::move(*history));
      return Object(std::move(object));
    }
  }
  if (listed(kLinestyleNames, upper)) {
    std::optional<dwg_class::LinestyleObjectData> linestyle =
        dwg_class::read_linestyle_component(c.record, upper);
    // A component of a type no reader knows is kept with its bytes, as every unread record is.
    if (!linestyle) return make_unknown_object(c, data);
    keep_linestyle_links(c, *linestyle);
    LinetypeComponent object;
    object.handle = c.handle;
    object.owner = data.owner;
    object.reactors = data.reactors;
    object.xdictionary = data.xdictionary;
    object.linestyle = c.kept_box(std::move(*linestyle));
    return Object(std::move(object));
  }
  if (listed(kRawPayloadObjectNames, upper)) {
    WrapperObject wrapper;
    wrapper.handle = c.handle;
    wrapper.owner = data.owner;
    wrapper.reactors = data.reactors;
    wrapper.xdictionary = data.xdictionary;
    wrapper.dxf_name = upper;
    wrapper.class_name = std::string(c.program_name());
    wrapper.payload = read_dwg_raw_payload(c.record, c.handle);
    return Object(std::move(wrapper));
  }
  // The bookkeeping traces of view representations and section definitions are kept beside their
  // records: the view representation's come from the start of its handle stream.
  std::optional<BitReader> view_rep_handles;
  if (upper == "ACDBVIEWREP") view_rep_handles = c.record.handle_stream();
  if (std::optional<dwg_class::MiscObjectRecord> misc =
          dwg_class::read_misc_class_object(c.record, upper, format_class, version)) {
    if (upper == "ACDBSECTIONVIEWSTYLE" && !c.out.section_view_style) {
      if (const auto* style = misc->get_if<dwg_class::SectionViewStyle>()) {
        c.out.section_view_style = section_view_style_slot(*style);
      }
    } else if (view_rep_handles) {
      leave_traces(c, data, upper, *view_rep_handles);
    } else if (upper == "ACDBVIEWREPSECTIONDEFINITION") {
      leave_traces(c, data, upper, c.record.handle_stream());
    } else if (const auto* table = misc->get_if<dwg_class::DataTable>()) {
      note_unread_table_cells(c, *table);
    }
    return make_misc_class_object(c, data, std::move(*misc));
  }
  if (c.context.context_data_classes.contains(c.class_key())) return convert_context_data(c, data, upper);
  leave_traces(c, data, upper, c.record.handle_stream());
  return make_unknown_object(c, data);
}

}  // namespace korvidan
