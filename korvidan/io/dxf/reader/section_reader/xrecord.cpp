// The XRECORD reader and the value kinds of extension-record data.
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "korvidan/io/dxf/reader/dxf_text.h"
#include "korvidan/io/dxf/reader/section_reader/common_objects.h"
#include "korvidan/io/dxf/reader/section_reader/decimal_parsers.h"
#include "korvidan/io/dxf/reader/section_reader/group_values.h"
#include "korvidan/io/dxf/reader/section_reader/grouped_values.h"
#include "korvidan/support/hex_values.h"

namespace korvidan {

// The handle test must come first, since 5 also lies in the text range 0 to 9. Codes in no range,
// such as 103 or 1072, give Other, and their data is kept as text.
XrecordValueKind xrecord_value_kind(int32_t code) {
  const auto in = [code](int32_t low, int32_t high) { return code >= low && code <= high; };
  if (code < 0 || code == 5 || code == 105 || in(320, 329) || in(390, 399) || in(480, 481) || code == 1005)
    return XrecordValueKind::Handle;
  if (in(0, 9) || in(100, 102) || in(300, 309) || in(410, 419) || in(430, 439) || in(470, 479) ||
      in(999, 1003))
    return XrecordValueKind::Text;
  if (in(10, 37) || in(110, 139) || in(210, 269) || in(1010, 1039) || in(1043, 1069))
    return XrecordValueKind::Point;
  if (in(38, 59) || in(140, 149) || in(460, 469) || in(1040, 1042)) return XrecordValueKind::Real;
  if (in(280, 289)) return XrecordValueKind::Int8;
  if (in(60, 79) || in(170, 179) || in(270, 279) || in(370, 389) || in(400, 409) || code == 1070)
    return XrecordValueKind::Int16;
  if (in(80, 99) || in(420, 429) || in(440, 459) || code == 1071) return XrecordValueKind::Int32;
  if (in(150, 169)) return XrecordValueKind::Int64;
  if (in(330, 369)) return XrecordValueKind::ObjectPointer;
  if (in(290, 299)) return XrecordValueKind::Boolean;
  if (in(310, 319) || code == 1004) return XrecordValueKind::Binary;
  return XrecordValueKind::Other;
}

namespace {

template <class T>
std::optional<T> xrecord_integer_of(std::string_view text) {
  // Reading at 64 bits first lets the range test see the real number: 40000 for a 16-bit group
  // gives none instead of wrapping to a negative value.
  const std::optional<int64_t> value = grouped_i64_of(text);
  if (!value || *value < std::numeric_limits<T>::min() || *value > std::numeric_limits<T>::max())
    return std::nullopt;
  return static_cast<T>(*value);
}

// The typed value of a data group that is no point; none when its text does not read as the type
// (the entry then keeps the text).
std::optional<XRecordValue> xrecord_typed_value(XrecordValueKind kind, std::string_view text) {
  switch (kind) {
    case XrecordValueKind::Real:
      if (const std::optional<double> v = grouped_f64_of(text)) return XRecordValue(*v);
      return std::nullopt;
    // This kind is unsigned here, so 200 is accepted and 300 gives none.
    case XrecordValueKind::Int8:
      if (const std::optional<uint64_t> v = parse_u64_decimal(text); v && *v <= 255)
        return XRecordValue(static_cast<uint8_t>(*v));
      return std::nullopt;
    case XrecordValueKind::Int16:
      if (const std::optional<int16_t> v = xrecord_integer_of<int16_t>(text)) return XRecordValue(*v);
      return std::nullopt;
    case XrecordValueKind::Int32:
      if (const std::optional<int32_t> v = xrecord_integer_of<int32_t>(text)) return XRecordValue(*v);
      return std::nullopt;
    case XrecordValueKind::Int64:
      if (const std::optional<int64_t> v = grouped_i64_of(text)) return XRecordValue(*v);
      return std::nullopt;
    // Any number other than 0 counts as true, so 2 does as well.
    case XrecordValueKind::Boolean:
      if (const std::optional<int32_t> v = xrecord_integer_of<int32_t>(text)) return XRecordValue(*v != 0);
      return std::nullopt;
    case XrecordValueKind::Handle:
    case XrecordValueKind::ObjectPointer:
      if (const std::optional<Handle> v = parse_hex_digits(trim_value_text(text))) return XRecordValue(*v);
      return std::nullopt;
    // This case always yields a value, so a binary group never falls back to its text.
    case XrecordValueKind::Binary: {
      std::vector<uint8_t> bytes;
      hex_text_to_bytes(bytes, text);
      return XRecordValue(std::move(bytes));
    }
    // Text and Other end here on purpose: giving none makes the caller store the text itself.
    default:
      return std::nullopt;
  }
}

// Called for codes 330 to 369 only, so the final return covers 330 to 339.
ReferenceKind xrecord_reference_kind_of(int32_t code) {
  if (code >= 350 && code <= 359) return ReferenceKind::SoftOwner;
  if (code >= 360 && code <= 369) return ReferenceKind::HardOwner;
  if (code >= 340 && code <= 349) return ReferenceKind::HardPointer;
  return ReferenceKind::SoftPointer;
}

// The Y (code + 10) and Z (code + 20) of a point whose X has been read: each only when the very next
// pair has its code; a pair of another code is given back.
Result<Vector3> complete_xrecord_point(DxfCodeReader& reader, int32_t code, double x) {
  // Coordinates that do not follow stay 0, so a lone X still makes a full point.
  Vector3 point{x, 0.0, 0.0};
  for (int32_t step = 1; step <= 2; ++step) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    const CodePair& pair = **next;
    // For code 10 the loop expects 20 and then 30. If 30 follows 10 directly, it is given back and
    // the caller reads it as the X of a new point.
    if (pair.code != code + 10 * step) {
      reader.push_back(pair);
      break;
    }
    (step == 1 ? point.y : point.z) = grouped_f64_of(pair.value).value_or(0.0);
  }
  return point;
}

// The known 102 group now open, which decides whether a 330 or 360 belongs to the record's header
// or to its data.
enum class XrecordOpenGroup : uint8_t { None, Reactors, ExtensionDictionary };

}  // namespace

