#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/xrecords.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string>

#include "korvidan/io/dwg/dwg_stream_readers/object_reader/conventions.h"
#include "korvidan/support/code_pages.h"
#include "korvidan/support/text_encoding.h"

namespace korvidan::object_reader {
namespace {

enum class ItemKind : uint8_t { Text, Double, Int16, Int32, Int64, Byte, Bool, Handle, Point, Binary, End };

bool in_range(int32_t code, int32_t low, int32_t high) {
  return code >= low && code <= high;
}

ItemKind xrecord_item_kind(int16_t code) {
  const int32_t c = code;
  if (c < 0 || c == 5 || c == 105 || in_range(c, 320, 369) || in_range(c, 390, 399) ||
      in_range(c, 480, 481) || c == 1005) {
    return ItemKind::Handle;
  }
  if (in_range(c, 0, 9) || in_range(c, 100, 102) || in_range(c, 300, 309) || in_range(c, 410, 419) ||
      in_range(c, 430, 439) || in_range(c, 470, 479) || c == 999 || in_range(c, 1000, 1003)) {
    return ItemKind::Text;
  }
  if (in_range(c, 10, 37) || in_range(c, 110, 139) || in_range(c, 210, 269) || in_range(c, 1010, 1039) ||
      in_range(c, 1043, 1069)) {
    return ItemKind::Point;
  }
  if (in_range(c, 38, 59) || in_range(c, 140, 149) || in_range(c, 460, 469) || in_range(c, 1040, 1042)) {
    return ItemKind::Double;
  }
  if (in_range(c, 150, 169)) return ItemKind::Int64;
  if (in_range(c, 60, 79) || in_range(c, 170, 179) || in_range(c, 270, 279) || in_range(c, 370, 389) ||
      in_range(c, 400, 409) || c == 1070) {
    return ItemKind::Int16;
  }
  if (in_range(c, 80, 99) || in_range(c, 420, 429) || in_range(c, 440, 459) || c == 1071)
    return ItemKind::Int32;
  if (in_range(c, 280, 289)) return ItemKind::Byte;
  if (in_range(c, 290, 299)) return ItemKind::Bool;
  if (in_range(c, 310, 319) || c == 1004) return ItemKind::Binary;
  return ItemKind::End;
}

// A little-endian cursor over the byte area; every take checks that the bytes are there.
struct ItemCursor {
  std::span<const uint8_t> bytes;
  std::size_t pos = 0;

