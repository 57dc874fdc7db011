// Feeds arbitrary bytes to the reader of the parser's progress file, as a file the parser is
// rewriting may be cut anywhere: it must never crash, keep the percent within 0 to 100, and set the
// finished flag only together with a code from a done line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "control/view/progress_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using orvane::control::ParserProgress;
  ParserProgress state;
  orvane::control::ParseParserProgress(std::span<const uint8_t>(data, size), state, (size & 1) != 0);
  if (state.percent < 0 || state.percent > 100) std::abort();
  if (!state.finished && state.code != orvane::control::kNoResultCode) std::abort();
  ParserProgress again = state;  // a second read of the same bytes changes nothing more
  orvane::control::ParseParserProgress(std::span<const uint8_t>(data, size), again, (size & 1) != 0);
  if (again.percent != state.percent || again.finished != state.finished || again.code != state.code)
    std::abort();
  return 0;
}
