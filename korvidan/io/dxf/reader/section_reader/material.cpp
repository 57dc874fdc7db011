// The MATERIAL reader and the procedural textures of its maps.
#include "korvidan/io/dxf/reader/section_reader/material.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "korvidan/io/dxf/reader/dxf_text.h"
#include "korvidan/io/dxf/reader/section_reader/common_data.h"
#include "korvidan/support/hex_values.h"

namespace korvidan {
namespace {

// The 277 group's texture type: its integer when it fits 16 unsigned bits, else 0.
int16_t texture_type_of(const CodePair& pair) {
  // The range test runs on the 64-bit value, so nothing is cut off before it. The step through
  // uint16_t keeps the bit pattern: 40000 is stored as -25536, and read_procedural_texture casts
  // it back to 40000 before it compares types.
  const std::optional<int64_t> value = pair.int64_value();
  if (!value || *value < 0 || *value > 0xFFFF) return 0;
  return static_cast<int16_t>(static_cast<uint16_t>(*value));
}

// A 420 group's colour: red in bits 16-23, green in 8-15, blue in 0-7; black when the group holds no
// 32-bit integer.
EntityColor texture_rgb(const CodePair& pair) {
  // Working on an unsigned copy keeps the shifts free of sign bits, and the byte casts drop bits
  // 24-31. A group holding 16711680 (0xFF0000) gives red 255, green 0 and blue 0.
  const auto bits = static_cast<uint32_t>(pair.int32_value().value_or(0));
  return EntityColor::from_rgb(static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8),
                               static_cast<uint8_t>(bits));
}

// The value of a type 2 texture from its first pair; may read one more pair after a 62.
Result<void> read_texture_value(DxfCodeReader& reader, const CodePair& pair, unsigned depth,
                                ProceduralTexture& texture) {
  // The group code decides which kind of value the texture gets. The default case gives an unknown
  // group back and leaves texture.value as it was constructed, which still counts as success.
  switch (pair.code) {
    case 291:
      texture.value = pair.boolean_value().value_or(false);
      return {};
    case 271:
      texture.value = pair.int16_value().value_or(int16_t{0});
      return {};
    case 469:
      texture.value = pair.real_value().value_or(0.0);
      return {};
    case 301:
      texture.value = std::string(pair.value);
      return {};
    case 420:
      texture.value = texture_rgb(pair);
      return {};
    case 62: {
      // Text that is no 16-bit integer counts as index 256, which is BYLAYER in the AutoCAD colour
      // index. This colour is a fallback: a 420 directly after the 62 replaces it, and another
      // group goes back to the reader so that the caller still sees it.
      EntityColor color = EntityColor::from_aci(pair.int16_value().value_or(int16_t{256}));
      Result<std::optional<CodePair>> next = reader.next_pair();
      if (!next) return std::unexpected(std::move(next.error()));
      if (*next) {
        if ((*next)->code == 420) {
          color = texture_rgb(**next);
        } else {
          reader.push_back(**next);
        }
      }
      texture.value = color;
      return {};
    }
    case 300: {
      MaterialTextureList table;
      // One name is held pending until the texture it belongs to has been read. The groups 300 A,
      // 277 with its texture, 300 B, 277 with its texture, 292 give the entries A and B and take
      // the flag from the 292.
      std::string name(pair.value);
      for (;;) {
        // An entry is a whole texture and may itself be a table, hence the recursion. An inner
        // table goes on taking the 300 groups after its entries, so in a well-formed record its
        // closing 292 is what leaves the next 300 to the outer table.
        Result<Box<ProceduralTexture>> entry = read_procedural_texture(reader, depth + 1);
        if (!entry) return std::unexpected(std::move(entry.error()));
        if (!*entry) break;  // the pending name names nothing
        table.entries.push_back(GenericEntry{std::move(name), std::move(*entry)});
        Result<std::optional<CodePair>> next = reader.next_pair();
        if (!next) return std::unexpected(std::move(next.error()));
        if (!*next) break;
        const CodePair& following = **next;
        if (following.code == 300) {
          // The old name was moved into its entry above, so it must get a new value before the
          // loop turns.
          name = std::string(following.value);
          continue;
        }
        if (following.code == 292) {
          table.flag = following.boolean_value().value_or(false);
        } else {
          // The table ends here without a 292: its flag keeps the default, and the group stays
          // available to whoever reads next.
          reader.push_back(following);
        }
        break;
      }
      texture.value = std::move(table);
      return {};
    }
    default:
      reader.push_back(pair);
      return {};
  }
}

}  // namespace

