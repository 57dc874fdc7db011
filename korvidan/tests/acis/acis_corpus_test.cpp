// The ACIS models that real drawings carry: SAT text in the 3DSOLID records of text DXF files and
// SAB blobs in their ACDSDATA sections. Every one must parse, and its SAT form must read back.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/acis/acis_queries.h"
#include "korvidan/acis/sab_reader.h"
#include "korvidan/acis/sat_reader.h"
#include "korvidan/acis/sat_writer.h"
#include "testing/corpus.h"

namespace korvidan {
namespace acis_corpus_test {

// The (code, value) lines of a text DXF file, line ends trimmed.
std::vector<std::pair<std::string, std::string>> dxf_pairs(const std::vector<unsigned char>& file) {
  std::vector<std::string> lines;
  std::string line;
  for (unsigned char c : file) {
    if (c == '\n') {
      while (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    const std::size_t first = lines[i].find_first_not_of(' ');
    pairs.emplace_back(first == std::string::npos ? "" : lines[i].substr(first), lines[i + 1]);
  }
  return pairs;
}

// SAT text of modeler version 1 is stored with each character c other than a space written as
// 159 - c; DXF then escapes the resulting "^" as "^ ".
std::string decode_acis_dxf(std::string_view line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c == '^' && i + 1 < line.size() && line[i + 1] == ' ') ++i;
    out.push_back(c == ' ' ? ' ' : static_cast<char>(159 - c));
  }
  return out;
}

struct Payloads {
  std::vector<std::string> sat;
  std::vector<std::vector<uint8_t>> sab;
};

Payloads payloads_of(const std::vector<unsigned char>& file) {
  Payloads out;
  const auto pairs = dxf_pairs(file);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (pairs[i].second == "AcDbModelerGeometry" && i + 1 < pairs.size() && pairs[i + 1].first == "70") {
      const bool encoded = pairs[i + 1].second.find('1') != std::string::npos;
      std::string text;
      for (std::size_t k = i + 2; k < pairs.size() && (pairs[k].first == "1" || pairs[k].first == "3"); ++k) {
        text += encoded ? decode_acis_dxf(pairs[k].second) : pairs[k].second;
        if (pairs[k].first == "1") text += '\n';
      }
      if (!text.empty()) out.sat.push_back(normalize_sat_text(text));
    }
    if (pairs[i].second == "ASM_Data") {
      std::vector<uint8_t> bytes;
      for (std::size_t k = i + 1; k < pairs.size() && pairs[k].first != "0" && pairs[k].first != "101"; ++k) {
        if (pairs[k].first != "310") continue;
        const std::string& hex = pairs[k].second;
        for (std::size_t h = 0; h + 1 < hex.size(); h += 2) {
          bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(h, 2), nullptr, 16)));
        }
      }
      if (!bytes.empty()) out.sab.push_back(std::move(bytes));
    }
  }
  return out;
}

TEST(AcisCorpus, EveryModelOfTheTextDrawingsParses) {
  const auto files = orvane::testing::corpus_files("dxf", ".dxf");
  if (files.empty()) GTEST_SKIP() << orvane::testing::kCorpusMissing;
  std::size_t sat_models = 0;
  std::size_t sab_models = 0;
  for (const auto& path : files) {
    if (path.filename().string().find("binary") != std::string::npos) continue;
    const auto file = orvane::testing::read_file(path);
    ASSERT_TRUE(file.has_value()) << path;
    const Payloads p = payloads_of(*file);
    for (const std::string& text : p.sat) {
      const std::expected<AcisModel, SatError> model = parse_sat(text);
      ASSERT_TRUE(model.has_value()) << path << "\n" << text.substr(0, 200);
      EXPECT_GT(model->records.size(), 3u) << path;
      const std::expected<AcisModel, SatError> again = parse_sat(write_sat(*model));
      ASSERT_TRUE(again.has_value()) << path;
      EXPECT_EQ(again->records.size(), model->records.size()) << path;
      if (model->major < 7) {
        // Written in the layout it was read in: the text must be the same records, line for line.
        EXPECT_EQ(normalize_sat_text(write_sat(*again)), normalize_sat_text(write_sat(*model))) << path;
      }
      ++sat_models;
    }
    for (const std::vector<uint8_t>& bytes : p.sab) {
      const auto parsed = parse_sab(bytes);
      ASSERT_TRUE(parsed.has_value()) << path << " SAB error kind " << static_cast<int>(parsed.error().kind)
                                      << " at " << parsed.error().offset;
      EXPECT_LE(parsed->consumed, bytes.size());
      const std::expected<AcisModel, SatError> text = parse_sat(write_sat(parsed->model));
      ASSERT_TRUE(text.has_value()) << path;
      EXPECT_EQ(text->records.size(), parsed->model.records.size()) << path;
      ++sab_models;
    }
  }
  EXPECT_GT(sat_models, 0u);
  EXPECT_GT(sab_models, 0u);
}

}  // namespace
}  // namespace korvidan
