// Objects read as one flat run of groups, without subclass sections: GROUP, SCALE, DBCOLOR and
// IMAGEDEF, and the fixed records (raster and wipeout variables, image definition reactors and
// placeholders).
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "korvidan/io/dxf/reader/section_reader/common_objects.h"
#include "korvidan/io/dxf/reader/section_reader/group_values.h"
#include "korvidan/support/hex_values.h"

namespace korvidan {
namespace {

// Stores the handle only when the text parses as hex digits. Otherwise the field keeps what it
// had, so an unreadable 330 doesn't wipe out an owner read earlier, and an unreadable 5 leaves the
// handle at 0 for a later 5 to fill.
void take_small_object_handle(std::string_view text, Handle& field) {
  if (const std::optional<Handle> handle = parse_hex_digits(text)) field = *handle;
}

// The size of the field picks the accessor: a two-byte field is read through int16_value, a field
// of another size through int32_value. A value the accessor can't give leaves the field as it was,
// so defaults set before the read survive.
template <class T>
void take_small_object_integer(const CodePair& pair, T& field) {
  if constexpr (sizeof(T) == 2) {
    if (const std::optional<int16_t> value = pair.int16_value()) field = *value;
  } else {
    if (const std::optional<int32_t> value = pair.int32_value()) field = *value;
  }
}

// Runs `apply` on each pair of the record up to the next group 0, which is given back.
template <class Apply>
Result<void> for_each_small_object_pair(DxfCodeReader& reader, Apply&& apply) {
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    // The end of the input closes the record just as a group 0 does. A record cut short is
    // therefore returned with the groups it had, and only a failed read is an error.
    if (!*next) return {};
    const CodePair& pair = **next;
    if (pair.code == 0) {
      // This pair opens the next record. Without giving it back, the caller's loop would miss that
      // record's type name and take its groups for something else.
      reader.push_back(pair);
      return {};
    }
    apply(pair);
  }
}

}  // namespace