// The three groups are taken in a fixed order and the colour is returned as far as it got. A
// caller therefore can't tell a missing triple from one that holds default values.
Result<MapColor> read_map_color(DxfCodeReader& reader, int32_t method_code, int32_t factor_code,
                                int32_t value_code) {
  MapColor color;
  // Reads the next group of `code`: none (given back) when another group or the end comes.
  const auto next_of = [&reader](int32_t code) -> Result<std::optional<CodePair>> {
    Result<std::optional<CodePair>> next = reader.next_pair();
    // A reader failure and the end of the input both pass through unchanged. The steps below tell
    // them apart by testing the Result first and the optional inside it second.
    if (!next || !*next) return next;
    if ((*next)->code != code) {
      reader.push_back(**next);
      return std::optional<CodePair>{};
    }
    return next;
  };

  Result<std::optional<CodePair>> method = next_of(method_code);
  if (!method) return std::unexpected(std::move(method.error()));
  if (!*method) return color;
  color.method = static_cast<uint8_t>((*method)->int16_value().value_or(int16_t{0}));

  Result<std::optional<CodePair>> factor = next_of(factor_code);
  if (!factor) return std::unexpected(std::move(factor.error()));
  if (!*factor) return color;
  color.factor = (*factor)->real_value().value_or(0.0);
  // Just method 1 goes on to a value group. With another method the value keeps its default, and
  // the group that follows is left unread for the caller.
  if (color.method != 1) return color;

  Result<std::optional<CodePair>> value = next_of(value_code);
  if (!value) return std::unexpected(std::move(value.error()));
  if (*value) color.value = (*value)->int32_value();
  return color;
}

Result<Box<ProceduralTexture>> read_procedural_texture(DxfCodeReader& reader, unsigned depth) {
  if (depth > kMaxTextureDepth) return Box<ProceduralTexture>{};
  Result<std::optional<CodePair>> first = reader.next_pair();
  if (!first) return std::unexpected(std::move(first.error()));
  if (!*first) return Box<ProceduralTexture>{};
  if ((*first)->code != 277) {
    reader.push_back(**first);
    return Box<ProceduralTexture>{};
  }
  ProceduralTexture texture;
  texture.texture_class = texture_type_of(**first);
  const auto type = static_cast<uint16_t>(texture.texture_class);
  if (type == 0 || type == 1) {
    const bool first_kind = type == 0;
    // Type 0 reads 278, 460, 95 and then 279, 461, 96; type 1 reads 280, 465, 97 and then 281,
    // 466, 98. A missing first triple does not block the second: when 279 follows a 277 of type 0,
    // the first call gives it back and the second takes it.
    Result<MapColor> color1 =
        read_map_color(reader, first_kind ? 278 : 280, first_kind ? 460 : 465, first_kind ? 95 : 97);
    if (!color1) return std::unexpected(std::move(color1.error()));
    texture.color1 = *color1;
    Result<MapColor> color2 =
        read_map_color(reader, first_kind ? 279 : 281, first_kind ? 461 : 466, first_kind ? 96 : 98);
    if (!color2) return std::unexpected(std::move(color2.error()));
    texture.color2 = *color2;
  } else if (type == 2) {
    Result<std::optional<CodePair>> value = reader.next_pair();
    if (!value) return std::unexpected(std::move(value.error()));
    if (*value) {
      const CodePair pair = **value;
      if (Result<void> read = read_texture_value(reader, pair, depth, texture); !read)
        return std::unexpected(std::move(read.error()));
    }
  }
  // A type above 2 matched neither branch and comes back with its class alone. Its further groups
  // are still in the reader, where the enclosing table or the material reader meets them.
  return Box<ProceduralTexture>(std::move(texture));
}

