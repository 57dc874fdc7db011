#include "testing/model_dump.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace orvane::testing {

namespace dump_detail {

// Converts to any member type, so that T{AnyField, ...} with N of them is well-formed exactly when
// T is an aggregate of at least N members. Only ever named in unevaluated checks.
struct AnyField {
  template <class T>
  operator T() const;  // NOLINT(google-explicit-constructor): declared only, never called
};

}  // namespace dump_detail

namespace {

using namespace korvidan;
using dump_detail::AnyField;

// --- Counting the members of an aggregate ------------------------------------------------------

template <class T, std::size_t... I>
constexpr bool brace_initialisable(std::index_sequence<I...>) {
  return requires {
    T{(static_cast<void>(I), AnyField{})...};
  };
}

template <class T, std::size_t N = 0>
constexpr std::size_t aggregate_field_count() {
  if constexpr (!brace_initialisable<T>(std::make_index_sequence<N + 1>{})) {
    return N;
  } else {
    return aggregate_field_count<T, N + 1>();
  }
}

// Records with constructors of their own are no aggregates; their member count is given here. A
// wrong count does not compile (a structured binding names every member).
template <class T>
inline constexpr std::size_t kFieldCount = aggregate_field_count<T>();
template <>
inline constexpr std::size_t kFieldCount<Ray> = 3;
template <>
inline constexpr std::size_t kFieldCount<Insert> = 16;
template <>
inline constexpr std::size_t kFieldCount<Block> = 5;
template <>
inline constexpr std::size_t kFieldCount<Attribute> = 26;
template <>
inline constexpr std::size_t kFieldCount<AttributeDefinition> = 27;
template <>
inline constexpr std::size_t kFieldCount<Solid> = 8;
template <>
inline constexpr std::size_t kFieldCount<Face3D> = 6;
template <>
inline constexpr std::size_t kFieldCount<RasterImage> = 18;
template <>
inline constexpr std::size_t kFieldCount<Surface> = 11;
template <>
inline constexpr std::size_t kFieldCount<Underlay> = 14;
template <>
inline constexpr std::size_t kFieldCount<UnknownEntity> = 7;
template <>
inline constexpr std::size_t kFieldCount<Layout> = 51;
template <>
inline constexpr std::size_t kFieldCount<PlotSettings> = 33;
template <>
inline constexpr std::size_t kFieldCount<MLineStyle> = 16;
template <>
inline constexpr std::size_t kFieldCount<TableStyle> = 17;

#include "testing/model_dump_fields.inc"

// --- The names of the members ---------------------------------------------------------------------

struct RecordFieldNames {
  std::string_view record;   // qualified, "korvidan::Line"
  std::string_view fields;   // separated by single spaces
  std::string_view handles;  // the members whose type holds a Handle, separated by single spaces
};

#include "testing/model_dump_names.inc"

// The qualified name of T as the compiler spells it ("korvidan::Line").
template <class T>
constexpr std::string_view qualified_type_name() {
  const std::string_view signature = __PRETTY_FUNCTION__;
  const std::size_t start = signature.find("T = ") + 4;
  const std::size_t end = signature.find_first_of(";]", start);
  return signature.substr(start, end - start);
}

template <class T>
std::string_view short_type_name() {
  const std::string_view name = qualified_type_name<T>();
  const std::size_t last = name.rfind("::");
  return last == std::string_view::npos ? name : name.substr(last + 2);
}

std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    out.push_back(text.substr(0, space));
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
  }
  return out;
}

// The members of one record: their names, and for each whether its type holds a Handle.
struct MemberNames {
  std::vector<std::string> names;
  std::vector<bool> holds_handles;
};

