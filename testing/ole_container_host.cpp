/*
 * Plays the container side of OLE in-place activation for a control: it supplies a parent window
 * and a rectangle, and counts the activations and deactivations reported to it. Create builds the
 * host, whose constructor makes the window, and a control then reaches the site interfaces through
 * QueryInterface. One reference count serves them all, and the Release that brings it to zero
 * deletes the host and its window.
 */
#include "testing/ole_container_host.h"

namespace orvane::testing {
namespace {

constexpr wchar_t kHostWindowClass[] = L"OrvaneTest.ContainerWindow";

void RegisterHostWindowClass() {
  // The static runs the registration on the first call only; registering the same class name again
  // in this process would fail.
  static const bool registered = [] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = kHostWindowClass;
    return RegisterClassExW(&window_class) != 0;
  }();
  (void)registered;
}

}  // namespace

Microsoft::WRL::ComPtr<OleContainerHost> OleContainerHost::Create(bool simple_frame) {
  Microsoft::WRL::ComPtr<OleContainerHost> host;
  *host.GetAddressOf() =
      new OleContainerHost(simple_frame);  // the creation reference (MinGW's Attach would add one)
  return host;
}

OleContainerHost::OleContainerHost(bool simple_frame) : simple_frame_(simple_frame) {
  RegisterHostWindowClass();
  // Without WS_VISIBLE the window stays hidden, and 640 by 480 is its outer size, frame included.
  window_ = CreateWindowExW(0, kHostWindowClass, L"container", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                            640, 480, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

OleContainerHost::~OleContainerHost() {
  // DestroyWindow works only on the thread that created the window, so the last Release belongs on
  // that thread.
  if (window_ != nullptr) DestroyWindow(window_);
}

HRESULT STDMETHODCALLTYPE OleContainerHost::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // IUnknown must give the same pointer on every query, since COM compares objects by it; the cast
  // also picks one of several bases.
  if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
    *out = static_cast<IOleClientSite*>(this);
  } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) {
    *out = static_cast<IOleInPlaceSite*>(this);
  } else if (iid == IID_IAdviseSink) {
    *out = static_cast<IAdviseSink*>(this);
  } else if (iid == IID_ISimpleFrameSite && simple_frame_) {
    *out = static_cast<ISimpleFrameSite*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE OleContainerHost::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG STDMETHODCALLTYPE OleContainerHost::Release() {
  // The count is kept in a local because no member may be read after the delete.
  const LONG count = InterlockedDecrement(&references_);
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

HRESULT STDMETHODCALLTYPE OleContainerHost::GetContainer(IOleContainer** out) {
  if (out != nullptr) *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE OleContainerHost::GetWindow(HWND* window) {
  if (window == nullptr) return E_POINTER;
  *window = window_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OleContainerHost::OnInPlaceActivate() {
  ++in_place_activations;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OleContainerHost::OnUIActivate() {
  ++ui_activations;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OleContainerHost::GetWindowContext(IOleInPlaceFrame** frame,
                                                             IOleInPlaceUIWindow** document, LPRECT position,
                                                             LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
  // No frame or document: the control negotiates neither menus nor borders.
  if (frame != nullptr) *frame = nullptr;
  if (document != nullptr) *document = nullptr;
  if (position != nullptr) *position = site_position;
  // Position and clip are the same rectangle, so the clip cuts nothing off the control.
  if (clip != nullptr) *clip = site_position;
  if (info != nullptr) {
    info->fMDIApp = FALSE;
    info->hwndFrame = window_;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OleContainerHost::OnUIDeactivate(BOOL) {
  ++ui_deactivations;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OleContainerHost::OnInPlaceDeactivate() {
  ++in_place_deactivations;
  return S_OK;
}

}  // namespace orvane::testing
