#include "control/orvane_control.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "control/com_ids.h"
#include "control/event_sink_list.h"
#include "control/module.h"
#include "control/trace.h"

namespace orvane::control {
namespace {

using Microsoft::WRL::ComPtr;

// The shared IUnknown of the small objects of the event protocol: IUnknown and their one interface,
// an interlocked count, deletion at zero. Each counts as a live object of the module from its
// construction to its destruction: a host may keep an enumerator after it released the control, and
// the module must not be unloaded under it.
template <class Interface>
class SmallObject : public Interface {
 public:
  SmallObject() { ModuleObjectCreated(); }
  SmallObject(const SmallObject&) = delete;
  SmallObject& operator=(const SmallObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != interface_id()) return E_NOINTERFACE;
    *out = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedAddReference(references_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG count = InterlockedDecrement(&references_);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
  }

 protected:
  virtual ~SmallObject() { ModuleObjectDestroyed(); }
  virtual const IID& interface_id() const = 0;

 private:
  volatile LONG references_ = 1;
};

// Enumerators over a copied list: Next copies items from the position on (each with a reference),
// Skip advances, Clone copies the list and the position.
template <class Interface, class Item>
class ListEnumerator : public SmallObject<Interface> {
 public:
  ListEnumerator(std::vector<Item> items, ULONG position) : items_(std::move(items)), position_(position) {
    for (Item& item : items_) AddItemReference(item);
  }

  HRESULT STDMETHODCALLTYPE Next(ULONG count, Item* out, ULONG* fetched) override {
    if (out == nullptr || (fetched == nullptr && count != 1)) return E_POINTER;
    ULONG copied = 0;
    while (copied < count && position_ < items_.size()) {
      out[copied] = items_[position_++];
      AddItemReference(out[copied]);
      ++copied;
    }
    if (fetched != nullptr) *fetched = copied;
    return copied == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    const ULONG left = static_cast<ULONG>(items_.size()) - position_;
    position_ += std::min(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(Interface** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    try {
      *out = new ListEnumerator(items_, position_);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

 protected:
  ~ListEnumerator() override {
    for (Item& item : items_) ReleaseItem(item);
  }
  const IID& interface_id() const override;

 private:
  static void AddItemReference(Item& item);
  static void ReleaseItem(Item& item);

  std::vector<Item> items_;
  ULONG position_;
};

using ConnectionEnumeratorBase = ListEnumerator<IEnumConnections, CONNECTDATA>;
using PointEnumeratorBase = ListEnumerator<IEnumConnectionPoints, IConnectionPoint*>;

template <>
const IID& ConnectionEnumeratorBase::interface_id() const {
  return IID_IEnumConnections;
}
template <>
void ConnectionEnumeratorBase::AddItemReference(CONNECTDATA& item) {
  item.pUnk->AddRef();
}
template <>
void ConnectionEnumeratorBase::ReleaseItem(CONNECTDATA& item) {
  item.pUnk->Release();
}
template <>
const IID& PointEnumeratorBase::interface_id() const {
  return IID_IEnumConnectionPoints;
}
template <>
void PointEnumeratorBase::AddItemReference(IConnectionPoint*& item) {
  item->AddRef();
}
template <>
void PointEnumeratorBase::ReleaseItem(IConnectionPoint*& item) {
  item->Release();
}

}  // namespace

namespace orvtq_compat {

// The enumerator of the connections of one control, over a copy taken when it was made.
class ConnectionEnumerator final : public ConnectionEnumeratorBase {
 public:
  using ConnectionEnumeratorBase::ConnectionEnumeratorBase;
};

// The enumerator that EnumConnectionPoints hands out: one point.
class PointEnumerator final : public PointEnumeratorBase {
 public:
  using PointEnumeratorBase::PointEnumeratorBase;
};

}  // namespace orvtq_compat

namespace {

// The connection point methods shared by both kinds; each holds a reference on its control.
class ConnectionPointBase : public SmallObject<IConnectionPoint> {
 public:
  ConnectionPointBase(OrvaneControl& owner, EventSinkList& sinks) : owner_(owner), sinks_(sinks) {
    owner_.AddRef();
  }

  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
    if (iid == nullptr) return E_POINTER;
    *iid = sinks_.connection_interface();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** out) override {
    if (out == nullptr) return E_POINTER;
    return owner_.QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(out));
  }
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
    return sinks_.Add(sink, cookie);
  }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override { return sinks_.Remove(cookie); }
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** out) override { return sinks_.Enumerate(out); }

