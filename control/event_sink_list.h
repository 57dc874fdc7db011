#pragma once

// The event sinks connected to one control: (cookie, IDispatch) pairs in connection order. Cookies
// count up from 1, are unique in the list, never 0, and a freed cookie comes back only after the
// counter wraps around.

#include <windows.h>

#include <ocidl.h>
#include <wrl/client.h>

#include <utility>
#include <vector>

namespace orvane::control {

class EventSinkList {
 public:
  explicit EventSinkList(const IID& connection_interface) : connection_interface_(connection_interface) {}
  ~EventSinkList() { ReleaseAll(); }
  EventSinkList(const EventSinkList&) = delete;
  EventSinkList& operator=(const EventSinkList&) = delete;

  const IID& connection_interface() const { return connection_interface_; }
  size_t count() const { return connections_.size(); }

  // Connects a sink that answers the connection interface or, failing that, IDispatch.
  HRESULT Add(IUnknown* sink, DWORD* cookie);
  // Disconnects one sink; CONNECT_E_NOCONNECTION for a cookie that is not in the list.
  HRESULT Remove(DWORD cookie);
  // Empties the list first, then releases the sinks it held.
  void ReleaseAll();
  // A new enumerator over a copy of the current connections.
  HRESULT Enumerate(IEnumConnections** out) const;
  // The current sinks, each with a reference of its own, for one firing.
  std::vector<Microsoft::WRL::ComPtr<IDispatch>> Snapshot() const;

 private:
  IID connection_interface_;
  DWORD next_cookie_ = 1;
  // Each sink holds one reference. Raw pointers: MinGW's ComPtr copies on move assignment, which
  // erasing from a vector relies on.
  std::vector<std::pair<DWORD, IDispatch*>> connections_;
};

}  // namespace orvane::control
