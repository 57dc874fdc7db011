#pragma once

// The drawings of the corpus that have both a DWG and a DXF file (most of them saved by one program,
// some DXF files saved apart), and the reads of their two files through the library's readers, for the
// tests that compare the two reads.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "korvidan/document/document.h"

namespace orvane::testing {

// Every name of the corpus with a .dwg and a .dxf (DWG path, DXF path). Empty when the corpus is absent.
std::vector<std::pair<std::filesystem::path, std::filesystem::path>> twin_drawings();

// The twin drawings whose DXF file was saved again after their DWG file (the dates of their last saves
// differ, and the DXF of the 2007 drawings names another program release and user). Among them the R13
// and R14 examples: a later release saved both their files (their DWG holds records of classes that R14
// does not know), the DXF in the drawing's own format ($ACADVER AC1012 and AC1014).
inline const std::vector<std::string_view> kResavedDxf = {
    "2007_Arc",     "2007_ConstructionLine", "2007_Donut",  "2007_Ellipse", "2007_Helix",  "2007_Line",
    "2007_Polygon", "2007_Polyline",         "2007_RAY",    "2007_Text",    "2007_circle", "2000_PolyLine3D",
    "example_2000", "example_2018",          "sample_2000", "example_r13",  "example_r14"};

// The groups that a DXF file writes for each of its records (a 0 group up to the next), by the record's
// handle (its first group 5, or 105 for a dimension style), for the tests whose rows state what a DXF
// writes or leaves out; the types of record it writes, and its classes. The file is read on the first
// question.
class DxfRecordGroups {
 public:
  using Groups = std::vector<std::pair<int32_t, std::string>>;

  explicit DxfRecordGroups(std::filesystem::path path) : path_(std::move(path)) {}

  // The groups of the record of that handle in file order, its 0 group (its type) first; none when the
  // file holds no such record or does not read.
  const Groups* of(uint64_t handle) const;

  // Whether the file writes a record of the type (its 0 group: "LAYOUT"), with a handle or without.
  bool writes_type(std::string_view type) const;

  // The DXF name of the class of that number (a proxy's 91) in the file's CLASSES section, whose
  // classes take the numbers from 500 in file order; "" for none.
  std::string_view class_name(int64_t number) const;

 private:
  void read() const;

  std::filesystem::path path_;
  mutable std::optional<std::map<uint64_t, Groups>> records_;
  mutable std::set<std::string, std::less<>> types_;
  mutable std::vector<std::string> classes_;
};

// The document of a DWG or DXF file, or none when the file does not read.
std::optional<korvidan::Document> read_dwg_file(const std::filesystem::path& path);
std::optional<korvidan::Document> read_dxf_file(const std::filesystem::path& path);

}  // namespace orvane::testing
