/*
 * Lists the corpus files below the folder compiled in as ORVANE_CORPUS_DIR and loads them as
 * bytes; an absent folder gives an empty list.
 */
#include "testing/corpus.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace orvane::testing {

std::optional<std::filesystem::path> corpus_dir() {
  std::error_code ec;
  const std::filesystem::path dir(ORVANE_CORPUS_DIR);
  if (!std::filesystem::is_directory(dir, ec)) return std::nullopt;
  return dir;
}

std::vector<std::filesystem::path> corpus_files(const std::string& sub_folder, const std::string& extension) {
  std::vector<std::filesystem::path> files;
  const auto dir = corpus_dir();
  if (!dir) return files;
  std::error_code ec;
  // With a missing sub-folder the iterator sets ec and starts at its end, so the loop runs zero
  // times.
  for (const auto& entry : std::filesystem::directory_iterator(*dir / sub_folder, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == extension) files.push_back(entry.path());
  }
  // Directory order is unspecified, so sorting keeps runs comparable.
  std::sort(files.begin(), files.end());
  return files;
}

std::optional<std::vector<unsigned char>> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace orvane::testing
