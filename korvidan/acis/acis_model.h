#pragma once
// The parsed ACIS model that SAT text and SAB bytes both read into: header values, then the entity
// records in file order, each with its type name and its values as tokens.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace korvidan {

// One value of a record. SAT text makes every kind but Position and Raw; SAB makes Pointer, True,
// False and Raw (its logicals then become Keywords); the writer may add Position.
struct AcisToken {
  struct Word {  // a SAT word of no other kind, as written
    std::string text;
    friend bool operator==(const Word&, const Word&) = default;
  };
  struct Pointer {  // a record number; -1 for none
    int32_t index = -1;
    friend bool operator==(const Pointer&, const Pointer&) = default;
  };
  struct Integer {
    int64_t value = 0;
    friend bool operator==(const Integer&, const Integer&) = default;
  };
  struct Double {
    double value = 0.0;
    friend bool operator==(const Double&, const Double&) = default;
  };
  struct Text {  // a counted string of version 7 and later
    std::string text;
    friend bool operator==(const Text&, const Text&) = default;
  };
  struct Position {
    std::array<double, 3> values{};
    friend bool operator==(const Position&, const Position&) = default;
  };
  struct True {
    friend bool operator==(const True&, const True&) = default;
  };
  struct False {
    friend bool operator==(const False&, const False&) = default;
  };
  struct Terminator {
    friend bool operator==(const Terminator&, const Terminator&) = default;
  };
  struct Keyword {  // a sense or side word, lower case
    std::string text;
    friend bool operator==(const Keyword&, const Keyword&) = default;
  };
  struct Raw {  // a SAB value kept as its tag and the bytes after the tag
    uint8_t tag = 0;
    std::vector<uint8_t> bytes;
    friend bool operator==(const Raw&, const Raw&) = default;
  };

  using Value =
      std::variant<Word, Pointer, Integer, Double, Text, Position, True, False, Terminator, Keyword, Raw>;
  Value value;

  // The integer an Integer token holds, or a SAB integer (tag 2 of 1 byte, 3 of 2 bytes, 4 and 21 of
  // 4 bytes, 23 of 8 bytes, little-endian, signed); none for every other token.
  std::optional<int64_t> as_integer() const;

  template <class Kind>
  bool is() const {
    return std::holds_alternative<Kind>(value);
  }
  template <class Kind>
  const Kind* get_if() const {
    return std::get_if<Kind>(&value);
  }

  friend bool operator==(const AcisToken&, const AcisToken&) = default;
};

// One entity record of a model.
struct AcisRecord {
  std::string name;  // the type name, parts joined by "-" ("cone-surface")
  std::vector<AcisToken> tokens;
  uint32_t index = 0;
  int32_t attribute = -1;  // record number of the first attribute; -1 for none
  int32_t id = -1;         // the identifier of version 7 and later; -1 for none
  // How many edge parameters the pre-7 fix-up inserted (0, 1 or 2), so that an old model is
  // written back without them.
  uint8_t inserted_edge_parameters = 0;

  friend bool operator==(const AcisRecord&, const AcisRecord&) = default;
};

// The numbers of the units line: two, and sometimes a third.
struct AcisUnitValues {
  double first = 1e-6;
  double second = 1e-10;
  std::optional<double> third;

  friend bool operator==(const AcisUnitValues&, const AcisUnitValues&) = default;
};

// The placement of a "transform" record: p maps to scale × (p.x row 1 + p.y row 2 + p.z row 3) +
// translation.
struct AcisTransform {
  std::array<double, 9> rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::array<double, 3> translation{0, 0, 0};
  double scale = 1.0;

  friend bool operator==(const AcisTransform&, const AcisTransform&) = default;
};

struct AcisModel {
  uint32_t major = 0;  // version number / 100
  uint32_t minor = 0;  // (version number mod 100) / 10
  uint32_t patch = 0;  // version number mod 10
  uint64_t record_count = 0;
  uint64_t body_count = 0;
  bool header_flag = false;
  std::string product;
  std::string acis_version;
  std::string date;
  AcisUnitValues unit_values;
  std::vector<AcisRecord> records;  // end marker excluded

  uint32_t version_number() const { return major * 100 + minor * 10 + patch; }

  // The placement held by the first record named exactly "transform": the first 13 numbers of its
  // tokens. The identity when there is no such record or it holds fewer than 13 numbers.
  AcisTransform transform_record() const;

  // Makes the model's transform record hold the given placement (17 tokens). An existing
  // "transform" record is rewritten in place; otherwise one is appended before the end-marker
  // record and the first "body" record points to it.
  void set_transform(const std::array<double, 9>& rotation, const std::array<double, 3>& translation,
                     double scale);

  friend bool operator==(const AcisModel&, const AcisModel&) = default;
};

// The part of a record name after its last "-" (the whole name when it has none).
std::string_view acis_base_type(std::string_view name);

// Sets major, minor and patch from a version number (700 is version 7.0.0).
void set_acis_version(AcisModel& model, uint32_t version_number);

}  // namespace korvidan
