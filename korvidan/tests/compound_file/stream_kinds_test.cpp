// The kind rule and the module table of the compound-file reader, and the writer's encoders: VBA
// projects and property sets in compound files built in memory and written by the library.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/compound_file/compound_file.h"
#include "korvidan/support/unicode_case.h"
#include "korvidan/tests/compound_file/compound_test_support.h"

namespace korvidan {
namespace stream_kinds_test {

using namespace compound_file_testing;
using Bytes = std::vector<uint8_t>;
using ole_props::PropertySet;
using ole_props::PropertyValue;

// Builds dir streams, module streams and property sets, puts them into compound files, and checks
// which decoded kind each stream gets when the library reads the file. The helpers make the stream
// contents, sample_file and vba_file arrange them in storages, and the tests look at the variant
// in a stream's content: a decoded type, or RawStream where the bytes are kept as they are.
// Several tests then write the file again and compare bytes or decoded trees. The helpers lean on
// each other's numbers: the names and offsets in a dir stream have to fit the module streams
// stored beside it.
void add_dir_record(Bytes& out, uint16_t id, const Bytes& data) {
  // Record 9 is the exception to "size, then that many bytes": its size field leaves out the last
  // two bytes of the data. The six bytes passed in project_dir are written after a size of 4.
  const uint32_t size = static_cast<uint32_t>(id == 9 ? data.size() - 2 : data.size());
  out.push_back(static_cast<uint8_t>(id));
  out.push_back(static_cast<uint8_t>(id >> 8));
  // The size goes out as four bytes, lowest first, so a size of 7 becomes 07 00 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(size >> (8 * i)));
  out.insert(out.end(), data.begin(), data.end());
}

Bytes text(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

// A project of two modules: Module1 stored uncompressed after a 4-byte cache, Module2 compressed by
// hand ("abcabcabcabc": three literals, then a copy of 9 from offset 3) with no cache.
Bytes project_dir() {
  // The order matters to the tests: the record with id 4 is the third one, and
  // ChangesAreWrittenAndReadBack reaches it as records[2]. A record added before it would shift
  // that index.
  Bytes d;
  add_dir_record(d, 1, {3, 0, 0, 0});
  add_dir_record(d, 3, {0xE4, 0x04});  // 1252
  // The explicit length of 8 keeps the trailing NUL in the record; built from the literal alone,
  // the string would stop at the NUL and hold 7 characters.
  add_dir_record(d, 4, text(std::string("Project\0", 8)));
  add_dir_record(d, 9, {1, 0, 0, 0, 2, 0});
  add_dir_record(d, 15, {2, 0});
  add_dir_record(d, 25, text("Module1"));
  add_dir_record(d, 26, text("Module1"));
  // The offset has to equal the length of the cache that module1_bytes puts before the compressed
  // source. Module2 has no such record, which is how ModuleTable checks the offset a module starts
  // with.
  add_dir_record(d, 49, {4, 0, 0, 0});
  add_dir_record(d, 43, {});
  add_dir_record(d, 25, text("Module2"));
  // Lower case here, while sample_file stores the stream as "MOD2", so the module is found only if
  // the two names are compared ignoring case.
  add_dir_record(d, 50, {'m', 0, 'o', 0, 'd', 0, '2', 0});  // the stream name, Unicode part only
  add_dir_record(d, 43, {});
  add_dir_record(d, 16, {});
  return ovba_store_uncompressed(d);
}

const Bytes kModule1Source = text("Attribute VB_Name = \"Module1\"\r\nSub Hello()\r\nEnd Sub\r\n");
// After the signature byte 01 comes the chunk header 0xB005, whose low 12 bits give the chunk size
// less 3: 5 + 3 = 8 bytes, header included. In the flag byte 08 only bit 3 is set, so three
// literals come before one copy token. That token is 0x2006: the top 4 bits give offset 2 + 1 = 3,
// the low 12 bits length 6 + 3 = 9, and 3 + 9 makes the 12 characters.
const Bytes kModule2Compressed = {0x01, 0x05, 0xB0, 0x08, 'a', 'b', 'c', 0x06, 0x20};

Bytes module1_bytes() {
  // These four bytes come back as cache_pieces. They are followed at once by the compressed
  // container, so changing their number means changing the text offset in project_dir too.
  Bytes b = {0xAA, 0xBB, 0xCC, 0xDD};
  const Bytes stored = ovba_store_uncompressed(kModule1Source);
  b.insert(b.end(), stored.begin(), stored.end());
  return b;
}

PropertyValue lpstr(std::string s) {
  // Both code page arguments are 1252, the same value that property 1 holds in the two sets built
  // below.
  return {PropertyValue::CodePageString{std::move(s), "", {}, 1252, 1252}};
}

Bytes summary_information() {
  PropertySet set;
  set.system_identifier = 0x00020006;
  ole_props::PropertySection s;
  s.fmtid = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10, 0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
  // Nearly every entry uses a different value kind, so one round trip passes through many of the
  // property encoders. The tests index this list by position, not by id: id 3 is left out, so from
  // id 4 on the index is the id less 2, and props[14] is the string with id 16.
  s.properties = {
      {1, {PropertyValue::I2{1252}}},
      {2, lpstr("Site plan")},
      {4, lpstr("J. Example")},
      {5, {PropertyValue::I8{-5}}},
      {6, {PropertyValue::UI2{7}}},
      {7, {PropertyValue::UI4{8}}},
      {8, {PropertyValue::UI8{9}}},
      {9, {PropertyValue::R4{0.5f}}},
      {10, {PropertyValue::R8{0.25}}},
      {11, {PropertyValue::Bool{true}}},
      {12, {PropertyValue::FileTime{0x01DA000000000000ull}}},
      {13, {PropertyValue::Clsid{{1, 2, 3}}}},
      {14, {PropertyValue::Blob{split_into_pieces(Bytes{1, 2, 3})}}},
      {15, {PropertyValue::ClipboardData{-1, split_into_pieces(Bytes{4, 5})}}},
      {16, {PropertyValue::UnicodeString{"\xE6\x97\xA5"}}},
      {17, {PropertyValue::I4{-1}}},
      {18, {PropertyValue::Empty{}}},
      {19, {PropertyValue::Null{}}},
  };
  set.sections.push_back(s);
  return ole_props::write_property_set(set);
}

Bytes document_summary_information() {
  PropertySet set;
  ole_props::PropertySection s;
  s.fmtid[0] = 0x05;
  PropertyValue::Dictionary names;
  // The dictionary gives a name to property 2, the "Reviewer" string below. It is stored as
  // property 0 of the same section, which is why the test finds it at properties[0].
  names.entries.push_back({2, "Checked by", "", {}});
  s.properties = {
      {0, {names}},
      {1, {PropertyValue::I2{1252}}},
      {2, lpstr("Reviewer")},
      {13, {PropertyValue::Vector{30, {lpstr("Model"), lpstr("Layout1")}}}},
  };
  set.sections.push_back(s);
  return ole_props::write_property_set(set);
}

// Children in the order a read gives them (shorter names first), so that the file written from
// what was read can equal the first one.
CompoundFile sample_file() {
  // Names of 3, 4, 7 and 12 characters, in that order. A child added out of order could come back
  // in another place, and the comparison of whole files would then fail although no value was
  // lost.
  CompoundStorage vba{"VBA", {}};
  vba.children.push_back(stream_node("dir", project_dir()));
  vba.children.push_back(stream_node("MOD2", kModule2Compressed));
  vba.children.push_back(stream_node("Module1", module1_bytes()));
  vba.children.push_back(stream_node("_VBA_PROJECT", {0xCC, 0x61, 0xFF, 0xFF}));
  CompoundStorage root{"Root Entry", {}};
  root.children.push_back(CompoundNode{vba});
  root.children.push_back(stream_node("\x05SummaryInformation", summary_information()));
  // The literal is split because D is a hexadecimal digit: in one piece, the escape would take it
  // in as "\x05D". "\x05SummaryInformation" needs no split, as S is not such a digit.
  root.children.push_back(
      stream_node("\x05"
                  "DocumentSummaryInformation",
                  document_summary_information()));
  CompoundFile file;
  file.leading_pieces = split_into_pieces(Bytes{1, 2, 3});
  file.contents = CompoundContents{root};
  return file;
}

// For names known to be present as streams: the result of the lookup is used without a check, and
// std::get throws if the child is a storage. The reference points into the storage, so the parsed
// file has to stay alive while it is used.
const CompoundStream& stream_of(const CompoundStorage& storage, std::string_view name) {
  return std::get<CompoundStream>(child(storage, name)->value);
}

// Reads contents without checking it, so each test first asserts contents.has_value().
const CompoundStorage& vba_of(const CompoundFile& file) {
  return std::get<CompoundStorage>(child(file.contents->root, "VBA")->value);
}

TEST(StreamKinds, ProjectAndPropertiesDecodeAndWriteBack) {
  const Bytes written = sample_file().to_bytes();
  const CompoundFile read = CompoundFile::parse(written);
  ASSERT_TRUE(read.contents.has_value());
  const CompoundStorage& vba = vba_of(read);

  const auto* dir = std::get_if<VbaDirStream>(&stream_of(vba, "dir").content);
  ASSERT_NE(dir, nullptr);
  // Besides the decoded records, the stream keeps the compressed bytes it was read from, and they
  // must equal what was stored.
  EXPECT_EQ(join_chunks(dir->compressed_pieces), project_dir());
  const auto* module1 = std::get_if<VbaModuleStream>(&stream_of(vba, "Module1").content);
  ASSERT_NE(module1, nullptr);
  EXPECT_EQ(module1->source, std::string(kModule1Source.begin(), kModule1Source.end()));
  EXPECT_EQ(join_chunks(module1->cache_pieces), (Bytes{0xAA, 0xBB, 0xCC, 0xDD}));
  const auto* module2 = std::get_if<VbaModuleStream>(&stream_of(vba, "MOD2").content);
  ASSERT_NE(module2, nullptr) << "stream names match the dir records ignoring ASCII case";
  EXPECT_EQ(module2->source, "abcabcabcabc");
  // No dir record names this stream, so it stays raw although it lies in the VBA storage among
  // decoded modules.
  EXPECT_TRUE(std::holds_alternative<RawStream>(stream_of(vba, "_VBA_PROJECT").content));

  const auto* summary =
      std::get_if<PropertySet>(&stream_of(read.contents->root, "\x05SummaryInformation").content);
  ASSERT_NE(summary, nullptr);
  ASSERT_EQ(summary->sections.size(), 1u);
  const auto& props = summary->sections[0].properties;
  ASSERT_EQ(props.size(), 18u);
  EXPECT_EQ(std::get<PropertyValue::CodePageString>(props[1].value.kind).text, "Site plan");
  EXPECT_EQ(std::get<PropertyValue::CodePageString>(props[2].value.kind).text, "J. Example");
  EXPECT_EQ(std::get<PropertyValue::UnicodeString>(props[14].value.kind).text, "\xE6\x97\xA5");
  const auto* document = std::get_if<PropertySet>(&stream_of(read.contents->root,
                                                             "\x05"
                                                             "DocumentSummaryInformation")
                                                       .content);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(
      std::get<PropertyValue::Dictionary>(document->sections[0].properties[0].value.kind).entries[0].name,
      "Checked by");
  EXPECT_EQ(std::get<PropertyValue::Vector>(document->sections[0].properties[3].value.kind).elements.size(),
            2u);

  // Compares the whole file, so a change in the order of children or in the encoding of a single
  // property shows up here even if the checks above pass.
  EXPECT_EQ(read.to_bytes(), written) << "nothing changed: the same bytes";
}

TEST(StreamKinds, ChangesAreWrittenAndReadBack) {
  CompoundFile file = CompoundFile::parse(sample_file().to_bytes());
  ASSERT_TRUE(file.contents.has_value());
  CompoundStorage& root = file.contents->root;
  // Makes three edits to the decoded tree: the project name and the source of Module1 inside the
  // VBA storage, and one string in a property set directly under the root. MOD2 is left alone, to
  // show that edits beside it do not disturb it.
  for (CompoundNode& node : root.children) {
    if (auto* vba = std::get_if<CompoundStorage>(&node.value)) {
      for (CompoundNode& inner : vba->children) {
        // std::get throws if this child is a storage; sample_file puts nothing but streams into
        // VBA.
        auto& s = std::get<CompoundStream>(inner.value);
        if (auto* dir = std::get_if<VbaDirStream>(&s.content)) {
          std::get<VbaDirValue::Text>(dir->records[2].value.kind).text = "Renamed";
        }
        if (auto* module = std::get_if<VbaModuleStream>(&s.content); module && s.name == "Module1") {
          module->source = "Sub Changed()\r\nEnd Sub\r\n";
        }
      }
    }
    // The VBA storage handled above gives null here and is skipped; what remains are the streams
    // directly under the root.
    auto* s = std::get_if<CompoundStream>(&node.value);
    if (s == nullptr) continue;
    if (auto* set = std::get_if<PropertySet>(&s->content); set && s->name == "\x05SummaryInformation") {
      // Index 1 is the property with id 2, "Site plan" before the edit. The new text is longer, so
      // the section cannot be written back at its old size.
      std::get<PropertyValue::CodePageString>(set->sections[0].properties[1].value.kind).text =
          "Renamed plan";
    }
  }
  // The checks below run on a second parse, not on the edited objects, so they pass only if each
  // edit reached the written bytes.
  const CompoundFile again = CompoundFile::parse(file.to_bytes());
  ASSERT_TRUE(again.contents.has_value());
  const CompoundStorage& vba = vba_of(again);
  const auto& dir = std::get<VbaDirStream>(stream_of(vba, "dir").content);
  EXPECT_EQ(std::get<VbaDirValue::Text>(dir.records[2].value.kind).text, "Renamed");
  EXPECT_EQ(std::get<VbaModuleStream>(stream_of(vba, "Module1").content).source,
            "Sub Changed()\r\nEnd Sub\r\n");
  EXPECT_EQ(std::get<VbaModuleStream>(stream_of(vba, "MOD2").content).source, "abcabcabcabc");
  const auto& summary =
      std::get<PropertySet>(stream_of(again.contents->root, "\x05SummaryInformation").content);
  EXPECT_EQ(std::get<PropertyValue::CodePageString>(summary.sections[0].properties[1].value.kind).text,
            "Renamed plan");
}

TEST(StreamKinds, TheKindRule) {
  // Starts with FE FF, as a property set does, but under a name that begins with 02 instead of 05.
  // It must stay raw, and its 64 bytes must come back unchanged.
  Bytes presentation = {0xFE, 0xFF, 0xFF, 0xFF, 8, 0, 0, 0};
  presentation.resize(64, 0);
  CompoundStorage vba{"vba", {}};
  vba.children.push_back(stream_node("DIR", project_dir()));
  // Its three bytes differ from those of "DIR", yet the test expects both streams to hold the same
  // decoded value.
  vba.children.push_back(stream_node("dir", Bytes{0x01, 0x00, 0x00}));  // a second dir stream
  CompoundStorage root{"Root Entry", {}};
  root.children.push_back(CompoundNode{vba});
  root.children.push_back(stream_node("Dir", project_dir()));        // outside any VBA storage
  // The "Dir" stream beside it lists a Module1 and is itself decoded, but the root is not a VBA
  // storage, so that listing must not turn this stream into a module.
  root.children.push_back(stream_node("Module1", module1_bytes()));  // no module table here
  // The name has the leading 05 and the bytes begin with FE FF, but three bytes are too few for a
  // property set, so the stream falls back to raw. "PropsWithoutMark" is the opposite case: a
  // complete set under a name without the mark.
  root.children.push_back(stream_node("\x05Junk", {0xFE, 0xFF, 0x00}));
  root.children.push_back(stream_node("\x02OlePres000", presentation));
  root.children.push_back(stream_node("PropsWithoutMark", summary_information()));
  CompoundFile file;
  file.contents = CompoundContents{root};
  const Bytes written = file.to_bytes();
  const CompoundFile read = CompoundFile::parse(written);
  ASSERT_TRUE(read.contents.has_value());
  const CompoundStorage& r = read.contents->root;

  const CompoundStorage& lower_vba = std::get<CompoundStorage>(child(r, "vba")->value);
  const auto& first = std::get<VbaDirStream>(stream_of(lower_vba, "DIR").content);
  EXPECT_EQ(std::get<VbaDirStream>(stream_of(lower_vba, "dir").content), first)
      << "a second dir stream in the storage holds the first one's decoded stream";
  EXPECT_TRUE(std::holds_alternative<VbaDirStream>(stream_of(r, "Dir").content));
  EXPECT_TRUE(std::holds_alternative<RawStream>(stream_of(r, "Module1").content));
  EXPECT_TRUE(std::holds_alternative<RawStream>(stream_of(r, "\x05Junk").content));
  EXPECT_TRUE(std::holds_alternative<RawStream>(stream_of(r, "\x02OlePres000").content))
      << "a presentation stream that begins FE FF is kept as its bytes";
  EXPECT_TRUE(std::holds_alternative<RawStream>(stream_of(r, "PropsWithoutMark").content));
  EXPECT_EQ(stream_bytes(*child(r, "\x02OlePres000")), presentation);
}

// A project whose dir stream lists the given modules (name, stream name, text offset) and carries
// `constants` in a PROJECTCONSTANTS record, stored uncompressed.
Bytes dir_listing(const std::vector<VbaModuleInfo>& modules, std::size_t constants = 0) {
  // The code page of the modules passed in is not written per module; it comes from record 3,
  // where E4 04 is 0x04E4 = 1252. Callers therefore give 1252 in each VbaModuleInfo.
  Bytes d;
  add_dir_record(d, 3, {0xE4, 0x04});
  // With the default of 0 the record is left out altogether, not written empty.
  if (constants > 0) add_dir_record(d, 12, Bytes(constants, 'c'));
  for (const VbaModuleInfo& m : modules) {
    add_dir_record(d, 25, text(m.name));
    add_dir_record(d, 26, text(m.stream_name));
    // Only the low byte of the offset is written, so it has to be below 256; the callers pass 0 or
    // 1.
    add_dir_record(d, 49, {static_cast<uint8_t>(m.text_offset), 0, 0, 0});
    add_dir_record(d, 43, {});
  }
  add_dir_record(d, 16, {});
  return ovba_store_uncompressed(d);
}

// The library's own file of one storage "VBA" holding the dir stream and the given streams.
Bytes vba_file(const Bytes& dir, std::vector<CompoundNode> streams) {
  CompoundStorage vba{"VBA", {}};
  vba.children.push_back(stream_node("dir", dir));
  for (CompoundNode& node : streams) vba.children.push_back(std::move(node));
  CompoundContents contents;
  contents.root.name = "Root Entry";
  contents.root.children.push_back(CompoundNode{std::move(vba)});
  return write_compound_file(contents);
}

TEST(StreamKinds, ADirStreamTakesItsBytesOnceFromTheFile) {
  // The dir stream is most of this 848 KB file; held once it fits, held twice it would not.
  const Bytes file = vba_file(dir_listing({{"Module1", "Module1", 0, 1252}}, 858'400),
                              {stream_node("Module1", ovba_store_uncompressed(text("Sub A()")))});
  // Pins the proportions the test depends on: 848 * 1024 is 868,352 bytes, of which the constants
  // take 858,400, leaving 9,952 for everything else. If the writer's layout changes, this fails
  // first, and the record length has to be chosen anew.
  ASSERT_EQ(file.size(), 848u * 1024);
  const CompoundFile read = CompoundFile::parse(file);
  ASSERT_TRUE(read.contents.has_value());
  const CompoundStorage& vba = vba_of(read);
  EXPECT_TRUE(std::holds_alternative<VbaDirStream>(stream_of(vba, "dir").content));
  EXPECT_EQ(std::get<VbaModuleStream>(stream_of(vba, "Module1").content).source, "Sub A()");
  EXPECT_EQ(read.to_bytes(), file);
}

TEST(StreamKinds, EveryStreamOfALargeProjectFindsItsModule) {
  // 20,000 modules whose streams the directory names in upper case, and a stream name that two
  // modules share: the first in table order decodes it (the second's offset would cut its source).
  constexpr int kModules = 20'000;
  std::vector<VbaModuleInfo> modules;
  std::vector<CompoundNode> streams;
  for (int i = 0; i < kModules; ++i) {
    const std::string name = "Module" + std::to_string(i);
    modules.push_back({name, name, 0, 1252});
    // Each module's source is its own name, so a stream matched to the wrong module can be told
    // from its text.
    streams.push_back(stream_node("MODULE" + std::to_string(i), ovba_store_uncompressed(text(name))));
  }
  modules.push_back({"Shared", "Shared", 0, 1252});
  modules.push_back({"Second", "SHARED", 1, 1252});
  streams.push_back(stream_node("shared", ovba_store_uncompressed(text("first"))));
  const CompoundFile read = CompoundFile::parse(vba_file(dir_listing(modules), std::move(streams)));
  ASSERT_TRUE(read.contents.has_value());
  const CompoundStorage& vba = vba_of(read);
  // The 20,000 numbered streams, "shared" and the dir stream.
  ASSERT_EQ(vba.children.size(), kModules + 2u);
  int decoded = 0;
  for (const CompoundNode& node : vba.children) {
    const auto& stream = std::get<CompoundStream>(node.value);
    const auto* module = std::get_if<VbaModuleStream>(&stream.content);
    // The source "Module7" in upper case equals the stream name "MODULE7". The dir stream is no
    // module, and "shared" holds "first", so neither is counted and the total must be exactly
    // kModules.
    if (module != nullptr && unicode_upper(module->source) == stream.name) ++decoded;
  }
  EXPECT_EQ(decoded, kModules) << "each MODULEn stream holds the source of its module";
  EXPECT_EQ(std::get<VbaModuleStream>(stream_of(vba, "shared").content).source, "first");
}

TEST(StreamKinds, WhatTheModulesOfOneFileDecodeToIsBounded) {
  // 300 modules of 13 bytes that each decode to 8 KiB of spaces: the first ones decode, and once
  // the file's budget for decoded text is spent the others keep their bytes.
  const Bytes spaces = {0x01, 0x03, 0xB0, 0x02, ' ', 0xFF, 0x0F, 0x03, 0xB0, 0x02, ' ', 0xFF, 0x0F};
  std::vector<VbaModuleInfo> modules;
  std::vector<CompoundNode> streams;
  // Starting at 100 gives all names the same length, so M100 comes first and M399 last in the
  // directory as well as in the table. Decoded in full, the 300 modules would make 300 * 8,192 =
  // 2,457,600 bytes.
  for (int i = 100; i < 400; ++i) {
    const std::string name = "M" + std::to_string(i);
    modules.push_back({name, name, 0, 1252});
    streams.push_back(stream_node(name, spaces));
  }
  const Bytes file = vba_file(dir_listing(modules), std::move(streams));
  const CompoundFile read = CompoundFile::parse(file);
  ASSERT_TRUE(read.contents.has_value());
  const CompoundStorage& vba = vba_of(read);
  ASSERT_EQ(vba.children.size(), 301u);
  EXPECT_TRUE(std::holds_alternative<VbaDirStream>(stream_of(vba, "dir").content));
  const auto* first = std::get_if<VbaModuleStream>(&stream_of(vba, "M100").content);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->source, std::string(8192, ' '));
  uint64_t decoded = 0;
  for (const CompoundNode& node : vba.children) {
    const auto& stream = std::get<CompoundStream>(node.value);
    if (const auto* module = std::get_if<VbaModuleStream>(&stream.content)) {
      // source_as_read counts too, so text held a second time is charged against the same bound.
      decoded += module->source.size() + module->source_as_read.size();
    } else if (stream.name != "dir") {
      EXPECT_EQ(stream_bytes(node), spaces) << stream.name;
    }
  }
  // The bound is 1 MiB plus 16 times the file size, so it grows with the input. The check on M399
  // below completes it: the last module must really have been left raw.
  EXPECT_LE(decoded, (uint64_t{1} << 20) + 16 * file.size());
  EXPECT_EQ(stream_bytes(*child(vba, "M399")), spaces);
  EXPECT_EQ(read.to_bytes(), file) << "what stays raw is written back as read";
}

TEST(StreamKinds, ModuleTable) {
  // Goes from the dir stream straight to the table without a compound file, so a failure here
  // points to the dir decoder or the table and not to the container.
  const std::optional<VbaDirStream> dir = decode_vba_dir(project_dir());
  ASSERT_TRUE(dir.has_value());
  const std::vector<VbaModuleInfo> modules = build_vba_module_table(*dir);
  ASSERT_EQ(modules.size(), 2u);
  EXPECT_EQ(modules[0], (VbaModuleInfo{"Module1", "Module1", 4, 1252}));
  EXPECT_EQ(modules[1], (VbaModuleInfo{"Module2", "mod2", 0, 1252})) << "the offset starts at 0 per module";
}

// Property sets that the system's property storage wrote (tools/make_property_set_fixtures.cpp): the
// summary information of an ANSI set, and named properties in an ANSI set (code page 1252, names
// packed without padding) and in a Unicode set (code page 1200, names counted in characters and
// padded to 4 bytes each).
TEST(StreamKinds, SystemWrittenPropertySets) {
  const CompoundFile file = CompoundFile::parse(fixture_bytes("property_sets.cfb"));
  ASSERT_TRUE(file.contents.has_value());
  // The pointers refer to sets inside file, which is const and lives to the end of the test.
  std::vector<const PropertySet*> sets;
  for (const CompoundNode& node : file.contents->root.children) {
    const auto* s = std::get_if<CompoundStream>(&node.value);
    ASSERT_NE(s, nullptr);
    const auto* set = std::get_if<PropertySet>(&s->content);
    ASSERT_NE(set, nullptr) << "stream " << s->name.substr(1);
    ASSERT_EQ(set->sections.size(), 1u);
    sets.push_back(set);
  }
  ASSERT_EQ(sets.size(), 3u);
  // Finds a set by two bytes of its format identifier, not by its place in the directory. Both are
  // needed: the two sets with named properties share the first byte 3C and differ in the last, F0
  // or F1.
  const auto section_of = [&](uint8_t first_fmtid_byte, uint8_t last_fmtid_byte) {
    for (const PropertySet* set : sets) {
      const auto& fmtid = set->sections[0].fmtid;
      if (fmtid[0] == first_fmtid_byte && fmtid[15] == last_fmtid_byte) return &set->sections[0];
    }
    // The cast gives this return the same type as the one in the loop; with a bare nullptr the
    // lambda's return type could not be deduced.
    return static_cast<const ole_props::PropertySection*>(nullptr);
  };
  // Returns a reference into the section, so the dictionary entries taken from it below stay
  // valid. A reference cannot stand for "not found", so a missing id throws, which fails the test.
  const auto value = [](const ole_props::PropertySection& section, uint32_t id) -> const PropertyValue& {
    for (const auto& p : section.properties) {
      if (p.id == id) return p.value;
    }
    throw std::out_of_range("no such property");
  };

  const ole_props::PropertySection* summary = section_of(0xE0, 0xD9);
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(std::get<PropertyValue::I2>(value(*summary, 1).kind).value, 1252);
  // The decoded text is UTF-8 whatever the set's code page: the last letter is the two bytes C3 A9
  // here, but the single byte E9 in code page 1252.
  EXPECT_EQ(std::get<PropertyValue::CodePageString>(value(*summary, 2).kind).text, "Site plan \xC3\xA9");
  EXPECT_EQ(std::get<PropertyValue::CodePageString>(value(*summary, 4).kind).text, "J. Example");
  EXPECT_EQ(std::get<PropertyValue::I4>(value(*summary, 14).kind).value, 42);
  EXPECT_EQ(std::get<PropertyValue::FileTime>(value(*summary, 13).kind).value, 0x01D9012389ABCDEFull);

  // F0 selects the ANSI set and F1 the Unicode one. Apart from the code page, both must give the
  // same names and values.
  for (const uint8_t last : {uint8_t{0xF0}, uint8_t{0xF1}}) {
    const ole_props::PropertySection* named = section_of(0x3C, last);
    ASSERT_NE(named, nullptr);
    const uint16_t code_page = ole_props::property_code_page(named->properties);
    EXPECT_EQ(code_page, last == 0xF0 ? 1252 : 1200);
    const auto& entries = std::get<PropertyValue::Dictionary>(value(*named, 0).kind).entries;
    ASSERT_EQ(entries.size(), 2u) << code_page;
    // The order of the entries is left open: each name is checked by its id, 3 for "Refs" and
    // otherwise "Checked by".
    for (const auto& entry : entries)
      EXPECT_EQ(entry.name, entry.id == 3 ? "Refs" : "Checked by") << code_page;
    EXPECT_EQ(std::get<PropertyValue::CodePageString>(value(*named, 2).kind).text, "Reviewer") << code_page;
    EXPECT_EQ(std::get<PropertyValue::I4>(value(*named, 3).kind).value, 7) << code_page;
  }

  // Written by the library and read again, the values stay.
  const CompoundFile again = CompoundFile::parse(file.to_bytes());
  ASSERT_TRUE(again.contents.has_value());
  // Compares the decoded trees and not the bytes, so the library may lay the file out differently
  // from the system as long as names and values are equal.
  EXPECT_EQ(again.contents->root, file.contents->root);
}

}  // namespace stream_kinds_test
}  // namespace korvidan
