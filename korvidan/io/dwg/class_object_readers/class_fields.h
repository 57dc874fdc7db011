#pragma once

// The field primitives of the miscellaneous class readers over one framed record, and the rules
// that bound every list they read: an entry is read only while a stream it reads from still has
// bits left, and the entries a list keeps take their size from the read's allowance, as every
// list of the record readers does (ObjectRecordReader::keep_list_element). Entries past the
// end of every stream they read would all be zeros, so stopping there loses nothing, and a record
// that claims millions of entries in a few bytes costs a few entries. No list is cut at a fixed
// count: that would drop entries the record holds and read the fields after the list from the bits
// of the first one dropped.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "korvidan/entities/entity_common.h"
#include "korvidan/geometry/vector.h"
#include "korvidan/io/dwg/dwg_stream_readers/object_reader/object_reader.h"

namespace korvidan::dwg_class {

// The streams an entry of a list reads from (the record's stream bits).
enum ClassStream : uint8_t {
  kDataStream = kRecordDataStream,
  kTextStream = kRecordTextStream,
  kHandleStream = kRecordHandleStream
};

// n bytes of the record's data stream at its bit position, as read_raw_bytes takes them; zeros past
// the end of the stream. Callers bound n first.
std::vector<uint8_t> read_byte_vec(ObjectRecordReader& record, std::size_t n);

class ClassEntries;

class ClassFields {
 public:
  ClassFields(ObjectRecordReader& record, DwgVersion version, DwgFormatClass format_class)
      : record_(record), version_(version), format_class_(format_class) {}

  ObjectRecordReader& record() { return record_; }
  // The drawing's version and format class, which choose some layouts.
  DwgVersion version() const { return version_; }
  DwgFormatClass format_class() const { return format_class_; }
  // Whether the data stream stands on the last bit of the record's data part, where the string
  // data or the handle stream begins: how a layout read on trial shows that it fits the record.
  bool at_data_part_end() const;

  bool b() { return record_.data.read_bit(); }
  int16_t bs() { return record_.data.read_bit_short(); }
  int32_t bl() { return record_.data.read_bit_long(); }
  uint64_t bll() { return record_.data.read_bit_long_long(); }
  double bd() { return record_.data.read_bit_double(); }
  uint8_t rc() { return record_.data.read_raw_char(); }
  // RD: eight bytes at the current bit position, as a little-endian 64-bit pattern.
  uint64_t rd_bits();
  double rd();
  Vector2 bd2() { return record_.data.read_2bd(); }
  Vector2 rd2() { return record_.data.read_2rd(); }
  Vector3 bd3() { return record_.data.read_3bd_point(); }
  EntityColor cmc();
  // T: from the text stream, or from the data stream of a record without one. A text that would
  // start past the end of the record's string data is empty: what follows the string data (its
  // size field and the handle stream) would otherwise read as texts of any length.
  std::string t();
  // H: from the handle stream, or from the data stream of a record without one; resolved against
  // the record's own handle.
  Handle h() { return record_.read_handle().value; }
  // H read from the data stream whatever streams the record has.
  Handle h_data() { return record_.data.read_handle_reference(record_.own_handle).value; }

  // A BL count of a list: below 1 gives 0, any other value is kept; the list ends with its streams.
  uint32_t count();

  // True while at least one of `streams` has bits left: the data stream up to the end of the
  // record's data part, the string data of a text stream, a handle stream while a whole byte is
  // left (a handle takes at least one).
  bool any_left(uint8_t streams);
  // The bits read so far from every stream together; it grows with every read that takes input.
  uint64_t progress() const;
  // The entries of a list of `count` that read from `streams` and that the loop adds to `list`
  // (see ClassEntries).
  template <class T>
  ClassEntries entries(uint32_t count, uint8_t streams, std::vector<T>& list);
  // The entries of a list with no count, read while `streams` hold bits (and the loop's own test
  // holds), that the loop adds to `list`: a list that ends with its streams claims nothing past them.
  template <class T>
  ClassEntries entries_to_end(uint8_t streams, std::vector<T>& list);
  // The entries of a list of `count` that read from `streams` and that the loop keeps nowhere: a
  // table stepped over here and read again, in step, where its entries are used.
  ClassEntries entries_read_past(uint32_t count, uint8_t streams);
  // How many of `count` entries of at least `min_bits` each the bits left in `streams` can back;
  // the bound for a reserve.
  std::size_t reserve_bound(uint32_t count, uint8_t streams, uint32_t min_bits);

 private:
  uint64_t bits_left(uint8_t streams);

