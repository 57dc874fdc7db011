#pragma once

// An event sink for the control's tests: it records every event it receives with copies of the
// arguments, writes given values back into arguments passed by reference (so the firing side can be
// seen to read a sink's change), and can run a test's action inside the event.

#include <windows.h>

#include <oleauto.h>
#include <wrl/client.h>

#include <functional>
#include <optional>
#include <vector>

namespace orvane::testing {

class RecordingEventSink final : public IDispatch {
 public:
  struct Event {
    DISPID id = 0;
    std::vector<VARIANT> arguments;  // copies with references resolved, in DISPPARAMS order
  };

  // `events_iid`: the events interface the sink answers besides IDispatch; a null pointer makes a
  // sink that only answers IDispatch.
  static Microsoft::WRL::ComPtr<RecordingEventSink> Create(const IID* events_iid);

  const std::vector<Event>& events() const { return events_; }
  std::vector<DISPID> ids() const;
  LONG references() const { return references_; }

  // Written into VT_BYREF|VT_I2 and VT_BYREF|VT_BOOL arguments when set.
  std::optional<short> short_write_back;
  std::optional<VARIANT_BOOL> bool_write_back;
  // Runs inside Invoke after the event is recorded.
  std::function<void(DISPID)> on_event;
  // The result Invoke reports (the control ignores it).
  HRESULT invoke_result = S_OK;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception, UINT* argument_error) override;

 private:
  explicit RecordingEventSink(const IID* events_iid);
  ~RecordingEventSink();

  volatile LONG references_ = 1;
  bool answers_events_ = false;
  IID events_iid_{};
  std::vector<Event> events_;
};

}  // namespace orvane::testing
