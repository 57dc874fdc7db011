#pragma once

// The drawings of the corpus saved both as DWG and as DXF by the same program, and the reads of
// their two files through the library's readers, for the tests that compare the two reads.

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "korvidan/document/document.h"

namespace orvane::testing {

// Every name of the corpus with a .dwg and a .dxf (DWG path, DXF path), less the R13 and R14
// examples, whose DXF files were saved apart from their DWG files. Empty when the corpus is absent.
std::vector<std::pair<std::filesystem::path, std::filesystem::path>> twin_drawings();

// The twin drawings whose DXF file was saved again after their DWG file (the dates of their last saves
// differ, and the DXF of the 2007 drawings names another program release and user).
inline const std::vector<std::string_view> kResavedDxf = {
    "2007_Arc",    "2007_ConstructionLine", "2007_Donut",    "2007_Ellipse", "2007_Helix",
    "2007_Line",   "2007_Polygon",          "2007_Polyline", "2007_RAY",     "2007_Text",
    "2007_circle", "2000_PolyLine3D",       "example_2000",  "example_2018", "sample_2000"};

// The document of a DWG or DXF file, or none when the file does not read.
std::optional<korvidan::Document> read_dwg_file(const std::filesystem::path& path);
std::optional<korvidan::Document> read_dxf_file(const std::filesystem::path& path);

}  // namespace orvane::testing
