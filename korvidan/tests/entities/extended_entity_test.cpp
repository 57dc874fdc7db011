/*
 * Pins down how an extended entity kind is found from its name and which number each of several
 * kinds has. The name lookup ignores the case of ASCII letters but wants the whole name, and gives
 * an empty optional when nothing matches. The two tests share no state and can run in any order.
 */
#include "korvidan/entities/extended_entity.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace korvidan {
namespace extended_entity_test {

TEST(ExtendedEntityKind, NamesOfParameterAndGripEntities) {
  struct Case {
    // Held as std::string, not a C string, so that the NUL case keeps its 13th byte; a C string
    // would end after XYGRIPENTITY and match.
    std::string name;
    std::optional<ExtendedEntityKind> want;
    const char* why;
  };
  const Case cases[] = {
      {"ALIGNMENTPARAMETERENTITY", ExtendedEntityKind::AlignmentParameterEntity, "first of the table"},
      {"XYPARAMETERENTITY", ExtendedEntityKind::XyParameterEntity, "last parameter entity"},
      {"FLIPGRIPENTITY", ExtendedEntityKind::FlipGripEntity, "first grip entity"},
      {"XYGRIPENTITY", ExtendedEntityKind::XyGripEntity, "last of the table"},
      {"xygripentity", ExtendedEntityKind::XyGripEntity, "lower-case letters are upper-cased"},
      {"XyGripEntity", ExtendedEntityKind::XyGripEntity, "mixed case too"},
      {"XYGRIPENTITYX", std::nullopt, "one character more matches nothing"},
      {"XYGRIPENTIT", std::nullopt, "one character less matches nothing"},
      {"", std::nullopt, "the empty name"},
      {"BLOCKANGULARCONSTRAINTPARAMETERENTITY", std::nullopt, "65 is never given by name"},
      {"CAMERA", std::nullopt, "other extended kinds are assigned by their readers"},
      {std::string("XYGRIPENTITY\0", 13), std::nullopt, "a trailing NUL byte is a character"},
      {"XYGR\xC4\xB0PENTITY", std::nullopt, "non-ASCII letters are not upper-cased into ASCII ones"},
  };
  for (const Case& c : cases) EXPECT_EQ(extended_entity_kind(c.name), c.want) << c.why;
}

// The kinds are pinned as plain numbers, so inserting an enumerator in the middle, which shifts
// those after it, fails here. 57 and 71 are the first and last kinds of the name table; 65 lies
// between them but has no name there.
TEST(ExtendedEntityKind, NumbersOfTheKinds) {
  EXPECT_EQ(static_cast<uint64_t>(ExtendedEntityKind::GenericRecord), 16u);
  EXPECT_EQ(static_cast<uint64_t>(ExtendedEntityKind::AlignmentParameterEntity), 57u);
  EXPECT_EQ(static_cast<uint64_t>(ExtendedEntityKind::BlockAngularConstraintParameterEntity), 65u);
  EXPECT_EQ(static_cast<uint64_t>(ExtendedEntityKind::XyGripEntity), 71u);
  EXPECT_EQ(static_cast<uint64_t>(ExtendedEntityKind::Camera), 74u);
  EXPECT_EQ(static_cast<uint64_t>(ExtendedEntityKind::OleFrame), 83u);
  EXPECT_EQ(static_cast<uint64_t>(ExtendedEntityKind::SequenceControl), 86u);
  EXPECT_EQ(static_cast<uint64_t>(ExtendedEntityKind::Generic), 88u);
}

}  // namespace
}  // namespace korvidan
