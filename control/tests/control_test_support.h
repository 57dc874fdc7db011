#pragma once

// Helpers of the control's tests: creating controls through the module's class factory, reaching
// the object behind an interface, calling members by DISPID, VARIANT values, scratch folders and
// running other programs (regsvr32, cscript, this program itself).

#include <windows.h>

#include <oleauto.h>
#include <wrl/client.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "control/orvane_control.h"

namespace orvane::control::testing {

using Microsoft::WRL::ComPtr;

// A VARIANT that clears itself.
class Variant {
 public:
  Variant() { VariantInit(&value_); }
  Variant(const Variant& other) : Variant() { VariantCopy(&value_, const_cast<VARIANT*>(&other.value_)); }
  Variant& operator=(const Variant& other) {
    if (this != &other) {
      VariantClear(&value_);
      VariantCopy(&value_, const_cast<VARIANT*>(&other.value_));
    }
    return *this;
  }
  ~Variant() { VariantClear(&value_); }

  static Variant Int(int32_t v);
  static Variant UInt(uint32_t v);
  static Variant Bool(bool v);
  static Variant Double(double v);
  static Variant Text(std::wstring_view v);
  static Variant Dispatch(IDispatch* v);

  VARIANT* get() { return &value_; }
  const VARIANT& operator*() const { return value_; }
  const VARIANT* operator->() const { return &value_; }
  VARTYPE vt() const { return value_.vt; }

 private:
  VARIANT value_;
};

// A new control from the module's class factory, as its primary IDispatch.
ComPtr<IDispatch> CreateControl();
// The object behind any of the control's interface pointers.
OrvaneControl* ControlOf(IUnknown* control);

// Invoke with the arguments in parameter order (the helper reverses them as DISPPARAMS want).
HRESULT Call(IDispatch* control, DISPID id, WORD flags, std::initializer_list<Variant> arguments = {},
             VARIANT* result = nullptr);
HRESULT Get(IDispatch* control, DISPID id, VARIANT* result, std::initializer_list<Variant> arguments = {});
HRESULT Put(IDispatch* control, DISPID id, const Variant& value, WORD flags = DISPATCH_PROPERTYPUT);

std::wstring Text(const VARIANT& value);  // a VT_BSTR's text

// A new empty folder under the temporary folder, removed with its files.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::wstring Path(const std::wstring& name) const { return dir_ + L"\\" + name; }
  const std::wstring& Dir() const { return dir_; }

 private:
  std::wstring dir_;
};

inline constexpr DWORD kStillRunning = 0xFFFFFFFF;

// Runs a program and returns its exit code (kStillRunning, after ending it, when it outlives the
// time limit). `environment` adds or replaces variables; `directory` is its current folder.
DWORD RunProgram(const std::wstring& exe, const std::vector<std::wstring>& args,
                 const std::map<std::wstring, std::wstring>& environment = {},
                 const std::wstring& directory = L"", DWORD timeout_ms = 120000);

std::wstring ThisProgram();
std::wstring SystemProgram(const wchar_t* name);  // a program of the system folder
std::wstring ControlModule();                     // the x86_64 Orvane.ocx of this build

std::optional<std::string> ReadWholeFile(const std::wstring& path);
bool WriteWholeFile(const std::wstring& path, const std::string& bytes);

}  // namespace orvane::control::testing
