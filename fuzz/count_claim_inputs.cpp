#include "fuzz/count_claim_inputs.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "testing/dwg_container_writer.h"
#include "testing/record_writer.h"

namespace orvane::fuzz {

namespace {

using korvidan::DwgVersion;
using orvane::testing::BitWriter;
using orvane::testing::ObjectsSectionWriter;
using orvane::testing::RecordWriter;

std::vector<uint8_t> zeros(std::size_t n) { return std::vector<uint8_t>(n, 0); }

// `n` bytes of a linear congruential sequence: no stretch of them repeats the bytes before it.
std::vector<uint8_t> bytes_that_do_not_repeat(std::size_t n) {
  std::vector<uint8_t> out(n);
  uint32_t x = 1;
  for (uint8_t& byte : out) {
    x = x * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(x >> 16);
  }
  return out;
}

RecordWriter object_record(DwgVersion version, uint64_t handle) {
  RecordWriter w(version);
  orvane::testing::ObjectCommonSpec common;
  common.handle = handle;
  write_object_common(w, common);
  return w;
}

// The shared flags after a table record's name, before R2007: B referenced, BS xref index, B xref
// dependent.
void write_entry_flags(BitWriter& d) {
  d.write_bit(false);
  d.write_bit_short(0);
  d.write_bit(false);
}

// The selector bytes of dwg_convert_record_fuzz for an AC1018 record of `type` (no class), then the
// record's bytes after its size prefix.
std::vector<uint8_t> convert_record_input(const RecordWriter& w, uint16_t type) {
  std::vector<uint8_t> input = {3, static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8), 0, 0, 0};
  const std::vector<uint8_t> body = w.body(type).first;
  input.insert(input.end(), body.begin(), body.end());
  return input;
}

}  // namespace

std::vector<uint8_t> block_headers_claiming_owned_handles(int records) {
  ObjectsSectionWriter objects;
  for (int i = 0; i < records; ++i) {
    const uint64_t handle = 0x40 + static_cast<uint64_t>(i);
    RecordWriter w = object_record(DwgVersion::AC1018, handle);
    BitWriter& d = w.data();
    w.text("B");
    write_entry_flags(d);
    for (int bit = 0; bit < 5; ++bit) d.write_bit(false);  // anonymous ... loaded
    d.write_bit_long(100000);                              // owned entities
    d.write_3bd(0, 0, 0);
    w.text("");
    d.write_raw_char(0);  // no inserts
    w.text("");
    d.write_bit_long(100000);  // preview bytes
    w.handle(5, 0);
    w.handle(3, 0x31);
    objects.add(handle, w.finish(49));
  }
  const auto section = [](std::string name, std::vector<uint8_t> bytes) {
    orvane::testing::PagedSection s;
    s.name = std::move(name);
    s.bytes = std::move(bytes);
    return s;
  };
  orvane::testing::PagedFileContents contents;
  contents.sections = {section("AcDb:Header", orvane::testing::framed_section(false, zeros(64), false)),
                       section("AcDb:Classes", orvane::testing::framed_section(true, zeros(8), false)),
                       section("AcDb:Handles", orvane::testing::handles_section(objects.offsets())),
                       section("AcDb:AcDbObjects", objects.bytes())};
  return orvane::testing::write_paged_file(contents).bytes;
}

namespace {

// An R2000 file of these objects, with zeroed header variables and the classes section given (none
// when it is empty).
std::vector<uint8_t> r2000_file(const ObjectsSectionWriter& objects, std::span<const uint8_t> classes = {}) {
  orvane::testing::LocatorFileContents contents;
  contents.header = orvane::testing::framed_section(false, zeros(64), false);
  contents.classes = orvane::testing::framed_section(true, classes.empty() ? zeros(4) : classes, false);
  contents.objects = objects.bytes();
  // The handle map gives file offsets: the objects section's place is known once it is laid out.
  const auto base = static_cast<int64_t>(orvane::testing::write_locator_file(contents).objects_offset);
  contents.handles = orvane::testing::handles_section(objects.offsets(), base);
  return orvane::testing::write_locator_file(contents).bytes;
}

}  // namespace

std::vector<uint8_t> handles_sharing_one_record(int handles, std::size_t graphic_bytes) {
  ObjectsSectionWriter objects;
  RecordWriter w(DwgVersion::AC1015);
  orvane::testing::EntityCommonSpec line;
  line.handle = 0x40;
  line.graphics = std::vector<uint8_t>(graphic_bytes, 0x5A);
  write_entity_common(w, line);
  const int64_t at = objects.add(line.handle, w.finish(19));
  for (int i = 1; i <= handles; ++i) objects.map(line.handle + static_cast<uint64_t>(i), at);
  return r2000_file(objects);
}

