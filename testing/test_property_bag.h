#pragma once

// A property bag for the control's tests: named VARIANTs in memory, the order of writes, and a
// write that fails for one chosen name.

#include <windows.h>

#include <ocidl.h>
#include <oleauto.h>
#include <wrl/client.h>

#include <map>
#include <string>
#include <vector>

namespace orvane::testing {

class TestPropertyBag final : public IPropertyBag {
 public:
  static Microsoft::WRL::ComPtr<TestPropertyBag> Create();

  // Stores a copy; Read hands out copies, E_INVALIDARG for a name it does not hold.
  void Set(const std::wstring& name, const VARIANT& value);
  const VARIANT* Find(const std::wstring& name) const;
  const std::vector<std::wstring>& written() const { return written_; }

  // Write of this name fails with `fail_result` and stores nothing.
  std::wstring fail_write_of;
  HRESULT fail_result = E_ACCESSDENIED;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) override;
  HRESULT STDMETHODCALLTYPE Write(LPCOLESTR name, VARIANT* value) override;

 private:
  TestPropertyBag() = default;
  ~TestPropertyBag();

  volatile LONG references_ = 1;
  std::map<std::wstring, VARIANT> values_;
  std::vector<std::wstring> written_;
};

}  // namespace orvane::testing
