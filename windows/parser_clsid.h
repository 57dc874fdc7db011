#pragma once

// The class identifier of the parser service's COM class, registered under "LocalServer32" and
// activated by the control as a 64-bit local server.

#include <guiddef.h>

namespace orvane {

// {22887EC6-DD3F-4F1A-81F4-D0D09DC9BEE9}
inline constexpr CLSID kParserClsid = {0x22887ec6, 0xdd3f, 0x4f1a, {0x81, 0xf4, 0xd0, 0xd0, 0x9d, 0xc9, 0xbe, 0xe9}};

}  // namespace orvane
