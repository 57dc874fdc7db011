#include "testing/model_dump.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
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

class Dumper {
 public:
  std::string out;

  template <class T>
  void put(const T& value) {
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<V, bool>) {
      out += value ? "true" : "false";
    } else if constexpr (std::is_floating_point_v<V>) {
      put_double(static_cast<double>(value));
    } else if constexpr (std::is_enum_v<V>) {
      put_integer(static_cast<std::underlying_type_t<V>>(value));
    } else if constexpr (std::is_integral_v<V>) {
      put_integer(value);
    } else if constexpr (std::is_convertible_v<const V&, std::string_view>) {
      put_text(std::string_view(value));
    } else if constexpr (std::is_same_v<V, std::monostate>) {
      out += "-";
    } else if constexpr (IsOptional<V>::value || IsBox<V>::value || IsSharedPtr<V>::value) {
      if (value) {
        put(*value);
      } else {
        out += "none";
      }
    } else if constexpr (IsVariant<V>::value) {
      put_integer(value.index());
      out += ':';
      std::visit([&](const auto& alternative) { put(alternative); }, value);
    } else if constexpr (IsPairOrTuple<V>::value) {
      out += '(';
      std::apply([&](const auto&... items) { ((put(items), out += ' '), ...); }, value);
      out += ')';
    } else if constexpr (IsBitset<V>::value) {
      out += value.to_string();
    } else if constexpr (std::is_same_v<V, Entity>) {
      put_entity(value);
    } else if constexpr (std::is_same_v<V, Object>) {
      put_integer(value.index());
      out += ':';
      std::visit([&](const auto& record) { put(record); }, static_cast<const ObjectVariant&>(value));
    } else if constexpr (Iterable<V>) {
      out += '[';
      for (const auto& item : value) {
        put(item);
        out += ' ';
      }
      out += ']';
    } else {
      put_record(value);
    }
  }

 private:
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
    for_each_field_of<kFieldCount<R>>(record, [&](const auto& field) {
      put(field);
      out += ' ';
    });
    out += '}';
  }

  void put_entity(const Entity& entity) {
    put_integer(entity.index());
    out += ':';
    std::visit([&](const auto& record) { put(record); }, static_cast<const EntityVariant&>(entity));
  }

 public:
  // The common data in the order of its fields, whichever of them the model keeps in line.
  void put_record(const EntityCommon& c) {
    out += "{handle=";
    put(c.handle);
    out += " owner=";
    put(c.owner);
    out += " layer=";
    put(c.layer);
    out += " linetype=";
    put(c.linetype);
    out += " linetype_scale=";
    put(c.linetype_scale);
    out += " color=";
    put(c.color);
    out += " line_weight=";
    put(c.line_weight);
    out += " transparency=";
    put(c.transparency);
    out += " invisible=";
    put(c.invisible);
    out += " entity_mode=";
    put(c.entity_mode);
    out += " has_binary_data=";
    put(c.has_binary_data);
    out += " material_flags=";
    put(c.material_flags);
    out += " shadow_flags=";
    put(c.shadow_flags);
    out += " plot_style_flags=";
    put(c.plot_style_flags);
    out += " linetype_handle=";
    put(c.linetype_handle());
    out += " xdictionary=";
    put(c.xdictionary());
    out += " color_handle=";
    put(c.color_handle());
    out += " full_visual_style=";
    put(c.full_visual_style());
    out += " face_visual_style=";
    put(c.face_visual_style());
    out += " edge_visual_style=";
    put(c.edge_visual_style());
    out += " material=";
    put(c.material());
    out += " plot_style=";
    put(c.plot_style());
    out += " reactors=";
    put(c.reactors());
    out += " extended_data=";
    put(c.extended_data());
    out += " raw_extended_data=";
    put(c.raw_extended_data());
    out += " color_name=";
    put(c.color_name());
    out += " graphics_data=";
    put(c.graphics_data());
    out += '}';
  }

  // A dimension is its kind record: the common dimension data, then the kind's own points.
  void put_record(const Dimension& dimension) { put(dimension.record); }

  void put_base(const DimensionBase& b) {
    put(b.common);
    for (const auto* text : {&b.text, &b.dimension_style_name, &b.block_name}) {
      out += ' ';
      put(*text);
    }
    for (const Vector3* point :
         {&b.definition_point, &b.text_midpoint, &b.clone_insertion_point, &b.normal}) {
      out += ' ';
      put(*point);
    }
    for (const double* number :
         {&b.text_rotation, &b.horizontal_direction, &b.actual_measurement, &b.line_spacing_factor}) {
      out += ' ';
      put(*number);
    }
    out += ' ';
    put(b.insert_scale);
    out += ' ';
    put(b.insert_rotation);
    for (const uint8_t* byte :
         {&b.line_spacing_style, &b.attachment_point, &b.dimension_type, &b.version, &b.flags}) {
      out += ' ';
      put(*byte);
    }
    for (const bool* flag : {&b.flip_arrow1, &b.flip_arrow2, &b.user_text_flag}) {
      out += ' ';
      put(*flag);
    }
  }

  template <class... F>
  void put_kind(const DimensionBase& base, const F&... fields) {
    out += '{';
    put_base(base);
    ((out += ' ', put(fields)), ...);
    out += '}';
  }

  void put_record(const AlignedDimension& d) {
    put_kind(d, d.first_extension_point, d.second_extension_point, d.dimension_line_point,
             d.extension_line_rotation);
  }
  void put_record(const LinearDimension& d) {
    put_kind(d, d.first_extension_point, d.second_extension_point, d.dimension_line_point, d.rotation,
             d.extension_line_rotation);
  }
  void put_record(const RadiusDimension& d) { put_kind(d, d.center, d.chord_point, d.leader_length); }
  void put_record(const DiameterDimension& d) { put_kind(d, d.center, d.chord_point, d.leader_length); }
  void put_record(const Angular2LineDimension& d) {
    put_kind(d, d.arc_point, d.first_line_start, d.first_line_end, d.second_line_start, d.second_line_end);
  }
  void put_record(const Angular3PointDimension& d) {
    put_kind(d, d.dimension_line_point, d.first_extension_point, d.second_extension_point, d.vertex);
  }
  void put_record(const OrdinateDimension& d) {
    put_kind(d, d.origin, d.feature_point, d.leader_end_point, d.x_type);
  }
  void put_record(const ArcDimension& d) {
    put_kind(d, d.dimension_line_point, d.first_extension_point, d.second_extension_point, d.arc_center,
             d.start_angle, d.end_angle, d.leader_start, d.leader_end, d.is_partial, d.has_leader);
  }
  void put_record(const LargeRadialDimension& d) {
    put_kind(d, d.center, d.chord_point, d.leader_length, d.override_center, d.jog_point);
  }
};

}  // namespace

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