 protected:
  ~ConnectionPointBase() override { owner_.Release(); }
  const IID& interface_id() const override { return IID_IConnectionPoint; }

  OrvaneControl& owner_;
  EventSinkList& sinks_;
};

// The point FindConnectionPoint hands out: a new one per call, all sharing the control's sinks.
class EventConnectionPoint final : public ConnectionPointBase {
 public:
  using ConnectionPointBase::ConnectionPointBase;

  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
    TraceScope scope(ControlModuleHandle(), &owner_, L"Events.Advise", nullptr, L"sink=%u", sink ? 1u : 0u);
    return scope.End(sinks_.Add(sink, cookie));
  }
};

}  // namespace

namespace orvtq_compat {

// The point EnumConnectionPoints yields.
class HubConnectionPoint final : public ConnectionPointBase {
 public:
  using ConnectionPointBase::ConnectionPointBase;
};

}  // namespace orvtq_compat

HRESULT EventSinkList::Add(IUnknown* sink, DWORD* cookie) {
  if (cookie == nullptr) return E_POINTER;
  *cookie = 0;
  if (sink == nullptr) return E_POINTER;
  ComPtr<IDispatch> dispatch;
  if (FAILED(
          sink->QueryInterface(connection_interface_, reinterpret_cast<void**>(dispatch.GetAddressOf()))) ||
      dispatch == nullptr) {
    dispatch.Reset();
    if (FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.GetAddressOf()))) ||
        dispatch == nullptr) {
      return CONNECT_E_CANNOTCONNECT;
    }
  }
  // Cookies count up, skip 0 and every cookie still in use.
  DWORD chosen = 0;
  for (;;) {
    chosen = next_cookie_++;
    if (chosen == 0) continue;
    bool in_use = false;
    for (const auto& connection : connections_) in_use = in_use || connection.first == chosen;
    if (!in_use) break;
  }
  try {
    connections_.emplace_back(chosen, dispatch.Get());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;  // `dispatch` releases the sink
  }
  dispatch.Detach();  // the list holds the reference now
  *cookie = chosen;
  return S_OK;
}

HRESULT EventSinkList::Remove(DWORD cookie) {
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    if (it->first != cookie) continue;
    IDispatch* sink = it->second;
    connections_.erase(it);
    sink->Release();  // released once the list no longer holds it
    return S_OK;
  }
  return CONNECT_E_NOCONNECTION;
}

void EventSinkList::ReleaseAll() {
  std::vector<std::pair<DWORD, IDispatch*>> former;
  former.swap(connections_);
  for (auto& connection : former) connection.second->Release();
}

