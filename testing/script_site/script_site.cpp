// A site for scripted controls, registered only in test prefixes: a script creates it as
// "OrvaneTest.ScriptSite" and calls `site.Host control, width, height`, which gives the control a
// client site, an in-place site and a visible top-level window whose client area is width x height,
// and activates the control in place there. `site.Close` deactivates it again. A script host has no
// container of its own, and a control without a window cannot paint or export its view.

#include <windows.h>

#include <ocidl.h>
#include <ole2.h>
#include <oleauto.h>

#include <cwchar>
#include <new>
#include <string>

namespace {

// {5B0F8E2A-61C4-4D8B-9E3A-2F7C1D6A4B90}
constexpr CLSID kSiteClsid = {0x5b0f8e2a, 0x61c4, 0x4d8b, {0x9e, 0x3a, 0x2f, 0x7c, 0x1d, 0x6a, 0x4b, 0x90}};
constexpr wchar_t kProgId[] = L"OrvaneTest.ScriptSite";
constexpr wchar_t kWindowClass[] = L"OrvaneTest.ScriptSiteWindow";
// GetIDsOfNames hands these ids out and Invoke compares against them, so the two methods must stay
// in step.
constexpr DISPID kHost = 1;
constexpr DISPID kClose = 2;

// Set when the process loads the DLL. The window class, the window and the registered server path
// all take the module from here.
HMODULE g_module = nullptr;
// Counts live ScriptSite objects: the constructor raises it, the destructor lowers it, and
// DllCanUnloadNow reads it. The static factory is not counted.
volatile LONG g_objects = 0;

// One object behind three COM interfaces that share a single reference count. It holds at most one
// control and one window at a time: Host closes the previous pair before it makes a new one, and
// the destructor closes whatever is left.
class ScriptSite final : public IDispatch, public IOleClientSite, public IOleInPlaceSite {
 public:
  ScriptSite() { InterlockedIncrement(&g_objects); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // Each base has its own vtable pointer, so the cast decides which interface the caller
    // receives. IUnknown always resolves through IDispatch, because COM compares that pointer to
    // tell whether two interfaces belong to the same object.
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
    } else if (iid == IID_IOleClientSite) {
      *out = static_cast<IOleClientSite*>(this);
    } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) {
      *out = static_cast<IOleInPlaceSite*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the member is gone once the object has deleted itself.
    const LONG count = InterlockedDecrement(&references_);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
  }

