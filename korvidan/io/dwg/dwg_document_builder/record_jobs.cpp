#include "korvidan/io/dwg/dwg_document_builder/record_jobs.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <type_traits>
#include <variant>

#include "korvidan/io/dwg/dwg_document_builder/conversion_helpers.h"
#include "korvidan/io/dwg/dwg_stream_readers/bit_reader.h"
#include "korvidan/io/dwg/note_text.h"
#include "korvidan/support/code_pages.h"

namespace korvidan {

namespace {

std::string record_label(Handle handle, int16_t type) {
  return "at handle " + hex_form(handle) + ", type_code=" + decimal(static_cast<int64_t>(type));
}

// A little-endian reader over one extended-data block; a read that does not fit fails the block.
struct BlockCursor {
  std::span<const uint8_t> bytes;
  std::size_t pos = 0;

  bool fits(std::size_t n) const { return n <= bytes.size() - pos; }
  uint64_t le(std::size_t n) {
    uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= static_cast<uint64_t>(bytes[pos + i]) << (8 * i);
    pos += n;
    return v;
  }
  // Handles (of a database handle or a layer reference) are the values a block stores most
  // significant byte first.
  uint64_t be(std::size_t n) {
    uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = v << 8 | bytes[pos + i];
    pos += n;
    return v;
  }
  std::span<const uint8_t> take(std::size_t n) {
    const std::span<const uint8_t> out = bytes.subspan(pos, n);
    pos += n;
    return out;
  }
  double real() { return std::bit_cast<double>(le(8)); }
};

template <ExtendedDataKind K, class T>
void push_value(std::vector<ExtendedDataValue>& values, T&& value) {
  values.emplace_back(std::in_place_index<extended_data_index(K)>, std::forward<T>(value));
}

// One item of a block; false when its data do not fit or the code is unknown.
bool read_item(BlockCursor& c, bool r2007_plus, const ExtendedDataContext& context,
               std::vector<ExtendedDataValue>& values) {
  const uint8_t code = static_cast<uint8_t>(c.le(1));
  switch (code) {
    case 0: {
      if (r2007_plus) {
        if (!c.fits(2)) return false;
        const auto n = static_cast<std::size_t>(c.le(2));
        if (!c.fits(2 * n)) return false;
        push_value<ExtendedDataKind::String>(values, utf16le_to_utf8(c.take(2 * n)));
        return true;
      }
      if (!c.fits(3)) return false;
      const auto n = static_cast<std::size_t>(c.le(1));
      const auto code_page = static_cast<uint16_t>(c.le(2));
      if (!c.fits(n)) return false;
      // The item names its own code page; a byte-order mark overrides it.
      const BitReader text =
          BitReader::borrowing({}, DwgVersion::AC1015, encoding_for_code_page_number(code_page));
      push_value<ExtendedDataKind::String>(values, text.decode_text_bytes(c.take(n)));
      return true;
    }
    case 2:
      if (!c.fits(1)) return false;
      push_value<ExtendedDataKind::ControlString>(values, std::string(c.le(1) == 1 ? "}" : "{"));
      return true;
    case 3: {
      if (!c.fits(8)) return false;
      const Handle layer = c.be(8);
      std::string name;
      if (context.layer_names != nullptr) {
        const auto found = context.layer_names->find(layer);
        if (found != context.layer_names->end()) name = found->second;
      }
      push_value<ExtendedDataKind::LayerReference>(values, std::move(name));
      return true;
    }
    case 4: {
      if (!c.fits(1)) return false;
      const auto n = static_cast<std::size_t>(c.le(1));
      if (!c.fits(n)) return false;
      const std::span<const uint8_t> chunk = c.take(n);
      push_value<ExtendedDataKind::BinaryChunk>(values, std::vector<uint8_t>(chunk.begin(), chunk.end()));
      return true;
    }
    case 5:
      if (!c.fits(8)) return false;
      push_value<ExtendedDataKind::DatabaseHandle>(values, Handle{c.be(8)});
      return true;
    case 10:
    case 11:
    case 12:
    case 13: {
      if (!c.fits(24)) return false;
      Vector3 p;
      p.x = c.real();
      p.y = c.real();
      p.z = c.real();
      if (code == 10) push_value<ExtendedDataKind::Point>(values, p);
      if (code == 11) push_value<ExtendedDataKind::WorldPosition>(values, p);
      if (code == 12) push_value<ExtendedDataKind::WorldDisplacement>(values, p);
      if (code == 13) push_value<ExtendedDataKind::WorldDirection>(values, p);
      return true;
    }
    case 40:
      if (!c.fits(8)) return false;
      push_value<ExtendedDataKind::Real>(values, c.real());
      return true;
    case 41:
      if (!c.fits(8)) return false;
      push_value<ExtendedDataKind::Distance>(values, c.real());
      return true;
    case 42:
      if (!c.fits(8)) return false;
      push_value<ExtendedDataKind::ScaleValue>(values, c.real());
      return true;
    case 70:
      if (!c.fits(2)) return false;
      push_value<ExtendedDataKind::Integer16>(values, static_cast<int16_t>(c.le(2)));
      return true;
    case 71:
      if (!c.fits(4)) return false;
      push_value<ExtendedDataKind::Integer32>(values, static_cast<int32_t>(c.le(4)));
      return true;
    default:
      return false;
  }
}

// How many items of a block read_item reads before the first whose data do not fit or whose code is
// unknown: the values a decoded block keeps, counted from the items' sizes alone.
std::size_t item_count(std::span<const uint8_t> bytes, bool r2007_plus) {
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const uint8_t code = bytes[at++];
    const std::optional<std::size_t> size = extended_data_item_size(bytes, at, code, r2007_plus);
    if (!size) return count;
    at += *size;
    ++count;
  }
  return count;
}

bool is_item_code(uint8_t code) {
  switch (code) {
    case 0:
    case 2:
    case 3:
    case 4:
    case 5:
    case 10:
    case 11:
    case 12:
    case 13:
    case 40:
    case 41:
    case 42:
    case 70:
    case 71:
      return true;
    default:
      return false;
  }
}

// What a decoded value holds beside its place in the list of values: its text or data.
uint64_t value_heap_bytes(const ExtendedDataValue& value) {
  if (const auto* data = std::get_if<extended_data_index(ExtendedDataKind::BinaryChunk)>(&value)) {
    return data->capacity();
  }
  for (const std::string* text :
       {std::get_if<extended_data_index(ExtendedDataKind::String)>(&value),
        std::get_if<extended_data_index(ExtendedDataKind::ControlString)>(&value),
        std::get_if<extended_data_index(ExtendedDataKind::LayerReference)>(&value)}) {
    if (text != nullptr) return text_heap_bytes(*text);
  }
  return 0;
}

// What a record kept in a box of its own takes there.
template <class Variant>
uint64_t boxed_bytes(const Variant& record) {
  return std::visit(
      [](const auto& slot) -> uint64_t {
        using Slot = std::remove_cvref_t<decltype(slot)>;
        if constexpr (requires { typename Slot::value_type; }) {
          if constexpr (std::is_same_v<Slot, Box<typename Slot::value_type>>) {
            return slot ? sizeof(typename Slot::value_type) : 0;
          }
        }
        return 0;
      },
      record);
}

// An entity's box of rarely filled common data.
uint64_t extras_bytes(const EntityCommon& common) {
  return common.extras() != nullptr ? sizeof(EntityCommonExtras) : 0;
}

// What an entity kept for a later record holds, `record_bytes` in place, beyond kRecordKeptBytes.
uint64_t beyond_record(uint64_t record_bytes, uint64_t boxed) {
  const uint64_t held = record_bytes + boxed;
  return held > kRecordKeptBytes ? held - kRecordKeptBytes : 0;
}

bool is_left_alone(EntityKind kind) {
  return kind == EntityKind::Block || kind == EntityKind::BlockEnd || kind == EntityKind::Attribute;
}

}  // namespace

