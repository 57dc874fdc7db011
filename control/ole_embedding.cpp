// The interfaces through which an OLE container embeds the control: a simple windowed control that
// creates one child window when the container activates it, keeps that window where the container
// places it, and otherwise answers with fixed values.

#include "control/orvane_control.h"

#include <algorithm>
#include <new>

#include "control/com_ids.h"
#include "control/control_window.h"
#include "control/module.h"
#include "control/trace.h"

namespace orvane::control {
namespace {

// OLEMISC_SETCLIENTSITEFIRST, _SIMPLEFRAME, _ACTIVATEWHENVISIBLE, _INSIDEOUT, _CANTLINKINSIDE and
// _RECOMPOSEONRESIZE; registered as "MiscStatus\1" too.
constexpr DWORD kMiscStatus = 197009;
// QuickActivate hands these flags to the container. They declare that the control paints its whole
// rectangle and that its background is one solid colour.
constexpr DWORD kViewStatus = VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND;
constexpr wchar_t kUserTypeName[] = L"OrvaneTq Control";
constexpr wchar_t kVerbName[] = L"Properties";

constexpr DISPID kOnActivate = 201;
constexpr DISPID kOnCreate = 203;
constexpr DISPID kOnDeactivate = 206;

// Copies text into COM task memory, terminator included, because the receiver of a verb or type
// name frees it with CoTaskMemFree. "Properties" has 10 characters, so 11 * 2 = 22 bytes are
// allocated. Null means out of memory, and the callers turn it into E_OUTOFMEMORY.
LPOLESTR TaskMemoryCopy(const wchar_t* text) {
  const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
  auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
  if (copy != nullptr) memcpy(copy, text, bytes);
  return copy;
}

// The safety methods accept these interfaces and no others, so the list limits what the control
// makes statements about.
bool IsPersistenceInterface(REFIID iid) {
  return iid == IID_IPersist || iid == IID_IPersistStream || iid == IID_IPersistStreamInit ||
         iid == IID_IPersistPropertyBag || iid == IID_IPersistStorage;
}

// These verbs share one path through ActivateInPlace. OLEIVERB_PRIMARY is 0, the number of the
// "Properties" verb in the enumerator, so choosing that menu entry activates the control.
bool IsActivatingVerb(LONG verb) {
  return verb == OLEIVERB_PRIMARY || verb == OLEIVERB_SHOW || verb == OLEIVERB_OPEN ||
         verb == OLEIVERB_UIACTIVATE || verb == OLEIVERB_INPLACEACTIVATE;
}

bool AnyModifierDown() {
  for (int key : {VK_CONTROL, VK_MENU, VK_SHIFT, VK_LWIN, VK_RWIN}) {
    // GetKeyState sets the high bit while a key is down, which makes the SHORT negative. The low
    // bit is the toggle state and does not count here.
    if (GetKeyState(key) < 0) return true;
  }
  return false;
}

// Swaps a held COM pointer for another, either of which may be null. The new one gains its
// reference before the old one loses its own, so passing the pointer already held cannot drop the
// last reference. The member changes before the Release, so code that runs inside the Release
// already sees the new value.
template <class T>
void ReplaceHeld(T*& held, T* replacement) {
  if (replacement != nullptr) replacement->AddRef();
  T* previous = held;
  held = replacement;
  if (previous != nullptr) previous->Release();
}

}  // namespace

namespace orvtq_compat {

// The control's one verb, "Properties" (number 0, shown on the container's menu).
class LocalOleVerbEnumerator final : public IEnumOLEVERB {
 public:
  // The object counts as live in the module from here until the destructor. `position_` is 0
  // before the verb and 1 after it.
  explicit LocalOleVerbEnumerator(ULONG position) : position_(position) { ModuleObjectCreated(); }
  LocalOleVerbEnumerator(const LocalOleVerbEnumerator&) = delete;
  LocalOleVerbEnumerator& operator=(const LocalOleVerbEnumerator&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // Both accepted interfaces resolve to the same pointer, which keeps the COM identity of the
    // object stable.
    if (iid != IID_IUnknown && iid != IID_IEnumOLEVERB) return E_NOINTERFACE;
    *out = static_cast<IEnumOLEVERB*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedAddReference(references_); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the object may no longer exist when the result is
    // returned.
    const LONG count = InterlockedDecrement(&references_);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
  }

