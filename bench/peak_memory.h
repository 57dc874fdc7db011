#pragma once

// The process's peak resident memory, resettable between benchmark runs (Linux: VmHWM, reset
// through /proc/self/clear_refs), and its page faults so far.

namespace orvane::bench {

void reset_peak_memory();
double peak_memory_mib();
// Minor page faults of the process so far: each page of fresh memory it touches is one.
double page_faults();

}  // namespace orvane::bench
