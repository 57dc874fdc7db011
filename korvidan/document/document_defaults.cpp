// The records every new document holds before a reader adds to it, and those of them a drawing
// needs, which a DWG read adds back where the file lacks them.

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "korvidan/document/document.h"
#include "korvidan/support/internal_failure.h"

namespace korvidan {
namespace {

// Control objects of the tables and the named-objects dictionary: fixed handles of every drawing.
constexpr Handle kBlockControl = 1;
constexpr Handle kLayerControl = 2;
constexpr Handle kStyleControl = 3;
constexpr Handle kLinetypeControl = 5;
constexpr Handle kViewControl = 6;
constexpr Handle kUcsControl = 7;
constexpr Handle kVportControl = 8;
constexpr Handle kAppidControl = 9;
constexpr Handle kDimstyleControl = 10;
constexpr Handle kVportEntityHeaderControl = 11;
constexpr Handle kNamedObjectsDictionary = 12;

// A handle of 0 stands for no reference and is refused before the table is scanned. A header field
// that is still 0 therefore counts as naming no record and gets filled in.
template <class Record>
bool holds_handle(const SymbolTable<Record>& table, Handle handle) {
  return handle != 0 && std::any_of(table.begin(), table.end(),
                                    [handle](const Record& record) { return record.handle == handle; });
}

// Adds `record` under a new handle unless its table holds one of its name; each follower that names
// no record of the table then names the record of that name.
template <class Record>
void add_required(Document& document, SymbolTable<Record>& table, Record record,
                  std::initializer_list<Handle*> followers) {
  // A record already held under this name keeps its own handle and settings, and the one passed in
  // is dropped.
  if (!table.contains(record.name)) {
    const Result<Handle> handle = document.allocate_handle();
    // Without a handle nothing is added and the followers stay as they are. The look-up by name
    // below relies on this return, because it dereferences its result unchecked.
    if (!handle) return;
    record.handle = *handle;
    // The record is passed without a move since its name is read again just below.
    static_cast<void>(table.add(record));
  }
  // Looking up by name covers both the record just added and one the file brought. If the file has
  // ByLayer under handle 20, a celtype_handle of 0 becomes 20, while one that names another line
  // type of the table, say 31, stays 31.
  const Handle held = table.get(record.name)->handle;
  for (Handle* follower : followers) {
    if (!holds_handle(table, *follower)) *follower = held;
  }
}

// Only builds the dictionary. The caller stores it, and each handle in its entries must belong to
// an object that is stored too.
Dictionary make_dictionary(Handle handle, Handle owner, std::vector<DictionaryEntry> entries = {}) {
  Dictionary dictionary;
  dictionary.handle = handle;
  dictionary.owner = owner;
  dictionary.entries = std::move(entries);
  return dictionary;
}

}  // namespace

// Fills a new document in dependency order: control handles, table records, block records, then
// the objects. Later steps copy handles made by earlier ones: the dimension style needs the text
// style and ByBlock, and the layouts need the two block records. Moving a step up would copy a
// handle that is not set yet.
void Document::add_defaults() {
  // Allocation cannot fail on a new document: its handles are far below the largest one.
  const auto allocate = [this] {
    const Result<Handle> h = allocate_handle();
    check_internal(h.has_value(), "no handle for a default record");
    return *h;
  };
  // A taken name leaves the first record in place, which is what a new document wants.
  const auto add_to = [](auto& table, auto record) { static_cast<void>(table.add(std::move(record))); };
  // The object is filed under the handle it carries, so that handle must be set before the call.
  // It is read before the move, and an object already stored under it is replaced.
  const auto insert_object = [this](Object object) {
    const Handle h = object_handle(object);
    objects.insert_or_assign(h, std::move(object));
  };

  // Header and tables are given the same constants, so each header field agrees with the handle of
  // its table. The dictionary under kNamedObjectsDictionary is created further down, once the
  // handles of its entries are known.
  header.block_control_handle = kBlockControl;
  header.layer_control_handle = kLayerControl;
  header.style_control_handle = kStyleControl;
  header.linetype_control_handle = kLinetypeControl;
  header.view_control_handle = kViewControl;
  header.ucs_control_handle = kUcsControl;
  header.vport_control_handle = kVportControl;
  header.appid_control_handle = kAppidControl;
  header.dimstyle_control_handle = kDimstyleControl;
  header.viewport_entity_header_control_handle = kVportEntityHeaderControl;
  header.named_objects_dictionary_handle = kNamedObjectsDictionary;
  block_records.handle = kBlockControl;
  layers.handle = kLayerControl;
  text_styles.handle = kStyleControl;
  line_types.handle = kLinetypeControl;
  views.handle = kViewControl;
  ucss.handle = kUcsControl;
  vports.handle = kVportControl;
  app_ids.handle = kAppidControl;
  dim_styles.handle = kDimstyleControl;
  vport_entity_headers.handle = kVportEntityHeaderControl;

  Layer layer_zero = Layer::layer_zero();
  layer_zero.handle = allocate();
  // The header copies the handle first, because the record is moved into its table on the next
  // line. The records below follow the same order.
  header.clayer_handle = layer_zero.handle;
  add_to(layers, std::move(layer_zero));

  LineType continuous = LineType::continuous();
  continuous.handle = allocate();
  header.continuous_linetype_handle = continuous.handle;
  add_to(line_types, std::move(continuous));

  LineType by_layer;
  by_layer.name = "ByLayer";
  by_layer.handle = allocate();
  header.bylayer_linetype_handle = by_layer.handle;
  header.celtype_handle = by_layer.handle;
  add_to(line_types, std::move(by_layer));

  LineType by_block;
  by_block.name = "ByBlock";
  by_block.handle = allocate();
  header.byblock_linetype_handle = by_block.handle;
  add_to(line_types, std::move(by_block));

  TextStyle standard_text = TextStyle::standard();
  standard_text.handle = allocate();
  // Kept in a local because the record is moved away below, while the dimension, leader and table
  // styles still need its handle.
  const Handle standard_text_handle = standard_text.handle;
  header.textstyle_handle = standard_text_handle;
  add_to(text_styles, std::move(standard_text));

  // A block record takes three handles in a row: its own, its BLOCK's and its ENDBLK's. The BLOCK
  // and ENDBLK entities themselves are not created.
  const auto add_block_record = [&](const char* name) {
    BlockRecord record;
    record.name = name;
    // Two counters track the next free handle, and the larger one is past everything either has
    // given out. With handseed 40 and next_handle 38 the record takes 40, 41 and 42, and both
    // counters move to 43.
    const Handle h = std::max(header.handseed, next_handle);
    record.handle = h;
    record.block_entity_handle = h + 1;
    record.end_block_handle = h + 2;
    next_handle = h + 3;
    header.handseed = h + 3;
    add_to(block_records, std::move(record));
    return h;
  };
  header.model_space_block_handle = add_block_record("*Model_Space");
  header.paper_space_block_handle = add_block_record("*Paper_Space");

  DimStyle standard_dim = DimStyle::standard();
  standard_dim.handle = allocate();
  header.dimstyle_handle = standard_dim.handle;
  // The text style is set in both the record and the header, so the header's dimension settings
  // match the style it names.
  standard_dim.dimtxsty_handle = standard_text_handle;
  header.dimtxsty_handle = standard_text_handle;
  header.dimltype_handle = header.byblock_linetype_handle;
  header.dimltex1_handle = header.byblock_linetype_handle;
  header.dimltex2_handle = header.byblock_linetype_handle;
  add_to(dim_styles, std::move(standard_dim));

  for (const char* name : {"ACAD", "AcadAnnotative", "AcCmTransparency"}) {
    AppId app;
    app.name = name;
    app.handle = allocate();
    add_to(app_ids, std::move(app));
  }

  VPort active;  // "*Active" with the reader defaults
  active.handle = allocate();
  add_to(vports, std::move(active));

  // Sixteen handles in a row for the dictionaries, styles, layouts and the placeholder.
  const Handle m = std::max(header.handseed, next_handle);
  // The offsets from m are fixed: m to m + 9 are the dictionaries the root names, m + 10 to m + 12
  // the "Standard" styles, m + 13 and m + 14 the layouts, m + 15 the placeholder. With m = 50 the
  // layouts get 63 and 64.
  header.group_dictionary_handle = m;
  header.mlinestyle_dictionary_handle = m + 1;
  header.layout_dictionary_handle = m + 2;
  header.plotsettings_dictionary_handle = m + 3;
  header.plotstyle_dictionary_handle = m + 4;
  header.material_dictionary_handle = m + 5;
  header.color_dictionary_handle = m + 6;
  header.visualstyle_dictionary_handle = m + 7;
  // Both counters move past the whole run before its objects are built. A further offset needs a
  // larger number here and on the next line, or its handle could be given out twice.
  next_handle = m + 16;
  header.handseed = m + 16;
  header.cmlstyle_handle = m + 10;
  // Block record and layout name each other; the other direction is set where the layouts are
  // built below.
  if (BlockRecord* model = block_records.get_mut("*Model_Space")) model->layout_handle = m + 13;
  if (BlockRecord* paper = block_records.get_mut("*Paper_Space")) paper->layout_handle = m + 14;

  const Handle root = header.named_objects_dictionary_handle;
  // The root has owner 0. Its first eight entries must match the header fields set above.
  insert_object(make_dictionary(root, 0,
                                {{"ACAD_GROUP", m},
                                 {"ACAD_MLINESTYLE", m + 1},
                                 {"ACAD_LAYOUT", m + 2},
                                 {"ACAD_PLOTSETTINGS", m + 3},
                                 {"ACAD_PLOTSTYLENAME", m + 4},
                                 {"ACAD_MATERIAL", m + 5},
                                 {"ACAD_COLOR", m + 6},
                                 {"ACAD_VISUALSTYLE", m + 7},
                                 {"ACAD_MLEADERSTYLE", m + 8},
                                 {"ACAD_TABLESTYLE", m + 9}}));
  insert_object(make_dictionary(m, root));

  // Three places must agree for each named object: the dictionary entry, the object's handle and
  // its owner. Here the entry names m + 10, and that style names m + 1 as its owner.
  insert_object(make_dictionary(m + 1, root, {{"Standard", m + 10}}));
  MLineStyle mline_style = MLineStyle::standard();
  mline_style.handle = m + 10;
  mline_style.owner = m + 1;
  insert_object(std::move(mline_style));

  insert_object(make_dictionary(m + 8, root, {{"Standard", m + 11}}));
  MLeaderStyle mleader_style;  // "Standard" with its default lengths and settings
  mleader_style.handle = m + 11;
  mleader_style.owner = m + 8;
  mleader_style.text_style_handle = standard_text_handle;
  insert_object(std::move(mleader_style));

  insert_object(make_dictionary(m + 9, root, {{"Standard", m + 12}}));
  TableStyle table_style("Standard");
  table_style.set_text_style("Standard", standard_text_handle);
  table_style.handle = m + 12;
  table_style.owner = m + 9;
  insert_object(std::move(table_style));

  insert_object(make_dictionary(m + 2, root, {{"Model", m + 13}, {"Layout1", m + 14}}));
  Layout model("Model");
  model.handle = m + 13;
  model.owner = m + 2;
  model.block_record_handle = header.model_space_block_handle;
  model.layout_flags = 1;
  model.tab_order = 0;
  insert_object(std::move(model));
  Layout layout1("Layout1");
  layout1.handle = m + 14;
  layout1.owner = m + 2;
  layout1.block_record_handle = header.paper_space_block_handle;
  layout1.layout_flags = 0;
  layout1.tab_order = 1;
  insert_object(std::move(layout1));

  // These dictionaries start empty. m + 4 is left out because it is of another type and is built
  // next.
  for (Handle h : {m + 3, m + 5, m + 6, m + 7}) insert_object(make_dictionary(h, root));

  DictionaryWithDefault plot_style_names;
  plot_style_names.handle = m + 4;
  plot_style_names.owner = root;
  plot_style_names.entries = {{"Normal", m + 15}};
  // The default is the same placeholder that "Normal" names.
  plot_style_names.default_handle = m + 15;
  insert_object(std::move(plot_style_names));
  PlaceHolder normal;
  normal.handle = m + 15;
  normal.owner = m + 4;
  insert_object(normal);

  static constexpr std::pair<const char*, const char*> kDocumentClasses[] = {
      {"ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault"},
      {"DICTIONARYVAR", "AcDbDictionaryVar"},
      {"LAYOUT", "AcDbLayout"},
      {"ACDBPLACEHOLDER", "AcDbPlaceHolder"},
      {"PLOTSETTINGS", "AcDbPlotSettings"},
      {"SCALE", "AcDbScale"},
  };
  for (const auto& [dxf_name, class_name] : kDocumentClasses) classes.add(ClassRecord(dxf_name, class_name));
  classes.add_defaults();
}

// Unlike add_defaults, this keeps what the file holds: a header handle changes only when it names
// no record of its table. A second run adds no further records once the first has found its
// handles.
void Document::add_required_records() {
  HeaderVariables& h = header;
  add_required(*this, layers, Layer::layer_zero(), {&h.clayer_handle});
  LineType by_block;
  by_block.name = "ByBlock";
  add_required(*this, line_types, std::move(by_block), {&h.byblock_linetype_handle});
  LineType by_layer;
  by_layer.name = "ByLayer";
  add_required(*this, line_types, std::move(by_layer), {&h.bylayer_linetype_handle, &h.celtype_handle});
  add_required(*this, line_types, LineType::continuous(), {&h.continuous_linetype_handle});
  // A text style is added only when the header names none of the table, so a file with its own
  // current style need not gain "Standard". The dimension style below follows the same rule.
  if (!holds_handle(text_styles, h.textstyle_handle))
    add_required(*this, text_styles, TextStyle::standard(), {&h.textstyle_handle});
  if (!holds_handle(dim_styles, h.dimstyle_handle)) {
    DimStyle standard = DimStyle::standard();
    // Text styles are settled first so that one just added can be found here. If the table has no
    // "Standard", the handle stays as DimStyle::standard() left it.
    if (const TextStyle* text = text_styles.get("Standard")) standard.dimtxsty_handle = text->handle;
    add_required(*this, dim_styles, std::move(standard), {&h.dimstyle_handle});
  }
}

}  // namespace korvidan
