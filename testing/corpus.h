#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvane::testing {

// The folder of drawings made by other programs (../shared/corpus beside the repository), or none
// when it is absent. Tests that need it skip with kCorpusMissing.
std::optional<std::filesystem::path> corpus_dir();

inline constexpr const char* kCorpusMissing =
    "the drawing corpus (../shared/corpus beside the repository) is absent; skipping";

// Every regular file of a corpus sub-folder ("dwg", "dxf", "big") with the given extension, sorted
// by name; empty when the folder is absent.
std::vector<std::filesystem::path> corpus_files(const std::string& sub_folder, const std::string& extension);

// The whole file, or none when it cannot be read.
std::optional<std::vector<unsigned char>> read_file(const std::filesystem::path& path);

}  // namespace orvane::testing
