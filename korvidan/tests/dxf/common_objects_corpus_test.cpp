// The OBJECTS section of every corpus drawing: the objects by kind and the records left unknown by
// name, the named-object dictionary, and the image definition and group of 2000_Leader.dxf.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dxf/reader/dxf_reader.h"
#include "testing/corpus.h"

namespace korvidan {
namespace common_objects_corpus_test {

// The object kinds by kind number.
constexpr const char* kObjectKindNames[] = {
    "Dictionary",
    "Layout",
    "XRecord",
    "Group",
    "MLineStyle",
    "ImageDefinition",
    "UnderlayDefinition",
    "PlotSettings",
    "MLeaderStyle",
    "TableStyle",
    "TableContent",
    "Scale",
    "ObjectContextData",
    "SortEntitiesTable",
    "DictionaryVar",
    "VisualStyle",
    "Material",
    "ImageDefinitionReactor",
    "GeoData",
    "SpatialFilter",
    "RasterVariables",
    "DbColor",
    "PlaceHolder",
    "DictionaryWithDefault",
    "WipeoutVariables",
    "BlockVisibilityParameter",
    "DynamicBlockObject",
    "AssociativeObject",
    "ExtendedObject",
    "IndexObject",
    "Field",
    "FieldList",
    "WrapperObject",
    "LinetypeComponent",
    "ProxyObject",
    "DecodedContextData",
    "UnknownObject",
};
// The names are looked up by object.index(), so their order must follow the order of the object
// kinds. The assertion stops the build when a kind is added without a name, but it checks the
// number only: two swapped names would pass it.
static_assert(std::size(kObjectKindNames) == kObjectKindCount);

// "Name:count" items separated by blanks, in name order.
std::string count_list(const std::map<std::string, std::size_t>& counts) {
  // A blank goes in front of every item but the first, so counts of Group 1 and Scale 2 give
  // "Group:1 Scale:2". An empty map gives an empty string.
  std::string list;
  for (const auto& [name, count] : counts) {
    if (!list.empty()) list += ' ';
    list += name + ':' + std::to_string(count);
  }
  return list;
}

struct ObjectFigures {
  std::string kinds;    // the objects by kind
  std::string unknown;  // the unknown objects by record name
};

// An unknown object is counted twice, once as UnknownObject among the kinds and once under its
// record name. The counts in the second list therefore add up to the UnknownObject count in the
// first.
ObjectFigures object_figures(const Document& document) {
  std::map<std::string, std::size_t> kinds;
  std::map<std::string, std::size_t> unknown;
  for (const auto& [handle, object] : document.objects) {
    ++kinds[kObjectKindNames[object.index()]];
    if (const UnknownObject* record = object.get_if<UnknownObject>()) ++unknown[record->name.str()];
  }
  return {count_list(kinds), count_list(unknown)};
}

// The two lists are compared as whole strings, so they must be written just as count_list builds
// them.
struct DrawingFigures {
  const char* file;
  const char* kinds;
  const char* unknown;
};

// As read on this branch. The records of the common objects read here (DICTIONARY, XRECORD, GROUP,
// SCALE, DBCOLOR, IMAGEDEF, ACDBDICTIONARYWDFLT, RASTERVARIABLES, WIPEOUTVARIABLES, IMAGEDEF_REACTOR,
// ACDBPLACEHOLDER) count as many as the file has; the names still unknown belong to readers to come.
const DrawingFigures kFigures[] = {
#include "common_objects_corpus_figures.inc"
};

// ASSERT macros need a function that returns void, so each failed step is reported with EXPECT and
// then left by hand with a default outcome. The caller still gets a document to look at.
DxfReadOutcome read_objects_drawing(const std::filesystem::path& path) {
  std::optional<std::vector<unsigned char>> bytes = orvane::testing::read_file(path);
  EXPECT_TRUE(bytes);
  if (!bytes) return {};
  Result<DxfCodeReader> reader = DxfCodeReader::open(std::move(*bytes));
  EXPECT_TRUE(reader);
  if (!reader) return {};
  Result<DxfReadOutcome> outcome = read_dxf(DxfReadRequest{std::nullopt, false, std::move(*reader), 16});
  // The message after the expectation is evaluated only when it fails, so error() is not called on
  // a good result.
  EXPECT_TRUE(outcome) << outcome.error().to_string();
  return outcome ? std::move(*outcome) : DxfReadOutcome{};
}

// A failed ASSERT leaves this helper only. The test that called it goes on with the next drawing.
void expect_leader_figures(const Document& document) {
  const ImageDefinition* definition = nullptr;
  for (const auto& [handle, object] : document.objects) {
    if (const ImageDefinition* found = object.get_if<ImageDefinition>()) definition = found;
  }
  ASSERT_NE(definition, nullptr);
  EXPECT_EQ(definition->width, 300u);
  EXPECT_EQ(definition->height, 168u);
  EXPECT_EQ(definition->file_name, "/Users/rurban/Pictures/your name.jpeg");
  std::size_t images = 0;
  for (const SharedEntity& entity : document.entities) {
    if (const RasterImage* image = entity->get_if<RasterImage>()) {
      ++images;
      EXPECT_EQ(image->image_def_handle, std::optional<Handle>(definition->handle));
      EXPECT_EQ(image->image_name, definition->file_name);
    }
  }
  // The count keeps the loop above from passing on a drawing in which no image was found at all.
  EXPECT_EQ(images, 5u);

  const Group* superhatch = nullptr;
  for (const auto& [handle, object] : document.objects) {
    const Group* group = object.get_if<Group>();
    if (group != nullptr && group->description == "Superhatch") superhatch = group;
  }
  ASSERT_NE(superhatch, nullptr);
  // The whole vector is compared, so the order of the members counts as well as their handles.
  EXPECT_EQ(superhatch->entity_handles, (std::vector<Handle>{0x81B, 0x82A, 0x82E, 0x830, 0x836}));
  for (const Handle member : superhatch->entity_handles) {
    const Entity* entity = document.entity(member);
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->kind(), EntityKind::RasterImage);
  }
}

TEST(CommonObjectsCorpus, ObjectsByKindAndUnknownNames) {
  const std::vector<std::filesystem::path> files = orvane::testing::corpus_files("dxf", ".dxf");
  if (files.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  // The map points into kFigures, which has static storage, so no row is copied. Of two rows for
  // the same file the later one would stay.
  std::map<std::string, const DrawingFigures*> figures;
  for (const DrawingFigures& row : kFigures) figures[row.file] = &row;
  for (const std::filesystem::path& path : files) {
    const std::string name = path.filename().string();
    SCOPED_TRACE(name);
    const DxfReadOutcome outcome = read_objects_drawing(path);
    const Document& document = outcome.document;
    const ObjectFigures seen = object_figures(document);
    const auto row = figures.find(name);
    if (row == figures.end()) {
      // The failure prints a complete row in the field order of DrawingFigures, so the figures of
      // a new drawing can be taken from the test output.
      ADD_FAILURE() << "no figures for this drawing: {\"" << name << "\", \"" << seen.kinds << "\", \""
                    << seen.unknown << "\"},";
    } else {
      EXPECT_EQ(seen.kinds, row->second->kinds);
      EXPECT_EQ(seen.unknown, row->second->unknown);
    }

    if (name != "example_r12.dxf") {  // the only drawing without an OBJECTS section
      EXPECT_EQ(document.header.named_objects_dictionary_handle, 0xCu);
      const auto root = document.objects.find(0xC);
      // This ASSERT stands in the test body, so a drawing without the root dictionary ends the
      // loop and the drawings after it are not read.
      ASSERT_NE(root, document.objects.end());
      const Dictionary* dictionary = root->second.get_if<Dictionary>();
      ASSERT_NE(dictionary, nullptr);
      // An owner of 0 means that nothing owns the dictionary, which is what sets the root apart
      // from the dictionaries below it.
      EXPECT_EQ(dictionary->owner, 0u);
      EXPECT_TRUE(dictionary->entry("ACAD_GROUP"));
    }
    if (name == "2000_Leader.dxf") expect_leader_figures(document);
  }
}

}  // namespace common_objects_corpus_test
}  // namespace korvidan
