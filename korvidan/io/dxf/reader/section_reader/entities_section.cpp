// The ENTITIES section: one record after another, each read by the reader its name chooses and
// added to the document. A record that fails to read is noted and passed over, so one damaged
// record costs only itself; only an I/O error ends the section early. Records without handles are
// added in their place and get their handles once the section is read.
#include <string>
#include <vector>

#include "korvidan/document/document.h"
#include "korvidan/entities/entity_ops.h"
#include "korvidan/io/dxf/reader/section_reader.h"
#include "korvidan/io/dxf/reader/section_reader/entity_readers.h"

namespace korvidan {

namespace {

Result<void> read_entity_records(SectionContext& context, Document& document,
                                 std::vector<Document::WaitingEntity>& waiting) {
  DxfCodeReader& reader = context.reader;
  for (;;) {
    Result<std::optional<CodePair>> next = reader.next_pair();
    if (!next) {
      if (next.error().kind == ErrorKind::Io) return std::unexpected(std::move(next.error()));
      push_reader_note(document.notes, kNoteWarning,
                       "Unreadable group in ENTITIES section skipped: " + next.error().to_string());
      if (Result<void> skipped = skip_to_next_record(reader); !skipped) return skipped;
      continue;
    }
    if (!*next) return {};  // a section without ENDSEC ends with the stream
    const CodePair& pair = **next;
    if (pair.code != 0) continue;  // stray groups between records
    if (pair.value == "ENDSEC") return {};
    if (ends_open_section(reader, document.notes, "ENTITIES", pair)) return {};
    const std::string_view name = pair.value;
    Result<std::optional<Entity>> record =
        read_entity_record(reader, name, EntitySection::Entities, document.notes, document.version);
    if (!record) {
      if (record.error().kind == ErrorKind::Io) return std::unexpected(std::move(record.error()));
      push_reader_note(document.notes, kNoteWarning, failed_record_note(name, record.error()));
      if (Result<void> skipped = skip_to_next_record(reader); !skipped) return skipped;
      continue;
    }
    if (!*record) continue;
    // A record that lacks a handle, or whose attributes do, waits for the end of the section.
    if (Document::needs_handles(**record)) {
      waiting.push_back(document.add_entity_waiting(std::move(**record)));
    } else if (Result<Handle> added = document.add_entity(std::move(**record)); !added) {
      push_reader_note(document.notes, kNoteWarning, failed_record_note(name, added.error()));
      continue;
    }
    context.count_record();
  }
}

}  // namespace

Result<void> read_entities_section(SectionContext& context, Document& document) {
  // Most of the section's entities go to model space: its handle list gets the room the entity
  // list has left, as the read sized that from the file (the room is address space until filled),
  // instead of growing through copies.
  if (BlockRecord* model = document.block_records.get_mut("*Model_Space"); model != nullptr) {
    model->entity_handles.reserve(model->entity_handles.size() + document.entities.capacity() -
                                  document.entities.size());
  }
  std::vector<Document::WaitingEntity> waiting;
  Result<void> read = read_entity_records(context, document, waiting);
  // The entities without handles get theirs now, in file order, also when the section failed: none
  // of them is then a handle that a later record of the section brings.
  for (const Document::WaitingEntity& entity : waiting) {
    if (const Result<Handle> h = document.give_waiting_handles(entity); !h) {
      const Entity& kept = *document.entities[entity.position];
      push_reader_note(document.notes, kNoteWarning,
                       std::string("Entity ") + std::string(kept.as_ops().entity_type()) +
                           " is kept without a handle: " + h.error().to_string());
    }
  }
  return read;
}

}  // namespace korvidan
