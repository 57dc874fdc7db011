#include "korvidan/objects/dictionary.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "korvidan/support/keyed_hash.h"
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

void Dictionary::mark_all_hard_owned(std::vector<std::string> names) {
  // The names held so far come first, as if entered before the new ones. Walking from the end, the
  // first sight of a name is its last entry, the one that stays.
  names.insert(names.begin(), std::make_move_iterator(hard_owned_names.begin()),
               std::make_move_iterator(hard_owned_names.end()));
  KeyedHashSet<std::string> seen;  // names in ASCII upper case
  seen.reserve(names.size());
  std::vector<std::string> kept;
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    std::string key = *name;
    for (char& c : key) c = ascii_upper(c);
    if (seen.insert(std::move(key)).second) kept.push_back(std::move(*name));
  }
  hard_owned_names.assign(std::make_move_iterator(kept.rbegin()), std::make_move_iterator(kept.rend()));
}

}  // namespace korvidan
