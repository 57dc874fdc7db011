#pragma once

// The record-kind codes that DWG records are routed by: the format's fixed type numbers, the
// proxies, and the library's own codes for the kinds a drawing stores as registered classes. The
// readers, the builder's passes and the record conversion name a code only through this table.

#include <cstdint>

namespace korvidan {

// A 16-bit record-kind code, held as signed 16-bit: the fixed type numbers 1 to 82, the library's
// object codes 105, 106 and 120 to 142, the proxies 498 and 499, a raw class number (500 and up)
// for a class without a code, and the class-entity codes 0xFFE4 to 0xFFFF, which read as -28 to -1.
using InternalTypeCode = int16_t;

namespace type_code {

// The fixed entity types.
inline constexpr InternalTypeCode kText = 1;
inline constexpr InternalTypeCode kAttrib = 2;
inline constexpr InternalTypeCode kAttdef = 3;
inline constexpr InternalTypeCode kBlock = 4;
inline constexpr InternalTypeCode kEndblk = 5;
inline constexpr InternalTypeCode kSeqend = 6;
inline constexpr InternalTypeCode kInsert = 7;
inline constexpr InternalTypeCode kMinsert = 8;
// 9 is an entity type number with no kind of its own: its records go by their class name.
inline constexpr InternalTypeCode kUnusedEntityType = 9;
inline constexpr InternalTypeCode kVertex2d = 10;
inline constexpr InternalTypeCode kVertex3d = 11;
inline constexpr InternalTypeCode kVertexMesh = 12;
inline constexpr InternalTypeCode kVertexPface = 13;
inline constexpr InternalTypeCode kVertexPfaceFace = 14;
inline constexpr InternalTypeCode kPolyline2d = 15;
inline constexpr InternalTypeCode kPolyline3d = 16;
inline constexpr InternalTypeCode kArc = 17;
inline constexpr InternalTypeCode kCircle = 18;
inline constexpr InternalTypeCode kLine = 19;
inline constexpr InternalTypeCode kDimensionOrdinate = 20;
inline constexpr InternalTypeCode kDimensionLinear = 21;
inline constexpr InternalTypeCode kDimensionAligned = 22;
inline constexpr InternalTypeCode kDimensionAng3Pt = 23;
inline constexpr InternalTypeCode kDimensionAng2Ln = 24;
inline constexpr InternalTypeCode kDimensionRadius = 25;
inline constexpr InternalTypeCode kDimensionDiameter = 26;
inline constexpr InternalTypeCode kPoint = 27;
inline constexpr InternalTypeCode kFace3d = 28;  // 3DFACE
inline constexpr InternalTypeCode kPolylinePface = 29;
inline constexpr InternalTypeCode kPolylineMesh = 30;
inline constexpr InternalTypeCode kSolid = 31;
inline constexpr InternalTypeCode kTrace = 32;
inline constexpr InternalTypeCode kShape = 33;
inline constexpr InternalTypeCode kViewport = 34;
inline constexpr InternalTypeCode kEllipse = 35;
inline constexpr InternalTypeCode kSpline = 36;
inline constexpr InternalTypeCode kRegion = 37;
inline constexpr InternalTypeCode kSolid3d = 38;  // 3DSOLID
inline constexpr InternalTypeCode kBody = 39;
inline constexpr InternalTypeCode kRay = 40;
inline constexpr InternalTypeCode kXLine = 41;
inline constexpr InternalTypeCode kOleFrame = 43;
inline constexpr InternalTypeCode kMText = 44;
inline constexpr InternalTypeCode kLeader = 45;
inline constexpr InternalTypeCode kTolerance = 46;
inline constexpr InternalTypeCode kMLine = 47;
inline constexpr InternalTypeCode kOle2Frame = 74;
inline constexpr InternalTypeCode kLwPolyline = 77;
inline constexpr InternalTypeCode kHatch = 78;

// The fixed object types. 48 to 71 are the symbol-table records and their control objects, which
// the table pass reads (54, 55, 58 and 59 name no record).
inline constexpr InternalTypeCode kDictionary = 42;
inline constexpr InternalTypeCode kBlockControl = 48;
inline constexpr InternalTypeCode kBlockHeader = 49;
inline constexpr InternalTypeCode kLayerControl = 50;
inline constexpr InternalTypeCode kLayer = 51;
inline constexpr InternalTypeCode kStyleControl = 52;
inline constexpr InternalTypeCode kStyle = 53;
inline constexpr InternalTypeCode kLtypeControl = 56;
inline constexpr InternalTypeCode kLtype = 57;
inline constexpr InternalTypeCode kViewControl = 60;
inline constexpr InternalTypeCode kView = 61;
inline constexpr InternalTypeCode kUcsControl = 62;
inline constexpr InternalTypeCode kUcs = 63;
inline constexpr InternalTypeCode kVportControl = 64;
inline constexpr InternalTypeCode kVport = 65;
inline constexpr InternalTypeCode kAppIdControl = 66;
inline constexpr InternalTypeCode kAppId = 67;
inline constexpr InternalTypeCode kDimStyleControl = 68;
inline constexpr InternalTypeCode kDimStyle = 69;
inline constexpr InternalTypeCode kVpEntHdrControl = 70;
inline constexpr InternalTypeCode kVpEntHdr = 71;
inline constexpr InternalTypeCode kFirstTableCode = kBlockControl;
inline constexpr InternalTypeCode kLastTableCode = kVpEntHdr;
inline constexpr InternalTypeCode kGroup = 72;
inline constexpr InternalTypeCode kMLineStyle = 73;
inline constexpr InternalTypeCode kDummy = 75;
inline constexpr InternalTypeCode kLongTransaction = 76;
inline constexpr InternalTypeCode kXRecord = 79;
inline constexpr InternalTypeCode kPlaceholder = 80;  // ACDBPLACEHOLDER
inline constexpr InternalTypeCode kVbaProject = 81;
inline constexpr InternalTypeCode kLayout = 82;

// The library's codes for objects that drawings store as classes.
inline constexpr InternalTypeCode kTableContent = 105;
inline constexpr InternalTypeCode kTableStyle = 106;
inline constexpr InternalTypeCode kDictionaryWithDefault = 120;  // ACDBDICTIONARYWDFLT
inline constexpr InternalTypeCode kDictionaryVar = 121;
inline constexpr InternalTypeCode kPlotSettings = 122;
inline constexpr InternalTypeCode kMLeaderStyle = 123;
inline constexpr InternalTypeCode kImageDef = 124;
inline constexpr InternalTypeCode kImageDefReactor = 125;
inline constexpr InternalTypeCode kScale = 126;
inline constexpr InternalTypeCode kSortEntsTable = 127;
inline constexpr InternalTypeCode kRasterVariables = 128;
inline constexpr InternalTypeCode kDbColor = 129;
inline constexpr InternalTypeCode kWipeoutVariables = 130;
inline constexpr InternalTypeCode kGeoData = 131;
inline constexpr InternalTypeCode kBlockVisibilityParameter = 132;
inline constexpr InternalTypeCode kBlockRepresentation = 133;
inline constexpr InternalTypeCode kSpatialFilter = 134;
inline constexpr InternalTypeCode kPdfDefinition = 135;
inline constexpr InternalTypeCode kDwfDefinition = 136;
inline constexpr InternalTypeCode kDgnDefinition = 137;
inline constexpr InternalTypeCode kField = 138;
inline constexpr InternalTypeCode kFieldList = 139;
inline constexpr InternalTypeCode kVisualStyle = 140;
inline constexpr InternalTypeCode kMaterial = 141;
inline constexpr InternalTypeCode kObjectPtr = 142;

// The proxies, and the first class number: a type number from here on names a class of the
// drawing's class list.
inline constexpr InternalTypeCode kProxyEntity = 498;  // ACAD_PROXY_ENTITY
inline constexpr InternalTypeCode kProxyObject = 499;  // ACAD_PROXY_OBJECT
inline constexpr InternalTypeCode kFirstClassNumber = 500;

// The library's codes for entities that drawings store as classes, 0xFFE4 to 0xFFFF held signed.
inline constexpr InternalTypeCode kMPolygon = -28;
inline constexpr InternalTypeCode kPointCloudEx = -27;
inline constexpr InternalTypeCode kPointCloud = -26;
inline constexpr InternalTypeCode kNavisworksModel = -25;  // also COORDINATION_MODEL
inline constexpr InternalTypeCode kGeoPositionMarker = -24;
inline constexpr InternalTypeCode kRText = -23;
inline constexpr InternalTypeCode kArcAlignedText = -22;
inline constexpr InternalTypeCode kSectionObject = -21;
inline constexpr InternalTypeCode kCamera = -20;
inline constexpr InternalTypeCode kLargeRadialDimension = -19;
inline constexpr InternalTypeCode kArcDimension = -18;
inline constexpr InternalTypeCode kLight = -17;
inline constexpr InternalTypeCode kAcadTable = -16;
inline constexpr InternalTypeCode kHelix = -15;
inline constexpr InternalTypeCode kDgnUnderlay = -14;
inline constexpr InternalTypeCode kDwfUnderlay = -13;
inline constexpr InternalTypeCode kPdfUnderlay = -12;
inline constexpr InternalTypeCode kNurbSurface = -11;
inline constexpr InternalTypeCode kSweptSurface = -10;
inline constexpr InternalTypeCode kRevolvedSurface = -9;
inline constexpr InternalTypeCode kLoftedSurface = -8;
inline constexpr InternalTypeCode kExtrudedSurface = -7;
inline constexpr InternalTypeCode kPlaneSurface = -6;
inline constexpr InternalTypeCode kSurface = -5;
inline constexpr InternalTypeCode kWipeout = -4;
inline constexpr InternalTypeCode kMultiLeader = -3;
inline constexpr InternalTypeCode kMesh = -2;
inline constexpr InternalTypeCode kImage = -1;
inline constexpr InternalTypeCode kFirstClassEntity = kMPolygon;
inline constexpr InternalTypeCode kLastClassEntity = kImage;

// Whether `code` is a symbol-table record or control object, which the table pass reads.
constexpr bool is_table_code(InternalTypeCode code) {
  return code >= kFirstTableCode && code <= kLastTableCode;
}

}  // namespace type_code
}  // namespace korvidan