// Fills the group in one pass, in whatever order the pairs come. Repeated 340 groups add up, while
// for the description, owner and flags the last readable value wins.
Result<Group> read_group(DxfCodeReader& reader) {
  Group group;
  // Set before the pass because group 71 may be absent or unreadable; such a group counts as
  // selectable.
  group.selectable = true;
  Result<void> read = for_each_small_object_pair(reader, [&](const CodePair& pair) {
    switch (pair.code) {
      case 5:
        // A handle of 0 means none has been read yet. The first nonzero one stays, and later 5
        // groups are ignored. The other readers here follow the same rule.
        if (group.handle == 0) take_small_object_handle(pair.value, group.handle);
        break;
      case 330:
        take_small_object_handle(pair.value, group.owner_handle);
        break;
      case 340:
        // Members keep their file order, and duplicates are kept too. A member whose text is not a
        // handle is left out instead of being stored as 0.
        if (const std::optional<Handle> handle = parse_hex_digits(pair.value))
          group.entity_handles.push_back(*handle);
        break;
      case 300:
        group.description.assign(pair.value);
        break;
      case 70:
        // The flag is reduced to 0 or 1: a stored 70 of 4 gives 1, and a 70 of 0 gives 0.
        if (const std::optional<int16_t> value = pair.int16_value()) group.unnamed = *value != 0 ? 1 : 0;
        break;
      case 71:
        if (const std::optional<int16_t> value = pair.int16_value()) group.selectable = *value != 0;
        break;
      default:
        break;
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return group;
}

Result<Scale> read_scale(DxfCodeReader& reader) {
  Scale scale;
  // A record without group 300 or 290 keeps these values: the name "1:1" and the unit-scale flag.
  // A 300 with empty text still replaces the name.
  scale.name = "1:1";
  scale.is_unit_scale = true;
  Result<void> read = for_each_small_object_pair(reader, [&](const CodePair& pair) {
    switch (pair.code) {
      case 5:
        if (scale.handle == 0) take_small_object_handle(pair.value, scale.handle);
        break;
      case 330:
        take_small_object_handle(pair.value, scale.owner_handle);
        break;
      case 300:
        scale.name.assign(pair.value);
        break;
      case 140:
        set_real(pair, scale.paper_units);
        break;
      case 141:
        set_real(pair, scale.drawing_units);
        break;
      case 290:
        if (const std::optional<bool> value = pair.boolean_value()) scale.is_unit_scale = *value;
        break;
      case 70:
        take_small_object_integer(pair, scale.leading_value);
        break;
      default:
        break;
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return scale;
}

Result<DbColor> read_db_color(DxfCodeReader& reader) {
  DbColor color;
  // Kept apart from color.color until all pairs are read, because 62 and 420 both describe the
  // colour and may come in either order.
  std::optional<EntityColor> true_color;
  Result<void> read = for_each_small_object_pair(reader, [&](const CodePair& pair) {
    switch (pair.code) {
      case 1:
        color.color_name.assign(pair.value);
        break;
      case 2:
        color.book_name.assign(pair.value);
        break;
      case 5:
        if (color.handle == 0) take_small_object_handle(pair.value, color.handle);
        break;
      case 330:
        take_small_object_handle(pair.value, color.owner);
        break;
      case 62:
        if (const std::optional<int16_t> value = pair.int16_value())
          color.color = EntityColor::from_aci(*value);
        break;
      case 420:
        if (const std::optional<int32_t> value = pair.int32_value()) true_color = true_color_of(*value);
        break;
      default:
        break;
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  // The true colour wins over the index from group 62, wherever each stood. With 62 = 1 and 420 =
  // 16711680 (0xFF0000), the result is red 255, green 0, blue 0.
  if (true_color) color.color = *true_color;
  return color;
}

// Collects the definition's groups. Codes 10 and 20 give the image size through image_pixel_count,
// while 11 and 21 give the size of one pixel and are stored as the reals they are.
Result<ImageDefinition> read_image_definition(DxfCodeReader& reader) {
  ImageDefinition definition;
  Result<void> read = for_each_small_object_pair(reader, [&](const CodePair& pair) {
    switch (pair.code) {
      case 1:
        definition.file_name.assign(pair.value);
        break;
      case 5:
        if (definition.handle == 0) take_small_object_handle(pair.value, definition.handle);
        break;
      case 330:
        take_small_object_handle(pair.value, definition.owner);
        break;
      case 10:
        if (const std::optional<double> value = pair.real_value())
          definition.width = image_pixel_count(*value);
        break;
      case 20:
        if (const std::optional<double> value = pair.real_value())
          definition.height = image_pixel_count(*value);
        break;
      case 11:
        set_real(pair, definition.pixel_width);
        break;
      case 21:
        set_real(pair, definition.pixel_height);
        break;
      case 280:
        if (const std::optional<int16_t> value = pair.int16_value()) definition.loaded = *value != 0;
        break;
      case 90:
        if (const std::optional<int32_t> value = pair.int32_value()) definition.class_version = *value;
        break;
      case 281:  // a byte: a value outside 0 to 255 is none the record can hold
        // The range is checked before the cast, which would otherwise wrap: 300 would be stored as
        // 44. A value out of range leaves the field unchanged.
        if (const std::optional<int16_t> value = pair.int16_value(); value && *value >= 0 && *value <= 255)
          definition.resolution_units = static_cast<uint8_t>(*value);
        break;
      default:
        break;
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return definition;
}

namespace {

// The handle and owner that every small fixed record has, then the integers of its kind.
template <class Record, class Integers>
Result<Object> read_small_fixed_record(DxfCodeReader& reader, Record record, Integers&& integers) {
  // Codes 5 and 330 are used up here, repeated ones included, and never reach `integers`. A kind's
  // callback therefore sees only the remaining codes and must ignore those it doesn't know.
  Result<void> read = for_each_small_object_pair(reader, [&](const CodePair& pair) {
    if (pair.code == 5) {
      if (record.handle == 0) take_small_object_handle(pair.value, record.handle);
    } else if (pair.code == 330) {
      take_small_object_handle(pair.value, record.owner);
    } else {
      integers(pair, record);
    }
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return Object(std::move(record));
}

}  // namespace

// Picks the record type by name and passes an empty record of that type, which also fixes the type
// the callback receives.
Result<Object> read_small_fixed_object(DxfCodeReader& reader, std::string_view name) {
  if (name == "RASTERVARIABLES") {
    return read_small_fixed_record(reader, RasterVariables{}, [](const CodePair& pair, RasterVariables& r) {
      switch (pair.code) {
        case 90:
          take_small_object_integer(pair, r.class_version);
          break;
        case 70:
          take_small_object_integer(pair, r.display_frame);
          break;
        case 71:
          take_small_object_integer(pair, r.display_quality);
          break;
        case 72:
          take_small_object_integer(pair, r.units);
          break;
        default:
          break;
      }
    });
  }
  if (name == "WIPEOUTVARIABLES") {
    return read_small_fixed_record(reader, WipeoutVariables{}, [](const CodePair& pair, WipeoutVariables& r) {
      if (pair.code == 70) take_small_object_integer(pair, r.display_frame);
    });
  }
  if (name == "IMAGEDEF_REACTOR") {
    // Nothing beyond handle and owner is kept for this kind. The empty callback still lets the
    // loop consume the other groups up to the next record.
    return read_small_fixed_record(reader, ImageDefinitionReactor{},
                                   [](const CodePair&, ImageDefinitionReactor&) {});
  }
  // Every name not matched above ends here as a placeholder, so the caller must send only names
  // that belong to this reader.
  return read_small_fixed_record(reader, PlaceHolder{}, [](const CodePair&, PlaceHolder&) {});
}

}  // namespace korvidan
