/*
 * Checks a table that keeps records in the order they were added and finds them by an upper-cased
 * form of their names. Adding, replacing and removing have to keep the order and the name lookup
 * in step, so the tests compare positions, keys and found records after such changes. Repeated
 * names are a case of their own: add_unique accepts them and makes a distinct key for the later
 * ones, while add refuses them.
 */
#include "korvidan/document/symbol_table.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korvidan {
namespace symbol_table_test {

// The table only needs a name and a handle of its records.
struct Named {
  std::string name;
  Handle handle = 0;
  // Tells records apart that share both name and handle.
  int tag = 0;
};

std::vector<std::string> names_of(const SymbolTable<Named>& table) {
  std::vector<std::string> names;
  for (const Named& r : table) names.push_back(r.name);
  return names;
}

TEST(SymbolTable, LooksNamesUpWithoutRegardToCase) {
  SymbolTable<Named> table;
  ASSERT_TRUE(table.add({"Walls", 1}));
  // The literal is split because a hex escape takes in every hex digit after it, and the e would
  // become part of \x9F. Upper-casing turns the sharp s into SS, so the key is longer than the
  // name in characters.
  ASSERT_TRUE(
      table.add({"stra\xC3\x9F"
                 "e",
                 2}));
  ASSERT_TRUE(table.add({"\xC3\xA4rger", 3}));
  // Longer than the buffer in which an ASCII probe is upper-cased piece by piece.
  ASSERT_TRUE(table.add({std::string(150, 'w') + "alls", 4}));
  struct Case {
    std::string probe;
    Handle want;
  };
  const Case cases[] = {{"WALLS", 1},
                        {"walls", 1},
                        {"wAlLs", 1},
                        {"STRASSE", 2},
                        {"strasse", 2},
                        {"STRA\xC3\x9F"
                         "E",
                         2},
                        {"\xC3\x84RGER", 3},
                        {"\xC3\xA4rger", 3},
                        {std::string(150, 'W') + "aLLs", 4}};
  for (const Case& c : cases) {
    const Named* found = table.get(c.probe);
    ASSERT_NE(found, nullptr) << c.probe;
    EXPECT_EQ(found->handle, c.want) << c.probe;
  }
  // Only whole names match: a prefix finds nothing, and a trailing space is not trimmed.
  EXPECT_EQ(table.get("Wall"), nullptr);
  EXPECT_EQ(table.get("Walls "), nullptr);
  EXPECT_EQ(table.key_at(1), "STRASSE");
  EXPECT_EQ(table.get("walls")->name, "Walls") << "the record keeps its name as given";
}

TEST(SymbolTable, AddRefusesATakenNameAndKeepsTheFirstRecord) {
  SymbolTable<Named> table;
  ASSERT_TRUE(table.add({"Walls", 1}));
  const Result<void> again = table.add({"walls", 2});
  ASSERT_FALSE(again);
  // The message quotes the refused name as it was passed in, not the stored name or the key.
  EXPECT_EQ(again.error().to_string(), "Entry 'walls' already exists in table");
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(table.get("WALLS")->handle, 1u);
}

TEST(SymbolTable, InsertReplacesInPlaceAndReturnsTheOldRecord) {
  SymbolTable<Named> table;
  table.add({"A", 1});
  table.add({"B", 2});
  table.add({"C", 3});
  // The new record takes over position 1 together with its own spelling, b. A name not yet in the
  // table is appended instead, and the returned optional is empty.
  const std::optional<Named> old = table.insert({"b", 20});
  ASSERT_TRUE(old);
  EXPECT_EQ(old->handle, 2u);
  EXPECT_EQ(names_of(table), (std::vector<std::string>{"A", "b", "C"}));
  EXPECT_FALSE(table.insert({"D", 4}));
  EXPECT_EQ(names_of(table).back(), "D");
}

TEST(SymbolTable, RemoveKeepsTheOrderOfTheOthers) {
  SymbolTable<Named> table;
  for (const char* n : {"A", "B", "C", "D"}) table.add({n, 0});
  const std::optional<Named> removed = table.remove("b");
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->name, "B");
  EXPECT_FALSE(table.remove("b"));
  EXPECT_EQ(names_of(table), (std::vector<std::string>{"A", "C", "D"}));
  // D was at position 3 and must now be found at 2. Comparing addresses shows that the name lookup
  // was shifted along with the records.
  EXPECT_EQ(table.get("d"), &table.at(2)) << "positions after the removed record moved up";
}

