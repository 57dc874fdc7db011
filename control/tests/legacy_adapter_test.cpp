/*
 * These tests call the control's legacy interface by slot number and then try the helpers that
 * pack arguments into variants and unpack results from them. A slot call forwards to the
 * dispatcher, so one call checks the slot's position, its argument types and the conversion in
 * both directions. Out variables mostly start with a wrong value, so that a slot that writes
 * nothing is noticed. Strings that come back belong to the test and are freed by a small helper.
 */
#include "control/legacy_adapter.h"

#include <windows.h>

#include <oleauto.h>

#include <string>

#include <gtest/gtest.h>

#include "control/tests/control_test_support.h"
#include "testing/ole_container_host.h"

// The legacy dual interface as an early-bound host calls it: through virtual-table slots by number,
// so the table's layout is checked along with what each slot packs and unpacks.

namespace orvane::control {
namespace legacy_adapter_test {

using testing::ComPtr;
using testing::CreateControl;

// Calls virtual-table slot `slot` of the primary interface with the arguments given.
template <class... Args>
HRESULT CallSlot(IDispatch* primary, int slot, Args... args) {
  using Function = HRESULT(STDMETHODCALLTYPE*)(IDispatch*, Args...);
  // The first pointer in the object leads to its table of functions, counted from 0. IUnknown
  // fills slots 0 to 2 and IDispatch 3 to 6, so the interface's own members begin at slot 7. The
  // function type is built from the argument types as passed, which is why callers cast: a wrong
  // width or type would call the slot with a wrong signature.
  void** table = *reinterpret_cast<void***>(primary);
  return reinterpret_cast<Function>(table[slot])(primary, args...);
}

// Takes over the string and frees it. The length comes from the string's own prefix, so embedded
// nulls survive, and a null string has length 0 and becomes empty.
std::wstring Take(BSTR text) {
  std::wstring out(text != nullptr ? text : L"", SysStringLen(text));
  SysFreeString(text);
  return out;
}

TEST(LegacyInterface, SlotsForwardToTheDispatcher) {
  ComPtr<IDispatch> control = CreateControl();
  IDispatch* primary = control.Get();

  VARIANT_BOOL flag = VARIANT_TRUE;
  EXPECT_EQ(CallSlot(primary, 7, &flag), S_OK) << "AutoScroll get";
  EXPECT_EQ(flag, VARIANT_FALSE);
  EXPECT_EQ(CallSlot(primary, 8, static_cast<VARIANT_BOOL>(VARIANT_TRUE)), S_OK) << "AutoScroll put";
  EXPECT_EQ(CallSlot(primary, 7, &flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);

  BSTR caption = nullptr;
  ASSERT_EQ(CallSlot(primary, 13, &caption), S_OK) << "Caption get";
  EXPECT_EQ(Take(caption), L"OrvaneTq") << "a string the caller owns";
  // A null BSTR stands for an empty string. Reading it back must still give a real string of
  // length 0, as checked below.
  EXPECT_EQ(CallSlot(primary, 14, static_cast<BSTR>(nullptr)), S_OK) << "Caption put with a null string";
  caption = nullptr;
  ASSERT_EQ(CallSlot(primary, 13, &caption), S_OK);
  EXPECT_NE(caption, nullptr);
  EXPECT_EQ(Take(caption), L"");
  EXPECT_EQ(CallSlot(primary, 13, static_cast<BSTR*>(nullptr)), E_POINTER);

  // This color has its top bit set, so it would be negative as a signed 32-bit value. It must come
  // back with the same bits.
  EXPECT_EQ(CallSlot(primary, 16, static_cast<OLE_COLOR>(0x80000005)), S_OK) << "Color put, unsigned";
  OLE_COLOR color = 0;
  EXPECT_EQ(CallSlot(primary, 15, &color), S_OK);
  EXPECT_EQ(color, 0x80000005u);

  long scale = 99;
  EXPECT_EQ(CallSlot(primary, 45, static_cast<VARIANT_BOOL>(VARIANT_TRUE), 2.0, -1L, -1L, &scale),
            DISP_E_MEMBERNOTFOUND)
      << "ScaleImage arrives with the view code";
  EXPECT_EQ(scale, 0) << "the out value is cleared before anything else";
  EXPECT_EQ(CallSlot(primary, 50, static_cast<BSTR>(nullptr)), E_NOTIMPL) << "SaveToFile";

  // A non-null start value shows that the slot itself writes the null: success with no object.
  IUnknown* object = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(CallSlot(primary, 84, &object), S_OK) << "PictureRect";
  EXPECT_EQ(object, nullptr);
  object = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(CallSlot(primary, 87, &object), S_OK) << "Center";
  EXPECT_EQ(object, nullptr);

  BSTR printer = nullptr;
  EXPECT_EQ(CallSlot(primary, 99, 3L, &printer), S_OK) << "Printer get with any index";
  EXPECT_EQ(Take(printer), L"");
  BSTR language = nullptr;
  EXPECT_EQ(CallSlot(primary, 137, 0L, &language), S_OK) << "Languages get";
  EXPECT_EQ(Take(language), L"zh-CN");

  // The slot is present in the table although it does nothing. Without it, the members at 120 and
  // 121 would each move down by one.
  EXPECT_EQ(CallSlot(primary, 119), E_NOTIMPL) << "the slot without member";
  long depth = 5;
  EXPECT_EQ(CallSlot(primary, 121, 6L), S_OK)
      << "RasterColorDepth put: the slots after the gap keep their places";
  EXPECT_EQ(CallSlot(primary, 120, &depth), S_OK);
  EXPECT_EQ(depth, 6);
  OLE_HANDLE window = 7;
  EXPECT_EQ(CallSlot(primary, 136, &window), S_OK) << "hWnd";
  EXPECT_EQ(window, 0u);

  IFontDisp* font = reinterpret_cast<IFontDisp*>(1);
  EXPECT_EQ(CallSlot(primary, 156, &font), S_OK) << "Font get";
  EXPECT_EQ(font, nullptr);
  // The host object lacks IDispatch, so the put must fail. The count of 1 at the end of the test
  // shows that the refused call kept no reference.
  auto not_dispatch = orvane::testing::OleContainerHost::Create();
  EXPECT_EQ(CallSlot(primary, 158, static_cast<IUnknown*>(static_cast<IOleClientSite*>(not_dispatch.Get()))),
            E_NOINTERFACE)
      << "Font putref with an object that has no IDispatch";
  EXPECT_EQ(CallSlot(primary, 158, static_cast<IUnknown*>(primary)), S_OK) << "Font putref with an object";

  // The variant is passed by value, as the slot's signature has it, and holds a plain number that
  // needs no clearing.
  VARIANT rect;
  VariantInit(&rect);
  rect.vt = VT_I4;
  rect.lVal = 4;
  VARIANT_BOOL shown = VARIANT_TRUE;
  EXPECT_EQ(CallSlot(primary, 176, rect, &shown), S_OK) << "ShowRect";
  EXPECT_EQ(shown, VARIANT_FALSE);
  EXPECT_EQ(not_dispatch->references(), 1);
}

TEST(LegacyInterface, PackingAndUnpacking) {
  // A string argument is copied with its full length, embedded NULs included.
  BSTR text = SysAllocStringLen(L"a\0b", 3);
  VARIANT slot;
  VariantInit(&slot);
  ASSERT_EQ(legacy::PackArgument(slot, text), S_OK);
  // Different pointers and the full length of 3 prove a real copy. A copy that stopped at the
  // first null would have length 1.
  EXPECT_NE(slot.bstrVal, text);
  EXPECT_EQ(SysStringLen(slot.bstrVal), 3u);
  VariantClear(&slot);
  SysFreeString(text);

  // A string result is detached before the result is cleared: the caller's string stays its own.
  VARIANT result;
  VariantInit(&result);
  result.vt = VT_BSTR;
  result.bstrVal = SysAllocString(L"kept");
  BSTR out = nullptr;
  ASSERT_EQ(legacy::UnpackResult(result, &out), S_OK);
  EXPECT_EQ(result.vt, VT_EMPTY) << "the result no longer owns the string";
  EXPECT_EQ(result.bstrVal, nullptr);
  // Clearing the emptied result frees nothing, so the string now held by the caller is still valid
  // on the next line.
  VariantClear(&result);
  EXPECT_EQ(Take(out), L"kept");

  // Interface results: an object is queried, no object is a null pointer, anything else mismatches.
  ComPtr<IDispatch> control = CreateControl();
  VARIANT object;
  VariantInit(&object);
  // The variant only borrows the control's pointer and is never cleared. Clearing it would release
  // a reference that the smart pointer owns.
  object.vt = VT_DISPATCH;
  object.pdispVal = control.Get();
  ComPtr<IOleObject> ole;
  EXPECT_EQ(legacy::ResultToInterface(object, IID_IOleObject, reinterpret_cast<void**>(ole.GetAddressOf())),
            S_OK);
  EXPECT_NE(ole, nullptr);
  VARIANT empty;
  VariantInit(&empty);
  void* none = nullptr;  // the adapter clears the caller's pointer first
  // An empty result counts as success without an object. The function need not write the pointer
  // in this case, so the caller has to start from null.
  EXPECT_EQ(legacy::ResultToInterface(empty, IID_IOleObject, &none), S_OK);
  EXPECT_EQ(none, nullptr);
  VARIANT number;
  VariantInit(&number);
  number.vt = VT_I4;
  EXPECT_EQ(legacy::ResultToInterface(number, IID_IOleObject, &none), DISP_E_TYPEMISMATCH);
}

}  // namespace
}  // namespace orvane::control