std::vector<uint8_t> constraint_group_nodes_naming_one_long_class(int nodes) {
  constexpr int16_t kClassNumber = 500;
  BitWriter classes;
  classes.write_bit_short(kClassNumber);
  classes.write_bit_short(0);  // proxy flags
  classes.write_variable_text("ObjectDBX Classes", DwgVersion::AC1015);
  classes.write_variable_text("AcDbAssoc2dConstraintGroup", DwgVersion::AC1015);
  classes.write_variable_text("ACDBASSOC2DCONSTRAINTGROUP", DwgVersion::AC1015);
  classes.write_bit(false);
  classes.write_bit_short(0x1F3);  // an object class

  ObjectsSectionWriter objects;
  RecordWriter w = object_record(DwgVersion::AC1015, 0x40);
  BitWriter& d = w.data();
  d.write_bit_short(1);  // the action header, version 1, with no flagged handles
  d.write_bit_long(0);
  w.handle(5, 0);
  w.handle(5, 0);
  for (int i = 0; i < 3; ++i) d.write_bit_long(0);
  d.write_bit_long(0);  // the group's own fields, no handles
  d.write_bit(false);
  for (int i = 0; i < 3; ++i) d.write_3bd(0, 0, 0);
  w.handle(5, 0);
  d.write_bit_long(0);
  d.write_bit_long(nodes + 1);  // node count
  d.write_bit_long(1);          // the first node, in place
  d.write_bit_long(0);
  d.write_bit(false);
  d.write_bit_long(1);  // one class name, as long as a text can be
  w.text(std::string(32767, 'N'));
  d.write_bit_long(nodes);
  for (int i = 0; i < nodes; ++i) {
    d.write_bit(false);
    d.write_bit_long(1);  // the class name
    d.write_bit_long(0);
  }
  for (int i = 0; i < nodes; ++i) {
    d.write_bit_long(0);  // the node header: id, status, no links
    d.write_raw_char(0);
    d.write_bit_long(0);
  }
  objects.add(0x40, w.finish(kClassNumber));
  return r2000_file(objects, classes.bytes());
}

std::vector<uint8_t> orphaned_dictionaries(int dictionaries) {
  ObjectsSectionWriter objects;
  for (int i = 0; i < dictionaries; ++i) {
    RecordWriter w(DwgVersion::AC1015);
    orvane::testing::ObjectCommonSpec common;
    common.handle = 0x100 + static_cast<uint64_t>(i);
    common.owner = 0x5;
    common.reactors = {0x5};
    write_object_common(w, common);
    w.data().write_bit_long(0);  // no entries
    w.data().write_bit_short(1);
    w.data().write_raw_char(0);
    objects.add(common.handle, w.finish(42));
  }
  return r2000_file(objects);
}

std::vector<uint8_t> handle_blocks_repeated(uint64_t blocks_per_page, int pages) {
  // A block of the largest size: its size field, 1,023 entries of (+1, +1) and its CRC.
  std::vector<uint8_t> block = {0x08, 0x00};
  block.resize(2048, 0x01);
  const uint16_t crc = orvane::testing::crc16(0xC0C1, block);
  block.push_back(static_cast<uint8_t>(crc >> 8));
  block.push_back(static_cast<uint8_t>(crc));
  const uint64_t page_size = blocks_per_page * block.size();
  orvane::testing::R2007Section handles;
  handles.name = "AcDb:Handles";
  handles.page_size = page_size;
  handles.bytes.reserve(page_size * static_cast<uint64_t>(pages));
  for (uint64_t i = 0; i < blocks_per_page * static_cast<uint64_t>(pages); ++i)
    handles.bytes.insert(handles.bytes.end(), block.begin(), block.end());
  // Every page starts with a whole block, so one stream serves them all.
  handles.compressed_stream = orvane::testing::ac21_repeat_stream(block, page_size);
  orvane::testing::R2007FileContents contents;
  contents.sections = {std::move(handles)};
  return orvane::testing::write_r2007_file(contents).bytes;
}

namespace {

// A section of a paged file cut into pages of 8 MB, each an AC18 stream in which every stretch that
// repeats the bytes `period` before it is one back-reference.
orvane::testing::PagedRawSection repeat_paged_section(std::string name, std::span<const uint8_t> section,
                                                      uint64_t period) {
  orvane::testing::PagedRawSection out;
  out.name = std::move(name);
  out.page_size = 8 << 20;
  out.size = section.size();
  for (uint64_t start = 0; start < section.size(); start += out.page_size) {
    const auto chunk = section.subspan(start, std::min<uint64_t>(out.page_size, section.size() - start));
    out.pages.push_back(orvane::testing::ac18_repeat_stream(chunk, period));
    out.start_offsets.push_back(start);
  }
  return out;
}

}  // namespace

