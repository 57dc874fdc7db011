/*
 * Carries typed values into VARIANT slots for a call and brings a VARIANT result back as a typed
 * value. A packed slot owns its string copy or interface reference, so ClearVariant or
 * ClearVariantList has to follow once the slot is done with. The scalar and string converters
 * change the result in place and write their output only when the conversion succeeds.
 */
#include "control/legacy_adapter.h"

#include <oleauto.h>

namespace orvane::control::legacy {

HRESULT PackArgument(VARIANT& slot, VARIANT_BOOL value) {
  slot.vt = VT_BOOL;
  slot.boolVal = value;  // the caller's 16-bit value unchanged
  return S_OK;
}

HRESULT PackArgument(VARIANT& slot, long value) {
  slot.vt = VT_I4;
  slot.lVal = value;
  return S_OK;
}

HRESULT PackArgument(VARIANT& slot, OLE_COLOR value) {
  slot.vt = VT_UI4;
  slot.ulVal = value;
  return S_OK;
}

HRESULT PackArgument(VARIANT& slot, double value) {
  slot.vt = VT_R8;
  slot.dblVal = value;
  return S_OK;
}

HRESULT PackArgument(VARIANT& slot, BSTR value) {
  slot.vt = VT_BSTR;
  slot.bstrVal = nullptr;
  if (value == nullptr) return S_OK;  // a null BSTR stays null
  // Copying by SysStringLen keeps embedded zeros, and an empty string stays a non-null BSTR.
  slot.bstrVal = SysAllocStringLen(value, SysStringLen(value));
  return slot.bstrVal != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT PackArgument(VARIANT& slot, IUnknown* value) {
  slot.vt = VT_DISPATCH;
  slot.pdispVal = nullptr;
  if (value == nullptr) return S_OK;
  // The reference gained here belongs to the slot; an object without IDispatch makes the packing
  // fail.
  return value->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&slot.pdispVal));
}

HRESULT PackArgument(VARIANT& slot, const VARIANT& value) {
  // VariantCopy clears its destination first, so the slot must already be an initialised VARIANT.
  return VariantCopy(&slot, const_cast<VARIANT*>(&value));
}

HRESULT ResultToBool(VARIANT& result, VARIANT_BOOL* out) {
  // A nonzero number becomes VARIANT_TRUE: 5 yields -1.
  const HRESULT hr = VariantChangeType(&result, &result, 0, VT_BOOL);
  if (FAILED(hr)) return hr;
  *out = result.boolVal;
  return S_OK;
}

HRESULT ResultToInt32(VARIANT& result, long* out) {
  const HRESULT hr = VariantChangeType(&result, &result, 0, VT_I4);
  if (FAILED(hr)) return hr;
  *out = result.lVal;
  return S_OK;
}

HRESULT UnpackResult(VARIANT& result, OLE_COLOR* out) {
  // A negative VT_I4 does not fit VT_UI4 and fails as an overflow.
  const HRESULT hr = VariantChangeType(&result, &result, 0, VT_UI4);
  if (FAILED(hr)) return hr;
  *out = result.ulVal;
  return S_OK;
}

HRESULT UnpackResult(VARIANT& result, OLE_HANDLE* out) {
  const HRESULT hr = VariantChangeType(&result, &result, 0, VT_UI4);
  if (FAILED(hr)) return hr;
  *out = result.ulVal;
  return S_OK;
}

HRESULT UnpackResult(VARIANT& result, double* out) {
  const HRESULT hr = VariantChangeType(&result, &result, 0, VT_R8);
  if (FAILED(hr)) return hr;
  *out = result.dblVal;
  return S_OK;
}

HRESULT UnpackResult(VARIANT& result, BSTR* out) {
  const HRESULT hr = VariantChangeType(&result, &result, 0, VT_BSTR);
  if (FAILED(hr)) return hr;
  *out = result.bstrVal;
  // The string now belongs to the caller; emptying the VARIANT keeps a later VariantClear from
  // freeing it.
  result.bstrVal = nullptr;
  result.vt = VT_EMPTY;
  return S_OK;
}

HRESULT ResultToInterface(const VARIANT& result, REFIID iid, void** out) {
  VARIANT copy;
  VariantInit(&copy);
  // VariantCopyInd follows VT_BYREF, so a result passed by reference is tested by the value it
  // points to.
  HRESULT hr = VariantCopyInd(&copy, const_cast<VARIANT*>(&result));
  if (SUCCEEDED(hr)) {
    if ((copy.vt == VT_DISPATCH || copy.vt == VT_UNKNOWN) && copy.punkVal != nullptr) {
      hr = copy.punkVal->QueryInterface(iid, out);
    } else if (copy.vt == VT_EMPTY || copy.vt == VT_DISPATCH || copy.vt == VT_UNKNOWN) {
      // This path does not write to out, so the caller must have set it to null.
      hr = S_OK;  // no object: a null pointer
    } else {
      hr = DISP_E_TYPEMISMATCH;
    }
  }
  // Releases only the copy's reference; the one QueryInterface returned stays with the caller.
  VariantClear(&copy);
  return hr;
}

void ClearVariant(VARIANT& value) {
  VariantClear(&value);
}

void ClearVariantList(VARIANT* values, size_t count) {
  for (size_t i = 0; i < count; ++i) VariantClear(&values[i]);
}

}  // namespace orvane::control::legacy
