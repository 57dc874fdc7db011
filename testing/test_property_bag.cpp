/*
 * Keeps named VARIANTs in a map that owns deep copies, behind a reference-counted IPropertyBag.
 * Set and Write both store through the same path, but only Write records the name in the order
 * list and honours the chosen failure.
 */
#include "testing/test_property_bag.h"

namespace orvane::testing {

Microsoft::WRL::ComPtr<TestPropertyBag> TestPropertyBag::Create() {
  Microsoft::WRL::ComPtr<TestPropertyBag> bag;
  *bag.GetAddressOf() = new TestPropertyBag();  // the creation reference (MinGW's Attach would add one)
  return bag;
}

TestPropertyBag::~TestPropertyBag() {
  // The map does not know how to free a VARIANT, so strings and interface references are released
  // here.
  for (auto& [name, value] : values_) VariantClear(&value);
}

void TestPropertyBag::Set(const std::wstring& name, const VARIANT& value) {
  // A new name yields a zeroed slot, which is VT_EMPTY, so clearing it is valid.
  VARIANT& slot = values_[name];
  VariantClear(&slot);
  VariantCopy(&slot, const_cast<VARIANT*>(&value));
}

const VARIANT* TestPropertyBag::Find(const std::wstring& name) const {
  const auto it = values_.find(name);
  // Points into the map: a later Set of the same name changes the value behind it.
  return it != values_.end() ? &it->second : nullptr;
}

HRESULT STDMETHODCALLTYPE TestPropertyBag::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (iid != IID_IUnknown && iid != IID_IPropertyBag) return E_NOINTERFACE;
  *out = static_cast<IPropertyBag*>(this);
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE TestPropertyBag::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG STDMETHODCALLTYPE TestPropertyBag::Release() {
  const LONG count = InterlockedDecrement(&references_);
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

HRESULT STDMETHODCALLTYPE TestPropertyBag::Read(LPCOLESTR name, VARIANT* value, IErrorLog*) {
  if (name == nullptr || value == nullptr) return E_POINTER;
  const VARIANT* stored = Find(name);
  if (stored == nullptr) return E_INVALIDARG;
  // VariantCopy clears the destination first, so the caller must pass an initialized VARIANT.
  return VariantCopy(value, const_cast<VARIANT*>(stored));
}

HRESULT STDMETHODCALLTYPE TestPropertyBag::Write(LPCOLESTR name, VARIANT* value) {
  if (name == nullptr || value == nullptr) return E_POINTER;
  // Tested before anything is recorded, so a failed write appears neither in written() nor in the
  // values. An empty fail_write_of turns this off.
  if (!fail_write_of.empty() && fail_write_of == name) return fail_result;
  written_.push_back(name);
  Set(name, *value);
  return S_OK;
}

}  // namespace orvane::testing
