/*
 * Checks that an Attribute owns its optional multiline text: copying duplicates it, and moving
 * hands it on.
 */
#include "korvidan/entities/texts.h"

#include <gtest/gtest.h>

namespace korvidan {
namespace texts_test {

TEST(Attribute, CopiesOwnTheirMultilineText) {
  Attribute original("TAG", "v");
  MText mtext;
  mtext.contents = "first";
  original.mtext.emplace(mtext);

  Attribute copy = original;
  copy.mtext->contents = "changed";
  EXPECT_EQ(original.mtext->contents, "first");

  Attribute assigned("OTHER", "w");
  assigned = original;
  ASSERT_TRUE(assigned.mtext.has_value());
  // Equal contents alone would also pass for a shared text, so the addresses are compared as well.
  EXPECT_NE(assigned.mtext.get(), original.mtext.get());
  EXPECT_EQ(assigned.mtext->contents, "first");

  Attribute without("T", "v");
  // copy holds a text at this point, so the assignment has to drop it.
  copy = without;  // copying an absent text leaves none
  EXPECT_FALSE(copy.mtext.has_value());

  Attribute moved = std::move(original);
  EXPECT_EQ(moved.mtext->contents, "first");
}

}  // namespace
}  // namespace korvidan
