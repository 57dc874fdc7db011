#include "control/orvane_control.h"

#include <climits>

// GDI+ needs the structured-storage types, which the lean Windows headers leave out.
#include <objidl.h>

#include <gdiplus.h>

#include "control/com_ids.h"
#include "control/module.h"
#include "control/text_rendering.h"
#include "control/trace.h"
#include "preview/preview.h"

namespace orvane::control {
namespace {

// Destruction pins the count far from zero, so a host that adds or drops references while the
// control fires OnDestroy or releases its sinks cannot start a second destruction.
constexpr LONG kPinnedReferenceCount = LONG_MAX / 2;

constexpr DISPID kOnDestroy = 205;

// Clears the member before releasing, so code that runs inside the release sees it gone.
template <class T>
void release_and_clear(T*& held) {
  if (T* pointer = held) {
    held = nullptr;
    pointer->Release();
  }
}

}  // namespace

void SceneDeleter::operator()(CadTqDocument* scene) const {
  preview_free(scene);
}

OrvaneControl::OrvaneControl(IUnknown* outer)
    : inner_(this),
      controlling_(outer != nullptr ? outer : static_cast<IUnknown*>(&inner_)),
      sinks_(kIidIOrvaneTqEvents),
      session_(std::make_shared<orvtq_compat::LegacySession>()) {
  ModuleObjectCreated();
  ThreadControlCreated();
  TracePoint(ControlModuleHandle(), this, L"Construct", S_OK, L"aggregated=%u", outer != nullptr ? 1u : 0u);
}

OrvaneControl::~OrvaneControl() = default;

HRESULT STDMETHODCALLTYPE OrvaneControl::QueryInterface(REFIID iid, void** out) {
  TraceScope scope(ControlModuleHandle(), this, L"QI.public", &iid);
  return scope.End(controlling_->QueryInterface(iid, out));
}

ULONG STDMETHODCALLTYPE OrvaneControl::AddRef() {
  return controlling_->AddRef();
}

ULONG STDMETHODCALLTYPE OrvaneControl::Release() {
  return controlling_->Release();
}

ULONG OrvaneControl::ReleaseControlReference() {
  return ReleaseInnerReference();
}

HRESULT STDMETHODCALLTYPE OrvaneControl::InnerUnknown::QueryInterface(REFIID iid, void** out) {
  OrvaneControl& self = *owner_;
  TraceScope scope(ControlModuleHandle(), &self, L"QI.inner", &iid);
  if (out == nullptr) return scope.End(E_POINTER);
  *out = nullptr;
  // Once destruction began no interface leaves the control: whatever a host obtained inside OnDestroy
  // would outlive it.
  if (self.destroying_) return scope.End(RPC_E_DISCONNECTED);
  if (iid == IID_IUnknown) {
    *out = static_cast<IUnknown*>(this);
    self.AddInnerReference();
    return scope.End(S_OK);
  }
  IUnknown* entry = nullptr;
  if (iid == IID_IDispatch || iid == kIidIOrvaneTq) {
    entry = static_cast<legacy::IOrvane*>(&self);
  } else if (iid == IID_IOleObject) {
    entry = static_cast<IOleObject*>(&self);
  } else if (iid == IID_IOleControl) {
    entry = static_cast<IOleControl*>(&self);
  } else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject) {
    entry = static_cast<IOleInPlaceObject*>(&self);
  } else if (iid == IID_IOleInPlaceActiveObject) {
    entry = static_cast<IOleInPlaceActiveObject*>(&self);
  } else if (iid == IID_IViewObject || iid == IID_IViewObject2) {
    entry = static_cast<IViewObject2*>(&self);
  } else if (iid == IID_IPersist || iid == IID_IPersistStream || iid == IID_IPersistStreamInit) {
    entry = static_cast<IPersistStreamInit*>(&self);
  } else if (iid == IID_IPersistPropertyBag) {
    entry = static_cast<IPersistPropertyBag*>(&self);
  } else if (iid == IID_IPersistStorage) {
    entry = static_cast<IPersistStorage*>(&self);
  } else if (iid == IID_IObjectSafety) {
    entry = static_cast<IObjectSafety*>(&self);
  } else if (iid == IID_IQuickActivate) {
    entry = static_cast<IQuickActivate*>(&self);
  } else if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2) {
    entry = static_cast<IProvideClassInfo2*>(&self);
  } else if (iid == IID_IConnectionPointContainer) {
    entry = static_cast<IConnectionPointContainer*>(&self);
  } else if (iid == IID_ISupportErrorInfo) {
    entry = static_cast<ISupportErrorInfo*>(&self);
  } else {
    return scope.End(E_NOINTERFACE);
  }
  self.controlling_->AddRef();
  *out = entry;
  return scope.End(S_OK);
}

ULONG STDMETHODCALLTYPE OrvaneControl::InnerUnknown::AddRef() {
  return owner_->AddInnerReference();
}

ULONG STDMETHODCALLTYPE OrvaneControl::InnerUnknown::Release() {
  return owner_->ReleaseInnerReference();
}

ULONG OrvaneControl::AddInnerReference() {
  return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG OrvaneControl::ReleaseInnerReference() {
  const LONG count = InterlockedDecrement(&references_);
  if (count == 0 && !destroying_) Destroy();
  return static_cast<ULONG>(count);
}

void OrvaneControl::Destroy() {
  destroying_ = true;  // from now on Invoke refuses calls
  InterlockedExchange(&references_, kPinnedReferenceCount);
  FireEventNoArgs(kOnDestroy);
  ReleaseDrawing(true);
  release_and_clear(legacy_font_);
  if (gdiplus_token_ != 0) {
    Gdiplus::GdiplusShutdown(gdiplus_token_);
    gdiplus_token_ = 0;
  }
  sinks_.ReleaseAll();
  release_and_clear(heldStorage);
  if (window_ != nullptr) {
    // The window stops leading to the control first: DestroyWindow fails when the last release comes
    // on another thread than the window's, and the window must not point at a freed control then.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  window_ = nullptr;
  release_and_clear(simple_frame_site_);
  release_and_clear(in_place_site_);
  release_and_clear(client_site_);
  release_and_clear(advise_sink_);
  ModuleObjectDestroyed();
  ThreadControlDestroyed();  // the thread's fonts go with its last control
  delete this;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::GetAutomationObject(void** out) {
  if (out == nullptr) return E_POINTER;
  *out = primary();  // no reference added: the caller borrows the pointer
  return S_OK;
}

void OrvaneControl::ReleaseDrawing(bool clear_messages) {
  session_->DrawingReleased();
  session_->ResetCachedObject();
  scene_index_.Clear();
  segment_band_.Clear();
  scene_.reset();  // every pointer taken from the scene goes with it
  navigator_.set_has_scene(false);
  layers_.clear();
  navigator_.ClearHistory();
  settings_.file_name.clear();
  if (clear_messages) {
    load_.last_error.clear();
    load_.last_mode.clear();
  }
  Repaint(true);
}

RECT OrvaneControl::GetViewClientRect() const {
  RECT client{};
  if (window_ != nullptr) GetClientRect(window_, &client);
  return client;
}

void OrvaneControl::Repaint(bool erase) {
  if (window_ != nullptr) InvalidateRect(window_, nullptr, erase ? TRUE : FALSE);
}

void OrvaneControl::HoldStorage(IStorage* storage) {
  if (storage == heldStorage) return;
  storage->AddRef();
  if (heldStorage != nullptr) heldStorage->Release();
  heldStorage = storage;
}

}  // namespace orvane::control