// The members of R, or none when the table does not know R or names another member count than
// the dump binds (the table is older than the record: tools/gen_model_dump_names.py).
template <class R>
const MemberNames& field_names() {
  static const MemberNames members = [] {
    MemberNames out;
    const std::string_view record = qualified_type_name<R>();
    const auto* end = std::end(kRecordFieldNames);
    const auto* found = std::lower_bound(
        std::begin(kRecordFieldNames), end, record,
        [](const RecordFieldNames& entry, std::string_view key) { return entry.record < key; });
    if (found == end || found->record != record) return out;
    const std::vector<std::string_view> handles = words_of(found->handles);
    for (const std::string_view name : words_of(found->fields)) {
      out.names.emplace_back(name);
      out.holds_handles.push_back(std::find(handles.begin(), handles.end(), name) != handles.end());
    }
    if (out.names.size() != kFieldCount<R>) out = {};
    return out;
  }();
  return members;
}

// --- The dump ------------------------------------------------------------------------------------

template <class T>
concept Iterable = requires(const T& t) {
  t.begin();
  t.end();
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVariant : std::false_type {};
template <class... T>
struct IsVariant<std::variant<T...>> : std::true_type {};
template <class T>
struct IsBox : std::false_type {};
template <class T>
struct IsBox<Box<T>> : std::true_type {};
template <class T>
struct IsPairOrTuple : std::false_type {};
template <class A, class B>
struct IsPairOrTuple<std::pair<A, B>> : std::true_type {};
template <class... T>
struct IsPairOrTuple<std::tuple<T...>> : std::true_type {};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsBitset : std::false_type {};
template <std::size_t N>
struct IsBitset<std::bitset<N>> : std::true_type {};

template <class T>
std::pair<std::string_view, const T*> named_member(std::string_view name, const T& value) {
  return {name, &value};
}
// A member of a record written out by hand, with its name.
#define DUMP_MEMBER(record, member) named_member(#member, (record).member)

class Dumper {
 public:
  std::string out;
  // When set, every value also lands here as one field under its path.
  std::vector<DumpField>* fields = nullptr;
  // When set (with `fields`), every double also lands here with its path and place.
  std::vector<NumberField>* numbers = nullptr;

  template <class T>
  void put(const T& value) {
    using V = std::remove_cvref_t<T>;
    const std::size_t mark = out.size();
    if constexpr (std::is_same_v<V, bool>) {
      out += value ? "true" : "false";
      leaf(mark);
    } else if constexpr (std::is_floating_point_v<V>) {
      put_double(static_cast<double>(value));
      leaf(mark, static_cast<double>(value));
      // The walk only reads; the place is written by the caller that handed its record over mutable.
      if constexpr (std::is_same_v<V, double>)
        if (numbers != nullptr) numbers->push_back({path_, const_cast<double*>(&value)});
    } else if constexpr (std::is_enum_v<V>) {
      put_integer(static_cast<std::underlying_type_t<V>>(value));
      leaf(mark);
    } else if constexpr (std::is_integral_v<V>) {
      put_integer(value);
      leaf(mark, std::nullopt, in_handle_ && std::is_same_v<V, Handle>);
    } else if constexpr (std::is_convertible_v<const V&, std::string_view>) {
      put_text(std::string_view(value));
      leaf(mark);
    } else if constexpr (std::is_same_v<V, std::monostate>) {
      out += "-";
      leaf(mark);
    } else if constexpr (IsOptional<V>::value || IsBox<V>::value || IsSharedPtr<V>::value) {
      if (value) {
        put(*value);
      } else {
        out += "none";
        leaf(mark);
      }
    } else if constexpr (IsVariant<V>::value) {
      put_alternative(value.index(), value);
    } else if constexpr (IsPairOrTuple<V>::value) {
      out += '(';
      std::size_t i = 0;
      std::apply([&](const auto&... items) { ((step(".", i++, [&] { put(items); }), out += ' '), ...); },
                 value);
      out += ')';
    } else if constexpr (IsBitset<V>::value) {
      out += value.to_string();
      leaf(mark);
    } else if constexpr (std::is_same_v<V, Entity>) {
      put_entity(value);
    } else if constexpr (std::is_same_v<V, Object>) {
      put_alternative(value.index(), static_cast<const ObjectVariant&>(value));
    } else if constexpr (std::is_same_v<V, std::vector<uint8_t>>) {
      // Bytes are one field: a field a byte would make a list of thousands out of one picture.
      out += '[';
      for (const uint8_t byte : value) {
        put_integer(byte);
        out += ' ';
      }
      out += ']';
      leaf(mark);
    } else if constexpr (Iterable<V>) {
      std::size_t count = 0;
      for (auto it = value.begin(); it != value.end(); ++it) ++count;
      node(std::to_string(count) + " items");
      out += '[';
      std::size_t i = 0;
      for (const auto& item : value) {
        step("[", i++, [&] { put(item); });
        out += ' ';
      }
      out += ']';
    } else {
      put_record(value);
    }
  }

 private:
  std::string path_;
  // Whether the member being written holds handles: its 64-bit integers are handles.
  bool in_handle_ = false;

  // The field of a value just written from `mark` on.
  void leaf(std::size_t mark, std::optional<double> number = std::nullopt, bool handle = false) {
    if (fields != nullptr) fields->push_back({path_, out.substr(mark), number, handle});
  }

  // Writes a part with `in_handle_` set as given, and restores it.
  template <class F>
  void with_handles(bool handle, F&& put_part) {
    const bool outer = in_handle_;
    in_handle_ = handle;
    put_part();
    in_handle_ = outer;
  }

  // A field that only says what holds the fields below it: a list's length, a variant's choice.
  void node(std::string value) {
    if (fields != nullptr) fields->push_back({path_, std::move(value), std::nullopt});
  }

  // Puts one part under the path: ".name", "[3]" for the fourth item, "<2>" for a variant's third
  // alternative, ".1" for a pair's second member.
  template <class F>
  void step(std::string_view open, std::size_t index, F&& put_part) {
    if (fields == nullptr) {
      put_part();
      return;
    }
    const std::size_t length = path_.size();
    path_ += open;
    path_ += std::to_string(index);
    if (open == "[") path_ += ']';
    if (open == "<") path_ += '>';
    put_part();
    path_.resize(length);
  }

  // A named member, which holds handles or not whatever the part around it holds.
  template <class F>
  void named_step(std::string_view name, bool holds_handles, F&& put_part) {
    if (fields == nullptr) {
      put_part();
      return;
    }
    const std::size_t length = path_.size();
    if (!path_.empty()) path_ += '.';
    path_ += name;
    with_handles(holds_handles, put_part);
    path_.resize(length);
  }

  template <class V>
  void put_alternative(std::size_t index, const V& variant) {
    node("alternative " + std::to_string(index));
    put_integer(index);
    out += ':';
    // The model's variants hold a 64-bit integer only as a handle (an extended-data or an extension
    // record value that names a record).
    step("<", index, [&] {
      std::visit(
          [&](const auto& alternative) {
            with_handles(in_handle_ || std::is_same_v<std::remove_cvref_t<decltype(alternative)>, Handle>,
                         [&] { put(alternative); });
          },
          variant);
    });
  }

  template <class I>
  void put_integer(I value) {
    std::array<char, 32> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), end);
  }

  // Twelve significant digits: a lost or misplaced field shows, while the last bits that two math
  // libraries may round apart (sines and cosines of the explosion) do not. Every NaN is "nan".
  void put_double(double value) {
    if (value != value) {
      out += "nan";
      return;
    }
    if (value == 0.0) value = 0.0;  // -0 and 0
    std::array<char, 64> buffer{};
    const auto [end, ec] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 12);
    out.append(buffer.data(), end);
  }

  void put_text(std::string_view text) {
    out += '"';
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        out += '\\';
        out += c;
      } else if (byte < 0x20 || byte == 0x7F) {
        out += "\\x";
        out += "0123456789abcdef"[byte >> 4];
        out += "0123456789abcdef"[byte & 15];
      } else {
        out += c;
      }
    }
    out += '"';
  }

  template <class R>
  void put_record(const R& record) {
    // A record that is no aggregate counts 0 members unless kFieldCount names its count.
    static_assert(kFieldCount<R> > 0 || std::is_empty_v<R>, "give the record's member count in kFieldCount");
    out += '{';
    const MemberNames& members = fields != nullptr ? field_names<R>() : no_names();
    std::size_t i = 0;
    for_each_field_of<kFieldCount<R>>(record, [&](const auto& field) {
      if (members.names.empty()) {
        with_handles(false, [&] { step(".#", i, [&] { put(field); }); });
      } else {
        named_step(members.names[i], members.holds_handles[i], [&] { put(field); });
      }
      ++i;
      out += ' ';
    });
    out += '}';
  }

  static const MemberNames& no_names() {
    static const MemberNames none;
    return none;
  }

  void put_entity(const Entity& entity) {
    put_alternative(entity.index(), static_cast<const EntityVariant&>(entity));
  }

  // One named member: " name=" and its value in the text, the name in the field's path.
  template <class T>
  void put_named(std::string_view name, const T& value, bool first = false, bool holds_handles = false) {
    if (!first) out += ' ';
    out += name;
    out += '=';
    named_step(name, holds_handles, [&] { put(value); });
  }

 public:
  // The common data in the order of its fields, whichever of them the model keeps in line.
  void put_record(const EntityCommon& c) {
    out += '{';
    put_named("handle", c.handle, true, true);
    put_named("owner", c.owner, false, true);
    put_named("layer", c.layer);
    put_named("linetype", c.linetype);
    put_named("linetype_scale", c.linetype_scale);
    put_named("color", c.color);
    put_named("line_weight", c.line_weight);
    put_named("transparency", c.transparency);
    put_named("invisible", c.invisible);
    put_named("entity_mode", c.entity_mode);
    put_named("has_binary_data", c.has_binary_data);
    put_named("material_flags", c.material_flags);
    put_named("shadow_flags", c.shadow_flags);
    put_named("plot_style_flags", c.plot_style_flags);
    put_named("linetype_handle", c.linetype_handle(), false, true);
    put_named("xdictionary", c.xdictionary(), false, true);
    put_named("color_handle", c.color_handle(), false, true);
    put_named("full_visual_style", c.full_visual_style(), false, true);
    put_named("face_visual_style", c.face_visual_style(), false, true);
    put_named("edge_visual_style", c.edge_visual_style(), false, true);
    put_named("material", c.material(), false, true);
    put_named("plot_style", c.plot_style(), false, true);
    put_named("reactors", c.reactors(), false, true);
    put_named("extended_data", c.extended_data());
    put_named("raw_extended_data", c.raw_extended_data());
    put_named("color_name", c.color_name());
    put_named("graphics_data", c.graphics_data());
    out += '}';
  }

  // A dimension is its kind record: the common dimension data, then the kind's own points. The
  // fields of every kind lie directly under the dimension.
  void put_record(const Dimension& dimension) {
    put_integer(dimension.record.index());
    out += ':';
    node("dimension kind " + std::to_string(dimension.record.index()));
    std::visit([&](const auto& record) { put(record); }, dimension.record);
  }

  // Each value with its name, separated by spaces (the text shows the values only).
  template <class... F>
  void put_values(const std::pair<std::string_view, const F*>&... values) {
    bool first = true;
    ((first ? void() : void(out += ' '), first = false,
      named_step(values.first, false, [&] { put(*values.second); })),
     ...);
  }

  void put_base(const DimensionBase& b) {
    put_values(DUMP_MEMBER(b, common), DUMP_MEMBER(b, text), DUMP_MEMBER(b, dimension_style_name),
               DUMP_MEMBER(b, block_name), DUMP_MEMBER(b, definition_point), DUMP_MEMBER(b, text_midpoint),
               DUMP_MEMBER(b, clone_insertion_point), DUMP_MEMBER(b, normal), DUMP_MEMBER(b, text_rotation),
               DUMP_MEMBER(b, horizontal_direction), DUMP_MEMBER(b, actual_measurement),
               DUMP_MEMBER(b, line_spacing_factor), DUMP_MEMBER(b, insert_scale),
               DUMP_MEMBER(b, insert_rotation), DUMP_MEMBER(b, line_spacing_style),
               DUMP_MEMBER(b, attachment_point), DUMP_MEMBER(b, dimension_type), DUMP_MEMBER(b, version),
               DUMP_MEMBER(b, flags), DUMP_MEMBER(b, flip_arrow1), DUMP_MEMBER(b, flip_arrow2),
               DUMP_MEMBER(b, user_text_flag));
  }

  template <class... F>
  void put_kind(const DimensionBase& base, const std::pair<std::string_view, const F*>&... values) {
    out += '{';
    put_base(base);
    if constexpr (sizeof...(F) > 0) {
      out += ' ';
      put_values(values...);
    }
    out += '}';
  }

  void put_record(const AlignedDimension& d) {
    put_kind(d, DUMP_MEMBER(d, first_extension_point), DUMP_MEMBER(d, second_extension_point),
             DUMP_MEMBER(d, dimension_line_point), DUMP_MEMBER(d, extension_line_rotation));
  }
  void put_record(const LinearDimension& d) {
    put_kind(d, DUMP_MEMBER(d, first_extension_point), DUMP_MEMBER(d, second_extension_point),
             DUMP_MEMBER(d, dimension_line_point), DUMP_MEMBER(d, rotation),
             DUMP_MEMBER(d, extension_line_rotation));
  }
  void put_record(const RadiusDimension& d) {
    put_kind(d, DUMP_MEMBER(d, center), DUMP_MEMBER(d, chord_point), DUMP_MEMBER(d, leader_length));
  }
  void put_record(const DiameterDimension& d) {
    put_kind(d, DUMP_MEMBER(d, center), DUMP_MEMBER(d, chord_point), DUMP_MEMBER(d, leader_length));
  }
  void put_record(const Angular2LineDimension& d) {
    put_kind(d, DUMP_MEMBER(d, arc_point), DUMP_MEMBER(d, first_line_start), DUMP_MEMBER(d, first_line_end),
             DUMP_MEMBER(d, second_line_start), DUMP_MEMBER(d, second_line_end));
  }
  void put_record(const Angular3PointDimension& d) {
    put_kind(d, DUMP_MEMBER(d, dimension_line_point), DUMP_MEMBER(d, first_extension_point),
             DUMP_MEMBER(d, second_extension_point), DUMP_MEMBER(d, vertex));
  }
  void put_record(const OrdinateDimension& d) {
    put_kind(d, DUMP_MEMBER(d, origin), DUMP_MEMBER(d, feature_point), DUMP_MEMBER(d, leader_end_point),
             DUMP_MEMBER(d, x_type));
  }
  void put_record(const ArcDimension& d) {
    put_kind(d, DUMP_MEMBER(d, dimension_line_point), DUMP_MEMBER(d, first_extension_point),
             DUMP_MEMBER(d, second_extension_point), DUMP_MEMBER(d, arc_center), DUMP_MEMBER(d, start_angle),
             DUMP_MEMBER(d, end_angle), DUMP_MEMBER(d, leader_start), DUMP_MEMBER(d, leader_end),
             DUMP_MEMBER(d, is_partial), DUMP_MEMBER(d, has_leader));
  }
  void put_record(const LargeRadialDimension& d) {
    put_kind(d, DUMP_MEMBER(d, center), DUMP_MEMBER(d, chord_point), DUMP_MEMBER(d, leader_length),
             DUMP_MEMBER(d, override_center), DUMP_MEMBER(d, jog_point), DUMP_MEMBER(d, jog_angle));
  }
};

}  // namespace