std::optional<std::size_t> extended_data_item_size(std::span<const uint8_t> bytes, std::size_t at,
                                                   uint8_t code, bool r2007_plus) {
  if (at > bytes.size()) return std::nullopt;
  const std::size_t left = bytes.size() - at;
  std::size_t size = 0;
  switch (code) {
    case 0:  // a string: its length, the code page before R2007, then its characters
      if (r2007_plus) {
        if (left < 2) return std::nullopt;
        size = 2 + 2 * (std::size_t{bytes[at]} | std::size_t{bytes[at + 1]} << 8);
      } else {
        if (left < 3) return std::nullopt;
        size = 3 + std::size_t{bytes[at]};
      }
      break;
    case 2:
      size = 1;
      break;
    case 3:
    case 5:
    case 40:
    case 41:
    case 42:
      size = 8;
      break;
    case 4:  // a chunk of bytes after its length
      if (left < 1) return std::nullopt;
      size = 1 + std::size_t{bytes[at]};
      break;
    case 10:
    case 11:
    case 12:
    case 13:
      size = 24;
      break;
    case 70:
      size = 2;
      break;
    case 71:
      size = 4;
      break;
    default:
      return std::nullopt;
  }
  if (size > left) return std::nullopt;
  return size;
}

uint64_t kept_beyond_record(const RecordChunkOutput& output) {
  uint64_t bytes = 0;
  for (const SharedEntity& entity : output.entities) {
    if (entity)
      bytes += boxed_bytes(static_cast<const EntityVariant&>(*entity)) + extras_bytes(entity->common());
  }
  for (const auto& [handle, object] : output.objects)
    bytes += boxed_bytes(static_cast<const ObjectVariant&>(object));
  // A polyline waits as a pending record and becomes an entity record of the document.
  for (const PendingPolyline& polyline : output.pending_polylines) {
    bytes += beyond_record(kRecordKeptBytes + sizeof(PendingPolyline) - sizeof(Entity),
                           boxed_bytes(static_cast<const EntityVariant&>(polyline.entity)) +
                               extras_bytes(polyline.entity.common()));
  }
  for (const auto& [owner, vertices] : output.vertices_by_owner) {
    for (const VertexRecord& vertex : vertices) bytes += beyond_record(sizeof(vertex), 0);
  }
  for (const auto& [owner, attributes] : output.attributes_by_owner) {
    for (const AttributeRecord& attribute : attributes) {
      bytes += beyond_record(sizeof(AttributeRecord), extras_bytes(attribute.attribute.common));
    }
  }
  return bytes;
}