namespace {

// The channels of a material in the order of their transform counters.
enum MaterialChannel : std::size_t {
  kDiffuse,
  kSpecular,
  kReflection,
  kOpacity,
  kBump,
  kRefraction,
  kNormal
};

// A group that holds no number yields 0.0, which then overwrites the default of the field it is
// assigned to. The same goes for the integer helper below.
double material_real(const CodePair& pair) {
  return pair.real_value().value_or(0.0);
}

int16_t material_small(const CodePair& pair) {
  return pair.int16_value().value_or(int16_t{0});
}

// Keeps the low eight bits without a range check, so 257 becomes 1 and -1 becomes 255.
uint8_t material_small_u8(const CodePair& pair) {
  return static_cast<uint8_t>(material_small(pair));
}

// Gathers one MATERIAL record. The groups fill material_, data_ and normal_ side by side, and
// read() joins them at the end. The flags and counters describe progress within a single record,
// and read() moves the results out, so an object serves for one record.
class MaterialReader {
 public:
  explicit MaterialReader(DxfCodeReader& reader) : reader_(reader) {
    // The six maps start from the defaults that the normal map type gives its own map, so a map
    // the record never mentions equals an untouched normal map, apart from the source set below.
    const MaterialMap blank = DxfMaterialNormalMap{}.map;
    for (MaterialMap* map : {&data_.diffuse_map, &data_.specular_map, &data_.reflection_map,
                             &data_.opacity_map, &data_.bump_map, &data_.refraction_map})
      *map = blank;
    // A record leaves out the source of these maps when it is an image file (1), which the DWG
    // record of the same material then holds; the refraction map's source (273, which advanced
    // records use for another value) is not written and stays none.
    for (MaterialMap* map :
         {&data_.diffuse_map, &data_.specular_map, &data_.reflection_map, &data_.opacity_map, &data_.bump_map})
      map->source = 1;
  }

  // The loop stops at the group 0 that opens the next record and gives it back for the caller. One
  // turn may use up more than one group, since apply() hands textures and 102 groups to functions
  // that read on from the same reader.
  Result<Material> read() {
    for (;;) {
      Result<std::optional<CodePair>> next = reader_.next_pair();
      if (!next) return std::unexpected(std::move(next.error()));
      if (!*next) break;
      if ((*next)->code == 0) {
        reader_.push_back(**next);
        break;
      }
      const CodePair pair = **next;
      if (Result<void> applied = apply(pair); !applied) return std::unexpected(std::move(applied.error()));
    }
    // Both parts are set even when the record held no group for them, so the presence of
    // dxf_normal does not show that a normal map was read. has_advanced_values tells whether the
    // record reached advanced mode.
    material_.definition.emplace(std::move(data_));
    material_.dxf_normal.emplace(std::move(normal_));
    return std::move(material_);
  }

 private:
  // Turns a channel into its map, so that groups shared by the diffuse and the normal map need one
  // code path. kNormal leaves the switch and gets the map outside data_; a new channel needs its
  // own case or it would land there too.
  MaterialMap& map(MaterialChannel channel) {
    switch (channel) {
      case kDiffuse:
        return data_.diffuse_map;
      case kSpecular:
        return data_.specular_map;
      case kReflection:
        return data_.reflection_map;
      case kOpacity:
        return data_.opacity_map;
      case kBump:
        return data_.bump_map;
      case kRefraction:
        return data_.refraction_map;
      case kNormal:
        break;
    }
    return normal_.map;
  }

  // The diffuse map, or the normal map once the record is in advanced mode.
  MaterialChannel diffuse_or_normal() const { return advanced_ ? kNormal : kDiffuse; }

  void transform_element(MaterialChannel channel, const CodePair& pair) {
    // The counter belongs to the channel, not to the group code. Groups 43 before advanced mode
    // fill the diffuse matrix, and those after it start again at element 0 of the normal map.
    std::size_t& count = transform_counts_[channel];
    // A transform has 16 elements, at indexes 0 to 15; a seventeenth group is dropped and does not
    // write past the end. A group that is no number still uses up its place, as 0.0.
    if (count >= 16) return;
    map(channel).transform[count++] = material_real(pair);
  }

  // Stores a map's source; a procedural source (2) is followed by its texture, or by none.
  Result<void> source(MaterialChannel channel, const CodePair& pair) {
    const int16_t value = material_small(pair);
    MaterialMap& target = map(channel);
    target.source = static_cast<uint8_t>(value);
    // No texture is looked for after another source value, so the next group goes through apply()
    // as usual.
    if (value != 2) return {};
    Result<Box<ProceduralTexture>> texture = read_procedural_texture(reader_, 0);
    if (!texture) return std::unexpected(std::move(texture.error()));
    // The box is empty when no 277 followed. The assignment also replaces a texture that an
    // earlier source group of the same channel had set.
    map(channel).texture = std::move(*texture);
    return {};
  }

  // The switch is one-way for the rest of the record. Groups read earlier are not moved, so the
  // place of the first advanced group among the others decides where the shared codes go.
  void set_advanced() {
    advanced_ = true;
    material_.has_advanced_values = true;
  }

  static void assign_handle(const CodePair& pair, Handle& field) {
    // Text that is no hexadecimal number leaves the field as it was, unlike the numeric helpers,
    // which fall back to zero.
    if (const std::optional<Handle> handle = parse_hex_digits(pair.value)) field = *handle;
  }

