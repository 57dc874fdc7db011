#pragma once

// The parser service's command line. The mode is chosen in this order: any argument "-Embedding"
// or "/Embedding" runs the COM local server; exactly one registration switch registers or
// unregisters; anything else runs one parse job from the pairs "--input", "--snapshot",
// "--progress" and "--owner-pid". The mode's result is the exit code.

#include <cstdint>
#include <optional>

namespace orvane::parser {

// The command line could not be split.
inline constexpr int kCommandLineNotSplit = 50;

// argv[0] is the program path.
int DispatchCommandLine(int argc, wchar_t** argv);

// An owner process id: a non-empty run of decimal digits from 1 to 2147483647; none otherwise.
std::optional<int32_t> ParseOwnerPid(const wchar_t* text);

}  // namespace orvane::parser