std::string failure_cause_suffix(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return std::string(": ") + e.what();
  } catch (...) {
    return {};
  }
}

std::optional<std::string> record_overrun_note(Handle handle, int16_t type,
                                               const ObjectRecordReader& record) {
  const std::vector<std::string_view> streams = record.overrun_streams();
  if (streams.empty()) return std::nullopt;
  std::string names;
  for (std::size_t i = 0; i < streams.size(); ++i) {
    if (i > 0) names += i + 1 == streams.size() ? " and " : ", ";
    names += streams[i];
  }
  return "Record " + record_label(handle, type) + " ended early: its " + names +
         (streams.size() == 1 ? " stream was" : " streams were") + " read past bit " +
         decimal(record.data.size_in_bits()) + ", where the record ends; what lies beyond reads as zeros";
}

std::optional<std::string> record_data_part_note(Handle handle, int16_t type,
                                                 const ObjectRecordReader& record) {
  const uint64_t past = record.bits_past_data_part();
  if (past == 0) return std::nullopt;
  return "Record " + record_label(handle, type) + " was read " + decimal(past) +
         " bits past the end of its data part (bit " + decimal(static_cast<int64_t>(record.data_end)) +
         "); the fields read there may be wrong";
}

RecordChunkOutput read_records_parallel(const RecordJobContext& context,
                                        std::span<const PendingRecord> chunk) {
  const RecordConverter convert = context.convert != nullptr ? context.convert : &convert_record;
  RecordChunkOutput batch;
  batch.entities.reserve(chunk.size());
  batch.objects.reserve(chunk.size() / 8);
  batch.model_space_block = context.build->model_space_block;
  batch.paper_space_block = context.build->paper_space_block;
  batch.version = context.build->version;
  // The chunk's entity records share one arena and one copy of each name of their own.
  const ScopedConversionArena arena(std::make_shared<EntityArena>());
  const ScopedChunkNames names;
  RecordChunkOutput scratch;
  scratch.model_space_block = batch.model_space_block;
  scratch.paper_space_block = batch.paper_space_block;
  scratch.version = batch.version;
  AllowanceLedger ledger(context.allowance);
  const auto stop_at = [&](const PendingRecord& pending, std::size_t index, bool read) {
    batch.allowance_cut = RecordChunkOutput::AllowanceCut{
        {{}, "allowance-cut", pending.handle, pending.offset, pending.internal_type}, read, index};
  };

  for (std::size_t index = 0; index < chunk.size(); ++index) {
    const PendingRecord& pending = chunk[index];
    // Another job ran out: what this one reads now is read again, one record after another.
    if (context.allowance != nullptr && context.allowance->cut() && !ledger.cut()) {
      stop_at(pending, index, false);
      break;
    }
    if (!ledger.charge(kRecordKeptBytes)) {
      stop_at(pending, index, false);
      break;
    }
    auto framed = open_object_record(*context.reader, static_cast<int64_t>(pending.offset));
    if (!framed) {
      batch.failures.push_back({"Could not read record " +
                                    record_label(pending.handle, pending.internal_type) + ": " +
                                    framed.error().to_string(),
                                "record-read-failed", pending.handle, pending.offset, pending.internal_type});
      continue;
    }
    ObjectRecordReader& record = framed->second;
    record.use_ledger(&ledger);
    try {
      convert(*context.reader, pending.handle, pending.raw_type, pending.internal_type, std::move(record),
              scratch, *context.build, context.build->entity_class_numbers, context.international_lighting);
      // What the converted record holds beyond the charge taken before it was read is taken now
      // (the record stays: it is read).
      (void)ledger.charge(kept_beyond_record(scratch));
      batch.absorb(scratch);
    } catch (...) {
      // Nothing of a record reported as skipped reaches the document; the note keeps the cause.
      scratch = RecordChunkOutput();
      scratch.model_space_block = batch.model_space_block;
      scratch.paper_space_block = batch.paper_space_block;
      scratch.version = batch.version;
      batch.failures.push_back(
          {"Skipped corrupt record " + record_label(pending.handle, pending.internal_type) +
               " (panic recovered)" + failure_cause_suffix(std::current_exception()),
           "record-decode-panicked", pending.handle, pending.offset, pending.internal_type});
      if (ledger.cut()) {
        stop_at(pending, index, true);
        break;
      }
      continue;
    }
    // A record read past its end is kept, with zeros for what it lacks, and says so; one whose
    // fields ran on past its data part says that.
    if (std::optional<std::string> note =
            record_overrun_note(pending.handle, pending.internal_type, record)) {
      batch.damaged.push_back(
          {std::move(*note), "stream-ended-early", pending.handle, pending.offset, pending.internal_type});
    } else if (std::optional<std::string> past =
                   record_data_part_note(pending.handle, pending.internal_type, record)) {
      batch.misread.push_back(std::move(*past));
    }
    // A record whose lists the allowance cut is kept with what they hold; nothing after it is read.
    if (ledger.cut()) {
      stop_at(pending, index, true);
      break;
    }
  }
  return batch;
}