  bool fits(std::size_t n) const { return n <= bytes.size() - pos; }
  uint64_t take_le(std::size_t n) {
    uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(bytes[pos + i]) << (8 * i);
    pos += n;
    return v;
  }
  double take_double() { return std::bit_cast<double>(take_le(8)); }
};

// A text of a byte area before R2007, decoded by its code page unless a byte order mark says
// otherwise, with the escapes of characters outside the code page decoded as in every text of such
// a drawing.
std::string decode_xrecord_text(std::span<const uint8_t> text, uint8_t code_page) {
  return BitReader::borrowing({}, DwgVersion::AC1015, encoding_for_code_page_number(code_page))
      .decode_text_bytes(text);
}

// One item's value, or none when it does not fit in the bytes left.
std::optional<XRecordValue> read_item_value(ItemCursor& in, ItemKind kind, bool utf16) {
  switch (kind) {
    case ItemKind::Handle:
      if (!in.fits(8)) return std::nullopt;
      return XRecordValue(std::in_place_index<7>, static_cast<Handle>(in.take_le(8)));
    case ItemKind::Text: {
      if (!in.fits(2)) return std::nullopt;
      const auto length = static_cast<std::size_t>(in.take_le(2));
      if (utf16) {
        if (!in.fits(2 * length)) return std::nullopt;
        const std::span<const uint8_t> units = in.bytes.subspan(in.pos, 2 * length);
        in.pos += 2 * length;
        return XRecordValue(std::in_place_index<0>, utf16le_to_utf8(units));
      }
      if (!in.fits(1)) return std::nullopt;
      const auto code_page = static_cast<uint8_t>(in.take_le(1));
      if (!in.fits(length)) return std::nullopt;
      const std::span<const uint8_t> text = in.bytes.subspan(in.pos, length);
      in.pos += length;
      return XRecordValue(std::in_place_index<0>, decode_xrecord_text(text, code_page));
    }
    case ItemKind::Point: {
      if (!in.fits(24)) return std::nullopt;
      const double x = in.take_double();
      const double y = in.take_double();
      return XRecordValue(std::in_place_index<8>, Vector3{x, y, in.take_double()});
    }
    case ItemKind::Double:
      if (!in.fits(8)) return std::nullopt;
      return XRecordValue(std::in_place_index<1>, in.take_double());
    case ItemKind::Int64:
      if (!in.fits(8)) return std::nullopt;
      return XRecordValue(std::in_place_index<4>, static_cast<int64_t>(in.take_le(8)));
    case ItemKind::Int16:
      if (!in.fits(2)) return std::nullopt;
      return XRecordValue(std::in_place_index<2>, static_cast<int16_t>(in.take_le(2)));
    case ItemKind::Int32:
      if (!in.fits(4)) return std::nullopt;
      return XRecordValue(std::in_place_index<3>, static_cast<int32_t>(in.take_le(4)));
    case ItemKind::Byte:
      if (!in.fits(1)) return std::nullopt;
      return XRecordValue(std::in_place_index<5>, static_cast<uint8_t>(in.take_le(1)));
    case ItemKind::Bool:
      if (!in.fits(1)) return std::nullopt;
      return XRecordValue(std::in_place_index<6>, in.take_le(1) != 0);
    case ItemKind::Binary: {
      if (!in.fits(1)) return std::nullopt;
      const auto length = static_cast<std::size_t>(in.take_le(1));
      if (!in.fits(length)) return std::nullopt;
      const std::span<const uint8_t> data = in.bytes.subspan(in.pos, length);
      in.pos += length;
      return XRecordValue(std::in_place_index<9>, std::vector<uint8_t>(data.begin(), data.end()));
    }
    case ItemKind::End:
      break;
  }
  return std::nullopt;
}

XRecordHandleKind handle_kind_of_code(uint8_t code) {
  switch (code) {
    case 2:
      return XRecordHandleKind::SoftOwner;
    case 3:
      return XRecordHandleKind::HardOwner;
    case 4:
      return XRecordHandleKind::SoftPointer;
    case 5:
      return XRecordHandleKind::HardPointer;
    default:
      return XRecordHandleKind::Other;
  }
}

// The kind of reference that a handle item's group code names.
XRecordHandleKind handle_kind_of_group(int16_t code) {
  if (code >= 350 && code <= 359) return XRecordHandleKind::SoftOwner;
  if (code >= 360 && code <= 369) return XRecordHandleKind::HardOwner;
  if (code >= 340 && code <= 349) return XRecordHandleKind::HardPointer;
  return XRecordHandleKind::SoftPointer;
}

// What an item's value holds beside the item: its text or its bytes.
uint64_t value_heap_bytes(const XRecordValue& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return text_heap_bytes(*text);
  if (const auto* data = std::get_if<std::vector<uint8_t>>(&value)) return data->capacity();
  return 0;
}

}  // namespace

std::vector<XRecordItem> parse_xrecord_items(std::span<const uint8_t> bytes, DwgVersion version,
                                             bool& complete, ObjectRecordReader* record) {
  std::vector<XRecordItem> items;
  ItemCursor in{bytes};
  const bool utf16 = version >= DwgVersion::AC1021;
  complete = false;
  while (in.fits(2)) {
    const auto code = static_cast<int16_t>(in.take_le(2));
    const ItemKind kind = xrecord_item_kind(code);
    if (kind == ItemKind::End) return items;
    std::optional<XRecordValue> value = read_item_value(in, kind, utf16);
    if (!value) return items;
    if (record == nullptr) {
      items.push_back(XRecordItem{code, std::move(*value)});
    } else if (!record->keep_list_element(value_heap_bytes(*value)) ||
               !record->keep_in(items, XRecordItem{code, std::move(*value)})) {
      return items;
    }
  }
  complete = in.pos == bytes.size();
  return items;
}

XRecordData read_xrecord(ObjectRecordReader& record) {
  BitReader& data = record.data;
  XRecordData out;
  const int32_t count = data.read_bit_long();
  // The byte area is held to the whole bytes left before the record's handle data.
  const uint64_t at = data.bit_position();
  const uint64_t end =
      record.handle_start > 0 ? static_cast<uint64_t>(record.handle_start) : data.size_in_bits();
  const uint64_t budget = end > at ? (end - at) / 8 : 0;
  const uint64_t take = std::min<uint64_t>(count < 0 ? 0 : static_cast<uint64_t>(count), budget);
  out.raw_data.resize(static_cast<std::size_t>(take));
  data.read_raw_bytes(out.raw_data);
  out.byte_count = static_cast<uint32_t>(take);
  const DwgVersion version = record.version;
  if (version >= DwgVersion::AC1015) out.cloning_flag = data.read_bit_short();
  out.items = parse_xrecord_items(out.raw_data, version, out.complete, &record);
  BitReader& handles = record.handle_stream();
  // The list ends at a null handle; what it keeps is held to the read's allowance, as every list is.
  while (handles.bits_remaining() >= 8) {
    const HandleReference reference = record.read_handle();
    if (reference.value == 0) break;
    if (!record.keep_list_element(sizeof(XRecordObjectHandle))) break;
    out.object_handles.push_back({reference.value, handle_kind_of_code(reference.code)});
  }
  // The items of groups 330 to 369 stand for the object handles, in order. An item past the end
  // of the list keeps the handle its own bytes hold, which the record names all the same: some
  // records list none of their item handles in the handle data.
  const std::size_t listed = out.object_handles.size();
  std::size_t next = 0;
  for (XRecordItem& item : out.items) {
    if (item.code < 330 || item.code > 369) continue;
    if (next < listed) {
      item.value.emplace<7>(out.object_handles[next++].handle);
    } else if (const Handle* own = std::get_if<7>(&item.value); own != nullptr && *own != 0) {
      out.object_handles.push_back({*own, handle_kind_of_group(item.code)});
    }
  }
  return out;
}

}  // namespace korvidan::object_reader
