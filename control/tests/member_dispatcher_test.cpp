/*
 * Drives the control through IDispatch alone, as a script host would, and compares the HRESULT and
 * the typed result of each call with tables. Settings are read, put and read again on one control,
 * so rows can depend on earlier ones; constants, inert members and refused flags get a table of
 * their own. Further tests pass hand-built DISPPARAMS to reach the argument checks and
 * conversions, listen for events through a connection point, and load a small scene to see that
 * closing it drops what was built from it. The last test also looks at the control object behind
 * the interface.
 */
#include <windows.h>

#include <oleauto.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control/com_ids.h"
#include "control/tests/control_test_support.h"
#include "preview/scene.h"
#include "testing/recording_event_sink.h"

// The automation members by DISPID and dispatch flags: settings that are kept and handed back,
// constants and members of the older interface that do nothing, the entry checks, the coercions.

namespace orvane::control {
namespace member_dispatcher_test {

using testing::Call;
using testing::ComPtr;
using testing::CreateControl;
using testing::Get;
using testing::Put;
using testing::ScratchDir;
using testing::Text;
using testing::Variant;

constexpr WORD kGet = DISPATCH_PROPERTYGET;
constexpr WORD kPut = DISPATCH_PROPERTYPUT;
constexpr WORD kMethod = DISPATCH_METHOD;
// Late-bound callers often send both bits because they cannot tell a property from a method
// without arguments, so members have to answer this combination as well.
constexpr WORD kGetOrCall = DISPATCH_PROPERTYGET | DISPATCH_METHOD;

// Two VARIANTs hold the same value of the same type.
::testing::AssertionResult SameValue(const VARIANT& actual, const VARIANT& expected) {
  // The type is compared before the value, so a colour answered as VT_I4 instead of VT_UI4 fails
  // even with equal bits. It also makes it valid to read the same union member from both sides
  // below.
  if (actual.vt != expected.vt) {
    return ::testing::AssertionFailure() << "type " << actual.vt << ", expected " << expected.vt;
  }
  switch (expected.vt) {
    case VT_EMPTY:
      return ::testing::AssertionSuccess();
    case VT_BOOL:
      if (actual.boolVal == expected.boolVal) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << "flag " << actual.boolVal;
    // Both types are 32 bits wide and share storage in the union, so comparing lVal compares the
    // bits of the unsigned type too.
    case VT_I4:
    case VT_UI4:
      if (actual.lVal == expected.lVal) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << "integer " << actual.lVal;
    case VT_R8:
      if (actual.dblVal == expected.dblVal) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << "double " << actual.dblVal;
    // Compares the characters, not the BSTR pointers, which differ between two strings with equal
    // content.
    case VT_BSTR:
      if (Text(actual) == Text(expected)) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << "text of " << Text(actual).size() << " units";
    // A type without a case counts as a failure even when both sides agree, so a table row with a
    // new result type needs a case here first.
    default:
      return ::testing::AssertionFailure() << "unexpected type";
  }
}

struct Setting {
  DISPID id;
  const char* name;
  Variant initial;  // what a new control answers, in the result form of its get
  Variant changed;  // put, then read back in the same form
};

// Every setting the dispatcher keeps: the default of a new control, a put and the value read back.
std::vector<Setting> Settings() {
  using V = Variant;
  // The order of rows matters: 258 expects 0x00FF8000 as its starting value because the row for
  // -501 has put it there, both DISPIDs reaching one stored colour. In each row the changed value
  // differs from the initial one, so a put that is silently dropped shows up when the value is
  // read back.
  return {
      {-518, "Caption", V::Text(L"OrvaneTq"), V::Text(L"Site plan")},
      {-514, "Enabled", V::Bool(true), V::Bool(false)},
      {-513, "foreground colour", V::Int(0x00EBE6E1), V::Int(0x00102030)},
      {-501, "Color", V::UInt(0), V::UInt(0x00FF8000)},
      {202, "AutoScroll", V::Bool(false), V::Bool(true)},
      {203, "AutoSize", V::Bool(false), V::Bool(true)},
      {204, "AxBorderStyle", V::Int(0), V::Int(3)},
      {205, "KeyPreview", V::Bool(false), V::Bool(true)},
      {206, "PixelsPerInch", V::Int(96), V::Int(120)},
      {207, "PrintScale", V::Int(0), V::Int(2)},
      {208, "Scaled", V::Bool(true), V::Bool(false)},
      {210, "DropTarget", V::Bool(false), V::Bool(true)},
      {212, "ScreenSnap", V::Bool(false), V::Bool(true)},
      {213, "SnapBuffer", V::Int(10), V::Int(4)},
      {214, "DoubleBuffered", V::Bool(true), V::Bool(false)},
      {218, "LayoutsBarVisible", V::Bool(false), V::Bool(true)},
      {221, "ToolBarVisible", V::Bool(false), V::Bool(true)},
      {224, "LayoutIndex", V::Int(0), V::Int(2)},
      {229, "SelfPopupMenu", V::Bool(true), V::Bool(false)},
      {231, "IsWithoutBorder", V::Bool(false), V::Bool(true)},
      {238, "Millimetres", V::Bool(true), V::Bool(false)},
      {248, "UseSHXFonts", V::Bool(true), V::Bool(false)},
      {249, "SearchSHXPaths", V::Bool(true), V::Bool(false)},
      {250, "DefaultSHXPath", V::Text(L""), V::Text(L"C:\\fonts")},
      {251, "DefaultSHXFont", V::Text(L""), V::Text(L"txt.shx")},
      {252, "SHXSearchPaths", V::Text(L""), V::Text(L"C:\\a;C:\\b")},
      {258, "BackGroundColor: the value behind Color", V::UInt(0x00FF8000), V::UInt(0x000000FF)},
      {264, "DrawMode", V::Int(0), V::Int(2)},
      {265, "DefaultColor", V::UInt(0x00FFFFFF), V::UInt(0x00808080)},
      {267, "PrinterIndex", V::Int(0), V::Int(1)},
      {270, "PaperOrientation", V::Int(0), V::Int(1)},
      {271, "BorderWidth", V::Int(1), V::Int(3)},
      {275, "VisibleOrbit3D", V::Bool(false), V::Bool(true)},
      {282, "RasterColorDepth", V::Int(0), V::Int(6)},
      {288, "ImageAlign", V::Int(5), V::Int(2)},
      {292, "Language", V::Text(L"zh-CN"), V::Text(L"en")},
      {293, "Visible", V::Bool(true), V::Bool(false)},
      {296, "PrintViewArea", V::Bool(false), V::Bool(true)},
      {297, "IsShowPrinterSetupDialog", V::Bool(true), V::Bool(false)},
      {299, "HScrollBarVisible", V::Bool(false), V::Bool(true)},
      {300, "VScrollBarVisible", V::Bool(false), V::Bool(true)},
      {301, "PrintingTitle", V::Text(L""), V::Text(L"Sheet 1")},
      {319, "Colored", V::Bool(true), V::Bool(false)},
      {320, "ShowLineWeights", V::Bool(true), V::Bool(false)},
      {321, "MouseWheelZoom", V::Bool(true), V::Bool(false)},
      {338, "ShowCrosshair", V::Bool(false), V::Bool(true)},
      {352, "ProgressDelaySeconds", V::Int(5), V::Int(90)},
      {353, "AlwaysUseParserProcess", V::Bool(false), V::Bool(true)},
  };
}

TEST(MemberDispatcher, SettingsAreKeptAndHandedBack) {
  // One control serves the whole table, so a put that spills over into a later setting makes the
  // check of that setting's default fail.
  ComPtr<IDispatch> control = CreateControl();
  for (const Setting& setting : Settings()) {
    Variant value;
    // The default is read with the get flag alone and the changed value with get and method
    // together, so both ways of reading a property are covered.
    ASSERT_EQ(Get(control.Get(), setting.id, value.get()), S_OK) << setting.name;
    EXPECT_TRUE(SameValue(*value, *setting.initial)) << setting.name << ": the default";
    EXPECT_EQ(Put(control.Get(), setting.id, setting.changed), S_OK) << setting.name;
    Variant changed;
    ASSERT_EQ(Call(control.Get(), setting.id, kGetOrCall, {}, changed.get()), S_OK) << setting.name;
    EXPECT_TRUE(SameValue(*changed, *setting.changed)) << setting.name << ": read back";
    // With the method flag alone a setting must not be found; otherwise a call without arguments
    // could pass for a read or a put.
    EXPECT_EQ(Call(control.Get(), setting.id, kMethod), DISP_E_MEMBERNOTFOUND)
        << setting.name << ": no method";
  }
}

struct Answer {
  DISPID id;
  WORD flags;
  HRESULT hr;
  // Left empty for puts and refused calls, which are expected to write no result.
  Variant result;
  const char* why;
};

// Members that answer a constant, hand back state of the control, or do nothing.
std::vector<Answer> Answers() {
  using V = Variant;
  // A filter is a chain of label and pattern pairs parted by "|", here three pairs: supported, CAD
  // and image files. The pieces are adjacent literals that join without a separator, so a break
  // inside "*.psd" changes nothing, while a lost "|" or ";" would.
  const std::wstring open_filter =
      L"Supported files "
      L"(*.dwg;*.dxf;*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.tif;*.tiff;*.psd)|*.dwg;*.dxf;*.bmp;*.jpg;"
      L"*.jpeg;*.png;*.gif;*.tif;*.tiff;*.psd|CAD files (*.dwg;*.dxf)|*.dwg;*.dxf|Image files "
      L"(*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.tif;*.tiff;*.psd)|*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.tif;*.tiff;*."
      L"psd";
  // Some members appear several times because the flags decide the outcome: 247 is refused for a
  // get alone but answers when the method bit is set too, and 246 answers in all three forms. The
  // rows for -518 with no flags and 999 with valid flags separate a bad flag from an unknown
  // DISPID. Sizes and counts are zero because the test has created no window and loaded no
  // drawing.
  return {
      {201, kGet, S_OK, V::UInt(0), "hWnd before the window exists"},
      {209, kGet, S_OK, V::Bool(false), "Active without a scene"},
      {211, kGet, S_OK, V::Int(0), "LayoutsCount without a file name"},
      {215, kGet, S_OK, V::Bool(false), "AlignDisabled"},
      {216, kGet, S_OK, V::Int(0), "VisibleDockClientCount"},
      {226, kGet, S_OK, V(), "Image: nothing"},
      {234, kGet, S_OK, V::Int(0), "ImageWidth without window"},
      {235, kGet, S_OK, V::Int(0), "ImageHeight without window"},
      {236, kGet, S_OK, V::Double(0.0), "mmWidth without window"},
      {237, kGet, S_OK, V::Double(0.0), "mmHeight without window"},
      {241, kGet, S_OK, V(), "Font: nothing"},
      {246, kGet, S_OK, V(), "PictureRect as a property"},
      {246, kMethod, S_OK, V(), "PictureRect as a method"},
      {246, kGetOrCall, S_OK, V(), "PictureRect with both flags"},
      {259, kGetOrCall, S_OK, V(), "Center with both flags"},
      {240, kMethod, S_OK, V(), "CADCoords as a method"},
      {240, kGet, DISP_E_MEMBERNOTFOUND, V(), "CADCoords has no property"},
      {290, kGet, DISP_E_MEMBERNOTFOUND, V(), "MkFPoint has no property"},
      {247, kGet, DISP_E_MEMBERNOTFOUND, V(), "Empty is a method: a get alone finds nothing"},
      {247, kGetOrCall, S_OK, V::Bool(true), "Empty without a file name"},
      {253, kGet, S_OK, V(), "DXFImage"},
      {255, kMethod, S_OK, V::Bool(false), "HasPrevScale with an empty history"},
      {256, kMethod, S_OK, V::Bool(false), "SaveToIni"},
      {257, kMethod, S_OK, V::Bool(false), "LoadFromIni"},
      {263, kMethod, S_OK, V::Bool(false), "ConvertCADToJPEG"},
      {266, kGet, S_OK, V::Text(L""), "Printer"},
      {268, kGet, S_OK, V::Int(0), "PrintersCount"},
      {272, kGet, S_OK, V(), "Picture"},
      {273, kMethod, S_OK, V::Text(open_filter), "GetOpenDialogFilter"},
      {274, kGet, S_OK, V::Bool(true), "Rotatable"},
      {277, kMethod, S_OK, V::Text(L"DWG files (*.dwg)|*.dwg|DXF files (*.dxf)|*.dxf"),
       "GetSaveDialogFilter"},
      {279, kGet, S_OK, V(), "ProgressRect"},
      {284, kGet, S_OK, V::Double(1.0), "ScaleFactor of a new control"},
      {285, kGet, S_OK, V::Bool(true), "VisibleAction"},
      {289, kMethod, S_OK, V::Bool(false), "UsePictureRect"},
      {295, kGet, S_OK, V::Int(2), "LanguagesCount"},
      {298, kMethod, S_OK, V::Bool(false), "ShowPointEx"},
      {303, kGet, S_OK, V(), "ToolBox"},
      {304, kGet, S_OK, V(), "LayoutToolBox"},
      {306, kGet, S_OK, V::Bool(true), "EnabledAction"},
      {307, kMethod, S_OK, V::Text(L""), "FindAutoCADSHXPaths gives DefaultSHXPath"},
      {308, kGet, S_OK, V::Int(0), "hDc"},
      {309, kGet, S_OK, V(), "CADImage"},
      {310, kMethod, S_OK, V::Bool(false), "IsBadRect"},
      {312, kMethod, S_OK, V::Bool(false), "Zoom"},
      {314, kGet, S_OK, V(), "Items"},
      {315, kGet, S_OK, V::Int(0), "Count"},
      {316, kMethod, S_OK, V::Bool(true), "ActionUpdate"},
      {317, kMethod, S_OK, V::Bool(false), "ShowRect"},
      {318, kGet, S_OK, V::Double(0.0), "ViewRotation of a new control"},
      {340, kGet, S_OK, V::Double(0.0), "CursorCADX"},
      {341, kGet, S_OK, V::Double(0.0), "CursorCADY"},
      {343, kGet, S_OK, V::Int(0), "LayerCount without a scene"},
      {349, kGet, S_OK, V::Text(L""), "LastLoadError"},
      {350, kGet, S_OK, V::Text(L""), "LastLoadMode"},
      {351, kGet, S_OK, V::Int(8), "DirectParseLimitMB"},
      {227, kMethod, E_NOTIMPL, V(), "SaveToFile"},
      {228, kMethod, E_NOTIMPL, V(), "SaveToFileEx"},
      {311, kMethod, E_NOTIMPL, V(), "SaveCopyToFile"},
      {232, kMethod, S_OK, V(), "PrevScale with an empty history"},
      {245, kMethod, S_OK, V(), "PictureRepaint without window"},
      {223, kMethod, S_OK, V(), "CheckUpdates"},
      {230, kMethod, S_OK, V(), "ExportToMetafile"},
      {239, kMethod, S_OK, V(), "RefreshAfterRotate"},
      {260, kMethod, S_OK, V(), "Cancel"},
      {261, kMethod, S_OK, V(), "RefreshAfterPictureAssign"},
      {262, kMethod, S_OK, V(), "SetImageBounds"},
      {276, kMethod, S_OK, V(), "ShowPoint"},
      {278, kMethod, S_OK, V(), "ShowInfo"},
      {283, kMethod, S_OK, V(), "ScaledRectPicture"},
      {291, kMethod, S_OK, V(), "MkFRect"},
      {305, kMethod, S_OK, V(), "CurrentLayoutIterate"},
      {313, kMethod, S_OK, V(), "PictureRealign"},
      {241, DISPATCH_PROPERTYPUTREF, S_OK, V(), "Font put by reference, like a put"},
      {253, kPut, S_OK, V(), "DXFImage put"},
      {266, kPut, S_OK, V(), "Printer put"},
      {272, DISPATCH_PROPERTYPUTREF, S_OK, V(), "Picture put by reference"},
      {285, kPut, S_OK, V(), "VisibleAction put"},
      {306, kPut, S_OK, V(), "EnabledAction put"},
      {309, kPut, S_OK, V(), "CADImage put"},
      {999, kGetOrCall, DISP_E_MEMBERNOTFOUND, V(), "a DISPID without member"},
      {-518, 0, DISP_E_MEMBERNOTFOUND, V(), "flags without a dispatch bit"},
  };
}

TEST(MemberDispatcher, ConstantsAndInertMembersByDispidAndFlags) {
  ComPtr<IDispatch> control = CreateControl();
  for (const Answer& row : Answers()) {
    Variant result;
    // Either put bit makes the row a put, so puts by value and by reference take the same branch.
    const bool put = row.flags & (kPut | DISPATCH_PROPERTYPUTREF);
    // A put needs a value or it would be refused for its argument count, so Int(1) is passed for
    // members that ignore it. No result pointer goes with it, and result stays empty.
    const HRESULT hr = put ? Call(control.Get(), row.id, row.flags, {Variant::Int(1)})
                           : Call(control.Get(), row.id, row.flags, {}, result.get());
    EXPECT_EQ(hr, row.hr) << row.why;
    // Checked after refused calls too: a member that fails must not leave a value behind.
    EXPECT_TRUE(SameValue(*result, *row.result)) << row.why;
  }
}

TEST(MemberDispatcher, EntryChecksComeFirst) {
  ComPtr<IDispatch> control = CreateControl();
  VARIANT argument;
  VariantInit(&argument);
  DISPID named = DISPID_PROPERTYPUT;
  // The braces follow the order of DISPPARAMS: arguments, names of arguments, number of arguments,
  // number of names. The first two rows announce an element whose array is null, which has to be
  // caught before it is read; the third has one name for no argument.
  const struct {
    DISPPARAMS params;
    WORD flags;
    HRESULT hr;
    const char* why;
  } rows[] = {
      {{nullptr, nullptr, 1, 0}, kGet, E_POINTER, "an argument announced but missing"},
      {{&argument, nullptr, 1, 1}, kPut, E_POINTER, "a named argument announced but missing"},
      {{&argument, &named, 0, 1}, kPut, DISP_E_BADPARAMCOUNT, "more named arguments than arguments"},
      {{nullptr, nullptr, 0, 0}, kPut, DISP_E_BADPARAMCOUNT, "a put without a value"},
  };
  for (const auto& row : rows) {
    // Invoke takes a pointer to a changeable DISPPARAMS, while the table is const, hence the copy.
    DISPPARAMS params = row.params;
    // Calls Invoke directly to control each field of DISPPARAMS. The Caption DISPID exists and
    // accepts both flags, so the error can only come from the argument checks.
    EXPECT_EQ(control->Invoke(-518, IID_NULL, 0, row.flags, &params, nullptr, nullptr, nullptr), row.hr)
        << row.why;
  }
  EXPECT_EQ(control->Invoke(216, IID_NULL, 0, kGet, nullptr, nullptr, nullptr, nullptr), S_OK)
      << "without DISPPARAMS there are no arguments; without a result nothing is written";
  // A null DISPPARAMS counts as zero arguments, so this put fails like the last row of the table
  // and not with E_POINTER.
  EXPECT_EQ(control->Invoke(-518, IID_NULL, 0, kPut, nullptr, nullptr, nullptr, nullptr),
            DISP_E_BADPARAMCOUNT);
}

TEST(MemberDispatcher, ValuesAreConvertedWithFallbacks) {
  ComPtr<IDispatch> control = CreateControl();
  const auto read = [&](DISPID id) {
    Variant value;
    Get(control.Get(), id, value.get());
    return value;
  };
  // The delay is kept within 0 to 3600: -7 becomes 0 and 5000 becomes 3600, with S_OK in both
  // cases. The order of rows carries meaning: "abc" follows a stored 12, so reading 5 proves that
  // the fallback was written and the earlier value was not just kept.
  const struct {
    Variant value;
    int32_t stored;
    const char* why;
  } delays[] = {
      {Variant::Int(-7), 0, "below the range"},
      {Variant::Int(5000), 3600, "above the range"},
      {Variant::Text(L"12"), 12, "a text that is a number"},
      {Variant::Text(L"abc"), 5, "a text that is no number takes the fallback 5"},
      {Variant::Double(7.4), 7, "a double is rounded"},
  };
  for (const auto& row : delays) {
    ASSERT_EQ(Put(control.Get(), 352, row.value), S_OK) << row.why;
    EXPECT_EQ(read(352)->lVal, row.stored) << row.why;
  }

  // An OLE_COLOR system colour passes bit for bit, and comes back unsigned.
  ASSERT_EQ(Put(control.Get(), -501, Variant::UInt(0x80000005)), S_OK);
  // Read through 258 although it was put through -501, which also shows that the two DISPIDs share
  // one value.
  const Variant color = read(258);
  // With its top bit set, 0x80000005 would be negative as a VT_I4, so the type matters as much as
  // the bits.
  EXPECT_EQ(color.vt(), VT_UI4);
  EXPECT_EQ(color->ulVal, 0x80000005u);

  // Arguments by reference are read through the reference.
  LONG pixels = 144;
  VARIANT by_reference;
  VariantInit(&by_reference);
  // The variant holds just the address of pixels. The variable has to live until Invoke returns,
  // and since the variant owns nothing it needs no clearing.
  by_reference.vt = VT_BYREF | VT_I4;
  by_reference.plVal = &pixels;
  // By the automation convention, the value of a put is an argument named DISPID_PROPERTYPUT.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{&by_reference, &named, 1, 1};
  ASSERT_EQ(control->Invoke(206, IID_NULL, 0, kPut, &params, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(read(206)->lVal, 144);

  // A text ends at its first NUL unit; a put by reference stores like a put.
  ASSERT_EQ(
      Put(control.Get(), -518, Variant::Text(std::wstring(L"Plan\0hidden", 11)), DISPATCH_PROPERTYPUTREF),
      S_OK);
  // The text was built with an explicit length of 11 (4 + 1 + 6 units) to carry the NUL into the
  // control; without the length the literal would already end at "Plan" and the check would prove
  // nothing.
  EXPECT_EQ(Text(*read(-518)), L"Plan");

  // A named argument is not matched by name: the put takes element 0 whatever it is called.
  VARIANT value = *Variant::Bool(false);
  DISPID other_name = 12345;
  DISPPARAMS misnamed{&value, &other_name, 1, 1};
  ASSERT_EQ(control->Invoke(-514, IID_NULL, 0, kPut, &misnamed, nullptr, nullptr, nullptr), S_OK);
  // A new control starts enabled, so reading false shows that the misnamed argument was really
  // stored.
  EXPECT_EQ(read(-514)->boolVal, VARIANT_FALSE);
  ASSERT_EQ(Put(control.Get(), -514, Variant::Text(L"no flag")), S_OK);
  EXPECT_EQ(read(-514)->boolVal, VARIANT_FALSE) << "a text that is no flag takes the fallback false";
}

TEST(MemberDispatcher, IndexedMembersCheckTheirIndex) {
  ComPtr<IDispatch> control = CreateControl();
  // LanguagesCount is 2, so 0 and 1 are the valid indexes. An index outside them, or none, gives
  // an empty text with S_OK, whereas the layer members below report an error.
  const struct {
    std::vector<Variant> index;
    const wchar_t* language;
  } languages[] = {
      {{Variant::Int(0)}, L"zh-CN"},
      {{Variant::Int(1)}, L"en"},
      {{Variant::Int(5)}, L""},
      {{}, L""},
  };
  for (const auto& row : languages) {
    Variant result;
    const HRESULT hr = row.index.empty() ? Call(control.Get(), 294, kGetOrCall, {}, result.get())
                                         : Call(control.Get(), 294, kGetOrCall, {row.index[0]}, result.get());
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(Text(*result), row.language);
  }

  // A new control has no layers: every index is out of range, and a missing one too.
  const struct {
    // Two errors are kept apart: too few arguments give DISP_E_BADPARAMCOUNT, an index outside the
    // list gives DISP_E_BADINDEX. LayerName is the exception and reports a bad index even when
    // none is passed. ShowAllLayers takes a flag and no index, so it succeeds on an empty list.
    DISPID id;
    WORD flags;
    std::vector<Variant> arguments;
    HRESULT hr;
    const char* why;
  } layers[] = {
      {344, kGet, {}, DISP_E_BADINDEX, "LayerName without index"},
      {344, kGet, {Variant::Int(0)}, DISP_E_BADINDEX, "LayerName at LayerCount"},
      {345, kMethod, {}, DISP_E_BADPARAMCOUNT, "LayerVisible without index"},
      {345, kMethod, {Variant::Int(-1)}, DISP_E_BADINDEX, "LayerVisible at -1"},
      {346, kMethod, {Variant::Int(0)}, DISP_E_BADPARAMCOUNT, "SetLayerVisible needs two arguments"},
      {346,
       kMethod,
       {Variant::Int(0), Variant::Bool(true)},
       DISP_E_BADINDEX,
       "SetLayerVisible at LayerCount"},
      {347, kMethod, {}, DISP_E_BADPARAMCOUNT, "ShowAllLayers without flag"},
      {347, kMethod, {Variant::Bool(false)}, S_OK, "ShowAllLayers on an empty list"},
      {348, kMethod, {Variant::Int(0)}, DISP_E_BADINDEX, "LayerColor at LayerCount"},
  };
  for (const auto& row : layers) {
    // Starts as an error that no row expects, so a row with three arguments, for which no branch
    // below makes a call, would fail instead of passing unnoticed.
    HRESULT hr = E_FAIL;
    if (row.arguments.empty()) hr = Call(control.Get(), row.id, row.flags);
    if (row.arguments.size() == 1) hr = Call(control.Get(), row.id, row.flags, {row.arguments[0]});
    if (row.arguments.size() == 2)
      hr = Call(control.Get(), row.id, row.flags, {row.arguments[0], row.arguments[1]});
    EXPECT_EQ(hr, row.hr) << row.why;
  }
}

TEST(MemberDispatcher, MembersThatFireEvents) {
  ComPtr<IDispatch> control = CreateControl();
  auto sink = orvane::testing::RecordingEventSink::Create(&kIidIOrvaneTqEvents);
  ComPtr<IConnectionPointContainer> container;
  ComPtr<IConnectionPoint> point;
  DWORD cookie = 0;
  ASSERT_EQ(control.As(&container), S_OK);
  ASSERT_EQ(container->FindConnectionPoint(kIidIOrvaneTqEvents, point.GetAddressOf()), S_OK);
  // Events are recorded from here on, so the connection has to stand before the first call under
  // test.
  ASSERT_EQ(point->Advise(sink.Get(), &cookie), S_OK);

  EXPECT_EQ(Call(control.Get(), 232, kMethod), S_OK);  // PrevScale with nothing to restore
  EXPECT_TRUE(sink->ids().empty()) << "an empty history fires no OnScaling";
  // The first put changes the index from its default 0 to 224 and the second repeats it. Two
  // events in the list therefore show that the control does not compare old and new values before
  // firing.
  EXPECT_EQ(Put(control.Get(), 224, Variant::Int(224)), S_OK);
  EXPECT_EQ(Put(control.Get(), 224, Variant::Int(224)), S_OK);
  EXPECT_EQ(sink->ids(), (std::vector<DISPID>{219, 219}))
      << "OnLayoutChange for every put, whatever the value";
  // Ends the connection that Advise made, so the control lets go of the sink before the test
  // leaves.
  point->Unadvise(cookie);
}

// A parse stand-in: every file reads as a scene of two segments on one layer.
int32_t ParseTwoSegments(const char16_t*, CadTqDocument** out) {
  // The scene is made with new and handed out through out; this function keeps no pointer to it.
  // The path is ignored, so the content of the file does not matter.
  auto* scene = new CadTqDocument;
  scene->layers = {{0, 1, kSceneWhite, 0}};
  scene->layer_name_chars = {'0'};
  // The two diagonals of a 10 by 10 square, both on layer 0; the extents below enclose them
  // exactly.
  scene->segments = {{0, 0, 10, 10, kSceneWhite, 0, 0, 0.0}, {0, 10, 10, 0, kSceneWhite, 0, 0, 0.0}};
  scene->extents = {0, 0, 10, 10};
  *out = scene;
  // Zero reports success, and by then *out has to be set.
  return 0;
}

// CloseFile and a put of an empty FileName release a loaded drawing and all the control built from
// it: the scene, its item boxes and indexes, layers, history, the file name and the load's texts.
TEST(MemberDispatcher, ClosingTheDrawingReleasesEverythingBuiltFromIt) {
  const struct {
    const char* why;
    // The lambdas below capture nothing, which is what lets them convert to this plain function
    // pointer.
    HRESULT (*close)(IDispatch*);
  } ways[] = {
      {"CloseFile", [](IDispatch* c) { return Call(c, 217, kMethod); }},
      {"an empty FileName", [](IDispatch* c) { return Put(c, 242, Variant::Text(L"")); }},
  };
  for (const auto& way : ways) {
    // A new control for each way of closing, so the second cannot profit from what the first has
    // already released.
    ComPtr<IDispatch> control = CreateControl();
    // The index storage and the view history are read from the object itself, since the automation
    // members tell only part of it: HasPrevScale says whether there is a history, and no member
    // used here gives the bytes held.
    OrvaneControl* object = testing::ControlOf(control.Get());
    // One folder holds the drawing. The other stays empty and is given as the parser's folder, so
    // no parser executable lies there and the scene can come only from ParseTwoSegments.
    ScratchDir files, no_parser;
    LoaderCalls calls;
    calls.parse = ParseTwoSegments;
    calls.parser_directory = no_parser.Dir();
    // Has to come before the load below, which is to use the replaced parse function and parser
    // folder.
    object->SetLoaderCalls(calls);
    const std::wstring path = files.Path(L"plan.dwg");
    // The file must exist although its content is never parsed: ChooseIsolatedLoad picks the
    // parser process when attributes cannot be read. Eight bytes in a .dwg are also far below the
    // 8 MiB limit for direct loading.
    ASSERT_TRUE(testing::WriteWholeFile(path, "stand-in"));
    ASSERT_EQ(Call(control.Get(), 225, kMethod, {Variant::Text(path)}), S_OK);
    ASSERT_EQ(Call(control.Get(), 220, kMethod,
                   {Variant::Bool(true), Variant::Double(2), Variant::Int(-1), Variant::Int(-1)}),
              S_OK);  // a view to remember
    // These three checks make the later ones meaningful: a control that had loaded nothing would
    // pass every test for emptiness after closing.
    ASSERT_NE(object->scene(), nullptr) << way.why;
    ASSERT_GT(object->scene_index().HeldBytes(), 0u) << way.why;
    ASSERT_FALSE(object->view_history().empty()) << way.why;

    EXPECT_EQ(way.close(control.Get()), S_OK) << way.why;
    EXPECT_EQ(object->scene(), nullptr) << way.why;
    // Clearing a container usually keeps its capacity, so an index that is merely emptied could
    // still hold memory; zero bytes asks for the storage itself to be given back.
    EXPECT_EQ(object->scene_index().HeldBytes(), 0u) << way.why << ": the index storage goes too";
    EXPECT_TRUE(object->view_history().empty()) << way.why;
    const auto get = [&](DISPID id, WORD flags) {
      Variant value;
      // EXPECT_EQ is needed here, since the ASSERT macros return without a value and do not
      // compile in a lambda that returns a Variant.
      EXPECT_EQ(Call(control.Get(), id, flags, {}, value.get()), S_OK) << way.why << " " << id;
      return value;
    };
    // From here on the answers have to match those of a control that never loaded a file: not
    // active, empty, no layouts, no load mode and no earlier view.
    EXPECT_EQ(get(209, kGet)->boolVal, VARIANT_FALSE) << way.why << ": Active";
    EXPECT_EQ(get(323, kGet)->lVal, 0) << way.why << ": SegmentCount";
    EXPECT_EQ(get(343, kGet)->lVal, 0) << way.why << ": LayerCount";
    EXPECT_EQ(Text(*get(242, kGet)), L"") << way.why << ": FileName";
    // Empty is a method and refuses a get alone, hence both flags here while the properties around
    // it take the get flag.
    EXPECT_EQ(get(247, kGetOrCall)->boolVal, VARIANT_TRUE) << way.why << ": Empty";
    EXPECT_EQ(get(211, kGet)->lVal, 0) << way.why << ": LayoutsCount";
    EXPECT_EQ(Text(*get(350, kGet)), L"") << way.why << ": LastLoadMode";
    EXPECT_EQ(get(255, kMethod)->boolVal, VARIANT_FALSE) << way.why << ": HasPrevScale";
  }
}

}  // namespace member_dispatcher_test
}  // namespace orvane::control
