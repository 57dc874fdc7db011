#include "parser/com_server.h"

#include <new>
#include <string_view>
#include <vector>

#include "parser/parse_job.h"
#include "windows/parser_clsid.h"
#include "windows/parser_ready_event.h"
#include "windows/unique_handle.h"

namespace orvane::parser {
namespace {

// What the server's threads share. Every read and write is atomic, so the last decrement always
// sees the zeros that let the server end. The event handle is taken out of the state by whoever uses
// it last: the one thread that signals it, or the main thread when nobody did.
struct ServerState {
  std::atomic<HANDLE> shutdown_event{nullptr};  // manual reset; null outside the server run
  std::atomic<bool> served{false};               // set by the first CreateInstance, never cleared
  std::atomic<int32_t> live_objects{0};
  std::atomic<int32_t> running_jobs{0};
  std::atomic<int32_t> server_locks{0};
};

ServerState g_server;

// Run after every decrement: the server may end once something was served and nothing is left.
void ShutdownCheck() {
  if (g_server.served.load() && g_server.live_objects.load() == 0 && g_server.running_jobs.load() == 0 &&
      g_server.server_locks.load() == 0) {
    SignalShutdownEvent();
  }
}

bool equals_ignoring_ascii_case(const wchar_t* a, std::wstring_view b) {
  size_t i = 0;
  for (; a[i] != L'\0'; ++i) {
    if (i >= b.size()) return false;
    wchar_t x = a[i], y = b[i];
    if (x >= L'A' && x <= L'Z') x = static_cast<wchar_t>(x - L'A' + L'a');
    if (y >= L'A' && y <= L'Z') y = static_cast<wchar_t>(y - L'A' + L'a');
    if (x != y) return false;
  }
  return i == b.size();
}

// A control that started this server itself waits for the class object on the event named after
// this process; a server that COM started finds none.
void SignalReady() {
  const UniqueKernelHandle ready(
      OpenEventW(EVENT_MODIFY_STATE, FALSE, ParserReadyEventName(GetCurrentProcessId()).c_str()));
  if (ready) SetEvent(ready.get());
}

}  // namespace

void ArmShutdownEvent(HANDLE event) {
  g_server.shutdown_event.store(event);
}

bool SignalShutdownEvent() {
  // Two threads may both find every count at zero; the exchange lets one of them through.
  const HANDLE event = g_server.shutdown_event.exchange(nullptr);
  if (event == nullptr) return false;
  SetEvent(event);
  return true;
}

void RetireShutdownEvent(HANDLE event) {
  // A thread that took the handle signals it right away; once the event is set, that thread no
  // longer needs the handle and the caller may close it.
  if (g_server.shutdown_event.exchange(nullptr) == nullptr) WaitForSingleObject(event, INFINITE);
}

void NoteJobFinished() {
  g_server.running_jobs.fetch_sub(1);
  ShutdownCheck();
}

std::wstring GetModulePath() {
  std::vector<wchar_t> buffer(32768);
  const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  // A length that fills the buffer means the path was cut: no path is better than a wrong one.
  if (length == 0 || length >= buffer.size()) return {};
  return std::wstring(buffer.data(), length);
}

// ParserDispatch ----------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE ParserDispatch::QueryInterface(REFIID iid, void** out) noexcept {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (iid != IID_IUnknown && iid != IID_IDispatch) return E_NOINTERFACE;
  *out = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE ParserDispatch::AddRef() noexcept { return references_.fetch_add(1) + 1; }

ULONG STDMETHODCALLTYPE ParserDispatch::Release() noexcept {
  const ULONG left = references_.fetch_sub(1) - 1;
  if (left == 0) {
    g_server.live_objects.fetch_sub(1);
    ShutdownCheck();
    delete this;
  }
  return left;
}

HRESULT STDMETHODCALLTYPE ParserDispatch::GetTypeInfoCount(UINT* count) noexcept {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE ParserDispatch::GetTypeInfo(UINT, LCID, ITypeInfo**) noexcept { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE ParserDispatch::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                                        DISPID* ids) noexcept {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (names == nullptr || ids == nullptr || count != 1) return E_INVALIDARG;
  if (names[0] == nullptr) return E_POINTER;
  if (equals_ignoring_ascii_case(names[0], L"StartParse")) {
    ids[0] = kDispidStartParse;
    return S_OK;
  }
  if (equals_ignoring_ascii_case(names[0], L"GetExecutablePath")) {
    ids[0] = kDispidGetExecutablePath;
    return S_OK;
  }
  return DISP_E_UNKNOWNNAME;
}

HRESULT STDMETHODCALLTYPE ParserDispatch::Invoke(DISPID dispid, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                                 VARIANT* result, EXCEPINFO*, UINT* arg_error) noexcept {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  switch (dispid) {
    case kDispidStartParse: return StartParse(flags, params, result, arg_error);
    case kDispidGetExecutablePath: return GetExecutablePath(flags, params, result);
    default: return DISP_E_MEMBERNOTFOUND;
  }
}

HRESULT ParserDispatch::StartParse(WORD flags, DISPPARAMS* params, VARIANT* result, UINT* arg_error) noexcept {
  if ((flags & DISPATCH_METHOD) == 0) return DISP_E_MEMBERNOTFOUND;
  if (params == nullptr || params->cArgs != 3) return DISP_E_BADPARAMCOUNT;
  if (params->rgvarg == nullptr) return E_POINTER;
  if (params->cNamedArgs != 0) {
    if (params->rgdispidNamedArgs == nullptr) return E_POINTER;
    if (params->cNamedArgs > params->cArgs) return DISP_E_BADPARAMCOUNT;
    return DISP_E_NONAMEDARGS;
  }
  // Arguments arrive last first: element 2 is the input, 1 the snapshot, 0 the progress file.
  for (UINT i = 0; i < 3; ++i) {
    const VARIANT& arg = params->rgvarg[i];
    if (V_VT(&arg) != VT_BSTR || V_BSTR(&arg) == nullptr) {
      if (arg_error != nullptr) *arg_error = i;
      return DISP_E_TYPEMISMATCH;
    }
  }
  ParseJob* job = nullptr;
  try {
    job = new ParseJob{V_BSTR(&params->rgvarg[2]), V_BSTR(&params->rgvarg[1]), V_BSTR(&params->rgvarg[0]), 0};
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  // Counted before the call returns, so a client that releases its object right away does not end
  // the server while the job runs.
  g_server.running_jobs.fetch_add(1);
  UniqueKernelHandle thread(CreateThread(nullptr, 0, ParseJobThreadProc, job, 0, nullptr));
  if (!thread) {
    const DWORD error = GetLastError();
    g_server.running_jobs.fetch_sub(1);
    delete job;
    return HRESULT_FROM_WIN32(error);
  }
  if (result != nullptr) {
    VariantInit(result);
    V_VT(result) = VT_I4;
    V_I4(result) = static_cast<LONG>(GetCurrentProcessId());
  }
  return S_OK;
}

HRESULT ParserDispatch::GetExecutablePath(WORD flags, DISPPARAMS* params, VARIANT* result) noexcept {
  if ((flags & DISPATCH_METHOD) == 0) return DISP_E_MEMBERNOTFOUND;
  if (params == nullptr || result == nullptr) return E_POINTER;
  VariantInit(result);
  if (params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
  if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
  std::wstring path;
  try {
    path = GetModulePath();
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  if (path.empty()) {
    const DWORD error = GetLastError();
    return HRESULT_FROM_WIN32(error != 0 ? error : ERROR_BAD_PATHNAME);
  }
  BSTR text = SysAllocStringLen(path.data(), static_cast<UINT>(path.size()));
  if (text == nullptr) return E_OUTOFMEMORY;
  V_VT(result) = VT_BSTR;
  V_BSTR(result) = text;
  return S_OK;
}

// ParserClassFactory ------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE ParserClassFactory::QueryInterface(REFIID iid, void** out) noexcept {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
  *out = static_cast<IClassFactory*>(this);
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE ParserClassFactory::AddRef() noexcept { return references_.fetch_add(1) + 1; }

ULONG STDMETHODCALLTYPE ParserClassFactory::Release() noexcept {
  const ULONG left = references_.fetch_sub(1) - 1;
  if (left == 0) delete this;
  return left;
}

HRESULT STDMETHODCALLTYPE ParserClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** out) noexcept {
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  auto* object = new (std::nothrow) ParserDispatch();
  if (object == nullptr) return E_OUTOFMEMORY;
  g_server.live_objects.fetch_add(1);
  g_server.served.store(true);
  const HRESULT hr = out == nullptr ? E_POINTER : object->QueryInterface(riid, out);
  // Drops the creation reference; when nothing was handed out this destroys the object and runs
  // the shutdown check.
  object->Release();
  return hr;
}

HRESULT STDMETHODCALLTYPE ParserClassFactory::LockServer(BOOL lock) noexcept {
  if (lock) {
    g_server.server_locks.fetch_add(1);
  } else {
    g_server.server_locks.fetch_sub(1);
  }
  ShutdownCheck();
  return S_OK;
}

// The server run ----------------------------------------------------------------------------------

int RunComServer() {
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return kServerNoApartment;
  UniqueKernelHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!event) {
    CoUninitialize();
    return kServerNoEvent;
  }
  auto* factory = new (std::nothrow) ParserClassFactory();
  if (factory == nullptr) {
    event.reset();
    CoUninitialize();
    return kServerNoFactory;
  }
  ArmShutdownEvent(event.get());
  DWORD cookie = 0;
  const HRESULT registered =
      CoRegisterClassObject(kParserClsid, factory, CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE, &cookie);
  // COM holds the only reference from here on.
  factory->Release();
  if (FAILED(registered)) {
    RetireShutdownEvent(event.get());
    event.reset();
    CoUninitialize();
    return kServerNotRegistered;
  }
  SignalReady();
  for (;;) {
    const DWORD waited = WaitForSingleObject(event.get(), kIdleSliceMs);
    // A slice that ends unserved ends the server; once served, only the event does.
    if (waited == WAIT_TIMEOUT && g_server.served.load()) continue;
    break;
  }
  // The process ends next; a failed revoke leaves nothing to undo.
  (void)CoRevokeClassObject(cookie);
  RetireShutdownEvent(event.get());
  event.reset();
  CoUninitialize();
  return kServerEnded;
}

}  // namespace orvane::parser
