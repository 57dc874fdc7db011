// The class-name route of object records with the class readers in place: for every name a reader
// accepts, that reader wins and its record is stored as the document object of its kind, with the
// record's common data; the readers after it never see the record.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "korvidan/io/dwg/dwg_document_builder/build_context.h"
#include "korvidan/tests/dwg/conversion_fixture.h"

namespace korvidan {
namespace class_route_chain_test {

using orvane::testing::ObjectCommonSpec;
using orvane::testing::RecordWriter;

// Object types from 500 up are defined by a drawing's class table, so a record of type 600 can
// only be identified through the names registered for that number. The same value also serves
// `convert` as the marker for "no separate type code".
constexpr uint16_t kClassNumber = 600;

// Writes only the common part of a record and hands the writer back, so a test can append the
// fields of its class behind it. The handle 0x200 has to match the one used in `convert` and
// `the_object`; the owner 0x30, reactor 0x31 and dictionary 0x32 are the values that
// `holds_expected` looks for afterwards.
RecordWriter object_record(DwgVersion version) {
  RecordWriter writer(version);
  ObjectCommonSpec spec;
  spec.handle = 0x200;
  spec.owner = 0x30;
  spec.reactors = {0x31};
  spec.xdictionary = 0x32;
  write_object_common(writer, spec);
  return writer;
}

// Runs one written record through `convert_record` and returns everything it produced. The names
// are registered under `kClassNumber` first, because the record itself carries just the number.
// Leaving `code` at its default sends the record by its class names; passing another value sends
// it by that type code.
RecordChunkOutput convert(const RecordWriter& writer, std::string_view dxf_name,
                          std::string_view program_name,
                          InternalTypeCode code = static_cast<InternalTypeCode>(kClassNumber)) {
  // The context, the output and the record all take the writer's version, so the bits are decoded
  // by the layout they were written in.
  DwgBuildContext context;
  context.version = writer.version();
  add_class_names(context, static_cast<int16_t>(kClassNumber), dxf_name, program_name);
  // Only a real type code gets an entry in the class table: with 139, as the field list test
  // passes, class 600 maps to 139, while the default of 600 adds nothing.
  if (code != static_cast<InternalTypeCode>(kClassNumber)) {
    context.class_codes.emplace(static_cast<int16_t>(kClassNumber), code);
  }
  conversion_fixture::OpenedRecord opened = conversion_fixture::open_written(writer, kClassNumber, 0x200);
  RecordChunkOutput out;
  out.version = writer.version();
  // `opened.record` is moved from here, so `opened` must not be used for its record after this
  // call.
  convert_record(opened.reader, 0x200, kClassNumber, code, std::move(opened.record), out, context, {}, false);
  return out;
}

// Finds the object stored under the handle that `object_record` wrote, or null when the conversion
// stored none. The pointer leads into `out`, so the output has to be kept in a named variable for
// as long as the object is used; passing the result of `convert` directly would leave it dangling.
const Object* the_object(const RecordChunkOutput& out) {
  const auto found = out.objects.find(0x200);
  return found == out.objects.end() ? nullptr : &found->second;
}

// The kinds of outcome a test can ask for. They are not one to one with document types:
// `DynamicBlock` and `SolidHistory` both end up in a `DynamicBlockObject`, and `holds_expected`
// separates them by the member that is filled.
enum class Expect : uint8_t { Assoc, Index, DynamicBlock, SolidHistory, Linestyle, Misc, Unknown };

// Checks the type of the stored object, that its class-specific record is present and, for the
// kinds that compare it, that the common data came through with the values from `object_record`.
bool holds_expected(const Object& object, Expect expect) {
  switch (expect) {
    // The one kind for which reactors and extension dictionary are compared as well as the owner;
    // all three are kept inside `dwg` here, not on the object itself.
    case Expect::Assoc: {
      const auto* o = object.get_if<AssociativeObject>();
      return o && o->dwg && o->dwg->owner == 0x30 && o->dwg->reactors == std::vector<Handle>{0x31} &&
             o->dwg->xdictionary == std::optional<Handle>(0x32);
    }
    case Expect::Index: {
      const auto* o = object.get_if<IndexObject>();
      return o && o->record && o->owner == 0x30;
    }
    // The other member must be empty too, otherwise a record taken by the solid-history reader
    // could pass for a dynamic block, and the reverse in the next case.
    case Expect::DynamicBlock: {
      const auto* o = object.get_if<DynamicBlockObject>();
      return o && o->dynamic_block && !o->solid_history && o->owner == 0x30;
    }
    case Expect::SolidHistory: {
      const auto* o = object.get_if<DynamicBlockObject>();
      return o && o->solid_history && !o->dynamic_block && o->owner == 0x30;
    }
    case Expect::Linestyle: {
      const auto* o = object.get_if<LinetypeComponent>();
      return o && o->linestyle && o->owner == 0x30;
    }
    // Only the presence of a record is checked for this kind, not its owner.
    case Expect::Misc: {
      const auto* o = object.get_if<ExtendedObject>();
      return o && o->record;
    }
    case Expect::Unknown:
      return object.get_if<UnknownObject>() != nullptr;
  }
  // Each enumerator returns inside the switch, so this is reached only by a value outside the
  // enumeration; it gives the function a result on that path as well.
  return false;
}

// The records hold common data and no class fields, so the outcome depends on the name and not on
// the values read. A reader added to the route that claims one of these names ahead of its present
// owner makes the matching entry fail.
TEST(ClassRouteChain, TheRightReaderWinsForEveryAcceptedName) {
  struct Family {
    Expect expect;
    std::vector<const char*> names;
  };
  // Entries in mixed or lower case, such as "AcDbAssocNetwork", "IdBuffer" and "acsh_box_class",
  // show that names match regardless of case. The `Unknown` names closely resemble accepted ones,
  // for example "BLOCKVISIBILITYPARAMETER" beside "BLOCKVISIBILITYGRIP", and must not be caught by
  // a loose match.
  const Family families[] = {
      {Expect::Assoc,
       {"ACDBASSOCDEPENDENCY",
        "ACDBASSOCVALUEDEPENDENCY",
        "ACDBASSOCGEOMDEPENDENCY",
        "ACDBASSOCPLANESURFACEACTIONBODY",
        "ACDBASSOCEXTENDSURFACEACTIONBODY",
        "ACDBASSOCEXTRUDEDSURFACEACTIONBODY",
        "ACDBASSOCLOFTEDSURFACEACTIONBODY",
        "ACDBASSOCNETWORKSURFACEACTIONBODY",
        "ACDBASSOCOFFSETSURFACEACTIONBODY",
        "ACDBASSOCREVOLVEDSURFACEACTIONBODY",
        "ACDBASSOCTRIMSURFACEACTIONBODY",
        "ACDBASSOCBLENDSURFACEACTIONBODY",
        "ACDBASSOCPATCHSURFACEACTIONBODY",
        "ACDBASSOCFILLETSURFACEACTIONBODY",
        "ACDBASSOCSWEPTSURFACEACTIONBODY",
        "ACDBASSOCEDGECHAMFERACTIONBODY",
        "ACDBASSOCEDGEFILLETACTIONBODY",
        "ACDBASSOCACTION",
        "ACDBASSOCNETWORK",
        "ACDBASSOCRESTOREENTITYSTATEACTIONBODY",
        "ACDBASSOCMLEADERACTIONBODY",
        "ACDBASSOCALIGNEDDIMACTIONBODY",
        "ACDBASSOCALIGNEDIMACTIONBODY",
        "ACDBASSOC3POINTANGULARDIMACTIONBODY",
        "ACDBASSOCORDINATEDIMACTIONBODY",
        "ACDBASSOCROTATEDDIMACTIONBODY",
        "ACDBASSOCPERSSUBENTMANAGER",
        "ACDBASSOCEDGEACTIONPARAM",
        "ACDBASSOC2DCONSTRAINTGROUP",
        "ACDBASSOCVARIABLE",
        "ACDBASSOCACTIONPARAM",
        "ACDBASSOCCOMPOUNDACTIONPARAM",
        "ACDBASSOCOSNAPPOINTREFACTIONPARAM",
        "ACDBASSOCPOINTREFACTIONPARAM",
        "ACDBASSOCOBJECTACTIONPARAM",
        "ACDBASSOCPATHACTIONPARAM",
        "ACDBASSOCDIMDEPENDENCYBODY",
        "ACDBASSOCFACEACTIONPARAM",
        "ACDBASSOCVERTEXACTIONPARAM",
        "ACDBASSOCASMBODYACTIONPARAM",
        "ACDBASSOCARRAYPATHPARAMETERS",
        "ACDBASSOCARRAYRECTANGULARPARAMETERS",
        "ACDBASSOCARRAYMODIFYPARAMETERS",
        "ACDBASSOCARRAYPOLARPARAMETERS",
        "ACDBASSOCARRAYACTIONBODY",
        "ACDBASSOCARRAYMODIFYACTIONBODY",
        "ACDBDIMASSOC",
        "DIMASSOC",
        "PERSUBENTMGR",
        "ACDBPERSSUBENTMANAGER",
        "ACDBASSOCVIEWREPACTIONBODY",
        "ACDBASSOCVIEWBORDERACTIONPARAM",
        "ACDBASSOCVIEWREPACTIONPARAM",
        "ACDBASSOCVIEWSYMBOLACTIONPARAM",
        "ACDBASSOCVIEWSTYLEACTIONPARAM",
        "ACDBASSOCVIEWREPHATCHMANAGER",
        "ACDBASSOCVIEWREPHATCHACTIONPARAM",
        "ACDBASSOCVIEWLABELACTIONPARAM",
        "AcDbAssocNetwork"}},
      {Expect::Index,
       {"INDEX", "IDBUFFER", "BREAKDATA", "ACDSRECORD", "ACDSSCHEMA", "LAYER_INDEX", "BREAKPOINTREF",
        "TABLEGEOMETRY", "LONG_TRANSACTION", "PARTIAL_VIEWING_FILTER", "IdBuffer"}},
      {Expect::DynamicBlock,
       {"BLOCKREPRESENTATION",
        "ACDB_BLOCKREPRESENTATION_DATA",
        "DYNAMICBLOCKPURGEPREVENTER",
        "ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION",
        "DYNAMICBLOCKPROXYNODE",
        "ACDB_DYNAMICBLOCKPROXYNODE",
        "BLOCKGRIPLOCATIONCOMPONENT",
        "BLOCKALIGNMENTGRIP",
        "BLOCKFLIPGRIP",
        "BLOCKLINEARGRIP",
        "BLOCKLOOKUPGRIP",
        "BLOCKPOLARGRIP",
        "BLOCKROTATIONGRIP",
        "BLOCKVISIBILITYGRIP",
        "BLOCKXYGRIP",
        "BLOCKPROPERTIESTABLEGRIP",
        "BLOCKALIGNMENTPARAMETER",
        "BLOCKBASEPOINTPARAMETER",
        "BLOCKFLIPPARAMETER",
        "BLOCKLINEARPARAMETER",
        "BLOCKLOOKUPPARAMETER",
        "BLOCKPOINTPARAMETER",
        "BLOCKPOLARPARAMETER",
        "BLOCKROTATIONPARAMETER",
        "BLOCKUSERPARAMETER",
        "BLOCKXYPARAMETER",
        "BLOCKANGULARCONSTRAINTPARAMETER",
        "BLOCKDIAMETRICCONSTRAINTPARAMETER",
        "BLOCKRADIALCONSTRAINTPARAMETER",
        "BLOCKALIGNEDCONSTRAINTPARAMETER",
        "BLOCKLINEARCONSTRAINTPARAMETER",
        "BLOCKHORIZONTALCONSTRAINTPARAMETER",
        "BLOCKVERTICALCONSTRAINTPARAMETER",
        "BLOCKPARAMDEPENDENCYBODY",
        "ACDBBLOCKPARAMDEPENDENCYBODY",
        "BLOCKMOVEACTION",
        "BLOCKFLIPACTION",
        "BLOCKROTATEACTION",
        "BLOCKSCALEACTION",
        "BLOCKARRAYACTION",
        "BLOCKLOOKUPACTION",
        "BLOCKSTRETCHACTION",
        "BLOCKPOLARSTRETCHACTION",
        "BLOCKPROPERTIESTABLE",
        "BLOCKANGULARCONSTRAINTPARAMETERENTITY",
        "EVALUATION_GRAPH",
        "ACAD_EVALUATION_GRAPH"}},
      {Expect::SolidHistory,
       {"ACSH_BOX_CLASS", "ACSH_WEDGE_CLASS", "ACSH_CYLINDER_CLASS", "ACSH_CONE_CLASS", "ACSH_SPHERE_CLASS",
        "ACSH_TORUS_CLASS", "ACSH_PYRAMID_CLASS", "ACSH_BOOLEAN_CLASS", "ACSH_FILLET_CLASS",
        "ACSH_CHAMFER_CLASS", "ACSH_EXTRUSION_CLASS", "ACSH_SWEEP_CLASS", "ACSH_REVOLVE_CLASS",
        "ACSH_LOFT_CLASS", "ACSH_BREP_CLASS", "ACSH_HISTORY_CLASS", "acsh_box_class"}},
      {Expect::Misc, {"SUN", "ACDBDETAILVIEWSTYLE"}},
      {Expect::Unknown, {"ASSOCACTIONBODY", "BLOCKVISIBILITYPARAMETER", "SPATIAL_INDEXES"}},
  };
  for (const Family& family : families) {
    for (const char* name : family.names) {
      SCOPED_TRACE(name);
      // The program name is left empty, so the DXF name alone has to select the reader. Qualifying
      // the call turns off argument-dependent lookup, so only the `convert` of this namespace is
      // considered.
      const RecordChunkOutput out =
          class_route_chain_test::convert(object_record(DwgVersion::AC1027), name, "");
      const Object* object = the_object(out);
      // A missing object ends the whole test, since the next line dereferences it; an object of
      // the wrong kind is only recorded, and the remaining names still run.
      ASSERT_NE(object, nullptr);
      EXPECT_TRUE(holds_expected(*object, family.expect)) << "object kind " << object->index();
    }
  }
}

// The stored DXF name is in upper case whatever the input's case, while the class name is the
// program name as given or, when that is empty, one derived from the DXF name.
TEST(ClassRouteChain, AssociativeObjectsKeepTheirNames) {
  const RecordChunkOutput given = convert(object_record(DwgVersion::AC1032), "acdbassocnetwork", "GivenName");
  const auto* with_program = the_object(given)->get_if<AssociativeObject>();
  ASSERT_TRUE(with_program && with_program->dwg);
  EXPECT_EQ(with_program->dwg->dxf_name, "ACDBASSOCNETWORK");
  EXPECT_EQ(with_program->dwg->class_name, "GivenName");
  EXPECT_EQ(with_program->dwg->version, DwgVersion::AC1032);
  EXPECT_NE(with_program->dwg->record.get_if<dwg_class::assoc::Network>(), nullptr);

  // With no program name to copy, the mixed-case "AcDbPersSubentManager" has to come from the
  // route's own mapping of the upper-case name.
  const RecordChunkOutput mapped = convert(object_record(DwgVersion::AC1032), "ACDBPERSSUBENTMANAGER", "");
  const auto* manager = the_object(mapped)->get_if<AssociativeObject>();
  ASSERT_TRUE(manager && manager->dwg);
  EXPECT_EQ(manager->dwg->class_name, "AcDbPersSubentManager");
  EXPECT_NE(manager->dwg->record.get_if<dwg_class::assoc::PersSubentManager>(), nullptr);
}

// Linetype records are stored twice: as a document object and, by handle, in the output's tables
// of definitions and components. The test checks both places.
TEST(ClassRouteChain, LinetypeRecordsFillTheirTables) {
  // A definition: its name and leading value.
  RecordWriter definition = object_record(DwgVersion::AC1018);
  // The fields must be written in the order the reader takes them: the name, then the value 42
  // that is checked below, then zeros that complete the record.
  definition.text("DOTS");
  definition.data().write_bit_long(42);
  definition.data().write_bit_long(0);
  for (int i = 0; i < 16; ++i) definition.data().write_raw_char(0);
  const RecordChunkOutput defined = convert(definition, "LSDEFINITION", "AcDbLSDefinition");
  ASSERT_TRUE(holds_expected(*the_object(defined), Expect::Linestyle));
  EXPECT_EQ(defined.linetype_definitions.at(0x200).name, "DOTS");
  EXPECT_EQ(defined.linetype_definitions.at(0x200).value, 42u);

  // A symbol component that refers to a shape, and a component of a type no reader knows, which is
  // kept as an unknown object with its bytes.
  for (int32_t type_code : {1, 5}) {
    SCOPED_TRACE(type_code);
    RecordWriter component = object_record(DwgVersion::AC1018);
    component.text("SYM");
    component.data().write_bit_long(3);
    // The only field that differs between the two passes, so a different outcome can only come
    // from the type code.
    component.data().write_bit_long(type_code);
    for (int i = 0; i < 16; ++i) component.data().write_raw_char(0);
    component.data().write_bit_double(0);
    component.data().write_raw_char(0);
    component.data().write_bit_double(1);
    component.data().write_bit_double(1);
    component.data().write_bit(false);
    component.data().write_bit(false);
    // This handle is expected back as the sole entry of the component's `handles`.
    component.handle(5, 0x77);
    const RecordChunkOutput out = convert(component, "LSSYMBOLCOMPONENT", "AcDbLSSymbolComponent");
    if (type_code == 1) {
      ASSERT_NE(the_object(out), nullptr);
      EXPECT_EQ(out.linetype_components.at(0x200).handles, std::vector<Handle>{0x77});
      EXPECT_EQ(out.linetype_components.at(0x200).name, "SYM");
    } else {
      // Looking the object up conditionally turns a missing one into a null `unknown`, which the
      // assertion below reports instead of the test crashing.
      const auto* unknown = the_object(out) ? the_object(out)->get_if<UnknownObject>() : nullptr;
      ASSERT_NE(unknown, nullptr);
      EXPECT_EQ(unknown->name, "LSSYMBOLCOMPONENT");
      ASSERT_TRUE(unknown->dwg_record.has_value());
      EXPECT_FALSE(unknown->dwg_record->bytes.empty());
      // A component that was given up must leave no partial entry in the table, even though its
      // name and leading value could be read.
      EXPECT_FALSE(out.linetype_components.contains(0x200));
    }
  }
}

// Passes 139 as the type code, so the record goes through `convert` with a code other than its
// class number.
TEST(ClassRouteChain, FieldListsGoByTheirCode) {
  RecordWriter list = object_record(DwgVersion::AC1024);
  // The count of one must agree with the single handle written below; the bit after it comes back
  // as `list_flag`.
  list.data().write_bit_long(1);
  list.data().write_bit(true);
  list.handle(5, 0x88);
  const RecordChunkOutput out = convert(list, "FIELDLIST", "AcDbFieldList", 139);
  const auto* field_list = the_object(out)->get_if<FieldList>();
  ASSERT_TRUE(field_list && field_list->dwg_record);
  EXPECT_EQ(field_list->owner, 0x30u);
  EXPECT_EQ(field_list->dwg_record->fields, std::vector<Handle>{0x88});
  EXPECT_TRUE(field_list->dwg_record->list_flag);
}

// A data table read up to a column of a type whose cells have no known width says that the rest
// was left out; a table read whole says nothing.
TEST(ClassRouteChain, ADataTableCutAtAColumnOfUnknownTypeSaysSo) {
  // Both passes write identical tables except for the column type: 2 has cells the reader can
  // take, 9 does not.
  for (const int32_t type : {2, 9}) {
    SCOPED_TRACE(type);
    RecordWriter table = object_record(DwgVersion::AC1018);
    // Both counts are one, so the table has a single column with a single cell, and the double 0.5
    // at the end is that cell. Under type 2 it is read and the table is complete; under type 9
    // reading stops before it.
    table.data().write_bit_short(0);
    table.data().write_bit_long(1);
    table.data().write_bit_long(1);
    table.text("");
    table.data().write_bit_long(type);
    table.text("c");
    table.data().write_bit_double(0.5);
    const RecordChunkOutput out = convert(table, "DATATABLE", "AcDbDataTable");
    // The table is kept in both passes; being cut short costs it cells, not its place in the
    // document.
    ASSERT_NE(the_object(out), nullptr);
    if (type == 2) {
      EXPECT_TRUE(out.misread.empty());
    } else {
      ASSERT_EQ(out.misread.size(), 1u);
      // The message gives the handle in hexadecimal without a prefix, so 0x200 appears as "200",
      // and counts columns from one, so the first column is "column 1".
      EXPECT_EQ(out.misread[0],
                "Data table 200: its column 1 holds cells of type 9, which are not read; that column's cells "
                "and the columns after it are left out");
    }
  }
}

}  // namespace class_route_chain_test
}  // namespace korvidan
