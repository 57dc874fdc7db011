#pragma once

// The record that a loading thread (the direct parse or the snapshot read) shares with the UI thread
// that waits for it. It lives on the heap and has two owners, the waiting load and the thread; the
// last to let go frees it, and a document still in it. So a load that stops waiting (the snapshot
// read's time limit) leaves the thread running on a record of its own, and a document the thread
// delivers late is freed, never adopted. The thread also holds a reference to this module, so the
// module stays loaded until the thread has ended.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "control/handles.h"

namespace orvane::control {

inline constexpr size_t kLoaderErrorUnits = 512;

struct LoaderThreadRecord {
  std::wstring path;
  OwnedScene document;
  wchar_t error[kLoaderErrorUnits] = {};  // the library's last-error text, cut to 511 units
  int32_t result = -1;                    // the library call's result; -1 until the thread sets it
  int32_t (*call)(const char16_t* path, CadTqDocument** out) = nullptr;
  volatile LONG owners = 1;
};

// A new record for `call` on `path`, owned by the caller.
LoaderThreadRecord* NewLoaderRecord(const std::wstring& path,
                                    int32_t (*call)(const char16_t*, CadTqDocument**));
// Drops one owner; the last one frees the record and any document left in it.
void ReleaseLoaderRecord(LoaderThreadRecord* record);

// Thread routine of the direct parse and of the snapshot read alike: it runs the record's call,
// copies the last-error text of a failure into the record, drops its ownership and leaves the module.
DWORD WINAPI LoaderThreadProc(LPVOID start);

// Starts LoaderThreadProc on the record (which gains the thread as its second owner). Empty, with
// GetLastError set, when the thread cannot be made; the record then has its one owner still.
UniqueKernelHandle StartLoaderThread(LoaderThreadRecord* record);

// The stage of a progress event (its first argument).
inline constexpr long kProgressStarting = 0;
inline constexpr long kProgressRunning = 1;
inline constexpr long kProgressEnding = 2;

// Milliseconds since the system started: the clock of the loads' progress and time limits.
inline uint64_t Ticks() {
  return GetTickCount64();
}

// Waits for a loader thread in slices of 100 ms. After each slice that ends with the thread still
// running, `each_slice` runs (progress), the pending messages are dispatched, and the wait stops once
// Ticks() passes `deadline`. True when the thread ended; false at the deadline or when the wait fails.
bool WaitForLoaderThread(HANDLE thread, uint64_t deadline, const std::function<void()>& each_slice);

// Dispatches the calling thread's pending window messages; a WM_QUIT is posted again for the host's
// own loop and ends the pumping.
void PumpMessages();

}  // namespace orvane::control
