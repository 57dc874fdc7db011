#pragma once

// The control module's level: the module handle, the module-wide counts of live objects and server
// locks, the class factory, `DllGetClassObject` and `DllCanUnloadNow`, and the module's own path.
// The DLL entry point of the deliverable calls InitializeControlModule; a test program calls it
// with its own handle.

#include <windows.h>

#include <unknwn.h>

#include <string>
#include <string_view>

namespace orvane::control {

// Keeps the module handle and registers the window class of the control's child window.
void InitializeControlModule(HINSTANCE instance);
HMODULE ControlModuleHandle();

// Live objects (controls, class factories, verb enumerators) and server locks of the module.
void ModuleObjectCreated();
void ModuleObjectDestroyed();
LONG LiveObjectCount();
LONG ServerLockCount();

// The one AddRef body of the module's small COM objects: an interlocked increment.
inline ULONG InterlockedAddReference(volatile LONG& count) {
  return static_cast<ULONG>(InterlockedIncrement(&count));
}

// The full path of a module, read into `capacity` units (32768 covers every path Windows allows).
// False when the path cannot be read or does not fit: a cut path is never registered or loaded.
bool GetControlModulePath(HMODULE module, std::wstring& out, DWORD capacity = 32768);
// The control's own module.
bool GetControlModulePath(std::wstring& out);

// The part of a path before its last backslash or slash; "." when there is none.
std::wstring PathDirectory(std::wstring_view path);
// Whether two paths name the same file: their full paths compared ordinally without case. False
// when either cannot be made full.
bool SamePath(const std::wstring& a, const std::wstring& b);

// Creates controls, with or without an aggregating outer object.
class ClassFactory final : public IClassFactory {
 public:
  explicit ClassFactory(const CLSID& clsid);
  ClassFactory(const ClassFactory&) = delete;
  ClassFactory& operator=(const ClassFactory&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

 private:
  ~ClassFactory();
  volatile LONG references_ = 1;
  CLSID clsid_;
};

}  // namespace orvane::control