std::vector<uint8_t> class_records_repeated(uint64_t records) {
  // The class data: the maximum class number, two bytes and a bit (35 bits), then the records. Eight
  // records take 39 bytes, so from byte 5 on the data repeats every 39 bytes: the first 16 records
  // are written, the rest copied.
  constexpr uint64_t kHeadBits = 35;
  constexpr uint64_t kRecordBits = 39;
  constexpr uint64_t kPeriod = 39;
  BitWriter head;
  head.write_bit_short(32767);
  head.write_raw_char(0);
  head.write_raw_char(0);
  head.write_bit(false);
  for (int i = 0; i < 16; ++i) {
    head.write_bit_short(500);
    head.write_bit_short(0);
    for (int text = 0; text < 3; ++text) head.write_variable_text("", DwgVersion::AC1018);
    head.write_bit(false);
    head.write_bit_short(0);
    for (int value = 0; value < 5; ++value) head.write_bit_long(0);
  }
  const std::vector<uint8_t> written = head.bytes();
  std::vector<uint8_t> data(static_cast<std::size_t>((kHeadBits + kRecordBits * records + 7) / 8));
  const std::size_t whole = (kHeadBits + 16 * kRecordBits) / 8;
  std::copy_n(written.begin(), std::min(whole, data.size()), data.begin());
  for (std::size_t i = whole; i < data.size(); ++i) data[i] = data[i - kPeriod];
  const std::vector<uint8_t> section = orvane::testing::framed_section(true, data, false);
  return orvane::testing::write_paged_file("AC1018", 30,
                                           {repeat_paged_section("AcDb:Classes", section, kPeriod)})
      .bytes;
}

void write_view_rep_of_repeated_edges(RecordWriter& w, uint32_t edges) {
  BitWriter& d = w.data();
  for (int i = 0; i < 5; ++i) d.write_bit_long(0);
  w.text("");
  d.write_bit_long(0);
  d.write_bit_long(0);
  w.text("");
  d.write_bit_long_long(0);
  d.write_bit(false);
  d.write_bit_long(0);
  d.write_bit_long_long(0);
  d.write_bit_long(0);  // the GUID
  d.write_bit_short(0);
  d.write_bit_short(0);
  for (int i = 0; i < 8; ++i) d.write_raw_char(0);
  d.write_raw_char(0);  // the kind
  for (int i = 0; i < 16; ++i) d.write_bit_double(0);
  d.write_bit_long(0);
  d.write_bit_long_long(0);
  d.write_bit_long(0);
  d.write_bit_long(0);
  d.write_bit_long(static_cast<int32_t>(edges));
  for (uint32_t i = 0; i < edges; ++i) d.write_bits(0b1010'1010'0100, 12);
  for (int i = 0; i < 7; ++i) w.handle(5, 0);
  d.write_raw_double(0);
  d.write_raw_double(0);
  d.write_bit_double(0);
  w.handle(5, 0);
  d.write_bit(false);
  d.write_bit_short(0);
  w.handle(5, 0);
  w.handle(5, 0);
  d.write_bit_long(0);  // no named handle lists
  d.write_bit_long(0);  // no reference
  d.write_bit(false);
  w.handle(5, 0);
  d.write_bit_long(0);
  d.write_bit_long(0);
  d.write_bit_long_long(0);
  d.write_bit_long(0);
  d.write_bit_long(0);
  d.write_bit_long_long(0);
  d.write_bit(false);  // no extra part
  w.handle(5, 0);
}

