#pragma once

// An IStream over bytes in memory for the control's tests. It can deliver at most a few bytes per
// Read (one byte per call shows that a reader accumulates short reads), fail its reads from a
// position on, or write fewer bytes than asked.

#include <windows.h>

#include <objidl.h>
#include <wrl/client.h>

#include <cstdint>
#include <vector>

namespace orvane::testing {

class ChunkedStream final : public IStream {
 public:
  static Microsoft::WRL::ComPtr<ChunkedStream> Create(std::vector<uint8_t> bytes = {});

  std::vector<uint8_t>& bytes() { return bytes_; }
  uint64_t position() const { return position_; }

  ULONG max_read = 0xFFFFFFFF;  // bytes delivered per Read at most
  HRESULT read_result = S_OK;   // a failure makes Read fail from `fail_reads_from` on
  uint64_t fail_reads_from = 0;
  ULONG extra_reported = 0;      // Read reports this many bytes more than it delivered
  ULONG max_write = 0xFFFFFFFF;  // bytes taken per Write at most (a short write reports fewer)
  HRESULT write_result = S_OK;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG wanted, ULONG* read) override;
  HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG size, ULONG* written) override;
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override;
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

 private:
  explicit ChunkedStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  ~ChunkedStream() = default;

  volatile LONG references_ = 1;
  std::vector<uint8_t> bytes_;
  uint64_t position_ = 0;
};

}  // namespace orvane::testing
