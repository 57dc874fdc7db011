// The record conversion on the drawings of the corpus, each read once through read_dwg: no record
// of a code that has a conversion of its own is left unknown, and the model space holds the
// entities of the drawing's DXF twin, type by type (the big drawing's figures are checked where
// the whole-read test reads it).

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_document_builder/build_context.h"
#include "korvidan/io/dwg/dwg_reader/read_dwg.h"
#include "korvidan/objects/styles.h"
#include "testing/corpus.h"
#include "testing/corpus_reference.h"
#include "testing/dwg_model_space.h"

namespace korvidan {
namespace record_conversion_corpus_test {

// Entity codes with an arm of their own.
bool entity_code_has_arm(int16_t code) {
  if ((code >= 1 && code <= 8) || (code >= 10 && code <= 41) || (code >= 43 && code <= 47)) return true;
  return code == 74 || code == 77 || code == 78 || code == 498 || (code >= -28 && code <= -1);
}

// Object codes with an arm of their own.
bool object_code_has_arm(int16_t code) {
  return code == 42 || (code >= 72 && code <= 82 && code != 74 && code != 77 && code != 78) || code == 105 ||
         code == 106 || (code >= 120 && code <= 142);
}

// Codes whose arms the library does not have yet: their records are kept unknown meanwhile (none
// at present; a code goes here while its arm waits for a reader).
const std::set<int16_t> kWaitingForReaders = {};

// The code an unknown object's name stands for: "DWG_OBJ_" and a number, or a class name.
std::optional<int16_t> unknown_object_code(std::string_view name) {
  constexpr std::string_view kPrefix = "DWG_OBJ_";
  if (name.starts_with(kPrefix))
    return static_cast<int16_t>(std::stoi(std::string(name.substr(kPrefix.size()))));
  return class_type_code(name);
}

bool is_older_than_r13(const std::string& name) {
  return name.starts_with("r9_") || name.starts_with("r11_") || name.starts_with("r2.10_");
}

struct CorpusRead {
  std::string stem;
  std::unique_ptr<DwgReadResult> read;
};

// Every supported drawing of the corpus's dwg folder, read once for every test of this file.
const std::vector<CorpusRead>& corpus_reads() {
  static const std::vector<CorpusRead> reads = [] {
    std::vector<CorpusRead> out;
    for (const auto& path : orvane::testing::corpus_files("dwg", ".dwg")) {
      const std::string name = path.filename().string();
      if (is_older_than_r13(name)) continue;
      const auto bytes = orvane::testing::read_file(path);
      if (!bytes) {
        ADD_FAILURE() << name << " does not read from disk";
        continue;
      }
      DwgReadInput input;
      input.data = *bytes;
      Result<DwgReadResult> read = read_dwg(std::move(input));
      if (!read) {
        ADD_FAILURE() << name << ": " << read.error().to_string();
        continue;
      }
      out.push_back({path.stem().string(), std::make_unique<DwgReadResult>(std::move(*read))});
    }
    return out;
  }();
  return reads;
}

// The values of the groups of every `record` of a text DXF file, by the record's handle: for each
// group code the last value the record gives it.
std::map<Handle, std::map<std::string, std::string>> dxf_record_groups(const std::vector<unsigned char>& dxf,
                                                                       std::string_view record) {
  std::map<Handle, std::map<std::string, std::string>> records;
  std::string_view text(reinterpret_cast<const char*>(dxf.data()), dxf.size());
  const auto trimmed = [](std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    return line;
  };
  std::string_view code;
  bool inside = false;
  std::map<std::string, std::string> groups;
  const auto close = [&] {
    if (inside && groups.contains("5")) records[std::stoull(groups["5"], nullptr, 16)] = groups;
    groups.clear();
  };
  for (std::size_t line_number = 0; !text.empty(); ++line_number) {
    const std::size_t end = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line_number % 2 == 0) {
      code = line;
      continue;
    }
    if (code == "0") {
      close();
      inside = line == record;
    } else if (inside) {
      groups[std::string(code)] = std::string(line);
    }
  }
  close();
  return records;
}

}  // namespace record_conversion_corpus_test

