#pragma once
// Builds an entity of a kind with every part of its record present: every list holds entries (a
// list of variants one entry per alternative), every option and box is engaged, every single
// variant holds the alternative `choice` picks, every integer and flag is away from its default
// and every text is filled. The record's members are walked as the model dump walks them (its
// member tables and bindings, testing/model_dump_*.inc), so nothing here names a member. The
// doubles are left for the caller, which writes each one through the dump
// (orvane::testing::entity_numbers) by the field's role.
//
// A record type met again inside itself (a compound file's storages) is left as it is made, and so
// is a type the dump's tables cannot walk: both are kept whole by every map.

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "korvidan/entities/entity.h"

namespace korvidan::testing::record_filler {

// The dump's bindings and member tables, used as they are generated.
#include "testing/model_dump_fields.inc"

struct RecordFieldNames {
  std::string_view record;
  std::string_view fields;
  std::string_view handles;
};
#include "testing/model_dump_names.inc"

template <class T>
constexpr std::string_view qualified_type_name() {
  const std::string_view signature = __PRETTY_FUNCTION__;
  const std::size_t start = signature.find("T = ") + 4;
  const std::size_t end = signature.find_first_of(";]", start);
  return signature.substr(start, end - start);
}

// The member count of T as the dump's table names its members; 0 when the table does not know T.
template <class T>
constexpr std::size_t named_member_count() {
  const std::string_view name = qualified_type_name<T>();
  for (const RecordFieldNames& entry : kRecordFieldNames) {
    if (entry.record != name) continue;
    std::size_t count = entry.fields.empty() ? 0 : 1;
    for (const char c : entry.fields) count += c == ' ' ? 1 : 0;
    return count;
  }
  return 0;
}

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsBox : std::false_type {};
template <class T>
struct IsBox<Box<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsArray : std::false_type {};
template <class T, std::size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};
template <class T>
struct IsVariant : std::false_type {};
template <class... T>
struct IsVariant<std::variant<T...>> : std::true_type {};
template <class T>
struct IsPair : std::false_type {};
template <class A, class B>
struct IsPair<std::pair<A, B>> : std::true_type {};
template <class T>
struct IsBitset : std::false_type {};
template <std::size_t N>
struct IsBitset<std::bitset<N>> : std::true_type {};

// How a value of T is made to start from: 0 when it cannot be.
template <class T>
constexpr int how_made() {
  if constexpr (std::is_default_constructible_v<T>) {
    return 1;
  } else if constexpr (std::is_constructible_v<T, std::string, std::string, std::string>) {
    return 2;
  } else if constexpr (std::is_constructible_v<T, std::string, std::string>) {
    return 3;
  } else if constexpr (std::is_constructible_v<T, std::string, Vector3>) {
    return 4;
  } else if constexpr (std::is_constructible_v<T, Vector3, Vector3>) {
    return 5;
  } else if constexpr (std::is_constructible_v<T, Vector3, Vector3, Vector3, Vector3>) {
    return 6;
  } else if constexpr (std::is_constructible_v<T, std::string_view, Vector3, double, double>) {
    return 7;
  } else if constexpr (std::is_constructible_v<T, Name>) {
    return 8;
  } else {
    return 0;
  }
}

template <class T>
inline constexpr bool kCanMake = how_made<T>() != 0;

// A value of T to start from: its default, or for the records that take arguments, plain ones.
template <class T>
std::optional<T> made() {
  constexpr int how = how_made<T>();
  if constexpr (how == 1) {
    return T{};
  } else if constexpr (how == 2) {
    return T("TAG", "PROMPT", "VALUE");
  } else if constexpr (how == 3) {
    return T("TAG", "VALUE");
  } else if constexpr (how == 4) {
    return T("B", Vector3{});
  } else if constexpr (how == 5) {
    return T(Vector3{}, Vector3{1, 0, 0});
  } else if constexpr (how == 6) {
    return T(Vector3{}, Vector3{}, Vector3{}, Vector3{});
  } else if constexpr (how == 7) {
    return T("i.png", Vector3{}, 1.0, 1.0);
  } else if constexpr (how == 8) {
    return T(Name("WIDGET"));
  } else {
    return std::nullopt;
  }
}

class Filler {
 public:
  explicit Filler(std::size_t choice) : choice_(choice) {}

