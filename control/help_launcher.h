#pragma once

// F1 opens the quick-start page of the help folder that ships beside the control, in the user's
// default browser. The page must lie inside the help folder, next to the help's start page, and not
// on a network share.

#include <stdint.h>

// 0 when the page was handed to the shell; -1 with a message as the calling thread's last-error
// text. `folder` is the absolute, zero-terminated UTF-16 path of the folder that holds the control.
extern "C" int32_t preview_open_help(const char16_t* folder);
