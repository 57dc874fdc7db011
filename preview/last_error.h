#pragma once

// The per-thread last-error text of the library's call interface: UTF-16 followed by one zero
// unit, created empty on a thread's first use, replaced whole by every store.

#include <string>
#include <string_view>

namespace orvane::preview {

// Stores a copy of the UTF-8 text as the calling thread's last-error text; empty clears it. When
// memory runs out the text becomes empty rather than throwing: the stores run on failure paths.
void set_last_error(std::string_view text) noexcept;

// The same with a text that the store takes over and frees once it is converted.
void set_last_error_owned(std::string&& text) noexcept;

// The calling thread's text, zero-terminated; valid until the thread's next store.
const char16_t* last_error_text() noexcept;

}  // namespace orvane::preview
