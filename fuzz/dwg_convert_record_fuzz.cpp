// The conversion of one framed record: leading bytes choose the drawing's version, the record's
// type number, whether its class is an entity class and which internal code the class maps to; the
// rest is the record. A fixed class table names the classes the conversion routes by name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "korvidan/io/dwg/dwg_document_builder/build_context.h"
#include "korvidan/io/dwg/dwg_document_builder/record_jobs.h"
#include "korvidan/support/internal_failure.h"

namespace {

using namespace korvidan;

// One row of kClasses. It holds no class number: the position gives it, so the first row is class
// 500 and the fourth, ACDB_MLEADEROBJECTCONTEXTDATA_CLASS, is 503. A row put in the middle
// therefore renumbers the rows after it, and inputs already saved would then pick other classes.
// The pointers refer to string literals, which live as long as the program, so nothing owns or
// frees them.
struct FuzzClass {
  // Passed to add_class_names ahead of program_name. Both fields have the same type, so a row with
  // its two texts swapped would still compile.
  const char* dxf_name;
  const char* program_name;
};

// Class numbers 500 and up, in this order.
constexpr FuzzClass kClasses[] = {
    {"ACDB_MTEXTOBJECTCONTEXTDATA_CLASS", "AcDbMTextObjectContextData"},
    {"ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS", "AcDbMTextAttributeObjectContextData"},
    {"ACDB_LEADEROBJECTCONTEXTDATA_CLASS", "AcDbLeaderObjectContextData"},
    {"ACDB_MLEADEROBJECTCONTEXTDATA_CLASS", "AcDbMLeaderObjectContextData"},
    {"ACDB_HATCHVIEWCONTEXTDATA_CLASS", "AcDbHatchViewContextData"},
    {"ACDB_DMDIMOBJECTCONTEXTDATA_CLASS", "AcDbDiametricDimensionObjectContextData"},
    {"ACDB_SOMEOBJECTCONTEXTDATA_CLASS", "AcDbSomeObjectContextData"},
    {"ACAD_PROXY_OBJECT_WRAPPER", "AcDbProxyObjectWrapper"},
    {"ACDBVIEWREP", "AcDbViewRep"},
    {"ACDBSECTIONVIEWSTYLE", "AcDbSectionViewStyle"},
    {"ACDBVIEWREPSECTIONDEFINITION", "AcDbViewRepSectionDefinition"},
    {"LSDEFINITION", "AcDbLSDefinition"},
    {"VIEWBORDER", "AcDbViewBorder"},
    {"SECTIONSYMBOL", "AcDbSectionSymbol"},
    {"LAYOUTPRINTCONFIG", "CAcLayoutPrintConfig"},
    {"MCSFORMAT", "mcsDbObjectFormat"},
    {"WALL", "PtDbWall"},
    {"BLOCKXYGRIPENTITY", "AcDbBlockXYGripEntity"},
    {"HATCH", "AcDbHatch"},
    {"MULTILEADER", "AcDbMLeader"},
    {"ACAD_TABLE", "AcDbTable"},
    // The miscellaneous classes read by the last class reader of the route.
    {"SPATIAL_INDEX", "MiscSpatialIndex"},
    {"LAYERFILTER", "MiscLayerfilter"},
    {"PARTIAL_VIEWING_INDEX", "MiscPartialViewingIndex"},
    {"SECTION_MANAGER", "MiscSectionManager"},
    {"SECTION_SETTINGS", "MiscSectionSettings"},
    {"LIGHTLIST", "MiscLightlist"},
    {"SUN", "MiscSun"},
    {"RENDERSETTINGS", "MiscRendersettings"},
    {"MENTALRAYRENDERSETTINGS", "MiscMentalrayrendersettings"},
    {"RAPIDRTRENDERSETTINGS", "MiscRapidrtrendersettings"},
    {"GRADIENT_BACKGROUND", "MiscGradientBackground"},
    {"GROUND_PLANE_BACKGROUND", "MiscGroundPlaneBackground"},
    {"IBL_BACKGROUND", "MiscIblBackground"},
    {"RAPIDRTRENDERENVIRONMENT", "MiscRapidrtrenderenvironment"},
    {"IMAGE_BACKGROUND", "MiscImageBackground"},
    {"SKYLIGHT_BACKGROUND", "MiscSkylightBackground"},
    {"SOLID_BACKGROUND", "MiscSolidBackground"},
    {"RENDERENTRY", "MiscRenderentry"},
    {"RENDERENVIRONMENT", "MiscRenderenvironment"},
    {"RENDERGLOBAL", "MiscRenderglobal"},
    {"MOTIONPATH", "MiscMotionpath"},
    {"ACDBMOTIONPATH", "MiscAcdbmotionpath"},
    {"CURVEPATH", "MiscCurvepath"},
    {"ACDBCURVEPATH", "MiscAcdbcurvepath"},
    {"POINTPATH", "MiscPointpath"},
    {"ACDBPOINTPATH", "MiscAcdbpointpath"},
    {"TVDEVICEPROPERTIES", "MiscTvdeviceproperties"},
    {"POINTCLOUDDEF", "MiscPointclouddef"},
    {"ACDBPOINTCLOUDDEF", "MiscAcdbpointclouddef"},
    {"POINTCLOUDDEFEX", "MiscPointclouddefex"},
    {"ACDBPOINTCLOUDDEFEX", "MiscAcdbpointclouddefex"},
    {"POINTCLOUDDEF_REACTOR", "MiscPointclouddefReactor"},
    {"ACDBPOINTCLOUDDEF_REACTOR", "MiscAcdbpointclouddefReactor"},
    {"POINTCLOUDDEF_REACTOR_EX", "MiscPointclouddefReactorEx"},
    {"ACDBPOINTCLOUDDEF_REACTOR_EX", "MiscAcdbpointclouddefReactorEx"},
    {"POINTCLOUDCOLORMAP", "MiscPointcloudcolormap"},
    {"ACDBPOINTCLOUDCOLORMAP", "MiscAcdbpointcloudcolormap"},
    {"NAVISWORKSMODELDEF", "MiscNavisworksmodeldef"},
    {"COORDINATION_MODEL_DEFINITION", "MiscCoordinationModelDefinition"},
    {"CONTEXTDATAMANAGER", "MiscContextdatamanager"},
    {"SUNSTUDY", "MiscSunstudy"},
    {"DATATABLE", "MiscDatatable"},
    {"DATALINK", "MiscDatalink"},
    {"PERSUBENTMGR", "MiscPersubentmgr"},
    {"ACDBPERSSUBENTMANAGER", "MiscAcdbperssubentmanager"},
    {"GEOMAPIMAGE", "MiscGeomapimage"},
    {"DETAILVIEWSTYLE", "MiscDetailviewstyle"},
    {"ACDBDETAILVIEWSTYLE", "MiscAcdbdetailviewstyle"},
    {"SECTIONVIEWSTYLE", "MiscSectionviewstyle"},
    {"ACMECOMMANDHISTORY", "MiscAcmecommandhistory"},
    {"ACMESCOPE", "MiscAcmescope"},
    {"ACMESTATEMGR", "MiscAcmestatemgr"},
    {"CSACDOCUMENTOPTIONS", "MiscCsacdocumentoptions"},
    {"ACDBVIEWREPSOURCEMGR", "MiscAcdbviewrepsourcemgr"},
    {"ACDBVIEWREPSTANDARD", "MiscAcdbviewrepstandard"},
    {"ACDBVIEWREPORIENTATIONDEF", "MiscAcdbviewreporientationdef"},
    {"ACDBVIEWREPORIENTATION", "MiscAcdbviewreporientation"},
    {"ACDBSYMODELSPACEVIEWSELSET", "MiscAcdbsymodelspaceviewselset"},
    {"ACDBVIEWREPMODELSPACESOURCE", "MiscAcdbviewrepmodelspacesource"},
    // The associative, index, dynamic-block, solid-history and linetype classes of the route.
    {"ASSOCDEPENDENCY", "AssocAssocdependency"},
    {"ASSOCVALUEDEPENDENCY", "AssocAssocvaluedependency"},
    {"ASSOCGEOMDEPENDENCY", "AssocAssocgeomdependency"},
    {"ASSOCPLANESURFACEACTIONBODY", "AssocAssocplanesurfaceactionbody"},
    {"ASSOCEXTENDSURFACEACTIONBODY", "AssocAssocextendsurfaceactionbody"},
    {"ASSOCEXTRUDEDSURFACEACTIONBODY", "AssocAssocextrudedsurfaceactionbody"},
    {"ASSOCLOFTEDSURFACEACTIONBODY", "AssocAssocloftedsurfaceactionbody"},
    {"ASSOCNETWORKSURFACEACTIONBODY", "AssocAssocnetworksurfaceactionbody"},
    {"ASSOCOFFSETSURFACEACTIONBODY", "AssocAssocoffsetsurfaceactionbody"},
    {"ASSOCREVOLVEDSURFACEACTIONBODY", "AssocAssocrevolvedsurfaceactionbody"},
    {"ASSOCTRIMSURFACEACTIONBODY", "AssocAssoctrimsurfaceactionbody"},
    {"ASSOCBLENDSURFACEACTIONBODY", "AssocAssocblendsurfaceactionbody"},
    {"ASSOCPATCHSURFACEACTIONBODY", "AssocAssocpatchsurfaceactionbody"},
    {"ASSOCFILLETSURFACEACTIONBODY", "AssocAssocfilletsurfaceactionbody"},
    {"ASSOCSWEPTSURFACEACTIONBODY", "AssocAssocsweptsurfaceactionbody"},
    {"ASSOCEDGECHAMFERACTIONBODY", "AssocAssocedgechamferactionbody"},
    {"ASSOCEDGEFILLETACTIONBODY", "AssocAssocedgefilletactionbody"},
    {"ASSOCACTION", "AssocAssocaction"},
    {"ASSOCNETWORK", "AssocAssocnetwork"},
    {"ASSOCRESTOREENTITYSTATEACTIONBODY", "AssocAssocrestoreentitystateactionbody"},
    {"ASSOCMLEADERACTIONBODY", "AssocAssocmleaderactionbody"},
    {"ASSOCALIGNEDDIMACTIONBODY", "AssocAssocaligneddimactionbody"},
    {"ASSOC3POINTANGULARDIMACTIONBODY", "AssocAssoc3pointangulardimactionbody"},
    {"ASSOCORDINATEDIMACTIONBODY", "AssocAssocordinatedimactionbody"},
    {"ASSOCROTATEDDIMACTIONBODY", "AssocAssocrotateddimactionbody"},
    {"ASSOCPERSSUBENTMANAGER", "AssocAssocperssubentmanager"},
    {"ASSOCEDGEACTIONPARAM", "AssocAssocedgeactionparam"},
    {"ASSOC2DCONSTRAINTGROUP", "AssocAssoc2dconstraintgroup"},
    {"ASSOCVARIABLE", "AssocAssocvariable"},
    {"ASSOCACTIONPARAM", "AssocAssocactionparam"},
    {"ASSOCCOMPOUNDACTIONPARAM", "AssocAssoccompoundactionparam"},
    {"ASSOCOSNAPPOINTREFACTIONPARAM", "AssocAssocosnappointrefactionparam"},
    {"ASSOCPOINTREFACTIONPARAM", "AssocAssocpointrefactionparam"},
    {"ASSOCOBJECTACTIONPARAM", "AssocAssocobjectactionparam"},
    {"ASSOCPATHACTIONPARAM", "AssocAssocpathactionparam"},
    {"ASSOCDIMDEPENDENCYBODY", "AssocAssocdimdependencybody"},
    {"ASSOCFACEACTIONPARAM", "AssocAssocfaceactionparam"},
    {"ASSOCVERTEXACTIONPARAM", "AssocAssocvertexactionparam"},
    {"ASSOCASMBODYACTIONPARAM", "AssocAssocasmbodyactionparam"},
    {"ASSOCARRAYPATHPARAMETERS", "AssocAssocarraypathparameters"},
    {"ASSOCARRAYRECTANGULARPARAMETERS", "AssocAssocarrayrectangularparameters"},
    {"ASSOCARRAYMODIFYPARAMETERS", "AssocAssocarraymodifyparameters"},
    {"ASSOCARRAYPOLARPARAMETERS", "AssocAssocarraypolarparameters"},
    {"ASSOCARRAYACTIONBODY", "AssocAssocarrayactionbody"},
    {"ASSOCARRAYMODIFYACTIONBODY", "AssocAssocarraymodifyactionbody"},
    {"DIMASSOC", "AssocDimassoc"},
    {"ASSOCVIEWREPACTIONBODY", "AssocAssocviewrepactionbody"},
    {"ASSOCVIEWBORDERACTIONPARAM", "AssocAssocviewborderactionparam"},
    {"ASSOCVIEWREPACTIONPARAM", "AssocAssocviewrepactionparam"},
    {"ASSOCVIEWSYMBOLACTIONPARAM", "AssocAssocviewsymbolactionparam"},
    {"ASSOCVIEWSTYLEACTIONPARAM", "AssocAssocviewstyleactionparam"},
    {"ASSOCVIEWREPHATCHMANAGER", "AssocAssocviewrephatchmanager"},
    {"ASSOCVIEWREPHATCHACTIONPARAM", "AssocAssocviewrephatchactionparam"},
    {"ASSOCVIEWLABELACTIONPARAM", "AssocAssocviewlabelactionparam"},
    {"ACDBASSOCALIGNEDIMACTIONBODY", "AssocAcdbassocalignedimactionbody"},
    {"INDEX", "IndexIndex"},
    {"IDBUFFER", "IndexIdbuffer"},
    {"BREAKDATA", "IndexBreakdata"},
    {"ACDSRECORD", "IndexAcdsrecord"},
    {"ACDSSCHEMA", "IndexAcdsschema"},
    {"LAYER_INDEX", "IndexLayerIndex"},
    {"BREAKPOINTREF", "IndexBreakpointref"},
    {"TABLEGEOMETRY", "IndexTablegeometry"},
    {"LONG_TRANSACTION", "IndexLongTransaction"},
    {"PARTIAL_VIEWING_FILTER", "IndexPartialViewingFilter"},
    {"BLOCKREPRESENTATION", "DynBlockBlockrepresentation"},
    {"ACDB_BLOCKREPRESENTATION_DATA", "DynBlockAcdbBlockrepresentationData"},
    {"DYNAMICBLOCKPURGEPREVENTER", "DynBlockDynamicblockpurgepreventer"},
    {"ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION", "DynBlockAcdbDynamicblockpurgepreventerVersion"},
    {"DYNAMICBLOCKPROXYNODE", "DynBlockDynamicblockproxynode"},
    {"ACDB_DYNAMICBLOCKPROXYNODE", "DynBlockAcdbDynamicblockproxynode"},
    {"BLOCKGRIPLOCATIONCOMPONENT", "DynBlockBlockgriplocationcomponent"},
    {"BLOCKALIGNMENTGRIP", "DynBlockBlockalignmentgrip"},
    {"BLOCKFLIPGRIP", "DynBlockBlockflipgrip"},
    {"BLOCKLINEARGRIP", "DynBlockBlocklineargrip"},
    {"BLOCKLOOKUPGRIP", "DynBlockBlocklookupgrip"},
    {"BLOCKPOLARGRIP", "DynBlockBlockpolargrip"},
    {"BLOCKROTATIONGRIP", "DynBlockBlockrotationgrip"},
    {"BLOCKVISIBILITYGRIP", "DynBlockBlockvisibilitygrip"},
    {"BLOCKXYGRIP", "DynBlockBlockxygrip"},
    {"BLOCKPROPERTIESTABLEGRIP", "DynBlockBlockpropertiestablegrip"},
    {"BLOCKALIGNMENTPARAMETER", "DynBlockBlockalignmentparameter"},
    {"BLOCKBASEPOINTPARAMETER", "DynBlockBlockbasepointparameter"},
    {"BLOCKFLIPPARAMETER", "DynBlockBlockflipparameter"},
    {"BLOCKLINEARPARAMETER", "DynBlockBlocklinearparameter"},
    {"BLOCKLOOKUPPARAMETER", "DynBlockBlocklookupparameter"},
    {"BLOCKPOINTPARAMETER", "DynBlockBlockpointparameter"},
    {"BLOCKPOLARPARAMETER", "DynBlockBlockpolarparameter"},
    {"BLOCKROTATIONPARAMETER", "DynBlockBlockrotationparameter"},
    {"BLOCKUSERPARAMETER", "DynBlockBlockuserparameter"},
    {"BLOCKXYPARAMETER", "DynBlockBlockxyparameter"},
    {"BLOCKANGULARCONSTRAINTPARAMETER", "DynBlockBlockangularconstraintparameter"},
    {"BLOCKDIAMETRICCONSTRAINTPARAMETER", "DynBlockBlockdiametricconstraintparameter"},
    {"BLOCKRADIALCONSTRAINTPARAMETER", "DynBlockBlockradialconstraintparameter"},
    {"BLOCKALIGNEDCONSTRAINTPARAMETER", "DynBlockBlockalignedconstraintparameter"},
    {"BLOCKLINEARCONSTRAINTPARAMETER", "DynBlockBlocklinearconstraintparameter"},
    {"BLOCKHORIZONTALCONSTRAINTPARAMETER", "DynBlockBlockhorizontalconstraintparameter"},
    {"BLOCKVERTICALCONSTRAINTPARAMETER", "DynBlockBlockverticalconstraintparameter"},
    {"BLOCKPARAMDEPENDENCYBODY", "DynBlockBlockparamdependencybody"},
    {"ACDBBLOCKPARAMDEPENDENCYBODY", "DynBlockAcdbblockparamdependencybody"},
    {"BLOCKMOVEACTION", "DynBlockBlockmoveaction"},
    {"BLOCKFLIPACTION", "DynBlockBlockflipaction"},
    {"BLOCKROTATEACTION", "DynBlockBlockrotateaction"},
    {"BLOCKSCALEACTION", "DynBlockBlockscaleaction"},
    {"BLOCKARRAYACTION", "DynBlockBlockarrayaction"},
    {"BLOCKLOOKUPACTION", "DynBlockBlocklookupaction"},
    {"BLOCKSTRETCHACTION", "DynBlockBlockstretchaction"},
    {"BLOCKPOLARSTRETCHACTION", "DynBlockBlockpolarstretchaction"},
    {"BLOCKPROPERTIESTABLE", "DynBlockBlockpropertiestable"},
    {"BLOCKANGULARCONSTRAINTPARAMETERENTITY", "DynBlockBlockangularconstraintparameterentity"},
    {"EVALUATION_GRAPH", "DynBlockEvaluationGraph"},
    {"ACAD_EVALUATION_GRAPH", "DynBlockAcadEvaluationGraph"},
    {"ACSH_BOX_CLASS", "HistoryAcshBoxClass"},
    {"ACSH_WEDGE_CLASS", "HistoryAcshWedgeClass"},
    {"ACSH_CYLINDER_CLASS", "HistoryAcshCylinderClass"},
    {"ACSH_CONE_CLASS", "HistoryAcshConeClass"},
    {"ACSH_SPHERE_CLASS", "HistoryAcshSphereClass"},
    {"ACSH_TORUS_CLASS", "HistoryAcshTorusClass"},
    {"ACSH_PYRAMID_CLASS", "HistoryAcshPyramidClass"},
    {"ACSH_BOOLEAN_CLASS", "HistoryAcshBooleanClass"},
    {"ACSH_FILLET_CLASS", "HistoryAcshFilletClass"},
    {"ACSH_CHAMFER_CLASS", "HistoryAcshChamferClass"},
    {"ACSH_EXTRUSION_CLASS", "HistoryAcshExtrusionClass"},
    {"ACSH_SWEEP_CLASS", "HistoryAcshSweepClass"},
    {"ACSH_REVOLVE_CLASS", "HistoryAcshRevolveClass"},
    {"ACSH_LOFT_CLASS", "HistoryAcshLoftClass"},
    {"ACSH_BREP_CLASS", "HistoryAcshBrepClass"},
    {"ACSH_HISTORY_CLASS", "HistoryAcshHistoryClass"},
    {"LSPOINTCOMPONENT", "LinestyleLspointcomponent"},
    {"LSSYMBOLCOMPONENT", "LinestyleLssymbolcomponent"},
    {"LSCOMPOUNDCOMPONENT", "LinestyleLscompoundcomponent"},
    {"LSINTERNALCOMPONENT", "LinestyleLsinternalcomponent"},
    {"LSSTROKEPATTERNCOMPONENT", "LinestyleLsstrokepatterncomponent"},
};
// Counted from the table itself, so a new row is registered and can be picked without another
// edit. It is also the divisor for data[1] below: a row added at the end changes the pick only for
// bytes at or above the old count.
constexpr uint16_t kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);

