/*
 * Makes small DWG object sections for tests of the document build and supplies a simple converter
 * for their records. The write functions add the body fields of a record to a RecordWriter, after
 * the common data; SectionFixture finishes each record and files it under a handle.
 * build_for_tests passes the section to build_document, and convert_for_tests can serve there as
 * the converter that sorts each record into the chunk's output. Fields carry no tags in the
 * stream, so their order, types and version conditions have to match what the reader expects. Two
 * atomics carry settings and observations between a test and the converter.
 */
#include "testing/dwg_build_fixture.h"

#include <atomic>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/common_data.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/conventions.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects.h"
#include "korvidan/support/internal_failure.h"
#include "korvidan/support/work_pool.h"

namespace orvane::testing {

using korvidan::DwgFormatClass;
using korvidan::DwgVersion;
using korvidan::Entity;
using korvidan::EntityKind;
using korvidan::Handle;
using korvidan::kind_index;

namespace {

// Zero means that no conversion fails. Atomic, as are the lighting flag's accesses, because
// records may be converted on the threads of a work pool while the test's own thread sets or reads
// the value.
std::atomic<Handle> g_failing_handle{0};
std::atomic<bool> g_last_lighting{false};

bool r2000_plus(const RecordWriter& w) { return w.format_class() >= DwgFormatClass::R2000; }
bool r2007_plus(const RecordWriter& w) { return w.format_class() >= DwgFormatClass::R2007; }

}  // namespace

// Before R2007 the dependence on an xref is written twice, as 256 in the short and as the closing
// bit, and both must agree. From R2007 on the short alone carries it, and the two bits are gone.
void write_table_entry_flags(RecordWriter& w, bool xref_dependent) {
  if (r2007_plus(w)) {
    w.data().write_bit_short(xref_dependent ? 256 : 0);
    return;
  }
  w.data().write_bit(false);
  w.data().write_bit_short(xref_dependent ? 256 : 0);
  w.data().write_bit(xref_dependent);
}

void write_appid(RecordWriter& w, std::string_view name) {
  w.text(name);
  write_table_entry_flags(w);
  w.data().write_raw_char(0);
  w.handle(5, 0);
}

// The number of closing handles grows with the version: two for R14, three for AC1015, four for
// AC1021 and five for AC1027. One too many or too few would shift the linetype for a reader that
// takes them in order.
void write_layer(RecordWriter& w, const LayerSpec& spec) {
  w.text(spec.name);
  write_table_entry_flags(w);
  if (r2000_plus(w)) {
    // From R2000 on the flags are packed in one short. Older records have four separate bits,
    // written here as false, so spec.flags has an effect only from R2000 on.
    w.data().write_bit_short(static_cast<int16_t>(spec.flags));
  } else {
    for (int i = 0; i < 4; ++i) w.data().write_bit(false);
  }
  w.data().write_cmc_color(spec.color, w.version());
  w.handle(5, 0);                         // xref block
  if (r2000_plus(w)) w.handle(5, 0);      // plot style
  if (r2007_plus(w)) w.handle(5, 0);      // material
  w.handle(5, spec.linetype);             // linetype
  if (w.version() >= DwgVersion::AC1027) w.handle(5, 0);
}

// Only the name varies. The numbers, the font name and the null handle are the same in each
// record, so tests can tell styles apart by name alone.
void write_text_style(RecordWriter& w, std::string_view name) {
  w.text(name);
  write_table_entry_flags(w);
  w.data().write_bit(false);
  w.data().write_bit(false);
  w.data().write_bit_double(0.0);
  w.data().write_bit_double(1.0);
  w.data().write_bit_double(0.0);
  w.data().write_raw_char(0);
  w.data().write_bit_double(2.5);
  w.text("txt");
  w.text("");
  w.handle(5, 0);
}

void write_linetype(RecordWriter& w, std::string_view name, const std::vector<DashSpec>& dashes, uint8_t alignment) {
  w.text(name);
  write_table_entry_flags(w);
  w.text("");
  double length = 0.0;
  for (const DashSpec& dash : dashes) length += dash.length;
  w.data().write_bit_double(length);
  w.data().write_raw_char(alignment);
  // The count takes one byte, so a linetype can have at most 255 dashes here; 256 would be written
  // as 0 while their fields still followed.
  w.data().write_raw_char(static_cast<uint8_t>(dashes.size()));
  bool text = false;
  for (const DashSpec& dash : dashes) {
    w.data().write_bit_double(dash.length);
    w.data().write_bit_short(static_cast<int16_t>(dash.shape_code));
    w.data().write_raw_double(dash.x_offset);
    w.data().write_raw_double(dash.y_offset);
    w.data().write_bit_double(dash.scale);
    w.data().write_bit_double(dash.rotation);
    w.data().write_bit_short(static_cast<int16_t>(dash.shape_flags));
    // Bit 2 of the shape flags marks a dash with text. One such dash is enough to make the text
    // area necessary from R2007 on: flags of 2 or 6 set it, 4 does not.
    text = text || (dash.shape_flags & 2) != 0;
  }
  // Before R2007 the text area is there in any case, with 256 bytes. Later it has 512 bytes and is
  // left out when no dash has text, so writing it regardless would displace what follows.
  if (!r2007_plus(w)) {
    for (int i = 0; i < 256; ++i) w.data().write_raw_char(0);
  } else if (text) {
    for (int i = 0; i < 512; ++i) w.data().write_raw_char(0);
  }
  w.handle(5, 0);
  // One null handle for each dash, after the one for the xref block. The number has to equal the
  // dash count written above, since the handles have no count of their own.
  for (std::size_t i = 0; i < dashes.size(); ++i) w.handle(5, 0);
}

void write_block_header(RecordWriter& w, const BlockHeaderSpec& spec) {
  w.text(spec.name);
  write_table_entry_flags(w);
  for (int i = 0; i < 4; ++i) w.data().write_bit(false);  // anonymous, attributes, xref, overlaid
  if (r2000_plus(w)) w.data().write_bit(true);            // loaded
  const bool r2004 = w.format_class() >= DwgFormatClass::R2004;
  // From R2004 on the record says how many owned handles follow among its handles; the number must
  // match the loop below, or the handle of the end block would be read from the wrong place.
  if (r2004) w.data().write_bit_long(static_cast<int32_t>(spec.owned.size()));
  w.data().write_3bd(0, 0, 0);
  w.text("");
  if (r2000_plus(w)) {
    w.data().write_raw_char(0);  // no inserts
    w.text("");
    w.data().write_bit_long(0);  // no preview
  }
  if (r2007_plus(w)) {
    w.data().write_bit_short(0);
    w.data().write_bit(true);
    w.data().write_raw_char(0);
  }
  w.handle(5, 0);  // xref block
  w.handle(3, spec.block_entity);
  // Older records name the first and the last entity of the block in place of a count; both are
  // null here.
  if (!r2004) {
    w.handle(4, 0);
    w.handle(4, 0);
  }
  for (const uint64_t owned : spec.owned) w.handle(3, owned);
  w.handle(3, spec.end_block_entity);
  if (r2000_plus(w)) w.handle(5, spec.layout);
}

// The count covers `entries` alone, and the two spaces follow as handles of their own. Three
// entries give a count of 3 but five handles, so adding the spaces to `entries` would list them
// twice.
void write_block_control(RecordWriter& w, const std::vector<uint64_t>& entries, uint64_t model_space,
                         uint64_t paper_space) {
  w.data().write_bit_long(static_cast<int32_t>(entries.size()));
  for (const uint64_t entry : entries) w.handle(2, entry);
  w.handle(3, model_space);
  w.handle(3, paper_space);
}

// Writes a fixed viewport in which only the name varies. The unnamed zeros and bits still hold the
// places of fields, so none can be dropped or moved without shifting the later ones.
void write_vport(RecordWriter& w, std::string_view name) {
  BitWriter& d = w.data();
  w.text(name);
  write_table_entry_flags(w);
  for (int i = 0; i < 2; ++i) d.write_bit_double(0.0);  // height, aspect
  d.write_2rd(0, 0);
  d.write_3bd(0, 0, 0);
  d.write_3bd(0, 0, 0);
  for (int i = 0; i < 4; ++i) d.write_bit_double(0.0);  // twist, lens, clips
  for (int i = 0; i < 4; ++i) d.write_bit(false);
  if (r2000_plus(w)) d.write_raw_char(0);
  if (r2007_plus(w)) {
    d.write_bit(true);
    d.write_raw_char(1);
    d.write_bit_double(0.0);
    d.write_bit_double(0.0);
    d.write_cmc_color(250, w.version());
  }
  // The lower left and upper right corners, so that the viewport fills the whole screen from (0,
  // 0) to (1, 1).
  d.write_2rd(0, 0);
  d.write_2rd(1, 1);
  d.write_bit(false);
  d.write_bit_short(100);
  d.write_bit(true);
  d.write_bit(true);
  d.write_bit(true);
  d.write_bit(false);
  d.write_2rd(10, 10);
  d.write_bit(false);
  d.write_bit(false);
  d.write_bit_short(0);
  d.write_bit_double(0.0);
  d.write_2rd(0, 0);
  d.write_2rd(0.5, 0.5);
  if (r2000_plus(w)) {
    d.write_bit(false);
    d.write_bit(true);
    d.write_3bd(0, 0, 0);
    d.write_3bd(1, 0, 0);
    d.write_3bd(0, 1, 0);
    d.write_bit_double(0.0);
    d.write_bit_short(0);
  }
  if (r2007_plus(w)) {
    d.write_bit_short(2);
    d.write_bit_short(5);
  }
  // The handles add up by version: one for R14, three for AC1015 and six for AC1021, where the
  // three of R2007 come before the two of R2000.
  w.handle(5, 0);
  if (r2007_plus(w)) {
    for (int i = 0; i < 3; ++i) w.handle(5, 0);
  }
  if (r2000_plus(w)) {
    w.handle(5, 0);
    w.handle(5, 0);
  }
}

void write_dictionary(RecordWriter& w, const std::vector<std::pair<std::string, uint64_t>>& entries) {
  w.data().write_bit_long(static_cast<int32_t>(entries.size()));
  // What stands between the count and the entries depends on the version: nothing for R13, one
  // byte for R14, and from R2000 on a short for the cloning and a byte for hard ownership, which
  // convert_object copies to its Dictionary.
  if (w.version() == DwgVersion::AC1014) {
    w.data().write_raw_char(0);
  } else if (r2000_plus(w)) {
    w.data().write_bit_short(1);
    w.data().write_raw_char(0);
  }
  for (const auto& [name, handle] : entries) {
    w.text(name);
    w.handle(2, handle);
  }
}

void write_dictionary_var(RecordWriter& w, std::string_view value) {
  w.data().write_raw_char(0);
  w.text(value);
}

// Puts the record alone in a section, opens it at offset 0 and reads past its common data, so that
// a test can call the reader of one object type straight on its body. The writer must already hold
// an object's common data, not an entity's. If the record can't be opened, `record` stays as it
// was default-made.
FramedRecord frame_after_common(const RecordWriter& w, uint16_t type, korvidan::TextEncoding encoding) {
  ObjectsSectionWriter section;
  section.add(1, w.finish(type));
  korvidan::ObjectMap map(section.offsets().begin(), section.offsets().end());
  FramedRecord out{*korvidan::ObjectReader::create(section.bytes(), w.version(), std::move(map), encoding),
                   {}};
  auto opened = korvidan::open_object_record(out.reader, 0);
  if (opened) {
    out.record = std::move(opened->second);
    (void)korvidan::read_object_common_data(out.reader, out.record, static_cast<int16_t>(type));
  }
  return out;
}

void SectionFixture::add_object(uint64_t handle, uint16_t type, const std::function<void(RecordWriter&)>& body,
                                ObjectCommonSpec common) {
  RecordWriter w(version_);
  // The `handle` argument replaces the one in `common`, so the map and the record agree. An empty
  // `body` leaves a record of common data alone.
  common.handle = handle;
  write_object_common(w, common);
  if (body) body(w);
  section_.add(handle, w.finish(type));
}

// Unlike add_object, keeps the handle in `common` as it is, so a test can list a record in the map
// under another handle than the record bears. No body follows the common data; convert_entity
// reads none.
void SectionFixture::add_entity(uint64_t map_handle, uint16_t type, const EntityCommonSpec& common) {
  RecordWriter w(version_);
  write_entity_common(w, common);
  section_.add(map_handle, w.finish(type));
}

// Builds the map anew from the records added so far; a record added later needs another call.
korvidan::ObjectReader SectionFixture::reader() const {
  korvidan::ObjectMap map(section_.offsets().begin(), section_.offsets().end());
  return *korvidan::ObjectReader::create(section_.bytes(), version_, std::move(map), korvidan::TextEncoding());
}

korvidan::DwgBuildInput SectionFixture::input() const {
  korvidan::DwgBuildInput input;
  input.reader = reader();
  return input;
}

// `prepare` runs after the document has its version and before the build, so a test can put tables
// or other contents in place for it. The result and the document both come back, which lets a test
// look at the document after a failed build too.
BuiltDocument build_for_tests(const SectionFixture& section,
                              const std::function<void(korvidan::Document&)>& prepare,
                              korvidan::RecordConverter convert, std::size_t threads) {
  BuiltDocument out;
  out.document = korvidan::Document::with_version(section.version());
  if (prepare) prepare(out.document);
  // Declared before the scope that installs it, so the pool is destroyed after the scope has
  // ended.
  korvidan::WorkPool pool(threads);
  korvidan::ScopedWorkPool scope(pool);
  out.result = korvidan::build_document(section.input(), out.document, convert);
  return out;
}

// The handle stays set for later builds, so a test should set 0 again when it is done.
void set_failing_handle(Handle handle) { g_failing_handle.store(handle); }

// Each converted record overwrites the flag, so after a build it holds the value passed with the
// last one stored.
bool last_international_lighting() { return g_last_lighting.load(); }

namespace {

korvidan::EntityCommon common_of(const korvidan::EntityCommonData& data, const korvidan::RecordChunkOutput& out,
                                 const korvidan::DwgBuildContext& context) {
  korvidan::EntityCommon common;
  common.handle = data.header.handle;
  common.entity_mode = data.entity_mode;
  // Mode 1 means paper space and mode 2 model space, and the owner is then the block known to the
  // chunk; only in other modes does the handle read from the record count.
  common.owner = data.entity_mode == 1   ? out.paper_space_block
                 : data.entity_mode == 2 ? out.model_space_block
                                         : data.owner;
  // A layer handle missing from the context leaves the default layer of EntityCommon in place.
  if (const auto layer = context.layer_names.find(data.layer); layer != context.layer_names.end())
    common.layer = layer->second;
  common.has_binary_data = data.has_binary_data;
  if (!data.header.extended_data.empty()) common.set_raw_extended_data(data.header.extended_data);
  return common;
}

// Reads only the common data and fills the rest with fixed values such as "TAG" and "B".
// Attributes, vertices and sequence ends are grouped by data.owner, the owner as read, and not by
// the one common_of may have put in its place.
void convert_entity(const korvidan::ObjectReader& reader, korvidan::InternalTypeCode code,
                    korvidan::ObjectRecordReader& record, korvidan::RecordChunkOutput& out,
                    const korvidan::DwgBuildContext& context) {
  using namespace korvidan;
  const EntityCommonData data = read_entity_common_data(reader, record, code);
  EntityCommon common = common_of(data, out, context);
  // Taken before the cases move `common` away, since some need the handle afterwards.
  const Handle h = common.handle;
  switch (code) {
    case 2: {
      Attribute attribute("TAG", "value");
      attribute.common = std::move(common);
      out.attributes_by_owner[data.owner].push_back({std::move(attribute)});
      return;
    }
    case 4: {
      Block block("B", {});
      block.common = std::move(common);
      out.entities.push_back(make_shared_entity(Entity(std::move(block))));
      return;
    }
    case 5: {
      BlockEnd end;
      end.common = std::move(common);
      out.entities.push_back(make_shared_entity(Entity(std::move(end))));
      return;
    }
    case 6:
      // A second sequence end for the same owner replaces the first.
      out.seqend_by_owner.insert_or_assign(data.owner, h);
      return;
    case 7: {
      Insert insert("B", {});
      insert.common = std::move(common);
      out.entities.push_back(make_shared_entity(Entity(std::move(insert))));
      return;
    }
    case 10: {
      Vertex2DRecord vertex;
      vertex.handle = h;
      // The handle doubles as the x coordinate, so a test can see which vertex landed where:
      // handle 0x21 gives x = 33.
      vertex.location = {static_cast<double>(h), 0.0, 0.0};
      out.vertices_by_owner[data.owner].push_back(vertex);
      return;
    }
    case 15: {
      Polyline2D polyline;
      polyline.common = std::move(common);
      // Set apart from the finished entities, with its handle, because its vertices are other
      // records, gathered under their owner in vertices_by_owner.
      out.pending_polylines.push_back({h, Entity(std::move(polyline))});
      return;
    }
    case 38: {
      Solid3D solid;
      solid.common = std::move(common);
      out.entities.push_back(
          make_shared_entity(Entity(std::in_place_index<kind_index(EntityKind::Solid3D)>, std::move(solid))));
      return;
    }
    // Entity codes without a case become a Line, so a text (code 1) comes out as a Line with the
    // text's common data.
    default: {
      Line line;
      line.common = std::move(common);
      out.entities.push_back(make_shared_entity(Entity(std::move(line))));
      return;
    }
  }
}

// The common data must be read first, as it moves the record on to the body that the cases read.
// Extended data, the extension dictionary and reactors are noted under the handle only when
// present, so an object without them has no entry in those maps.
void convert_object(const korvidan::ObjectReader& reader, korvidan::Handle handle, korvidan::InternalTypeCode code,
                    korvidan::ObjectRecordReader& record, korvidan::RecordChunkOutput& out) {
  using namespace korvidan;
  ObjectCommonData common = read_object_common_data(reader, record, code);
  if (!common.header.extended_data.empty()) out.extended_data[handle] = common.header.extended_data;
  if (common.xdictionary) out.extension_dictionaries[handle] = *common.xdictionary;
  if (!common.reactors.empty()) out.reactors[handle] = common.reactors;
  switch (code) {
    case 42: {
      const object_reader::DictionaryData data = object_reader::read_dictionary(record, reader.format_class);
      Dictionary dictionary;
      dictionary.handle = handle;
      dictionary.owner = common.owner;
      dictionary.cloning = data.cloning;
      dictionary.hard_owner = data.hard_owner;
      for (const auto& entry : data.entries) dictionary.entries.push_back({entry.name, entry.handle});
      out.objects.insert_or_assign(handle, Object(std::move(dictionary)));
      return;
    }
    case 72: {
      const object_reader::GroupData data = object_reader::read_group(record);
      Group group;
      group.handle = handle;
      group.owner_handle = common.owner;
      group.description = data.description;
      group.entity_handles = data.entities;
      out.objects.insert_or_assign(handle, Object(std::move(group)));
      return;
    }
    case 82: {
      Layout layout;
      layout.handle = handle;
      layout.owner = common.owner;
      // The body's only field read here is one handle, so a test's layout needs no plot settings,
      // just the handle of its block record.
      layout.block_record_handle = read_handle_ref(record);
      out.objects.insert_or_assign(handle, Object(std::move(layout)));
      return;
    }
    case 121: {
      const object_reader::DictionaryVarData data = object_reader::read_dictionary_var(record);
      DictionaryVar variable;
      variable.value = data.value;
      variable.handle = handle;
      variable.owner_handle = common.owner;
      out.objects.insert_or_assign(handle, Object(std::move(variable)));
      return;
    }
    case 126: {
      const object_reader::ScaleData data = object_reader::read_scale(record);
      Scale scale;
      scale.name = data.name;
      scale.paper_units = data.paper_units;
      scale.drawing_units = data.drawing_units;
      scale.handle = handle;
      out.objects.insert_or_assign(handle, Object(std::move(scale)));
      return;
    }
    // Other codes still leave a trace, a PlaceHolder with handle and owner, so a test can check
    // that the record reached the converter.
    default: {
      PlaceHolder placeholder;
      placeholder.handle = handle;
      placeholder.owner = common.owner;
      out.objects.insert_or_assign(handle, Object(std::move(placeholder)));
      return;
    }
  }
}

}  // namespace

void convert_for_tests(const korvidan::ObjectReader& reader, Handle handle, uint16_t raw_type,
                       korvidan::InternalTypeCode code, korvidan::ObjectRecordReader&& record,
                       korvidan::RecordChunkOutput& out, const korvidan::DwgBuildContext& context,
                       const korvidan::KeyedHashSet<uint16_t>& entity_classes, bool international_lighting) {
  // Stored before the conversion, so the value is kept even when this record is the one that
  // throws.
  g_last_lighting.store(international_lighting);
  // Codes 1 to 47 are entities except 42, the dictionary, which the two ranges leave out. A raw
  // type of 500 or more counts as an entity only if its class is listed: 500 goes to
  // convert_object when entity_classes lacks it.
  const bool entity = (code >= 1 && code <= 41) || (code >= 43 && code <= 47) ||
                      (raw_type >= 500 && entity_classes.contains(raw_type));
  if (entity)
    convert_entity(reader, code, record, out, context);
  else
    convert_object(reader, handle, code, record, out);
  // Thrown after the record has been converted, so `out` already holds it along with the earlier
  // ones of the chunk. The test for 0 keeps a record with a null handle from failing when no
  // failure is set.
  if (handle != 0 && handle == g_failing_handle.load()) throw korvidan::InternalFailure("conversion stopped");
}

}  // namespace orvane::testing
