/*
 * Loads the type library out of the built control module and compares it, entry by entry, with
 * tables written out by hand here. The tables come first, then small helpers that copy what COM
 * returns into C++ values and free the COM memory, then a fixture that opens the library afresh
 * for each test. The tests go from the library and its list of types, to the dispatch interface,
 * to a few signatures in detail, to events and enumerations. Most comparisons are by position, so
 * the order of table rows is part of what is checked.
 */
#include <windows.h>

#include <oleauto.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control/com_ids.h"
#include "control/module.h"
#include "control/tests/control_test_support.h"

// The type library the control carries: every type, member name, DISPID and help string, in the
// library's order, as hosts (property browsers, early binding, event binding) read them.

namespace orvane::control {
namespace type_library_test {

using testing::ComPtr;

// The kind decides which descriptors a row expands to in the dispatch interface test. kReadWrite
// gives a get and a put, kReadOnly a get, kMethod one INVOKE_FUNC entry, and kVariable no function
// at all but an entry in the separate variable list.
enum MemberKind { kReadWrite, kReadOnly, kMethod, kVariable };

// Rows must stay in ascending DISPID order, because the expected function list is built by walking
// them once and is then matched by index. A row inserted out of place makes the rows between its
// right and actual places fail too. Gaps in the numbering, such as 281 and 302, are simply DISPIDs
// with no row.
struct Member {
  DISPID id;
  const wchar_t* name;
  MemberKind kind;
};

// The members of IOrvaneTq by DISPID.
const Member kMembers[] = {{-518, L"Caption", kReadWrite},
                           {-514, L"Enabled", kReadWrite},
                           {-501, L"Color", kReadWrite},
                           {201, L"hWnd", kReadOnly},
                           {202, L"AutoScroll", kReadWrite},
                           {203, L"AutoSize", kReadWrite},
                           {204, L"AxBorderStyle", kReadWrite},
                           {205, L"KeyPreview", kReadWrite},
                           {206, L"PixelsPerInch", kReadWrite},
                           {207, L"PrintScale", kReadWrite},
                           {208, L"Scaled", kReadWrite},
                           {209, L"Active", kReadOnly},
                           {210, L"DropTarget", kReadWrite},
                           {211, L"LayoutsCount", kReadOnly},
                           {212, L"ScreenSnap", kReadWrite},
                           {213, L"SnapBuffer", kReadWrite},
                           {214, L"DoubleBuffered", kReadWrite},
                           {215, L"AlignDisabled", kReadOnly},
                           {216, L"VisibleDockClientCount", kReadOnly},
                           {217, L"CloseFile", kMethod},
                           {218, L"LayoutsBarVisible", kReadWrite},
                           {219, L"DoToolButtonClick", kMethod},
                           {220, L"ScaleImage", kMethod},
                           {221, L"ToolBarVisible", kReadWrite},
                           {222, L"ShowAbout", kMethod},
                           {223, L"CheckUpdates", kMethod},
                           {224, L"LayoutIndex", kReadWrite},
                           {225, L"LoadFile", kMethod},
                           {226, L"Image", kReadOnly},
                           {227, L"SaveToFile", kMethod},
                           {228, L"SaveToFileEx", kMethod},
                           {229, L"SelfPopupMenu", kReadWrite},
                           {230, L"ExportToMetafile", kMethod},
                           {231, L"IsWithoutBorder", kReadWrite},
                           {232, L"PrevScale", kMethod},
                           {233, L"Print", kMethod},
                           {234, L"ImageWidth", kReadOnly},
                           {235, L"ImageHeight", kReadOnly},
                           {236, L"mmWidth", kReadOnly},
                           {237, L"mmHeight", kReadOnly},
                           {238, L"Millimetres", kReadWrite},
                           {239, L"RefreshAfterRotate", kMethod},
                           {240, L"CADCoords", kMethod},
                           {241, L"Font", kReadWrite},
                           {242, L"FileName", kReadWrite},
                           {243, L"Popup", kMethod},
                           {244, L"ShowLayersDialog", kMethod},
                           {245, L"PictureRepaint", kMethod},
                           {246, L"PictureRect", kMethod},
                           {247, L"Empty", kMethod},
                           {248, L"UseSHXFonts", kReadWrite},
                           {249, L"SearchSHXPaths", kReadWrite},
                           {250, L"DefaultSHXPath", kReadWrite},
                           {251, L"DefaultSHXFont", kReadWrite},
                           {252, L"SHXSearchPaths", kReadWrite},
                           {253, L"DXFImage", kReadWrite},
                           {254, L"IsVectGraphic", kMethod},
                           {255, L"HasPrevScale", kMethod},
                           {256, L"SaveToIni", kMethod},
                           {257, L"LoadFromIni", kMethod},
                           {258, L"BackGroundColor", kReadWrite},
                           {259, L"Center", kMethod},
                           {260, L"Cancel", kMethod},
                           {261, L"RefreshAfterPictureAssign", kMethod},
                           {262, L"SetImageBounds", kMethod},
                           {263, L"ConvertCADToJPEG", kMethod},
                           {264, L"DrawMode", kReadWrite},
                           {265, L"DefaultColor", kReadWrite},
                           {266, L"Printer", kReadWrite},
                           {267, L"PrinterIndex", kReadWrite},
                           {268, L"PrintersCount", kReadOnly},
                           {269, L"PrintImage", kMethod},
                           {270, L"PaperOrientation", kReadWrite},
                           {271, L"BorderWidth", kReadWrite},
                           {272, L"Picture", kReadWrite},
                           {273, L"GetOpenDialogFilter", kMethod},
                           {274, L"Rotatable", kReadOnly},
                           {275, L"VisibleOrbit3D", kReadWrite},
                           {276, L"ShowPoint", kMethod},
                           {277, L"GetSaveDialogFilter", kMethod},
                           {278, L"ShowInfo", kMethod},
                           {279, L"ProgressRect", kReadOnly},
                           {280, L"CopyToRaster", kMethod},
                           {282, L"RasterColorDepth", kReadWrite},
                           {283, L"ScaledRectPicture", kMethod},
                           {284, L"ScaleFactor", kReadWrite},
                           {285, L"VisibleAction", kReadWrite},
                           {286, L"ImageParentClientRect", kReadOnly},
                           {287, L"ImageBoundsRect", kReadOnly},
                           {288, L"ImageAlign", kReadWrite},
                           {289, L"UsePictureRect", kMethod},
                           {290, L"MkFPoint", kMethod},
                           {291, L"MkFRect", kMethod},
                           {292, L"Language", kReadWrite},
                           {293, L"Visible", kReadWrite},
                           {294, L"Languages", kReadOnly},
                           {295, L"LanguagesCount", kReadOnly},
                           {296, L"PrintViewArea", kReadWrite},
                           {297, L"IsShowPrinterSetupDialog", kReadWrite},
                           {298, L"ShowPointEx", kMethod},
                           {299, L"HScrollBarVisible", kReadWrite},
                           {300, L"VScrollBarVisible", kReadWrite},
                           {301, L"PrintingTitle", kReadWrite},
                           {303, L"ToolBox", kReadOnly},
                           {304, L"LayoutToolBox", kReadOnly},
                           {305, L"CurrentLayoutIterate", kMethod},
                           {306, L"EnabledAction", kReadWrite},
                           {307, L"FindAutoCADSHXPaths", kMethod},
                           {308, L"hDc", kReadOnly},
                           {309, L"CADImage", kReadWrite},
                           {310, L"IsBadRect", kMethod},
                           {311, L"SaveCopyToFile", kMethod},
                           {312, L"Zoom", kMethod},
                           {313, L"PictureRealign", kMethod},
                           {314, L"Items", kReadOnly},
                           {315, L"Count", kReadOnly},
                           {316, L"ActionUpdate", kMethod},
                           {317, L"ShowRect", kMethod},
                           {318, L"ViewRotation", kVariable},
                           {319, L"Colored", kVariable},
                           {320, L"ShowLineWeights", kVariable},
                           {321, L"MouseWheelZoom", kVariable},
                           {322, L"EntityCount", kReadOnly},
                           {323, L"SegmentCount", kReadOnly},
                           {324, L"TextCount", kReadOnly},
                           {325, L"ViewCenterX", kReadOnly},
                           {326, L"ViewCenterY", kReadOnly},
                           {327, L"ZoomExtents", kMethod},
                           {328, L"PanView", kMethod},
                           {329, L"RotateView", kMethod},
                           {330, L"SetView", kMethod},
                           {331, L"ScreenToCADX", kMethod},
                           {332, L"ScreenToCADY", kMethod},
                           {333, L"CADToScreenX", kMethod},
                           {334, L"CADToScreenY", kMethod},
                           {335, L"ExportViewToBMP", kMethod},
                           {336, L"ZoomWindow", kMethod},
                           {337, L"ResetView", kMethod},
                           {338, L"ShowCrosshair", kVariable},
                           {340, L"CursorCADX", kReadOnly},
                           {341, L"CursorCADY", kReadOnly},
                           {343, L"LayerCount", kReadOnly},
                           {344, L"LayerName", kReadOnly},
                           {345, L"LayerVisible", kMethod},
                           {346, L"SetLayerVisible", kMethod},
                           {347, L"ShowAllLayers", kMethod},
                           {352, L"ProgressDelaySeconds", kReadWrite},
                           {353, L"AlwaysUseParserProcess", kReadWrite}};

// One event as ITypeInfo::GetNames reports it, so the whole vector can be compared at once.
// Parameter p of the function is at names[p + 1].
struct Event {
  DISPID id;
  std::vector<std::wstring> names;  // the event, then its parameters
};

// Row i is matched with function i of the events interface, so this order must follow the
// library's. These DISPIDs start at 201 as the control's own members do; the two sets are on
// different interfaces and do not clash.
const Event kEvents[] = {
    {201, {L"OnActivate"}},
    {202, {L"OnClick"}},
    {203, {L"OnCreate"}},
    {204, {L"OnDblClick"}},
    {205, {L"OnDestroy"}},
    {206, {L"OnDeactivate"}},
    {207, {L"OnKeyPress", L"Key"}},
    {208, {L"OnPaint"}},
    {209, {L"OnMouseWheelDown", L"Shift", L"X", L"Y", L"Handled"}},
    {210, {L"OnMouseWheelUp", L"Shift", L"X", L"Y", L"Handled"}},
    {211, {L"OnToolButtonClick", L"ToolButton"}},
    {212, {L"OnProgress", L"State", L"PercentDone", L"RedrawNow", L"Msg"}},
    {213, {L"OnMouseDown", L"Button", L"Shift", L"X", L"Y"}},
    {214, {L"OnMouseUp", L"Button", L"Shift", L"X", L"Y"}},
    {215, {L"OnMouseMove", L"Shift", L"X", L"Y"}},
    {216, {L"OnBeforeLoad"}},
    {217, {L"OnAfterLoad"}},
    {218, {L"OnScaling"}},
    {219, {L"OnLayoutChange"}},
    {220, {L"OnKeyDown", L"Key", L"Shift"}},
    {221, {L"OnIterate", L"AEntity"}},
};

// Values are spelled out rather than taken from the position, since some lists have holes:
// TxToolButton has no 12 or 23, and TxShiftState uses single bits that can be combined, so Shift
// with Ctrl is 1 + 4 = 5.
struct Enumeration {
  const wchar_t* name;
  std::vector<std::pair<std::wstring, LONG>> members;
};

// The order matters twice. Entry i shares its index with kEnumerationGuids[i], and the first seven
// entries precede the events interface in the library while the last three follow it. Adding or
// moving an entry means changing the GUID array and the split at 7 in the first test as well.
const Enumeration kEnumerations[] = {
    {L"TxActiveFormBorderStyle", {{L"afbNone", 0}, {L"afbSingle", 1}, {L"afbSunken", 2}, {L"afbRaised", 3}}},
    {L"TxPrintScale", {{L"poNone", 0}, {L"poProportional", 1}, {L"poPrintToFit", 2}}},
    {L"TxToolButton",
     {{L"tbOpen", 0},
      {L"tbSave", 1},
      {L"tbZoomIn", 2},
      {L"tbZoomOut", 3},
      {L"tbFitToWindow", 4},
      {L"tbColored", 5},
      {L"tbBlack", 6},
      {L"tbBackWhite", 7},
      {L"tbBackBlack", 8},
      {L"tbRotClockwise", 9},
      {L"tbRotateCounterclockwise", 10},
      {L"tbOptions", 11},
      {L"tbPrintPreview", 13},
      {L"tbPrint", 14},
      {L"tbCopyEMF", 15},
      {L"tbLayers", 16},
      {L"tbOrbit3D", 17},
      {L"tbBorder", 18},
      {L"tbCopyBMP", 19},
      {L"tbCheckUpdates", 20},
      {L"tbAbout", 21},
      {L"tbProperties", 22},
      {L"tbToolBox", 24},
      {L"tbLayoutToolBox", 25}}},
    {L"TxDXFDrawMode", {{L"dmNormal", 0}, {L"dmBlack", 1}, {L"dmGray", 2}}},
    {L"TxPaperOrientation", {{L"poxPortrait", 0}, {L"poxLandscape", 1}}},
    {L"TxColorDepth",
     {{L"cdDevice", 0},
      {L"cd1bit", 1},
      {L"cd4bit", 2},
      {L"cd8bit", 3},
      {L"cd15bit", 4},
      {L"cd16bit", 5},
      {L"cd24bit", 6},
      {L"cd32bit", 7},
      {L"cdCustom", 8}}},
    {L"TxAlign",
     {{L"alxNone", 0},
      {L"alxTop", 1},
      {L"alxBottom", 2},
      {L"alxLeft", 3},
      {L"alxRight", 4},
      {L"alxClient", 5},
      {L"alxCustom", 6}}},
    {L"TxShiftState",
     {{L"ssShift", 1},
      {L"ssAlt", 2},
      {L"ssCtrl", 4},
      {L"ssLeft", 8},
      {L"ssRight", 16},
      {L"ssMiddle", 32},
      {L"ssDouble", 64}}},
    {L"TxProgressStage", {{L"psStarting", 0}, {L"psRunning", 1}, {L"psEnding", 2}}},
    {L"TxMouseButton", {{L"mbLeft", 0}, {L"mbRight", 1}, {L"mbMiddle", 2}}},
};

// Owns copies of the text, so a result stays valid after the BSTRs and the ITypeInfo it came from
// are gone.
struct Documentation {
  std::wstring name;
  std::wstring help;
  DWORD context = 0;
};

// Pass MEMBERID_NIL to describe the type itself, or a DISPID to describe one member. The help file
// is not requested, hence the last null argument.
Documentation Describe(ITypeInfo* info, MEMBERID id) {
  BSTR name = nullptr;
  BSTR help = nullptr;
  Documentation out;
  info->GetDocumentation(id, &name, &help, &out.context, nullptr);
  // A null BSTR stands for an empty string in COM, and building a std::wstring from a null pointer
  // is undefined, so null is mapped to empty first. The same mapping lets a member without help
  // compare equal to L"".
  out.name = name ? name : L"";
  out.help = help ? help : L"";
  // The caller owns the returned BSTRs. SysFreeString accepts null, so no check is needed for a
  // missing name or help text.
  SysFreeString(name);
  SysFreeString(help);
  return out;
}

// Gives the member's name first and its parameter names after it, in declaration order. At most 16
// names are fetched; the longest list expected here has five, for instance OnProgress and its four
// parameters. A member with more than 15 parameters would need a larger array.
std::vector<std::wstring> NamesOf(ITypeInfo* info, MEMBERID id) {
  BSTR names[16] = {};
  UINT count = 0;
  info->GetNames(id, names, 16, &count);
  std::vector<std::wstring> out;
  for (UINT i = 0; i < count; ++i) {
    // The text is copied before the BSTR is freed on the next line, as the vector must not refer
    // to COM's memory.
    out.push_back(names[i]);
    SysFreeString(names[i]);
  }
  return out;
}

// Every test gets its own fixture object and so its own library_ pointer. Type infos obtained in a
// test are local to it and are released before the fixture's pointer.
class TypeLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    std::wstring path;
    // The path is that of the control module itself, so the tests read the library embedded in the
    // binary and not a separate .tlb file. A fatal failure in SetUp makes GoogleTest skip the test
    // body, which is why the bodies use library_ without checking it.
    ASSERT_TRUE(GetControlModulePath(path));
    // REGKIND_NONE loads the library without registering it, so running the tests leaves the
    // registry as it was.
    ASSERT_EQ(LoadTypeLibEx(path.c_str(), REGKIND_NONE, library_.GetAddressOf()), S_OK);
  }
  // Uses EXPECT because the ASSERT macros return void and cannot be used in a function that
  // returns a value.
  ComPtr<ITypeInfo> TypeAt(UINT index) {
    ComPtr<ITypeInfo> info;
    EXPECT_EQ(library_->GetTypeInfo(index, info.GetAddressOf()), S_OK);
    return info;
  }
  ComPtr<ITypeLib> library_;
};