  ObjectRecordReader& record_;
  DwgVersion version_;
  DwgFormatClass format_class_;
};

// The bound of one list: the next entry is read while the count allows, a stream it reads from
// has bits left, and the entry before it took some input. A read at the very end of a stream can
// leave its position where it was (the last partial byte is read again as zeros), and an entry that
// takes nothing would be followed by copies of itself; stopping there loses nothing. A list whose
// count claims more entries than its streams hold says so (ObjectRecordReader::list_past_end),
// whether or not fields follow it.
//
// The list the loop fills is held to the read's allowance: each entry is paid for, at the size of
// the list's element, before it is read, and what the list gained beyond one element an entry is
// charged as the next entry begins and when the loop ends. When the allowance cannot pay, the list
// keeps what was paid for and the record's read ends there (ObjectRecordReader::end_at_cut): the
// read is cut and nothing after the cut would be kept, so no entry after it is read, no list after
// it either, and the record says that its lists were cut. Entries read equal entries kept.
class ClassEntries {
 public:
  template <class T>
  ClassEntries(ClassFields& fields, uint32_t count, uint8_t streams, std::vector<T>& list,
               bool claimed = true)
      : fields_(fields),
        left_(count),
        streams_(streams),
        claimed_(claimed),
        list_(&list),
        list_size_(&vector_size<T>),
        shrink_list_(&shrink_vector<T>),
        element_bytes_(sizeof(T)),
        charged_(list.size()) {}
  // Entries kept nowhere.
  ClassEntries(ClassFields& fields, uint32_t count, uint8_t streams)
      : fields_(fields), left_(count), streams_(streams) {}
  ClassEntries(const ClassEntries&) = delete;
  ClassEntries& operator=(const ClassEntries&) = delete;
  ~ClassEntries() { charge(); }

  bool next() {
    charge();
    if (left_ == 0 || cut_) return false;
    ObjectRecordReader& record = fields_.record();
    const uint64_t now = fields_.progress();
    if ((started_ && now <= last_) || !fields_.any_left(streams_)) {
      if (claimed_) record.list_past_end(streams_);
      left_ = 0;
      return false;
    }
    // The entry is paid for before it is read, unless one the loop did not add is paid for already.
    if (list_ != nullptr && charged_ <= list_size_(list_)) {
      if (!record.keep_list_element(element_bytes_)) {
        cut_ = true;
        return false;
      }
      ++charged_;
    }
    started_ = true;
    last_ = now;
    --left_;
    ++read_;
    return true;
  }

  // How many entries the loop has read.
  uint32_t read() const { return read_; }

 private:
  template <class T>
  static std::size_t vector_size(const void* list) {
    return static_cast<const std::vector<T>*>(list)->size();
  }
  template <class T>
  static void shrink_vector(void* list, std::size_t size) {
    auto& vector = *static_cast<std::vector<T>*>(list);
    vector.erase(vector.begin() + static_cast<std::ptrdiff_t>(size), vector.end());
  }

  // Charges what the list gained beyond what was paid for; what the allowance cannot take is taken
  // off the list again, and ends the record's read.
  void charge() {
    if (list_ == nullptr) return;
    const std::size_t size = list_size_(list_);
    if (size <= charged_) return;
    if (!cut_) {
      ObjectRecordReader& record = fields_.record();
      while (charged_ < size && record.keep_list_element(element_bytes_)) ++charged_;
      cut_ = charged_ < size;
    }
    if (cut_) shrink_list_(list_, charged_);
  }

  ClassFields& fields_;
  uint32_t left_;
  uint8_t streams_;
  bool claimed_ = true;
  void* list_ = nullptr;
  std::size_t (*list_size_)(const void*) = nullptr;
  void (*shrink_list_)(void*, std::size_t) = nullptr;
  std::size_t element_bytes_ = 0;
  std::size_t charged_ = 0;
  uint32_t read_ = 0;
  bool started_ = false;
  bool cut_ = false;
  uint64_t last_ = 0;
};

template <class T>
ClassEntries ClassFields::entries(uint32_t count, uint8_t streams, std::vector<T>& list) {
  return ClassEntries(*this, count, streams, list);
}

template <class T>
ClassEntries ClassFields::entries_to_end(uint8_t streams, std::vector<T>& list) {
  return ClassEntries(*this, UINT32_MAX, streams, list, false);
}

inline ClassEntries ClassFields::entries_read_past(uint32_t count, uint8_t streams) {
  return ClassEntries(*this, count, streams);
}

}  // namespace korvidan::dwg_class