// Internal codes a class can map to.
constexpr int16_t kMappedCodes[] = {
    7,   74,  76,  77,  78,  79,  80,  82,  105, 106, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130,
    131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 498, 499, -28, -27, -26, -25, -24, -23, -22,
    -21, -20, -19, -18, -17, -16, -15, -14, -13, -12, -11, -10, -9,  -8,  -7,  -6,  -5,  -4,  -3,  -2,  -1};

// Writes the value as little-endian 16-bit words, lowest 15 bits first, with the top bit of a word
// set when another follows. 40,000 (0x9C40) becomes 40 9C 01 00: the first word holds 0x1C40 plus
// the flag, the second the remaining 1. Zero still takes one word, 00 00.
void append_modular_short(std::vector<uint8_t>& out, uint64_t value) {
  // 0x8000 is the first value that needs more than 15 bits; 0x7FFF still fits in one word.
  while (value >= 0x8000) {
    out.push_back(static_cast<uint8_t>(value));
    // Bits 8 to 14 of the value share this byte with the flag. The mask clears bit 15 of the
    // value, which is not lost: it becomes the lowest bit of the next word after the shift by 15.
    out.push_back(static_cast<uint8_t>(((value >> 8) & 0x7F) | 0x80));
    value >>= 15;
  }
  // What is left is below 0x8000, so the high byte pushed next has its top bit clear, and that
  // ends the number.
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// The same scheme in single bytes: seven bits each, lowest first, with 0x80 set on those that
// another follows. 2,040 (0x7F8), the largest value passed here, becomes F8 0F: 0x78 with the
// flag, then 15. Zero gives one byte, 00.
void append_modular_char(std::vector<uint8_t>& out, uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<uint8_t>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<uint8_t>(value));
}

}  // namespace