  // Most cases store one value and succeed. An error can come from source() and open_group()
  // alone, because those read further groups.
  Result<void> apply(const CodePair& pair) {
    switch (pair.code) {
      case 1:
        data_.name = std::string(pair.value);
        break;
      case 2:
        data_.description = std::string(pair.value);
        break;
      case 3:
        map(diffuse_or_normal()).file_name = std::string(pair.value);
        break;
      case 4:
        data_.specular_map.file_name = std::string(pair.value);
        break;
      case 5:
        // The first handle that is not zero wins; a later group 5 is ignored.
        if (material_.handle == 0) assign_handle(pair, material_.handle);
        break;
      case 6:
        data_.reflection_map.file_name = std::string(pair.value);
        break;
      case 7:
        data_.opacity_map.file_name = std::string(pair.value);
        break;
      case 8:
        data_.bump_map.file_name = std::string(pair.value);
        break;
      case 9:
        data_.refraction_map.file_name = std::string(pair.value);
        break;
      case 40:
        data_.ambient_color.factor = material_real(pair);
        break;
      case 41:
        data_.diffuse_color.factor = material_real(pair);
        break;
      case 42:
        map(diffuse_or_normal()).blend_factor = material_real(pair);
        break;
      case 43:
        transform_element(diffuse_or_normal(), pair);
        break;
      case 44:
        data_.specular_gloss = material_real(pair);
        break;
      case 45:
        data_.specular_color.factor = material_real(pair);
        break;
      case 46:
        data_.specular_map.blend_factor = material_real(pair);
        break;
      case 47:
        transform_element(kSpecular, pair);
        break;
      case 48:
        data_.reflection_map.blend_factor = material_real(pair);
        break;
      case 49:
        transform_element(kReflection, pair);
        break;
      case 70:
        // The method has to be in place before the first 90 arrives, because case 90 looks at it
        // to decide what that group means.
        data_.ambient_color.method = material_small_u8(pair);
        break;
      case 71:
        data_.diffuse_color.method = material_small_u8(pair);
        break;
      case 72:
        return source(diffuse_or_normal(), pair);
      case 73:
        map(diffuse_or_normal()).projection = material_small_u8(pair);
        break;
      case 74:
        map(diffuse_or_normal()).tiling = material_small_u8(pair);
        break;
      case 75:
        map(diffuse_or_normal()).auto_transform = material_small_u8(pair);
        break;
      case 76:
        data_.specular_color.method = material_small_u8(pair);
        break;
      case 77:
        return source(kSpecular, pair);
      case 78:
        data_.specular_map.projection = material_small_u8(pair);
        break;
      case 79:
        data_.specular_map.tiling = material_small_u8(pair);
        break;
      case 170:
        data_.specular_map.auto_transform = material_small_u8(pair);
        break;
      case 90:
        // With the ambient method 1 the first 90 is the ambient colour; any other is group 149's value.
        if (data_.ambient_color.method == 1 && !ambient_value_taken_) {
          // A 90 without an integer leaves the colour value empty but still uses up the ambient
          // turn. With 70 set to 1, the groups 90 and 90 give the ambient colour first and the
          // self-illumination second.
          data_.ambient_color.value = pair.int32_value();
          ambient_value_taken_ = true;
        } else {
          const std::optional<int32_t> value = pair.int32_value();
          data_.self_illumination = value ? static_cast<double>(*value) : 0.0;
        }
        break;
      case 91:
        data_.diffuse_color.value = pair.int32_value();
        break;
      case 92:
        data_.specular_color.value = pair.int32_value();
        break;
      case 93:
        data_.illumination_model = pair.int32_value().value_or(0);
        break;
      case 94:
        data_.channel_flags = pair.int32_value().value_or(0);
        break;
      case 102:
        return open_group(pair);
      case 140:
        data_.opacity_percent = material_real(pair);
        break;
      case 141:
        data_.opacity_map.blend_factor = material_real(pair);
        break;
      case 142:
        transform_element(kOpacity, pair);
        break;
      case 143:
        data_.bump_map.blend_factor = material_real(pair);
        break;
      case 144:
        transform_element(kBump, pair);
        break;
      case 145:
        data_.refraction_index = material_real(pair);
        break;
      case 146:
        data_.refraction_map.blend_factor = material_real(pair);
        break;
      case 147:
        transform_element(kRefraction, pair);
        break;
      case 148:
        data_.translucence = material_real(pair);
        break;
      case 149:
        data_.self_illumination = material_real(pair);
        break;
      case 468:
        data_.reflectivity = material_real(pair);
        break;
      case 171:
        return source(kReflection, pair);
      case 172:
        data_.reflection_map.projection = material_small_u8(pair);
        break;
      case 173:
        data_.reflection_map.tiling = material_small_u8(pair);
        break;
      case 174:
        data_.reflection_map.auto_transform = material_small_u8(pair);
        break;
      case 175:
        return source(kOpacity, pair);
      case 176:
        data_.opacity_map.projection = material_small_u8(pair);
        break;
      case 177:
        data_.opacity_map.tiling = material_small_u8(pair);
        break;
      case 178:
        data_.opacity_map.auto_transform = material_small_u8(pair);
        break;
      case 179:
        return source(kBump, pair);
      case 270:
        // The codes 270 to 273 change meaning with advanced_: before the switch they describe the
        // bump map and the refraction source, after it they are plain values of the material.
        if (advanced_) {
          material_.value_270 = material_small(pair);
        } else {
          data_.bump_map.projection = material_small_u8(pair);
        }
        break;
      case 271:
        if (advanced_) {
          material_.value_271 = material_small(pair);
        } else {
          data_.bump_map.tiling = material_small_u8(pair);
        }
        break;
      case 272:
        if (advanced_) {
          material_.value_272 = material_small(pair);
        } else {
          data_.bump_map.auto_transform = material_small_u8(pair);
        }
        break;
      case 273:
        if (advanced_) {
          // In advanced mode this is a bare number, so a 2 here must not start a texture read;
          // hence the break ahead of source().
          material_.value_273 = material_small(pair);
          break;
        }
        return source(kRefraction, pair);
      case 274:
        data_.refraction_map.projection = material_small_u8(pair);
        break;
      case 275:
        data_.refraction_map.tiling = material_small_u8(pair);
        break;
      case 276:
        data_.refraction_map.auto_transform = material_small_u8(pair);
        break;
      case 282:
        data_.mode = material_small(pair);
        break;
      case 290:
        material_.two_sided = pair.boolean_value().value_or(false);
        set_advanced();
        break;
      case 293:
        material_.anonymous = pair.boolean_value().value_or(false);
        set_advanced();
        break;
      case 330:
        assign_handle(pair, material_.owner);
        break;
      case 460:
        // In a type 0 texture, 460 and 461 are colour factors that read_map_color takes in turn,
        // so they do not arrive here and do not switch the record to advanced mode.
        material_.value_460 = material_real(pair);
        set_advanced();
        break;
      case 461:
        material_.value_461 = material_real(pair);
        set_advanced();
        break;
      case 462:
        material_.value_462 = material_real(pair);
        set_advanced();
        break;
      case 463:
        material_.value_463 = material_real(pair);
        set_advanced();
        break;
      case 464:
        material_.value_464 = material_real(pair);
        set_advanced();
        break;
      case 465:
        // The strength counts once advanced mode is on and does not turn it on. Before that the
        // group is ignored.
        if (advanced_) normal_.strength = material_real(pair);
        break;
      default:
        // Codes without a case are skipped, among them groups that a texture gave back and that
        // mean nothing to the material itself.
        break;
    }
    return {};
  }

