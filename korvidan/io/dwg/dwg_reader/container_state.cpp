/*
 * Insert-or-replace and exact-name lookup on the map of section names to file ranges; both return
 * copies, so a result stays valid when the directory changes later.
 */
#include "korvidan/io/dwg/dwg_reader/container_state.h"

namespace korvidan {

std::optional<SectionLocation> insert_section_locator(SectionDirectory& directory, std::string name,
                                                      uint64_t offset, uint64_t size) {
  std::optional<SectionLocation> previous;
  const auto it = directory.entries.find(name);
  if (it != directory.entries.end()) {
    // Copied before the overwrite, so the caller gets the range that is being replaced.
    previous = it->second;
    it->second = SectionLocation{offset, size};
  } else {
    directory.entries.emplace(std::move(name), SectionLocation{offset, size});
  }
  return previous;
}

std::optional<SectionLocation> find_section_locator(const SectionDirectory& directory,
                                                    std::string_view name) {
  const auto it = directory.entries.find(name);
  if (it == directory.entries.end()) return std::nullopt;
  return it->second;
}

}  // namespace korvidan