// Reads the type attributes and releases them again.
TYPEATTR Attributes(ITypeInfo* info) {
  TYPEATTR* attributes = nullptr;
  info->GetTypeAttr(&attributes);
  // The copy is taken before the release because the original belongs to the type info. Pointers
  // inside the copy may not be followed afterwards; callers here read just the counts, flags,
  // kind, version and GUID, which are held by value.
  const TYPEATTR copy = *attributes;
  info->ReleaseTypeAttr(attributes);
  return copy;
}

TEST_F(TypeLibrary, HoldsThirteenTypesInOrder) {
  TLIBATTR* library = nullptr;
  ASSERT_EQ(library_->GetLibAttr(&library), S_OK);
  EXPECT_EQ(library->guid, kLibIdOrvaneTqLib);
  EXPECT_EQ(library->lcid, 0x0409u);
  EXPECT_EQ(library->syskind, SYS_WIN32);
  EXPECT_EQ(library->wMajorVerNum, 1);
  EXPECT_EQ(library->wMinorVerNum, 0);
  // Tested with a mask, so other library flags may be set too. The coclass flags further down are
  // compared for equality and allow no extras.
  EXPECT_TRUE(library->wLibFlags & LIBFLAG_FCONTROL);
  library_->ReleaseTLibAttr(library);
  BSTR name = nullptr, help = nullptr, help_file = nullptr;
  // Starts at a value other than the expected 0, so the check below proves that GetDocumentation
  // wrote to it.
  DWORD context = 7;
  // Index -1 asks for the documentation of the library as a whole instead of one of its types.
  ASSERT_EQ(library_->GetDocumentation(-1, &name, &help, &context, &help_file), S_OK);
  EXPECT_STREQ(name, L"OrvaneTqLib");
  EXPECT_STREQ(help, L"OrvaneTq Library");
  EXPECT_EQ(help_file, nullptr);
  EXPECT_EQ(context, 0u);
  SysFreeString(name);
  SysFreeString(help);

  struct Type {
    const wchar_t* name;
    TYPEKIND kind;
    GUID guid;
    const wchar_t* help;
  };
  // Expected types by index. The loops below append to it to give 2 + 7 + 1 + 3 = 13 entries:
  // coclass at 0, control interface at 1, enumerations at 2 to 8, events interface at 9 and the
  // remaining enumerations at 10 to 12.
  std::vector<Type> types = {
      {L"OrvaneTq", TKIND_COCLASS, kClsidOrvaneTq, L"OrvaneTq Control"},
      {L"IOrvaneTq", TKIND_DISPATCH, kIidIOrvaneTq, L"Dispatch interface for OrvaneTq Control"},
  };
  for (int i = 0; i < 7; ++i) types.push_back({kEnumerations[i].name, TKIND_ENUM, kEnumerationGuids[i], L""});
  types.push_back(
      {L"IOrvaneTqEvents", TKIND_DISPATCH, kIidIOrvaneTqEvents, L"Events interface for OrvaneTq Control"});
  // The index carries on from 7 so that names and GUIDs still come from the same row:
  // TxShiftState, row 7, lands at type 10.
  for (int i = 7; i < 10; ++i)
    types.push_back({kEnumerations[i].name, TKIND_ENUM, kEnumerationGuids[i], L""});

  // Fatal on mismatch, because the loop below indexes both the library and the expected list up to
  // 13.
  ASSERT_EQ(library_->GetTypeInfoCount(), 13u);
  for (UINT i = 0; i < 13; ++i) {
    ComPtr<ITypeInfo> info = TypeAt(i);
    const TYPEATTR attributes = Attributes(info.Get());
    const Documentation doc = Describe(info.Get(), MEMBERID_NIL);
    EXPECT_EQ(doc.name, types[i].name) << i;
    EXPECT_EQ(doc.help, types[i].help) << i;
    EXPECT_EQ(doc.context, 0u) << i;
    EXPECT_EQ(attributes.typekind, types[i].kind) << i;
    EXPECT_EQ(attributes.guid, types[i].guid) << i;
    // The types themselves carry version 0.0, unlike the library, which is 1.0.
    EXPECT_EQ(attributes.wMajorVerNum, 0) << i;
    EXPECT_EQ(attributes.wMinorVerNum, 0) << i;
  }

  // The temporary ComPtr lives until the end of the full expression, so the raw pointer is valid
  // throughout the call.
  const TYPEATTR coclass = Attributes(TypeAt(0).Get());
  // FCANCREATE lets clients create the class through COM, and FCONTROL marks it as a control for
  // hosts that list such classes.
  EXPECT_EQ(coclass.wTypeFlags, TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL);
  ASSERT_EQ(coclass.cImplTypes, 2);
  ComPtr<ITypeInfo> control = TypeAt(0);
  // Both interfaces are defaults, one for each direction. The entry without FSOURCE is what
  // clients call; the one with FSOURCE is what the control calls back, and hosts look for that
  // pair of flags to find the events to bind.
  const struct {
    const wchar_t* name;
    INT flags;
  } implemented[] = {{L"IOrvaneTq", IMPLTYPEFLAG_FDEFAULT},
                     {L"IOrvaneTqEvents", IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
  for (UINT i = 0; i < 2; ++i) {
    INT flags = 0;
    HREFTYPE reference = 0;
    ComPtr<ITypeInfo> interface_info;
    ASSERT_EQ(control->GetImplTypeFlags(i, &flags), S_OK);
    // An implemented interface is stored as a reference handle, so it takes two calls to reach its
    // type info: one for the handle, one to resolve it.
    ASSERT_EQ(control->GetRefTypeOfImplType(i, &reference), S_OK);
    ASSERT_EQ(control->GetRefTypeInfo(reference, interface_info.GetAddressOf()), S_OK);
    EXPECT_EQ(Describe(interface_info.Get(), MEMBERID_NIL).name, implemented[i].name);
    EXPECT_EQ(flags, implemented[i].flags);
  }
}

TEST_F(TypeLibrary, DispatchInterfaceListsEveryMemberByDispid) {
  ComPtr<ITypeInfo> info;
  ASSERT_EQ(library_->GetTypeInfoOfGuid(kIidIOrvaneTq, info.GetAddressOf()), S_OK);
  const TYPEATTR attributes = Attributes(info.Get());
  // Equality also rules out TYPEFLAG_FDUAL and TYPEFLAG_FHIDDEN: the interface is reached through
  // IDispatch and stays visible to browsers.
  EXPECT_EQ(attributes.wTypeFlags, TYPEFLAG_FDISPATCHABLE);

  // Functions in ascending DISPID order, a get before its put; the dispatch properties as variables.
  struct Function {
    DISPID id;
    INVOKEKIND kind;
    const wchar_t* name;
  };
  std::vector<Function> functions;
  // Pointers into kMembers, which has static storage, so they stay valid for the whole test.
  std::vector<const Member*> variables;
  // Expands the table into what the library should hold. Caption, Enabled and Color fill functions
  // 0 to 5 as get and put pairs, read-only hWnd takes 6 alone, and AutoScroll takes 7 and 8.
  for (const Member& member : kMembers) {
    if (member.kind == kVariable) {
      variables.push_back(&member);
      continue;
    }
    if (member.kind == kMethod) {
      functions.push_back({member.id, INVOKE_FUNC, member.name});
      continue;
    }
    functions.push_back({member.id, INVOKE_PROPERTYGET, member.name});
    if (member.kind == kReadWrite) functions.push_back({member.id, INVOKE_PROPERTYPUT, member.name});
  }
  // Fatal on mismatch, so that the loops below can use one index for both the library's functions
  // and the expected ones.
  ASSERT_EQ(attributes.cFuncs, functions.size());
  for (UINT i = 0; i < functions.size(); ++i) {
    FUNCDESC* function = nullptr;
    ASSERT_EQ(info->GetFuncDesc(i, &function), S_OK);
    const Function& want = functions[i];
    EXPECT_EQ(function->memid, want.id) << want.name;
    EXPECT_EQ(function->invkind, want.kind) << want.name;
    // Zero means that no function is hidden, restricted or marked as bindable.
    EXPECT_EQ(function->wFuncFlags, 0) << want.name;
    const Documentation doc = Describe(info.Get(), function->memid);
    EXPECT_EQ(doc.name, want.name);
    if (want.kind == INVOKE_PROPERTYPUT) {
      // The assigned value has no name: callers name it only as DISPID_PROPERTYPUT.
      BSTR names[8] = {};
      UINT count = 0;
      info->GetNames(function->memid, names, 8, &count);
      // The count includes the member's own name, which makes up for the one unnamed value. A
      // plain put has one parameter and one name; an indexed put such as Printer has two
      // parameters and two names, the property and its index.
      EXPECT_EQ(count, static_cast<UINT>(function->cParams)) << want.name << ": every name but the value's";
      for (UINT n = 0; n < count; ++n) SysFreeString(names[n]);
    }
    info->ReleaseFuncDesc(function);
  }

  // Only the two load settings carry help strings, on their get functions.
  for (UINT i = 0; i < functions.size(); ++i) {
    FUNCDESC* function = nullptr;
    ASSERT_EQ(info->GetFuncDesc(i, &function), S_OK);
    const DISPID id = function->memid;
    const INVOKEKIND kind = function->invkind;
    // Released as soon as the two fields are copied, so that the continue below cannot skip the
    // release.
    info->ReleaseFuncDesc(function);
    // GetDocumentation answers per DISPID; a put's help is the get's, so only gets are asked.
    if (kind == INVOKE_PROPERTYPUT) continue;
    const std::wstring help = Describe(info.Get(), id).help;
    if (id == 352) {
      EXPECT_EQ(help, L"Seconds before isolated-load progress is shown; default 5, range 0-3600");
    } else if (id == 353) {
      EXPECT_EQ(help,
                L"True always uses OrvaneTqParser.exe; False tries the OCX parser first and falls back to "
                L"the process");
    } else {
      // Any other member must have no help, so giving one a help string in the library also needs
      // a branch here.
      EXPECT_EQ(help, L"") << functions[i].name;
    }
  }

  // Variables are numbered separately from functions, starting at 0: ViewRotation (318) is
  // variable 0 and ShowCrosshair (338) is variable 4.
  ASSERT_EQ(attributes.cVars, variables.size());
  for (UINT i = 0; i < variables.size(); ++i) {
    VARDESC* variable = nullptr;
    ASSERT_EQ(info->GetVarDesc(i, &variable), S_OK);
    EXPECT_EQ(variable->memid, variables[i]->id);
    // VAR_DISPATCH marks a property that is reached by DISPID through IDispatch::Invoke, with no
    // get or put function of its own in the library.
    EXPECT_EQ(variable->varkind, VAR_DISPATCH);
    EXPECT_EQ(Describe(info.Get(), variable->memid).name, variables[i]->name);
    info->ReleaseVarDesc(variable);
  }

  // Looked up by name as a caller does.
  for (const Member& member : kMembers) {
    // The cast is there because GetIDsOfNames takes a non-const string pointer, though the names
    // are input to it.
    LPOLESTR name = const_cast<LPOLESTR>(member.name);
    // No row has DISPID 0, so a lookup that leaves this untouched fails the comparison too. The
    // loop covers functions and variables alike.
    MEMBERID id = 0;
    EXPECT_EQ(info->GetIDsOfNames(&name, 1, &id), S_OK) << member.name;
    EXPECT_EQ(id, member.id) << member.name;
  }
}

// Finds the function of a DISPID and kind.
FUNCDESC* FindFunction(ITypeInfo* info, DISPID id, INVOKEKIND kind) {
  // A linear search through the descriptors. The kind is needed as well as the DISPID, because the
  // get and put of a property share one DISPID.
  const TYPEATTR attributes = Attributes(info);
  for (UINT i = 0; i < attributes.cFuncs; ++i) {
    FUNCDESC* function = nullptr;
    info->GetFuncDesc(i, &function);
    // The match is returned unreleased: the caller must hand it to ReleaseFuncDesc on the same
    // type info. Descriptors that do not match are released on the way, and null means that none
    // did.
    if (function->memid == id && function->invkind == kind) return function;
    info->ReleaseFuncDesc(function);
  }
  return nullptr;
}

TEST_F(TypeLibrary, ParametersAndTypesThatHostsDependOn) {
  ComPtr<ITypeInfo> info;
  ASSERT_EQ(library_->GetTypeInfoOfGuid(kIidIOrvaneTq, info.GetAddressOf()), S_OK);

  // ShowPoint's third parameter is optional, without a default.
  FUNCDESC* show_point = FindFunction(info.Get(), 276, INVOKE_FUNC);
  ASSERT_NE(show_point, nullptr);
  EXPECT_EQ(show_point->cParams, 3);
  // cParamsOpt counts optional parameters at the end of the list, so 1 of 3 means the first two
  // are required.
  EXPECT_EQ(show_point->cParamsOpt, 1);
  // Copied out because the descriptor is released before the function ends, and its parameter
  // array goes with it.
  const USHORT third = show_point->lprgelemdescParam[2].paramdesc.wParamFlags;
  EXPECT_TRUE(third & PARAMFLAG_FOPT);
  EXPECT_FALSE(third & PARAMFLAG_FHASDEFAULT);
  info->ReleaseFuncDesc(show_point);
  // Four names for three parameters, as the method's own name comes first. Callers that use named
  // arguments depend on this spelling.
  EXPECT_EQ(NamesOf(info.Get(), 276),
            (std::vector<std::wstring>{L"ShowPoint", L"APoint", L"AScale", L"AExtents"}));

  // Colours are stdole's OLE_COLOR, so property browsers offer a colour picker.
  FUNCDESC* color = FindFunction(info.Get(), -501, INVOKE_PROPERTYGET);
  ASSERT_NE(color, nullptr);
  // Fatal, because hreftype shares a union with other fields and holds a type reference just when
  // vt is VT_USERDEFINED.
  ASSERT_EQ(color->elemdescFunc.tdesc.vt, VT_USERDEFINED);
  ComPtr<ITypeInfo> color_type;
  // The handle is resolved before the descriptor that holds it is released.
  ASSERT_EQ(info->GetRefTypeInfo(color->elemdescFunc.tdesc.hreftype, color_type.GetAddressOf()), S_OK);
  info->ReleaseFuncDesc(color);
  EXPECT_EQ(Describe(color_type.Get(), MEMBERID_NIL).name, L"OLE_COLOR");
  // The name alone could also belong to an alias defined in this library, so the owning library is
  // checked as well.
  ComPtr<ITypeLib> owner;
  UINT index = 0;
  ASSERT_EQ(color_type->GetContainingTypeLib(owner.GetAddressOf(), &index), S_OK);
  BSTR owner_name = nullptr;
  // Only the name is wanted; GetDocumentation accepts null for the parts that are not.
  owner->GetDocumentation(-1, &owner_name, nullptr, nullptr, nullptr);
  EXPECT_STREQ(owner_name, L"stdole");
  SysFreeString(owner_name);

  // An indexed property's put takes the index first and the value last.
  FUNCDESC* printer = FindFunction(info.Get(), 266, INVOKE_PROPERTYPUT);
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(printer->cParams, 2);
  // Parameter 0 is the 4-byte printer index and parameter 1 the string assigned, so a client's
  // Printer(2) = "x" passes 2 and then "x".
  EXPECT_EQ(printer->lprgelemdescParam[0].tdesc.vt, VT_I4);
  EXPECT_EQ(printer->lprgelemdescParam[1].tdesc.vt, VT_BSTR);
  info->ReleaseFuncDesc(printer);
}

TEST_F(TypeLibrary, EventsAndEnumerations) {
  ComPtr<ITypeInfo> events;
  ASSERT_EQ(library_->GetTypeInfoOfGuid(kIidIOrvaneTqEvents, events.GetAddressOf()), S_OK);
  const TYPEATTR attributes = Attributes(events.Get());
  // Fatal on mismatch, since the loop indexes kEvents by the library's function count.
  ASSERT_EQ(attributes.cFuncs, std::size(kEvents));
  for (UINT i = 0; i < attributes.cFuncs; ++i) {
    FUNCDESC* function = nullptr;
    ASSERT_EQ(events->GetFuncDesc(i, &function), S_OK);
    EXPECT_EQ(function->memid, kEvents[i].id);
    // Events return nothing; a handler that has an answer gives it through an in/out parameter.
    EXPECT_EQ(function->elemdescFunc.tdesc.vt, VT_VOID);
    EXPECT_EQ(NamesOf(events.Get(), function->memid), kEvents[i].names);
    for (SHORT p = 0; p < function->cParams; ++p) {
      const USHORT flags = function->lprgelemdescParam[p].paramdesc.wParamFlags;
      // Skips the event's own name at position 0: for OnKeyDown, p = 0 is Key and p = 1 is Shift.
      const std::wstring& parameter = kEvents[i].names[p + 1];
      // Key and Handled are passed both ways, so that a handler can change the key or report the
      // wheel movement as dealt with. The choice goes by parameter name, so a new in/out parameter
      // with another name has to be added here.
      const bool in_out = parameter == L"Key" || parameter == L"Handled";
      EXPECT_EQ(flags, in_out ? (PARAMFLAG_FIN | PARAMFLAG_FOUT) : PARAMFLAG_FIN)
          << kEvents[i].names[0] << parameter;
    }
    events->ReleaseFuncDesc(function);
  }

  // Looking each enumeration up by GUID ties row e of the table to kEnumerationGuids[e] and does
  // not depend on its place among the thirteen types.
  for (size_t e = 0; e < std::size(kEnumerations); ++e) {
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(library_->GetTypeInfoOfGuid(kEnumerationGuids[e], info.GetAddressOf()), S_OK);
    const Enumeration& want = kEnumerations[e];
    EXPECT_EQ(Describe(info.Get(), MEMBERID_NIL).name, want.name);
    const TYPEATTR enumeration = Attributes(info.Get());
    ASSERT_EQ(enumeration.cVars, want.members.size()) << want.name;
    for (UINT v = 0; v < enumeration.cVars; ++v) {
      VARDESC* variable = nullptr;
      ASSERT_EQ(info->GetVarDesc(v, &variable), S_OK);
      EXPECT_EQ(variable->varkind, VAR_CONST);
      // The value is a VARIANT, and lVal on the next line is the right member to read when its
      // type is VT_I4.
      EXPECT_EQ(variable->lpvarValue->vt, VT_I4) << "every value is a 4-byte integer";
      EXPECT_EQ(variable->lpvarValue->lVal, want.members[v].second);
      EXPECT_EQ(Describe(info.Get(), variable->memid).name, want.members[v].first);
      EXPECT_EQ(Describe(info.Get(), variable->memid).help, L"");
      // Comes last because releasing the descriptor also frees the constant that lpvarValue points
      // to.
      info->ReleaseVarDesc(variable);
    }
  }
}

}  // namespace
}  // namespace orvane::control
