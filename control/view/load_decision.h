#pragma once

// The rules of a load that need no system call: whether a file goes to the isolated parser, the
// expected duration and estimated percent of a direct load, the overlay percent of the parser
// phase, and the parser's command line quoted as the system splits it again.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::control {

inline constexpr uint64_t kDirectLoadSizeLimit = 8388608;       // larger files go to the parser
inline constexpr uint64_t kDirectLoadAddressSpace = 268435455;  // free address space needed above this

// What the choice between the direct and the isolated load looks at.
struct IsolatedLoadInputs {
  std::wstring_view path;
  bool attributes_readable = false;
  uint64_t size = 0;
  bool always_use_parser_process = false;
  // The host program's executable path; empty when it could not be read whole.
  std::wstring_view host_executable;
  // Available virtual address space; none when the query failed.
  std::optional<uint64_t> available_virtual_bytes;
};

// True for the isolated load: unreadable attributes, the forcing setting, an image extension, a
// spreadsheet host, a file above 8 MiB, or less than 256 MiB of free address space.
bool ChooseIsolatedLoad(const IsolatedLoadInputs& inputs);

// ceil(size / 1 MiB) x 1200 + 5000 milliseconds, at least 12000.
uint64_t ExpectedLoadDurationMs(uint64_t size);

// The estimated percent of a direct load after `elapsed` of `expected` milliseconds: grows like
// x^0.9, never reaches 100, and stays at 99 once the expected time has passed.
int32_t EstimatedDirectPercent(uint64_t elapsed_ms, uint64_t expected_ms);

// The overlay percent for a parser-reported percent: 5 to 80.
int32_t ParserOverlayPercent(int32_t parser_percent);

// One argument in double quotes as CommandLineToArgvW reads it back: backslashes before a quote,
// and before the closing quote, are doubled and the quote escaped.
std::wstring QuoteCommandLineArgument(std::wstring_view argument);

// "<parser>" --input "<input>" --snapshot "<snapshot>" --progress "<progress>". The program name is
// read back verbatim up to its closing quote, so it is not escaped.
std::wstring ParserCommandLine(std::wstring_view parser, std::wstring_view input, std::wstring_view snapshot,
                               std::wstring_view progress);

}  // namespace orvane::control
