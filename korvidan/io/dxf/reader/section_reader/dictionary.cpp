// The DICTIONARY and ACDBDICTIONARYWDFLT readers.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "korvidan/io/dxf/reader/section_reader/common_objects.h"
#include "korvidan/support/hex_values.h"

namespace korvidan {
namespace {

// The entries of either dictionary kind: a group 3 names the entry, the next good 350 or 360
// completes it. A bad handle text loses the name; a handle without a name is dropped.
class DictionaryEntryCollector {
 public:
  void name(std::string_view text) { pending_.emplace(text); }

  // The entry that the handle completes, if any (its name moves out of the collector).
  std::optional<DictionaryEntry> complete(std::string_view handle_text) {
    if (!pending_) return std::nullopt;
    const std::optional<Handle> handle = parse_hex_digits(handle_text);
    std::optional<std::string> name = std::exchange(pending_, std::nullopt);
    if (!handle) return std::nullopt;
    return DictionaryEntry{std::move(*name), *handle};
  }

 private:
  std::optional<std::string> pending_;
};

void take_dictionary_handle(std::string_view text, Handle& field) {
  if (const std::optional<Handle> handle = parse_hex_digits(text)) field = *handle;
}

}  // namespace

Result<Dictionary> read_dictionary(DxfCodeReader& reader) {
  Dictionary dictionary;
  DictionaryEntryCollector collector;
  // The names of the 360 entries in file order; they become the hard-owned names in one pass at the
  // end, since removing a repeated name at each entry would walk the whole list each time.
  std::vector<std::string> hard_owned;
  const auto finish = [&]() -> Dictionary {
    dictionary.mark_all_hard_owned(std::move(hard_owned));
    return std::move(dictionary);
  };
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    const CodePair& pair = **next;
    switch (pair.code) {
      case 0:
        reader.push_back(pair);
        return finish();
      case 3:
        collector.name(pair.value);
        break;
      case 350:
      case 360:
        if (std::optional<DictionaryEntry> entry = collector.complete(pair.value)) {
          if (pair.code == 360) hard_owned.push_back(entry->name);
          dictionary.entries.push_back(std::move(*entry));
        }
        break;
      case 5:
        if (dictionary.handle == 0) take_dictionary_handle(pair.value, dictionary.handle);
        break;
      case 330:
        take_dictionary_handle(pair.value, dictionary.owner);
        break;
      case 280:
        if (const std::optional<int16_t> value = pair.int16_value()) dictionary.hard_owner = *value != 0;
        break;
      case 281:
        if (const std::optional<int16_t> value = pair.int16_value()) dictionary.cloning = *value;
        break;
      default:
        break;
    }
  }
  return finish();
}

Result<DictionaryWithDefault> read_dictionary_with_default(DxfCodeReader& reader) {
  DictionaryWithDefault dictionary;
  DictionaryEntryCollector collector;
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    const CodePair& pair = **next;
    switch (pair.code) {
      case 0:
        reader.push_back(pair);
        return dictionary;
      case 3:
        collector.name(pair.value);
        break;
      case 350:
      case 360:
        if (std::optional<DictionaryEntry> entry = collector.complete(pair.value))
          dictionary.entries.push_back(std::move(*entry));
        break;
      case 5:
        if (dictionary.handle == 0) take_dictionary_handle(pair.value, dictionary.handle);
        break;
      case 330:
        take_dictionary_handle(pair.value, dictionary.owner);
        break;
      case 340:
        take_dictionary_handle(pair.value, dictionary.default_handle);
        break;
      case 280: {
        const std::optional<int16_t> value = pair.int16_value();
        dictionary.hard_owner = value && *value != 0;
        break;
      }
      case 281:
        if (const std::optional<int16_t> value = pair.int16_value()) dictionary.cloning = *value;
        break;
      default:
        break;
    }
  }
  return dictionary;
}

}  // namespace korvidan
