#include "korvidan/objects/dictionary.h"

#include <algorithm>

#include "korvidan/support/unicode_case.h"

namespace korvidan {

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

std::optional<Handle> find_dictionary_entry(const std::vector<DictionaryEntry>& entries,
                                            std::string_view name) {
  for (const DictionaryEntry& e : entries) {
    if (ascii_iequal(e.name, name)) return e.handle;
  }
  return std::nullopt;
}

void Dictionary::mark_hard_owned(std::string_view name, bool add) {
  std::erase_if(hard_owned_names, [&](const std::string& n) { return ascii_iequal(n, name); });
  if (add) hard_owned_names.emplace_back(name);
}

}  // namespace korvidan