#undef DUMP_MEMBER

std::string dump_entity(const Entity& entity) {
  Dumper dumper;
  dumper.put(entity);
  return std::move(dumper.out);
}

std::string dump_object(const Object& object) {
  Dumper dumper;
  dumper.put(object);
  return std::move(dumper.out);
}

namespace {

// The fields of the record in one of the model's variants, whose alternatives are records or boxes
// of them.
template <class Variant>
RecordFields variant_fields(const Variant& variant) {
  RecordFields out;
  Dumper dumper;
  dumper.fields = &out.fields;
  std::visit(
      [&](const auto& slot) {
        using Slot = std::remove_cvref_t<decltype(slot)>;
        if constexpr (IsBox<Slot>::value) {
          out.kind = short_type_name<typename Slot::value_type>();
        } else {
          out.kind = short_type_name<Slot>();
        }
        dumper.put(slot);
      },
      variant);
  return out;
}

}  // namespace

RecordFields entity_fields(const Entity& entity) {
  return variant_fields(static_cast<const EntityVariant&>(entity));
}

RecordFields object_fields(const Object& object) {
  return variant_fields(static_cast<const ObjectVariant&>(object));
}

std::vector<NumberField> entity_numbers(Entity& entity) {
  std::vector<DumpField> fields;
  std::vector<NumberField> numbers;
  Dumper dumper;
  dumper.fields = &fields;
  dumper.numbers = &numbers;
  std::visit([&](const auto& slot) { dumper.put(slot); }, static_cast<const EntityVariant&>(entity));
  return numbers;
}