std::vector<uint8_t> view_rep_of_repeated_edges(uint32_t edges, std::size_t padding) {
  constexpr int16_t kClassNumber = 500;
  constexpr DwgVersion kVersion = DwgVersion::AC1018;
  BitWriter classes;
  classes.write_bit_short(kClassNumber);  // the highest class number
  classes.write_raw_char(0);
  classes.write_raw_char(0);
  classes.write_bit(false);
  classes.write_bit_short(kClassNumber);
  classes.write_bit_short(0);  // proxy flags
  classes.write_variable_text("ObjectDBX Classes", kVersion);
  classes.write_variable_text("AcDbViewRep", kVersion);
  classes.write_variable_text("ACDBVIEWREP", kVersion);
  classes.write_bit(false);
  classes.write_bit_short(0x1F3);  // an object class
  for (int i = 0; i < 5; ++i) classes.write_bit_long(0);

  ObjectsSectionWriter objects;
  RecordWriter w = object_record(kVersion, 0x40);
  write_view_rep_of_repeated_edges(w, edges);
  objects.add(0x40, w.finish(kClassNumber));

  std::vector<uint8_t> filler = bytes_that_do_not_repeat(padding);
  orvane::testing::PagedRawSection stored;  // kept as it is
  stored.name = "AcDb:RevHistory";
  stored.compressed = false;
  stored.size = filler.size();
  stored.pages.push_back(std::move(filler));
  stored.start_offsets.push_back(0);
  stored.page_size = static_cast<uint32_t>(std::max<std::size_t>(padding, 1));

  const std::vector<uint8_t> header = orvane::testing::framed_section(false, zeros(64), false);
  const std::vector<uint8_t> class_section = orvane::testing::framed_section(true, classes.bytes(), false);
  const std::vector<uint8_t> handles = orvane::testing::handles_section(objects.offsets());
  return orvane::testing::write_paged_file(
             "AC1018", 30,
             {repeat_paged_section("AcDb:Header", header, 1),
              repeat_paged_section("AcDb:Classes", class_section, 1),
              repeat_paged_section("AcDb:Handles", handles, 1),
              repeat_paged_section("AcDb:AcDbObjects", objects.bytes(), 3), stored})
      .bytes;
}

std::vector<uint8_t> lwpolyline_of_repeated_vertices(uint32_t vertices, uint64_t page_size) {
  constexpr uint16_t kLwPolyline = 77;
  RecordWriter w = orvane::testing::entity_writer(DwgVersion::AC1021);
  BitWriter& d = w.data();
  d.write_bit_short(0);  // flags: no widths, bulges or ids
  d.write_bit_long(static_cast<int32_t>(vertices));
  d.write_raw_double(0);
  d.write_raw_double(0);
  // Every later vertex is two DDs equal to their default, the vertex before: 00 00.
  const uint64_t bits = 4 * (uint64_t{vertices} - 1);
  for (uint64_t done = 0; done < bits; done += 64)
    d.write_bits(0, static_cast<unsigned>(std::min<uint64_t>(64, bits - done)));
  ObjectsSectionWriter objects;
  objects.add(0x100, w.finish(kLwPolyline));
  orvane::testing::R2007Section handles;
  handles.name = "AcDb:Handles";
  handles.bytes = orvane::testing::handles_section(objects.offsets());
  orvane::testing::R2007Section records;
  records.name = "AcDb:AcDbObjects";
  records.bytes = objects.bytes();
  records.form = orvane::testing::Ac21PageForm::Compressed;
  records.page_size = page_size;
  orvane::testing::R2007FileContents contents;
  contents.sections = {std::move(handles), std::move(records)};
  return orvane::testing::write_r2007_file(contents).bytes;
}

std::vector<uint8_t> line_records_repeated(uint32_t records) {
  constexpr uint16_t kLine = 19;
  RecordWriter w = orvane::testing::entity_writer(DwgVersion::AC1021);
  BitWriter& d = w.data();
  d.write_bit(true);  // z is zero
  d.write_raw_double(0);
  d.write_bit_double_with_default(1, 0);
  d.write_raw_double(0);
  d.write_bit_double_with_default(1, 0);
  d.write_bit(true);  // thickness 0
  d.write_bit(true);  // extrusion (0, 0, 1)
  const std::vector<uint8_t> record = w.finish(kLine);
  ObjectsSectionWriter objects;
  for (uint32_t i = 0; i < records; ++i) objects.add(0x100 + uint64_t{i}, record);
  orvane::testing::R2007Section handles;
  handles.name = "AcDb:Handles";
  handles.bytes = orvane::testing::handles_section(objects.offsets());
  handles.form = orvane::testing::Ac21PageForm::Compressed;
  handles.page_size = handles.bytes.size();
  orvane::testing::R2007Section lines;
  lines.name = "AcDb:AcDbObjects";
  lines.bytes = objects.bytes();
  lines.form = orvane::testing::Ac21PageForm::Compressed;
  lines.page_size = lines.bytes.size();
  orvane::testing::R2007FileContents contents;
  contents.sections = {std::move(handles), std::move(lines)};
  return orvane::testing::write_r2007_file(contents).bytes;
}