  template <class T>
  void fill(T& value) {
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<V, bool>) {
      value = !value;
    } else if constexpr (std::is_floating_point_v<V> || std::is_enum_v<V>) {
      // Doubles are the caller's; enumerations stay valid.
    } else if constexpr (std::is_integral_v<V>) {
      value = static_cast<V>(2 + counter_++ % 90);
    } else if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, Name>) {
      value = V(std::string("t") + std::to_string(counter_++));
    } else if constexpr (std::is_same_v<V, std::monostate> || IsBitset<V>::value) {
    } else if constexpr (IsOptional<V>::value || IsBox<V>::value) {
      using Inner = std::remove_cvref_t<decltype(*value)>;
      if (std::optional<Inner> inner = made<Inner>()) {
        value.emplace(std::move(*inner));
        fill(*value);
      }
    } else if constexpr (IsVariant<V>::value) {
      fill_alternative(value, choice_ % std::variant_size_v<V>);
    } else if constexpr (IsPair<V>::value) {
      fill(value.first);
      fill(value.second);
    } else if constexpr (std::is_same_v<V, std::vector<uint8_t>>) {
      value = {1, 2, 3};
    } else if constexpr (IsVector<V>::value) {
      fill_list(value);
    } else if constexpr (IsArray<V>::value) {
      for (auto& item : value) fill(item);
    } else if constexpr (std::is_same_v<V, EntityCommon>) {
      fill_common(value);
    } else if constexpr (std::is_same_v<V, Dimension>) {
      pick(value.record, choice_ % std::variant_size_v<DimensionRecord>);
      std::visit([&](auto& kind) { fill_base(static_cast<DimensionBase&>(kind)); }, value.record);
    } else if constexpr (requires {
                           value.begin();
                           value.end();
                         }) {
      // A container of its own making (a record's groups): as the dump, it is no record to walk.
    } else if constexpr (std::is_class_v<V>) {
      fill_record(value);
    }
  }

 private:
  std::size_t choice_;
  uint64_t counter_ = 0;
  std::vector<const std::type_info*> open_;  // the record types being filled, outermost first

  template <class V, std::size_t... I>
  void pick_at(V& variant, std::size_t index, std::index_sequence<I...>) {
    static_cast<void>(((index == I && (emplace_made<I>(variant), true)) || ...));
  }
  template <std::size_t I, class V>
  void emplace_made(V& variant) {
    using Alt = std::variant_alternative_t<I, V>;
    if (std::optional<Alt> alt = made<Alt>()) variant.template emplace<I>(std::move(*alt));
  }
  template <class V>
  void pick(V& variant, std::size_t index) {
    pick_at(variant, index, std::make_index_sequence<std::variant_size_v<V>>{});
  }
  template <class V>
  void fill_alternative(V& variant, std::size_t index) {
    pick(variant, index);
    std::visit([&](auto& alternative) { fill(alternative); }, variant);
  }

  void fill_list(std::vector<bool>& list) { list = {true, false, true}; }

  template <class T>
  void fill_list(std::vector<T>& list) {
    if (!made<T>()) return;
    // Two entries show that each is mapped on its own; deep inside a record one keeps it small.
    std::size_t n = open_.size() <= 2 ? 2 : 1;
    if constexpr (IsVariant<T>::value) n = std::variant_size_v<T>;
    list.clear();
    for (std::size_t i = 0; i < n; ++i) {
      list.push_back(*made<T>());
      if constexpr (IsVariant<T>::value) {
        fill_alternative(list.back(), i);
      } else {
        fill(list.back());
      }
    }
  }

  template <class R>
  void fill_record(R& record) {
    constexpr std::size_t named = named_member_count<R>();
    if constexpr (named > 0 && named <= 96) {
      if (std::find(open_.begin(), open_.end(), &typeid(R)) != open_.end()) return;
      open_.push_back(&typeid(R));
      // The binding is the dump's, made for reading; the record itself is ours to write.
      for_each_field_of<named>(record, [&](const auto& member) {
        fill(const_cast<std::remove_cvref_t<decltype(member)>&>(member));
      });
      open_.pop_back();
    }
  }

  void fill_base(DimensionBase& base) {
    for_each_field_of<named_member_count<DimensionBase>()>(
        base, [&](const auto& member) { fill(const_cast<std::remove_cvref_t<decltype(member)>&>(member)); });
  }

  // The common data through its setters: every value kind of the extended data once.
  void fill_common(EntityCommon& c) {
    fill(c.handle);
    fill(c.owner);
    fill(c.layer);
    fill(c.linetype);
    c.transparency = 7;
    c.invisible = true;
    c.entity_mode = 1;
    c.set_linetype_handle(Handle{0x51});
    c.set_xdictionary(Handle{0x52});
    c.set_reactors({Handle{0x53}});
    ExtendedDataEntry entry;
    entry.application_name = "APP";
    entry.values.resize(std::variant_size_v<ExtendedDataValue>);
    for (std::size_t i = 0; i < entry.values.size(); ++i) fill_alternative(entry.values[i], i);
    c.set_extended_data({entry});
    c.set_raw_extended_data({ExtendedDataBlock{0x54, {1, 2}}});
    c.set_color_name(std::string("red"));
  }
};

}  // namespace korvidan::testing::record_filler