namespace {

template <class R>
RecordFields record_fields(const R& record) {
  RecordFields out;
  out.kind = short_type_name<R>();
  Dumper dumper;
  dumper.fields = &out.fields;
  dumper.put(record);
  return out;
}

}  // namespace

RecordFields table_record_fields(const Layer& record) {
  return record_fields(record);
}
RecordFields table_record_fields(const LineType& record) {
  return record_fields(record);
}
RecordFields table_record_fields(const TextStyle& record) {
  return record_fields(record);
}
RecordFields table_record_fields(const BlockRecord& record) {
  return record_fields(record);
}
RecordFields table_record_fields(const DimStyle& record) {
  return record_fields(record);
}
RecordFields table_record_fields(const AppId& record) {
  return record_fields(record);
}
RecordFields table_record_fields(const View& record) {
  return record_fields(record);
}
RecordFields table_record_fields(const VPort& record) {
  return record_fields(record);
}
RecordFields table_record_fields(const Ucs& record) {
  return record_fields(record);
}

std::vector<TableRecordFields> table_record_fields(const Document& document) {
  std::vector<TableRecordFields> out;
  const auto add = [&out](const auto& table) {
    for (const auto& record : table) out.push_back({record.handle, table_record_fields(record)});
  };
  add(document.layers);
  add(document.line_types);
  add(document.text_styles);
  add(document.block_records);
  add(document.dim_styles);
  add(document.app_ids);
  add(document.views);
  add(document.vports);
  add(document.ucss);
  return out;
}