TEST(RecordConversionCorpus, NoRecordWithAnArmStaysUnknown) {
  namespace t = record_conversion_corpus_test;
  const auto& reads = t::corpus_reads();
  if (reads.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  std::map<int16_t, uint64_t> waiting;
  for (const t::CorpusRead& read : reads) {
    SCOPED_TRACE(read.stem);
    const Document& document = read.read->document;
    for (const SharedEntity& entity : document.entities) {
      const UnknownEntity* unknown = entity->get_if<kind_index(EntityKind::UnknownEntity)>();
      if (!unknown || !t::entity_code_has_arm(unknown->dwg_type)) continue;
      if (t::kWaitingForReaders.contains(unknown->dwg_type)) {
        ++waiting[unknown->dwg_type];
      } else {
        ADD_FAILURE() << "entity " << unknown->common.handle << " of code " << unknown->dwg_type << " ("
                      << unknown->class_name << ") stayed unknown";
      }
    }
    for (const auto& [handle, object] : document.objects) {
      const UnknownObject* unknown = object.get_if<UnknownObject>();
      if (!unknown || !unknown->dwg_record) continue;
      const std::optional<int16_t> code = t::unknown_object_code(unknown->name);
      if (!code || !t::object_code_has_arm(*code)) continue;
      if (t::kWaitingForReaders.contains(*code)) {
        ++waiting[*code];
      } else {
        ADD_FAILURE() << "object " << handle << " of code " << *code << " (" << unknown->name
                      << ") stayed unknown";
      }
    }
  }
  if (!waiting.empty()) {
    std::string codes;
    for (const auto& [code, count] : waiting)
      codes += " " + std::to_string(code) + "x" + std::to_string(count);
    GTEST_SKIP() << "records of codes whose readers have not landed stay unknown meanwhile:" << codes;
  }
}

// Solids of R2007 and later name their history object as their DXF twin does (group 350).
TEST(RecordConversionCorpus, SolidsKeepTheHistoryHandleOfTheirTwin) {
  namespace t = record_conversion_corpus_test;
  const auto& reads = t::corpus_reads();
  if (reads.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  int compared = 0;
  for (const t::CorpusRead& read : reads) {
    if (read.read->document.version < DwgVersion::AC1021) continue;
    const auto twin =
        orvane::testing::read_file(*orvane::testing::corpus_dir() / "dxf" / (read.stem + ".dxf"));
    if (!twin) continue;
    SCOPED_TRACE(read.stem);
    const auto solids = t::dxf_record_groups(*twin, "3DSOLID");
    for (const SharedEntity& entity : read.read->document.entities) {
      const Solid3D* solid = entity->get_if<kind_index(EntityKind::Solid3D)>();
      if (!solid) continue;
      const auto want = solids.find(solid->common.handle);
      ASSERT_NE(want, solids.end()) << solid->common.handle;
      ASSERT_TRUE(want->second.contains("350")) << solid->common.handle;
      EXPECT_EQ(solid->history_handle,
                std::optional<Handle>(std::stoull(want->second.at("350"), nullptr, 16)));
      ++compared;
    }
  }
  EXPECT_GE(compared, 4);
}

// The multileader styles of the leader drawings keep the annotative flag (DXF 296) and the property
// override (295) of their twins: the style named "Annotative" has the first set and the second
// clear, which fixes the order of the two bits in the record.
TEST(RecordConversionCorpus, MultileaderStylesKeepTheFlagsOfTheirTwin) {
  namespace t = record_conversion_corpus_test;
  const auto& reads = t::corpus_reads();
  if (reads.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  int compared = 0;
  int annotative = 0;
  for (const t::CorpusRead& read : reads) {
    if (read.stem != "2000_Leader" && read.stem != "2007_Leader" && read.stem != "2018_Leader") continue;
    const auto twin =
        orvane::testing::read_file(*orvane::testing::corpus_dir() / "dxf" / (read.stem + ".dxf"));
    ASSERT_TRUE(twin.has_value()) << read.stem;
    SCOPED_TRACE(read.stem);
    for (const auto& [handle, groups] : t::dxf_record_groups(*twin, "MLEADERSTYLE")) {
      const auto object = read.read->document.objects.find(handle);
      ASSERT_NE(object, read.read->document.objects.end()) << handle;
      const MLeaderStyle* style = object->second.get_if<MLeaderStyle>();
      ASSERT_NE(style, nullptr) << handle;
      const MLeaderStyleSettings& s = style->spare_settings;
      EXPECT_EQ(s.annotative, std::stoi(groups.at("296")) != 0) << handle;
      EXPECT_EQ((s.spare_value6 & kMLeaderStylePropertyOverridden) != 0, std::stoi(groups.at("295")) != 0)
          << handle;
      annotative += s.annotative ? 1 : 0;
      ++compared;
    }
  }
  EXPECT_EQ(annotative, 3) << "one annotative style in each drawing";
  EXPECT_EQ(compared, 6);
}

// example_r13 and example_r14 are compared with their own figures (their twins were saved by a
// newer program that changed entity kinds); every other drawing with a twin in the README table
// with the twin's row. 2000_PolyLine2D holds a record of an entity class owned by a dictionary,
// which its twin keeps among the objects and the DWG read too.
TEST(RecordConversionCorpus, ModelSpaceByTypeEqualsTheDxfTwin) {
  namespace t = record_conversion_corpus_test;
  const auto& reads = t::corpus_reads();
  if (reads.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  int compared = 0;
  for (const t::CorpusRead& read : reads) {
    const std::optional<orvane::testing::ModelSpaceReference> reference =
        orvane::testing::dwg_model_space_reference(read.stem);
    if (!reference) continue;
    SCOPED_TRACE(read.stem);
    ++compared;
    EXPECT_EQ(orvane::testing::dwg_model_space_counts(read.read->document),
              orvane::testing::counts_by_type(reference->by_type));
  }
  EXPECT_GT(compared, 30);
}

}  // namespace korvidan
