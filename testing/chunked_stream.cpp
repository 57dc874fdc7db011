/*
 * A COM stream over a byte vector with one position shared by reading, writing and seeking. The
 * public fields are read at each call, so a test can change limits and failures between calls. The
 * object starts with one reference, held by the pointer Create returns, and deletes itself when
 * the last one is released.
 */
#include "testing/chunked_stream.h"

#include <algorithm>
#include <cstring>

namespace orvane::testing {

Microsoft::WRL::ComPtr<ChunkedStream> ChunkedStream::Create(std::vector<uint8_t> bytes) {
  Microsoft::WRL::ComPtr<ChunkedStream> stream;
  *stream.GetAddressOf() =
      new ChunkedStream(std::move(bytes));  // the creation reference (MinGW's Attach would add one)
  return stream;
}

HRESULT STDMETHODCALLTYPE ChunkedStream::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // The out pointer is already null here, so a caller that asks for another interface is not left
  // with a stale one.
  if (iid != IID_IUnknown && iid != IID_ISequentialStream && iid != IID_IStream) return E_NOINTERFACE;
  *out = static_cast<IStream*>(this);
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE ChunkedStream::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG STDMETHODCALLTYPE ChunkedStream::Release() {
  // The count is kept in a local because the object may be gone by the time it is returned.
  const LONG count = InterlockedDecrement(&references_);
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

HRESULT STDMETHODCALLTYPE ChunkedStream::Read(void* buffer, ULONG wanted, ULONG* read) {
  if (read != nullptr) *read = 0;
  // Only the position at the start of the call counts: a read that begins before fail_reads_from
  // may run past it, and the next one fails.
  if (FAILED(read_result) && position_ >= fail_reads_from) return read_result;
  // Seek can leave the position past the end; clamping it gives 0 bytes left instead of a
  // wrapped-around difference.
  const uint64_t left = bytes_.size() - std::min<uint64_t>(position_, bytes_.size());
  const ULONG n = static_cast<ULONG>(std::min<uint64_t>({wanted, max_read, left}));
  if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
  position_ += n;
  // The position moves by the bytes copied, not by the larger number reported.
  if (read != nullptr) *read = n + extra_reported;
  return n == wanted ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE ChunkedStream::Write(const void* buffer, ULONG size, ULONG* written) {
  if (written != nullptr) *written = 0;
  if (FAILED(write_result)) return write_result;
  const ULONG n = std::min(size, max_write);
  // Writing past the end fills the gap with zeros, while writing inside overwrites and keeps the
  // size.
  if (bytes_.size() < position_ + n) bytes_.resize(position_ + n);
  std::memcpy(bytes_.data() + position_, buffer, n);
  position_ += n;
  if (written != nullptr) *written = n;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE ChunkedStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) {
  // An origin that is neither of the two below counts from the start.
  int64_t base = 0;
  if (origin == STREAM_SEEK_CUR) base = static_cast<int64_t>(position_);
  if (origin == STREAM_SEEK_END) base = static_cast<int64_t>(bytes_.size());
  const int64_t target = base + move.QuadPart;
  if (target < 0) return STG_E_INVALIDFUNCTION;
  position_ = static_cast<uint64_t>(target);
  if (position != nullptr) position->QuadPart = position_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE ChunkedStream::SetSize(ULARGE_INTEGER size) {
  // The position stays where it was, even if that is now past the end.
  bytes_.resize(static_cast<size_t>(size.QuadPart));
  return S_OK;
}

HRESULT STDMETHODCALLTYPE ChunkedStream::Stat(STATSTG* stat, DWORD) {
  if (stat == nullptr) return E_POINTER;
  *stat = STATSTG{};
  stat->type = STGTY_STREAM;
  stat->cbSize.QuadPart = bytes_.size();
  return S_OK;
}

}  // namespace orvane::testing