std::string dump_document(const Document& document) {
  std::string out;
  for (const SharedEntity& entity : document.entities) {
    out += "entity ";
    out += entity ? dump_entity(*entity) : std::string("null");
    out += '\n';
  }
  std::map<Handle, const Object*> by_handle;
  for (const auto& [handle, object] : document.objects) by_handle.emplace(handle, &object);
  for (const auto& [handle, object] : by_handle) {
    out += "object ";
    out += std::to_string(handle);
    out += ' ';
    out += dump_object(*object);
    out += '\n';
  }
  return out;
}

}  // namespace orvane::testing

// --- Bytes held -----------------------------------------------------------------------------------

namespace orvane::testing {

namespace {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsArray : std::false_type {};
template <class T, std::size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};
template <class T>
struct IsDeque : std::false_type {};
template <class T, class A>
struct IsDeque<std::deque<T, A>> : std::true_type {};

// What a shared pointer's count and a heap block of its own take beside the record.
constexpr uint64_t kSharedCountBytes = 2 * sizeof(long) + sizeof(void*);
// What a node of a map or a set takes beside its element: the links of a hashed node (the next
// node and the stored hash), of a tree node (three links and a colour).
constexpr uint64_t kHashedNodeBytes = 2 * sizeof(void*);
constexpr uint64_t kTreeNodeBytes = 4 * sizeof(void*);
// A name's shared text: its count, flag, size and pointer beside the characters and their zero.
constexpr uint64_t kNameTextBytes = 3 * sizeof(void*);

// The member counts of the records that the dump writes by hand or never meets.
template <class T>
inline constexpr std::size_t kMeasuredFieldCount = kFieldCount<T>;
template <>
inline constexpr std::size_t kMeasuredFieldCount<DimensionBase> = 22;
template <>
inline constexpr std::size_t kMeasuredFieldCount<ClassRecord> = 13;

// Adds up what the values it is given hold beyond their own bytes, walking every member of every
// record as the dump does.
class HeldMeasure {
 public:
  uint64_t bytes = 0;
  // Whether names count (once each); a record measured alone leaves them out.
  bool names = true;

