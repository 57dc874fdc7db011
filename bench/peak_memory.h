#pragma once

// The process's peak resident memory, resettable between benchmark runs (Linux: VmHWM, reset
// through /proc/self/clear_refs).

namespace orvane::bench {

void reset_peak_memory();
double peak_memory_mib();

}  // namespace orvane::bench
