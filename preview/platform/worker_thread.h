#pragma once

// Runs one job on a thread of its own, named and with a stack of a given size, and waits
// for it: the preview read never runs on the caller's thread, whatever that thread's stack.

#include <cstddef>

#include "preview/platform/file_io.h"

namespace orvane::preview::platform {

using ThreadBody = void (*)(void* context) noexcept;

// Starts the thread, waits without a time limit until it has ended, and returns. Failure: the
// thread could not be started; the text is the system's description of the error.
[[nodiscard]] SystemResult<void> run_on_named_thread(const char* name, size_t stack_bytes, ThreadBody body,
                                                     void* context);

}  // namespace orvane::preview::platform