  template <class T>
  void add(const T& value) {
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_arithmetic_v<V> || std::is_enum_v<V> || std::is_same_v<V, std::monostate> ||
                  IsBitset<V>::value) {
      return;
    } else if constexpr (std::is_same_v<V, Name>) {
      // Shared: a pool hands out one text per distinct name.
      if (names && !value.empty() && seen_.insert(value.data()).second) {
        bytes += value.size() + 1 + kNameTextBytes;
      }
    } else if constexpr (std::is_same_v<V, std::string>) {
      bytes += text_bytes(value);
    } else if constexpr (std::is_convertible_v<const V&, std::string_view>) {
      return;
    } else if constexpr (IsOptional<V>::value) {
      if (value) add(*value);
    } else if constexpr (IsBox<V>::value) {
      if (value) {
        bytes += sizeof(typename V::value_type);
        add(*value);
      }
    } else if constexpr (IsSharedPtr<V>::value) {
      if (value && seen_.insert(value.get()).second) {
        bytes += sizeof(*value) + kSharedCountBytes;
        add(*value);
      }
    } else if constexpr (IsVariant<V>::value) {
      std::visit([&](const auto& alternative) { add(alternative); }, value);
    } else if constexpr (IsPairOrTuple<V>::value) {
      std::apply([&](const auto&... items) { (add(items), ...); }, value);
    } else if constexpr (std::is_same_v<V, Entity>) {
      add(static_cast<const EntityVariant&>(value));
    } else if constexpr (std::is_same_v<V, Object>) {
      add(static_cast<const ObjectVariant&>(value));
    } else if constexpr (std::is_same_v<V, EntityCommon>) {
      add(value.layer);
      add(value.linetype);
      if (const EntityCommonExtras* extras = value.extras()) {
        bytes += sizeof(EntityCommonExtras);
        add(*extras);
      }
    } else if constexpr (std::is_same_v<V, Dimension>) {
      add(value.record);
    } else if constexpr (std::is_base_of_v<DimensionBase, V> && !std::is_same_v<V, DimensionBase>) {
      // A dimension kind adds points and numbers to the common dimension data.
      add(static_cast<const DimensionBase&>(value));
    } else if constexpr (IsVector<V>::value) {
      if constexpr (std::is_same_v<typename V::value_type, bool>) {
        bytes += (value.capacity() + 7) / 8;
      } else {
        bytes += value.capacity() * sizeof(typename V::value_type);
        for (const auto& item : value) add(item);
      }
    } else if constexpr (IsArray<V>::value) {
      for (const auto& item : value) add(item);
    } else if constexpr (IsDeque<V>::value) {
      bytes += value.size() * sizeof(typename V::value_type);
      for (const auto& item : value) add(item);
    } else if constexpr (requires { value.bucket_count(); }) {
      bytes += value.bucket_count() * sizeof(void*) +
               value.size() * (sizeof(typename V::value_type) + kHashedNodeBytes);
      for (const auto& item : value) add(item);
    } else if constexpr (Iterable<V>) {
      uint64_t count = 0;
      for (const auto& item : value) {
        add(item);
        ++count;
      }
      bytes += count * (sizeof(std::remove_cvref_t<decltype(*value.begin())>) + kTreeNodeBytes);
    } else {
      static_assert(kMeasuredFieldCount<V> > 0 || std::is_empty_v<V>,
                    "give the record's member count in kFieldCount");
      for_each_field_of<kMeasuredFieldCount<V>>(value, [&](const auto& field) { add(field); });
    }
  }

