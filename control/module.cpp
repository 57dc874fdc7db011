/*
 * Holds the state shared by the whole DLL and the COM entry points that create the control. A
 * client calls DllGetClassObject for a ClassFactory, whose CreateInstance builds an OrvaneControl.
 * InitializeControlModule has to run before that, because the module handle it stores is used for
 * tracing and for finding the module's path. Live objects and server locks are counted separately,
 * and DllCanUnloadNow allows unloading only when both are zero. The path helpers depend on none of
 * this except for the overload that uses the stored handle.
 */
#include "control/module.h"

#include <new>
#include <vector>

#include "control/com_ids.h"
#include "control/control_window.h"
#include "control/orvane_control.h"
#include "control/trace.h"

namespace orvane::control {
namespace {

HINSTANCE g_module = nullptr;
// Changed with interlocked operations: COM may ask DllCanUnloadNow from another thread.
volatile LONG g_live_objects = 0;
volatile LONG g_server_locks = 0;

}  // namespace

void InitializeControlModule(HINSTANCE instance) {
  g_module = instance;
  // A failed registration is not reported here: activation then fails to create the window.
  RegisterControlWindowClass(instance);
}

HMODULE ControlModuleHandle() {
  return g_module;
}

void ModuleObjectCreated() {
  InterlockedIncrement(&g_live_objects);
}
void ModuleObjectDestroyed() {
  InterlockedDecrement(&g_live_objects);
}
LONG LiveObjectCount() {
  // Exchanges 0 for 0, which changes nothing and returns the current value as an atomic read.
  return InterlockedCompareExchange(&g_live_objects, 0, 0);
}
LONG ServerLockCount() {
  return InterlockedCompareExchange(&g_server_locks, 0, 0);
}

// On false, `out` keeps its old text. The returned length excludes the terminator, so a capacity
// of 260 holds a path of at most 259 characters.
bool GetControlModulePath(HMODULE module, std::wstring& out, DWORD capacity) {
  std::vector<wchar_t> buffer(capacity, L'\0');
  const DWORD n = GetModuleFileNameW(module, buffer.data(), capacity);
  // A return value of the whole capacity means the path was cut.
  if (n == 0 || n >= capacity) return false;
  out.assign(buffer.data(), n);
  return true;
}

// Before InitializeControlModule the handle is null, and Windows would then give the path of the
// host program.
bool GetControlModulePath(std::wstring& out) {
  return GetControlModulePath(g_module, out);
}

std::wstring PathDirectory(std::wstring_view path) {
  // Both kinds of slash count, and the last one is dropped: "C:/app/x.dll" gives "C:/app". A bare
  // file name gives the current directory.
  const size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring_view::npos) return L".";
  return std::wstring(path.substr(0, separator));
}

namespace {

// The full path of `path` for comparison; empty when it cannot be made or does not fit.
std::wstring FullPath(const std::wstring& path) {
  std::vector<wchar_t> buffer(32768);
  const DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
  // For a buffer that is too small, GetFullPathNameW returns the size it needs, which is above
  // 32767 here, so a cut path is never compared.
  if (n == 0 || n > 32767) return L"";
  return std::wstring(buffer.data(), n);
}

}  // namespace

// Relative paths are resolved against the current directory and case is ignored, but links are not
// followed. False can also mean that one of the paths couldn't be resolved.
bool SamePath(const std::wstring& a, const std::wstring& b) {
  const std::wstring fa = FullPath(a);
  const std::wstring fb = FullPath(b);
  return !fa.empty() && !fb.empty() &&
         CompareStringOrdinal(fa.c_str(), static_cast<int>(fa.size()), fb.c_str(),
                              static_cast<int>(fb.size()), TRUE) == CSTR_EQUAL;
}

ClassFactory::ClassFactory(const CLSID& clsid) : clsid_(clsid) {
  // A factory counts as a live object, so the DLL stays loaded while a client holds one.
  ModuleObjectCreated();
}

ClassFactory::~ClassFactory() {
  ModuleObjectDestroyed();
}

HRESULT STDMETHODCALLTYPE ClassFactory::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
  *out = static_cast<IClassFactory*>(this);
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE ClassFactory::AddRef() {
  return InterlockedAddReference(references_);
}

ULONG STDMETHODCALLTYPE ClassFactory::Release() {
  const LONG count = InterlockedDecrement(&references_);
  if (count == 0) delete this;
  // Uses the local copy, as references_ is gone once the object has deleted itself.
  return static_cast<ULONG>(count);
}

HRESULT STDMETHODCALLTYPE ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
  TraceScope scope(g_module, this, L"Factory.Create", &iid, L"outer=%u output=%u", outer ? 1u : 0u,
                   out ? 1u : 0u);
  if (out == nullptr) return scope.End(E_POINTER);
  *out = nullptr;
  // Aggregation hands out nothing but the inner unknown.
  if (outer != nullptr && iid != IID_IUnknown) return scope.End(CLASS_E_NOAGGREGATION);
  OrvaneControl* control = nullptr;
  // No exception may cross the COM boundary, so a failing constructor is turned into an error
  // code.
  try {
    control = new OrvaneControl(outer);
  } catch (const std::bad_alloc&) {
    return scope.End(E_OUTOFMEMORY);
  } catch (...) {
    return scope.End(E_UNEXPECTED);
  }
  if (outer != nullptr) {
    *out = control->inner_unknown();  // carries the constructor's reference
    return scope.End(S_OK);
  }
  // The control starts with one reference; a successful query adds the caller's, and the Release
  // below drops the first.
  const HRESULT hr = control->inner_unknown()->QueryInterface(iid, out);
  control->inner_unknown()->Release();  // destroys the control when the query failed
  return scope.End(hr);
}

HRESULT STDMETHODCALLTYPE ClassFactory::LockServer(BOOL lock) {
  // Locks are counted, so each lock needs its own unlock before the DLL can go.
  if (lock) {
    InterlockedIncrement(&g_server_locks);
  } else {
    InterlockedDecrement(&g_server_locks);
  }
  return S_OK;
}

}  // namespace orvane::control

using orvane::control::ClassFactory;

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out) {
  using namespace orvane::control;
  TraceScope scope(ControlModuleHandle(), nullptr, L"DllGetClassObject", &iid);
  WriteTraceLine(ControlModuleHandle(), nullptr, L"Factory.ClassId", L"point", S_OK, &clsid, nullptr);
  if (out == nullptr) return scope.End(E_POINTER);
  *out = nullptr;
  if (clsid != kClsidOrvaneTq) return scope.End(CLASS_E_CLASSNOTAVAILABLE);
  auto* factory = new (std::nothrow) ClassFactory(clsid);
  if (factory == nullptr) return scope.End(E_OUTOFMEMORY);
  const HRESULT hr = factory->QueryInterface(iid, out);
  factory->Release();  // destroys the factory again when the lookup failed
  return scope.End(hr);
}

STDAPI DllCanUnloadNow() {
  using namespace orvane::control;
  return LiveObjectCount() != 0 || ServerLockCount() != 0 ? S_FALSE : S_OK;
}
