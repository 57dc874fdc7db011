// The list rule of the class-object readers (class_fields.h): every list, read with one entry more
// than the limit lists used to be cut at (100,000, and 20,000, 10,000 or 4 where those applied),
// keeps every entry the record holds, its last one as written, and the fields after it are read
// from their own bits; held to a small share of the file, it keeps what the share holds and the
// fields after it are still read from their own bits. Each record ends with a marker in its data
// stream and one in its handle stream, read back after the reader returns.

#include "korvidan/io/dwg/class_object_readers/class_fields.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "korvidan/io/dwg/class_object_readers/assoc_readers.h"
#include "korvidan/io/dwg/class_object_readers/dynamic_block_objects.h"
#include "korvidan/io/dwg/class_object_readers/field_objects.h"
#include "korvidan/io/dwg/class_object_readers/index_table_objects.h"
#include "korvidan/io/dwg/class_object_readers/linestyle_components.h"
#include "korvidan/io/dwg/class_object_readers/misc_class_object.h"
#include "korvidan/io/dwg/class_object_readers/solid_history_objects.h"
#include "testing/dwg_build_fixture.h"
#include "testing/entity_record.h"
#include "testing/record_writer.h"

namespace korvidan {
namespace class_fields_test {

using namespace dwg_class;
using orvane::testing::BitWriter;
using orvane::testing::embedded_line;
using orvane::testing::FramedRecord;
using orvane::testing::RecordWriter;

// One entry more than the 100,000 that most lists were cut at.
constexpr int32_t kCount = 100001;
// The value is over 255, so as a BS it takes the two-bit code and a full 16 bits. A reader that
// leaves even one zero field unread makes the marker's read start on the bits 10, which give 0 and
// not 1234.
constexpr int16_t kDataMarker = 1234;
// Differs from the handles the rows write (0x77, 0x78 and the like), so a handle left over from a
// list can't pass for it.
constexpr uint64_t kHandleMarker = 0x7A7A;

// Zero-valued fields by a letter each: z a BD, BL or BS of 0 (the two bits 10), b a clear bit, r a
// zero RC, l a BLL of 0, t an empty text, h a null handle, c a CMC colour 0; blanks are ignored.
void fields(RecordWriter& w, std::string_view spec) {
  // Letters that write data bits go through this reference, while t and h go through the record
  // writer, which picks the place. Only the order within one stream matters to a reader: "bh" puts
  // a bit in the data stream and a handle in the handle stream, so "hb" would give the same
  // record.
  BitWriter& d = w.data();
  for (const char c : spec) {
    switch (c) {
      case 'z':
        // The arguments are the value and the width, so this is the bit pair 10. That pair alone
        // stands for zero in BD, BL and BS, which is why one letter serves for the three, and why
        // a list of such entries takes only two bits a number in the record.
        d.write_bits(2, 2);
        break;
      case 'b':
        d.write_bit(false);
        break;
      case 'r':
        d.write_raw_char(0);
        break;
      case 'l':
        // A BLL opens with a three-bit count of the bytes that follow, so three clear bits are a
        // complete zero with nothing after them.
        d.write_bits(0, 3);
        break;
      case 't':
        w.text("");
        break;
      case 'h':
        // Lands in the handle stream and adds nothing to the data stream. A list made of h alone
        // therefore shows a lost entry only through its length and through the handles read after
        // it.
        w.handle(5, 0);
        break;
      case 'c':
        // The layout of a CMC colour depends on the drawing version, so the writer's own version
        // is passed on to keep the field in step with the rest of the record.
        d.write_cmc_color(int16_t{0}, w.version());
        break;
      default:
        // Not only blanks end up here: a letter without a case writes nothing as well, and the
        // record is then one field short. When a new letter is used in a row, add its case first.
        break;
    }
  }
}

// The last entry of a list, or a default one (and a failure) when the list is empty.
template <class List>
typename List::value_type last(const List& list) {
  // The failure is recorded without stopping the row, and a default value comes back in place of a
  // call to back() on an empty list, which would be undefined. The comparison made by the caller
  // then normally fails too, which names the field that was expected.
  EXPECT_FALSE(list.empty());
  // Returns by value, so the result doesn't depend on the list living on, and a list whose back()
  // gives a proxy object, as a vector of bool does, works like the others.
  return list.empty() ? typename List::value_type{} : list.back();
}

// `count` entries: count - 1 by `filler`, then the last by `last`.
template <class Filler, class Last>
void entries(int32_t count, Filler filler, Last last) {
  // Starts at 1, so with kCount the filler runs 100,000 times and `last` makes entry 100,001. The
  // final call isn't conditional: a count of 0 would still write one entry, so the count stored in
  // the record has to be at least 1.
  for (int32_t i = 1; i < count; ++i) filler();
  last();
}

// A solid-history entity stored as a type code, a byte count and whole bytes.
void history_entity_bytes(BitWriter& d, const BitWriter& line) {
  // 19 is the type code under which the readers decode the bits as a line; line_start depends on
  // that, since it takes its answer from a Line and from no other entity.
  d.write_bit_long(19);
  // The size is that of the whole buffer, with any zero padding after the line included. The
  // reader has to move on by this many bytes and not by what the line itself uses, or the next
  // field is read from the padding.
  d.write_bit_long(static_cast<int32_t>(line.bytes().size()));
  d.write_raw_bytes(line.bytes());
}

// A solid-history entity stored as a type code, a size in bits and the bits.
void history_entity_bits(BitWriter& d, const BitWriter& line) {
  d.write_bit_long(19);
  // Counts the exact bits, without rounding up to bytes, so whatever follows begins directly after
  // the last bit of the entity.
  d.write_bit_long(static_cast<int32_t>(line.bit_count()));
  orvane::testing::append_bits(d, line);
}

// Gives the x of the line's start as a tag that tells one embedded entity from another: the
// fixtures use 0, 1 and 2. A missing entity, or one that is not a line, gives -1, which no fixture
// writes, so it can't be mistaken for a match.
double line_start(const std::optional<HistoryEntity>& entity) {
  const Line* line = entity ? std::get_if<Line>(&entity->entity) : nullptr;
  return line != nullptr ? line->start.x : -1;
}

// The fields of an associative action header of version 0 with no flagged handles.
constexpr std::string_view kActionHeader = "zzhhzz z";
// A dynamic-block element: its expression (no value), name and numbers.
constexpr std::string_view kBlockElement = "zzzzz t zzz";
// The node header of a solid-history record of R2004 and its node class.
constexpr std::string_view kHistoryHeader = "zzzzz zz zzzzzzzzzzzzzzzz c z h zz";

// Selects which reader `read` calls and which member of Read it fills. FIELD and FIELDLIST have
// values of their own because their readers take no class name. A new value needs a case in `read`
// and an optional in Read.
enum class Family : uint8_t {
  Assoc,
  DynamicBlock,
  IndexTable,
  Linestyle,
  SolidHistory,
  Misc,
  Field,
  FieldList
};

// What a reader of the family made of the record.
struct Read {
  // `read` assigns one of these, the one that belongs to the row's family, and leaves the rest
  // empty. A check must therefore look at the member of its own family; through any other one
  // `kind` records a failure.
  std::optional<AssocObjectRecord> assoc;
  std::optional<DynamicBlockObjectData> dynamic_block;
  std::optional<IndexTableObjectData> index_table;
  std::optional<LinestyleObjectData> linestyle;
  std::optional<SolidHistoryData> solid_history;
  std::optional<MiscObjectRecord> misc;
  std::optional<FieldData> field;
  std::optional<FieldListData> field_list;
};

// Runs the reader of the family on the framed record. The record is taken by reference because the
// reader moves its streams: the tests go on reading from the same record afterwards, to see where
// the reader stopped.
Read read(Family family, std::string_view name, FramedRecord& f) {
  ObjectRecordReader& r = f.record;
  // Both values come from the frame's own reader, so a reader that chooses its layout by version
  // gets the version the record was written for.
  const DwgVersion version = f.reader.version;
  const DwgFormatClass format_class = f.reader.format_class;
  Read out;
  // The switch has no default, so a compiler that warns about unhandled enumerators points at a
  // family added without its case. Without a case the result would come back with every member
  // empty.
  switch (family) {
    case Family::Assoc:
      out.assoc = read_assoc_object(r, name, format_class, version);
      break;
    case Family::DynamicBlock:
      out.dynamic_block = read_dynamic_block_object(r, name);
      break;
    case Family::IndexTable:
      out.index_table = read_index_and_table_objects(r, name);
      break;
    case Family::Linestyle:
      out.linestyle = read_linestyle_component(r, name);
      break;
    case Family::SolidHistory:
      out.solid_history = read_solid_history_object(r, name, format_class, version);
      break;
    case Family::Misc:
      out.misc = read_misc_class_object(r, name, format_class, version);
      break;
    case Family::Field:
      out.field = read_field(r, format_class);
      break;
    case Family::FieldList:
      out.field_list = read_field_list(r);
      break;
  }
  return out;
}

// Gives the record as type K. When there is no record or it holds another type, a failure is
// recorded and a default K is returned, so a check can go on without a null pointer. Its lists are
// then empty: `last` reports them, and `.at(0)` throws std::out_of_range, which the first test
// catches for the row. The reference to a K that was found points into the Read, so it is valid
// only as long as that is.
template <class K, class Record>
const K& kind(const std::optional<Record>& record) {
  // Static because a reference to it is returned: a local default would be gone by the time the
  // caller looked at it. There is one such object for each pair of K and Record.
  static const K none{};
  const K* found = record ? record->template get_if<K>() : nullptr;
  EXPECT_NE(found, nullptr);
  return found != nullptr ? *found : none;
}

// One row of the table: what to write, which reader to call and what must come back. The text in
// `list` is more than a label, since the allowance test leaves out rows by comparing it with a set
// of names; rename such a row in both places. `name` is the class name given to the reader.
struct ListCase {
  const char* list;
  Family family;
  const char* name;
  std::function<void(RecordWriter&)> write;
  // Checks the list's last entry and the fields after it; returns the list's length.
  std::function<std::size_t(const Read&)> check;
  // False for a layout that must end on the last bit of the data part, or that reads to its end.
  bool data_marker = true;
};

// Every list of the class readers, as a row.
std::vector<ListCase> list_cases() {
  // Shortens the access to the data stream. It captures nothing and each row copies it, so the
  // rows stay usable after this function returns. The inner lambdas capture by reference, which
  // holds because `entries` calls them before the row's writer ends. A row writes zero filler,
  // gives the last entry and, where the layout allows, a later field a value other than zero, and
  // its check returns the length of the list.
  const auto d = [](RecordWriter& w) -> BitWriter& { return w.data(); };
  return {
      // --- Associative framework ---
      {"action flagged handles", Family::Assoc, "ASSOCACTION",
       [d](RecordWriter& w) {
         // These are the leading fields of kActionHeader, stopping short of its last z: that z is
         // the count of flagged handles, and here the count is written by hand instead.
         fields(w, "zzhhzz");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "bh"); },
             [&] {
               // The flag goes to the data stream and the handle to the handle stream. The reader
               // has to advance both by one for each entry, and a step missed in either is seen by
               // the marker of that stream.
               d(w).write_bit(true);
               w.handle(5, 0x77);
             });
       },
       [](const Read& r) {
         const auto& flagged = kind<assoc::Action>(r.assoc).header.flagged_handles;
         EXPECT_EQ(last(flagged).handle, 0x77u);
         return flagged.size();
       }},
      {"handle lists", Family::Assoc, "ASSOCNETWORK",
       [d](RecordWriter& w) {
         fields(w, kActionHeader);
         fields(w, "zz z");
         d(w).write_bit_long(kCount);
         // The entries are handles only, so the data stream ends right after the count. If the
         // reader dropped entries here, the data marker would still read correctly; the length and
         // the handle marker are what show the loss.
         entries(
             kCount, [&] { fields(w, "h"); }, [&] { w.handle(5, 0x77); });
       },
       [](const Read& r) {
         const auto& handles = kind<assoc::Network>(r.assoc).network_handles;
         EXPECT_EQ(last(handles), 0x77u);
         return handles.size();
       }},
      {"value parameters", Family::Assoc, "ASSOCACTION",
       [d](RecordWriter& w) {
         // The first short of the header is 2 where kActionHeader has 0, and the header then runs
         // on past the flagged handles to the value parameters. Left at 0, the row would describe
         // the short layout and the fields below would be read as something else.
         d(w).write_bit_short(2);
         fields(w, "zhhzz z z z z");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "ztzzh"); },
             [&] {
               // Fills int_a, the first field of the entry. In "tzz" the last z is the number of
               // values the parameter holds, here none; the next row puts its long list in that
               // place.
               d(w).write_bit_long(21);
               fields(w, "tzz");
               w.handle(5, 0x77);
             });
       },
       [](const Read& r) {
         const auto& params = kind<assoc::Action>(r.assoc).header.value_params;
         EXPECT_EQ(last(params).int_a, 21);
         EXPECT_EQ(last(params).handle, 0x77u);
         return params.size();
       }},
      {"value parameter values", Family::Assoc, "ASSOCACTION",
       [d](RecordWriter& w) {
         d(w).write_bit_short(2);
         fields(w, "zhhzz z z z z");
         d(w).write_bit_long(1);
         fields(w, "ztz");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "zh"); },
             [&] {
               // The short tells what kind of value follows. The filler entries have 0 there and
               // go straight to their handle, while 1071 is followed by a long, here 5. The last
               // entry thus also checks that the reader picks the value's form entry by entry.
               d(w).write_bit_short(1071);
               d(w).write_bit_long(5);
               w.handle(5, 0x77);
             });
         // The parameter's own handle comes after the handles of its values. If the reader stopped
         // after 100,000 values, the handle it took for the parameter would be 0x77, the last
         // value's, and not 0x78.
         w.handle(5, 0x78);
       },
       [](const Read& r) {
         const AssocValueParam& param = kind<assoc::Action>(r.assoc).header.value_params.at(0);
         EXPECT_EQ(last(param.values).handle, 0x77u);
         EXPECT_EQ(param.handle, 0x78u);
         return param.values.size();
       }},
      {"array items", Family::Assoc, "ASSOCARRAYPATHPARAMETERS",
       [d](RecordWriter& w) {
         fields(w, "z");
         d(w).write_bit_long(kCount);
         // A text stands between the count and the first item, so the reader has to keep the count
         // while it reads another field.
         fields(w, "t");
         entries(
             kCount, [&] { fields(w, "zzzzz zzzzzzzzzzzzzzzz"); },
             [&] {
               d(w).write_bit_long(99);
               fields(w, "zzzz zzzzzzzzzzzzzzzz");
             });
         // Read back as int_b, the first field after the items. Each filler item is 21 zero
         // numbers, or 42 bits, so one item dropped would make this read as 0.
         d(w).write_bit_long(21);
         fields(w, "zz");
       },
       [](const Read& r) {
         const auto& parameters = kind<assoc::ArrayParameters>(r.assoc);
         EXPECT_EQ(last(parameters.items).int_a, 99);
         EXPECT_EQ(parameters.int_b, 21);
         return parameters.items.size();
       }},
      {"array modify entries", Family::Assoc, "ASSOCARRAYMODIFYACTIONBODY",
       [d](RecordWriter& w) {
         fields(w, "z zzzzzzh z t zzzzzzzzzzzzzzzz z");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "zzz"); },
             [&] {
               // Three different numbers, so that a reader that swapped the places of a triple
               // would fail where equal numbers would pass.
               for (const int32_t v : {1, 2, 3}) d(w).write_bit_long(v);
             });
       },
       [](const Read& r) {
         const auto& body = kind<assoc::ArrayModifyActionBody>(r.assoc);
         // The extra parentheses are needed: the preprocessor doesn't treat braces as grouping, so
         // the commas in the type and the list would split the macro's argument.
         EXPECT_EQ(last(body.modify_entries), (std::array<int32_t, 3>{1, 2, 3}));
         return body.modify_entries.size();
       }},
      {"leader entries", Family::Assoc, "ASSOCMLEADERACTIONBODY",
       [d](RecordWriter& w) {
         fields(w, "z zzzzzzh z");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "zh"); },
             [&] {
               d(w).write_bit_long(5);
               w.handle(5, 0x77);
             });
       },
       [](const Read& r) {
         // The body of this class is held as a DimActionBody, so the row asks for that type
         // although the class name speaks of a leader.
         const auto& body = kind<assoc::DimActionBody>(r.assoc);
         EXPECT_EQ(last(body.leader_entries).handle, 0x77u);
         return body.leader_entries.size();
       }},
      {"hatch manager entries", Family::Assoc, "ASSOCVIEWREPHATCHMANAGER",
       [d](RecordWriter& w) {
         fields(w, "zt zz z z");
         d(w).write_bit_long(kCount);
         // An entry is two BLL, a BL and a handle. The BLL zeros take three bits and the BL two,
         // so a reader that took one kind for the other would drift by a bit with each field and
         // lose the last entry's 5.
         entries(
             kCount, [&] { fields(w, "llzh"); },
             [&] {
               fields(w, "ll");
               d(w).write_bit_long(5);
               w.handle(5, 0x77);
             });
       },
       [](const Read& r) {
         const auto& manager = kind<assoc::ViewRepHatchManager>(r.assoc);
         EXPECT_EQ(last(manager.hatch_entries).int_a, 5);
         EXPECT_EQ(last(manager.hatch_entries).handle, 0x77u);
         return manager.hatch_entries.size();
       }},
      {"geometry dependency subentity values", Family::Assoc, "ASSOCGEOMDEPENDENCY",
       [d](RecordWriter& w) {
         fields(w, "z z bbbb z h b hhh z");  // the dependency header, without a name
         fields(w, "z b t");
         // No count is written ahead of these numbers. The reader can tell where they stop only
         // from the end of the data part, which is why this row has no data marker: a marker would
         // be read as further numbers of the list.
         entries(
             kCount, [&] { fields(w, "z"); }, [&] { d(w).write_bit_long(9); });
         // The last bit of the data part belongs to flag_b and not to the list. Set to true, it
         // shows that the reader kept this bit back, since a number read across it would have
         // swallowed it.
         d(w).write_bit(true);
       },
       [](const Read& r) {
         const auto& dependency = kind<assoc::GeomDependency>(r.assoc);
         EXPECT_EQ(last(dependency.subent_values), 9);
         EXPECT_TRUE(dependency.flag_b);
         return dependency.subent_values.size();
       },
       false},
      {"persistent sub-entity manager values", Family::Assoc, "ASSOCPERSSUBENTMANAGER",
       [d](RecordWriter& w) {
         fields(w, "zzzz");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "z"); }, [&] { d(w).write_bit_long(9); });
         // After this field the layout has trailing numbers without a count, which the reader
         // takes up to the end of the data part. A marker here would be taken for one of them, so
         // the row goes without and int_e does its work: it reads 7 only if the counted list was
         // read whole.
         d(w).write_bit_long(7);
       },
       [](const Read& r) {
         const auto& manager = kind<assoc::AssocPersSubentManager>(r.assoc);
         EXPECT_EQ(last(manager.ints), 9);
         EXPECT_EQ(manager.int_e, 7);
         return manager.ints.size();
       },
       false},
      {"constraint group first node link ids", Family::Assoc, "ASSOC2DCONSTRAINTGROUP",
       [d](RecordWriter& w) {
         fields(w, kActionHeader);
         fields(w, "z b zzzzzzzzz h z");
         // One node, with the id 5, and then the count of its link ids. The first node's fields
         // are written here in one run, while the nodes after it have their ids in a table ahead
         // of the rest of their fields, as the rows below show.
         d(w).write_bit_long(1);
         d(w).write_bit_long(5);
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "z"); }, [&] { d(w).write_bit_long(9); });
         // The node's status, read as 1. It follows the link ids directly, so an id left unread
         // would put the reader on the bits 10 or 01 of that id. The two zeros after it say that
         // no class names and no further nodes follow.
         d(w).write_bit(true);
         fields(w, "z z");
       },
       [](const Read& r) {
         const auto& group = kind<assoc::ConstraintGroup>(r.assoc);
         EXPECT_EQ(last(group.nodes.at(0).link_ids), 9u);
         EXPECT_EQ(group.nodes.at(0).status, 1);
         return group.nodes.at(0).link_ids.size();
       }},
      {"constraint group class names", Family::Assoc, "ASSOC2DCONSTRAINTGROUP",
       [d](RecordWriter& w) {
         fields(w, kActionHeader);
         fields(w, "z b zzzzzzzzz h z");
         d(w).write_bit_long(1);
         d(w).write_bit_long(5);
         // The first node has no link ids and a clear status, which brings the reader to the count
         // of class names.
         fields(w, "z b");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "t"); }, [&] { w.text("last"); });
         fields(w, "z");
       },
       [](const Read& r) {
         const auto& group = kind<assoc::ConstraintGroup>(r.assoc);
         EXPECT_EQ(last(group.class_names), "last");
         return group.class_names.size();
       }},
      {"constraint group nodes", Family::Assoc, "ASSOC2DCONSTRAINTGROUP",
       [d](RecordWriter& w) {
         fields(w, kActionHeader);
         fields(w, "z b zzzzzzzzz h z");
         // The group has one node more than the list under test, 100,002 in all, because the first
         // node stands apart. The count written further down, kCount, is that of the table for the
         // others, and the check takes the first node off again.
         d(w).write_bit_long(kCount + 1);
         d(w).write_bit_long(5);
         fields(w, "z b z");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "bzz"); },
             [&] {
               fields(w, "bz");
               // The third field of a table entry is the id of a node whose header comes later.
               // The reader has to pair table and headers by position: id 9 is in the last table
               // entry and must turn up in the last node.
               d(w).write_bit_long(9);
             });
         for (int32_t i = 0; i < kCount; ++i) fields(w, "zrz");  // node headers; the last takes id 9
       },
       [](const Read& r) {
         const auto& group = kind<assoc::ConstraintGroup>(r.assoc);
         EXPECT_EQ(last(group.nodes).id, 9u);
         return group.nodes.size() - 1;  // after the first node, read in place
       }},
      {"constraint group named nodes", Family::Assoc, "ASSOC2DCONSTRAINTGROUP",
       [d](RecordWriter& w) {
         fields(w, kActionHeader);
         fields(w, "z b zzzzzzzzz h z");
         // The count is written twice. The rows of the other layout have the first node's id
         // there, 5, which differs from their node counts of 1, 2 and 100,002, so those records
         // can't be taken for this layout.
         d(w).write_bit_long(kCount);
         d(w).write_bit_long(kCount);  // the count again: each node names its class
         entries(
             kCount,
             [&] {
               w.text("AcFixedConstraint");
               fields(w, "zrz zbb");
             },
             [&] {
               w.text("AcFixedConstraint");
               d(w).write_bit_long(9);
               // After the id come a raw char, a count of link ids of 0 and the constraint's own
               // three fields. Since the nodes name their classes, the reader learns from each
               // text which fields to expect; a name it read wrongly would put the next node out
               // of step.
               fields(w, "rz zbb");
             });
       },
       [](const Read& r) {
         const auto& group = kind<assoc::ConstraintGroup>(r.assoc);
         EXPECT_TRUE(group.class_names.empty()) << "the layout whose nodes name their classes";
         EXPECT_EQ(last(group.nodes).id, 9u);
         return group.nodes.size();
       },
       false},
      {"constraint node link ids", Family::Assoc, "ASSOC2DCONSTRAINTGROUP",
       [d](RecordWriter& w) {
         fields(w, kActionHeader);
         fields(w, "z b zzzzzzzzz h z");
         d(w).write_bit_long(2);
         d(w).write_bit_long(5);
         fields(w, "z b z");
         d(w).write_bit_long(1);
         fields(w, "bz");
         // The second node's id, from the table. Its header follows as "zr" and the count of link
         // ids, so the long list is that of a node read through the table and not of the first
         // one, which has a row of its own above.
         d(w).write_bit_long(8);
         fields(w, "zr");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "z"); }, [&] { d(w).write_bit_long(9); });
       },
       [](const Read& r) {
         const auto& group = kind<assoc::ConstraintGroup>(r.assoc);
         const ConstraintGroupNode& node = group.nodes.at(1);
         EXPECT_EQ(node.id, 8u);
         EXPECT_EQ(last(node.link_ids), 9u);
         return node.link_ids.size();
       }},
      {"dimension associativity objects", Family::Assoc, "DIMASSOC",
       [d](RecordWriter& w) {
         // With 1 here the record carries one point reference, and the check finds it as the first
         // entry of point_refs[0].
         d(w).write_bit_long(1);
         fields(w, "b r h t r");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "h"); }, [&] { w.handle(5, 0x77); });
         // The geometry parameter is the first number after the object handles. The handles take
         // no data bits, so it stands right behind the count; it guards against a reader that
         // looks for the handles in the data stream.
         d(w).write_bit_double(0.5);
         fields(w, "zzz b");
       },
       [](const Read& r) {
         const DimAssocPointRef& ref = kind<assoc::DimAssoc>(r.assoc).record.point_refs[0].at(0);
         EXPECT_EQ(last(ref.main_objects), 0x77u);
         EXPECT_EQ(ref.geometry_parameter, 0.5);
         return ref.main_objects.size();
       }},
      {"dimension associativity object texts", Family::Assoc, "DIMASSOC",
       [d](RecordWriter& w) {
         d(w).write_bit_long(1);
         fields(w, "b r h t");
         // Where the row above has a zero raw char and goes straight to the count of objects, 1
         // brings further fields, among them the object texts, ahead of the geometry parameter.
         // The z that follows leaves the list of objects empty.
         d(w).write_raw_char(1);
         fields(w, "z zz");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "t"); }, [&] { w.text("last"); });
         d(w).write_bit_double(0.5);
         fields(w, "zzz b");
       },
       [](const Read& r) {
         const DimAssocPointRef& ref = kind<assoc::DimAssoc>(r.assoc).record.point_refs[0].at(0);
         EXPECT_EQ(last(ref.main_object_texts), "last");
         EXPECT_EQ(ref.geometry_parameter, 0.5);
         return ref.main_object_texts.size();
       }},
      {"persistent sub-entity ids", Family::Assoc, "PERSUBENTMGR",
       [d](RecordWriter& w) {
         fields(w, "zzzzz");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "z"); }, [&] { d(w).write_bit_long(9); });
         // A second list with a single entry. If the first list were cut short, the count read
         // here would be 0, taken from the bits of a leftover entry, and second_ids would come out
         // empty.
         d(w).write_bit_long(1);
         d(w).write_bit_long(7);
       },
       [](const Read& r) {
         const PersSubentManagerRecord& manager = kind<assoc::PersSubentManager>(r.assoc).record;
         EXPECT_EQ(last(manager.first_ids), 9);
         EXPECT_EQ(manager.second_ids, std::vector<int32_t>{7});
         return manager.first_ids.size();
       }},

      // --- Dynamic blocks ---
      {"action dependencies", Family::DynamicBlock, "BLOCKMOVEACTION",
       [d](RecordWriter& w) {
         fields(w, kBlockElement);
         fields(w, "zzz");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "h"); }, [&] { w.handle(5, 0x77); });
         // These zeros are the empty list of member ids and the two pairs of number and text that
         // precede the offset. The next row uses the place of the first z for its own long list.
         fields(w, "z zt zt");
         d(w).write_3bd(1, 2, 3);
       },
       [](const Read& r) {
         const auto& action = kind<dynblock::BlockMoveAction>(r.dynamic_block);
         EXPECT_EQ(last(action.action.dependencies), 0x77u);
         EXPECT_EQ(action.offset, Vector3(1, 2, 3));
         return action.action.dependencies.size();
       }},
      {"action member ids", Family::DynamicBlock, "BLOCKMOVEACTION",
       [d](RecordWriter& w) {
         fields(w, kBlockElement);
         fields(w, "zzz z");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "z"); }, [&] { d(w).write_bit_long(9); });
         fields(w, "zt zt");
         d(w).write_3bd(1, 2, 3);
       },
       [](const Read& r) {
         const auto& action = kind<dynblock::BlockMoveAction>(r.dynamic_block);
         EXPECT_EQ(last(action.action.member_ids), 9);
         EXPECT_EQ(action.offset, Vector3(1, 2, 3));
         return action.action.member_ids.size();
       }},
      {"parameter connection lists", Family::DynamicBlock, "BLOCKPOINTPARAMETER",
       [d](RecordWriter& w) {
         fields(w, kBlockElement);
         fields(w, "bb zzz");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "zt"); },
             [&] {
               // The entry's number and its text both lie in the data stream, so both have to be
               // consumed for the label point (1, 2, 3) behind the list to come out right.
               d(w).write_bit_long(7);
               w.text("last");
             });
         fields(w, "z z tt");
         d(w).write_3bd(1, 2, 3);
       },
       [](const Read& r) {
         const auto& parameter = kind<dynblock::BlockPointParameter>(r.dynamic_block);
         EXPECT_EQ(last(parameter.parameter.properties_1).name, "last");
         EXPECT_EQ(parameter.label_point, Vector3(1, 2, 3));
         return parameter.parameter.properties_1.size();
       }},
      {"stretch frame points", Family::DynamicBlock, "BLOCKSTRETCHACTION",
       [d](RecordWriter& w) {
         fields(w, kBlockElement);
         fields(w, "zzz z z zt zt");
         // The action holds three lists in a row: frame points, handle entries and code entries.
         // This row and the next two move the long count from one to the next and set the other
         // two counts to 0, and each ends with the offset, which comes after the third list.
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { d(w).write_2rd(0, 0); }, [&] { d(w).write_2rd(7, 8); });
         fields(w, "z z");
         d(w).write_3bd(1, 2, 3);
       },
       [](const Read& r) {
         const auto& action = kind<dynblock::BlockStretchAction>(r.dynamic_block);
         EXPECT_EQ(last(action.frame_points), Vector2(7, 8));
         EXPECT_EQ(action.offset, Vector3(1, 2, 3));
         return action.frame_points.size();
       }},
      {"stretch handle entries", Family::DynamicBlock, "BLOCKSTRETCHACTION",
       [d](RecordWriter& w) {
         fields(w, kBlockElement);
         fields(w, "zzz z z zt zt z");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "hz"); },
             [&] {
               w.handle(5, 0x77);
               // A handle entry carries a list of its own: this short is the number of indexes, 1,
               // and the long is the index itself, 9. The fillers have 0 and so no index, which
               // means entries differ in length and the reader has to go by each entry's own
               // count.
               d(w).write_bit_short(1);
               d(w).write_bit_long(9);
             });
         fields(w, "z");
         d(w).write_3bd(1, 2, 3);
       },
       [](const Read& r) {
         const auto& action = kind<dynblock::BlockStretchAction>(r.dynamic_block);
         EXPECT_EQ(last(action.handle_entries).indexes, std::vector<int32_t>{9});
         EXPECT_EQ(action.offset, Vector3(1, 2, 3));
         return action.handle_entries.size();
       }},
      {"stretch code entries", Family::DynamicBlock, "BLOCKSTRETCHACTION",
       [d](RecordWriter& w) {
         fields(w, kBlockElement);
         fields(w, "zzz z z zt zt z z");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "zz"); },
             [&] {
               d(w).write_bit_long(9);
               fields(w, "z");
             });
         d(w).write_3bd(1, 2, 3);
       },
       [](const Read& r) {
         const auto& action = kind<dynblock::BlockStretchAction>(r.dynamic_block);
         EXPECT_EQ(last(action.code_entries).code, 9);
         EXPECT_EQ(action.offset, Vector3(1, 2, 3));
         return action.code_entries.size();
       }},
      {"lookup entries", Family::DynamicBlock, "BLOCKLOOKUPACTION",
       [d](RecordWriter& w) {
         fields(w, kBlockElement);
         fields(w, "zzz z z");
         // The two counts are 100,001 and 1, and as many cell texts as the first says are followed
         // by as many entries. The check looks at both lists, because the record would be out of
         // step for the final flag if either were cut.
         d(w).write_bit_long(kCount);
         d(w).write_bit_long(1);
         entries(
             kCount, [&] { fields(w, "t"); }, [&] { w.text("last"); });
         entries(
             kCount, [&] { fields(w, "zt zt zt bb"); },
             [&] {
               fields(w, "zt zt zt");
               // The pair is set and clear, so flag_1 shows that the reader takes the two flags in
               // their order.
               d(w).write_bit(true);
               d(w).write_bit(false);
             });
         d(w).write_bit(true);
       },
       [](const Read& r) {
         const auto& action = kind<dynblock::BlockLookupAction>(r.dynamic_block);
         EXPECT_EQ(last(action.cell_texts), "last");
         EXPECT_EQ(action.cell_texts.size(), static_cast<std::size_t>(kCount));
         EXPECT_TRUE(last(action.entries).flag_1);
         EXPECT_TRUE(action.final_flag);
         return action.entries.size();
       }},
      {"polar stretch handles", Family::DynamicBlock, "BLOCKPOLARSTRETCHACTION",
       [d](RecordWriter& w) {
         fields(w, kBlockElement);
         fields(w, "zzz z z zt zt zt zt zt zt z");
         // One count serves two lists: the handles, in the handle stream, and a short for each of
         // them, in the data stream. The data written next is the second loop's shorts. A reader
         // that cut only the handles would pass the data marker and fail at the handle marker.
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "h"); }, [&] { w.handle(5, 0x77); });
         entries(
             kCount, [&] { fields(w, "z"); }, [&] { d(w).write_bit_short(9); });
         // A separate list with its own count. Reading it as {8} shows that all the shorts before
         // it were consumed.
         d(w).write_bit_long(1);
         d(w).write_bit_long(8);
       },
       [](const Read& r) {
         const auto& action = kind<dynblock::BlockPolarStretchAction>(r.dynamic_block);
         EXPECT_EQ(last(action.handles), 0x77u);
         EXPECT_EQ(last(action.handle_codes), 9);
         EXPECT_EQ(action.codes, std::vector<int32_t>{8});
         return action.handles.size();
       }},
      {"polar stretch codes", Family::DynamicBlock, "BLOCKPOLARSTRETCHACTION",
       [d](RecordWriter& w) {
         fields(w, kBlockElement);
         fields(w, "zzz z z zt zt zt zt zt zt z z");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "z"); }, [&] { d(w).write_bit_long(8); });
       },
       [](const Read& r) {
         const auto& action = kind<dynblock::BlockPolarStretchAction>(r.dynamic_block);
         EXPECT_EQ(last(action.codes), 8);
         return action.codes.size();
       }},
      {"evaluation graph nodes", Family::DynamicBlock, "ACAD_EVALUATION_GRAPH",
       [d](RecordWriter& w) {
         fields(w, "zz");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "zzz h zzzz"); },
             [&] {
               d(w).write_bit_long(9);
               fields(w, "zz h zzzz");
             });
         d(w).write_bit_long(1);
         // One edge, whose ten numbers are 1 to 10. The check looks at edge_values[9], which is 10
         // only if the nodes were read whole and the edge's ten numbers start at the right bit.
         for (int i = 0; i < 10; ++i) d(w).write_bit_long(i + 1);
       },
       [](const Read& r) {
         const auto& graph = kind<dynblock::EvaluationGraph>(r.dynamic_block);
         EXPECT_EQ(last(graph.nodes).node_id, 9);
         EXPECT_EQ(graph.edges.at(0).edge_values[9], 10);
         return graph.nodes.size();
       }},
      {"evaluation graph edges", Family::DynamicBlock, "ACAD_EVALUATION_GRAPH",
       [d](RecordWriter& w) {
         fields(w, "zz z");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "zzzzzzzzzz"); },
             [&] {
               d(w).write_bit_long(9);
               fields(w, "zzzzzzzzz");
             });
       },
       [](const Read& r) {
         const auto& graph = kind<dynblock::EvaluationGraph>(r.dynamic_block);
         EXPECT_EQ(last(graph.edges).edge_values[0], 9);
         return graph.edges.size();
       }},

      // --- Fields ---
      {"FIELD child fields", Family::Field, "FIELD",
       [d](RecordWriter& w) {
         fields(w, "tt");
         // The numbers of child fields and of objects stand side by side in the data stream, well
         // ahead of the handles they count. In the handle stream the children come first, so the
         // single object is 0x78 only after 100,001 child handles have been read.
         d(w).write_bit_long(kCount);
         d(w).write_bit_long(1);
         fields(w, "t zzzzz t zz t z z");
         entries(
             kCount, [&] { fields(w, "h"); }, [&] { w.handle(5, 0x77); });
         w.handle(5, 0x78);
       },
       [](const Read& r) {
         EXPECT_EQ(last(r.field->child_fields), 0x77u);
         EXPECT_EQ(r.field->objects, std::vector<Handle>{0x78});
         return r.field->child_fields.size();
       }},
      {"FIELD objects", Family::Field, "FIELD",
       [d](RecordWriter& w) {
         fields(w, "tt z");
         d(w).write_bit_long(kCount);
         fields(w, "t zzzzz t zz t z z");
         entries(
             kCount, [&] { fields(w, "h"); }, [&] { w.handle(5, 0x77); });
       },
       [](const Read& r) {
         EXPECT_EQ(last(r.field->objects), 0x77u);
         return r.field->objects.size();
       }},
      {"FIELD child values", Family::Field, "FIELD",
       [d](RecordWriter& w) {
         fields(w, "tt z");
         d(w).write_bit_long(1);
         // This is one field shorter than in the two rows above: their last z is the number of
         // child values, which this row writes on the next line.
         fields(w, "t zzzzz t zz t z");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "tzz"); },
             [&] {
               w.text("last");
               fields(w, "zz");
             });
         w.handle(5, 0x78);
       },
       [](const Read& r) {
         EXPECT_EQ(last(r.field->child_values).key, "last");
         EXPECT_EQ(r.field->objects, std::vector<Handle>{0x78});
         return r.field->child_values.size();
       }},
      {"FIELDLIST fields", Family::FieldList, "FIELDLIST",
       [d](RecordWriter& w) {
         d(w).write_bit_long(kCount);
         // The flag stands between the count and the handles. It is set to show that it comes from
         // its own bit and doesn't stay at a default.
         d(w).write_bit(true);
         entries(
             kCount, [&] { fields(w, "h"); }, [&] { w.handle(5, 0x77); });
       },
       [](const Read& r) {
         EXPECT_TRUE(r.field_list->list_flag);
         EXPECT_EQ(last(r.field_list->fields), 0x77u);
         return r.field_list->fields.size();
       }},

      // --- Index and table helper objects ---
      {"IDBUFFER handles", Family::IndexTable, "IDBUFFER",
       [d](RecordWriter& w) {
         fields(w, "r");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "h"); }, [&] { w.handle(5, 0x77); });
       },
       [](const Read& r) {
         const auto& buffer = kind<index_table::IdBuffer>(r.index_table);
         EXPECT_EQ(last(buffer.object_handles), 0x77u);
         return buffer.object_handles.size();
       }},
      {"BREAKDATA entries", Family::IndexTable, "BREAKDATA",
       [d](RecordWriter& w) {
         fields(w, "z");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "zbzzz zzzzzz z"); },
             [&] {
               fields(w, "zbzzz zzzzzz");
               // The last of an entry's twelve fields, so the check also covers the eleven before
               // it. Entries hold no handles, and the two written after the list are the first the
               // reader takes from the record's own fields.
               d(w).write_bit_short(9);
             });
         w.handle(5, 0x31);
         w.handle(5, 0x32);
       },
       [](const Read& r) {
         const auto& data = kind<index_table::BreakData>(r.index_table);
         EXPECT_EQ(last(data.entries).short_3, 9u);
         EXPECT_EQ(data.second_handle, 0x32u);
         return data.entries.size();
       }},
      {"LAYER_INDEX entries", Family::IndexTable, "LAYER_INDEX",
       [d](RecordWriter& w) {
         fields(w, "zz");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "zth"); },
             [&] {
               d(w).write_bit_long(9);
               w.text("last");
               // Each entry ends with the handle of its id buffer. Name and handle are both
               // checked on the last entry, since they come from different streams and could fall
               // out of pairing without either looking wrong alone.
               w.handle(5, 0x77);
             });
       },
       [](const Read& r) {
         const auto& index = kind<index_table::LayerIndex>(r.index_table);
         EXPECT_EQ(last(index.entries).layer_name, "last");
         EXPECT_EQ(last(index.entries).id_buffer, 0x77u);
         return index.entries.size();
       }},
      {"CELLSTYLEMAP cell styles", Family::IndexTable, "CELLSTYLEMAP",
       [d](RecordWriter& w) {
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "zz zzt"); },
             [&] {
               fields(w, "zz zz");
               w.text("last");
             });
       },
       [](const Read& r) {
         const auto& map = kind<index_table::CellStyleMap>(r.index_table);
         EXPECT_EQ(last(map.cell_styles).name, "last");
         return map.cell_styles.size();
       }},
      {"TABLEGEOMETRY cells", Family::IndexTable, "TABLEGEOMETRY",
       [d](RecordWriter& w) {
         fields(w, "zz");
         d(w).write_bit_long(kCount);
         // The last z of a cell is the number of its contents, 0 here. The next row writes one
         // cell and puts the long list in that place, so the two rows cover the outer and the
         // inner list apart.
         entries(
             kCount, [&] { fields(w, "zzzhz"); },
             [&] {
               d(w).write_bit_long(9);
               fields(w, "zzhz");
             });
       },
       [](const Read& r) {
         const auto& geometry = kind<index_table::TableGeometry>(r.index_table);
         EXPECT_EQ(last(geometry.cells).flags, 9u);
         return geometry.cells.size();
       }},
      {"TABLEGEOMETRY cell contents", Family::IndexTable, "TABLEGEOMETRY",
       [d](RecordWriter& w) {
         fields(w, "zz");
         d(w).write_bit_long(1);
         fields(w, "zzzh");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "zzzzzzzzzzz"); },
             [&] {
               fields(w, "zzzzzzzzzz");
               d(w).write_bit_long(9);
             });
       },
       [](const Read& r) {
         const auto& geometry = kind<index_table::TableGeometry>(r.index_table);
         EXPECT_EQ(last(geometry.cells.at(0).contents).flags, 9u);
         return geometry.cells.at(0).contents.size();
       }},

      // --- Linetype components ---
      {"stroke pattern strokes", Family::Linestyle, "LSSTROKEPATTERNCOMPONENT",
       [d](RecordWriter& w) {
         w.text("");
         fields(w, "z");
         // This long goes with the kind of component: 3 for the stroke pattern here, 2 for the
         // compound and 4 for the point below. The check then looks for the matching alternative
         // in `kind`.
         d(w).write_bit_long(3);
         fields(w, "rrrrrrrrrrrrrrrr z r");
         fields(w, "bbzzzbb");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "bbbbb zzz zz"); },
             [&] {
               fields(w, "bbbbb");
               d(w).write_bit_double(0.5);
               fields(w, "zz zz");
             });
       },
       [](const Read& r) {
         const auto* component = r.linestyle ? r.linestyle->get_if<LinestyleComponent>() : nullptr;
         const auto* pattern =
             component ? std::get_if<linestyle::StrokePatternComponent>(&component->kind) : nullptr;
         EXPECT_NE(pattern, nullptr);
         // EXPECT_NE only records the failure, so the null pointer has to be turned away by hand.
         // The zero is spelled as std::size_t because a lambda without a stated return type must
         // deduce the same type from each return, and the other one returns a size.
         if (pattern == nullptr) return std::size_t{0};
         EXPECT_EQ(last(pattern->pattern.strokes).values[0], 0.5);
         return pattern->pattern.strokes.size();
       }},
      {"compound members", Family::Linestyle, "LSCOMPOUNDCOMPONENT",
       [d](RecordWriter& w) {
         w.text("");
         fields(w, "z");
         d(w).write_bit_long(2);
         fields(w, "rrrrrrrrrrrrrrrr z r");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "z"); }, [&] { d(w).write_bit_double(0.5); });
         // The values are written first and the handles after them, under the one count above. As
         // they lie in different streams the reader may take them in either order, but it has to
         // join value and handle of the same position into one member, which the check tests on
         // the last.
         entries(
             kCount, [&] { fields(w, "h"); }, [&] { w.handle(5, 0x77); });
       },
       [](const Read& r) {
         const auto* component = r.linestyle ? r.linestyle->get_if<LinestyleComponent>() : nullptr;
         const auto* compound =
             component ? std::get_if<linestyle::CompoundComponent>(&component->kind) : nullptr;
         EXPECT_NE(compound, nullptr);
         if (compound == nullptr) return std::size_t{0};
         EXPECT_EQ(last(compound->members).value, 0.5);
         EXPECT_EQ(last(compound->members).handle, 0x77u);
         return compound->members.size();
       }},
      {"point placements", Family::Linestyle, "LSPOINTCOMPONENT",
       [d](RecordWriter& w) {
         w.text("");
         fields(w, "z");
         d(w).write_bit_long(4);
         fields(w, "rrrrrrrrrrrrrrrr z r");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "bbbbbb zzz zzz z"); },
             [&] {
               fields(w, "bbbbbb zzz zzz");
               d(w).write_bit_long(9);
             });
         // The component's own handle comes ahead of the handles of its placements. If the reader
         // took it after them, or skipped it, each placement would get its neighbour's handle.
         w.handle(5, 0x70);
         entries(
             kCount, [&] { fields(w, "h"); }, [&] { w.handle(5, 0x77); });
       },
       [](const Read& r) {
         const auto* component = r.linestyle ? r.linestyle->get_if<LinestyleComponent>() : nullptr;
         const auto* point = component ? std::get_if<linestyle::PointComponent>(&component->kind) : nullptr;
         EXPECT_NE(point, nullptr);
         if (point == nullptr) return std::size_t{0};
         EXPECT_EQ(last(point->placements).last_long, 9u);
         EXPECT_EQ(last(point->placements).handle, 0x77u);
         EXPECT_EQ(point->point_handle, 0x70u);
         return point->placements.size();
       }},

      // --- Solid histories ---
      {"edge ids", Family::SolidHistory, "ACSH_CHAMFER_CLASS",
       [d](RecordWriter& w) {
         fields(w, kHistoryHeader);
         fields(w, "z zz");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "z"); }, [&] { d(w).write_bit_long(9); });
         // The value behind the edge ids, read back as trailing_value. It would come out as 9, the
         // last id, if the reader stopped one entry early.
         d(w).write_bit_long(7);
       },
       [](const Read& r) {
         const auto& chamfer = kind<solid_history::Chamfer>(r.solid_history);
         EXPECT_EQ(last(chamfer.edge_ids), 9u);
         EXPECT_EQ(chamfer.trailing_value, 7u);
         return chamfer.edge_ids.size();
       }},
      {"fillet first values", Family::SolidHistory, "ACSH_FILLET_CLASS",
       [d](RecordWriter& w) {
         fields(w, kHistoryHeader);
         fields(w, "z z");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "z"); }, [&] { d(w).write_bit_double(0.5); });
         // The two counts for the second and third lists stand together, ahead of both lists'
         // values. Both are 1 here, so 2.5 belongs to the second list and 3.5 to the third.
         d(w).write_bit_long(1);
         d(w).write_bit_long(1);
         d(w).write_bit_double(2.5);
         d(w).write_bit_double(3.5);
       },
       [](const Read& r) {
         const auto& fillet = kind<solid_history::Fillet>(r.solid_history);
         EXPECT_EQ(last(fillet.first_values), 0.5);
         EXPECT_EQ(fillet.second_values, std::vector<double>{2.5});
         EXPECT_EQ(fillet.third_values, std::vector<double>{3.5});
         return fillet.first_values.size();
       }},
      {"fillet second values", Family::SolidHistory, "ACSH_FILLET_CLASS",
       [d](RecordWriter& w) {
         fields(w, kHistoryHeader);
         fields(w, "z z z");
         // The first of the two counts is the third list's and the other is the second list's,
         // while the values come in the opposite order, second list first. The row shows it:
         // counts 1 and 100,001, then 100,001 values for second_values and one for third_values. A
         // reader that swapped the counts would pass the row above but fail here.
         d(w).write_bit_long(1);
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "z"); }, [&] { d(w).write_bit_double(2.5); });
         d(w).write_bit_double(3.5);
       },
       [](const Read& r) {
         const auto& fillet = kind<solid_history::Fillet>(r.solid_history);
         EXPECT_EQ(last(fillet.second_values), 2.5);
         EXPECT_EQ(fillet.third_values, std::vector<double>{3.5});
         return fillet.second_values.size();
       }},
      {"fillet third values", Family::SolidHistory, "ACSH_FILLET_CLASS",
       [d](RecordWriter& w) {
         fields(w, kHistoryHeader);
         fields(w, "z z z");
         d(w).write_bit_long(kCount);
         fields(w, "z");
         entries(
             kCount, [&] { fields(w, "z"); }, [&] { d(w).write_bit_double(3.5); });
       },
       [](const Read& r) {
         const auto& fillet = kind<solid_history::Fillet>(r.solid_history);
         EXPECT_EQ(last(fillet.third_values), 3.5);
         return fillet.third_values.size();
       }},
      {"loft cross sections", Family::SolidHistory, "ACSH_LOFT_CLASS",
       [d](RecordWriter& w) {
         fields(w, kHistoryHeader);
         d(w).write_bit_long(kCount);
         // Built once and written 100,000 times, as the filler sections are the same. The last
         // section starts at x = 1 and the guide after it at x = 2, so the check can tell the
         // three apart.
         const BitWriter zero = embedded_line(0, 0);
         entries(
             kCount, [&] { history_entity_bytes(d(w), zero); },
             [&] { history_entity_bytes(d(w), embedded_line(1, 0)); });
         d(w).write_bit_long(1);
         history_entity_bytes(d(w), embedded_line(2, 0));
       },
       [](const Read& r) {
         const auto& loft = kind<solid_history::Loft>(r.solid_history);
         EXPECT_EQ(line_start(last(loft.cross_sections)), 1.0);
         EXPECT_EQ(loft.guides.size(), 1u);
         // The size check before it doesn't stop the row, so the first guide is touched only when
         // there is one.
         if (!loft.guides.empty()) {
           EXPECT_EQ(line_start(loft.guides[0]), 2.0);
         }
         return loft.cross_sections.size();
       }},
      {"entity bytes", Family::SolidHistory, "ACSH_REVOLVE_CLASS",
       [d](RecordWriter& w) {
         fields(w, kHistoryHeader);
         fields(w, "zzz");
         d(w).write_2rd(0, 0);
         fields(w, "zzzzzz bb");
         // A profile of one byte more than the old limit: the line and zero bytes after it.
         const uint64_t line_bytes = embedded_line(1, 0).bytes().size();
         // The second argument is the number of zero bits added after the line, hence the factor
         // 8. If the line took 20 bytes, 99,981 bytes of zeros would follow, and the stored size
         // would be 100,001 in any case. The reader finds the line at the front and must still
         // step over the zeros.
         history_entity_bytes(d(w), embedded_line(1, 8 * (static_cast<uint64_t>(kCount) - line_bytes)));
       },
       [](const Read& r) {
         const auto& revolve = kind<solid_history::Revolve>(r.solid_history);
         EXPECT_EQ(line_start(revolve.profile), 1.0);
         return static_cast<std::size_t>(kCount);  // the marker after the profile shows it was read whole
       }},
      {"entity bits", Family::SolidHistory, "ACSH_EXTRUSION_CLASS",
       [d](RecordWriter& w) {
         fields(w, kHistoryHeader);
         fields(w, "zzz");
         fields(w, "zzzzzz b zz bbbbb zzz");
         for (int i = 0; i < 32; ++i) fields(w, "z");
         // A profile of one bit more than the old limit of 800,000, then a path.
         const uint64_t line_bits = embedded_line(1, 0).bit_count();
         // The padding is chosen so that line and zeros make 800,001 bits, a size that is not a
         // whole number of bytes. The path starts on the very next bit, so a reader that rounded
         // the size to bytes would miss it.
         history_entity_bits(d(w), embedded_line(1, 800001 - line_bits));
         history_entity_bits(d(w), embedded_line(2, 0));
       },
       [](const Read& r) {
         const auto& extrusion = kind<solid_history::Extrusion>(r.solid_history);
         EXPECT_EQ(line_start(extrusion.sweep.profile), 1.0);
         EXPECT_EQ(line_start(extrusion.sweep.path), 2.0);
         // The profile has no length to compare, so the row reports the expected one. What shows
         // that the profile was consumed to its last bit is the path, which reads back with its
         // start at x = 2; it closes the data part in place of a marker.
         return static_cast<std::size_t>(kCount);
       },
       false},

      // --- Miscellaneous class objects ---
      {"LIGHTLIST lights", Family::Misc, "LIGHTLIST",
       [d](RecordWriter& w) {
         fields(w, "z");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "ht"); },
             [&] {
               w.handle(5, 0x77);
               w.text("last");
             });
       },
       [](const Read& r) {
         const auto& list = kind<LightList>(r.misc);
         EXPECT_EQ(last(list.lights).name, "last");
         return list.lights.size();
       }},
      {"SUNSTUDY dates", Family::Misc, "SUNSTUDY",
       [d](RecordWriter& w) {
         fields(w, "z tt");
         d(w).write_bit_long(1);
         fields(w, "b");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "zz"); },
             [&] {
               d(w).write_bit_long(9);
               fields(w, "z");
             });
         // The first b says that no range follows and the z after it that there are no hours; the
         // next row uses that z as the place of its long list. The text style is the fourth and
         // last handle.
         fields(w, "b z zzzz z bb hhh");
         w.handle(5, 0x79);
       },
       [](const Read& r) {
         const auto& study = kind<SunStudy>(r.misc);
         EXPECT_EQ(last(study.dates).julian_day, 9);
         EXPECT_EQ(study.text_style, 0x79u);
         return study.dates.size();
       }},
      {"SUNSTUDY hours", Family::Misc, "SUNSTUDY",
       [d](RecordWriter& w) {
         fields(w, "z tt");
         d(w).write_bit_long(1);
         fields(w, "b z b");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "b"); }, [&] { d(w).write_bit(true); });
         fields(w, "zzzz z bb hhh");
         w.handle(5, 0x79);
       },
       [](const Read& r) {
         const auto& study = kind<SunStudy>(r.misc);
         EXPECT_TRUE(last(study.hours));
         EXPECT_EQ(study.text_style, 0x79u);
         return study.hours.size();
       }},
      {"point cloud colour ramps", Family::Misc, "POINTCLOUDCOLORMAP",
       [d](RecordWriter& w) {
         fields(w, "z ttt");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "zz"); },
             [&] {
               d(w).write_bit_short(7);
               fields(w, "z");
             });
         // The classification ramps are a second list of the same kind of entry. Its one ramp has
         // version 8 where the last colour ramp has 7, so an entry taken from the wrong list is
         // seen.
         d(w).write_bit_long(1);
         d(w).write_bit_short(8);
         fields(w, "z");
       },
       [](const Read& r) {
         const auto& map = kind<PointCloudColorMap>(r.misc);
         EXPECT_EQ(last(map.color_ramps).class_version, 7);
         EXPECT_EQ(map.classification_color_ramps.at(0).class_version, 8);
         return map.color_ramps.size();
       }},
      {"point cloud colour scheme names", Family::Misc, "POINTCLOUDCOLORMAP",
       [d](RecordWriter& w) {
         fields(w, "z ttt");
         d(w).write_bit_long(1);
         // The ramp's class version; the count after it is that of the ramp's scheme names, the
         // list under test. In the row above that count is the second z of each filler ramp.
         fields(w, "z");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "t"); }, [&] { w.text("last"); });
         d(w).write_bit_long(1);
         d(w).write_bit_short(8);
         fields(w, "z");
       },
       [](const Read& r) {
         const auto& map = kind<PointCloudColorMap>(r.misc);
         EXPECT_EQ(last(map.color_ramps.at(0).scheme_names), "last");
         EXPECT_EQ(map.classification_color_ramps.at(0).class_version, 8);
         return map.color_ramps.at(0).scheme_names.size();
       }},
      {"section view style hatch angles", Family::Misc, "SECTIONVIEWSTYLE",
       [d](RecordWriter& w) {
         fields(w, "ztb");
         fields(w, "zzhczhhczt zhzchzczzhczzzz t cctzzbbzzzz");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "z"); }, [&] { d(w).write_bit_double(0.5); });
       },
       [](const Read& r) {
         const auto& style = kind<SectionViewStyle>(r.misc);
         EXPECT_EQ(last(style.hatch_angles), 0.5);
         return style.hatch_angles.size();
       }},
      {"section settings types (once cut at 4)", Family::Misc, "SECTION_SETTINGS",
       [d](RecordWriter& w) {
         fields(w, "z");
         d(w).write_bit_long(kCount);
         // Of these six fields the third is the number of sources and the last the number of
         // geometry settings, both 0. The next two rows write a single type and make each of those
         // inner lists the long one.
         entries(
             kCount, [&] { fields(w, "zz z h t z"); },
             [&] {
               d(w).write_bit_long(8);
               fields(w, "z z h t z");
             });
       },
       [](const Read& r) {
         const auto& settings = kind<SectionSettings>(r.misc);
         EXPECT_EQ(last(settings.type_settings).section_type, 8);
         return settings.type_settings.size();
       }},
      {"section settings sources", Family::Misc, "SECTION_SETTINGS",
       [d](RecordWriter& w) {
         fields(w, "z");
         d(w).write_bit_long(1);
         fields(w, "zz");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "h"); }, [&] { w.handle(5, 0x77); });
         // The destination block follows the sources in the handle stream. With one source left
         // unread it would come out as 0x77, the last source.
         w.handle(5, 0x78);
         fields(w, "t z");
       },
       [](const Read& r) {
         const SectionTypeSettings& type = kind<SectionSettings>(r.misc).type_settings.at(0);
         EXPECT_EQ(last(type.sources), 0x77u);
         EXPECT_EQ(type.destination_block, 0x78u);
         return type.sources.size();
       }},
      {"section settings geometry", Family::Misc, "SECTION_SETTINGS",
       [d](RecordWriter& w) {
         fields(w, "z");
         d(w).write_bit_long(1);
         fields(w, "zz z h t");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "zzz c tt z t z zzz t zzz"); },
             [&] {
               d(w).write_bit_long(9);
               fields(w, "zz c tt z t z zzz t zzz");
             });
       },
       [](const Read& r) {
         const SectionTypeSettings& type = kind<SectionSettings>(r.misc).type_settings.at(0);
         EXPECT_EQ(last(type.geometry_settings).int_a, 9);
         return type.geometry_settings.size();
       }},
      {"view representation edges", Family::Misc, "ACDBVIEWREP",
       [d](RecordWriter& w) {
         fields(w, "zzzzz t zz t l b z l zzzrrrrrrrr r zzzzzzzzzzzzzzzz z l zz");
         d(w).write_bit_long(kCount);
         // The third field is the edge's number of sources and the sixth the kind of its curve.
         // With 0 for both, an edge has no list of its own and no curve fields; the rows below
         // fill in one or the other.
         entries(
             kCount, [&] { fields(w, "zz z z b z b"); },
             [&] {
               d(w).write_bit_long(9);
               fields(w, "z z z b z b");
             });
         fields(w, "hhhhhhh");
         // Two raw doubles, written directly because `fields` has no letter for them. They take 64
         // bits each whatever their value, so the two-bit zero of z won't do here.
         d(w).write_raw_double(0);
         d(w).write_raw_double(0);
         fields(w, "z h b z h h z z b h zz l zz l b");
         // The last handle of the record proper, after those of the edges and the view. The check
         // compares it in each of the view rows, as a handle lost or read twice anywhere before it
         // would put another in its place.
         w.handle(5, 0x79);
       },
       [](const Read& r) {
         const ViewRepRecord& view = kind<ViewRep>(r.misc).record;
         EXPECT_EQ(last(view.edges).value_a, 9);
         EXPECT_EQ(view.last_handle, 0x79u);
         return view.edges.size();
       }},
      {"view representation edge sources", Family::Misc, "ACDBVIEWREP",
       [d](RecordWriter& w) {
         fields(w, "zzzzz t zz t l b z l zzzrrrrrrrr r zzzzzzzzzzzzzzzz z l zz");
         d(w).write_bit_long(1);
         fields(w, "zz");
         // The sources stand in the middle of the edge, and the rest of its fields follow them.
         // The reader has to finish this list before it can go on with the edge's curve and flags.
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "hb"); },
             [&] {
               w.handle(5, 0x77);
               d(w).write_bit(true);
             });
         fields(w, "z b z b");
         fields(w, "hhhhhhh");
         d(w).write_raw_double(0);
         d(w).write_raw_double(0);
         fields(w, "z h b z h h z z b h zz l zz l b");
         w.handle(5, 0x79);
       },
       [](const Read& r) {
         const ViewRepRecord& view = kind<ViewRep>(r.misc).record;
         EXPECT_EQ(last(view.edges.at(0).sources), (std::pair<Handle, bool>{0x77, true}));
         EXPECT_EQ(view.last_handle, 0x79u);
         return view.edges.at(0).sources.size();
       }},
      {"view representation curve knots", Family::Misc, "ACDBVIEWREP",
       [d](RecordWriter& w) {
         fields(w, "zzzzz t zz t l b z l zzzrrrrrrrr r zzzzzzzzzzzzzzzz z l zz");
         d(w).write_bit_long(1);
         fields(w, "zz z z b");
         // 42 is the kind of curve that the reader keeps as a NurbsCurve, which brings the fields
         // for knots, weights and control points. Without it the edge would end after one more
         // bit.
         d(w).write_bit_long(42);
         fields(w, "bb z z");
         d(w).write_bit_long(kCount);
         // Each list of the curve opens with its count and two more numbers. So "zzz" stands for
         // an empty list, and the two groups after the knots are the weights and the control
         // points.
         fields(w, "zz");
         entries(
             kCount, [&] { fields(w, "z"); }, [&] { d(w).write_bit_double(0.5); });
         fields(w, "zzz zzz");  // no weights, no control points
         fields(w, "b");
         fields(w, "hhhhhhh");
         d(w).write_raw_double(0);
         d(w).write_raw_double(0);
         fields(w, "z h b z h h z z b h zz l zz l b");
         w.handle(5, 0x79);
       },
       [](const Read& r) {
         const ViewRepRecord& view = kind<ViewRep>(r.misc).record;
         const auto* nurbs = std::get_if<NurbsCurve>(&view.edges.at(0).curve);
         EXPECT_NE(nurbs, nullptr);
         EXPECT_EQ(view.last_handle, 0x79u);
         if (nurbs == nullptr) return std::size_t{0};
         EXPECT_EQ(last(nurbs->knots), 0.5);
         // The count as stored is kept beside the list. Comparing both shows that the list is as
         // long as the record says and that the count itself wasn't lowered to fit a limit.
         EXPECT_EQ(nurbs->knot_count, kCount);
         return nurbs->knots.size();
       }},
      {"view representation curve control points", Family::Misc, "ACDBVIEWREP",
       [d](RecordWriter& w) {
         fields(w, "zzzzz t zz t l b z l zzzrrrrrrrr r zzzzzzzzzzzzzzzz z l zz");
         d(w).write_bit_long(1);
         fields(w, "zz z z b");
         d(w).write_bit_long(42);
         fields(w, "bb z z");
         // Two empty lists bring the reader to the control points, the third and last list of the
         // curve. Filler points are three numbers each, and the last has a different value in each
         // place to show the order of x, y and z.
         fields(w, "zzz zzz");  // no knots, no weights
         d(w).write_bit_long(kCount);
         fields(w, "zz");
         entries(
             kCount, [&] { fields(w, "zzz"); }, [&] { d(w).write_3bd(1, 2, 3); });
         fields(w, "b");
         fields(w, "hhhhhhh");
         d(w).write_raw_double(0);
         d(w).write_raw_double(0);
         fields(w, "z h b z h h z z b h zz l zz l b");
         w.handle(5, 0x79);
       },
       [](const Read& r) {
         const ViewRepRecord& view = kind<ViewRep>(r.misc).record;
         const auto* nurbs = std::get_if<NurbsCurve>(&view.edges.at(0).curve);
         EXPECT_NE(nurbs, nullptr);
         EXPECT_EQ(view.last_handle, 0x79u);
         if (nurbs == nullptr) return std::size_t{0};
         EXPECT_EQ(last(nurbs->control_points), Vector3(1, 2, 3));
         return nurbs->control_points.size();
       }},
      {"view representation named handle lists", Family::Misc, "ACDBVIEWREP",
       [d](RecordWriter& w) {
         fields(w, "zzzzz t zz t l b z l zzzrrrrrrrr r zzzzzzzzzzzzzzzz z l zz z");
         fields(w, "hhhhhhh");
         d(w).write_raw_double(0);
         d(w).write_raw_double(0);
         fields(w, "z h b z h h");
         // In the other view rows this is the single z after "z h b z h h". An entry is a text, a
         // number and a handle, so both streams advance with it.
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "tzh"); },
             [&] {
               w.text("last");
               fields(w, "z");
               w.handle(5, 0x77);
             });
         fields(w, "z b h zz l zz l b");
         w.handle(5, 0x79);
       },
       [](const Read& r) {
         const ViewRepRecord& view = kind<ViewRep>(r.misc).record;
         EXPECT_EQ(last(view.named_handle_lists).name, "last");
         EXPECT_EQ(view.last_handle, 0x79u);
         return view.named_handle_lists.size();
       }},
      {"view representation extra entries", Family::Misc, "ACDBVIEWREP",
       [d](RecordWriter& w) {
         fields(w, "zzzzz t zz t l b z l zzzrrrrrrrr r zzzzzzzzzzzzzzzz z l zz z");
         fields(w, "hhhhhhh");
         d(w).write_raw_double(0);
         d(w).write_raw_double(0);
         fields(w, "z h b z h h z z b h zz l zz l");
         // The bit that ends the other view rows as clear is set here and brings the extra part: a
         // text, a number and then the list under test. The last handle comes after the extra
         // entries, so it also shows that their handles were read.
         d(w).write_bit(true);
         fields(w, "t z");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "rrh"); },
             [&] {
               d(w).write_raw_char(7);
               d(w).write_raw_char(8);
               w.handle(5, 0x77);
             });
         w.handle(5, 0x79);
       },
       [](const Read& r) {
         const ViewRepRecord& view = kind<ViewRep>(r.misc).record;
         EXPECT_TRUE(view.extra.has_value());
         EXPECT_EQ(view.last_handle, 0x79u);
         if (!view.extra) return std::size_t{0};
         EXPECT_EQ(last(view.extra->entries), (std::tuple<uint8_t, uint8_t, Handle>{7, 8, 0x77}));
         return view.extra->entries.size();
       }},
      {"model-space view selection set", Family::Misc, "ACDBSYMODELSPACEVIEWSELSET",
       [d](RecordWriter& w) {
         fields(w, "z");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "h"); }, [&] { w.handle(5, 0x77); });
       },
       [](const Read& r) {
         const auto& set = kind<ModelSpaceViewSelSet>(r.misc);
         EXPECT_EQ(last(set.entities), 0x77u);
         return set.entities.size();
       }},
      {"DATATABLE columns", Family::Misc, "DATATABLE",
       [d](RecordWriter& w) {
         fields(w, "z");
         d(w).write_bit_long(kCount);
         // The z is the number of rows. With none, a column is only its type and its name, so the
         // 100,001 columns can be tested without cells.
         fields(w, "z t");
         entries(
             kCount, [&] { fields(w, "zt"); },
             [&] {
               d(w).write_bit_long(9);
               w.text("last");
             });
       },
       [](const Read& r) {
         const auto& table = kind<DataTable>(r.misc);
         EXPECT_EQ(last(table.columns).name, "last");
         return table.columns.size();
       }},
      {"DATATABLE cells", Family::Misc, "DATATABLE",
       [d](RecordWriter& w) {
         fields(w, "z");
         d(w).write_bit_long(2);
         d(w).write_bit_long(kCount);
         fields(w, "t");
         // The column's type decides how its cells are stored: for reals the cells are BD, for
         // integers BL. Their zeros look the same, two bits each, so the last cell's 0.5 is what
         // proves the reals were read as such.
         d(w).write_bit_long(2);  // a column of reals
         w.text("");
         entries(
             kCount, [&] { fields(w, "z"); }, [&] { d(w).write_bit_double(0.5); });
         d(w).write_bit_long(1);  // a column of integers
         // The second column starts right after the cells of the first. One cell dropped there
         // would shift this type and name, and with them the whole second column.
         w.text("second");
         entries(
             kCount, [&] { fields(w, "z"); }, [&] { fields(w, "z"); });
       },
       [](const Read& r) {
         const auto& table = kind<DataTable>(r.misc);
         EXPECT_EQ(last(table.columns.at(0).cells).value, DataTableCell{0.5}.value);
         EXPECT_EQ(table.columns.at(1).name, "second");
         EXPECT_EQ(table.columns.at(1).cells.size(), static_cast<std::size_t>(kCount));
         return table.columns.at(0).cells.size();
       }},
      {"DATALINK custom data", Family::Misc, "DATALINK",
       [d](RecordWriter& w) {
         fields(w, "tttt zzz zzzzzzzz z t");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "ht"); },
             [&] {
               w.handle(5, 0x77);
               w.text("last");
             });
         // The owner is read after the handles of the custom data, so it is 0x78 only when each
         // entry's handle was taken.
         w.handle(5, 0x78);
       },
       [](const Read& r) {
         const auto& link = kind<DataLink>(r.misc);
         EXPECT_EQ(last(link.custom_data).text, "last");
         EXPECT_EQ(link.hard_owner, 0x78u);
         return link.custom_data.size();
       }},
      {"SPATIAL_INDEX entries", Family::Misc, "SPATIAL_INDEX",
       [d](RecordWriter& w) {
         fields(w, "zz zzzzzz");
         d(w).write_bit_long(kCount);
         // These references are written into the data stream itself and not into the handle stream
         // as w.handle does. The reader has to take them from there; the data marker then tells
         // how far it got, while the handle stream has only its marker.
         entries(
             kCount, [&] { d(w).write_handle_reference(5, 0); },
             [&] { d(w).write_handle_reference(5, 0x77); });
         fields(w, "z");
       },
       [](const Read& r) {
         const auto& index = kind<SpatialIndex>(r.misc);
         EXPECT_EQ(last(index.entries), 0x77u);
         return index.entries.size();
       }},
      {"SPATIAL_INDEX bytes", Family::Misc, "SPATIAL_INDEX",
       [d](RecordWriter& w) {
         fields(w, "zz zzzzzz z");
         d(w).write_bit_long(kCount);
         // Bytes with bits set, not zeros, and none of them is kept. Only the data marker after
         // the run shows whether the reader stepped over exactly 100,001 of them.
         for (int32_t i = 0; i < kCount; ++i) d(w).write_raw_char(0xEE);
       },
       [](const Read& r) {
         EXPECT_TRUE(kind<SpatialIndex>(r.misc).entries.empty());
         return static_cast<std::size_t>(
             kCount);  // the bytes are stepped over; the marker after shows how far
       }},
      {"PARTIAL_VIEWING_INDEX entries", Family::Misc, "PARTIAL_VIEWING_INDEX",
       [d](RecordWriter& w) {
         d(w).write_bit_long(kCount);
         // The flag stands between the count and the first entry, so entries begin one bit later
         // than the count's end.
         fields(w, "b");
         entries(
             kCount, [&] { fields(w, "zzzzzzh"); },
             [&] {
               fields(w, "zzzzzz");
               w.handle(5, 0x77);
             });
       },
       [](const Read& r) {
         const auto& index = kind<PartialViewingIndex>(r.misc);
         EXPECT_EQ(last(index.entries).handle, 0x77u);
         return index.entries.size();
       }},
      {"LAYERFILTER layer names", Family::Misc, "LAYERFILTER",
       [d](RecordWriter& w) {
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "t"); }, [&] { w.text("last"); });
       },
       [](const Read& r) {
         const auto& filter = kind<LayerFilter>(r.misc);
         EXPECT_EQ(last(filter.layer_names), "last");
         return filter.layer_names.size();
       }},
      {"CONTEXTDATAMANAGER sub-managers", Family::Misc, "CONTEXTDATAMANAGER",
       [d](RecordWriter& w) {
         fields(w, "h");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "hz"); },
             [&] {
               w.handle(5, 0x77);
               fields(w, "z");
             });
       },
       [](const Read& r) {
         const auto& manager = kind<ContextDataManager>(r.misc);
         EXPECT_EQ(last(manager.sub_managers).handle, 0x77u);
         return manager.sub_managers.size();
       }},
      {"CONTEXTDATAMANAGER entries", Family::Misc, "CONTEXTDATAMANAGER",
       [d](RecordWriter& w) {
         fields(w, "h");
         d(w).write_bit_long(2);
         // The first sub-manager's handle, followed by the count of its entries. The second
         // sub-manager comes only after these entries, and its handle 0x78 is checked to show that
         // the outer list picks up in the right place after a long inner one.
         fields(w, "h");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "ht"); },
             [&] {
               w.handle(5, 0x77);
               w.text("last");
             });
         w.handle(5, 0x78);
         fields(w, "z");
       },
       [](const Read& r) {
         const auto& manager = kind<ContextDataManager>(r.misc);
         EXPECT_EQ(last(manager.sub_managers.at(0).entries).name, "last");
         EXPECT_EQ(manager.sub_managers.at(1).handle, 0x78u);
         return manager.sub_managers.at(0).entries.size();
       }},
      {"persistent sub-entity manager ids", Family::Misc, "ACDBPERSSUBENTMANAGER",
       [d](RecordWriter& w) {
         // Writes the same fields as the PERSUBENTMGR row of the associative family, but this
         // class name goes to the reader for miscellaneous objects. Both give a
         // PersSubentManagerRecord, so a change to its layout has to hold for both rows.
         fields(w, "zzzzz");
         d(w).write_bit_long(kCount);
         entries(
             kCount, [&] { fields(w, "z"); }, [&] { d(w).write_bit_long(9); });
         d(w).write_bit_long(1);
         d(w).write_bit_long(7);
       },
       [](const Read& r) {
         const PersSubentManagerRecord& manager = kind<PersSubentManager>(r.misc).record;
         EXPECT_EQ(last(manager.first_ids), 9);
         EXPECT_EQ(manager.second_ids, std::vector<int32_t>{7});
         return manager.first_ids.size();
       }},
  };
}