  // A symbol table: its records in order with their keys, and the index of the keys.
  template <class Record>
  void add_table(const SymbolTable<Record>& table) {
    add(table.entries().entries());
    bytes += table.size() * (sizeof(std::string) + sizeof(std::size_t) + kHashedNodeBytes + sizeof(void*));
  }

 private:
  // A text's own allocation, if it has one: a short text lies inside the string itself.
  static uint64_t text_bytes(const std::string& text) {
    const auto* inside = reinterpret_cast<const char*>(&text);
    const bool in_place = text.data() >= inside && text.data() < inside + sizeof(text);
    return in_place ? 0 : text.capacity() + 1;
  }

  std::unordered_set<const void*> seen_;  // unkeyed-hash: keyed by the addresses of what the read holds
};

}  // namespace

namespace {

// An entity record as the document keeps it beside what it holds: the record and its shared count,
// its place in the entity list, its entry in the handle index (an entry and a link and a bucket).
constexpr uint64_t kEntityRecordBytes = sizeof(Entity) + kSharedCountBytes + sizeof(SharedEntity) +
                                        sizeof(HandleIndex::Entry) + 2 * sizeof(uint32_t);
// An object as the object map keeps it: a node with its key, and a bucket.
constexpr uint64_t kObjectNodeBytes =
    sizeof(std::pair<const Handle, Object>) + kHashedNodeBytes + sizeof(void*);

}  // namespace