namespace {

// The six sections a read extracts, each of 64 bytes, in compact maps, each listing after its own page
// `aliases` page ids that the page map puts on one page of `page`'s bytes.
orvane::testing::R2007FileContents sections_listing_one_page(const std::vector<uint8_t>& page,
                                                             uint64_t aliases) {
  orvane::testing::R2007FileContents contents;
  contents.compact_maps = true;
  contents.aliased_page =
      orvane::testing::R2007AliasedPage{orvane::testing::ac21_compressed_stream(page), page.size(), aliases};
  for (const char* name : {"AcDb:Header", "AcDb:Classes", "AcDb:Handles", "AcDb:AcDbObjects",
                           "AcDb:AcDsPrototype_1b", "AcDb:SummaryInfo"}) {
    orvane::testing::R2007Section section;
    section.name = name;
    section.bytes = zeros(64);
    contents.sections.push_back(std::move(section));
  }
  return contents;
}

}  // namespace

std::vector<uint8_t> pages_listed_past_section_ends(uint64_t aliases) {
  constexpr uint64_t kPageSize = uint64_t{1} << 20;
  // The shared page: 1,250 bytes that do not repeat, then zeros to the page's size.
  std::vector<uint8_t> page = bytes_that_do_not_repeat(1250);
  page.resize(kPageSize, 0);
  return orvane::testing::write_r2007_file(sections_listing_one_page(page, aliases)).bytes;
}

std::vector<uint8_t> long_section_name_listing_many_pages(std::size_t name_chars, uint64_t aliases) {
  constexpr uint64_t kPageSize = 1024;
  orvane::testing::R2007FileContents contents = sections_listing_one_page(zeros(kPageSize), aliases);
  orvane::testing::R2007Section named;
  named.name = "AcDb:" + std::string(name_chars, 'N');
  named.bytes = zeros(64);
  contents.sections.push_back(std::move(named));
  return orvane::testing::write_r2007_file(contents).bytes;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> records_claiming_long_lists() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
  const auto add = [&out](const char* name, uint16_t type, const std::function<void(RecordWriter&)>& body) {
    RecordWriter w = object_record(DwgVersion::AC1018, 0x200);
    body(w);
    out.emplace_back(name, convert_record_input(w, type));
  };
  add("group_100000_entities", 72, [](RecordWriter& w) {
    w.text("");
    w.data().write_bit_short(1);
    w.data().write_bit_short(1);
    w.data().write_bit_long(100000);
    w.handle(5, 0x41);
  });
  add("sortentstable_100000_entries", 127, [](RecordWriter& w) {
    w.data().write_bit_long(100000);
    w.data().write_handle_reference(0, 0x31);
    w.handle(4, 0x1F);
    w.handle(4, 0x41);
  });
  add("spatial_filter_32767_points", 134, [](RecordWriter& w) {
    w.data().write_bit_short(32767);
    w.data().write_2rd(1, 2);
  });
  add("mlinestyle_255_elements", 73, [](RecordWriter& w) {
    w.text("S");
    w.text("");
    w.data().write_bit_short(0);
    w.data().write_bit_short(7);
    w.data().write_bit_double(0);
    w.data().write_bit_double(0);
    w.data().write_raw_char(255);
  });
  // One column whose custom items claim 30,000 where the record holds bits for a tenth of them
  // (6,000 zero BL; an item takes three at the fewest): the list ends where the record does. A
  // record that held them all would be read whole, each item kept at a few hundred bytes.
  add("tablecontent_30000_custom_items", 105, [](RecordWriter& w) {
    BitWriter& d = w.data();
    w.text("");
    w.text("");
    d.write_bit_long(1);
    w.text("");
    d.write_bit_long(0);
    d.write_bit_long(30000);
    for (int i = 0; i < 2 * 3000; ++i) d.write_bit_long(0);
  });
  // A diffuse map whose procedural texture is a list of 30,000 entries of two bits' name and two
  // bits' texture class each.
  add("material_30000_texture_entries", 141, [](RecordWriter& w) {
    BitWriter& d = w.data();
    w.text("M");
    w.text("");
    for (int color = 0; color < 2; ++color) {
      d.write_raw_char(0);
      d.write_bit_double(1);
    }
    d.write_bit_double(1);
    for (int i = 0; i < 3; ++i) d.write_raw_char(0);
    for (int i = 0; i < 16; ++i) d.write_bit_double(0);
    d.write_raw_char(2);  // a procedural texture
    d.write_bit_short(2);
    d.write_bit_short(6);
    d.write_bit_short(30000);
    for (int i = 0; i < 30000; ++i) {
      w.text("");
      d.write_bit_short(256);
    }
  });
  return out;
}

}  // namespace orvane::fuzz