std::optional<std::pair<Handle, Handle>> resolve_entity_owner(const OwnerContext& context,
                                                              SharedEntity& entity) {
  if (!entity || is_left_alone(entity->kind())) return std::nullopt;
  const EntityCommon& common = entity->common();
  const Handle h = common.handle;
  Handle o = common.owner;
  if (context.overrides != nullptr) {
    const auto found = context.overrides->find(h);
    if (found != context.overrides->end()) o = found->second;
  }
  if (o == 0) {
    const bool paper = common.entity_mode.has_value() && *common.entity_mode == 1;
    o = paper && context.paper_space_to_paper_block ? context.paper_space_block : context.model_space_block;
  }
  const bool known = context.block_records != nullptr && context.block_records->contains(o);
  if (!known && context.model_space_fallback) o = context.model_space_block;
  if (o != entity->common().owner) make_entity_mut(entity).common_mut().owner = o;
  if (context.block_records != nullptr && context.block_records->contains(o)) return std::pair{o, h};
  return std::nullopt;
}

std::optional<DecodedExtendedData> decode_extended_data_job(const ExtendedDataContext& context,
                                                            const ExtendedDataBlock& block) {
  if (context.app_names == nullptr || context.app_names->empty()) return std::nullopt;
  const auto name = context.app_names->find(block.application_handle);
  if (name == context.app_names->end()) return std::nullopt;
  for (const ExtendedDataEntry& entry : context.present) {
    if (entry.application_name == name->second) return std::nullopt;
  }
  DecodedExtendedData decoded;
  decoded.entry.application_name = name->second;
  // The entry, its name and its list of values, each value in its place: the list is reserved for
  // the values its items give, which the bytes of the block bound.
  const std::size_t count = item_count(block.bytes, context.r2007_plus);
  if (context.ledger != nullptr &&
      !context.ledger->charge(sizeof(ExtendedDataEntry) + text_heap_bytes(decoded.entry.application_name) +
                              count * kExtendedDataValueBytes)) {
    decoded.cut = true;
    return decoded;
  }
  BlockCursor cursor{block.bytes, 0};
  std::vector<ExtendedDataValue>& values = decoded.entry.values;
  values.reserve(count);
  while (cursor.pos < block.bytes.size()) {
    const std::size_t at = cursor.pos;
    const uint8_t code = block.bytes[at];
    if (read_item(cursor, context.r2007_plus, context, values)) {
      if (context.ledger == nullptr || context.ledger->charge(value_heap_bytes(values.back()))) continue;
      values.pop_back();
      decoded.cut = true;
      break;
    }
    // The values before the bad item stand; what follows it cannot be found.
    decoded.damage = is_item_code(code)
                         ? "the item of code " + decimal(static_cast<int64_t>(code)) + " at byte " +
                               decimal(static_cast<uint64_t>(at)) + " runs past the end of the block (" +
                               decimal(static_cast<uint64_t>(block.bytes.size())) + " bytes)"
                         : "unknown item code " + decimal(static_cast<int64_t>(code)) + " at byte " +
                               decimal(static_cast<uint64_t>(at)) + " of " +
                               decimal(static_cast<uint64_t>(block.bytes.size()));
    break;
  }
  return decoded;
}

}  // namespace korvidan