  HRESULT STDMETHODCALLTYPE Next(ULONG count, LPOLEVERB verbs, ULONG* fetched) override {
    if (fetched != nullptr) *fetched = 0;
    // The order of these checks decides the result. A request for zero verbs succeeds if `fetched`
    // is given, even with a null array. Without `fetched` exactly one verb must be asked for,
    // since a caller could not learn of a shorter result.
    if (count != 0 && verbs == nullptr) return E_POINTER;
    if (fetched != nullptr && count == 0) return S_OK;
    if (fetched == nullptr && count != 1) return E_POINTER;
    if (position_ != 0) return S_FALSE;
    // The name is allocated before the position moves, so a call that runs out of memory can be
    // repeated and still yields the verb. The caller owns the string.
    LPOLESTR name = TaskMemoryCopy(kVerbName);
    if (name == nullptr) return E_OUTOFMEMORY;
    verbs[0] = OLEVERB{0, name, 0, OLEVERBATTRIB_ONCONTAINERMENU};
    position_ = 1;
    if (fetched != nullptr) *fetched = 1;
    // S_FALSE reports fewer verbs than requested: Next(3) from the start fills one entry, sets
    // `fetched` to 1 and returns S_FALSE, while Next(1) returns S_OK.
    return count == 1 ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    if (count == 0) return S_OK;
    // Only a skip of exactly one from the start can be met in full. Skip(2) from the start returns
    // S_FALSE and still leaves the enumerator at the end.
    const HRESULT hr = count == 1 && position_ == 0 ? S_OK : S_FALSE;
    position_ = 1;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = 0;
    return S_OK;
  }
  // The copy continues from the current position and moves independently afterwards. It starts
  // with one reference, which belongs to the caller, so no AddRef follows.
  HRESULT STDMETHODCALLTYPE Clone(IEnumOLEVERB** out) override {
    if (out == nullptr) return E_POINTER;
    *out = new (std::nothrow) LocalOleVerbEnumerator(position_);
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
  }