  // IDispatch: two methods, reached by name.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (names == nullptr || ids == nullptr || count == 0) return E_POINTER;
    // Only names[0] is a method name; further entries would be named arguments, which are not
    // supported. Asking for "Host" plus one argument name gives ids {1, DISPID_UNKNOWN} and
    // DISP_E_UNKNOWNNAME.
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    // Case is ignored because script languages such as VBScript do not distinguish it.
    if (_wcsicmp(names[0], L"Host") == 0) {
      ids[0] = kHost;
    } else if (_wcsicmp(names[0], L"Close") == 0) {
      ids[0] = kClose;
    } else {
      return DISP_E_UNKNOWNNAME;
    }
    return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    if (id == kClose) return Close();
    if (id != kHost) return DISP_E_MEMBERNOTFOUND;
    if (params == nullptr || params->cArgs < 3) return DISP_E_BADPARAMCOUNT;
    VARIANT control, width, height;
    VariantInit(&control);
    VariantInit(&width);
    VariantInit(&height);
    // Automation passes arguments last first: `Host control, 640, 480` arrives as rgvarg[2] =
    // control, rgvarg[1] = 640, rgvarg[0] = 480. VariantCopyInd also follows VT_BYREF, which a
    // script uses when it passes a variable.
    HRESULT hr = VariantCopyInd(&control, &params->rgvarg[2]);
    // A script object usually arrives as VT_DISPATCH. The conversion makes punkVal the valid
    // member to read below.
    if (SUCCEEDED(hr)) hr = VariantChangeType(&control, &control, 0, VT_UNKNOWN);
    if (SUCCEEDED(hr)) hr = VariantCopyInd(&width, &params->rgvarg[1]);
    if (SUCCEEDED(hr)) hr = VariantChangeType(&width, &width, 0, VT_I4);
    if (SUCCEEDED(hr)) hr = VariantCopyInd(&height, &params->rgvarg[0]);
    if (SUCCEEDED(hr)) hr = VariantChangeType(&height, &height, 0, VT_I4);
    // Reached only when all three conversions succeeded; otherwise the first failure is the
    // result.
    if (SUCCEEDED(hr)) hr = Host(control.punkVal, width.lVal, height.lVal);
    // Host takes its own reference in object_, so this copy can go.
    VariantClear(&control);
    return hr;
  }

  // IOleClientSite
  HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** out) override {
    if (out != nullptr) *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow, IOleInPlaceSite
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
    if (window == nullptr) return E_POINTER;
    *window = window_;
    // There is no window before the first Host or after Close, and the caller then gets a null
    // handle with E_FAIL.
    return window_ != nullptr ? S_OK : E_FAIL;
  }
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // S_OK permits the activation that Host asks for; S_FALSE would refuse it.
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                             LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO) override {
    // The site has no frame or document window to offer. Position and clip both cover the whole
    // client area, {0, 0, 640, 480} for a 640 x 480 host, so Host must store the size before it
    // activates the control.
    if (frame != nullptr) *frame = nullptr;
    if (document != nullptr) *document = nullptr;
    if (position != nullptr) *position = RECT{0, 0, width_, height_};
    if (clip != nullptr) *clip = RECT{0, 0, width_, height_};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }

 private:
  ~ScriptSite() {
    // Runs before the counter drops, so DllCanUnloadNow still answers S_FALSE while the control
    // and window are being torn down.
    Close();
    InterlockedDecrement(&g_objects);
  }

  // Builds the window first, then connects the control to the site, then activates it, since
  // activation needs both the site and the parent window.
  HRESULT Host(IUnknown* control, LONG width, LONG height) {
    // Checked before Close, so a call with bad arguments leaves the control hosted so far in
    // place.
    if (control == nullptr || width <= 0 || height <= 0) return E_INVALIDARG;
    // The members are overwritten below; without this the earlier window and control reference
    // would be lost.
    Close();
    width_ = width;
    height_ = height;
    RECT frame{0, 0, width, height};
    // Grows the client rectangle by borders and caption, which makes left and top negative. With
    // 8-pixel borders and a 31-pixel top, {0, 0, 640, 480} becomes {-8, -31, 648, 488}, so the
    // window is created 656 x 519. FALSE means no menu bar is counted.
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    window_ = CreateWindowExW(0, kWindowClass, L"Orvane script site", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                              0, 0, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                              g_module, nullptr);
    if (window_ == nullptr) return HRESULT_FROM_WIN32(GetLastError());
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    // A failure from here on returns with the window, and object_ if it was obtained, still held;
    // the next Close, Host or the destructor ends them.
    HRESULT hr = control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object_));
    if (FAILED(hr)) return hr;
    // Must precede DoVerb, because a control asks its client site for the in-place site when it
    // activates.
    hr = object_->SetClientSite(this);
    if (FAILED(hr)) return hr;
    RECT position{0, 0, width, height};
    return object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, this, 0, window_, &position);
  }

  // Undoes Host in reverse order: the control first, its window last. Both members are nulled, so
  // a second call does nothing and still returns S_OK.
  HRESULT Close() {
    if (object_ != nullptr) {
      // Takes the control out of its active state while site and window still exist. Nothing is
      // saved, in line with SaveObject, which is not implemented.
      object_->Close(OLECLOSE_NOSAVE);
      // The script may keep the control alive after this site is gone, so its pointer back to the
      // site is cleared before the reference is released.
      object_->SetClientSite(nullptr);
      object_->Release();
      object_ = nullptr;
    }
    if (window_ != nullptr) {
      DestroyWindow(window_);
      window_ = nullptr;
    }
    return S_OK;
  }

  // Starts at one for the creation reference, which CreateInstance gives up after its
  // QueryInterface.
  volatile LONG references_ = 1;
  HWND window_ = nullptr;
  // An owned reference, taken in Host and released in Close.
  IOleObject* object_ = nullptr;
  LONG width_ = 0;
  LONG height_ = 0;
};