HRESULT EventSinkList::Enumerate(IEnumConnections** out) const {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  try {
    std::vector<CONNECTDATA> copy;
    copy.reserve(connections_.size());
    for (const auto& connection : connections_) copy.push_back({connection.second, connection.first});
    *out = new orvtq_compat::ConnectionEnumerator(std::move(copy), 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

std::vector<ComPtr<IDispatch>> EventSinkList::Snapshot() const {
  std::vector<ComPtr<IDispatch>> sinks;
  sinks.reserve(connections_.size());
  for (const auto& connection : connections_) sinks.emplace_back(connection.second);
  return sinks;
}

HRESULT STDMETHODCALLTYPE OrvaneControl::FindConnectionPoint(REFIID iid, IConnectionPoint** out) {
  TraceScope scope(ControlModuleHandle(), this, L"Events.FindConnectionPoint", &iid);
  if (out == nullptr) return scope.End(E_POINTER);
  *out = nullptr;
  if (destroying_) return scope.End(RPC_E_DISCONNECTED);  // a point would hold a reference on the control
  if (iid != sinks_.connection_interface()) return scope.End(CONNECT_E_NOCONNECTION);
  auto* point = new (std::nothrow) EventConnectionPoint(*this, sinks_);
  if (point == nullptr) return scope.End(E_OUTOFMEMORY);
  *out = point;
  return scope.End(S_OK);
}

HRESULT STDMETHODCALLTYPE OrvaneControl::EnumConnectionPoints(IEnumConnectionPoints** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (destroying_) return RPC_E_DISCONNECTED;
  auto* hub = new (std::nothrow) orvtq_compat::HubConnectionPoint(*this, sinks_);
  if (hub == nullptr) return E_OUTOFMEMORY;
  try {
    *out = new orvtq_compat::PointEnumerator({hub}, 0);
  } catch (const std::bad_alloc&) {
    hub->Release();
    return E_OUTOFMEMORY;
  }
  hub->Release();  // the enumerator holds the only reference now
  return S_OK;
}

void OrvaneControl::FireEvent(DISPID id, VARIANT* arguments, UINT count) {
  DISPPARAMS params{};
  params.rgvarg = count > 0 ? arguments : nullptr;
  params.cArgs = count;
  // The sinks of this moment, each kept alive for its call: a handler that connects, disconnects or
  // releases changes nothing about who is called now.
  std::vector<ComPtr<IDispatch>> sinks;
  try {
    sinks = sinks_.Snapshot();
  } catch (const std::bad_alloc&) {
    sinks.clear();
  }
  for (ComPtr<IDispatch>& sink : sinks) {
    sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    sink.Reset();
  }
  for (UINT i = 0; i < count; ++i) VariantClear(&arguments[i]);
}

void OrvaneControl::FireEventNoArgs(DISPID id) {
  FireEvent(id, nullptr, 0);
}

void OrvaneControl::FireMouseEvent(DISPID id, long button, WPARAM key_flags, long x, long y) {
  long shift = 0;
  if (GetKeyState(VK_SHIFT) < 0) shift |= 1;    // ssShift
  if (GetKeyState(VK_MENU) < 0) shift |= 2;     // ssAlt
  if (GetKeyState(VK_CONTROL) < 0) shift |= 4;  // ssCtrl
  if (key_flags & MK_LBUTTON) shift |= 8;       // ssLeft
  if (key_flags & MK_RBUTTON) shift |= 16;      // ssRight
  if (key_flags & MK_MBUTTON) shift |= 32;      // ssMiddle
  VARIANT arguments[4];
  const long values[4] = {y, x, shift, button};  // Button, Shift, X, Y, last first
  for (int i = 0; i < 4; ++i) {
    VariantInit(&arguments[i]);
    arguments[i].vt = VT_I4;
    arguments[i].lVal = values[i];
  }
  FireEvent(id, arguments, 4);
}

void OrvaneControl::FireProgress(long stage, BYTE percent, const wchar_t* message) {
  VARIANT arguments[4];
  for (VARIANT& v : arguments) VariantInit(&v);
  arguments[0].vt = VT_BSTR;  // Msg
  arguments[0].bstrVal = SysAllocString(message != nullptr ? message : L"");
  arguments[1].vt = VT_BOOL;  // RedrawNow
  arguments[1].boolVal = VARIANT_TRUE;
  arguments[2].vt = VT_UI1;  // PercentDone
  arguments[2].bVal = percent;
  arguments[3].vt = VT_I4;  // State
  arguments[3].lVal = stage;
  FireEvent(212, arguments, 4);
}

}  // namespace orvane::control
