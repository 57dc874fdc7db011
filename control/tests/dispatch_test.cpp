/*
 * Calls the control's IDispatch directly and checks the exact HRESULTs and outputs a client sees.
 * Each test creates its own control, so none depends on another's state. Error information is the
 * exception: it belongs to the thread, so the tests that use it set it first and then take it off
 * again with GetErrorInfo. Output arguments are often filled with a marker beforehand, to tell a
 * value that was written from one left alone.
 */
#include <windows.h>

#include <oleauto.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "control/com_ids.h"
#include "control/tests/control_test_support.h"

// The dispatch entry: name lookup through the type library and the built-in table, type
// information, Invoke's checks and the error information a failing member leaves.

namespace orvane::control {
namespace dispatch_test {

using testing::ComPtr;
using testing::CreateControl;
using testing::Put;
using testing::Variant;

// One GetIDsOfNames call: the names passed together, the result expected, and the id expected for
// each name, with DISPID_UNKNOWN where one doesn't resolve. The last field is printed when the row
// fails.
struct Lookup {
  std::vector<const wchar_t*> names;
  HRESULT hr;
  std::vector<DISPID> ids;
  const char* why;
};

// The first name is the member and later ones are its parameters. LoadFile and OpenFile share id
// 225, yet FileName resolves to parameter 0 after the first and to property 242 after the second,
// which shows which source answered. One unresolved name fails the call, but LayerColor still gets
// its 348.
TEST(DispatchEntry, NamesResolveThroughTheTypeLibraryThenTheTable) {
  ComPtr<IDispatch> control = CreateControl();
  const Lookup rows[] = {
      {{L"Caption"}, S_OK, {-518}, "a standard DISPID from the type library"},
      {{L"Enabled"}, S_OK, {-514}, "a standard DISPID from the type library"},
      {{L"color"}, S_OK, {-501}, "any case"},
      {{L"oPeNfIlE"}, S_OK, {225}, "OpenFile, only in the table, in any case"},
      {{L"Refresh"}, S_OK, {245}, "the second name of PictureRepaint"},
      {{L"BACKGROUNDCOLOR"}, S_OK, {258}, "the second spelling of BackGroundColor"},
      {{L"DirectParseLimitMB"}, S_OK, {351}, "a name only the table has"},
      {{L"LastLoadMode"}, S_OK, {350}, "a name only the table has"},
      {{L"ProgressDelaySeconds"}, S_OK, {352}, ""},
      {{L"LoadFile", L"FileName"}, S_OK, {225, 0}, "a member and its parameter, from the type library"},
      {{L"OpenFile", L"FileName"},
       S_OK,
       {225, 242},
       "the table knows members only: FileName is the property"},
      {{L"LayerColor", L"Index"},
       DISP_E_UNKNOWNNAME,
       {348, DISPID_UNKNOWN},
       "no parameter names in the table"},
      {{L"NoSuchMember"}, DISP_E_UNKNOWNNAME, {DISPID_UNKNOWN}, "unknown everywhere"},
      {{}, S_OK, {}, "no names"},
  };
  for (const Lookup& row : rows) {
    std::vector<LPOLESTR> names;
    for (const wchar_t* name : row.names) names.push_back(const_cast<LPOLESTR>(name));
    names.reserve(1);  // an array, also for no names
    // The extra element keeps the array pointer valid for the row without names. It is dropped
    // again before the comparison, so the sizes match.
    std::vector<DISPID> ids(row.names.size() + 1, 777);
    EXPECT_EQ(control->GetIDsOfNames(IID_NULL, names.data(), static_cast<UINT>(names.size()), 0, ids.data()),
              row.hr)
        << row.why;
    ids.pop_back();
    EXPECT_EQ(ids, row.ids) << row.why;
  }

  // A null name among the names: nothing is written.
  LPOLESTR names[] = {const_cast<LPOLESTR>(L"Caption"), nullptr};
  // 777 is just a marker. The first name is one that resolves, so finding 777 still in place shows
  // that the null was noticed before any id was stored.
  DISPID ids[] = {777, 777};
  EXPECT_EQ(control->GetIDsOfNames(IID_NULL, names, 2, 0, ids), E_POINTER);
  EXPECT_EQ(ids[0], 777);
  EXPECT_EQ(control->GetIDsOfNames(IID_NULL, nullptr, 1, 0, ids), E_POINTER);
  EXPECT_EQ(control->GetIDsOfNames(IID_NULL, names, 1, 0, nullptr), E_POINTER);
}

TEST(DispatchEntry, TypeInformationComesFromTheControlsOwnLibrary) {
  ComPtr<IDispatch> control = CreateControl();
  UINT count = 0;
  EXPECT_EQ(control->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(control->GetTypeInfoCount(nullptr), E_POINTER);
  ComPtr<ITypeInfo> info;
  // There is one type information, so index 0 is the only valid one and 1 is the first out of
  // range.
  EXPECT_EQ(control->GetTypeInfo(1, 0, info.GetAddressOf()), DISP_E_BADINDEX);
  ASSERT_EQ(control->GetTypeInfo(0, 0, info.GetAddressOf()), S_OK);
  TYPEATTR* attributes = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
  // The GUID is that of the control's dispatch interface, so the description is of the interface
  // and not of the class.
  EXPECT_EQ(attributes->guid, kIidIOrvaneTq);
  // The attributes belong to the type information and must be handed back to it, not freed by the
  // caller.
  info->ReleaseTypeAttr(attributes);
}

// Everything but the interface identifier is valid, -518 being Caption, so the refusal can only
// come from that check. The result must stay VT_EMPTY.
TEST(DispatchEntry, InvokeAcceptsOnlyTheNullInterfaceIdentifier) {
  ComPtr<IDispatch> control = CreateControl();
  DISPPARAMS none{};
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(control->Invoke(-518, IID_IDispatch, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr),
            DISP_E_UNKNOWNINTERFACE);
  EXPECT_EQ(result.vt, VT_EMPTY);
}

TEST(DispatchEntry, AFailingMemberLeavesExceptionInformationAlone) {
  ComPtr<IDispatch> control = CreateControl();
  // A description of the caller's own, left on the thread before the call.
  ComPtr<ICreateErrorInfo> create;
  ASSERT_EQ(CreateErrorInfo(create.GetAddressOf()), S_OK);
  create->SetDescription(const_cast<LPOLESTR>(L"earlier description"));
  ComPtr<IErrorInfo> earlier;
  ASSERT_EQ(create.As(&earlier), S_OK);
  // Puts the description in the thread's error slot, where a member that cleared or replaced error
  // information would disturb it.
  SetErrorInfo(0, earlier.Get());

  // The member's result is returned as it is; EXCEPINFO belongs to DISP_E_EXCEPTION only, so no
  // string is put where a caller that sees another result would not free it.
  EXCEPINFO exception{};
  Variant value = Variant::Int(1);
  // A shallow copy is enough, since an integer owns nothing and value outlives the call.
  VARIANT argument = *value;
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{&argument, &named, 1, 1};
  // No member has id 999, so the put fails with a result other than DISP_E_EXCEPTION.
  EXPECT_EQ(control->Invoke(999, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, &exception, nullptr),
            DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(exception.scode, 0);
  EXPECT_EQ(exception.bstrSource, nullptr);
  EXPECT_EQ(exception.bstrDescription, nullptr);

  // The thread's error info is still there for the caller.
  ComPtr<IErrorInfo> current;
  // GetErrorInfo returns S_FALSE when the slot is empty, so S_OK already proves something was
  // left. It also empties the slot, leaving nothing for later tests.
  ASSERT_EQ(GetErrorInfo(0, current.GetAddressOf()), S_OK);
  BSTR description = nullptr;
  current->GetDescription(&description);
  EXPECT_STREQ(description, L"earlier description");
  SysFreeString(description);
}

TEST(DispatchEntry, ErrorInformationNamesTheControl) {
  // SetComErrorInfo hands back the code it was given, so a member can record the text and return
  // the failure in one statement.
  EXPECT_EQ(OrvaneControl::SetComErrorInfo(E_FAIL, L"Orvane 接口错误：bad"), E_FAIL);
  ComPtr<IErrorInfo> info;
  ASSERT_EQ(GetErrorInfo(0, info.GetAddressOf()), S_OK);
  BSTR source = nullptr, description = nullptr;
  GUID guid{};
  info->GetSource(&source);
  info->GetDescription(&description);
  info->GetGUID(&guid);
  EXPECT_STREQ(source, L"OrvaneTq Control");
  EXPECT_STREQ(description, L"Orvane 接口错误：bad");
  EXPECT_EQ(guid, kIidIOrvaneTq);
  SysFreeString(source);
  SysFreeString(description);

  ComPtr<IDispatch> control = CreateControl();
  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(control.As(&support), S_OK);
  // S_OK tells a client that error information may be relied on after a failure through that
  // interface. Only the control's own interface is claimed here; plain IDispatch gets S_FALSE.
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(kIidIOrvaneTq), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
}

}  // namespace
}  // namespace orvane::control
