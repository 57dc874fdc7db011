#pragma once

// The parser service as a COM local server: one single-use class object whose objects offer
// IDispatch with StartParse (DISPID 1) and GetExecutablePath (DISPID 2). The server lives while a
// client holds an object, a job runs or the server is locked, and ends by itself.

#include <windows.h>
#include <oaidl.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace orvane::parser {

// Exit codes of the server run.
inline constexpr int kServerEnded = 0;
inline constexpr int kServerNoApartment = 40;
inline constexpr int kServerNoEvent = 41;
inline constexpr int kServerNoFactory = 42;
inline constexpr int kServerNotRegistered = 43;

// How long the main thread waits on the shutdown event at a time; an unserved server ends after
// the first slice.
inline constexpr DWORD kIdleSliceMs = 60000;

inline constexpr DISPID kDispidStartParse = 1;
inline constexpr DISPID kDispidGetExecutablePath = 2;

// Registers the class object, waits until the server may end, revokes it.
int RunComServer();

// The full path of the running executable; empty when it cannot be had whole.
std::wstring GetModulePath();

// A StartParse job has finished: one running job fewer, then the shutdown check.
void NoteJobFinished();

// The manual-reset event the main thread of the server run waits on. It is armed before the class
// object is registered. The shutdown check signals it at most once: the first check that finds the
// server served and idle takes the handle with one atomic exchange and sets the event (true for that
// call only; later checks find no handle). After its wait the main thread retires the handle: it
// takes it back, or, when a check took it first, waits until that check has set the event; only
// then may the handle be closed, since no other thread can reach it any more.
void ArmShutdownEvent(HANDLE event);
bool SignalShutdownEvent();
void RetireShutdownEvent(HANDLE event);

class ParserDispatch final : public IDispatch {
 public:
  ParserDispatch() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) noexcept override;
  ULONG STDMETHODCALLTYPE AddRef() noexcept override;
  ULONG STDMETHODCALLTYPE Release() noexcept override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) noexcept override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) noexcept override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) noexcept override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispid, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception, UINT* arg_error) noexcept override;

 private:
  ~ParserDispatch() = default;
  HRESULT StartParse(WORD flags, DISPPARAMS* params, VARIANT* result, UINT* arg_error) noexcept;
  HRESULT GetExecutablePath(WORD flags, DISPPARAMS* params, VARIANT* result) noexcept;

  std::atomic<ULONG> references_{1};
};

class ParserClassFactory final : public IClassFactory {
 public:
  ParserClassFactory() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) noexcept override;
  ULONG STDMETHODCALLTYPE AddRef() noexcept override;
  ULONG STDMETHODCALLTYPE Release() noexcept override;
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) noexcept override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) noexcept override;

 private:
  ~ParserClassFactory() = default;
  std::atomic<ULONG> references_{1};
};

}  // namespace orvane::parser
