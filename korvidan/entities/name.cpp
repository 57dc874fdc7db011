/*
 * Creates and frees the counted texts behind Name and hands out shared ones from a pool. Empty
 * text stays a null pointer, a built-in name points at a static entry, and other text gets a heap
 * block that starts with one holder.
 */
#include "korvidan/entities/name.h"

#include <array>
#include <cstring>
#include <new>

namespace korvidan {

namespace {

// Names that nearly every drawing and every new record holds: shared by all, never counted.
constexpr std::array<std::string_view, 5> kImmortalTexts = {"0", "Standard", "Continuous", "ByLayer",
                                                            "ByBlock"};

}  // namespace

Name::Name(std::string_view text) {
  if (text.empty()) return;
  struct Immortals {
    std::array<Rep, kImmortalTexts.size()> reps;
    Immortals() {
      for (std::size_t i = 0; i < reps.size(); ++i) {
        reps[i].holders.store(0, std::memory_order_relaxed);
        reps[i].size = kImmortalTexts[i].size();
        reps[i].immortal = true;
        reps[i].text = kImmortalTexts[i].data();  // literals end in a zero
      }
    }
  };
  // Initialised once even when threads race here; its destructor is trivial, so names that outlive
  // it at exit hold nothing destroyed.
  static const Immortals immortals;
  for (std::size_t i = 0; i < kImmortalTexts.size(); ++i) {
    if (text == kImmortalTexts[i]) {
      rep_ = &immortals.reps[i];
      return;
    }
  }
  // The text lies right behind its header, in the same allocation.
  void* memory = ::operator new(sizeof(Rep) + text.size() + 1);
  char* bytes = static_cast<char*>(memory) + sizeof(Rep);
  std::memcpy(bytes, text.data(), text.size());
  bytes[text.size()] = '\0';
  Rep* rep = new (memory) Rep;
  rep->holders.store(1, std::memory_order_relaxed);
  rep->size = text.size();
  rep->immortal = false;
  rep->text = bytes;
  rep_ = rep;
}

// Header and text share one block, so a single delete frees both.
void Name::destroy(const Rep* rep) {
  rep->~Rep();
  ::operator delete(const_cast<Rep*>(rep));
}

Name NamePool::intern(std::string_view text) {
  if (text.empty()) return Name();
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto found = names_.find(text);
  // The returned copy is counted before the lock is released. The set's own Name is a holder too,
  // so a pooled text lives at least as long as the pool.
  if (found != names_.end()) return *found;
  return *names_.emplace(text).first;
}

std::size_t NamePool::size() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return names_.size();
}

}  // namespace korvidan
