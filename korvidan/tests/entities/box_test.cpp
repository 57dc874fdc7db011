#include "korvidan/entities/box.h"

#include <cstddef>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace korvidan {
namespace box_test {

// A value that counts how many of it are alive, so that each is destroyed once and none is lost.
struct Counted {
  static inline int alive = 0;
  std::string text;
  explicit Counted(std::string t) : text(std::move(t)) { ++alive; }
  Counted(const Counted& other) : text(other.text) { ++alive; }
  Counted(Counted&& other) noexcept : text(std::move(other.text)) { ++alive; }
  Counted& operator=(const Counted&) = default;
  Counted& operator=(Counted&&) = default;
  ~Counted() { --alive; }
  bool operator==(const Counted& other) const { return text == other.text; }
};

// A box whose value lies in memory it does not own: it reads as any box, a copy or a move of it owns
// its value (so it may outlive that memory), the box moved from is empty, and every value made is
// destroyed once, in whatever way the box is emptied.
TEST(Box, AValueInBorrowedMemoryNeverLeavesIt) {
  alignas(Counted) std::byte memory[4][sizeof(Counted)];
  const auto borrowed = [&](int i, const char* text) {
    Box<Counted> box(Counted{text});
    box.move_to(memory[i]);
    EXPECT_TRUE(box.borrows_memory());
    EXPECT_EQ(static_cast<const void*>(box.get()), static_cast<const void*>(memory[i]));
    EXPECT_EQ(box->text, text);
    Box<Counted> out(std::move(box));  // the new box owns a heap copy
    return out;
  };
  {
    Box<Counted> in_place(Counted{"arc"});
    in_place.move_to(memory[0]);
    ASSERT_TRUE(in_place.borrows_memory());
    EXPECT_EQ(Counted::alive, 1);

    const Box<Counted> copy(in_place);
    EXPECT_FALSE(copy.borrows_memory());
    EXPECT_EQ(copy, in_place);

    Box<Counted> moved(std::move(in_place));
    EXPECT_FALSE(moved.borrows_memory());
    EXPECT_EQ(moved->text, "arc");
    EXPECT_FALSE(in_place.has_value());  // NOLINT(bugprone-use-after-move): moved from is empty
    EXPECT_EQ(Counted::alive, 2);

    Box<Counted> returned = borrowed(1, "line");
    EXPECT_FALSE(returned.borrows_memory());
    EXPECT_EQ(returned->text, "line");

    Box<Counted> target(Counted{"old"});
    target.move_to(memory[2]);
    Box<Counted> source(Counted{"new"});
    source.move_to(memory[3]);
    target = std::move(source);  // both borrowed: the old value is destroyed, the new one copied out
    EXPECT_FALSE(target.borrows_memory());
    EXPECT_EQ(target->text, "new");
    target.move_to(memory[2]);
    target = copy;
    EXPECT_EQ(target->text, "arc");
    target.move_to(memory[2]);
    target.emplace(Counted{"circle"});
    EXPECT_FALSE(target.borrows_memory());
    target.move_to(memory[2]);
    target.reset();
    EXPECT_FALSE(target.has_value());
    target.move_to(memory[2]);  // an empty box stays empty
    EXPECT_FALSE(target.has_value());
    EXPECT_EQ(Counted::alive, 3);  // copy, moved, returned
  }
  EXPECT_EQ(Counted::alive, 0);
}

}  // namespace box_test
}  // namespace korvidan