 private:
  // Private, so the object cannot live on the stack or be deleted from outside: Release is the way
  // it ends.
  ~LocalOleVerbEnumerator() { ModuleObjectDestroyed(); }
  volatile LONG references_ = 1;
  ULONG position_;
};

}  // namespace orvtq_compat

// IOleObject

HRESULT STDMETHODCALLTYPE OrvaneControl::SetClientSite(IOleClientSite* site) {
  TraceScope scope(ControlModuleHandle(), this, L"SetClientSite", nullptr, L"site=%u same=%u", site ? 1u : 0u,
                   site == client_site_ ? 1u : 0u);
  // Setting the same site again changes nothing and does not repeat the query for the frame site.
  // DoVerb and QuickActivate both come through here and may well pass the site already held.
  if (site == client_site_) return scope.End(S_OK);
  // The frame site was obtained from the outgoing client site, so it goes first. The member is
  // cleared before the Release, so a call back into the control does not find a pointer being
  // released.
  if (simple_frame_site_ != nullptr) {
    ISimpleFrameSite* frame = simple_frame_site_;
    simple_frame_site_ = nullptr;
    frame->Release();
  }
  ReplaceHeld(client_site_, site);
  if (site != nullptr) {
    ISimpleFrameSite* frame = nullptr;
    // ISimpleFrameSite is optional: a site without it leaves the member null and the call still
    // succeeds. The reference from a successful query is kept and released on the next change of
    // site or in Destroy.
    if (FAILED(site->QueryInterface(IID_ISimpleFrameSite, reinterpret_cast<void**>(&frame)))) frame = nullptr;
    simple_frame_site_ = frame;
  }
  return scope.End(S_OK);
}

// Having no site is not an error: the result is then S_OK with a null pointer. A site that is
// returned carries a reference the caller must release.
HRESULT STDMETHODCALLTYPE OrvaneControl::GetClientSite(IOleClientSite** site) {
  if (site == nullptr) return E_POINTER;
  *site = client_site_;
  if (client_site_ != nullptr) client_site_->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::SetHostNames(LPCOLESTR, LPCOLESTR) {
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::Close(DWORD) {
  // Nothing is saved and nothing released: the window only hides.
  if (window_ != nullptr) ShowWindow(window_, SW_HIDE);
  if (in_place_site_ != nullptr) in_place_site_->OnInPlaceDeactivate();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::SetMoniker(DWORD, IMoniker*) {
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE OrvaneControl::GetMoniker(DWORD, DWORD, IMoniker**) {
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE OrvaneControl::InitFromData(IDataObject*, BOOL, DWORD) {
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE OrvaneControl::GetClipboardData(DWORD, IDataObject**) {
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::DoVerb(LONG verb, LPMSG, IOleClientSite* active_site, LONG,
                                                HWND parent, LPCRECT position) {
  // Activation fires OnCreate and goes on with the control's members afterwards.
  const CallReference hold(*this);
  TraceScope scope(ControlModuleHandle(), this, L"DoVerb", nullptr, L"verb=%ld site=%u parent=%u",
                   static_cast<long>(verb), active_site ? 1u : 0u, parent ? 1u : 0u);
  // A null site leaves the current one in place. The site is set before the verb runs because
  // activation takes its in-place site from it.
  if (active_site != nullptr) {
    const HRESULT hr = SetClientSite(active_site);
    if (FAILED(hr)) return scope.End(hr);
  }
  if (IsActivatingVerb(verb)) return scope.End(ActivateInPlace(verb, parent, position));
  if (verb == OLEIVERB_HIDE) {
    if (window_ != nullptr) ShowWindow(window_, SW_HIDE);
    return scope.End(S_OK);
  }
  // This is a success code, so a container testing with FAILED sees no error for an unknown verb.
  return scope.End(OLEOBJ_S_INVALIDVERB);
}

// Creates the child window on the first activation and places and shows the existing one on later
// ones. The rectangle comes from the last one stored, then from the site's window context, then
// from the verb's own argument, each overriding the one before.
HRESULT OrvaneControl::ActivateInPlace(LONG verb, HWND parent, LPCRECT position) {
  // The in-place site is queried once and kept with the reference the query added. Without one,
  // activation goes on with the parent and rectangle passed to DoVerb.
  if (in_place_site_ == nullptr && client_site_ != nullptr) {
    IOleInPlaceSite* site = nullptr;
    if (FAILED(client_site_->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&site))))
      site = nullptr;
    in_place_site_ = site;
  }
  if (in_place_site_ != nullptr) {
    const HRESULT can = in_place_site_->CanInPlaceActivate();
    TracePoint(ControlModuleHandle(), this, L"CanInPlaceActivate", can);
    if (FAILED(can)) return E_FAIL;
    in_place_site_->OnInPlaceActivate();
    HWND site_window = nullptr;
    // The site's own window takes precedence over the parent passed with the verb. That argument
    // remains the fallback when the site gives no window.
    if (SUCCEEDED(in_place_site_->GetWindow(&site_window)) && site_window != nullptr) parent = site_window;
    // The control negotiates no menus or borders: the frame and document are released at once.
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* document = nullptr;
    RECT site_position{};
    RECT clip{};
    OLEINPLACEFRAMEINFO frame_info{};
    // The container reads this size to recognise the structure, so it must be set before the call.
    frame_info.cb = sizeof frame_info;
    if (SUCCEEDED(in_place_site_->GetWindowContext(&frame, &document, &site_position, &clip, &frame_info))) {
      position_ = site_position;
      if (frame != nullptr) frame->Release();
      if (document != nullptr) document->Release();
    }
  }
  if (position != nullptr) position_ = *position;
  // Empty or inverted rectangles become one pixel wide or high: left 10 and right 10 give 0,
  // raised to 1. `position_` itself keeps the values the container gave.
  const int width = std::max<LONG>(position_.right - position_.left, 1);
  const int height = std::max<LONG>(position_.bottom - position_.top, 1);

  bool created = false;
  DWORD creation_error = 0;
  if (window_ == nullptr) {
    HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, kControlWindowClass, L"OrvaneTq",
                                  WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, position_.left, position_.top,
                                  width, height, parent, nullptr, ControlModuleHandle(),
                                  this);  // the window keeps the control
    if (window != nullptr) {
      // Stored before OnCreate fires, so a handler that asks the control for its window already
      // gets it.
      window_ = window;
      created = true;
      ShowWindow(window_, settings_.visible ? SW_SHOW : SW_HIDE);
      FireEventNoArgs(kOnCreate);
    } else {
      // Read at once, because later calls, the trace among them, could overwrite the thread's last
      // error.
      creation_error = GetLastError();
    }
  }
  TracePoint(ControlModuleHandle(), this, L"Activation.Window", window_ != nullptr ? S_OK : E_FAIL,
             L"created=%u win32_error=%lu", created ? 1u : 0u, static_cast<unsigned long>(creation_error));
  if (window_ != nullptr) {
    // Needed for a window that already existed, whose place may differ from the new rectangle.
    MoveWindow(window_, position_.left, position_.top, width, height, TRUE);
    ShowWindow(window_, SW_SHOW);
  }
  if (verb == OLEIVERB_UIACTIVATE && in_place_site_ != nullptr) in_place_site_->OnUIActivate();
  // The test for zero matters: HRESULT_FROM_WIN32(0) is S_OK and would report success without a
  // window. Error 1400, for example, becomes 0x80070578.
  if (window_ == nullptr) return creation_error != 0 ? HRESULT_FROM_WIN32(creation_error) : E_FAIL;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::EnumVerbs(IEnumOLEVERB** out) {
  if (out == nullptr) return E_POINTER;
  *out = new (std::nothrow) orvtq_compat::LocalOleVerbEnumerator(0);
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::Update() {
  return S_OK;
}
HRESULT STDMETHODCALLTYPE OrvaneControl::IsUpToDate() {
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::GetUserClassID(CLSID* clsid) {
  if (clsid == nullptr) return E_POINTER;
  *clsid = kClsidOrvaneTq;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::GetUserType(DWORD form, LPOLESTR* type) {
  // An unknown form is rejected before the pointer is checked, and the output is cleared if there
  // is one. The three known forms share one name.
  if (form != USERCLASSTYPE_FULL && form != USERCLASSTYPE_SHORT && form != USERCLASSTYPE_APPNAME) {
    if (type != nullptr) *type = nullptr;
    return E_INVALIDARG;
  }
  if (type == nullptr) return E_POINTER;
  *type = TaskMemoryCopy(kUserTypeName);
  return *type != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::SetExtent(DWORD aspect, SIZEL* size) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (size == nullptr) return E_POINTER;
  // The same stored extent answers both GetExtent overloads and GetContentExtent, and
  // SetContentExtent writes it too.
  extent_ = *size;  // the window keeps its size: the container places it
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::GetExtent(DWORD aspect, SIZEL* size) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (size == nullptr) return E_POINTER;
  *size = extent_;
  return S_OK;
}

// The control holds a single advise sink, shared with SetAdvise and QuickActivate. A new sink
// replaces the previous one, and the connection number is therefore the constant 1.
HRESULT STDMETHODCALLTYPE OrvaneControl::Advise(IAdviseSink* sink, DWORD* connection) {
  if (connection == nullptr) return E_POINTER;
  ReplaceHeld(advise_sink_, sink);
  *connection = 1;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::Unadvise(DWORD) {
  // The type is spelled out because a bare nullptr gives the template nothing to deduce it from.
  ReplaceHeld<IAdviseSink>(advise_sink_, nullptr);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::EnumAdvise(IEnumSTATDATA**) {
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::GetMiscStatus(DWORD aspect, DWORD* status) {
  if (status == nullptr) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  *status = kMiscStatus;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::SetColorScheme(LOGPALETTE*) {
  return S_OK;
}

// IOleControl

HRESULT STDMETHODCALLTYPE OrvaneControl::GetControlInfo(CONTROLINFO* info) {
  if (info == nullptr) return E_POINTER;
  // No accelerators; the record is 16 bytes in the 32-bit control.
  ZeroMemory(info, sizeof *info);
  // Set after the zeroing, which would otherwise wipe it.
  info->cb = sizeof *info;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::OnMnemonic(MSG*) {
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::OnAmbientPropertyChange(DISPID id) {
  TraceScope scope(ControlModuleHandle(), this, L"OnAmbientPropertyChange", nullptr, L"dispid=%ld",
                   static_cast<long>(id));
  return scope.End(S_OK);
}

// Events are never held back, not even while the container has frozen them.
HRESULT STDMETHODCALLTYPE OrvaneControl::FreezeEvents(BOOL) {
  return S_OK;
}

// IOleWindow, IOleInPlaceObject, IOleInPlaceActiveObject

HRESULT STDMETHODCALLTYPE OrvaneControl::GetWindow(HWND* window) {
  // Before the first activation the caller gets a null window together with E_FAIL.
  if (window == nullptr) return E_POINTER;
  *window = window_;
  return window_ != nullptr ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::ContextSensitiveHelp(BOOL) {
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::InPlaceDeactivate() {
  if (window_ != nullptr) ShowWindow(window_, SW_HIDE);
  if (in_place_site_ != nullptr) in_place_site_->OnInPlaceDeactivate();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::UIDeactivate() {
  // FALSE tells the site that the control keeps no undo state.
  if (in_place_site_ != nullptr) in_place_site_->OnUIDeactivate(FALSE);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::SetObjectRects(LPCRECT position, LPCRECT) {
  if (position == nullptr) return E_POINTER;
  // Kept even when no window exists yet: a later activation uses it if neither the site nor the
  // verb supplies a rectangle. The clipping rectangle is ignored.
  position_ = *position;
  if (window_ != nullptr) {
    MoveWindow(window_, position_.left, position_.top, std::max<LONG>(position_.right - position_.left, 1),
               std::max<LONG>(position_.bottom - position_.top, 1), TRUE);
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::ReactivateAndUndo() {
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::TranslateAccelerator(LPMSG message) {
  // F1 alone, while the focus is on the control, opens the local help through the window.
  if (message == nullptr || message->message != WM_KEYDOWN || message->wParam != VK_F1 ||
      window_ == nullptr || AnyModifierDown()) {
    // S_FALSE tells the container that the key was not used, so it goes on with its own handling.
    return S_FALSE;
  }
  HWND focus = GetFocus();
  // Focus on a child of the control's window counts as focus on the control. With no focus window
  // in this thread, IsChild is false and the key is left to the container.
  if (focus != window_ && !IsChild(window_, focus)) return S_FALSE;
  // Sent straight to the control's window, even when a child has the focus, and handled before
  // this method returns.
  SendMessageW(window_, WM_KEYDOWN, message->wParam, message->lParam);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::OnFrameWindowActivate(BOOL activate) {
  FireEventNoArgs(activate ? kOnActivate : kOnDeactivate);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::OnDocWindowActivate(BOOL) {
  return S_OK;
}
HRESULT STDMETHODCALLTYPE OrvaneControl::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) {
  return S_OK;
}
HRESULT STDMETHODCALLTYPE OrvaneControl::EnableModeless(BOOL) {
  return S_OK;
}

// IViewObject2

HRESULT STDMETHODCALLTYPE OrvaneControl::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC draw_dc,
                                              LPCRECTL bounds, LPCRECTL, BOOL(STDMETHODCALLTYPE*)(ULONG_PTR),
                                              ULONG_PTR) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (draw_dc == nullptr || bounds == nullptr) return E_POINTER;
  // A foreign device context (a printer, a metafile) gets the background only.
  COLORREF color = 0;
  // An OLE_COLOR may name a system colour by index instead of holding RGB: 0x8000000F stands for
  // the button face. If the translation fails, the raw value is used.
  if (FAILED(OleTranslateColor(settings_.background_color, nullptr, &color)))
    color = settings_.background_color;
  const UniqueGdiObject<HBRUSH> brush(CreateSolidBrush(color));
  const RECT area{bounds->left, bounds->top, bounds->right, bounds->bottom};
  // Without a brush nothing is painted, yet the call still reports success.
  if (brush) FillRect(draw_dc, &area, brush.get());
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE**) {
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE OrvaneControl::Freeze(DWORD, LONG, void*, DWORD*) {
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE OrvaneControl::Unfreeze(DWORD) {
  return E_NOTIMPL;
}

// Writes the same single slot as Advise; the aspects and flags are not kept, so GetAdvise answers
// with fixed ones. A null sink clears the slot.
HRESULT STDMETHODCALLTYPE OrvaneControl::SetAdvise(DWORD, DWORD, IAdviseSink* sink) {
  ReplaceHeld(advise_sink_, sink);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) {
  // Each output is optional. The returned sink may be null and otherwise carries a reference for
  // the caller.
  if (aspects != nullptr) *aspects = DVASPECT_CONTENT;
  if (flags != nullptr) *flags = 0;
  if (sink != nullptr) {
    *sink = advise_sink_;
    if (advise_sink_ != nullptr) advise_sink_->AddRef();
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (size == nullptr) return E_POINTER;
  *size = extent_;
  return S_OK;
}

// IQuickActivate

HRESULT STDMETHODCALLTYPE OrvaneControl::QuickActivate(QACONTAINER* container, QACONTROL* control) {
  // The trace reads the container before the null check below, so each argument guards its own
  // access.
  TraceScope scope(
      ControlModuleHandle(), this, L"QuickActivate", nullptr,
      L"container=%u control=%u ambient_flags=0x%08lX site=%u event_sink=%u", container ? 1u : 0u,
      control ? 1u : 0u, container ? static_cast<unsigned long>(container->dwAmbientFlags) : 0ul,
      container && container->pClientSite ? 1u : 0u, container && container->pUnkEventSink ? 1u : 0u);
  if (container == nullptr || control == nullptr) return scope.End(E_POINTER);
  // Does the work of SetClientSite, Advise and the event connection in one call, with the site
  // first, as the control's misc status asks. A failure ends the call before the result fields are
  // filled, and what was already connected stays connected.
  if (container->pClientSite != nullptr) {
    const HRESULT hr = SetClientSite(container->pClientSite);
    if (FAILED(hr)) return scope.End(hr);
  }
  // `pAdviseSink` is an IAdviseSinkEx pointer. Naming the base type lets it convert, where
  // deduction would find two different types.
  if (container->pAdviseSink != nullptr) ReplaceHeld<IAdviseSink>(advise_sink_, container->pAdviseSink);
  if (container->pUnkEventSink != nullptr) {
    const HRESULT hr = sinks_.Add(container->pUnkEventSink, &control->dwEventCookie);
    TracePoint(ControlModuleHandle(), this, L"QuickActivate.EventAdvise", hr);
    if (FAILED(hr)) return scope.End(hr);
  }
  control->cbSize = sizeof(QACONTROL);
  control->dwMiscStatus = kMiscStatus;
  control->dwViewStatus = kViewStatus;
  return scope.End(S_OK);
}

HRESULT STDMETHODCALLTYPE OrvaneControl::SetContentExtent(LPSIZEL size) {
  if (size == nullptr) return E_POINTER;
  extent_ = *size;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::GetContentExtent(LPSIZEL size) {
  if (size == nullptr) return E_POINTER;
  *size = extent_;
  return S_OK;
}

// IProvideClassInfo2

HRESULT STDMETHODCALLTYPE OrvaneControl::GetClassInfo(ITypeInfo** out) {
  return LoadTypeInfo(kClsidOrvaneTq, out);
}

HRESULT STDMETHODCALLTYPE OrvaneControl::GetGUID(DWORD kind, GUID* guid) {
  if (guid == nullptr) return E_POINTER;
  // The one GUID offered is that of the default event interface, which lets a container find the
  // events without reading the type library.
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
  *guid = kIidIOrvaneTqEvents;
  return S_OK;
}

// IObjectSafety: safe for initialisation from untrusted data, never safe for scripting.

HRESULT STDMETHODCALLTYPE OrvaneControl::GetInterfaceSafetyOptions(REFIID iid, DWORD* supported,
                                                                   DWORD* enabled) {
  if (supported == nullptr || enabled == nullptr) return E_POINTER;
  // Both outputs are zeroed for an interface outside the persistence group, so a caller that
  // ignores the result reads no options.
  if (!IsPersistenceInterface(iid)) {
    *supported = 0;
    *enabled = 0;
    return E_NOINTERFACE;
  }
  *supported = INTERFACESAFE_FOR_UNTRUSTED_DATA;
  *enabled = safety_options_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD options) {
  if (!IsPersistenceInterface(iid)) return E_NOINTERFACE;
  // A mask with any other bit is refused as a whole and the stored options stay as they were. With
  // a mask of 3, bit 1 is not supported, so bit 2 is not applied either.
  if (mask & ~static_cast<DWORD>(INTERFACESAFE_FOR_UNTRUSTED_DATA)) return E_FAIL;
  // Bits in the mask take their value from `options`; bits outside it keep their stored value. The
  // supported flag is 2: mask 2 with options 2 sets it, mask 2 with options 0 clears it, and mask
  // 0 changes nothing.
  safety_options_ = (mask & options & INTERFACESAFE_FOR_UNTRUSTED_DATA) | (safety_options_ & ~mask);
  return S_OK;
}

}  // namespace orvane::control
