#pragma once

// One small owner for Windows handles (the parser's and the control's): the close function and the
// invalid value live in the traits, so a file (INVALID_HANDLE_VALUE) cannot be confused with an event
// (null).

#include <windows.h>

#include <utility>

namespace orvane {

template <class Traits>
class UniqueHandle {
 public:
  using Handle = typename Traits::Handle;

  UniqueHandle() = default;
  explicit UniqueHandle(Handle h) : h_(h) {}
  UniqueHandle(UniqueHandle&& other) noexcept : h_(std::exchange(other.h_, Traits::invalid())) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      reset();
      h_ = std::exchange(other.h_, Traits::invalid());
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  Handle get() const { return h_; }
  explicit operator bool() const { return h_ != Traits::invalid(); }
  // For out-parameters: closes what is held first.
  Handle* put() {
    reset();
    return &h_;
  }
  void reset(Handle h = Traits::invalid()) {
    if (h_ != Traits::invalid()) Traits::close(h_);
    h_ = h;
  }
  // Hands the handle on (to the system, to a thread); the owner holds nothing afterwards.
  [[nodiscard]] Handle release() { return std::exchange(h_, Traits::invalid()); }

 private:
  Handle h_ = Traits::invalid();
};

struct FileHandleTraits {
  using Handle = HANDLE;
  static Handle invalid() { return INVALID_HANDLE_VALUE; }
  static void close(Handle h) { CloseHandle(h); }
};

struct KernelHandleTraits {  // events, threads, processes: null when absent
  using Handle = HANDLE;
  static Handle invalid() { return nullptr; }
  static void close(Handle h) { CloseHandle(h); }
};

struct RegKeyTraits {
  using Handle = HKEY;
  static Handle invalid() { return nullptr; }
  static void close(Handle h) { RegCloseKey(h); }
};

// Memory the system allocated for the caller on the local heap (CommandLineToArgvW's array,
// FormatMessage's buffer).
struct LocalMemoryTraits {
  using Handle = HLOCAL;
  static Handle invalid() { return nullptr; }
  static void close(Handle h) { LocalFree(h); }
};

using UniqueFile = UniqueHandle<FileHandleTraits>;
using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;
using UniqueRegKey = UniqueHandle<RegKeyTraits>;
using UniqueLocalMemory = UniqueHandle<LocalMemoryTraits>;

}  // namespace orvane
