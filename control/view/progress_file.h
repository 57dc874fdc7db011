#pragma once

// Reading the parser's progress file: three lines, each ended by a line feed: the percent, the
// message (one byte per unit), and "running <code>" or "done <code>". The parser rewrites the file
// whole at each update, so a read may find it empty or cut; such a read changes nothing.

#include <cstdint>
#include <span>
#include <string>

namespace orvane::control {

inline constexpr uint32_t kNoResultCode = 19;
inline constexpr size_t kMaxProgressFileBytes = 4096;

struct ParserProgress {
  int32_t percent = 5;
  std::wstring message = L"Starting parser";
  bool finished = false;
  uint32_t code = kNoResultCode;  // 19 until a done line gave one
};

// Applies the file's bytes to `state`: a leading integer from 0 to 100 replaces the percent, a
// non-empty second line the message (when wanted), a "done <integer>" third line sets the code and
// the finished flag. Anything it cannot read leaves the rest of the state alone.
void ParseParserProgress(std::span<const uint8_t> bytes, ParserProgress& state, bool want_message);

}  // namespace orvane::control