uint64_t held_bytes(const Entity& entity) {
  HeldMeasure measure;
  measure.names = false;
  measure.add(entity);
  return measure.bytes;
}

uint64_t held_bytes(const Object& object) {
  HeldMeasure measure;
  measure.names = false;
  measure.add(object);
  return measure.bytes;
}

uint64_t kept_bytes(const Entity& entity) {
  return kEntityRecordBytes + held_bytes(entity);
}

uint64_t kept_bytes(const Object& object) {
  return kObjectNodeBytes + held_bytes(object);
}

DocumentHeldBytes held_bytes(const Document& document) {
  DocumentHeldBytes out;
  HeldMeasure measure;
  const auto part = [&](uint64_t& into, const auto& add) {
    const uint64_t before = measure.bytes;
    add();
    into += measure.bytes - before;
  };
  part(out.entities, [&] {
    // Each shared record once, as the shared pointers of the list hold them.
    measure.add(document.entities);
    // The handle index: an entry, a link and a bucket per entity.
    measure.bytes += document.entity_index.size() *
                     (kEntityRecordBytes - sizeof(Entity) - kSharedCountBytes - sizeof(SharedEntity));
  });
  part(out.objects, [&] { measure.add(document.objects); });
  part(out.tables, [&] {
    measure.add_table(document.layers);
    measure.add_table(document.line_types);
    measure.add_table(document.text_styles);
    measure.add_table(document.block_records);
    measure.add_table(document.dim_styles);
    measure.add_table(document.app_ids);
    measure.add_table(document.views);
    measure.add_table(document.vports);
    measure.add_table(document.ucss);
    measure.add_table(document.vport_entity_headers);
    measure.add(document.classes.records);
    measure.add(document.classes.name_index);
  });
  part(out.other, [&] {
    measure.add(document.notes.entries);
    measure.add(document.visibility_parameter_index);
    measure.add(document.context_scale_index);
    measure.add(document.handle_link_index);
    measure.add(document.field_index);
    measure.add(document.summary_info);
    measure.add(document.extended_data_index);
    measure.add(document.record_xdictionaries);
    measure.add(document.reactor_index);
    measure.add(document.raw_extended_data_index);
    measure.add(document.block_representation_index);
    measure.add(document.linetype_definition_index);
    measure.add(document.linetype_component_index);
    measure.add(document.view_representation_index);
    measure.add(document.section_definitions);
    measure.add(document.section_view_style);
    measure.add(document.vport_entity_header_handles);
    measure.add(document.data_store_blobs);
    measure.add(document.preview);
    measure.add(document.source_path);
    measure.add(document.data_store_handles);
    measure.add(document.data_store_bytes);
    measure.add(document.sab_fingerprints);
  });
  return out;
}

}  // namespace orvane::testing
