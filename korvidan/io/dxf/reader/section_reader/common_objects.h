#pragma once

// The common OBJECTS records read pair by pair: dictionaries, extension records, groups, scales,
// database colours, image definitions and the small fixed records (raster and wipeout variables,
// image definition reactors, placeholders). Each reader starts behind its record's group 0 and stops
// at the next group 0, which it gives back, or at the end of the input; only a failure of the code
// reader fails it, and then the partial record is dropped.
//
// Handle texts of groups 5 and 330 (and of the dictionary entries) are read as they stand: an
// optional "+" and hexadecimal digits, nothing trimmed; a bad text leaves the field as it was.

#include <cstdint>
#include <string_view>

#include "korvidan/io/dxf/reader/code_reader.h"
#include "korvidan/objects/dictionary.h"
#include "korvidan/objects/object.h"
#include "korvidan/support/dwg_version.h"
#include "korvidan/support/error.h"

namespace korvidan {

// DICTIONARY: a group 3 names the entry that the next 350 or 360 completes (a name without its
// handle is lost; a 360 also enters the name into the hard-owned names); the last good 330 is the
// owner, also one inside a 102 group; 280 the hard-owner flag and 281 the cloning flag when they
// are 16-bit integers.
[[nodiscard]] Result<Dictionary> read_dictionary(DxfCodeReader& reader);

// ACDBDICTIONARYWDFLT: entries as in a dictionary (360 like 350, no hard-owned names), 340 the default
// entry; 280 sets the hard-owner flag from a non-zero 16-bit integer and clears it otherwise.
[[nodiscard]] Result<DictionaryWithDefault> read_dictionary_with_default(DxfCodeReader& reader);

// How an extension record stores the value of a data group, by the group's code. A table of its own:
// it differs from the code reader's value kinds (5 and 105 are handles, 10-37 all points ...).
enum class XrecordValueKind : uint8_t {
  Text,
  Point,
  Real,
  Int8,
  Int16,
  Int32,
  Int64,
  Handle,
  ObjectPointer,
  Boolean,
  Binary,
  Other,
};

XrecordValueKind xrecord_value_kind(int32_t code);

// XRECORD: every data group becomes an entry typed by xrecord_value_kind (a point joins the
// following Y and Z groups), its trimmed text read as that type; a text that does not read stays a
// Text entry as written. Handles of groups 330-369 are also kept as references. The 330 and 360 of
// the reactor and extension-dictionary groups, the first 330 outside them (the owner), group 5,
// the marker "AcDbXrecord" and the cloning flag are no data groups. From R2000 on the cloning flag
// is the first 280 after the marker; R13 and R14 (`version` AC1012 and AC1014) write none, so each
// of their 280s is data and the record keeps the flag of one that stores none (XRecord::cloning).
[[nodiscard]] Result<XRecord> read_xrecord(DxfCodeReader& reader, DwgVersion version);

// GROUP: 300 the description, each good 340 an entity, the last good 330 the owner, 70 unnamed and
// 71 selectable from 16-bit integers. A group is named and selectable unless the record says not.
[[nodiscard]] Result<Group> read_group(DxfCodeReader& reader);

// SCALE: 300 the name, 140 and 141 the paper and drawing units, 290 the unit-scale flag, 70 kept as
// read; the defaults are the 1:1 unit scale.
[[nodiscard]] Result<Scale> read_scale(DxfCodeReader& reader);

// DBCOLOR: 1 the colour name, 2 the book name, 62 the colour number and 420 the true colour, which
// wins over the number wherever it stands.
[[nodiscard]] Result<DbColor> read_db_color(DxfCodeReader& reader);

// IMAGEDEF: 1 the file path, 10 and 20 the size in pixels (reals, saturated into 0 to 2^32 - 1),
// 11 and 21 the size of a pixel, 280 loaded, 90 the class version, 281 the resolution units (a byte;
// a value outside 0 to 255 is ignored).
[[nodiscard]] Result<ImageDefinition> read_image_definition(DxfCodeReader& reader);

// RASTERVARIABLES, WIPEOUTVARIABLES, IMAGEDEF_REACTOR and ACDBPLACEHOLDER (the record's name says
// which): handle, owner (the last good 330) and the integers of the kind.
[[nodiscard]] Result<Object> read_small_fixed_object(DxfCodeReader& reader, std::string_view name);

}  // namespace korvidan