  Result<void> open_group(const CodePair& pair) {
    const std::string_view marker = trim_value_text(pair.value);
    // In DXF the reactors group lists its handles as 330 groups. They are read here as a block,
    // because case 330 in apply() would otherwise take them for the owner. The closing brace of an
    // unrecognised group is a 102 as well and matches neither marker.
    if (marker == "{ACAD_REACTORS") {
      Result<std::vector<Handle>> reactors = read_reactor_handles(reader_);
      if (!reactors) return std::unexpected(std::move(reactors.error()));
      material_.reactors = std::move(*reactors);
    } else if (marker == "{ACAD_XDICTIONARY") {
      Result<std::optional<Handle>> xdictionary = read_xdictionary_handle(reader_);
      if (!xdictionary) return std::unexpected(std::move(xdictionary.error()));
      material_.xdictionary = *xdictionary;
    }
    return {};
  }

  DxfCodeReader& reader_;
  Material material_;
  MaterialData data_;
  DxfMaterialNormalMap normal_;
  // One counter for each MaterialChannel, from kDiffuse at 0 to kNormal at 6, and the size must
  // grow with the enum. The braces start them at zero.
  std::array<std::size_t, 7> transform_counts_{};
  bool advanced_ = false;
  bool ambient_value_taken_ = false;
};

}  // namespace

// A new MaterialReader is built for each call, so advanced mode, the ambient turn and the
// transform counters do not carry over from one material to the next.
Result<Material> read_material(DxfCodeReader& reader) {
  return MaterialReader(reader).read();
}

}  // namespace korvidan