// Builds a build context and a section of one record from the input, opens the record through
// ObjectReader as a drawing's record is opened, and converts it. All state is local, so one input
// can't affect the next and a failing input can be replayed alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Six selector bytes are read below without further checks. An input of exactly six is accepted
  // and gives a record with an empty body.
  if (size < 6) return 0;
  // Maps the byte to the enum values 1 to 8, so 0 is never used as a version: data[0] = 13 gives 1
  // + 5 = 6.
  const auto version = static_cast<DwgVersion>(1 + data[0] % 8);
  // data[3] holds four independent switches: 1 marks an entity class, 2 maps the class to an
  // internal code, 4 picks a class of the table and 8 sets the code apart from the type number.
  const bool class_pick = (data[3] & 4) != 0;
  // With the switch on, one byte chooses the row, data[1] = 3 giving 503, so this way can reach no
  // more than the first 256 rows. With it off, data[1] and data[2] form a little-endian number
  // over the full 16 bits, which may be a fixed type, a class of the table or a number that no
  // class has.
  const uint16_t raw_type = class_pick ? static_cast<uint16_t>(500 + data[1] % kClassCount)
                                       : static_cast<uint16_t>(data[1] | data[2] << 8);
  const bool entity_class = (data[3] & 1) != 0;
  // Only numbers from 500 up are classes, so the switch has no effect on a fixed type such as 19.
  const bool mapped = (data[3] & 2) != 0 && raw_type >= 500;
  const std::span<const uint8_t> body(data + 6, size - 6);

  // A fresh context for each input. It holds just what is put in here: the version, the class
  // names, one layer, one linetype and at most one class code.
  DwgBuildContext context;
  context.version = version;
  // All classes are registered whatever type was picked, so a two-byte type number that happens to
  // fall in the table's range finds its names too.
  for (uint16_t i = 0; i < kClassCount; ++i) {
    // Class numbers are keyed as int16_t here and again for class_codes below, so both use the
    // same signed key.
    const auto number = static_cast<int16_t>(500 + i);
    add_class_names(context, number, kClasses[i].dxf_name, kClasses[i].program_name);
  }
  // One layer and one linetype under fixed handles, so that lookups by handle can succeed as well
  // as miss: an input has to hold 0x10 or 0x14 to hit them.
  context.layer_names.emplace(0x10, Name("0"));
  context.linetype_names.emplace(0x14, Name("DASHED"));
  // Holds the same name as the map entry for 0x14, so the list and the map agree on the one
  // linetype there is.
  context.linetype_name_list = {Name("DASHED")};
  KeyedHashSet<uint16_t> entity_classes;
  // The set has one element at most, the class of this record. For a type below 500 the switch is
  // ignored and the set stays empty.
  if (entity_class && raw_type >= 500) entity_classes.insert(raw_type);
  // Without a mapping the code is the type number itself, read as signed: 500 stays 500, while
  // 0xFFFF becomes -1, which is also one of the mapped codes.
  InternalTypeCode code = static_cast<int16_t>(raw_type);
  if (mapped) {
    // The remainder keeps the index within the table whatever the byte: with its 63 codes, data[4]
    // = 0 gives 7 and data[4] = 64 wraps to index 1, which is 74.
    code = kMappedCodes[data[4] % (sizeof(kMappedCodes) / sizeof(kMappedCodes[0]))];
    // Stored under the record's class number as well, so the context and the code passed to
    // convert_record give the same answer for this class.
    context.class_codes.emplace(static_cast<int16_t>(raw_type), code);
  }
  // Lets the code disagree with the type number: data[4] = 200 gives code 40 whatever raw_type is.
  // It shares data[4] with the mapping above, and the test on mapped keeps the two uses apart.
  // Nothing is added to class_codes in this case.
  if (!class_pick && !mapped && (data[3] & 8) != 0) code = static_cast<int16_t>(data[4] % 160);

  // One record at offset 0: its size, the size of its handle stream from R2010, then the bytes.
  std::vector<uint8_t> section;
  // The true length of the body, so the record's frame always fits the section, and what goes
  // wrong later comes from the bytes inside the record.
  append_modular_short(section, body.size());
  // The size is in bits, hence the factor of 8: 0 to 2,040 bits in whole bytes. It is not held to
  // the body's length, so data[5] = 20 claims 160 bits even where the body has only 80. Earlier
  // versions have no such field, and data[5] is then unused.
  if (version >= DwgVersion::AC1024) append_modular_char(section, data[5] * uint64_t{8});
  section.insert(section.end(), body.begin(), body.end());
  // The reader takes over the section, which must not be used after this. The object map lists the
  // single handle 0x200 at offset 0, the same offset and handle that the calls below pass.
  Result<ObjectReader> reader =
      ObjectReader::create(std::move(section), version, ObjectMap{{0x200, 0}}, TextEncoding());
  // A refusal is a normal outcome for arbitrary bytes. The result may be dereferenced only after
  // this check, and the same holds for the opened record below.
  if (!reader) return 0;
  Result<std::pair<int16_t, ObjectRecordReader>> opened = open_object_record(*reader, 0);
  if (!opened) return 0;

  // Receives what the conversion produces. The two block handles are fixed and differ from each
  // other and from 0x200, the only handle in the object map.
  RecordChunkOutput out;
  out.version = version;
  out.model_space_block = 0x1F;
  out.paper_space_block = 0x1B;
  // Only InternalFailure is expected here. Another exception leaves the function and ends the
  // process, which the fuzzer reports as a crash.
  try {
    // The type number and the code are passed separately because they can differ, through a
    // mapping or through the switch of value 8 in data[3].
    convert_record(*reader, 0x200, raw_type, code, std::move(opened->second), out, context, entity_classes,
                   false);
  } catch (const InternalFailure&) {
    // The record job catches these and skips the record.
    return 0;
  }
  // What the record job notes of a record read past its end or its data part.
  (void)record_overrun_note(0x200, code, opened->second);
  (void)record_data_part_note(0x200, code, opened->second);
  // The converted output is not inspected. An input counts as passed when the conversion ends
  // without a crash, a sanitizer report or a timeout, and the early returns above give the same 0.
  return 0;
}
