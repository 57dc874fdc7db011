/*
 * Plays an OLE container so that a test can embed a control and watch it. Create hands over a
 * reference-counted host; the control asks it for interfaces through QueryInterface and calls it
 * during activation. The test sets the public answer fields beforehand and reads the counters
 * afterwards. The inline calls that need a fuller container return a fixed result and change
 * nothing.
 */
#pragma once

// A small OLE container for the control's tests: a top-level window, a client site that is also the
// in-place site (and, when asked, a simple-frame site) and an advise sink, and counters of what the
// control called.

#include <windows.h>

#include <ocidl.h>
#include <ole2.h>
#include <wrl/client.h>

namespace orvane::testing {

class OleContainerHost final : public IOleClientSite,
                               public IOleInPlaceSite,
                               public ISimpleFrameSite,
                               public IAdviseSink {
 public:
  // `simple_frame`: whether the site answers ISimpleFrameSite.
  static Microsoft::WRL::ComPtr<OleContainerHost> Create(bool simple_frame = true);

  HWND window() const { return window_; }

  // What the site answers.
  HRESULT can_activate = S_OK;
  // Left, top, right, bottom: 200 wide and 150 high.
  RECT site_position{10, 20, 210, 170};

  // What the control called.
  int in_place_activations = 0;
  int ui_activations = 0;
  int in_place_deactivations = 0;
  int ui_deactivations = 0;
  LONG references() const { return references_; }

  // One override serves the four bases. Each of them leads to IUnknown, so a conversion to it has
  // to name one base, the same at each call, or COM's identity rule breaks.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IOleClientSite
  HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** out) override;
  HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow, IOleInPlaceSite
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // S_FALSE or an error code in can_activate refuses the activation.
  HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return can_activate; }
  HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override;
  HRESULT STDMETHODCALLTYPE OnUIActivate() override;
  HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                             LPRECT position, LPRECT clip,
                                             LPOLEINPLACEFRAMEINFO info) override;
  HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override;
  HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override;
  HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }

  // IAdviseSink
  void STDMETHODCALLTYPE OnDataChange(FORMATETC*, STGMEDIUM*) override {}
  void STDMETHODCALLTYPE OnViewChange(DWORD, LONG) override {}
  void STDMETHODCALLTYPE OnRename(IMoniker*) override {}
  void STDMETHODCALLTYPE OnSave() override {}
  void STDMETHODCALLTYPE OnClose() override {}

  // ISimpleFrameSite
  HRESULT STDMETHODCALLTYPE PreMessageFilter(HWND, UINT, WPARAM, LPARAM, LRESULT*, DWORD*) override {
    // S_OK lets the control go on with the message; S_FALSE would mean that the site has dealt
    // with it.
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostMessageFilter(HWND, UINT, WPARAM, LPARAM, LRESULT*, DWORD) override {
    return S_OK;
  }

 private:
  explicit OleContainerHost(bool simple_frame);
  // Private, so that a host cannot live on the stack or be deleted past its reference count.
  ~OleContainerHost();

  // Starts with the creator's reference; a smart pointer that added one of its own would keep the
  // count from reaching 0.
  volatile LONG references_ = 1;
  bool simple_frame_;
  HWND window_ = nullptr;
};

}  // namespace orvane::testing