// A repeated name gets the key NAME, NUL, suffix. The suffix is the handle in hex, 42 giving 2A,
// or the record count if the handle is 0: two records are present when the third comes, hence 2.
// If that key is taken too, -1, -2 and so on follow. The NUL keeps such a key apart from that of a
// record really named *ACTIVE2A.
TEST(SymbolTable, AddUniqueMakesKeysForRepeatedNames) {
  SymbolTable<Named> vports;
  vports.add_unique({"*Active", 1, 1});
  vports.add_unique({"*active", 42, 2});  // handle 42 is 2A
  vports.add_unique({"*ACTIVE", 0, 3});   // no handle: the record count
  vports.add_unique({"*Active", 42, 4});  // 2A is taken: the same key and a counter
  vports.add_unique({"*Active", 42, 5});
  vports.add_unique({"Other", 42, 6});
  // Built with a length, since a "\0" literal would convert to an empty string.
  const std::string nul(1, '\0');
  EXPECT_EQ(vports.key_at(0), "*ACTIVE");
  EXPECT_EQ(vports.key_at(1), "*ACTIVE" + nul + "2A");
  EXPECT_EQ(vports.key_at(2), "*ACTIVE" + nul + "2");
  EXPECT_EQ(vports.key_at(3), "*ACTIVE" + nul + "2A-1");
  EXPECT_EQ(vports.key_at(4), "*ACTIVE" + nul + "2A-2");
  EXPECT_EQ(vports.key_at(5), "OTHER");
  EXPECT_EQ(vports.get("*Active")->tag, 1) << "the first record keeps the plain key";
  EXPECT_EQ(vports.at(1).name, "*active") << "names stay as given";
}

// Many records of one name and handle each take the next counter, in time linear in their number;
// a key freed by a removal is taken again.
TEST(SymbolTable, AddUniqueCountersGoOnAndReuseFreedKeys) {
  SymbolTable<Named> vports;
  constexpr int kRecords = 20000;
  for (int i = 0; i < kRecords; ++i) vports.add_unique({"*Active", 42, i});
  const std::string stem = "*ACTIVE" + std::string(1, '\0') + "2A-";
  ASSERT_EQ(vports.size(), static_cast<std::size_t>(kRecords));
  // Record 0 takes the plain key and record 1 the key ending in 2A, so record i gets counter i -
  // 1. The last one, i = 19999, ends in 19998.
  EXPECT_EQ(vports.key_at(kRecords - 1), stem + std::to_string(kRecords - 2));

  // A made key can be passed to remove like a name, which is how one particular record among the
  // equal names is reached.
  ASSERT_TRUE(vports.remove(stem + "5"));
  vports.add_unique({"*Active", 42, -1});
  EXPECT_EQ(vports.key_at(vports.size() - 1), stem + "5") << "the freed counter is the first free one";
  // With the gap filled, counting resumes after the highest counter, 19998, and gives 19999.
  vports.add_unique({"*Active", 42, -2});
  EXPECT_EQ(vports.key_at(vports.size() - 1), stem + std::to_string(kRecords - 1));
}

TEST(SymbolTable, ClearKeepsTheControlHandleAndGetMutChangesInPlace) {
  SymbolTable<Named> table;
  table.handle = 7;
  table.add({"A", 1});
  Named* a = table.get_mut("a");
  ASSERT_NE(a, nullptr);
  a->tag = 9;
  EXPECT_EQ(table.get("A")->tag, 9);
  table.clear();
  EXPECT_TRUE(table.empty());
  // The name lookup must be emptied with the records, or it would still lead to a position that is
  // gone.
  EXPECT_EQ(table.get("A"), nullptr);
  EXPECT_EQ(table.handle, 7u);
  EXPECT_TRUE(table.add({"A", 2})) << "a cleared table takes the name again";
}

}  // namespace
}  // namespace korvidan
