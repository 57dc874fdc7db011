#include "preview/scene_accessors.h"

#include "preview/last_error.h"

extern "C" const char16_t* preview_last_error(void) { return orvane::preview::last_error_text(); }
