// The associative framework reader, bits in and fields out: the accepted names (normalised and
// misspelt forms too), constraint-group nodes, dimension associativity, the sub-entity managers,
// the shared blocks with their version branches and the typed-value code table, and records that
// claim far more entries than they hold.

#include "korvidan/io/dwg/class_object_readers/assoc_readers.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "korvidan/document/classes.h"
#include "korvidan/tests/dwg/class_object_readers/modeler_part_fixture.h"
#include "testing/dwg_build_fixture.h"
#include "testing/framed_class_record.h"

namespace korvidan {
namespace assoc_readers_test {

using dwg_class::AssocObjectRecord;
using orvane::testing::object_writer;
using orvane::testing::RecordWriter;
namespace assoc = dwg_class::assoc;
namespace cn = dwg_class::constraint_node;
using modeler_part_fixture::expect_modeler_wireframe;
using modeler_part_fixture::small_sab;
using modeler_part_fixture::write_modeler_tail;
using modeler_part_fixture::write_modeler_wireframe;

// Falls back to R2000 when from_version has no format class for the version. The reader takes the
// format class and the exact version as two arguments, so this helper lets a test state the
// version alone.
DwgFormatClass format_of(DwgVersion version) {
  return from_version(version).value_or(DwgFormatClass::R2000);
}

using Framed = orvane::testing::FramedClassRecord;

// Both reader arguments come from the one version, so a test can't pass a format class that
// contradicts it. The version must also be the one the writer was made with, since it decides
// which layout the bits are read in. The record stays in the caller's Framed, which is then asked
// whether the read used it up or left it untouched.
std::optional<AssocObjectRecord> read_assoc(Framed& f, std::string_view name, DwgVersion version) {
  return dwg_class::read_assoc_object(f.record(), name, format_of(version), version);
}

// An action header of version 1 with no flagged handles: BS, BL, H, H, BL, BL, BL 0.
void write_action_header_v1(RecordWriter& w) {
  // The leading 1 is the header's own version, not the drawing's. With 2 here the reader would go
  // on to a handle list and value parameters, as the AssocAction test shows, and take the bits of
  // whatever follows this header for them.
  w.data().write_bit_short(1);
  w.data().write_bit_long(7);
  w.handle(5, 0x21);
  w.handle(5, 0x22);
  w.data().write_bit_long(8);
  w.data().write_bit_long(9);
  // The count of flagged handles. Zero means that no bit and handle pairs follow, so the next
  // field written by the caller stands directly behind the header.
  w.data().write_bit_long(0);
}

// --- Names ---------------------------------------------------------------------------------------

TEST(AssocNames, EveryAcceptedNameGivesItsKindAndOthersNone) {
  namespace t = assoc_readers_test;
  // The kind is a position in the record's variant, so a type inserted in the middle of that
  // variant shifts the expected number of each later row.
  struct Case {
    const char* name;
    int kind;  // variant index, -1 for none
  };
  // Several names may share one index: the fourteen surface and edge bodies all give 3, the six
  // dimension-style bodies 6. Which name it was is then kept as a code inside the record, checked
  // in the next test. Two similar names part ways here: ASSOCPERSSUBENTMANAGER gives 7, while
  // AcDbPersSubentManager gives 25, the same as PERSUBENTMGR.
  const Case cases[] = {
      {"ASSOCDEPENDENCY", 0},
      {"ASSOCVALUEDEPENDENCY", 1},
      {"ASSOCGEOMDEPENDENCY", 2},
      {"ASSOCPLANESURFACEACTIONBODY", 3},
      {"ASSOCEXTENDSURFACEACTIONBODY", 3},
      {"ASSOCEXTRUDEDSURFACEACTIONBODY", 3},
      {"ASSOCLOFTEDSURFACEACTIONBODY", 3},
      {"ASSOCNETWORKSURFACEACTIONBODY", 3},
      {"ASSOCOFFSETSURFACEACTIONBODY", 3},
      {"ASSOCREVOLVEDSURFACEACTIONBODY", 3},
      {"ASSOCTRIMSURFACEACTIONBODY", 3},
      {"ASSOCBLENDSURFACEACTIONBODY", 3},
      {"ASSOCPATCHSURFACEACTIONBODY", 3},
      {"ASSOCFILLETSURFACEACTIONBODY", 3},
      {"ASSOCSWEPTSURFACEACTIONBODY", 3},
      {"ASSOCEDGECHAMFERACTIONBODY", 3},
      {"ASSOCEDGEFILLETACTIONBODY", 3},
      {"ASSOCACTION", 4},
      {"ASSOCNETWORK", 5},
      {"ASSOCRESTOREENTITYSTATEACTIONBODY", 6},
      {"ASSOCMLEADERACTIONBODY", 6},
      {"ASSOCALIGNEDDIMACTIONBODY", 6},
      {"ASSOC3POINTANGULARDIMACTIONBODY", 6},
      {"ASSOCORDINATEDIMACTIONBODY", 6},
      {"ASSOCROTATEDDIMACTIONBODY", 6},
      {"ASSOCPERSSUBENTMANAGER", 7},
      {"ASSOCEDGEACTIONPARAM", 8},
      {"ASSOC2DCONSTRAINTGROUP", 9},
      {"ASSOCVARIABLE", 10},
      {"ASSOCACTIONPARAM", 11},
      {"ASSOCCOMPOUNDACTIONPARAM", 12},
      {"ASSOCOSNAPPOINTREFACTIONPARAM", 13},
      {"ASSOCPOINTREFACTIONPARAM", 14},
      {"ASSOCOBJECTACTIONPARAM", 15},
      {"ASSOCPATHACTIONPARAM", 16},
      {"ASSOCDIMDEPENDENCYBODY", 17},
      {"ASSOCFACEACTIONPARAM", 18},
      {"ASSOCVERTEXACTIONPARAM", 19},
      {"ASSOCASMBODYACTIONPARAM", 20},
      {"ASSOCARRAYPATHPARAMETERS", 21},
      {"ASSOCARRAYRECTANGULARPARAMETERS", 21},
      {"ASSOCARRAYMODIFYPARAMETERS", 21},
      {"ASSOCARRAYPOLARPARAMETERS", 21},
      {"ASSOCARRAYACTIONBODY", 22},
      {"ASSOCARRAYMODIFYACTIONBODY", 23},
      {"DIMASSOC", 24},
      {"PERSUBENTMGR", 25},
      {"ASSOCVIEWREPACTIONBODY", 26},
      {"ASSOCVIEWBORDERACTIONPARAM", 27},
      {"ASSOCVIEWREPACTIONPARAM", 27},
      {"ASSOCVIEWSYMBOLACTIONPARAM", 27},
      {"ASSOCVIEWSTYLEACTIONPARAM", 27},
      {"ASSOCVIEWREPHATCHMANAGER", 28},
      {"ASSOCVIEWREPHATCHACTIONPARAM", 29},
      {"ASSOCVIEWLABELACTIONPARAM", 30},
      // Normalised and misspelt forms.
      {"AcDbAssocNetwork", 5},
      {"ACDBASSOCNETWORK", 5},
      {"acdbassoc2dconstraintgroup", 9},
      {"ACDBDIMASSOC", 24},
      {"AcDbPersSubentManager", 25},
      {"ASSOCALIGNEDIMACTIONBODY", 6},
      {"ACDBASSOCALIGNEDIMACTIONBODY", 6},
      {"AcDbAssocEdgeFilletActionBody", 3},
      // Not accepted.
      {"ASSOCACTIONBODY", -1},
      {"ASSOCNETWORK ", -1},
      {"ACDBPERSSUBENTMANAGERS", -1},
      {"ACDBASSOC", -1},
      {"ACDB", -1},
      {"", -1},
      {"LAYOUT", -1},
      {"ACDBACDBASSOCNETWORK", -1},
      {"\xC3\xA1SSOCNETWORK", -1},
      {"ACDBASSOCRESTOREENTITYSTATEACTIONBODYXXXXXXXXXXXXXXXX", -1},
  };
  // The test writes no fields of its own into the record, so an accepted name has to yield its
  // kind even when there is nothing to read for it. The kind thus depends on the name and not on
  // the content.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t::Framed f(t::object_writer(DwgVersion::AC1032));
    const auto result = t::read_assoc(f, c.name, DwgVersion::AC1032);
    if (c.kind < 0) {
      EXPECT_FALSE(result.has_value());
      // A refused name must not consume any bits. The refusals include a trailing space, a doubled
      // ACDB prefix, a bare prefix and a name starting with a non-ASCII letter, so stripping the
      // prefix once and ignoring case is as far as the matching goes.
      f.expect_untouched();
    } else {
      ASSERT_TRUE(result.has_value());
      EXPECT_EQ(static_cast<int>(result->value.index()), c.kind);
    }
  }
}

// Checks the codes that tell names of one variant index apart: surface_kind for the surface and
// edge bodies, body_kind for the dimension bodies.
TEST(AssocNames, SurfaceBodyCodesAndSubKindsFollowTheName) {
  namespace t = assoc_readers_test;
  // The order of this array is the expectation itself: a name's position is its code, from 0 for
  // the plane surface to 13 for the edge fillet. Sorting or regrouping the names breaks the test.
  const char* const surface_names[] = {
      "ASSOCPLANESURFACEACTIONBODY",    "ASSOCEXTENDSURFACEACTIONBODY",  "ASSOCEXTRUDEDSURFACEACTIONBODY",
      "ASSOCLOFTEDSURFACEACTIONBODY",   "ASSOCNETWORKSURFACEACTIONBODY", "ASSOCOFFSETSURFACEACTIONBODY",
      "ASSOCREVOLVEDSURFACEACTIONBODY", "ASSOCTRIMSURFACEACTIONBODY",    "ASSOCBLENDSURFACEACTIONBODY",
      "ASSOCPATCHSURFACEACTIONBODY",    "ASSOCFILLETSURFACEACTIONBODY",  "ASSOCSWEPTSURFACEACTIONBODY",
      "ASSOCEDGECHAMFERACTIONBODY",     "ASSOCEDGEFILLETACTIONBODY",
  };
  // The bound is written out and has to equal the number of names above. A name added to the array
  // is not tested until the bound grows with it, and a bound larger than the array would read past
  // its end.
  for (uint8_t code = 0; code < 14; ++code) {
    SCOPED_TRACE(surface_names[code]);
    // The code is reached in two ways, by the free function on the bare name and through a full
    // read. Both have to agree, for example 7 for ASSOCTRIMSURFACEACTIONBODY.
    EXPECT_EQ(assoc_class_kind(surface_names[code]), code);
    t::Framed f(t::object_writer(DwgVersion::AC1032));
    const auto result = t::read_assoc(f, surface_names[code], DwgVersion::AC1032);
    ASSERT_TRUE(result.has_value());
    ASSERT_NE(result->get_if<assoc::SurfaceActionBody>(), nullptr);
    EXPECT_EQ(result->get_if<assoc::SurfaceActionBody>()->surface_kind, code);
  }
  // 255 is the answer for a name without a code. Unlike read_assoc_object, which accepts mixed
  // case such as AcDbAssocEdgeFilletActionBody, this function compares the name as given: lower
  // case or a trailing space already gives 255.
  EXPECT_EQ(assoc_class_kind("assocplanesurfaceactionbody"), 255) << "callers pass upper case";
  EXPECT_EQ(assoc_class_kind("ASSOCPLANESURFACEACTIONBODY "), 255);
  EXPECT_EQ(assoc_class_kind(""), 255);

  // Here the code is stated per row instead of following from the position. The first two names
  // are not dimensions by name, yet they are read into the same DimActionBody type and take the
  // codes 0 and 1.
  const std::pair<const char*, int> dim_bodies[] = {
      {"ASSOCRESTOREENTITYSTATEACTIONBODY", 0}, {"ASSOCMLEADERACTIONBODY", 1},
      {"ASSOCALIGNEDDIMACTIONBODY", 2},         {"ASSOC3POINTANGULARDIMACTIONBODY", 3},
      {"ASSOCORDINATEDIMACTIONBODY", 4},        {"ASSOCROTATEDDIMACTIONBODY", 5},
  };
  for (const auto& [name, kind] : dim_bodies) {
    t::Framed f(t::object_writer(DwgVersion::AC1032));
    const auto result = t::read_assoc(f, name, DwgVersion::AC1032);
    ASSERT_TRUE(result && result->get_if<assoc::DimActionBody>()) << name;
    EXPECT_EQ(result->get_if<assoc::DimActionBody>()->body_kind, kind) << name;
  }
}

// --- Constraint-group nodes ----------------------------------------------------------------------

TEST(ConstraintNodes, HeaderStatusPositionFollowsTheVersion) {
  namespace t = assoc_readers_test;
  // The status byte moved between two layouts: up to AC1024 it follows the node's id, from AC1027
  // on it follows the link list. The rows include both sides of that border.
  struct Case {
    DwgVersion version;
    bool status_first;
  };
  for (const Case c : {Case{DwgVersion::AC1015, true}, Case{DwgVersion::AC1024, true},
                       Case{DwgVersion::AC1027, false}, Case{DwgVersion::AC1032, false}}) {
    SCOPED_TRACE(static_cast<int>(c.version));
    RecordWriter w = t::object_writer(c.version);
    // The fields are id 12, the status, a count of 2 and the links 100 and 200. A reader that
    // looks for the status in the wrong place takes bits of the count for it, so the id alone
    // would still be right while the status and the links would not.
    w.data().write_bit_long(12);
    if (c.status_first) w.data().write_raw_char(0x5A);
    w.data().write_bit_long(2);
    w.data().write_bit_long(100);
    w.data().write_bit_long(200);
    if (!c.status_first) w.data().write_raw_char(0x5A);
    t::Framed f(w);
    const dwg_class::ConstraintGroupNode node = dwg_class::read_constraint_node_header(f.record(), c.version);
    EXPECT_EQ(node.id, 12u);
    EXPECT_EQ(node.status, 0x5A);
    EXPECT_EQ(node.link_ids, (std::vector<uint32_t>{100, 200}));
    // The header read fills in only id, status and links. The class name and the body stay empty
    // here; in a constraint group they come from the class name table and from
    // read_constraint_node_data.
    EXPECT_TRUE(node.class_name.empty());
    EXPECT_TRUE(std::holds_alternative<cn::Unrecognized>(node.data));
    f.expect_used_up();
  }
}

TEST(ConstraintNodes, HeaderCountsAreBoundedByTheLimitAndTheRecord) {
  namespace t = assoc_readers_test;
  {
    RecordWriter w = t::object_writer(DwgVersion::AC1027);
    w.data().write_bit_long(1);
    // A negative link count is taken as an empty list, and reading goes on behind it: the status 3
    // that follows must still be found. Treating -5 as a huge unsigned count would swallow that
    // byte.
    w.data().write_bit_long(-5);
    w.data().write_raw_char(3);
    t::Framed f(w);
    const auto node = dwg_class::read_constraint_node_header(f.record(), DwgVersion::AC1027);
    EXPECT_TRUE(node.link_ids.empty());
    EXPECT_EQ(node.status, 3);
    f.expect_used_up();
  }
  {
    // 250000 claimed, three held: the list stops where the data part does.
    RecordWriter w = t::object_writer(DwgVersion::AC1027);
    w.data().write_bit_long(1);
    w.data().write_bit_long(250000);
    for (int i = 1; i <= 3; ++i) w.data().write_bit_long(i);
    t::Framed f(w);
    const auto node = dwg_class::read_constraint_node_header(f.record(), DwgVersion::AC1027);
    // The upper bound leaves room for one entry beyond the three written ones. What matters is
    // that the size follows the bits present and not the claimed 250,000. The ASSERT_GE below must
    // stay ahead of the access to index 2, which it keeps in range.
    EXPECT_LE(node.link_ids.size(), 4u);
    ASSERT_GE(node.link_ids.size(), 3u);
    EXPECT_EQ(node.link_ids[2], 3u);
  }
}

TEST(ConstraintNodes, EachBodyEndsOnItsLastFieldsBit) {
  namespace t = assoc_readers_test;
  // The kind is the index in ConstraintNodeData. Rows with the same name differ in an optional
  // part of the body, so the pair shows both that the part is read when present and that nothing
  // is read in its place when absent.
  struct Case {
    const char* name;
    std::size_t kind;
    std::function<void(RecordWriter&)> write;
  };
  // The body shared by the geometric constraints: a number and two flags. The ellipse kinds start
  // with it too, where the other constrained curves start with a geometry handle.
  const auto ids = [](RecordWriter& w) {
    w.data().write_bit_long(4);
    w.data().write_bit(true);
    w.data().write_bit(false);
  };
  // The start of the dimensional constraints: the same number and two flags, then two handles.
  // Each of these kinds adds one byte behind it, and the distance constraint may add a vector
  // after that.
  const auto dim_header = [](RecordWriter& w) {
    w.data().write_bit_long(4);
    w.data().write_bit(false);
    w.data().write_bit(true);
    w.handle(5, 0x31);
    w.handle(5, 0x32);
  };
  // Writes three consecutive coordinates, so vec(w, 1) stores (1, 2, 3) and vec(w, 4) stores (4,
  // 5, 6). Vectors with different starts can then be told apart when a failing row is examined.
  const auto vec = [](RecordWriter& w, double v) { w.data().write_3bd(v, v + 1, v + 2); };
  // The handle decides what follows for a point: with 0x50 the coordinates are stored, with 0 the
  // body ends after the number 9. The second ACCONSTRAINEDPOINT row covers the null handle.
  const auto geometry = [](RecordWriter& w, uint64_t h) {
    w.handle(5, h);
    w.data().write_bit_long(9);
  };
  // Upper, lower and mixed case names are all accepted. Index 8 serves both the plain line and the
  // two-point construction line, and index 1 serves the constraints that consist of nothing but
  // the number and the flags.
  const Case cases[] = {
      {"ACCONSTRAINEDPOINT", 7, [&](RecordWriter& w) { geometry(w, 0x50), vec(w, 1); }},
      {"ACCONSTRAINEDPOINT", 7, [&](RecordWriter& w) { geometry(w, 0); }},
      {"ACCONSTRAINEDIMPLICITPOINT", 6,
       [&](RecordWriter& w) {
         // The coordinates are present because the geometry handle is not null. The byte and the
         // two numbers follow in either case, as the implicit point with a null handle in the
         // one-by-one group layout shows.
         geometry(w, 0x50);
         vec(w, 1);
         w.data().write_raw_char(2);
         w.data().write_bit_long(3);
         w.data().write_bit_long(4);
       }},
      {"acconstrainedline", 8, [&](RecordWriter& w) { geometry(w, 0x50), vec(w, 1), vec(w, 2); }},
      {"ACCONSTRAINED2POINTSCONSTRUCTIONLINE", 8,
       [&](RecordWriter& w) { geometry(w, 1), vec(w, 1), vec(w, 2); }},
      {"ACCONSTRAINEDBOUNDEDLINE", 9,
       [&](RecordWriter& w) {
         // Starts like a plain line, with two vectors, then adds a bit and two more vectors.
         // Reading it as a plain line would give plausible values and leave the rest of the body
         // unread, which only the check of the used-up record reveals.
         geometry(w, 0x50), vec(w, 1), vec(w, 2);
         w.data().write_bit(true);
         vec(w, 3), vec(w, 4);
       }},
      {"ACCONSTRAINEDCIRCLE", 10,
       [&](RecordWriter& w) {
         // Three vectors and four doubles: 2.5, 3.5, 4.5 and 5.5. Four doubles hold for a body
         // read on its own, as here; a group whose nodes are named one by one stores a circle with
         // three.
         geometry(w, 0x50), vec(w, 1), vec(w, 2), vec(w, 3);
         for (int i = 0; i < 4; ++i) w.data().write_bit_double(2.5 + i);
       }},
      {"ACCONSTRAINEDARC", 11,
       [&](RecordWriter& w) {
         geometry(w, 0x50), vec(w, 1), vec(w, 2), vec(w, 3);
         for (int i = 0; i < 4; ++i) w.data().write_bit_double(2.5 + i);
         vec(w, 4), vec(w, 5);
       }},
      {"ACCONSTRAINEDELLIPSE", 12,
       [&](RecordWriter& w) {
         // An ellipse has no geometry handle. It starts with the number and flags, followed by two
         // vectors and a single double; the bounded form adds two vectors more.
         ids(w), vec(w, 1), vec(w, 2);
         w.data().write_bit_double(0.5);
       }},
      {"ACCONSTRAINEDBOUNDEDELLIPSE", 13,
       [&](RecordWriter& w) {
         ids(w), vec(w, 1), vec(w, 2);
         w.data().write_bit_double(0.5);
         vec(w, 3), vec(w, 4);
       }},
      {"ACPARALLELCONSTRAINT", 3, ids},
      {"AC3POINTANGLECONSTRAINT", 2, [&](RecordWriter& w) { dim_header(w), w.data().write_raw_char(1); }},
      {"ACRADIUSDIAMETERCONSTRAINT", 5, [&](RecordWriter& w) { dim_header(w), w.data().write_raw_char(1); }},
      {"ACDISTANCECONSTRAINT", 4,
       [&](RecordWriter& w) {
         // The byte announces the vector: 1 means that one follows, 0 that the body ends there, as
         // the next row has it. The same byte value of 1 in the angle and radius constraints
         // brings no vector.
         dim_header(w);
         w.data().write_raw_char(1);
         vec(w, 7);
       }},
      {"ACDISTANCECONSTRAINT", 4, [&](RecordWriter& w) { dim_header(w), w.data().write_raw_char(0); }},
      {"ACCOLINEARCONSTRAINT", 1, ids},
      {"ACEQUALHELPPARAMETERCONSTRAINT", 1, ids},
      {"AcPointCoincidenceConstraint", 1, ids},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordWriter w = t::object_writer(DwgVersion::AC1027);
    c.write(w);
    t::Framed f(w);
    const dwg_class::ConstraintNodeData data = dwg_class::read_constraint_node_data(f.record(), c.name);
    EXPECT_EQ(data.index(), c.kind);
    // This check is what pins down a body's length. A reader that skips a trailing field leaves
    // bits over, and one that expects a field too many runs past the data, though the kind would
    // be right in both cases.
    f.expect_used_up();
  }
}

TEST(ConstraintNodes, FieldsAndOptionalParts) {
  namespace t = assoc_readers_test;
  {
    // The values rise through the record so that each field has its own: the doubles are 10 to 13,
    // so values[3] is 13, and the second end vector is (17, 18, 19). A swapped or dropped field
    // shows as a wrong number.
    RecordWriter w = t::object_writer(DwgVersion::AC1018);
    w.handle(5, 0x50);
    w.data().write_bit_long(9);
    w.data().write_3bd(1, 2, 3);
    w.data().write_3bd(4, 5, 6);
    w.data().write_3bd(7, 8, 9);
    for (int i = 0; i < 4; ++i) w.data().write_bit_double(10.0 + i);
    w.data().write_3bd(14, 15, 16);
    w.data().write_3bd(17, 18, 19);
    t::Framed f(w);
    const auto data = dwg_class::read_constraint_node_data(f.record(), "ACCONSTRAINEDARC");
    const auto* arc = std::get_if<cn::ConstrainedArc>(&data);
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->geometry, 0x50u);
    EXPECT_EQ(arc->id, 9u);
    EXPECT_EQ(arc->vectors[2], (Vector3{7, 8, 9}));
    EXPECT_EQ(arc->values[3], 13.0);
    EXPECT_EQ(arc->end_vectors[1], (Vector3{17, 18, 19}));
  }
  {
    RecordWriter w = t::object_writer(DwgVersion::AC1018);
    // With a null geometry handle the coordinates are missing from the record. The point must then
    // be empty, not (0, 0, 0), because a point at the origin is a valid stored value.
    w.handle(5, 0);
    w.data().write_bit_long(9);
    t::Framed f(w);
    const auto data = dwg_class::read_constraint_node_data(f.record(), "ACCONSTRAINEDPOINT");
    ASSERT_TRUE(std::holds_alternative<cn::ConstrainedPoint>(data));
    EXPECT_FALSE(std::get<cn::ConstrainedPoint>(data).point.has_value());
  }
  {
    // The data stops right behind the two flags. The parallel constraint may carry one more
    // number, and its absence has to leave optional_id empty instead of zero.
    RecordWriter w = t::object_writer(DwgVersion::AC1018);
    w.data().write_bit_long(4);
    w.data().write_bit(true);
    w.data().write_bit(true);
    t::Framed f(w);
    const auto data = dwg_class::read_constraint_node_data(f.record(), "ACPARALLELCONSTRAINT");
    const auto* parallel = std::get_if<cn::ParallelConstraint>(&data);
    ASSERT_NE(parallel, nullptr);
    EXPECT_EQ(parallel->ids, (dwg_class::NodeIdFlags{4, true, true}));
    EXPECT_FALSE(parallel->optional_id.has_value());
  }
  // Case is ignored for these names but spaces are not trimmed, so "ACCONSTRAINEDLINE " is
  // unknown. An unknown name gives Unrecognized without touching the number that stands in the
  // record, since the length of an unknown body can't be determined.
  for (const char* name : {"", "ACCONSTRAINEDLINE ", "ACUNKNOWNCONSTRAINT"}) {
    SCOPED_TRACE(name);
    RecordWriter w = t::object_writer(DwgVersion::AC1018);
    w.data().write_bit_long(4);
    t::Framed f(w);
    const auto data = dwg_class::read_constraint_node_data(f.record(), name);
    EXPECT_TRUE(std::holds_alternative<cn::Unrecognized>(data));
    f.expect_untouched();
  }
}

