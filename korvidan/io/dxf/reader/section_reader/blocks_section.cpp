// The BLOCKS section: block definitions, each the BLOCK header, the block's entity records and the
// closing ENDBLK. The entities are collected while the block is read and reach the document, with
// their handles listed in the block record of the block's name, once the block ends; the records
// that the file gives no handle get theirs once the whole section is read. The two spaces are found
// under the names that older and some other writers give them as well.
//
// A damaged file must not lose blocks: a block whose ENDBLK is missing ends at the section's ENDSEC,
// at the next SECTION, at the file's EOF marker (each given back to the section loop) or at the end
// of the stream, and is kept with a note; a record that fails to read is noted and passed over.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korvidan/document/block_base_points.h"
#include "korvidan/document/document.h"
#include "korvidan/entities/entity_ops.h"
#include "korvidan/io/dxf/reader/dxf_text.h"
#include "korvidan/io/dxf/reader/section_reader.h"
#include "korvidan/io/dxf/reader/section_reader/entity_groups.h"
#include "korvidan/io/dxf/reader/section_reader/entity_readers.h"
#include "korvidan/support/hex_values.h"
#include "korvidan/support/keyed_hash.h"
#include "korvidan/support/unicode_case.h"

namespace korvidan {

namespace {

// What the BLOCK record says of its block.
struct BlockHeader {
  std::string name;
  std::string xref_path;
  std::string description;
  Handle handle = 0;
  Handle owner = 0;  // the block record, the first good 330 outside a 102 group
  int16_t flags = 0;
  PointAccumulator base_point;
  bool in_brace_group = false;
};

// Handles of BLOCK and ENDBLK records are read untrimmed; a text that is no handle changes nothing.
void set_block_handle(const CodePair& pair, Handle& field) {
  if (const std::optional<Handle> h = parse_hex_digits(pair.value)) field = *h;
}

void take_header_pair(const CodePair& pair, BlockHeader& header) {
  switch (pair.code) {
    case 1:
      header.xref_path = pair.value;
      break;
    case 2:
      header.name = pair.value;
      break;
    case 3:
      if (header.name.empty()) header.name = pair.value;
      break;
    case 4:
      header.description = pair.value;
      break;
    case 5:
      if (header.handle == 0) set_block_handle(pair, header.handle);
      break;
    case 10:
    case 20:
    case 30:
      pair.point_component(header.base_point);
      break;
    case 70:
      if (const std::optional<int16_t> v = pair.int16_value()) header.flags = *v;
      break;
    case 102: {
      const std::string_view marker = trim_value_text(pair.value);
      if (marker.starts_with("{")) header.in_brace_group = true;
      if (marker == "}") header.in_brace_group = false;
      break;
    }
    case 330:
      if (!header.in_brace_group && header.owner == 0) set_block_handle(pair, header.owner);
      break;
    default:
      break;  // the layer (8) and the common groups of the BLOCK record are not kept
  }
}

// The header's groups up to the first record of the block (given back). A group that fails to read
// is noted and the header ends there; the block goes on with its records.
Result<void> read_block_header(DxfCodeReader& reader, BlockHeader& header, ReaderNotes& notes) {
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) {
      if (next.error().kind == ErrorKind::Io) return std::unexpected(std::move(next.error()));
      push_reader_note(notes, kNoteWarning, failed_record_note("BLOCK", next.error()));
      return skip_to_next_record(reader);
    }
    if (!*next) return {};
    if ((*next)->code == 0) {
      reader.push_back(**next);
      return {};
    }
    take_header_pair(**next, header);
  }
}

// Raises the document's two handle counters past a handle read from the file, as add_entity does
// for the entities of ENTITIES, so that no handle handed out later repeats it.
void raise_handle_counters(Document& document, Handle h) {
  if (h == 0) return;
  const Handle past = h == std::numeric_limits<Handle>::max() ? h : h + 1;
  if (document.next_handle < past) document.next_handle = past;
  if (document.header.handseed < past) document.header.handseed = past;
}

// The block record of a block whose name no record has, when the block is one of the spaces; `name`
// becomes the record's name. Drawings of the oldest format have no BLOCK_RECORD table and call the
// two spaces "$MODEL_SPACE" and "$PAPER_SPACE". A layout block whose record the TABLES reader named
// after its true name keeps its anonymous name here ("*U"), but its 330 names that record. Null for
// every other block, which gets a record of its own name.
BlockRecord* space_record_of(Document& document, const BlockHeader& header, std::string& name) {
  const std::string upper = unicode_upper(header.name);
  if (upper == "$MODEL_SPACE" || upper == "$PAPER_SPACE") {
    name = upper == "$MODEL_SPACE" ? "*Model_Space" : "*Paper_Space";
    return document.block_records.get_mut(name);
  }
  BlockRecord* record = document.block_record_with_handle(header.owner);
  return record != nullptr && layout_block_name(record->name) ? record : nullptr;
}

