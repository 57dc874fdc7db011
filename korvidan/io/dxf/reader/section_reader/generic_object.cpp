// Objects kept with their groups: the common data taken apart, every other group typed by its code
// under the latest subclass marker; and the take operations that the linetype readers build on.
#include <algorithm>
#include <utility>

#include "korvidan/io/dxf/reader/section_reader/extended_objects.h"
#include "korvidan/io/dxf/reader/section_reader/typed_pairs.h"
#include "korvidan/support/hex_values.h"

namespace korvidan {

// Sorts each pair once: common data goes to the record's own fields, and what is left goes to
// `values` in file order. In the switch, `continue` means the pair has been used, while `break`
// lets it fall through to be stored.
Result<dxf_objects::GenericObject> read_generic_object(DxfCodeReader& reader, std::string_view record_name) {
  dxf_objects::GenericObject record;
  record.record_name = std::string(record_name);
  record.class_name = std::string(class_info_for_dxf_name(record_name));
  Name marker;        // one text for all the groups under it
  std::string group;  // the text of the latest 102; empty or "}" means outside every group
  bool owner_taken = false;
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    const CodePair& pair = **next;
    if (pair.code == 0) {
      reader.push_back(pair);
      break;
    }
    const bool outside = group.empty() || group == "}";
    switch (pair.code) {
      case 5:
        // Only the first nonzero handle is taken as the object's own. A later group 5 is data of
        // the object and is stored with the other values.
        if (record.handle == 0) {
          record.handle = parse_handle_hex(pair.value);
          continue;
        }
        break;
      case 100:
        marker = Name(pair.value);
        continue;
      case 102:
        group = std::string(pair.value);
        continue;
      case 330:
        // A 330 has three uses: a reactor inside the reactors group, the owner when it is the
        // first outside every group, and otherwise plain data. With 330 = A and then 330 = B
        // outside groups, A is the owner and B is stored.
        if (group == "{ACAD_REACTORS") {
          record.reactors.push_back(parse_handle_hex(pair.value));
          continue;
        }
        if (outside && !owner_taken) {
          record.owner = parse_handle_hex(pair.value);
          // A separate flag is needed because an owner of 0 also counts as taken; testing the
          // owner for 0 would make the next 330 overwrite it.
          owner_taken = true;
          continue;
        }
        break;
      case 360:
        if (group == "{ACAD_XDICTIONARY") {
          record.xdictionary = parse_handle_hex(pair.value);
          continue;
        }
        break;
      default:
        break;
    }
    record.values.push_back(pair_to_typed_value(marker, pair));
  }
  return record;
}

// Removes the first match, so repeated calls with the same marker and code walk through the
// duplicates in file order. What remains in the list is what no caller has asked for.
std::optional<TypedValue> take_typed_value(std::vector<TypedPair>& values, std::string_view marker,
                                           int32_t code) {
  const auto found = std::find_if(values.begin(), values.end(), [&](const TypedPair& entry) {
    return entry.code == code && entry.marker == marker;
  });
  if (found == values.end()) return std::nullopt;
  std::optional<TypedValue> value(std::move(found->value));
  values.erase(found);
  return value;
}

// Takes all matches at once, for a code that repeats. Entries that don't match stay in the list in
// their order, and no match gives an empty result.
std::vector<TypedValue> take_all_typed_values(std::vector<TypedPair>& values, std::string_view marker,
                                              int32_t code) {
  std::vector<TypedValue> taken;
  std::erase_if(values, [&](TypedPair& entry) {
    if (entry.code != code || entry.marker != marker) return false;
    taken.push_back(std::move(entry.value));
    return true;
  });
  return taken;
}

// The kind is checked before std::get, which throws when the variant holds another alternative.
// The typed_ functions below do the same.
std::string typed_text(const std::optional<TypedValue>& value) {
  if (!value || typed_value_kind(*value) != TypedValueKind::Text) return {};
  return std::get<0>(*value);
}

// Widens the three integer kinds to 32 bits. Other kinds are not converted: a Byte 7 gives 7, but
// a Double 7.0 gives the fallback.
int32_t typed_int(const std::optional<TypedValue>& value, int32_t fallback) {
  if (!value) return fallback;
  switch (typed_value_kind(*value)) {
    case TypedValueKind::Byte:
      return std::get<2>(*value);
    case TypedValueKind::Int16:
      return std::get<3>(*value);
    case TypedValueKind::Int32:
      return std::get<4>(*value);
    default:
      return fallback;
  }
}

// Accepts integer kinds as well as Bool, with any nonzero number as true. A missing value or
// another kind is false.
bool typed_bool(const std::optional<TypedValue>& value) {
  if (!value) return false;
  switch (typed_value_kind(*value)) {
    case TypedValueKind::Bool:
      return std::get<1>(*value) != 0;
    case TypedValueKind::Byte:
      return std::get<2>(*value) != 0;
    case TypedValueKind::Int16:
      return std::get<3>(*value) != 0;
    case TypedValueKind::Int32:
      return std::get<4>(*value) != 0;
    default:
      return false;
  }
}

double typed_real(const std::optional<TypedValue>& value, double fallback) {
  if (!value || typed_value_kind(*value) != TypedValueKind::Double) return fallback;
  return std::get<6>(*value);
}

Handle typed_handle(const std::optional<TypedValue>& value) {
  if (!value || typed_value_kind(*value) != TypedValueKind::Handle) return 0;
  return std::get<7>(*value);
}

// The result always has 16 bytes: 10 stored bytes are followed by six zeros, and of 20 only the
// first 16 are copied.
std::array<uint8_t, 16> typed_identifier(const std::optional<TypedValue>& value) {
  std::array<uint8_t, 16> identifier{};
  if (!value || typed_value_kind(*value) != TypedValueKind::Binary) return identifier;
  const std::vector<uint8_t>& bytes = std::get<8>(*value);
  std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), identifier.size()), identifier.begin());
  return identifier;
}

}  // namespace korvidan
