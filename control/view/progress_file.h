#pragma once

// Reading the parser's progress file: three lines, each ended by a line feed: the percent, the
// message (one byte per unit), and "running <code>" or "done <code>". The parser rewrites the file
// whole at each update, so a read may find it empty or cut; such a read changes nothing.

#include <cstdint>
#include <span>
#include <string>

namespace orvane::control {

inline constexpr uint32_t kNoResultCode = 19;
inline constexpr uint32_t kParserCannotRead = 20;  // the parser's "cannot read this input"
inline constexpr size_t kMaxProgressFileBytes = 4096;

struct ParserProgress {
  int32_t percent = 5;
  std::wstring message = L"Starting parser";
  bool finished = false;
  uint32_t code = kNoResultCode;  // 19 until a done line gave one
};

// Applies the file's bytes to `state`: a leading integer from 0 to 100 replaces the percent, a
// non-empty second line the message (when wanted), a "done <integer>" third line sets the code and
// the finished flag (a code outside 0 to 4294967295 is no result: code 19, a failure). A line
// counts only once its line feed is there, so a file read while the parser is still writing an
// update changes nothing that the update has not written whole. Anything it cannot read leaves the
// rest of the state alone.
void ParseParserProgress(std::span<const uint8_t> bytes, ParserProgress& state, bool want_message);

// The error text of a parser phase that ended with the non-zero `code`; `last` is the progress
// file as it was read last, message wanted. Code 20 says that the parser could not read the input:
// the text is the message of the file's done line with that code ("Parse failed: " and the
// library's text), or "Parse failed" without one, and it names no parser fault, so the load reports
// the file as damaged or unreadable. Every other code (a refused job, a snapshot not written, a
// parser that crashed or ended without a done line) gives "Isolated parser exited unexpectedly
// (code <code>)".
std::wstring ParserFailureText(uint32_t code, const ParserProgress& last);

}  // namespace orvane::control
