#pragma once

// Timing lines of a DWG read on standard error, written while the environment variable PERF is
// present (with any value, also empty).

#include <chrono>
#include <string>

namespace korvidan {

bool perf_requested();

// Writes the line (which carries its own line break) to standard error in one write.
void write_perf_line(const std::string& line);

// Milliseconds since `start`, as wall-clock time.
double elapsed_ms(std::chrono::steady_clock::time_point start);

}  // namespace korvidan
