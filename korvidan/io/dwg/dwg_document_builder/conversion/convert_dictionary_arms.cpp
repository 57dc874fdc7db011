// The arms of the object path for dictionaries and what drawings file in them: dictionaries with
// and without a default entry, dictionary variables, groups, sort tables and extension records.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "korvidan/io/dwg/dwg_document_builder/conversion/object_arms.h"
#include "korvidan/io/dwg/dwg_document_builder/record_jobs.h"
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

// Whether the record's extended data of the ACAD application holds the text "TREAT_AS_HARD" followed
// by a 16-bit integer other than 0: an R13 dictionary, which stores no hard-owner flag, marks so that
// it owns its entries hard (its DXF writes them with 360 and the same extended data). The items are
// those of an R13 block: a text is its length (one byte), its code page (two) and its bytes, a 16-bit
// integer (code 70) two bytes, low byte first.
bool treats_entries_as_hard(const std::vector<ExtendedDataBlock>& blocks, Handle acad) {
  constexpr std::string_view kTreatAsHard = "TREAT_AS_HARD";
  if (acad == 0) return false;
  for (const ExtendedDataBlock& block : blocks) {
    if (block.application_handle != acad) continue;
    const std::vector<uint8_t>& bytes = block.bytes;
    bool after_mark = false;
    for (std::size_t at = 0; at < bytes.size();) {
      const uint8_t code = bytes[at];
      const std::optional<std::size_t> size = extended_data_item_size(bytes, at + 1, code, false);
      if (!size) break;
      if (after_mark && code == 70) return (bytes[at + 1] | bytes[at + 2] << 8) != 0;
      after_mark = code == 0 && bytes[at + 1] == kTreatAsHard.size() &&
                   std::equal(kTreatAsHard.begin(), kTreatAsHard.end(),
                              bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
      at += 1 + *size;
    }
  }
  return false;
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
      // hard-owner flag is set (its references are then still soft-owner ones) or, in an R13 record,
      // which has no such flag, when its extended data say so; else those held by a hard-owner
      // reference.
      const bool all_hard =
          read.hard_owner || (c.version() == DwgVersion::AC1012 &&
                              treats_entries_as_hard(data.header.extended_data, c.context.acad_application));
      std::vector<std::string> hard_owned;
      for (const rd::DictionaryEntry& entry : read.entries) {
        if (all_hard || entry.hard_owned) hard_owned.push_back(entry.name);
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
