/*
 * Asks the kernel for process-wide figures, so the work of other threads counts too.
 */
#include "bench/peak_memory.h"

#include <sys/resource.h>

#include <fstream>
#include <string>

namespace orvane::bench {

// The peak drops to the current resident size, not to zero.
void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }

double peak_memory_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // stod skips the padding and stops at the unit: 2048 kB gives 2.0.
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;  // the value is in kB
  }
  return 0.0;
}

double page_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_minflt);
}

}  // namespace orvane::bench
