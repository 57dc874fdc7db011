#include "korvidan/support/allowed_cores.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace korvidan {

unsigned allowed_core_count() {
#ifdef __linux__
  // The mask is sized for the machine's possible processors; a kernel built for more than the
  // default set asks for a larger one.
  for (int processors = CPU_SETSIZE; processors <= (1 << 16); processors *= 2) {
    cpu_set_t* set = CPU_ALLOC(processors);
    if (set == nullptr) break;
    const size_t bytes = CPU_ALLOC_SIZE(processors);
    const int rc = sched_getaffinity(0, bytes, set);
    const int count = rc == 0 ? CPU_COUNT_S(bytes, set) : 0;
    CPU_FREE(set);
    if (rc == 0) return static_cast<unsigned>(std::max(count, 1));
    if (errno != EINVAL) break;
  }
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace korvidan
