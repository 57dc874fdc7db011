// The builder over the drawing corpus: the layers and block records of every DWG drawing match its
// DXF twin and the README's figures, every table record is one the file holds, no two records share
// a handle, $HANDSEED lies above every handle of the file, and one worker and sixteen build the
// same document.

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/dwg_reader/file_header.h"
#include "korvidan/io/dwg/dwg_reader/read_dwg.h"
#include "korvidan/io/dwg/dwg_reader/section_extraction.h"
#include "korvidan/io/dwg/dwg_stream_readers/handle_reader.h"
#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/io/dxf/reader/dxf_reader.h"
#include "korvidan/support/work_pool.h"
#include "testing/corpus.h"
#include "testing/corpus_reference.h"
#include "testing/model_dump.h"

namespace korvidan {
namespace build_document_corpus_test {

// The supported DWG drawings of the corpus (R13 and later) whose DXF twin is there too.
std::vector<std::pair<std::filesystem::path, std::filesystem::path>> drawings_with_twins() {
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> out;
  const auto twins = orvane::testing::corpus_files("dxf", ".dxf");
  for (const auto& dwg : orvane::testing::corpus_files("dwg", ".dwg")) {
    const std::string stem = dwg.stem().string();
    if (stem.starts_with("r9_") || stem.starts_with("r11_") || stem.starts_with("r2.10_")) continue;
    for (const auto& dxf : twins) {
      if (dxf.stem() == stem) out.emplace_back(dwg, dxf);
    }
  }
  return out;
}

Result<DwgReadResult> read_dwg_file(const std::vector<unsigned char>& bytes) {
  DwgReadInput input;
  input.data = bytes;
  return read_dwg(std::move(input));
}

// The keys of the file's handle map, in ascending order.
std::vector<Handle> file_handles(const std::vector<unsigned char>& bytes) {
  DwgReadInput input;
  input.data = bytes;
  Result<DwgContainerState> state = read_dwg_file_header(input);
  if (!state) return {};
  Result<std::vector<uint8_t>> handles = read_sections_parallel(input, "AcDb:Handles", *state);
  if (!handles) return {};
  std::vector<Handle> keys;
  for (const auto& [handle, offset] : read_object_map(*handles)) keys.push_back(handle);
  return keys;
}

// The handles of a table's records.
template <class Record>
std::vector<Handle> handles_of(const SymbolTable<Record>& table) {
  std::vector<Handle> out;
  for (const Record& record : table) out.push_back(record.handle);
  return out;
}

// The application ids and dimension styles that the control objects of these drawings list, read
// from their bytes: the read holds these and no record of a new document's beside them.
const std::map<std::string, std::vector<Handle>>& listed_app_ids() {
  static const std::map<std::string, std::vector<Handle>> listed = {
      {"example_2000", {0x12, 0x2C6, 0x2D8, 0x395, 0x762, 0x763, 0xA0C, 0xA15, 0xACD}}};
  return listed;
}
bool lists_iso25_alone(const std::string& stem) {
  return stem.starts_with("example_2");
}

std::vector<std::string> sorted_names(const auto& table) {
  std::vector<std::string> names;
  for (const auto& record : table) names.push_back(record.name);
  std::sort(names.begin(), names.end());
  return names;
}

// Block names with the numbers of anonymous blocks ("*D3", "*Paper_Space2") left out. A DWG file
// stores such a block under its bare name ("*D"); the number is given on loading: the builder
// counts each name's copies from 0, the program that wrote the DXF twin counted its own way.
std::vector<std::string> block_names_without_numbers(const SymbolTable<BlockRecord>& table) {
  std::vector<std::string> names;
  for (const BlockRecord& record : table) {
    std::string name = record.name;
    if (name.starts_with('*')) {
      while (!name.empty() && name.back() >= '0' && name.back() <= '9') name.pop_back();
    }
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// 2018_Leader.dwg has one LAYER record (its layer control lists one); its DXF twin has a second
// layer, "0 @ 1", which the README counts.
bool layers_differ_from_twin(const std::string& stem) {
  return stem == "2018_Leader";
}

// Every handle that names a record: entities but BLOCK and ENDBLK, objects, table entries and
// control objects, block records with their BLOCK and ENDBLK handles.
std::vector<Handle> record_handles(const Document& doc) {
  std::vector<Handle> all;
  for (const SharedEntity& e : doc.entities) {
    if (e->kind() != EntityKind::Block && e->kind() != EntityKind::BlockEnd)
      all.push_back(e->common().handle);
  }
  for (const auto& [handle, object] : doc.objects) all.push_back(handle);
  const auto add = [&](const auto& table) {
    if (table.handle != 0) all.push_back(table.handle);
    for (const auto& record : table) all.push_back(record.handle);
  };
  add(doc.layers);
  add(doc.line_types);
  add(doc.text_styles);
  add(doc.dim_styles);
  add(doc.app_ids);
  add(doc.views);
  add(doc.vports);
  add(doc.ucss);
  add(doc.vport_entity_headers);
  add(doc.block_records);
  for (const BlockRecord& record : doc.block_records) {
    all.push_back(record.block_entity_handle);
    all.push_back(record.end_block_handle);
  }
  return all;
}

TEST(BuildDocumentCorpus, TableRecordsAreTheFilesAndMatchTheDxfTwin) {
  const auto drawings = drawings_with_twins();
  if (drawings.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  for (const auto& [dwg_path, dxf_path] : drawings) {
    const std::string stem = dwg_path.stem().string();
    SCOPED_TRACE(stem);
    const auto dwg_bytes = orvane::testing::read_file(dwg_path);
    auto dxf_bytes = orvane::testing::read_file(dxf_path);
    ASSERT_TRUE(dwg_bytes && dxf_bytes);
    const Result<DwgReadResult> dwg = read_dwg_file(*dwg_bytes);
    ASSERT_TRUE(dwg) << dwg.error().to_string();
    for (const Diagnostic& d : dwg->summary.diagnostics) ADD_FAILURE() << d.code << ": " << d.message;
    Result<DxfCodeReader> reader = DxfCodeReader::open(std::move(*dxf_bytes));
    ASSERT_TRUE(reader);
    const Result<DxfReadOutcome> dxf = read_dxf(DxfReadRequest{std::nullopt, false, std::move(*reader), 16});
    ASSERT_TRUE(dxf);
    const Document& doc = dwg->document;

    // The twins of the R13 and R14 drawings were written by a newer program, which renamed their
    // second "*PAPER_SPACE" and changed the case of a space name; there only the counts compare.
    if (stem != "example_r13" && stem != "example_r14") {
      EXPECT_EQ(block_names_without_numbers(doc.block_records),
                block_names_without_numbers(dxf->document.block_records));
    }
    if (layers_differ_from_twin(stem)) {
      EXPECT_EQ(sorted_names(doc.layers), std::vector<std::string>{"0"});
    } else if (const auto reference = orvane::testing::dxf_tables_reference(stem)) {
      EXPECT_EQ(sorted_names(doc.layers), sorted_names(dxf->document.layers));
      const std::size_t defpoints = doc.layers.get("Defpoints") ? 0 : 1;
      EXPECT_EQ(doc.layers.size() + defpoints, reference->layers);
    }
    if (const auto blocks = orvane::testing::own_block_count(stem)) {
      EXPECT_EQ(doc.block_records.size(), *blocks);
    }

    // A read holds what the file holds: every table record is one of the file's records.
    const std::vector<Handle> in_file = file_handles(*dwg_bytes);
    ASSERT_FALSE(in_file.empty());
    const auto expect_in_file = [&](const std::vector<Handle>& records, const char* table) {
      for (const Handle h : records) {
        EXPECT_TRUE(std::binary_search(in_file.begin(), in_file.end(), h))
            << table << " record " << std::hex << h << " is not in the file";
      }
    };
    expect_in_file(handles_of(doc.layers), "layer");
    expect_in_file(handles_of(doc.line_types), "linetype");
    expect_in_file(handles_of(doc.text_styles), "text style");
    expect_in_file(handles_of(doc.dim_styles), "dimension style");
    expect_in_file(handles_of(doc.app_ids), "application id");
    expect_in_file(handles_of(doc.vports), "viewport");
    expect_in_file(handles_of(doc.block_records), "block");
    if (const auto listed = listed_app_ids().find(stem); listed != listed_app_ids().end()) {
      std::vector<Handle> held = handles_of(doc.app_ids);
      std::sort(held.begin(), held.end());
      EXPECT_EQ(held, listed->second);
    }
    if (lists_iso25_alone(stem)) {
      EXPECT_EQ(sorted_names(doc.dim_styles), std::vector<std::string>{"ISO-25"});
    }

    std::vector<Handle> handles = record_handles(doc);
    const Handle highest = std::max(in_file.back(), *std::max_element(handles.begin(), handles.end()));
    EXPECT_GT(doc.header.handseed, highest);
    std::sort(handles.begin(), handles.end());
    const auto repeated = std::adjacent_find(handles.begin(), handles.end());
    EXPECT_EQ(repeated, handles.end()) << "handle " << std::hex << *repeated << " is held twice";
  }
}

// Everything the build leaves in the document, with the read's notes and diagnostics.
std::string everything(const DwgReadResult& read) {
  const Document& doc = read.document;
  std::string out = orvane::testing::dump_document(doc);
  const auto tables = [&](const auto& table) {
    for (std::size_t i = 0; i < table.size(); ++i)
      out += table.key_at(i) + " " + std::to_string(table.at(i).handle) + "\n";
  };
  tables(doc.layers);
  tables(doc.line_types);
  tables(doc.text_styles);
  tables(doc.dim_styles);
  tables(doc.app_ids);
  tables(doc.views);
  tables(doc.vports);
  tables(doc.ucss);
  tables(doc.vport_entity_headers);
  for (const BlockRecord& record : doc.block_records) {
    out += record.name + " " + std::to_string(record.block_entity_handle) + " " +
           std::to_string(record.end_block_handle) + ":";
    for (const Handle h : record.entity_handles) out += " " + std::to_string(h);
    out += "\n";
  }
  out += std::to_string(doc.header.handseed) + " " + std::to_string(doc.next_handle) + " " +
         std::to_string(doc.header.named_objects_dictionary_handle) + "\n";
  for (const ReaderNote& note : doc.notes.entries) out += note.text + "\n";
  for (const Diagnostic& d : read.summary.diagnostics) out += d.code + " " + d.message + "\n";
  return out;
}

TEST(BuildDocumentCorpus, OneWorkerAndSixteenBuildTheSameDocument) {
  const auto files = orvane::testing::corpus_files("dwg", ".dwg");
  if (files.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  WorkPool one(1);
  WorkPool sixteen(16);
  for (const auto& path : files) {
    const std::string stem = path.stem().string();
    if (stem.starts_with("r9_") || stem.starts_with("r11_") || stem.starts_with("r2.10_")) continue;
    SCOPED_TRACE(stem);
    const auto bytes = orvane::testing::read_file(path);
    ASSERT_TRUE(bytes);
    const auto read_with = [&](WorkPool& pool) {
      ScopedWorkPool scope(pool);
      return read_dwg_file(*bytes);
    };
    const Result<DwgReadResult> a = read_with(one);
    const Result<DwgReadResult> b = read_with(sixteen);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(everything(*a), everything(*b));
  }
}

}  // namespace build_document_corpus_test
}  // namespace korvidan
