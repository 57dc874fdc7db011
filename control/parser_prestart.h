#pragma once

// The parser server started by the control itself before it activates the parser's COM class.
// An activation that has to start its server first does not connect at once everywhere (Wine
// waits a fixed second before it looks for the started server's class object); a server whose
// class object is already registered is connected to at once. So when the class is registered for
// the parser beside the control, the control starts that server itself, as COM would, and
// activates once the server says that its class object is registered.

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::control {

// The program that a LocalServer32 value starts: the text inside its leading quotes, or the whole
// value, trimmed of blanks, when it is not quoted. Empty for an empty value or an unclosed quote.
std::wstring LocalServerProgram(std::wstring_view value);

// Starts `parser` with "-Embedding" when the parser's class is registered for that very file, and
// waits, dispatching window messages every 100 ms, until the server signals that its class object
// is registered (at most `wait_ms`). True when it did; false when the class belongs to another
// file, the server could not be started, ended first or did not signal in time. False changes
// nothing: the activation then starts its own server, as it always would.
bool PrestartParserServer(const std::wstring& parser, uint64_t wait_ms);

}  // namespace orvane::control