// What the blocks of one BLOCKS section wait for until the section is read: handles for the
// entities, attributes and new block records that the file gives none, so that no handle handed out
// is one that a later record of the section brings. Each waits with its place, in file order.
class BlockHandles {
 public:
  explicit BlockHandles(Document& document) : document_(document) {}
  BlockHandles(const BlockHandles&) = delete;
  BlockHandles& operator=(const BlockHandles&) = delete;

  // A block's entity that waits for its own handle or an attribute's: its place in the document's
  // entities and in its block record's list, which the block record keeps as long as no later block
  // of its name replaces the list.
  void entity(std::size_t position, std::size_t record, std::size_t listing, const std::string& block) {
    waiting_.push_back(Waiting{{position, record, listing}, block, lists_[record], false});
  }
  // A block record made for a block, which waits for its handle.
  void record(std::size_t record, const std::string& block) {
    waiting_.push_back(Waiting{{0, record, 0}, block, 0, true});
  }
  // The block record at `record` takes a new list of entities: the places in its old one are gone.
  void new_list(std::size_t record) { ++lists_[record]; }

  // Hands out what waits, in file order.
  void settle() {
    for (const Waiting& w : waiting_) {
      if (w.is_record) {
        BlockRecord& record = document_.block_records.at(*w.entity.record);
        if (record.handle != 0) continue;
        const Result<Handle> h = document_.allocate_handle();
        if (!h) {
          push_reader_note(
              document_.notes, kNoteWarning,
              "Block record " + record.name + " is kept without a handle: " + h.error().to_string());
          continue;
        }
        record.handle = *h;
        document_.block_record_handle_changed(*w.entity.record, 0);
        continue;
      }
      Document::WaitingEntity place = w.entity;
      if (lists_[*place.record] != w.list) place.record.reset();  // a later block replaced the list
      if (const Result<Handle> h = document_.give_waiting_handles(place); !h) {
        push_reader_note(
            document_.notes, kNoteWarning,
            "Entity of block " + w.block + " is kept without a handle: " + h.error().to_string());
      }
    }
    waiting_.clear();
  }

 private:
  struct Waiting {
    Document::WaitingEntity entity;
    std::string block;
    uint64_t list = 0;  // which list of its block record the entity is in
    bool is_record = false;
  };
  Document& document_;
  std::vector<Waiting> waiting_;
  // For each block record that a block of the section filled: how many lists it was given.
  KeyedHashMap<std::size_t, uint64_t> lists_;
};

// Moves the block's entities into the document and files them in the block record of its name.
// Entities and attributes without handles, and a block record made here, wait for theirs.
void store_block(Document& document, BlockHeader&& header, std::vector<Entity>&& entities, Handle end_handle,
                 BlockHandles& waiting) {
  // Every handle the block brings raises the counters, as add_entity does for the entities of
  // ENTITIES.
  raise_handle_counters(document, header.handle);
  raise_handle_counters(document, end_handle);
  for (const Entity& entity : entities) {
    raise_handle_counters(document, entity.common().handle);
    if (const Insert* insert = entity.get_if<kind_index(EntityKind::Insert)>()) {
      for (const Attribute& attribute : insert->attributes)
        raise_handle_counters(document, attribute.common.handle);
    }
  }

  BlockRecord* record = document.block_records.get_mut(header.name);
  std::string name = header.name;
  if (record == nullptr) record = space_record_of(document, header, name);
  const bool made = record == nullptr;
  if (made) {
    BlockRecord fresh;
    fresh.name = name;
    document.block_records.insert(std::move(fresh));
    record = document.block_records.get_mut(name);
    if (record == nullptr) return;  // the table keeps every name it is given; this is defensive only
  }
  const std::optional<std::size_t> found =
      document.block_records.entries().position_of(std::string_view(table_key(record->name)));
  if (!found) return;  // a record is stored under the key of its name; this is defensive only
  const std::size_t record_position = *found;
  waiting.new_list(record_position);

  std::vector<Handle> handles;
  handles.reserve(entities.size());
  for (Entity& entity : entities) {
    const Handle h = entity.common().handle;
    // The attributes of an INSERT are owned by it, in a block as in ENTITIES.
    const bool waits = Document::needs_handles(entity);
    if (h != 0) {
      if (Insert* insert = entity.get_if<kind_index(EntityKind::Insert)>()) {
        for (Attribute& attribute : insert->attributes) attribute.common.owner = h;
      }
    }
    handles.push_back(h);
    document.entities.push_back(make_shared_entity(std::move(entity), document.entity_arena));
    const std::size_t position = document.entities.size() - 1;
    if (h != 0) document.entity_index.insert_or_assign(h, position);
    if (waits) waiting.entity(position, record_position, handles.size() - 1, header.name);
  }

  // A record made here takes its handle after the block's entities take theirs.
  if (made) waiting.record(record_position, header.name);
  record = &document.block_records.at(record_position);
  record->entity_handles = std::move(handles);
  record->xref_path = std::move(header.xref_path);
  record->anonymous = (header.flags & 1) != 0;
  record->has_attributes = (header.flags & 2) != 0;
  record->is_xref = (header.flags & 4) != 0;
  record->is_xref_overlay = (header.flags & 8) != 0;
  if (header.handle != 0) record->block_entity_handle = header.handle;
  if (end_handle != 0) record->end_block_handle = end_handle;
  // The block's base point and description are kept, so that its contents can be placed relative
  // to the base point (apply_block_base_points) and nothing of the header is lost.
  if (const std::optional<Vector3> base = entity_groups::point_of(header.base_point))
    record->base_point = *base;
  if (!header.description.empty()) record->description = std::move(header.description);
}

}  // namespace