// --- Dimension associativity and the sub-entity managers -----------------------------------------

// A point reference: snap type, one main handle, and (per snap type) the optional parts.
void write_point_ref(RecordWriter& w, uint8_t snap, bool more) {
  w.text("AcDbLine");
  w.data().write_raw_char(snap);
  // The snap type controls which parts follow. Type 0 has neither optional part, types 6 and 11
  // have both, and the other values used in the test (4 and 12) have only the first one.
  w.data().write_bit_long(1);
  w.handle(5, 0x60);
  // Two numbers, a text count and one text. The second number, 3, comes back as main_gs_marker;
  // for snap type 0 the part is missing and the marker is expected to stay 0.
  if (snap != 0) {
    w.data().write_bit_long(2);
    w.data().write_bit_long(3);
    w.data().write_bit_long(1);
    w.text("sub");
  }
  w.data().write_bit_double(0.25);
  w.data().write_3bd(1, 2, 3);
  // The second object of an intersection, stored behind the snap point and not next to the main
  // object. It repeats the shape of the first part: a handle list, two numbers of which the second
  // (5) is the marker, and a list of texts.
  if (snap == 6 || snap == 11) {
    w.data().write_bit_long(1);
    w.handle(5, 0x61);
    w.data().write_bit_long(4);
    w.data().write_bit_long(5);
    w.data().write_bit_long(1);
    w.text("int");
  }
  // The last bit of a reference says whether another one follows in the same slot. It is the only
  // thing that ends a chain, since no count is stored.
  w.data().write_bit(more);
}

