#pragma once

// Box<T>: an owning pointer with value semantics, for record members that are optional and large
// or that would otherwise make a record contain itself. Copying a Box copies what it holds, so
// records stay plain values that copy-on-write can clone.
//
// A box may hold its value in memory it does not own (move_to): an entity record that lies in a
// document's arena keeps its boxed record beside it there, instead of in a heap block of its own.
// Such a value is destroyed with the box but never freed by it, and it never leaves the box: moving
// the box moves the value into a heap block of the new box's own, so no box outlives the memory.

#include <concepts>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace korvidan {

template <class T>
class Box {
 public:
  using value_type = T;

  Box() = default;
  explicit Box(T value) : bits_(owned(new T(std::move(value)))) {}

  Box(const Box& other) : bits_(other.has_value() ? owned(new T(*other)) : 0) {}
  Box(Box&& other) noexcept : bits_(other.take()) {}
  Box& operator=(const Box& other) {
    if (this != &other) {
      const uintptr_t copy = other.has_value() ? owned(new T(*other)) : 0;
      release();
      bits_ = copy;
    }
    return *this;
  }
  Box& operator=(Box&& other) noexcept {
    if (this != &other) {
      const uintptr_t taken = other.take();
      release();
      bits_ = taken;
    }
    return *this;
  }
  ~Box() { release(); }

  // An empty box stands for an absent value.
  bool has_value() const { return bits_ != 0; }
  explicit operator bool() const { return has_value(); }

  T& operator*() { return *get(); }
  const T& operator*() const { return *get(); }
  T* operator->() { return get(); }
  const T* operator->() const { return get(); }
  T* get() { return reinterpret_cast<T*>(bits_ & ~kBorrowed); }
  const T* get() const { return reinterpret_cast<const T*>(bits_ & ~kBorrowed); }

  void reset() {
    release();
    bits_ = 0;
  }

  // Equal when both are empty or both hold equal values.
  friend bool operator==(const Box& a, const Box& b)
    requires std::equality_comparable<T>
  {
    if (!a.has_value() || !b.has_value()) return !a.has_value() && !b.has_value();
    return *a == *b;
  }
  T& emplace(T value) {
    const uintptr_t made = owned(new T(std::move(value)));
    release();
    bits_ = made;
    return *get();
  }

  // Moves the value into `memory` (room for a T, aligned for it), which must outlive the box; the
  // heap block it had is freed. Does nothing to an empty box.
  void move_to(void* memory) {
    static_assert(alignof(T) >= 2, "the low bit of the pointer marks memory the box does not own");
    if (!has_value()) return;
    T* placed = new (memory) T(std::move(*get()));
    release();
    bits_ = reinterpret_cast<uintptr_t>(placed) | kBorrowed;
  }
  // Whether the value lies in memory the box does not own.
  bool borrows_memory() const { return (bits_ & kBorrowed) != 0; }

 private:
  static constexpr uintptr_t kBorrowed = 1;

  static uintptr_t owned(T* value) { return reinterpret_cast<uintptr_t>(value); }

  // The value as a box of one's own holds it: the pointer itself, or a heap block moved from a value
  // in memory the box does not own (only then can a move fail for want of memory). This box is
  // left empty.
  uintptr_t take() {
    if (!borrows_memory()) return std::exchange(bits_, 0);
    const uintptr_t moved = owned(new T(std::move(*get())));
    reset();
    return moved;
  }
  void release() {
    if (borrows_memory()) {
      get()->~T();
    } else {
      delete get();
    }
  }

  uintptr_t bits_ = 0;  // the value's address (heap blocks are at least 16-aligned), | kBorrowed
};

template <class T>
inline constexpr bool is_box_v = false;
template <class T>
inline constexpr bool is_box_v<Box<T>> = true;

// The record inside a variant slot that holds it either by value or in a Box.
template <class R>
R& unbox(R& record) {
  return record;
}
template <class R>
const R& unbox(const R& record) {
  return record;
}
template <class R>
R& unbox(Box<R>& box) {
  return *box;
}
template <class R>
const R& unbox(const Box<R>& box) {
  return *box;
}

}  // namespace korvidan
