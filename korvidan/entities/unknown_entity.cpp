/*
 * Keeps a record's value texts joined in one buffer; since an entry stores just its end, groups
 * must be appended in order and a value's start is read from the entry before it.
 */
#include "korvidan/entities/unknown_entity.h"

#include <utility>

namespace korvidan {

TextGroups::TextGroups(std::initializer_list<TextGroup> groups) {
  for (const TextGroup& group : groups) push_back(group.code, group.value);
}

void TextGroups::push_back(int32_t code, std::string_view value) {
  text_.append(value);
  // The end is taken after the append: values "AB", "" and "C" give ends 2, 2 and 3, so index 1
  // reads as empty.
  entries_.push_back(Entry{code, text_.size()});
}

void TextGroups::shrink_to_fit() {
  text_.shrink_to_fit();
  entries_.shrink_to_fit();
}

// No bounds check: index must be below size().
TextGroups::Group TextGroups::operator[](std::size_t index) const {
  const std::size_t begin = index == 0 ? 0 : entries_[index - 1].end;
  return Group{entries_[index].code, std::string_view(text_).substr(begin, entries_[index].end - begin)};
}

bool operator==(const TextGroups& groups, const std::vector<TextGroup>& list) {
  if (groups.size() != list.size()) return false;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const TextGroups::Group group = groups[i];
    if (group.code != list[i].code || group.value != list[i].value) return false;
  }
  return true;
}

UnknownEntity::UnknownEntity(Name name) : class_name(std::move(name)) {}

}  // namespace korvidan