Result<EntityCommon> read_block_end(DxfCodeReader& reader) {
  EntityCommon common;
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next) return common;
    const CodePair& pair = **next;
    if (pair.code == 0) {
      reader.push_back(pair);
      return common;
    }
    if (pair.code == 5 && common.handle == 0) set_block_handle(pair, common.handle);
    if (pair.code == 8) common.layer = reader.name(pair.value);
  }
}

namespace {

// One block definition, after its 0/"BLOCK": true when it was kept.
Result<bool> read_block_entities(DxfCodeReader& reader, Document& document, BlockHandles& waiting) {
  BlockHeader header;
  if (Result<void> read = read_block_header(reader, header, document.notes); !read) {
    return std::unexpected(std::move(read.error()));
  }

  std::vector<Entity> entities;
  const auto end_missing = [&](std::string_view where) {
    push_reader_note(document.notes, kNoteWarning,
                     "Block " + header.name + " has no ENDBLK; it ends at " + std::string(where));
    store_block(document, std::move(header), std::move(entities), 0, waiting);
    return true;
  };
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) {
      if (next.error().kind == ErrorKind::Io) return std::unexpected(std::move(next.error()));
      push_reader_note(document.notes, kNoteWarning,
                       "Unreadable group in block " + header.name + " skipped: " + next.error().to_string());
      if (Result<void> skipped = skip_to_next_record(reader); !skipped) {
        return std::unexpected(std::move(skipped.error()));
      }
      continue;
    }
    if (!*next) return end_missing("the end of the file");
    const CodePair& pair = **next;
    if (pair.code != 0) continue;
    if (pair.value == "ENDBLK") break;
    if (pair.value == "ENDSEC" || pair.value == "EOF" || pair.value == "SECTION") {
      reader.push_back(pair);  // the section loop and the read driver still need it
      return end_missing(pair.value);
    }
    const std::string_view name = pair.value;
    Result<std::optional<Entity>> record =
        read_entity_record(reader, name, EntitySection::Blocks, document.notes);
    if (!record) {
      if (record.error().kind == ErrorKind::Io) return std::unexpected(std::move(record.error()));
      push_reader_note(document.notes, kNoteWarning, failed_record_note(name, record.error()));
      if (Result<void> skipped = skip_to_next_record(reader); !skipped) {
        return std::unexpected(std::move(skipped.error()));
      }
      continue;
    }
    if (*record) entities.push_back(std::move(**record));
  }

  Result<EntityCommon> end = read_block_end(reader);
  if (!end) {
    if (end.error().kind == ErrorKind::Io) return std::unexpected(std::move(end.error()));
    push_reader_note(document.notes, kNoteWarning, failed_record_note("ENDBLK", end.error()));
    if (Result<void> skipped = skip_to_next_record(reader); !skipped)
      return std::unexpected(std::move(skipped.error()));
    store_block(document, std::move(header), std::move(entities), 0, waiting);
    return true;
  }
  store_block(document, std::move(header), std::move(entities), end->handle, waiting);
  return true;
}

Result<void> read_block_definitions(SectionContext& context, Document& document, BlockHandles& waiting) {
  for (;;) {
    Result<std::optional<CodePair>> next = context.reader.next_pair();
    if (!next) return std::unexpected(std::move(next.error()));
    if (!*next || (*next)->is(0, "ENDSEC")) return {};
    if (ends_open_section(context.reader, document.notes, "BLOCKS", **next)) return {};
    if (!(*next)->is(0, "BLOCK")) continue;
    Result<bool> kept = read_block_entities(context.reader, document, waiting);
    if (!kept) return std::unexpected(std::move(kept.error()));
    if (*kept) context.count_record();
  }
}

}  // namespace

Result<void> read_blocks_section(SectionContext& context, Document& document) {
  // The records without handles get theirs once the section is read, also when it fails.
  BlockHandles waiting(document);
  Result<void> read = read_block_definitions(context, document, waiting);
  waiting.settle();
  return read;
}

}  // namespace korvidan