// Writes the fields that precede the point references. The associativity number is a bit set: each
// of its four lowest bits says whether the slot with that position holds references, so callers
// must write one chain per set bit, lowest first.
void write_dim_assoc_start(RecordWriter& w, int32_t associativity) {
  w.data().write_bit_long(associativity);
  w.data().write_bit(true);
  w.data().write_raw_char(2);
  w.handle(5, 0x70);
}

// Each set bit has a chain of references, each saying whether another follows; no number of
// references cuts a chain (reading once stopped at six in the whole record).
TEST(DimAssoc, SlotsFollowTheAssociativityBits) {
  namespace t = assoc_readers_test;
  struct Ref {
    uint8_t snap;
    bool more = false;
  };
  struct Case {
    int32_t associativity;
    std::vector<Ref> refs;  // in slot order
    std::array<std::size_t, 4> sizes;
  };
  // Slot 0 gets seven references that announce a successor and an eighth that doesn't, hence a
  // size of 8. The loop then adds one closing reference for each of the slots 1 to 3, which makes
  // eleven references for associativity 15.
  std::vector<Ref> chained(7, Ref{0, true});
  chained.push_back({4, false});
  for (uint8_t snap : {6, 11, 12}) chained.push_back({snap, false});
  // The number is read as bits: 5 is 1 + 4 and fills the slots 0 and 2, 10 is 2 + 8 and fills 1
  // and 3. 16 sets a bit beyond the four slots, so no reference may be read for it.
  const Case cases[] = {
      {0, {}, {0, 0, 0, 0}},         {16, {}, {0, 0, 0, 0}},
      {5, {{0}, {6}}, {1, 0, 1, 0}}, {10, {{11}, {12}}, {0, 1, 0, 1}},
      {15, chained, {8, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.associativity);
    for (DwgVersion version : {DwgVersion::AC1018, DwgVersion::AC1032}) {
      RecordWriter w = t::object_writer(version);
      t::write_dim_assoc_start(w, c.associativity);
      for (const Ref& ref : c.refs) t::write_point_ref(w, ref.snap, ref.more);
      t::Framed f(w);
      const auto result = t::read_assoc(f, "ACDBDIMASSOC", version);
      ASSERT_TRUE(result && result->get_if<assoc::DimAssoc>());
      const dwg_class::DimAssocRecord& r = result->get_if<assoc::DimAssoc>()->record;
      EXPECT_EQ(r.dimension, 0x70u);
      EXPECT_TRUE(r.trans_space);
      EXPECT_EQ(r.rotated_type, 2);
      for (std::size_t s = 0; s < 4; ++s) EXPECT_EQ(r.point_refs[s].size(), c.sizes[s]) << s;
      f.expect_used_up();
      // Counts through the written references as one flat list. This matches the nested loops
      // because the references were written slot by slot and in chain order within a slot.
      std::size_t i = 0;
      for (const auto& slot : r.point_refs) {
        for (const dwg_class::DimAssocPointRef& ref : slot) {
          ASSERT_LT(i, c.refs.size());
          const uint8_t snap = c.refs[i].snap;
          // The index moves on inside this check, so the snap type has to be fetched from the same
          // entry beforehand. All checks below use that copy, not c.refs[i], which already names
          // the next reference.
          EXPECT_EQ(ref.has_last_point_ref, c.refs[i++].more);
          EXPECT_EQ(ref.osnap_type, snap);
          EXPECT_EQ(ref.class_name, "AcDbLine");
          EXPECT_EQ(ref.main_objects, std::vector<Handle>{0x60});
          EXPECT_EQ(ref.main_object_texts.size(), snap != 0 ? 1u : 0u);
          EXPECT_EQ(ref.main_gs_marker, snap != 0 ? 3 : 0);
          const bool intersection = snap == 6 || snap == 11;
          EXPECT_EQ(ref.intersection_objects.size(), intersection ? 1u : 0u);
          EXPECT_EQ(ref.intersection_gs_marker, intersection ? 5 : 0);
          EXPECT_EQ(ref.osnap_point, (Vector3{1, 2, 3}));
        }
      }
    }
  }
}

TEST(PersSubentManager, SecondListOnlyWhileDataBitsLast) {
  namespace t = assoc_readers_test;
  // An empty second_count means that the record ends after the first list, without even a count of
  // zero. This is a different case from a second list that is present and empty.
  struct Case {
    int32_t first_count;
    std::optional<int32_t> second_count;
    std::size_t first_size;
    std::size_t second_size;
  };
  // A first count of -3 stands for an empty list, and the second list behind it must still be
  // found. The row with 0 checks the same for a plain empty list.
  const Case cases[] = {
      {2, std::nullopt, 2, 0},
      {0, 2, 0, 2},
      {-3, 1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first_count);
    RecordWriter w = t::object_writer(DwgVersion::AC1024);
    for (int i = 1; i <= 5; ++i) w.data().write_bit_long(i * 10);
    w.data().write_bit_long(c.first_count);
    // Writes nothing when the count is zero or negative, so the record then goes straight on to
    // the second count.
    for (int32_t i = 0; i < c.first_count; ++i) w.data().write_bit_long(100 + i);
    if (c.second_count) {
      w.data().write_bit_long(*c.second_count);
      for (int32_t i = 0; i < *c.second_count; ++i) w.data().write_bit_long(200 + i);
    }
    t::Framed f(w);
    const auto result = t::read_assoc(f, "PERSUBENTMGR", DwgVersion::AC1024);
    ASSERT_TRUE(result && result->get_if<assoc::PersSubentManager>());
    const dwg_class::PersSubentManagerRecord& r = result->get_if<assoc::PersSubentManager>()->record;
    EXPECT_EQ(r.header_values, (std::array<int32_t, 5>{10, 20, 30, 40, 50}));
    EXPECT_EQ(r.first_ids.size(), c.first_size);
    // In the first row the data ends behind the first list. The reader has to notice this before
    // it looks for a second count; the missing list comes back empty and the record still counts
    // as completely read.
    EXPECT_EQ(r.second_ids.size(), c.second_size);
    f.expect_used_up();
  }
}

// The values at the end carry no count. The reader takes numbers as long as at least two data bits
// remain, two being the size of the shortest coded BL, so the end of the data is what ends the
// list.
TEST(AssocPersSubentManager, TrailingValuesWhileTwoDataBitsLast) {
  namespace t = assoc_readers_test;
  for (int trailing : {0, 3}) {
    SCOPED_TRACE(trailing);
    RecordWriter w = t::object_writer(DwgVersion::AC1032);
    // Four numbers, then a counted list with the single value 77, then the number 5. Only what
    // stands behind that 5 belongs to the uncounted list.
    for (int i = 1; i <= 4; ++i) w.data().write_bit_long(i);
    w.data().write_bit_long(1);
    w.data().write_bit_long(77);
    w.data().write_bit_long(5);
    for (int i = 0; i < trailing; ++i) w.data().write_bit_long(300 + i);
    t::Framed f(w);
    const auto result = t::read_assoc(f, "ACDBASSOCPERSSUBENTMANAGER", DwgVersion::AC1032);
    ASSERT_TRUE(result && result->get_if<assoc::AssocPersSubentManager>());
    const auto* m = result->get_if<assoc::AssocPersSubentManager>();
    EXPECT_EQ(m->int_d, 4);
    EXPECT_EQ(m->ints, std::vector<int32_t>{77});
    EXPECT_EQ(m->int_e, 5);
    // The data part ends on a byte boundary; its padding (under two bits here or fewer than a BL
    // code's worth of zeros) may read as one more zero value.
    ASSERT_GE(m->trailing_ints.size(), static_cast<std::size_t>(trailing));
    // Up to four entries beyond the written ones are accepted, and only the written ones are
    // compared, so a test must not rely on the exact size of trailing_ints.
    EXPECT_LE(m->trailing_ints.size(), static_cast<std::size_t>(trailing) + 4);
    for (int i = 0; i < trailing; ++i) EXPECT_EQ(m->trailing_ints[static_cast<std::size_t>(i)], 300 + i);
    EXPECT_FALSE(m->flag);
  }
}

// --- Shared blocks -------------------------------------------------------------------------------

TEST(AssocTypedValue, TheCodeChoosesWhatIsRead) {
  namespace t = assoc_readers_test;
  // The kind serves twice: it selects what the test writes behind the code, and it is the variant
  // index expected after reading.
  struct Case {
    int16_t code;
    std::size_t value_kind;  // AssocValue index: 0 none, 1 text, 2 double, 3 BL, 4 BS, 5 RC, 6 handle
  };
  // Neighbouring codes need not share a type: 1070 is a BS but 1071 a BL, 320 is a handle but 330
  // has no value, and 1041 is a double but 1020 and 1050 have none. For kind 0 nothing is written
  // behind the code, so the reader must not consume anything for it.
  const Case cases[] = {
      {0, 0},   {-1, 6},  {5, 6},   {105, 6},  {320, 6},  {399, 6},  {1, 1},    {9, 1},    {101, 1},
      {305, 1}, {415, 1}, {435, 1}, {475, 1},  {999, 1},  {1005, 1}, {1070, 4}, {1071, 3}, {10, 0},
      {37, 0},  {120, 0}, {250, 0}, {1020, 0}, {1050, 0}, {38, 2},   {145, 2},  {465, 2},  {1041, 2},
      {70, 4},  {175, 4}, {275, 4}, {380, 4},  {405, 4},  {90, 3},   {425, 3},  {450, 3},  {280, 5},
      {289, 5}, {103, 0}, {104, 0}, {290, 0},  {330, 0},  {369, 0},  {1072, 0}, {5000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The two versions differ in where a value lies: AC1015 keeps texts among the data bits,
    // AC1032 in a text stream of their own. The code has to select the same type in both.
    for (DwgVersion version : {DwgVersion::AC1015, DwgVersion::AC1032}) {
      RecordWriter w = t::object_writer(version);
      w.data().write_bit_short(c.code);
      switch (c.value_kind) {
        case 1:
          w.text("value");
          break;
        case 2:
          w.data().write_bit_double(2.75);
          break;
        case 3:
          // 70000 does not fit into 16 bits, and the -300 used for a BS does not fit into a byte
          // and needs its sign. A value read with the wrong width or without its sign can't come
          // back equal.
          w.data().write_bit_long(70000);
          break;
        case 4:
          w.data().write_bit_short(-300);
          break;
        case 5:
          w.data().write_raw_char(0xAB);
          break;
        case 6:
          w.handle(5, 0x90);
          break;
        default:
          break;
      }
      t::Framed f(w);
      const dwg_class::AssocTypedValue value = dwg_class::read_assoc_typed_value(f.record());
      EXPECT_EQ(value.code, c.code);
      // This has to stop the test on a mismatch, because std::get below throws when the variant
      // holds another alternative.
      ASSERT_EQ(value.value.index(), c.value_kind);
      f.expect_used_up();
      switch (c.value_kind) {
        case 1:
          EXPECT_EQ(std::get<std::string>(value.value), "value");
          break;
        case 2:
          EXPECT_EQ(std::get<double>(value.value), 2.75);
          break;
        case 3:
          EXPECT_EQ(std::get<int32_t>(value.value), 70000);
          break;
        case 4:
          EXPECT_EQ(std::get<int16_t>(value.value), -300);
          break;
        case 5:
          EXPECT_EQ(std::get<uint8_t>(value.value), 0xAB);
          break;
        case 6:
          EXPECT_EQ(std::get<Handle>(value.value), 0x90u);
          break;
        default:
          break;
      }
    }
  }
}

TEST(AssocAction, VersionTwoAddsHandlesAndValueParameters) {
  namespace t = assoc_readers_test;
  // The action header's own version, while the drawing version stays AC1032. Everything up to the
  // flagged handles is the same for both values.
  for (int16_t version : {1, 2}) {
    SCOPED_TRACE(version);
    RecordWriter w = t::object_writer(DwgVersion::AC1032);
    w.data().write_bit_short(version);
    w.data().write_bit_long(7);
    w.handle(5, 0x21);
    w.handle(5, 0x22);
    w.data().write_bit_long(8);
    w.data().write_bit_long(9);
    // Two flagged handles, each a bit followed by its handle. The flags differ, true for 0x23 and
    // false for 0x24, so that flags paired with the wrong handle are noticed.
    w.data().write_bit_long(2);
    w.data().write_bit(true);
    w.handle(5, 0x23);
    w.data().write_bit(false);
    w.handle(5, 0x24);
    // What version 2 adds: a list with the handle 0x25, then one value parameter. The parameter
    // holds a single typed value of code 40, which makes it the double 1.5. The handle 0x26
    // belongs to that value and 0x27 to the parameter as a whole.
    if (version >= 2) {
      w.data().write_bit_short(0);
      w.data().write_bit_long(1);
      w.handle(5, 0x25);
      w.data().write_bit_short(0);
      w.data().write_bit_long(1);
      w.data().write_bit_long(3);
      w.text("Param");
      w.data().write_bit_long(4);
      w.data().write_bit_long(1);
      w.data().write_bit_short(40);
      w.data().write_bit_double(1.5);
      w.handle(5, 0x26);
      w.handle(5, 0x27);
    }
    t::Framed f(w);
    const auto result = t::read_assoc(f, "ACDBASSOCACTION", DwgVersion::AC1032);
    ASSERT_TRUE(result && result->get_if<assoc::Action>());
    const dwg_class::AssocActionHeader& h = result->get_if<assoc::Action>()->header;
    EXPECT_EQ(h.handle_b, 0x22u);
    EXPECT_EQ(h.int_c, 9);
    ASSERT_EQ(h.flagged_handles.size(), 2u);
    EXPECT_EQ(h.flagged_handles[0], (dwg_class::FlaggedHandle{true, 0x23}));
    EXPECT_EQ(h.flagged_handles[1], (dwg_class::FlaggedHandle{false, 0x24}));
    if (version >= 2) {
      EXPECT_EQ(h.handles, std::vector<Handle>{0x25});
      ASSERT_EQ(h.value_params.size(), 1u);
      const dwg_class::AssocValueParam& p = h.value_params[0];
      EXPECT_EQ(p.name, "Param");
      ASSERT_EQ(p.values.size(), 1u);
      EXPECT_EQ(p.values[0].value.code, 40);
      EXPECT_EQ(std::get<double>(p.values[0].value.value), 1.5);
      EXPECT_EQ(p.values[0].handle, 0x26u);
      EXPECT_EQ(p.handle, 0x27u);
    } else {
      // A version 1 header ends with the flagged handles. Both lists must stay empty, and the
      // check below shows that no bits were expected for them.
      EXPECT_TRUE(h.handles.empty() && h.value_params.empty());
    }
    f.expect_used_up();
  }
}

TEST(AssocDependency, NameAbsentWhenItsFlagIsClear) {
  namespace t = assoc_readers_test;
  for (bool has_name : {false, true}) {
    SCOPED_TRACE(has_name);
    RecordWriter w = t::object_writer(DwgVersion::AC1021);
    w.data().write_bit_short(2);
    w.data().write_bit_long(1);
    // The second flag is the only clear one. Reading the flags one position off would make flag_2
    // true.
    for (bool flag : {true, false, true, true}) w.data().write_bit(flag);
    w.data().write_bit_long(2);
    w.handle(5, 0x41);
    w.data().write_bit(has_name);
    // The name is written as an empty text on purpose: a stored empty name and a missing name are
    // different results, an optional holding "" against an empty optional. A reader that returned
    // a plain string could not keep them apart.
    if (has_name) w.text("");
    w.handle(5, 0x42);
    w.handle(5, 0x43);
    w.handle(5, 0x44);
    w.data().write_bit_long(3);
    // The geometric dependency's own fields.
    w.data().write_bit_short(6);
    // The first bit is flag_a, then the name, then flag_b. No numbers stand between this name and
    // the last bit, which is the shortest form of the geometric dependency's own part.
    w.data().write_bit(true);
    w.text("geom");
    w.data().write_bit(true);
    t::Framed f(w);
    const auto result = t::read_assoc(f, "ASSOCGEOMDEPENDENCY", DwgVersion::AC1021);
    ASSERT_TRUE(result && result->get_if<assoc::GeomDependency>());
    const auto* g = result->get_if<assoc::GeomDependency>();
    EXPECT_EQ(g->header.name, has_name ? std::optional<std::string>("") : std::nullopt);
    EXPECT_FALSE(g->header.flag_2);
    EXPECT_EQ(g->header.handle_d, 0x44u);
    EXPECT_EQ(g->header.int_c, 3);
    EXPECT_EQ(g->name, "geom");
    EXPECT_TRUE(g->flag_b);
    f.expect_used_up();
  }
}

// A geometry dependency names the persistent subentity it follows (by its class name before R2013,
// by a bit and a number from R2013 on), then stores the subentity's numbers up to its last bit: none
// for a single edge, three for a simple or ASM-based subentity (the values of the corpus).
TEST(AssocGeomDependency, TheSubentitysNumbersStandBeforeTheLastBit) {
  namespace t = assoc_readers_test;
  // The values are the numbers stored between the subentity's name, or what replaces it, and the
  // last bit. They are written without a count.
  struct Case {
    DwgVersion version;
    const char* name;  // written before R2013
    std::vector<int32_t> values;
    const char* why;
  };
  const Case cases[] = {
      {DwgVersion::AC1021, "AcDbAssocSingleEdgePersSubentId", {}, "a single edge has no numbers"},
      {DwgVersion::AC1021, "AcDbAssocSimplePersSubentId", {0, -1003, 3}, "a simple subentity has three"},
      {DwgVersion::AC1024, "AcDbAssocSimplePersSubentId", {0, -1003, 3}, "R2010 keeps the name"},
      {DwgVersion::AC1027, "", {0, 3, 3}, "from R2013 on a bit and a number stand for the name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RecordWriter w = t::object_writer(c.version);
    w.data().write_bit_short(2);
    w.data().write_bit_long(0);
    for (bool flag : {true, false, true, true}) w.data().write_bit(flag);
    w.data().write_bit_long(0x7FFFFFFF);
    w.handle(5, 0x37D);
    w.data().write_bit(false);  // no dependency name
    w.handle(5, 0);
    w.handle(5, 0);
    w.handle(3, 0);
    w.data().write_bit_long(1);
    w.data().write_bit_short(0);
    w.data().write_bit(true);
    // From AC1027 on a bit and a number (5, returned as int_a) take the place of the class name,
    // and the name of the result stays empty. In the older rows the name is returned and int_a
    // stays 0.
    const bool newer = c.version >= DwgVersion::AC1027;
    if (newer) {
      w.data().write_bit(false);
      w.data().write_bit_long(5);
    } else {
      w.text(c.name);
    }
    for (const int32_t v : c.values) w.data().write_bit_long(v);
    // The last bit is clear while the numbers start with a 0, which a BL codes as the bits 1 and
    // 0. Taking the first bit behind the name for flag_b would therefore give true, so the
    // expected false shows that the numbers were read first.
    w.data().write_bit(false);
    t::Framed f(w);
    const auto result = t::read_assoc(f, "ASSOCGEOMDEPENDENCY", c.version);
    ASSERT_TRUE(result && result->get_if<assoc::GeomDependency>());
    const auto* g = result->get_if<assoc::GeomDependency>();
    EXPECT_EQ(g->header.handle_a, 0x37Du);
    EXPECT_TRUE(g->flag_a);
    EXPECT_EQ(g->name, c.name);
    EXPECT_EQ(g->int_a, newer ? 5 : 0);
    EXPECT_EQ(g->subent_values, c.values);
    EXPECT_FALSE(g->flag_b) << "the last bit, not the first of the numbers";
    f.expect_used_up();
  }
}

TEST(AssocVariable, TrailingValueOnlyWhenTheDataHoldsIt) {
  namespace t = assoc_readers_test;
  // The two optional parts are independent of each other: text_e is announced by a flag in the
  // record, int_b by nothing but the data that is left. All four combinations are run.
  for (bool with_int_b : {false, true}) {
    for (bool has_text_e : {false, true}) {
      SCOPED_TRACE(testing::Message() << with_int_b << has_text_e);
      RecordWriter w = t::object_writer(DwgVersion::AC1024);
      t::write_action_header_v1(w);
      w.data().write_bit_long(5);
      for (const char* text : {"d1", "b", "c", "d"}) w.text(text);
      // The value is a typed one: the code 1 makes it a text, so the expression "=2" is kept as a
      // string and not turned into a number.
      w.data().write_bit_short(1);
      w.text("=2");
      w.data().write_bit(has_text_e);
      if (has_text_e) w.text("e");
      w.data().write_bit(true);
      // Has no flag of its own and is read only when the data goes on behind flag_b. The number
      // needs all four of its bytes, so a truncated read can't pass. When it is missing, int_b
      // must be 0.
      if (with_int_b) w.data().write_bit_long(0x12345678);
      t::Framed f(w);
      const auto result = t::read_assoc(f, "ASSOCVARIABLE", DwgVersion::AC1024);
      ASSERT_TRUE(result && result->get_if<assoc::Variable>());
      const auto* v = result->get_if<assoc::Variable>();
      EXPECT_EQ(v->name, "d1");
      EXPECT_EQ(v->text_d, "d");
      EXPECT_EQ(std::get<std::string>(v->value.value), "=2");
      EXPECT_EQ(v->has_text_e, has_text_e);
      EXPECT_EQ(v->text_e, has_text_e ? "e" : "");
      EXPECT_TRUE(v->flag_b);
      EXPECT_EQ(v->int_b, with_int_b ? 0x12345678 : 0);
      f.expect_used_up();
    }
  }
}

TEST(AssocParams, NamedHeaderAndParamBasedBodyFollowTheVersion) {
  namespace t = assoc_readers_test;
  for (DwgVersion version : {DwgVersion::AC1024, DwgVersion::AC1027, DwgVersion::AC1032}) {
    SCOPED_TRACE(static_cast<int>(version));
    // The border for both halves of this test. From AC1027 on the named header gains a number
    // before the name, while the param-based body vanishes from the record.
    const bool late = version >= DwgVersion::AC1027;
    RecordWriter w = t::object_writer(version);
    w.data().write_bit_short(0);
    if (late) w.data().write_bit_long(11);
    w.text("P");
    t::Framed f(w);
    const auto result = t::read_assoc(f, "ASSOCACTIONPARAM", version);
    ASSERT_TRUE(result && result->get_if<assoc::ActionParam>());
    EXPECT_EQ(result->get_if<assoc::ActionParam>()->param.int_a, late ? 11 : 0);
    EXPECT_EQ(result->get_if<assoc::ActionParam>()->param.name, "P");
    f.expect_used_up();

    // The body is read by its own function from a second record, without an action around it. In
    // the older layout it has a list with one handle, 0x51, more numbers of which the last is
    // int_d, and a closing handle.
    RecordWriter body = t::object_writer(version);
    if (!late) {
      body.data().write_bit_long(1);
      body.data().write_bit_long(2);
      body.data().write_bit_long(1);
      body.handle(5, 0x51);
      body.data().write_bit_long(3);
      body.data().write_bit_long(0);
      body.data().write_bit_long(4);
      body.handle(5, 0x52);
    }
    t::Framed fb(body);
    const dwg_class::AssocParamBasedBody b = dwg_class::read_assoc_param_based_body(fb.record(), version);
    if (late) {
      // From AC1027 on the call gives a default body and leaves the record alone. Readers of other
      // records can thus call it in any version, and the fields behind it are found in place.
      EXPECT_EQ(b, dwg_class::AssocParamBasedBody{});
      fb.expect_untouched();
    } else {
      EXPECT_EQ(b.handles, std::vector<Handle>{0x51});
      EXPECT_EQ(b.int_d, 4);
      EXPECT_EQ(b.handle, 0x52u);
      fb.expect_used_up();
    }
  }
}

TEST(AssocParams, KindsEndOnTheirLastFieldsBit) {
  namespace t = assoc_readers_test;
  // The part shared by the parameters that refer to one object. The number before the name is
  // written only from AC1027 on, taken from the writer's version, so a row that switches to an
  // older writer must do so before calling this.
  const auto ref_header = [](RecordWriter& w) {
    w.data().write_bit_short(0);
    if (w.version() >= DwgVersion::AC1027) w.data().write_bit_long(1);
    w.text("N");
    w.data().write_bit_long(2);
    w.handle(5, 0x81);
    w.data().write_bit_long(3);
  };
  // Writes the number before the name without looking at the version, so it fits only rows of
  // AC1027 or later. A list with one handle, 0x82, follows the name.
  const auto compound = [](RecordWriter& w, bool reference, int32_t ref_count) {
    w.data().write_bit_short(0);
    w.data().write_bit_long(1);
    w.text("C");
    w.data().write_bit_short(4);
    w.data().write_bit_short(5);
    w.data().write_bit_long(1);
    w.handle(5, 0x82);
    // The reference part is not announced in the record; the parameter's kind decides whether it
    // exists. The plain compound parameter lacks it, while the point reference kinds have it.
    if (reference) {
      w.data().write_bit_short(6);
      w.data().write_bit_long(ref_count);
      w.handle(5, 0x83);
      // A zero number ends the reference after its first handle, and handle_b then stays null. Any
      // other value is followed by one group of handle, number and handle: the row that passes 2
      // writes one group, not two.
      if (ref_count != 0) {
        w.handle(5, 0x84);
        w.data().write_bit_long(7);
        w.handle(5, 0x85);
      }
    }
  };
  struct Case {
    const char* name;
    std::function<void(RecordWriter&)> write;
    std::function<void(const AssocObjectRecord&)> check;
  };
  const Case cases[] = {
      {"ASSOCOBJECTACTIONPARAM", ref_header,
       [](const AssocObjectRecord& r) {
         EXPECT_EQ(r.get_if<assoc::ObjectActionParam>()->param.handle, 0x81u);
       }},
      {"ASSOCCOMPOUNDACTIONPARAM", [&](RecordWriter& w) { compound(w, false, 0); },
       [](const AssocObjectRecord& r) {
         // The missing reference must show as an empty optional. The point reference row below has
         // a reference whose number is 0, which is present but has only its first handle.
         EXPECT_FALSE(r.get_if<assoc::CompoundActionParam>()->param.reference.has_value());
       }},
      {"ASSOCPOINTREFACTIONPARAM", [&](RecordWriter& w) { compound(w, true, 0); },
       [](const AssocObjectRecord& r) {
         const auto& ref = r.get_if<assoc::PointRefActionParam>()->param.reference;
         ASSERT_TRUE(ref.has_value());
         EXPECT_EQ(ref->handle_a, 0x83u);
         EXPECT_EQ(ref->handle_b, 0u);
       }},
      {"ASSOCOSNAPPOINTREFACTIONPARAM",
       [&](RecordWriter& w) {
         // The kind's own fields stand behind the whole reference part: a BS, a byte and a double.
         // An error in the length of the reference would shift them, so their values check it too.
         compound(w, true, 2);
         w.data().write_bit_short(8);
         w.data().write_raw_char(9);
         w.data().write_bit_double(0.5);
       },
       [](const AssocObjectRecord& r) {
         const auto* p = r.get_if<assoc::OsnapPointRefActionParam>();
         EXPECT_EQ(p->param.reference->handle_c, 0x85u);
         EXPECT_EQ(p->value_byte, 9);
         EXPECT_EQ(p->value_double, 0.5);
       }},
      {"ASSOCPATHACTIONPARAM", [&](RecordWriter& w) { compound(w, false, 0), w.data().write_bit_long(12); },
       [](const AssocObjectRecord& r) { EXPECT_EQ(r.get_if<assoc::PathActionParam>()->value_int, 12); }},
      {"ASSOCEDGEACTIONPARAM",
       [&](RecordWriter& w) {
         ref_header(w);
         w.handle(5, 0x86);
         w.data().write_bit(true);
         w.data().write_bit_long(27);
       },
       [](const AssocObjectRecord& r) {
         EXPECT_EQ(r.get_if<assoc::EdgeActionParam>()->edge_handle, 0x86u);
         // The curve kind is derived and not the stored number: the 27 written as the last field
         // has to come back as 6.
         EXPECT_EQ(r.get_if<assoc::EdgeActionParam>()->curve_kind, 6);
       }},
      {"ASSOCFACEACTIONPARAM", [&](RecordWriter& w) { ref_header(w), w.data().write_bit_long(13); },
       [](const AssocObjectRecord& r) { EXPECT_EQ(r.get_if<assoc::FaceActionParam>()->value_int, 13); }},
      {"ASSOCVERTEXACTIONPARAM", [&](RecordWriter& w) { ref_header(w), w.data().write_3bd(1, 2, 3); },
       [](const AssocObjectRecord& r) {
         EXPECT_EQ(r.get_if<assoc::VertexActionParam>()->point, (Vector3{1, 2, 3}));
       }},
      // The modeler part is kept whole, as the modeler reader returns it: SAB data, the wireframe,
      // the handle entries of R2007 on, then the body's handle (modeler version 2). The row writes
      // an R2007 record.
      {"ASSOCASMBODYACTIONPARAM",
       [&](RecordWriter& w) {
         // Replaces the AC1032 writer passed in, so everything written later follows the AC1021
         // layout. The loop reads with w.version() and therefore picks up the change. This line
         // must stay ahead of ref_header, which looks at the version.
         w = t::object_writer(DwgVersion::AC1021);
         ref_header(w);
         w.data().write_bit(false);  // not empty
         w.data().write_bit(false);
         w.data().write_bit_short(2);
         w.data().write_raw_bytes(small_sab());
         write_modeler_wireframe(w);
         // The count of handle entries. The one entry has two numbers, 5 and 6, and the handle
         // 0x88; the body's handle 0x89 follows the list and doesn't belong to it.
         w.data().write_bit_long(1);  // one handle entry
         w.data().write_bit_long(5);
         w.data().write_bit_long(6);
         w.handle(5, 0x88);
         w.handle(5, 0x89);  // the body
       },
       [](const AssocObjectRecord& r) {
         const auto* p = r.get_if<assoc::AsmBodyActionParam>();
         EXPECT_EQ(p->body.format_version, 2);
         EXPECT_EQ(p->body.acis.sab_bytes, small_sab());
         expect_modeler_wireframe(p->body);
         ASSERT_EQ(p->body.handle_entries.size(), 1u);
         EXPECT_EQ(p->body.handle_entries[0].second_value, 6);
         EXPECT_EQ(p->body.handle_entries[0].handle, 0x88u);
         EXPECT_EQ(p->body_handle, 0x89u);
       }},
      // From R2013 the modeler part of a class object holds no ACIS data; its wireframe and its
      // tail are kept, and no body handle follows.
      {"ASSOCASMBODYACTIONPARAM",
       [&](RecordWriter& w) {
         ref_header(w);
         write_modeler_wireframe(w);
         write_modeler_tail(w);
       },
       [](const AssocObjectRecord& r) {
         const auto* p = r.get_if<assoc::AsmBodyActionParam>();
         // The record holds no bit for this: the flag is set by the layout of the version, as
         // nothing is written between the header and the wireframe. The body handle stays null for
         // the same reason.
         EXPECT_TRUE(p->body.acis_empty);
         expect_modeler_wireframe(p->body);
         EXPECT_EQ(p->body.tail.first_long, 11);
         EXPECT_EQ(p->body.tail.raw_value, 0x0807060504030201u);
         EXPECT_EQ(p->body.tail.second_long, 14);
         EXPECT_EQ(p->body_handle, 0u);
       }},
      {"ASSOCVIEWSTYLEACTIONPARAM", [&](RecordWriter& w) { ref_header(w), w.data().write_bit_short(14); },
       [](const AssocObjectRecord& r) {
         // The view parameters share variant index 27, and view_kind tells them apart; the view
         // style parameter is 3.
         EXPECT_EQ(r.get_if<assoc::ViewActionParam>()->view_kind, 3);
         EXPECT_EQ(r.get_if<assoc::ViewActionParam>()->value_short, 14);
       }},
      {"ASSOCVIEWREPHATCHMANAGER",
       [&](RecordWriter& w) {
         compound(w, false, 0);
         w.data().write_bit_short(15);
         w.data().write_bit_long(1);
         // This value needs five bytes, so an entry number cut down to 32 bits would lose its
         // leading 0x11.
         w.data().write_bit_long_long(0x1122334455);
         w.data().write_bit_long_long(2);
         w.data().write_bit_long(3);
         w.handle(5, 0x87);
       },
       [](const AssocObjectRecord& r) {
         const auto* m = r.get_if<assoc::ViewRepHatchManager>();
         ASSERT_EQ(m->hatch_entries.size(), 1u);
         EXPECT_EQ(m->hatch_entries[0].long_a, 0x1122334455u);
         EXPECT_EQ(m->hatch_entries[0].handle, 0x87u);
       }},
      {"ASSOCVIEWREPHATCHMANAGER",
       [&](RecordWriter& w) {
         // A hatch list with a count of zero ends the record. Nothing of an entry, not even its
         // handle, may be read after it.
         compound(w, false, 0);
         w.data().write_bit_short(15);
         w.data().write_bit_long(0);
       },
       [](const AssocObjectRecord& r) {
         EXPECT_TRUE(r.get_if<assoc::ViewRepHatchManager>()->hatch_entries.empty());
       }},
      {"ASSOCVIEWREPHATCHACTIONPARAM",
       [&](RecordWriter& w) {
         ref_header(w);
         w.data().write_bit_short(1);
         w.data().write_3bd(4, 5, 6);
         w.data().write_bit_long(2);
         w.data().write_bit_long(3);
       },
       [](const AssocObjectRecord& r) { EXPECT_EQ(r.get_if<assoc::ViewRepHatchActionParam>()->int_b, 3); }},
      {"ASSOCVIEWLABELACTIONPARAM",
       [&](RecordWriter& w) {
         ref_header(w);
         w.data().write_bit_short(1);
         w.data().write_bit_short(2);
         // The point consists of two raw doubles, without the short codes that a bit double has
         // for 0 and 1. The byte behind it is only right when all 128 bits were taken.
         w.data().write_2rd(0.5, 1.5);
         w.data().write_raw_char(4);
       },
       [](const AssocObjectRecord& r) {
         EXPECT_EQ(r.get_if<assoc::ViewLabelActionParam>()->point_2d.y, 1.5);
         EXPECT_EQ(r.get_if<assoc::ViewLabelActionParam>()->value_byte, 4);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordWriter w = t::object_writer(DwgVersion::AC1032);  // a row may start a writer of another version
    c.write(w);
    t::Framed f(w);
    // The version comes from the writer and not from the constant above, because a row may have
    // replaced the writer with one of another version.
    const auto result = t::read_assoc(f, c.name, w.version());
    ASSERT_TRUE(result.has_value());
    c.check(*result);
    f.expect_used_up();
  }
}

TEST(AssocBodies, SurfaceAndDimensionBodies) {
  namespace t = assoc_readers_test;
  const auto common = [](RecordWriter& w) {
    w.data().write_bit_long(1);  // int_a; the AC1032 param-based body reads nothing
    w.data().write_bit_long(2);
    w.handle(5, 0x91);
    w.data().write_bit(true);
    w.data().write_bit_long(3);
    w.data().write_bit(false);
    w.data().write_bit_short(4);
    w.data().write_bit_long(5);
  };
  struct Case {
    const char* name;
    std::function<void(RecordWriter&)> write;
    std::function<void(const assoc::SurfaceActionBody&)> check;
  };
  // The edge fillet body is the common part alone. The plane surface adds one number, int_e, and
  // the trim and fillet surfaces put their own extra fields behind that number.
  const Case cases[] = {
      {"ASSOCEDGEFILLETACTIONBODY", common, [](const assoc::SurfaceActionBody& b) { EXPECT_EQ(b.int_d, 5); }},
      {"ASSOCPLANESURFACEACTIONBODY", [&](RecordWriter& w) { common(w), w.data().write_bit_long(6); },
       [](const assoc::SurfaceActionBody& b) { EXPECT_EQ(b.int_e, 6); }},
      {"ASSOCTRIMSURFACEACTIONBODY",
       [&](RecordWriter& w) {
         common(w);
         w.data().write_bit_long(6);
         w.data().write_bit(true);
         w.data().write_bit(true);
         w.data().write_bit_double(0.75);
       },
       [](const assoc::SurfaceActionBody& b) {
         // Each surface kind fills only its own extra fields. The trim body has two flags and a
         // double, so extra_short_1, which the fillet body uses, has to stay 0.
         EXPECT_TRUE(b.extra_flag_1 && b.extra_flag_2);
         EXPECT_EQ(b.extra_double, 0.75);
         EXPECT_EQ(b.extra_short_1, 0);
       }},
      {"ASSOCFILLETSURFACEACTIONBODY",
       [&](RecordWriter& w) {
         common(w);
         w.data().write_bit_long(6);
         w.data().write_bit_short(7);
         for (double d : {1.0, 2.0, 3.0, 4.0}) w.data().write_raw_double(d);
       },
       [](const assoc::SurfaceActionBody& b) {
         EXPECT_EQ(b.extra_short_1, 7);
         // The four raw doubles are kept as two pairs, so the fourth one, 4.0, is element [1][1].
         // std::bit_cast turns the stored pattern back into a double without converting its value.
         EXPECT_EQ(std::bit_cast<double>(b.extra_raw_doubles[1][1]), 4.0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordWriter w = t::object_writer(DwgVersion::AC1032);
    c.write(w);
    t::Framed f(w);
    const auto result = t::read_assoc(f, c.name, DwgVersion::AC1032);
    ASSERT_TRUE(result && result->get_if<assoc::SurfaceActionBody>());
    c.check(*result->get_if<assoc::SurfaceActionBody>());
    f.expect_used_up();
  }

  // The dimension bodies: a BL and a param-based body up to R2010 (whose drawings keep the layout of
  // R2007), a BS, a BL and a handle from R2013 on; a BS int_b for the rotated and three-point bodies.
  for (DwgVersion version : {DwgVersion::AC1021, DwgVersion::AC1024, DwgVersion::AC1027}) {
    for (const char* name : {"ASSOCROTATEDDIMACTIONBODY", "ASSOCALIGNEDDIMACTIONBODY"}) {
      SCOPED_TRACE(testing::Message() << name << static_cast<int>(version));
      const bool rotated = std::string_view(name) == "ASSOCROTATEDDIMACTIONBODY";
      RecordWriter w = t::object_writer(version);
      // AC1021 and AC1024 share one layout and AC1027 starts the next. The versions of the loop
      // stand on both sides of the border.
      const bool older = version < DwgVersion::AC1027;
      if (older) {
        // The first number is int_a. The six zeros and the null handle after it are an empty
        // param-based body: six numbers, with no listed handles because the count among them is 0,
        // then its closing handle.
        w.data().write_bit_long(1);
        w.data().write_bit_long(0);
        w.data().write_bit_long(0);
        w.data().write_bit_long(0);
        w.data().write_bit_long(0);
        w.data().write_bit_long(0);
        w.data().write_bit_long(0);
        w.handle(5, 0);
      } else {
        // In the newer layout int_a is the second field, behind short_a, and handle_a follows it.
        // The param-based body takes no bits here.
        w.data().write_bit_short(2);
        w.data().write_bit_long(7);
        w.handle(5, 0xA1);
      }
      // The same value is stored as a BS for the rotated body and as a BL for the aligned one, but
      // ends up in one field. The -1 checks that the 16-bit form keeps its sign when widened.
      if (rotated) {
        w.data().write_bit_short(-1);
      } else {
        w.data().write_bit_long(-1);
      }
      w.handle(5, 0xA2);
      w.handle(5, 0xA3);
      t::Framed f(w);
      const auto result = t::read_assoc(f, name, version);
      ASSERT_TRUE(result && result->get_if<assoc::DimActionBody>());
      const auto* b = result->get_if<assoc::DimActionBody>();
      EXPECT_EQ(b->int_a, older ? 1 : 7);
      EXPECT_EQ(b->short_a, older ? 0 : 2);
      EXPECT_EQ(b->handle_a, older ? 0u : 0xA1u);
      EXPECT_EQ(b->int_b, -1);
      EXPECT_EQ(b->handle_c, 0xA3u);
      f.expect_used_up();
    }
  }
}

TEST(AssocBodies, ArrayItemsReadTheirOptionalParts) {
  namespace t = assoc_readers_test;
  RecordWriter w = t::object_writer(DwgVersion::AC1032);
  // The second number, 2, is the count of items; the items themselves stand behind the name.
  w.data().write_bit_long(1);
  w.data().write_bit_long(2);
  w.text("items");
  // The flags decide each item's optional parts on their own: 0x12 is 0x10 + 0x02, so the first
  // item has both a relative transform and a handle. The second has 0 and ends after its
  // transform.
  for (int32_t flags : {0x12, 0}) {
    for (int i = 0; i < 4; ++i) w.data().write_bit_long(i);
    w.data().write_bit_long(flags);
    // The transform is written as 0 to 15 and the relative one as 0 to -15, so the last elements,
    // 15.0 and -15.0, tell the two matrices apart.
    for (int i = 0; i < 16; ++i) w.data().write_bit_double(i);
    if (flags & 0x2) {
      for (int i = 0; i < 16; ++i) w.data().write_bit_double(-i);
    }
    if (flags & 0x10) w.handle(5, 0xB1);
  }
  // Three closing numbers, of which the last, 9, is int_d. They come out right only if the second
  // item read neither of its optional parts.
  for (int i = 7; i <= 9; ++i) w.data().write_bit_long(i);
  t::Framed f(w);
  const auto result = t::read_assoc(f, "ASSOCARRAYRECTANGULARPARAMETERS", DwgVersion::AC1032);
  ASSERT_TRUE(result && result->get_if<assoc::ArrayParameters>());
  const auto* p = result->get_if<assoc::ArrayParameters>();
  EXPECT_EQ(p->name, "items");
  ASSERT_EQ(p->items.size(), 2u);
  EXPECT_EQ(p->items[0].relative_transform.value()[15], -15.0);
  EXPECT_EQ(p->items[0].item_handle, std::optional<Handle>(0xB1));
  EXPECT_FALSE(p->items[1].relative_transform.has_value());
  EXPECT_FALSE(p->items[1].item_handle.has_value());
  EXPECT_EQ(p->items[1].transform[15], 15.0);
  EXPECT_EQ(p->int_d, 9);
  f.expect_used_up();
}

// --- Constraint groups ---------------------------------------------------------------------------

TEST(AssocConstraintGroup, NodesTakeTheirNamesIdsAndFlagsFromTheTables) {
  namespace t = assoc_readers_test;
  for (DwgVersion version : {DwgVersion::AC1024, DwgVersion::AC1032}) {
    SCOPED_TRACE(static_cast<int>(version));
    RecordWriter w = t::object_writer(version);
    t::write_action_header_v1(w);
    w.data().write_bit_long(1);
    w.data().write_bit(true);
    for (int i = 0; i < 3; ++i) w.data().write_3bd(i, i, i);
    w.handle(5, 0xC1);
    // The count of the group's own handles, zero here. It stands before the node count, so taking
    // it for the node count would end the group at once.
    w.data().write_bit_long(0);
    w.data().write_bit_long(4);  // node count
    // The first node, in place.
    w.data().write_bit_long(1);
    // The first node lies directly behind the node count: id 1, one link to 2, and its status as a
    // single bit. The other nodes store the status as a whole byte whose place depends on the
    // version; this one has the same form in both.
    w.data().write_bit_long(1);
    w.data().write_bit_long(2);
    w.data().write_bit(true);
    // Two class names.
    w.data().write_bit_long(2);
    w.text("AcConstrainedPoint");
    w.text("AcParallelConstraint");
    // Five entries stored: only node count - 1 = 3 are read.
    w.data().write_bit_long(5);
    // The table has one entry for each node after the first, so entry 0 belongs to nodes[1]. Name
    // indices count from 1: index 2 is AcParallelConstraint and index 1 is AcConstrainedPoint.
    const struct {
      bool flag;
      int32_t name_index;
      uint32_t id;
    } entries[] = {{true, 2, 21}, {false, 1, 22}, {true, 3, 23}};
    for (const auto& e : entries) {
      w.data().write_bit(e.flag);
      w.data().write_bit_long(e.name_index);
      w.data().write_bit_long(static_cast<int32_t>(e.id));
    }
    // Writes a node header without links, with the status on the side of the link count that the
    // version asks for. The bodies follow their headers directly.
    const auto header = [&](uint32_t id) {
      w.data().write_bit_long(static_cast<int32_t>(id));
      if (version <= DwgVersion::AC1024) w.data().write_raw_char(1);
      w.data().write_bit_long(0);
      if (version >= DwgVersion::AC1027) w.data().write_raw_char(1);
    };
    // A nonzero id in the header wins over the table: the node keeps 5 although its entry says 21.
    // The two headers with id 0 take 22 and 23 from their entries.
    header(5);  // keeps 5
    w.data().write_bit_long(40);
    w.data().write_bit(false);
    w.data().write_bit(true);
    header(0);  // takes its entry's id
    w.handle(5, 0xC2);
    w.data().write_bit_long(41);
    w.data().write_3bd(1, 2, 3);
    // Only two names exist, so index 3 has no text. The node is still kept, with its id and flag
    // from the table, but without a name no body can be read for it.
    header(0);  // name index 3 of 2: empty name, no body
    t::Framed f(w);
    const auto result = t::read_assoc(f, "ACDBASSOC2DCONSTRAINTGROUP", version);
    ASSERT_TRUE(result && result->get_if<assoc::ConstraintGroup>());
    const auto* g = result->get_if<assoc::ConstraintGroup>();
    EXPECT_EQ(g->handle_a, 0xC1u);
    EXPECT_EQ(g->node_count, 4u);
    EXPECT_EQ(g->class_names, (std::vector<Name>{"AcConstrainedPoint", "AcParallelConstraint"}));
    ASSERT_EQ(g->nodes.size(), 4u);
    EXPECT_EQ(g->nodes[0].link_ids, std::vector<uint32_t>{2});
    EXPECT_EQ(g->nodes[0].status, 1);
    EXPECT_TRUE(std::holds_alternative<cn::Unrecognized>(g->nodes[0].data));
    EXPECT_EQ(g->nodes[1].id, 5u);
    EXPECT_EQ(g->nodes[1].class_name, "AcParallelConstraint");
    EXPECT_TRUE(g->nodes[1].table_flag);
    EXPECT_EQ(std::get<cn::ParallelConstraint>(g->nodes[1].data).ids.id, 40u);
    EXPECT_EQ(g->nodes[2].id, 22u);
    EXPECT_EQ(g->nodes[2].class_name, "AcConstrainedPoint");
    EXPECT_EQ(std::get<cn::ConstrainedPoint>(g->nodes[2].data).point, (Vector3{1, 2, 3}));
    EXPECT_EQ(g->nodes[3].id, 23u);
    EXPECT_TRUE(g->nodes[3].class_name.empty());
    EXPECT_TRUE(std::holds_alternative<cn::Unrecognized>(g->nodes[3].data));
    f.expect_used_up();
  }
}

// The layout some drawings store: after the node count a second count, then per node its class
// name, header and body (a circle with three doubles). Read only when it ends on the data part's
// last bit; one bit more and the group's table layout applies. A record whose read's allowance
// keeps fewer nodes than it holds keeps them in this layout, and its read ends at the cut.
TEST(AssocConstraintGroup, NodesNamedOneByOneWhenTheRecordEndsWithThem) {
  namespace t = assoc_readers_test;
  for (DwgVersion version : {DwgVersion::AC1015, DwgVersion::AC1021, DwgVersion::AC1032}) {
    for (bool extra_bit : {false, true}) {
      SCOPED_TRACE(::testing::Message() << static_cast<int>(version) << (extra_bit ? " extra bit" : ""));
      RecordWriter w = t::object_writer(version);
      t::write_action_header_v1(w);
      w.data().write_bit_long(2);
      w.data().write_bit(false);
      for (int i = 0; i < 3; ++i) w.data().write_3bd(i, 0, 0);
      w.handle(5, 0);
      w.data().write_bit_long(1);
      w.handle(5, 0xC5);
      w.data().write_bit_long(3);  // node count
      // The repeated count is the mark of this layout, but it isn't enough to choose it: in the
      // table layout the first node's id stands in the same place and could have the same value.
      w.data().write_bit_long(3);  // and again
      // The same header as in the table layout, here with links. Each node's class name stands
      // before its header, so no table of names or entries is needed.
      const auto header = [&](uint32_t id, std::vector<int32_t> links) {
        w.data().write_bit_long(static_cast<int32_t>(id));
        if (version <= DwgVersion::AC1024) w.data().write_raw_char(1);
        w.data().write_bit_long(static_cast<int32_t>(links.size()));
        for (int32_t link : links) w.data().write_bit_long(link);
        if (version >= DwgVersion::AC1027) w.data().write_raw_char(1);
      };
      w.text("AcConstrainedCircle");
      header(1, {3});
      w.handle(5, 0xC4);
      w.data().write_bit_long(0);
      w.data().write_3bd(11.5, 16.25, 0);
      w.data().write_3bd(0, 0, 1);
      w.data().write_3bd(1, 0, 0);
      // Only three doubles are stored for a circle in this layout. They fill the first three
      // values, and the fourth is expected to be 0.0.
      for (double d : {2.5, 0.0, 6.25}) w.data().write_bit_double(d);
      w.text("AcConstrainedImplicitPoint");
      header(2, {3, 9});
      // The null geometry handle means that no coordinates are stored. The byte 3 thus stands
      // right behind the number 0, followed by -1 and by the 1 that becomes second_value.
      w.handle(5, 0);
      w.data().write_bit_long(0);
      w.data().write_raw_char(3);
      w.data().write_bit_long(-1);
      w.data().write_bit_long(1);
      w.text("AcCenterPointConstraint");
      header(3, {2, 1});
      w.data().write_bit_long(0);
      w.data().write_bit(true);
      w.data().write_bit(true);
      // One more bit is enough to rule this layout out, since its read would no longer end on the
      // last data bit. The record is then read again as the table layout.
      if (extra_bit) w.data().write_bit(false);
      t::Framed f(w);
      const auto result = t::read_assoc(f, "ACDBASSOC2DCONSTRAINTGROUP", version);
      ASSERT_TRUE(result && result->get_if<assoc::ConstraintGroup>());
      const auto* g = result->get_if<assoc::ConstraintGroup>();
      EXPECT_EQ(g->node_count, 3u);
      if (extra_bit) {
        ASSERT_FALSE(g->nodes.empty());
        EXPECT_TRUE(g->nodes[0].class_name.empty()) << "the table layout's first node, read in place";
        // The record was not written in the table layout, so what the reader makes of it behind
        // the first node has no fixed result. Only the choice of the layout is checked.
        continue;
      }
      EXPECT_TRUE(g->class_names.empty());
      ASSERT_EQ(g->nodes.size(), 3u);
      EXPECT_EQ(g->nodes[0].class_name, "AcConstrainedCircle");
      EXPECT_EQ(g->nodes[0].link_ids, std::vector<uint32_t>{3});
      const auto& circle = std::get<cn::ConstrainedCircle>(g->nodes[0].data);
      EXPECT_EQ(circle.geometry, 0xC4u);
      EXPECT_EQ(circle.vectors[0], (Vector3{11.5, 16.25, 0}));
      EXPECT_EQ(circle.values, (std::array<double, 4>{2.5, 0.0, 6.25, 0.0}));
      EXPECT_EQ(g->nodes[1].id, 2u);
      EXPECT_EQ(g->nodes[1].status, 1);
      EXPECT_EQ(std::get<cn::ConstrainedImplicitPoint>(g->nodes[1].data).kind, 3);
      EXPECT_EQ(std::get<cn::ConstrainedImplicitPoint>(g->nodes[1].data).second_value, 1u);
      EXPECT_EQ(g->nodes[2].link_ids, (std::vector<uint32_t>{2, 1}));
      EXPECT_TRUE(std::get<cn::GeometricConstraint>(g->nodes[2].data).ids.flag_b);
      f.expect_used_up();

      // Held to an allowance that keeps the first node alone, the record is read in the same
      // layout up to the cut, where its read ends.
      t::Framed small(w);
      // The handle, a link and a node, each kept in the record and in the document.
      ReadAllowance allowance(kListElementCopies * (8 + 4 + sizeof(dwg_class::ConstraintGroupNode)));
      // The ledger points to the allowance and the record to the ledger, so both have to live
      // until the read below is done.
      AllowanceLedger ledger(&allowance);
      small.record().ledger = &ledger;
      const auto cut = t::read_assoc(small, "ACDBASSOC2DCONSTRAINTGROUP", version);
      ASSERT_TRUE(cut && cut->get_if<assoc::ConstraintGroup>());
      const auto* kept = cut->get_if<assoc::ConstraintGroup>();
      ASSERT_EQ(kept->nodes.size(), 1u);
      EXPECT_EQ(kept->nodes[0].class_name, "AcConstrainedCircle");
      // A read cut by its allowance and a record that ends too early are reported differently: the
      // cut sets lists_cut and cut_at, while no stream may count as overrun, since the data was
      // all there.
      EXPECT_TRUE(small.record().lists_cut());
      EXPECT_TRUE(small.record().cut_at.has_value());
      EXPECT_TRUE(small.record().overrun_streams().empty());
    }
  }
}

// Every entry of the table names the one class name of 32,767 bytes: the nodes share its text, so
// that the group holds it once and not once per node (3,000 nodes of about three bytes each would
// otherwise hold 98 MB).
TEST(AssocConstraintGroup, NodesShareTheClassNameTheyName) {
  namespace t = assoc_readers_test;
  constexpr int kEntries = 3000;
  RecordWriter w = t::object_writer(DwgVersion::AC1015);
  t::write_action_header_v1(w);
  w.data().write_bit_long(0);
  w.data().write_bit(false);
  for (int i = 0; i < 3; ++i) w.data().write_3bd(0, 0, 0);
  w.handle(5, 0);
  w.data().write_bit_long(0);
  // One more than the number of table entries, because the first node stands outside the table.
  w.data().write_bit_long(kEntries + 1);  // node count
  w.data().write_bit_long(1);             // the first node: id, no links, status
  w.data().write_bit_long(0);
  w.data().write_bit(false);
  w.data().write_bit_long(1);
  // 32,767 is the largest length a signed 16-bit number can hold. The name is no known constraint,
  // so no body follows the node headers written below.
  w.text(std::string(32767, 'N'));
  w.data().write_bit_long(kEntries);
  for (int i = 0; i < kEntries; ++i) {
    w.data().write_bit(false);
    w.data().write_bit_long(1);  // the first class name
    // The ids start at 2: the entry with i = 0 belongs to nodes[1], which gives each node an id
    // one above its position. The last loop relies on this.
    w.data().write_bit_long(i + 2);
  }
  for (int i = 0; i < kEntries; ++i) {
    w.data().write_bit_long(0);  // id 0: the entry's
    // In AC1015 the status byte stands between the id and the link count, so this order belongs to
    // the version chosen above.
    w.data().write_raw_char(0);
    w.data().write_bit_long(0);
  }
  t::Framed f(w);
  const auto result = t::read_assoc(f, "ASSOC2DCONSTRAINTGROUP", DwgVersion::AC1015);
  ASSERT_TRUE(result && result->get_if<assoc::ConstraintGroup>());
  const auto* g = result->get_if<assoc::ConstraintGroup>();
  ASSERT_EQ(g->class_names.size(), 1u);
  ASSERT_EQ(g->class_names[0].size(), 32767u);
  ASSERT_EQ(g->nodes.size(), static_cast<std::size_t>(kEntries + 1));
  for (std::size_t i = 1; i < g->nodes.size(); ++i) {
    // Compares addresses and not contents: equal text would also be found in separate copies,
    // while an equal pointer shows that the node uses the very text held by class_names.
    ASSERT_EQ(g->nodes[i].class_name.data(), g->class_names[0].data()) << "node " << i;
    ASSERT_EQ(g->nodes[i].id, i + 1);
  }
  f.expect_used_up();
}

TEST(AssocConstraintGroup, NodeCountZeroOrOneEndsEarly) {
  namespace t = assoc_readers_test;
  // With 0 the record ends at the node count and no first node may be expected. With 1 the first
  // node and both tables' counts are still stored.
  for (int32_t node_count : {0, 1}) {
    SCOPED_TRACE(node_count);
    RecordWriter w = t::object_writer(DwgVersion::AC1032);
    t::write_action_header_v1(w);
    w.data().write_bit_long(1);
    w.data().write_bit(false);
    for (int i = 0; i < 3; ++i) w.data().write_3bd(0, 0, 0);
    w.handle(5, 0xC1);
    w.data().write_bit_long(0);
    w.data().write_bit_long(node_count);
    if (node_count == 1) {
      w.data().write_bit_long(1);
      w.data().write_bit_long(0);
      w.data().write_bit(false);
      // No class names. The entry count after it claims 3, but the number of entries read is the
      // node count minus one, here 0, so none are written.
      w.data().write_bit_long(0);
      w.data().write_bit_long(3);  // entries stored, none read
    }
    t::Framed f(w);
    const auto result = t::read_assoc(f, "ASSOC2DCONSTRAINTGROUP", DwgVersion::AC1032);
    ASSERT_TRUE(result && result->get_if<assoc::ConstraintGroup>());
    EXPECT_EQ(result->get_if<assoc::ConstraintGroup>()->nodes.size(), static_cast<std::size_t>(node_count));
    f.expect_used_up();
  }
}

// --- Damaged records -----------------------------------------------------------------------------

TEST(AssocDamagedRecords, ClaimedCountsStayWithinTheRecord) {
  namespace t = assoc_readers_test;
  // Each row stops soon after a large count, so the list it announces is mostly or wholly missing.
  // None of these records may be refused, and none may make the reader build a list of the claimed
  // size.
  struct Case {
    const char* name;
    std::function<void(RecordWriter&)> write;
  };
  const Case cases[] = {
      // An action of version 2: 100,000 value parameters, each of 100,000 typed values.
      {"ASSOCACTION",
       [](RecordWriter& w) {
         w.data().write_bit_short(2);
         for (int i = 0; i < 5; ++i) w.data().write_bit_long(0);
         w.data().write_bit_long(100000);
         w.data().write_bit_short(0);
         w.data().write_bit_long(100000);
         w.data().write_bit_short(0);
         w.data().write_bit_long(100000);
         w.data().write_bit_long(0);
         w.text("p");
         w.data().write_bit_long(0);
         w.data().write_bit_long(100000);
       }},
      // A constraint group of 100,000 nodes, names and entries.
      {"ASSOC2DCONSTRAINTGROUP",
       [](RecordWriter& w) {
         t::write_action_header_v1(w);
         w.data().write_bit_long(0);
         w.data().write_bit(false);
         w.data().write_bit_long(100000);
         w.data().write_bit_long(100000);
         w.data().write_bit_long(1);
         w.data().write_bit_long(100000);
         w.data().write_bit(false);
         w.data().write_bit_long(100000);
         w.data().write_bit_long(100000);
       }},
      {"DIMASSOC",
       [](RecordWriter& w) {
         // Claims all four slots, yet the record ends within the first reference, at the count of
         // its main objects. The slots that can't be read any more must not add references without
         // end.
         w.data().write_bit_long(15);
         w.data().write_bit(false);
         w.data().write_raw_char(0);
         w.text("x");
         w.data().write_raw_char(6);
         w.data().write_bit_long(100000);
       }},
      {"ASSOCARRAYPOLARPARAMETERS",
       [](RecordWriter& w) {
         w.data().write_bit_long(0);
         w.data().write_bit_long(100000);
       }},
      {"ASSOCARRAYMODIFYACTIONBODY",
       [](RecordWriter& w) {
         w.data().write_bit_long(0);
         for (int i = 0; i < 17; ++i) w.data().write_bit_double(0);
         w.data().write_bit_short(0);
         w.data().write_bit_long(100000);
       }},
      {"PERSUBENTMGR",
       [](RecordWriter& w) {
         // The header values are present, so the reader reaches the count of the first list, which
         // is the last thing stored.
         for (int i = 0; i < 5; ++i) w.data().write_bit_long(0);
         w.data().write_bit_long(100000);
       }},
      // A network whose handle list, the last field of the record, claims 100,000 and holds one.
      {"ASSOCNETWORK",
       [](RecordWriter& w) {
         t::write_action_header_v1(w);
         w.data().write_bit_short(0);
         w.data().write_bit_long(0);
         w.data().write_bit_long(0);  // no flagged handles
         w.data().write_bit_long(100000);
         // The list really has one handle. It must be kept, and the missing 99,999 must not appear
         // as null handles, which the exact comparison below checks.
         w.handle(5, 0x77);
       }},
  };
  for (const Case& c : cases) {
    for (DwgVersion version : {DwgVersion::AC1018, DwgVersion::AC1032}) {
      SCOPED_TRACE(testing::Message() << c.name << " " << static_cast<int>(version));
      RecordWriter w = t::object_writer(version);
      c.write(w);
      t::Framed f(w);
      const auto result = t::read_assoc(f, c.name, version);
      // A record that ends early is still returned with what could be read. That it was short is
      // told by the overrun streams, not by an empty result.
      ASSERT_TRUE(result.has_value());
      // Every list of the record together holds no more entries than the record has bits.
      std::size_t entries = 0;
      // Adds up the lists of whichever kind was read, nested ones included. A limit on each list
      // alone would not do for the action, where 100,000 parameters could each hold a long list of
      // values.
      if (const auto* a = result->get_if<assoc::Action>()) {
        entries +=
            a->header.flagged_handles.size() + a->header.handles.size() + a->header.value_params.size();
        for (const auto& p : a->header.value_params) entries += p.values.size();
      } else if (const auto* g = result->get_if<assoc::ConstraintGroup>()) {
        entries += g->handles.size() + g->class_names.size() + g->nodes.size();
        for (const auto& n : g->nodes) entries += n.link_ids.size();
      } else if (const auto* d = result->get_if<assoc::DimAssoc>()) {
        for (const auto& slot : d->record.point_refs) {
          for (const auto& ref : slot) entries += ref.main_objects.size() + ref.main_object_texts.size();
        }
      } else if (const auto* p = result->get_if<assoc::ArrayParameters>()) {
        entries += p->items.size();
      } else if (const auto* m = result->get_if<assoc::ArrayModifyActionBody>()) {
        entries += m->modify_entries.size();
      } else if (const auto* s = result->get_if<assoc::PersSubentManager>()) {
        entries += s->record.first_ids.size() + s->record.second_ids.size();
      } else if (const auto* n = result->get_if<assoc::Network>()) {
        EXPECT_EQ(n->network_handles, std::vector<Handle>{0x77});
        entries += n->network_handles.size();
      }
      // A fixed bound well below the claimed 100,000. It holds for the sum of the lists, so many
      // small lists can't pass where one large list would fail.
      EXPECT_LT(entries, 1000u);
      // A claim past the record's end is noted, whether fields follow the list or it ends the record.
      EXPECT_FALSE(f.record().overrun_streams().empty()) << "the record says it ended early";
    }
  }
}

}  // namespace assoc_readers_test
}  // namespace korvidan
