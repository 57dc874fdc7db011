#pragma once

// The system's description of a Win32 error code or HRESULT, as UTF-8 without the trailing line
// break. Only for the _win32 implementations.

#include <cstdint>
#include <string>

namespace orvane::preview::platform {

std::string describe_win32_error(uint32_t code);

}  // namespace orvane::preview::platform
