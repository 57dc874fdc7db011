/*
 * Converts UTF-8 messages into one UTF-16 string per thread, reached by setters and getter through
 * a single accessor.
 */
#include "preview/last_error.h"

#include "preview/utf16.h"

namespace orvane::preview {
namespace {

std::u16string& thread_last_error() {
  thread_local std::u16string text;
  return text;
}

}  // namespace

void set_last_error(std::string_view text) noexcept {
  std::u16string& stored = thread_last_error();
  try {
    stored = utf16_from_utf8(text);
  } catch (...) {
    // Clearing allocates nothing, so nothing escapes this noexcept function.
    stored.clear();
  }
}

void set_last_error_owned(std::string&& text) noexcept {
  // The local outlives the view passed on.
  const std::string owned = std::move(text);
  set_last_error(owned);
}

const char16_t* last_error_text() noexcept { return thread_last_error().c_str(); }

}  // namespace orvane::preview