// The record of a row, framed after its common data, with the markers after its fields.
FramedRecord framed_case(const ListCase& c) {
  // AC1018 is the R2004 format, in which texts lie in the data stream among the other fields; a
  // separate string stream came with R2007. The rows depend on that: text entries shift the data
  // marker just as numbers do.
  RecordWriter w = orvane::testing::object_writer(DwgVersion::AC1018, 0x400);
  c.write(w);
  // Left out where the reader takes everything up to the end of the data part. The handle marker
  // has no such exception and is written for each row, as the last handle of the record.
  if (c.data_marker) w.data().write_bit_short(kDataMarker);
  w.handle(5, kHandleMarker);
  return orvane::testing::frame_after_common(w, 500);
}

// Frames each row's record, lets the family's reader loose on it without an allowance set, checks
// the list and then reads the markers from where the reader left the streams. Failures are
// recorded row by row, so one broken list doesn't hide the result of the next.
TEST(ClassReaderLists, OneEntryPastTheOldLimitIsKeptAndWhatFollowsReadsInStep) {
  for (const ListCase& c : list_cases()) {
    SCOPED_TRACE(std::string(c.list) + " (" + c.name + ")");
    FramedRecord f = framed_case(c);
    const Read result = read(c.family, c.name, f);
    std::size_t kept = 0;
    // Checks reach into inner lists with `.at()`, which throws when a list came back too short.
    // Without the catch the exception would end the whole test at the first such row.
    try {
      kept = c.check(result);
    } catch (const std::exception& e) {  // a list shorter than the checks expect; the other rows go on
      ADD_FAILURE() << e.what();
      continue;
    }
    EXPECT_EQ(kept, static_cast<std::size_t>(kCount));
    if (c.data_marker) {
      // Reads on from the reader's last position, so this must come after `read` and before
      // anything else touches the data stream. It catches both errors: fields left over and bits
      // taken too many.
      EXPECT_EQ(f.record.data.read_bit_short(), kDataMarker)
          << "the data stream stands after the record's fields";
    }
    EXPECT_EQ(f.record.read_handle().value, kHandleMarker) << "the handle stream stands after its handles";
    EXPECT_FALSE(f.record.lists_cut());
  }
}