// Each pair is first tested as part of the record's header, and whatever no test claims becomes an
// entry, in file order. The header tests depend on state, so the same code can be header once and
// data later.
Result<XRecord> read_xrecord(DxfCodeReader& reader, DwgVersion version) {
  XRecord record;
  XrecordOpenGroup open = XrecordOpenGroup::None;
  bool owner_set = false;
  // The first 280 after the subclass marker is the cloning flag; every later one is data. R13 and
  // R14 write no flag: there the first 280 is data too.
  enum class CloningFlag : uint8_t { BeforeMarker, Next, Taken };
  const bool flag_written = version != DwgVersion::AC1012 && version != DwgVersion::AC1014;
  CloningFlag cloning_flag = flag_written ? CloningFlag::BeforeMarker : CloningFlag::Taken;
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) break;
    const CodePair& pair = **next;
    const int32_t code = pair.code;
    if (code == 0) {
      reader.push_back(pair);
      break;
    }
    // The first good 5 is the record's handle; a later one is kept with the data.
    if (code == 5 && record.handle == 0) {
      // An unreadable 5 is skipped and not stored as data; the handle stays 0, so the next 5 is
      // tried again.
      if (const std::optional<Handle> handle = parse_hex_digits(pair.value)) record.handle = *handle;
      continue;
    }
    // A repeated marker is swallowed but does not make another 280 the flag. Other 100 pairs go on
    // and are kept as text.
    if (code == 100 && pair.value == "AcDbXrecord") {
      if (cloning_flag == CloningFlag::BeforeMarker) cloning_flag = CloningFlag::Next;
      continue;
    }
    // Only the two known groups and their closing brace are consumed. Any other 102, and a brace
    // that closes no known group, stays in the data, so unknown groups keep both their ends.
    if (code == 102) {
      if (pair.value == "{ACAD_REACTORS") {
        open = XrecordOpenGroup::Reactors;
        continue;
      }
      if (pair.value == "{ACAD_XDICTIONARY") {
        open = XrecordOpenGroup::ExtensionDictionary;
        continue;
      }
      if (pair.value == "}" && open != XrecordOpenGroup::None) {
        open = XrecordOpenGroup::None;
        continue;
      }
    }
    if (code == 280 && cloning_flag == CloningFlag::Next) {
      // The state moves on even when the value is unreadable, so the next 280 is data either way.
      // A number outside 0 to 5 is stored as 0.
      cloning_flag = CloningFlag::Taken;
      if (const std::optional<int16_t> flag = pair.int16_value())
        record.cloning = *flag >= 0 && *flag <= 5 ? static_cast<uint8_t>(*flag) : 0;
      continue;
    }
    if (code == 330 && open == XrecordOpenGroup::Reactors) {
      record.reactors.push_back(parse_handle_hex(pair.value));
      continue;
    }
    // The first 330 outside a known group is the owner. Later ones fall through to the data and
    // are also listed as soft pointer references.
    if (code == 330 && open == XrecordOpenGroup::None && !owner_set) {
      record.owner = parse_handle_hex(pair.value);
      owner_set = true;
      continue;
    }
    if (code == 360 && open == XrecordOpenGroup::ExtensionDictionary) {
      record.xdictionary = parse_handle_hex(pair.value);
      continue;
    }

    const XrecordValueKind kind = xrecord_value_kind(code);
    // Points are handled here because they may take up to two more pairs from the reader. The
    // entry keeps only the X code, and an X that does not read becomes 0 rather than text.
    if (kind == XrecordValueKind::Point) {
      const double x = grouped_f64_of(pair.value).value_or(0.0);
      Result<Vector3> point = complete_xrecord_point(reader, code, x);
      if (!point) return std::unexpected(std::move(point.error()));
      record.entries.push_back(XRecordEntry{*point, code});
      continue;
    }
    std::optional<XRecordValue> value = xrecord_typed_value(kind, pair.value);
    // Groups 50 to 58 are angles, which DXF writes in degrees; the record holds radians, as the
    // DWG record stores them.
    if (double* angle = value && code >= 50 && code <= 58 ? std::get_if<double>(&*value) : nullptr)
      *angle *= kRadiansPerDegree;
    // Reached by text groups and by typed groups whose text does not parse, so a 70 holding "abc"
    // is kept as that string and no data is lost.
    if (!value) {
      record.entries.push_back(XRecordEntry{std::string(pair.value), code});
      continue;
    }
    // The bytes of all binary groups are also joined in file order. This and the reference below
    // must read the value before it is moved into its entry.
    if (const auto* bytes = std::get_if<std::vector<uint8_t>>(&*value))
      record.binary_data.insert(record.binary_data.end(), bytes->begin(), bytes->end());
    // Only codes 330 to 369 are listed as references; other handle groups, such as 320, appear
    // just as entries. The kind guarantees that the value holds a Handle.
    if (kind == XrecordValueKind::ObjectPointer)
      record.references.push_back(
          XRecordReference{std::get<Handle>(*value), xrecord_reference_kind_of(code)});
    record.entries.push_back(XRecordEntry{std::move(*value), code});
  }
  return record;
}

}  // namespace korvidan
