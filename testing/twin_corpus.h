#pragma once

// The drawings of the corpus saved both as DWG and as DXF by the same program, and the reads of
// their two files through the library's readers, for the tests that compare the two reads.

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "korvidan/document/document.h"

namespace orvane::testing {

// Every name of the corpus with a .dwg and a .dxf (DWG path, DXF path), less the R13 and R14
// examples, whose DXF files were saved apart from their DWG files. Empty when the corpus is absent.
std::vector<std::pair<std::filesystem::path, std::filesystem::path>> twin_drawings();

// The document of a DWG or DXF file, or none when the file does not read.
std::optional<korvidan::Document> read_dwg_file(const std::filesystem::path& path);
std::optional<korvidan::Document> read_dxf_file(const std::filesystem::path& path);

}  // namespace orvane::testing
