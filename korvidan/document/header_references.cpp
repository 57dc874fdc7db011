/*
 * Keeps two forms of the header's references in step: the names of current records and the handles
 * that point at them. One function goes from handles to names; the other goes from names to
 * handles, then looks up further dictionaries through the named objects dictionary. Both search
 * the document's tables and objects map and write only to the header, so those must be filled and
 * carry their final handles beforehand.
 */
#include "korvidan/document/header_references.h"

#include <string_view>

#include "korvidan/objects/dictionary.h"

namespace korvidan {

namespace {

template <class Record>
const Record* table_record_of_handle(const SymbolTable<Record>& table, Handle handle) {
  // Handle 0 means no reference; without this test it would match a record whose own handle is
  // still 0.
  if (handle == 0) return nullptr;
  for (const Record& record : table) {
    if (record.handle == handle) return &record;
  }
  return nullptr;
}

// A handle that matches no record leaves the name as it was, so a name set earlier survives a
// dangling handle.
template <class Record>
void name_from_handle(const SymbolTable<Record>& table, Handle handle, std::string& name) {
  if (const Record* record = table_record_of_handle(table, handle)) name = record->name;
}

template <class Record>
void keep_if_held(const SymbolTable<Record>& table, Handle& handle) {
  if (table_record_of_handle(table, handle) == nullptr) handle = 0;
}

template <class Record>
Handle handle_of_name(const SymbolTable<Record>& table, std::string_view name) {
  const Record* record = table.get(name);
  return record != nullptr ? record->handle : 0;
}

// The multiline style of that handle; the handle of the multiline style of that name (ASCII case
// ignored).
const MLineStyle* mline_style_of_handle(const Document& document, Handle handle) {
  const auto found = document.objects.find(handle);
  // An object of another type under this handle counts as not found.
  return found == document.objects.end() ? nullptr : found->second.get_if<MLineStyle>();
}

Handle mline_style_handle_of_name(const Document& document, std::string_view name) {
  // 0 stands for no match yet, hence the best == 0 test below: without it no positive handle could
  // ever replace the 0. With matches at 40 and 24, either visiting order ends at 24.
  Handle best = 0;
  for (const auto& [handle, object] : document.objects) {
    const MLineStyle* style = object.get_if<MLineStyle>();
    // The lowest handle of that name, so that the choice does not follow the map's order.
    if (style != nullptr && ascii_iequal(style->name, name) && (best == 0 || handle < best)) best = handle;
  }
  return best;
}

}  // namespace

void name_header_records(Document& document) {
  HeaderVariables& h = document.header;
  name_from_handle(document.layers, h.clayer_handle, h.clayer);
  name_from_handle(document.line_types, h.celtype_handle, h.celtype);
  name_from_handle(document.text_styles, h.textstyle_handle, h.textstyle);
  name_from_handle(document.dim_styles, h.dimstyle_handle, h.dimstyle);
  if (const MLineStyle* style = mline_style_of_handle(document, h.cmlstyle_handle)) h.cmlstyle = style->name;
}

void find_header_records(Document& document) {
  HeaderVariables& h = document.header;
  // These assignments are unconditional: a name without a record sets its handle to 0, replacing
  // any earlier value, while the name itself stays.
  h.clayer_handle = handle_of_name(document.layers, h.clayer);
  h.celtype_handle = handle_of_name(document.line_types, h.celtype);
  h.textstyle_handle = handle_of_name(document.text_styles, h.textstyle);
  h.dimstyle_handle = handle_of_name(document.dim_styles, h.dimstyle);
  h.cmlstyle_handle = mline_style_handle_of_name(document, h.cmlstyle);
  h.bylayer_linetype_handle = handle_of_name(document.line_types, "ByLayer");
  h.byblock_linetype_handle = handle_of_name(document.line_types, "ByBlock");
  h.continuous_linetype_handle = handle_of_name(document.line_types, "Continuous");
  // A DXF header names the dimension text style and linetypes ($DIMTXSTY, $DIMLTYPE, $DIMLTEX1,
  // $DIMLTEX2), which the document keeps no name for: a new document's handle stays only where it
  // still names a record of that table.
  keep_if_held(document.text_styles, h.dimtxsty_handle);
  keep_if_held(document.line_types, h.dimltype_handle);
  keep_if_held(document.line_types, h.dimltex1_handle);
  keep_if_held(document.line_types, h.dimltex2_handle);

  const auto root = document.objects.find(h.named_objects_dictionary_handle);
  const Dictionary* named = root == document.objects.end() ? nullptr : root->second.get_if<Dictionary>();
  // Without a root dictionary the eight handles below keep their earlier values; with one, a
  // missing entry sets its handle to 0.
  if (named == nullptr) return;
  const auto entry = [named](std::string_view name) -> Handle {
    // The first entry whose name matches, ignoring ASCII case, wins over later duplicates.
    for (const DictionaryEntry& e : named->entries) {
      if (ascii_iequal(e.name, name)) return e.handle;
    }
    return 0;
  };
  h.group_dictionary_handle = entry("ACAD_GROUP");
  h.mlinestyle_dictionary_handle = entry("ACAD_MLINESTYLE");
  h.layout_dictionary_handle = entry("ACAD_LAYOUT");
  h.plotsettings_dictionary_handle = entry("ACAD_PLOTSETTINGS");
  h.plotstyle_dictionary_handle = entry("ACAD_PLOTSTYLENAME");
  h.material_dictionary_handle = entry("ACAD_MATERIAL");
  h.color_dictionary_handle = entry("ACAD_COLOR");
  h.visualstyle_dictionary_handle = entry("ACAD_VISUALSTYLE");
}

}  // namespace korvidan
