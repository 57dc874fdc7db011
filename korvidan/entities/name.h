#pragma once

// Name: an immutable text shared by reference count, for the names that most records of a drawing
// share (layers, linetypes, text styles, block names). It is one pointer wide; copying it never
// allocates, and a NamePool hands out one shared text per distinct name, so reading a drawing of
// 200,000 entities on 20 layers allocates 20 layer names, not 200,000.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_set>

#include "korvidan/support/keyed_hash.h"

namespace korvidan {

class Name {
 public:
  // The empty text; it holds nothing.
  Name() = default;
  // A text of its own, unless it is empty or one of the few names every drawing has ("0",
  // "Standard", "Continuous", "ByLayer", "ByBlock"), which are shared without allocation. Readers
  // that make many records take their names from a NamePool instead.
  Name(std::string_view text);  // NOLINT(google-explicit-constructor): a name is its text
  Name(const char* text) : Name(std::string_view(text)) {}         // NOLINT(google-explicit-constructor)
  Name(const std::string& text) : Name(std::string_view(text)) {}  // NOLINT(google-explicit-constructor)

  Name(const Name& other) noexcept : rep_(other.rep_) { retain(); }
  Name(Name&& other) noexcept : rep_(other.rep_) { other.rep_ = nullptr; }
  Name& operator=(const Name& other) noexcept {
    Name copy(other);
    std::swap(rep_, copy.rep_);
    return *this;
  }
  Name& operator=(Name&& other) noexcept {
    std::swap(rep_, other.rep_);
    return *this;
  }
  ~Name() { release(); }

  std::string_view view() const {
    return rep_ ? std::string_view(rep_->text, rep_->size) : std::string_view();
  }
  operator std::string_view() const { return view(); }  // NOLINT(google-explicit-constructor)
  std::string str() const { return std::string(view()); }
  const char* c_str() const { return rep_ ? rep_->text : ""; }
  const char* data() const { return c_str(); }
  std::size_t size() const { return rep_ ? rep_->size : 0; }
  bool empty() const { return size() == 0; }

  friend bool operator==(const Name& a, const Name& b) { return a.rep_ == b.rep_ || a.view() == b.view(); }
  friend bool operator==(const Name& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const Name& a, const char* b) { return a.view() == std::string_view(b); }
  friend bool operator==(const Name& a, const std::string& b) { return a.view() == std::string_view(b); }
  friend auto operator<=>(const Name& a, const Name& b) { return a.view() <=> b.view(); }
  friend auto operator<=>(const Name& a, std::string_view b) { return a.view() <=> b; }

  friend std::ostream& operator<<(std::ostream& out, const Name& name) { return out << name.view(); }

 private:
  // The shared text: its count of holders (immortal texts are never counted) and its bytes with
  // a terminating zero.
  struct Rep {
    mutable std::atomic<uint32_t> holders;
    bool immortal;
    std::size_t size;
    const char* text;
  };
  friend class NamePool;

  void retain() const {
    if (rep_ && !rep_->immortal) rep_->holders.fetch_add(1, std::memory_order_relaxed);
  }
  void release() {
    if (rep_ && !rep_->immortal && rep_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy(rep_);
    rep_ = nullptr;
  }
  static void destroy(const Rep* rep);

  const Rep* rep_ = nullptr;
};

// One shared Name per distinct text. Safe to call from several threads at once (the DWG builder's
// pool jobs); the names it hands out outlive it when records still hold them.
class NamePool {
 public:
  NamePool() = default;
  NamePool(const NamePool&) = delete;
  NamePool& operator=(const NamePool&) = delete;

  Name intern(std::string_view text);
  std::size_t size() const;

 private:
  struct ByText : KeyedHash {
    using KeyedHash::operator();
    std::size_t operator()(const Name& name) const { return (*this)(name.view()); }
  };
  struct SameText {
    using is_transparent = void;
    bool operator()(const Name& a, const Name& b) const { return a.view() == b.view(); }
    bool operator()(std::string_view a, const Name& b) const { return a == b.view(); }
    bool operator()(const Name& a, std::string_view b) const { return a.view() == b; }
  };

  mutable std::mutex mutex_;
  std::unordered_set<Name, ByText, SameText> names_;
};

}  // namespace korvidan

template <>
struct std::hash<korvidan::Name> {
  std::size_t operator()(const korvidan::Name& name) const {
    return std::hash<std::string_view>{}(name.view());
  }
};
