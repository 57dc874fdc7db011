/*
 * Checks how a class list numbers and finds its records, and how class names are normalised and
 * mapped. Records reach the list through add, through add_defaults, or by a direct push followed
 * by index_name; all three have to leave the records and the name index in step, because numbering
 * and duplicate detection depend on them. The later tests call free functions on names alone, and
 * these differ in how strictly they treat case.
 */
#include "korvidan/document/classes.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace korvidan {
namespace classes_test {

// Every record gets the same class name, which lets a test tell its own record from a default one
// with the same DXF name.
ClassRecord numbered(const char* dxf_name, int16_t number, uint32_t instances = 0) {
  ClassRecord r(dxf_name, "AcDbSomething");
  r.class_number = number;
  r.instance_count = instances;
  return r;
}

std::vector<int16_t> numbers_of(const ClassList& list) {
  std::vector<int16_t> out;
  for (const ClassRecord& r : list.records) out.push_back(r.class_number);
  return out;
}

TEST(Classes, NewRecordDefaults) {
  const ClassRecord r("WALL", "PtDbWall");
  EXPECT_EQ(r.application_name, "ObjectDBX Classes");
  EXPECT_EQ(r.item_class_id, 499);
  EXPECT_EQ(r.class_number, 0);
  EXPECT_FALSE(r.is_entity);
}

TEST(Classes, NumbersBelow500TakeTheLowestFreeNumber) {
  struct Case {
    std::vector<int16_t> offered;
    std::vector<int16_t> want;
    const char* why;
  };
  // In the third case 501 is taken, so the first 0 gets 500 and the second has to step over 501 to
  // 502. Uniqueness holds only for numbers the list assigns: offered numbers of 500 or more stay,
  // even when equal.
  const Case cases[] = {
      {{0, 0, 0}, {500, 501, 502}, "in order of addition"},
      {{0, 600, 0}, {500, 600, 501}, "a number of 500 or more is kept"},
      {{501, 0, 0}, {501, 500, 502}, "a taken number is skipped rather than repeated"},
      {{-5, 499, 0}, {500, 501, 502}, "negative numbers and 499 are below 500"},
      {{500, 500}, {500, 500}, "a file may repeat a number; the list keeps what it is given"},
  };
  for (const Case& c : cases) {
    ClassList list;
    std::string name = "C";
    for (int16_t number : c.offered) {
      name += 'x';  // a new DXF name per class
      list.add(numbered(name.c_str(), number));
    }
    EXPECT_EQ(numbers_of(list), c.want) << c.why;
  }
}

TEST(Classes, NumberingSeesRecordsIndexedDirectly) {
  ClassList list;
  // This path bypasses add, so the numbering must look at the records themselves: 500 is in use
  // and the next class gets 501.
  list.records.push_back(numbered("FROMFILE", 500));  // the DWG classes reader's way
  list.index_name("FROMFILE", 0);
  list.add(numbered("NEXT", 0));
  EXPECT_EQ(numbers_of(list), (std::vector<int16_t>{500, 501}));
  EXPECT_TRUE(list.contains("fromfile"));
}

TEST(Classes, ADuplicateNameOnlyPassesOnItsInstanceCount) {
  ClassList list;
  list.add_defaults();
  ASSERT_EQ(list.records.size(), kDefaultClassCount);
  for (const char* name : {"Wall", "WALL", "wall"}) {
    ClassRecord again = numbered(name, 0, 7);
    again.application_name = "Other";
    list.add(again);
    EXPECT_EQ(list.records.size(), kDefaultClassCount) << name;
  }
  const ClassRecord& wall = list.records[list.name_index.at("WALL")];
  EXPECT_EQ(wall.dxf_name, "Wall");
  // The count is passed on, not summed: three additions of 7 leave 7, not 21. The other fields
  // stay those of the first record.
  EXPECT_EQ(wall.instance_count, 7u);
  EXPECT_EQ(wall.application_name, "NanoSPDS");
  EXPECT_EQ(wall.class_number, 700);
  EXPECT_TRUE(wall.is_entity);
}

TEST(Classes, DefaultsSkipNamesAlreadyListedAndNumberFrom500) {
  ClassList list;
  // Takes 500 and stands in for the default of that name, so the total stays the same and
  // ACAD_TABLE, the first default added, gets 501.
  list.add(numbered("mesh", 0));  // a default class's name in another case
  list.add_defaults();
  EXPECT_EQ(list.records.size(), kDefaultClassCount);
  EXPECT_EQ(list.records[0].class_name, "AcDbSomething");
  EXPECT_EQ(list.records[1].dxf_name, "ACAD_TABLE");
  EXPECT_EQ(list.records[1].class_number, 501);
  EXPECT_EQ(list.records.back().dxf_name, "MLINESTYLE");
  EXPECT_EQ(list.records.back().class_number, 759);
  const ClassRecord& wipeout = list.records[list.name_index.at("WIPEOUT")];
  EXPECT_EQ(wipeout.application_name, "WipeOut|AutoCAD Express Tool|");
  EXPECT_EQ(wipeout.proxy_flags, 127);
  EXPECT_EQ(wipeout.item_class_id, 498);
}

TEST(Classes, LookupUsesFullUpperCase) {
  ClassList list;
  // The literal is split because a hex escape takes in every hex digit that follows: "\x9Fe" would
  // be read as one escape. Full upper-casing turns the sharp s into SS, so the name is found as
  // STRASSE.
  list.add(
      numbered("stra\xC3\x9F"
               "e",
               0));
  EXPECT_TRUE(list.contains("STRASSE"));
  EXPECT_TRUE(
      list.contains("Stra\xC3\x9F"
                    "e"));
  EXPECT_FALSE(list.contains("STRASS"));
}

TEST(ClassNames, Normalize) {
  // The AcDb prefix goes only from names the function recognises: "AcDbAsso" falls one letter
  // short of AcDbAssoc and keeps it. ALIGNEDIM gains its missing D, and Manager becomes MGR. Only
  // ASCII letters are upper-cased, unlike in the list's lookup, so the accented letter stays.
  const std::pair<const char*, const char*> cases[] = {
      {"AcDbAssocAction", "ASSOCACTION"},
      {"acdbassocalignedimactionbody", "ASSOCALIGNEDDIMACTIONBODY"},
      {"ASSOCALIGNEDIMACTIONBODY", "ASSOCALIGNEDDIMACTIONBODY"},
      {"ACDBASSOC", "ASSOC"},
      {"AcDbDimAssoc", "DIMASSOC"},
      {"AcDbPersSubentManager", "PERSUBENTMGR"},
      {"AcDbAsso", "ACDBASSO"},
      {"caf\xC3\xA9", "CAF\xC3\xA9"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(normalize_class_name(in), want) << in;
}

TEST(ClassNames, AssociativeNames) {
  EXPECT_EQ(assoc_class_name("AcDbAssocNetwork"), "AcDbAssocNetwork");
  EXPECT_EQ(assoc_class_name("ACDBPERSSUBENTMANAGER"), "AcDbPersSubentManager");
  // The whole name has to match; one extra letter at the end is enough to give no result.
  EXPECT_EQ(assoc_class_name("ACDBPERSSUBENTMANAGERS"), std::nullopt);
  EXPECT_EQ(assoc_class_name("AcDbAssocAlignedIMActionBody"), "AcDbAssocAlignedDimActionBody");
  EXPECT_TRUE(is_assoc_object_name("assoc2dconstraintgroup"));
  EXPECT_FALSE(is_assoc_object_name("LAYOUT"));
  // A given class name wins even when the DXF name has a mapping; the mapping is used only when
  // none is given.
  EXPECT_EQ(class_name_or_mapped("Given", "ACDBASSOCACTION"), "Given");
  EXPECT_EQ(class_name_or_mapped(std::nullopt, "ACDBASSOCACTION"), "AcDbAssocAction");
  EXPECT_EQ(class_name_or_mapped(std::nullopt, "LAYOUT"), std::nullopt);
}

TEST(ClassNames, ViewRepBlockReferenceAndConstraintGroup) {
  EXPECT_EQ(is_view_rep_block_reference("AcDbViewRepBlockReference"), "AcDbViewRepBlockReference");
  // Case is ignored, but the result is the name as passed in, not the standard spelling.
  EXPECT_EQ(is_view_rep_block_reference("acdbviewrepblockreference"), "acdbviewrepblockreference");
  EXPECT_EQ(is_view_rep_block_reference("AcDbViewRepBlockReference "), std::nullopt);
  EXPECT_EQ(is_view_rep_block_reference(std::nullopt), std::nullopt);
  EXPECT_TRUE(has_constraint_group_class(std::set<std::string>{"X", "AcDbAssoc2dConstraintGroup"}));
  // Unlike the check above, this one compares case exactly, so the upper-case spelling is not
  // found. It accepts a set as well as a vector.
  EXPECT_FALSE(has_constraint_group_class(std::vector<std::string>{"ACDBASSOC2DCONSTRAINTGROUP"}));
  EXPECT_FALSE(has_constraint_group_class(std::vector<std::string>{}));
}

}  // namespace
}  // namespace korvidan