// Creates sites for COM. Its one instance is static, so the reference counts are constants and
// QueryInterface hands out the pointer without counting.
class SiteFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
    *out = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // a static object
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    auto* site = new (std::nothrow) ScriptSite;
    if (site == nullptr) return E_OUTOFMEMORY;
    const HRESULT hr = site->QueryInterface(iid, out);
    // Drops the creation reference. After a successful QueryInterface the count goes from 2 to 1
    // and the caller owns the site; after a failed one it goes from 1 to 0 and the site is
    // deleted.
    site->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

SiteFactory g_factory;

std::wstring GuidText(const GUID& guid) {
  // The text form of a GUID with braces is 38 characters, 39 with its terminator, so it fits.
  wchar_t text[40];
  StringFromGUID2(guid, text, 40);
  return text;
}

// Writes one string value below the machine-wide class key, creating the key when needed. A null
// name sets the key's default value. The caller needs write access to HKEY_LOCAL_MACHINE.
LONG SetValue(const std::wstring& key, const wchar_t* name, const std::wstring& data) {
  HKEY opened = nullptr;
  LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, (L"Software\\Classes\\" + key).c_str(), 0, nullptr, 0,
                            KEY_WRITE, nullptr, &opened, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  // The size is in bytes and includes the terminator: "Apartment" has 9 characters, so (9 + 1) * 2
  // = 20.
  rc = RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                      static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(opened);
  return rc;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  // The class is registered once per load, before any site can create a window; thread
  // notifications pass through.
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = instance;
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = instance;
    // A system colour used as a class brush is given as its index plus one, so that index 0 is not
    // taken for a null brush.
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszClassName = kWindowClass;
    RegisterClassExW(&window_class);
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (clsid != kSiteClsid) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(iid, out);
}

STDAPI DllCanUnloadNow() {
  return g_objects == 0 ? S_OK : S_FALSE;
}

STDAPI DllRegisterServer() {
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(g_module, path, MAX_PATH);
  // A result equal to MAX_PATH means the path was cut short, and a truncated path must not be
  // registered.
  if (n == 0 || n >= MAX_PATH) return E_FAIL;
  const std::wstring clsid = L"CLSID\\" + GuidText(kSiteClsid);
  LONG rc = SetValue(clsid, nullptr, L"Orvane script site");
  // Each step runs only if the one before it succeeded, so rc ends as the first error, or as
  // ERROR_SUCCESS, which converts to S_OK.
  if (rc == ERROR_SUCCESS) rc = SetValue(clsid + L"\\InprocServer32", nullptr, path);
  // Apartment threading lets a single-threaded script host call the site directly on its own
  // thread, which is also the thread that owns the window.
  if (rc == ERROR_SUCCESS) rc = SetValue(clsid + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
  if (rc == ERROR_SUCCESS) rc = SetValue(kProgId, nullptr, L"Orvane script site");
  if (rc == ERROR_SUCCESS) rc = SetValue(std::wstring(kProgId) + L"\\CLSID", nullptr, GuidText(kSiteClsid));
  return HRESULT_FROM_WIN32(rc);
}

STDAPI DllUnregisterServer() {
  // Removes the key with its subkeys. The results are not examined, so a key that is already gone
  // does not make unregistering fail.
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, (L"Software\\Classes\\CLSID\\" + GuidText(kSiteClsid)).c_str());
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, (std::wstring(L"Software\\Classes\\") + kProgId).c_str());
  return S_OK;
}
