// The arms of the object path for dictionaries and what drawings file in them: dictionaries with
// and without a default entry, dictionary variables, groups, sort tables and extension records.

#include <string>
#include <utility>
#include <variant>

#include "korvidan/io/dwg/dwg_document_builder/conversion/object_arms.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/objects/xrecords.h"

namespace korvidan {
namespace {

namespace rd = object_reader;

std::vector<DictionaryEntry> entries_of(std::vector<rd::DictionaryEntry>& entries) {
  std::vector<DictionaryEntry> out;
  out.reserve(entries.size());
  for (rd::DictionaryEntry& entry : entries) out.push_back({std::move(entry.name), entry.handle});
  return out;
}

ReferenceKind xrecord_reference_kind(rd::XRecordHandleKind kind) {
  switch (kind) {
    case rd::XRecordHandleKind::SoftOwner:
      return ReferenceKind::SoftOwner;
    case rd::XRecordHandleKind::HardOwner:
      return ReferenceKind::HardOwner;
    case rd::XRecordHandleKind::HardPointer:
      return ReferenceKind::HardPointer;
    default:
      return ReferenceKind::SoftPointer;  // the kind of a plain reference
  }
}

Object convert_xrecord(RecordConversion& c, const ObjectCommonData& common) {
  rd::XRecordData data = rd::read_xrecord(c.record);
  XRecord xrecord;
  xrecord.handle = c.handle;
  xrecord.owner = common.owner;
  xrecord.xdictionary = common.xdictionary;
  xrecord.reactors = common.reactors;
  // The duplicate-record cloning flag, as the DXF reader keeps it: 0 to 5, anything else 0.
  xrecord.cloning =
      data.cloning_flag >= 0 && data.cloning_flag <= 5 ? static_cast<uint8_t>(data.cloning_flag) : 0;
  xrecord.entries.reserve(data.items.size());
  // The binary groups appended are a copy of their own, held to the read's allowance as the items
  // are.
  std::size_t binary_bytes = 0;
  for (const rd::XRecordItem& item : data.items) {
    if (const auto* binary = std::get_if<std::vector<uint8_t>>(&item.value)) binary_bytes += binary->size();
  }
  const bool keep_binary =
      binary_bytes == 0 || c.record.ledger == nullptr || c.record.ledger->charge(binary_bytes);
  if (keep_binary) xrecord.binary_data.reserve(binary_bytes);
  for (rd::XRecordItem& item : data.items) {
    const auto* binary = std::get_if<std::vector<uint8_t>>(&item.value);
    if (binary != nullptr && keep_binary) {
      xrecord.binary_data.insert(xrecord.binary_data.end(), binary->begin(), binary->end());
    }
    xrecord.entries.push_back(XRecordEntry{std::move(item.value), item.code});
  }
  xrecord.references.reserve(data.object_handles.size());
  for (const rd::XRecordObjectHandle& reference : data.object_handles) {
    xrecord.references.push_back(XRecordReference{reference.handle, xrecord_reference_kind(reference.kind)});
  }
  return Object(std::move(xrecord));
}

}  // namespace

std::optional<ObjectArmResult> convert_dictionary_arm(RecordConversion& c, const ObjectCommonData& data) {
  switch (c.code) {
    case type_code::kDictionary: {  // its reactors stay in the batch's table
      rd::DictionaryData read = rd::read_dictionary(c.record, c.format_class());
      Dictionary dictionary;
      dictionary.handle = c.handle;
      dictionary.owner = data.owner;
      // The entries a dictionary owns hard, as DXF 360 marks them: all of them when the dictionary's
      // hard-owner flag is set (its references are then still soft-owner ones), else those held by a
      // hard-owner reference.
      std::vector<std::string> hard_owned;
      for (const rd::DictionaryEntry& entry : read.entries) {
        if (read.hard_owner || entry.hard_owned) hard_owned.push_back(entry.name);
      }
      dictionary.mark_all_hard_owned(std::move(hard_owned));
      dictionary.entries = entries_of(read.entries);
      dictionary.cloning = read.cloning;
      dictionary.hard_owner = read.hard_owner;
      return ObjectArmResult{Object(std::move(dictionary))};
    }
    case type_code::kDictionaryWithDefault: {
      rd::DictionaryWithDefaultData read = rd::read_dictionary_with_default(c.record);
      DictionaryWithDefault dictionary;
      dictionary.handle = c.handle;
      dictionary.owner = data.owner;
      dictionary.entries = entries_of(read.entries);
      dictionary.cloning = read.cloning;
      dictionary.hard_owner = read.hard_owner;
      dictionary.default_handle = read.default_entry;
      return ObjectArmResult{Object(std::move(dictionary))};
    }
    case type_code::kDictionaryVar: {
      rd::DictionaryVarData read = rd::read_dictionary_var(c.record);
      DictionaryVar variable = new_dictionary_var(read.value, "");
      variable.handle = c.handle;
      variable.owner_handle = data.owner;
      variable.schema = read.schema;
      return ObjectArmResult{Object(std::move(variable))};
    }
    case type_code::kGroup: {
      rd::GroupData read = rd::read_group(c.record);
      Group group;
      group.handle = c.handle;
      group.owner_handle = data.owner;
      group.description = std::move(read.description);
      group.entity_handles = std::move(read.entities);
      group.unnamed = read.unnamed != 0 ? 1 : 0;
      group.selectable = read.selectable;
      return ObjectArmResult{Object(std::move(group))};
    }
    case type_code::kSortEntsTable: {  // a later pair for the same entity wins
      rd::SortEntsTableData read = rd::read_sort_ents_table(c.record);
      SortEntitiesTable table;
      table.handle = c.handle;
      table.owner = data.owner;
      table.block_owner = read.block_owner;
      table.version = c.version();
      for (const auto& [sort, entity] : read.entries) table.set_sort_handle(entity, sort);
      return ObjectArmResult{Object(std::move(table))};
    }
    case type_code::kXRecord:
      return ObjectArmResult{convert_xrecord(c, data)};
    default:
      return std::nullopt;
  }
}

}  // namespace korvidan
