#pragma once

// The adapters behind every slot of `legacy::IOrvane`. Each packs its parameters into VARIANTs (the
// last parameter first, as DISPPARAMS order them), calls the control's own Invoke with the slot's
// DISPID and flag, and unpacks the result into the caller's out pointer. They hold no logic of their
// own: what a slot does is what the member dispatcher does for its DISPID and flag.

#include <windows.h>

#include <ocidl.h>
#include <olectl.h>

#include <cstddef>
#include <type_traits>

#include "control/com_ids.h"
#include "control/legacy_interface.h"

namespace orvane::control::legacy {

// Parameter packing, one overload per legacy parameter type. The slot's VARIANT is VT_EMPTY on
// entry; on failure it stays clearable.
HRESULT PackArgument(VARIANT& slot, VARIANT_BOOL value);
HRESULT PackArgument(VARIANT& slot, long value);
HRESULT PackArgument(VARIANT& slot, OLE_COLOR value);
HRESULT PackArgument(VARIANT& slot, double value);
HRESULT PackArgument(VARIANT& slot, BSTR value);       // a new copy with the caller's full length
HRESULT PackArgument(VARIANT& slot, IUnknown* value);  // the object's IDispatch
HRESULT PackArgument(VARIANT& slot, const VARIANT& value);

// Result unpacking; `result` is the adapter's own VARIANT and may be changed in place.
HRESULT ResultToBool(VARIANT& result, VARIANT_BOOL* out);
HRESULT ResultToInt32(VARIANT& result, long* out);
HRESULT UnpackResult(VARIANT& result, OLE_COLOR* out);
HRESULT UnpackResult(VARIANT& result, OLE_HANDLE* out);
HRESULT UnpackResult(VARIANT& result, double* out);
// The string is detached from `result` before it is handed over, so clearing `result` cannot free
// what the caller now owns.
HRESULT UnpackResult(VARIANT& result, BSTR* out);
HRESULT ResultToInterface(const VARIANT& result, REFIID iid, void** out);

inline HRESULT UnpackResult(VARIANT& result, VARIANT_BOOL* out) {
  return ResultToBool(result, out);
}
inline HRESULT UnpackResult(VARIANT& result, long* out) {
  return ResultToInt32(result, out);
}

template <class I>
struct InterfaceIdOf;
template <>
struct InterfaceIdOf<IDispatch> {
  static constexpr const IID& value = IID_IDispatch;
};
template <>
struct InterfaceIdOf<IFontDisp> {
  static constexpr const IID& value = IID_IFontDisp;
};
template <>
struct InterfaceIdOf<IPictureDisp> {
  static constexpr const IID& value = IID_IPictureDisp;
};
#define ORVANE_LEGACY_RESULT_INTERFACE(Interface, Iid) \
  template <>                                          \
  struct InterfaceIdOf<Interface> {                    \
    static constexpr const IID& value = Iid;           \
  };
ORVANE_LEGACY_RESULT_INTERFACE(IImage, kIidLegacyImage)
ORVANE_LEGACY_RESULT_INTERFACE(IPoint, kIidLegacyPoint)
ORVANE_LEGACY_RESULT_INTERFACE(IRect, kIidLegacyRect)
ORVANE_LEGACY_RESULT_INTERFACE(IToolBox, kIidLegacyToolBox)
ORVANE_LEGACY_RESULT_INTERFACE(ICenter, kIidLegacyCenter)
ORVANE_LEGACY_RESULT_INTERFACE(IFRect, kIidLegacyFRect)
ORVANE_LEGACY_RESULT_INTERFACE(IItems, kIidLegacyItems)
#undef ORVANE_LEGACY_RESULT_INTERFACE

template <class I>
HRESULT UnpackResult(VARIANT& result, I** out) {
  return ResultToInterface(result, InterfaceIdOf<I>::value, reinterpret_cast<void**>(out));
}

void ClearVariant(VARIANT& value);
void ClearVariantList(VARIANT* values, size_t count);

// `T` is the control: the adapters call its Invoke on the same object.
template <class T>
class LegacyIOrvaneAdapter : public IOrvane {
 public:
#define ORVANE_LEGACY_BODY_Result(Flags, Dispid, Args) return AdaptResult<Flags, Dispid> Args;
#define ORVANE_LEGACY_BODY_NoResult(Flags, Dispid, Args) return AdaptNoResult<Flags, Dispid> Args;
#define ORVANE_LEGACY_BODY_Reserved(Flags, Dispid, Args) return E_NOTIMPL;
#define ORVANE_LEGACY_DEFINE_SLOT(Name, Flags, Dispid, Shape, Params, Args) \
  HRESULT STDMETHODCALLTYPE Name Params override{ORVANE_LEGACY_BODY_##Shape(Flags, Dispid, Args)}
  ORVANE_LEGACY_SLOTS(ORVANE_LEGACY_DEFINE_SLOT)
#undef ORVANE_LEGACY_DEFINE_SLOT
#undef ORVANE_LEGACY_BODY_Reserved
#undef ORVANE_LEGACY_BODY_NoResult
#undef ORVANE_LEGACY_BODY_Result

 private:
  // Every VARIANT the adapter makes is cleared when it returns.
  template <size_t N>
  struct ArgumentList {
    VARIANT values[N > 0 ? N : 1];
    ArgumentList() {
      for (VARIANT& v : values) VariantInit(&v);
    }
    ~ArgumentList() { ClearVariantList(values, N); }
  };
  struct ResultVariant {
    VARIANT value;
    ResultVariant() { VariantInit(&value); }
    ~ResultVariant() { ClearVariant(value); }
  };

  template <WORD Flags, DISPID Id, class Out, class... Args>
  HRESULT AdaptResult(Out* result, Args... args) noexcept {
    if (result == nullptr) return E_POINTER;
    *result = Out{};
    return Call<Flags, Id>(result, args...);
  }

  template <WORD Flags, DISPID Id, class... Args>
  HRESULT AdaptNoResult(Args... args) noexcept {
    return Call<Flags, Id>(static_cast<std::nullptr_t*>(nullptr), args...);
  }

  template <WORD Flags, DISPID Id, class Out, class... Args>
  HRESULT Call(Out* out, Args... args) noexcept {
    constexpr size_t kCount = sizeof...(Args);
    ArgumentList<kCount> list;
    HRESULT hr = S_OK;
    size_t next = kCount;  // the caller's first parameter goes last
    ((hr = SUCCEEDED(hr) ? PackArgument(list.values[--next], args) : hr), ...);
    if (FAILED(hr)) return hr;

    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{};
    params.rgvarg = kCount > 0 ? list.values : nullptr;
    params.cArgs = static_cast<UINT>(kCount);
    if constexpr ((Flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0) {
      params.rgdispidNamedArgs = &named;
      params.cNamedArgs = 1;
    }
    ResultVariant result;
    hr = static_cast<T*>(this)->Invoke(Id, IID_NULL, LOCALE_USER_DEFAULT, Flags, &params, &result.value,
                                       nullptr, nullptr);
    if constexpr (!std::is_same_v<Out, std::nullptr_t>) {
      if (SUCCEEDED(hr)) hr = UnpackResult(result.value, out);
    }
    return hr;
  }
};

}  // namespace orvane::control::legacy
