/*
 * Writes timing lines to standard error and measures elapsed time on the steady clock, which a
 * change of the system time does not move.
 */
#include "korvidan/io/dwg/perf_log.h"

#include <cstdio>
#include <cstdlib>

namespace korvidan {

bool perf_requested() {
  return std::getenv("PERF") != nullptr;
}

void write_perf_line(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

double elapsed_ms(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace korvidan