// The same lists in a record read with 4 KiB left of the read's allowance: each list keeps what
// the allowance holds, and the record's read ends there (nothing after the cut would be kept): no
// entry after the cut and no field after the list is read, the record says that its lists were
// cut, and the reads past the ends of its streams after the cut are not taken for damage.
TEST(ClassReaderLists, AListPastTheReadsAllowanceEndsTheRecordsRead) {
  // Runs of bytes, which the allowance does not hold: SPATIAL_INDEX bytes are stepped over and kept nowhere,
  // and an entity stored as bytes or bits is read from a copy of no more bytes than the record holds.
  const std::set<std::string_view> byte_runs = {"SPATIAL_INDEX bytes", "entity bytes", "entity bits"};
  // The row's check isn't called here, since the last entry and the fields behind the list are
  // just what a cut record doesn't have. The test looks at the state of the record instead.
  for (const ListCase& c : list_cases()) {
    // The comparison is on the row's text, so a row renamed in the table but not in the set would
    // run here, and its test for a cut would then fail.
    if (byte_runs.contains(c.list)) continue;
    SCOPED_TRACE(std::string(c.list) + " (" + c.name + ")");
    FramedRecord f = framed_case(c);
    // 4,096 bytes are too few for any row left: with 100,001 entries, even one byte an entry comes
    // to far more. So each list under test has to be cut, and no row passes just because its list
    // happened to fit.
    ReadAllowance allowance(4096);
    AllowanceLedger ledger(&allowance);
    // Has to be set before `read`, as the reader charges its lists to whatever ledger the record
    // has at that time. The record only points at the ledger, and the ledger at the allowance, so
    // both must live until the last read of this pass.
    f.record.ledger = &ledger;
    (void)read(c.family, c.name, f);
    EXPECT_TRUE(f.record.lists_cut());
    EXPECT_TRUE(f.record.cut_at.has_value());
    if (c.data_marker) {
      // Compares for inequality only. After a cut the streams give no meaningful value, and the
      // test asks no more than that the record's next real field isn't handed out.
      EXPECT_NE(f.record.data.read_bit_short(), kDataMarker) << "no field after the cut is read";
    }
    EXPECT_NE(f.record.read_handle().value, kHandleMarker) << "no field after the cut is read";
    // Stands after the two marker reads on purpose. Those reads go on past the cut, and the record
    // must still report no overrun stream and, below, no bits beyond the data part, so that a cut
    // isn't taken for a damaged record.
    EXPECT_TRUE(f.record.overrun_streams().empty());
    EXPECT_EQ(f.record.bits_past_data_part(), 0u);
  }
}

