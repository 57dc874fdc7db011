#pragma once

// The control's C functions over the library's state. For now the last-error text; the scene
// accessors join here.

#include <stdint.h>

extern "C" {

// The calling thread's last-error text: UTF-16, zero-terminated, empty on a thread that has seen no
// failing library call. Valid until the next library call on this thread; copy it before then.
const char16_t* preview_last_error(void);

}
