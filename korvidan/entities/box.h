#pragma once

// Box<T>: an owning pointer with value semantics, for record members that are optional and large
// or that would otherwise make a record contain itself. Copying a Box copies what it holds, so
// records stay plain values that copy-on-write can clone.

#include <concepts>
#include <memory>
#include <utility>

namespace korvidan {

template <class T>
class Box {
 public:
  Box() = default;
  explicit Box(T value) : ptr_(std::make_unique<T>(std::move(value))) {}

  Box(const Box& other) : ptr_(other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr) {}
  Box(Box&&) noexcept = default;
  Box& operator=(const Box& other) {
    if (this != &other) ptr_ = other.ptr_ ? std::make_unique<T>(*other.ptr_) : nullptr;
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;
  ~Box() = default;

  // An empty box stands for an absent value.
  bool has_value() const { return ptr_ != nullptr; }
  explicit operator bool() const { return has_value(); }

  T& operator*() { return *ptr_; }
  const T& operator*() const { return *ptr_; }
  T* operator->() { return ptr_.get(); }
  const T* operator->() const { return ptr_.get(); }
  T* get() { return ptr_.get(); }
  const T* get() const { return ptr_.get(); }

  void reset() { ptr_.reset(); }

  // Equal when both are empty or both hold equal values.
  friend bool operator==(const Box& a, const Box& b)
    requires std::equality_comparable<T>
  {
    if (!a.ptr_ || !b.ptr_) return !a.ptr_ && !b.ptr_;
    return *a.ptr_ == *b.ptr_;
  }
  T& emplace(T value) {
    ptr_ = std::make_unique<T>(std::move(value));
    return *ptr_;
  }

 private:
  std::unique_ptr<T> ptr_;
};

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
