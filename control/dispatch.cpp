#include "control/orvane_control.h"

#include <oleauto.h>

#include <cwctype>
#include <exception>
#include <new>
#include <string>
#include <utility>

#include "control/com_ids.h"
#include "control/module.h"

namespace orvane::control {
namespace {

struct NamedMember {
  const wchar_t* name;
  DISPID id;
};

// Names resolved when the type library does not know them, searched top to bottom. It adds
// `OpenFile`, `Refresh`, `BackgroundColor`, `LayerColor`, `LastLoadError`, `LastLoadMode` and
// `DirectParseLimitMB` to the library's names; several names may share a DISPID.
constexpr NamedMember kNameTable[] = {
    {L"OpenFile", 225},
    {L"LoadFile", 225},
    {L"CloseFile", 217},
    {L"DoToolButtonClick", 219},
    {L"ScaleImage", 220},
    {L"PrevScale", 232},
    {L"PictureRepaint", 245},
    {L"Refresh", 245},
    {L"FileName", 242},
    {L"Color", -501},
    {L"BackGroundColor", 258},
    {L"BackgroundColor", 258},
    {L"Empty", 247},
    {L"hWnd", 201},
    {L"Enabled", -514},
    {L"Visible", 293},
    {L"ViewRotation", 318},
    {L"Colored", 319},
    {L"ShowLineWeights", 320},
    {L"MouseWheelZoom", 321},
    {L"EntityCount", 322},
    {L"SegmentCount", 323},
    {L"TextCount", 324},
    {L"ViewCenterX", 325},
    {L"ViewCenterY", 326},
    {L"ZoomExtents", 327},
    {L"PanView", 328},
    {L"RotateView", 329},
    {L"SetView", 330},
    {L"ScreenToCADX", 331},
    {L"ScreenToCADY", 332},
    {L"CADToScreenX", 333},
    {L"CADToScreenY", 334},
    {L"ExportViewToBMP", 335},
    {L"ZoomWindow", 336},
    {L"ResetView", 337},
    {L"ShowCrosshair", 338},
    {L"CursorCADX", 340},
    {L"CursorCADY", 341},
    {L"LayerCount", 343},
    {L"LayerName", 344},
    {L"LayerVisible", 345},
    {L"SetLayerVisible", 346},
    {L"ShowAllLayers", 347},
    {L"LayerColor", 348},
    {L"LastLoadError", 349},
    {L"LastLoadMode", 350},
    {L"DirectParseLimitMB", 351},
    {L"ProgressDelaySeconds", 352},
    {L"AlwaysUseParserProcess", 353},
};

// The table holds ASCII names only, so plain ASCII folding decides every match.
bool equal_ignoring_ascii_case(const wchar_t* a, const wchar_t* b) {
  const auto fold = [](wchar_t c) {
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
  };
  for (; *a != L'\0' && *b != L'\0'; ++a, ++b) {
    if (fold(*a) != fold(*b)) return false;
  }
  return *a == *b;
}

constexpr wchar_t kErrorSource[] = L"OrvaneTq Control";

std::wstring widen(const char* text) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (size <= 1) return {};
  std::wstring out(static_cast<size_t>(size - 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), size);
  return out;
}

}  // namespace

HRESULT STDMETHODCALLTYPE OrvaneControl::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::GetTypeInfo(UINT index, LCID, ITypeInfo** out) {
  if (index != 0) return DISP_E_BADINDEX;
  return LoadTypeInfo(kIidIOrvaneTq, out);
}

HRESULT OrvaneControl::LoadTypeInfo(REFGUID guid, ITypeInfo** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (type_library_ == nullptr) {
    std::wstring path;
    if (!GetControlModulePath(path)) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    // Never registered: the library is the module's own resource. A failed load is not kept, so the
    // next request tries again.
    Microsoft::WRL::ComPtr<ITypeLib> library;
    const HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, library.GetAddressOf());
    if (FAILED(hr)) return hr;
    if (library == nullptr) return E_FAIL;
    type_library_ = std::move(library);
  }
  return type_library_->GetTypeInfoOfGuid(guid, out);
}

HRESULT STDMETHODCALLTYPE OrvaneControl::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                                       DISPID* ids) {
  if (names == nullptr || ids == nullptr) return E_POINTER;
  for (UINT i = 0; i < count; ++i) {
    if (names[i] == nullptr) return E_POINTER;
  }
  Microsoft::WRL::ComPtr<ITypeInfo> type_info;
  if (SUCCEEDED(LoadTypeInfo(kIidIOrvaneTq, type_info.GetAddressOf())) && type_info != nullptr &&
      SUCCEEDED(type_info->GetIDsOfNames(names, count, ids))) {
    return S_OK;
  }
  // Every name, the later ones too, is a member name here: the table knows no parameter names.
  for (UINT i = 0; i < count; ++i) {
    ids[i] = DISPID_UNKNOWN;
    bool found = false;
    for (const NamedMember& member : kNameTable) {
      if (equal_ignoring_ascii_case(names[i], member.name)) {
        ids[i] = member.id;
        found = true;
        break;
      }
    }
    if (!found) return DISP_E_UNKNOWNNAME;
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params,
                                                VARIANT* result, EXCEPINFO* exception, UINT*) {
  if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (destroying_) return RPC_E_DISCONNECTED;
  // The control outlives a host that releases it inside this call (an event handler, a nested
  // call while a load pumps messages).
  const CallReference hold(*this);
  if (result != nullptr) VariantInit(result);
  HRESULT hr = S_OK;
  try {
    hr = InvokeMember(id, flags, params, result);
  } catch (const std::bad_alloc&) {
    hr = SetComErrorInfo(E_OUTOFMEMORY, L"Orvane 兼容接口内存不足");
  } catch (const std::exception& failure) {
    try {
      hr = SetComErrorInfo(E_FAIL, (std::wstring(L"Orvane 接口错误：") + widen(failure.what())).c_str());
    } catch (...) {
      hr = SetComErrorInfo(E_FAIL, L"Orvane 接口错误：");
    }
  } catch (...) {
    hr = SetComErrorInfo(E_UNEXPECTED, L"Orvane 兼容接口出现未预期错误");
  }
  // EXCEPINFO belongs to DISP_E_EXCEPTION only: a caller that gets any other result does not free
  // its strings. A member's description stays in the thread's error info either way; wCode, the
  // help fields and the deferred fill stay as the caller passed them.
  if (hr == DISP_E_EXCEPTION && exception != nullptr) {
    exception->scode = hr;
    exception->bstrSource = SysAllocString(kErrorSource);
    Microsoft::WRL::ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.GetAddressOf()) == S_OK && info != nullptr) {
      info->GetDescription(&exception->bstrDescription);
      SetErrorInfo(0, info.Get());
    }
  }
  return hr;
}

HRESULT OrvaneControl::SetComErrorInfo(HRESULT hr, const wchar_t* text) noexcept {
  Microsoft::WRL::ComPtr<ICreateErrorInfo> create;
  if (FAILED(CreateErrorInfo(create.GetAddressOf())) || create == nullptr) return hr;
  create->SetGUID(kIidIOrvaneTq);
  create->SetSource(const_cast<LPOLESTR>(kErrorSource));
  create->SetDescription(const_cast<LPOLESTR>(text));
  Microsoft::WRL::ComPtr<IErrorInfo> info;
  if (SUCCEEDED(create.As(&info))) SetErrorInfo(0, info.Get());
  return hr;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::InterfaceSupportsErrorInfo(REFIID iid) {
  return iid == kIidIOrvaneTq ? S_OK : S_FALSE;
}

}  // namespace orvane::control
