/*
 * Implements a COM event sink that keeps a copy of each event fired at it and can answer through
 * by-reference arguments. Its lifetime follows the reference count, which starts at one for the
 * creator; the last Release deletes the object, and the destructor frees the recorded copies.
 * Invoke records the event before it runs the test's action, so the action already finds it in
 * events().
 */
#include "testing/recording_event_sink.h"

namespace orvane::testing {

Microsoft::WRL::ComPtr<RecordingEventSink> RecordingEventSink::Create(const IID* events_iid) {
  Microsoft::WRL::ComPtr<RecordingEventSink> sink;
  *sink.GetAddressOf() =
      new RecordingEventSink(events_iid);  // the creation reference (MinGW's Attach would add one)
  return sink;
}

RecordingEventSink::RecordingEventSink(const IID* events_iid) {
  if (events_iid != nullptr) {
    answers_events_ = true;
    events_iid_ = *events_iid;
  }
}

RecordingEventSink::~RecordingEventSink() {
  for (Event& event : events_) {
    // VariantCopyInd gave each copy its own string or interface reference, so each must be
    // cleared.
    for (VARIANT& argument : event.arguments) VariantClear(&argument);
  }
}

std::vector<DISPID> RecordingEventSink::ids() const {
  std::vector<DISPID> ids;
  for (const Event& event : events_) ids.push_back(event.id);
  return ids;
}

HRESULT STDMETHODCALLTYPE RecordingEventSink::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (iid != IID_IUnknown && iid != IID_IDispatch && !(answers_events_ && iid == events_iid_))
    return E_NOINTERFACE;
  *out = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE RecordingEventSink::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG STDMETHODCALLTYPE RecordingEventSink::Release() {
  const LONG count = InterlockedDecrement(&references_);
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

HRESULT STDMETHODCALLTYPE RecordingEventSink::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE RecordingEventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params,
                                                     VARIANT*, EXCEPINFO*, UINT*) {
  Event event;
  event.id = id;
  for (UINT i = 0; params != nullptr && i < params->cArgs; ++i) {
    VARIANT& argument = params->rgvarg[i];
    VARIANT copy;
    VariantInit(&copy);
    // Copied before the write back below, so the record keeps the value that the firing side sent.
    VariantCopyInd(&copy, &argument);
    event.arguments.push_back(copy);
    if (argument.vt == (VT_BYREF | VT_I2) && short_write_back) *argument.piVal = *short_write_back;
    if (argument.vt == (VT_BYREF | VT_BOOL) && bool_write_back) *argument.pboolVal = *bool_write_back;
  }
  events_.push_back(std::move(event));
  // Hold a reference of our own: the action may unadvise this sink.
  AddRef();
  if (on_event) on_event(id);
  // Read before Release(), which may drop the last reference and delete this object with its
  // members.
  const HRESULT result = invoke_result;
  Release();
  return result;
}

}  // namespace orvane::testing