// A list that the read's allowance cuts reads the entries it keeps and no more: of 1,000 entries,
// read with room for 100 of them (each costs kListElementCopies times its size), 100 are kept, and
// the data stream stands, at the cut, 100 entries past where it stands when the allowance has room
// for none: entries read equal entries kept. The sun study's hours are the 8 KB file in
// small, the geometry dependency's numbers a list that no count bounds.
TEST(ClassReaderLists, ACutListReadsTheEntriesItKeepsAndNoMore) {
  // A row for measuring a cut. The size in memory sets how much allowance an entry costs, and the
  // size in the stream how far the reader moves for it. The two are unrelated: an hour is one byte
  // in the list and one bit in the record.
  struct Row {
    const char* list;
    Family family;
    const char* name;
    std::size_t element_bytes;  // what the list keeps an entry as
    uint64_t entry_bits;        // what an entry of the fixture takes in the data stream
    // Takes the number of entries, and has to give them equal width in the stream; otherwise the
    // distance between two cuts couldn't be turned into a number of entries.
    std::function<void(RecordWriter&, int32_t)> write;
    std::function<std::size_t(const Read&)> kept;
  };
  const Row rows[] = {
      {"sun study hours", Family::Misc, "SUNSTUDY", sizeof(bool), 1,
       [](RecordWriter& w, int32_t n) {
         fields(w, "z t t");
         w.data().write_bit_long(1);  // no sheet set
         fields(w, "b z b");          // no dates, no range
         // The count is that of the hours. Each is a single bit, so 100 of them move the data
         // stream by 100 bits although the list keeps 100 values of sizeof(bool).
         w.data().write_bit_long(n);
         for (int32_t i = 0; i < n; ++i) w.data().write_bit(true);
         fields(w, "zzzz z bb hhhh");
       },
       [](const Read& r) { return kind<SunStudy>(r.misc).hours.size(); }},
      {"geometry dependency subentity values", Family::Assoc, "ASSOCGEOMDEPENDENCY", sizeof(int32_t), 2,
       [](RecordWriter& w, int32_t n) {
         fields(w, "z z bbbb z h b hhh z z b t");
         for (int32_t i = 0; i < n; ++i) fields(w, "z");
         // The closing bit that the layout keeps for its flag. The numbers before it have no
         // count, so the reader can't refuse the list by its length beforehand and has to notice
         // the end of the allowance while it reads.
         fields(w, "b");
       },
       [](const Read& r) { return kind<assoc::GeomDependency>(r.assoc).subent_values.size(); }},
      {"persistent sub-entity manager trailing values", Family::Assoc, "ASSOCPERSSUBENTMANAGER",
       sizeof(int32_t), 2,
       [](RecordWriter& w, int32_t n) {
         // The fifth z is the count of the counted list, here empty, and the sixth the field after
         // it. The numbers written next are therefore trailing ones, which run on without a count
         // to the closing bit.
         fields(w, "zzzz z z");
         for (int32_t i = 0; i < n; ++i) fields(w, "z");
         fields(w, "b");
       },
       [](const Read& r) { return kind<assoc::AssocPersSubentManager>(r.assoc).trailing_ints.size(); }},
  };
  constexpr int32_t kEntries = 1000;
  constexpr std::size_t kRoom = 100;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.list);
    // Where the data stream stood at the cut of a read with `allowance_bytes`, and what the list kept.
    const auto read_cut = [&](uint64_t allowance_bytes) {
      // The record is built anew for each call, because a read moves its streams and charges its
      // ledger. Two calls then differ in the allowance alone, and their positions can be compared.
      RecordWriter w = orvane::testing::object_writer(DwgVersion::AC1018, 0x400);
      row.write(w, kEntries);
      FramedRecord f = orvane::testing::frame_after_common(w, 500);
      ReadAllowance allowance(allowance_bytes);
      AllowanceLedger ledger(&allowance);
      f.record.ledger = &ledger;
      const Read result = read(row.family, row.name, f);
      EXPECT_TRUE(f.record.cut_at.has_value());
      // The position is the one recorded at the cut, not where the stream stands now: it tells how
      // much was read before the reader gave up. The length is taken inside the lambda, as the
      // result doesn't outlive it.
      return std::pair<uint64_t, std::size_t>(f.record.cut_at ? f.record.cut_at->data_position : 0,
                                              row.kept(result));
    };
    // With no allowance at all the first entry is already refused, so this position is the start
    // of the list. It serves as the zero point and saves the test from counting the bits of the
    // fields ahead of the list.
    const auto [before_first, none] = read_cut(0);
    EXPECT_EQ(none, 0u);
    // Room for exactly 100 entries at the price the readers charge. For the rows of int32_t that
    // is 100 * 4 * kListElementCopies bytes, for the hours 100 * sizeof(bool) *
    // kListElementCopies.
    const auto [at_cut, kept] = read_cut(kRoom * kListElementCopies * row.element_bytes);
    EXPECT_EQ(kept, kRoom);
    // The positions are unsigned, so a smaller second one would wrap to a huge difference below.
    // The assertion ends the test before that subtraction is made.
    ASSERT_GE(at_cut, before_first);
    // Expects 100 bits between the two cuts for the hours and 200 for the two lists of zero longs.
    // A reader that read on and threw the surplus away would give a larger distance, up to ten
    // times as much for the 1,000 entries written.
    EXPECT_EQ(at_cut - before_first, kRoom * row.entry_bits) << "entries read equal entries kept";
  }
}

}  // namespace class_fields_test
}  // namespace korvidan
