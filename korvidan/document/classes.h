#pragma once

// The registered classes of a drawing (ClassRecord, ClassList with its 260 default classes) and the
// class-name routines that recognise records of the associative framework by name.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "korvidan/document/symbol_table.h"
#include "korvidan/support/error.h"

namespace korvidan {

// One registered class.
struct ClassRecord {
  std::string dxf_name;                                // DXF 1; DWG: the third text of the entry
  std::string class_name;                              // DXF 2; DWG: the second text
  std::string application_name = "ObjectDBX Classes";  // DXF 3; DWG: the first text
  uint32_t instance_count = 0;                         // DXF 91; DWG R2004 and later
  uint32_t dwg_version = 0;                            // DWG R2004 and later
  uint32_t maintenance_version = 0;                    // DWG R2004 and later
  uint32_t extra1 = 0;                                 // DWG R2004 and later, kept as read
  uint32_t extra2 = 0;
  uint16_t proxy_flags = 0;      // DXF 90
  int16_t class_number = 0;      // the DWG type number; 500 or more in a list
  uint16_t item_class_id = 499;  // 498 entities, 499 objects
  bool was_zombie = false;       // DXF 280 non-zero
  bool is_entity = false;        // DXF 281 non-zero

  ClassRecord() = default;
  ClassRecord(std::string dxf, std::string cls) : dxf_name(std::move(dxf)), class_name(std::move(cls)) {}

  friend bool operator==(const ClassRecord&, const ClassRecord&) = default;
};

// The classes of a drawing in registration order, indexed by the full Unicode upper case of their
// DXF names. A record's position never changes.
class ClassList {
 public:
  // The lowest number a registered class takes.
  static constexpr int16_t kFirstClassNumber = 500;

  std::vector<ClassRecord> records;
  std::unordered_map<std::string, std::size_t, TableKeyHash, TableKeyEqual> name_index;

  // Registers a class. A DXF name that is already listed (without regard to case) only passes its
  // instance count on to the registered record. Otherwise a class number below 500 is replaced by
  // the lowest number of 500 or more that no listed class has, and the record is appended. (When
  // every number up to 32767 is taken, the record keeps its number.)
  void add(ClassRecord record);

  // True when the upper case of `dxf_name` is listed. An ASCII name is looked up without allocating.
  bool contains(std::string_view dxf_name) const;

  // Points `upper_name` at `position`, replacing a position already stored for it. The DWG classes
  // reader builds its list with this directly, keeping the file's class numbers.
  void index_name(std::string upper_name, std::size_t position);

  // Registers the 260 default classes in order, skipping every DXF name already listed; on an empty
  // list they take the numbers 500 to 759.
  void add_defaults();

 private:
  // Class numbers seen in records[0, numbers_seen_), so that a free number is found without walking
  // the whole list on every registration.
  std::bitset<32768> number_taken_;
  std::size_t numbers_seen_ = 0;
  int32_t lowest_free_ = kFirstClassNumber;
};

// One of the default classes.
struct DefaultClass {
  const char* dxf_name;
  const char* class_name;
  const char* application_name;
  uint16_t proxy_flags;
  bool is_entity;
};

inline constexpr std::size_t kDefaultClassCount = 260;

// The default classes in registration order.
std::span<const DefaultClass> default_classes();

// ASCII upper case of the name; a result of at least 9 bytes that starts with "ACDBASSOC" loses
// its "ACDB"; then "ACDBDIMASSOC" becomes "DIMASSOC", "ACDBPERSSUBENTMANAGER" becomes
// "PERSUBENTMGR" and "ASSOCALIGNEDIMACTIONBODY" becomes "ASSOCALIGNEDDIMACTIONBODY".
std::string normalize_class_name(std::string_view name);

// The class name of an associative-framework record name (compared after normalize_class_name), or
// none.
std::optional<std::string_view> assoc_class_name(std::string_view name);

// True exactly when assoc_class_name finds the name.
bool is_assoc_object_name(std::string_view name);

// The code of a surface action-body class, 0..13, or 255 for any other name; the whole name is
// compared byte for byte (callers pass upper-case names).
uint8_t assoc_class_kind(std::string_view name);

// The given class name when there is one; otherwise what assoc_class_name gives for the DXF name.
std::optional<std::string> class_name_or_mapped(std::optional<std::string_view> class_name,
                                                std::string_view dxf_name);

// The name itself when it is exactly "ACDBVIEWREPBLOCKREFERENCE" ignoring ASCII case, else none.
std::optional<std::string_view> is_view_rep_block_reference(std::optional<std::string_view> name);

// True when the names hold "AcDbAssoc2dConstraintGroup", compared exactly.
template <class Names>
bool has_constraint_group_class(const Names& class_names) {
  for (const auto& name : class_names) {
    if (std::string_view(name) == "AcDbAssoc2dConstraintGroup") return true;
  }
  return false;
}

}  // namespace korvidan
