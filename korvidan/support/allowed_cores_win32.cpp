#include "korvidan/support/allowed_cores.h"

#include <windows.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <thread>

namespace korvidan {

unsigned allowed_core_count() {
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  // Both masks come back 0 when the process runs in more than one processor group; the machine's
  // count is the answer then.
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) && process_mask != 0) {
    return static_cast<unsigned>(std::popcount(static_cast<uintptr_t>(process_mask)));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace korvidan
