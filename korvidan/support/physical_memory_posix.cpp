/*
 * Multiplies the system's page count by its page size to get physical memory in bytes.
 */
#include "korvidan/support/physical_memory.h"

#include <unistd.h>

namespace korvidan {

std::optional<uint64_t> physical_memory_bytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  // sysconf returns -1 on failure, which the casts below would turn into a huge count.
  if (pages <= 0 || page_size <= 0) return std::nullopt;
  const auto count = static_cast<uint64_t>(pages);
  const auto size = static_cast<uint64_t>(page_size);
  if (count > UINT64_MAX / size) return UINT64_MAX;
  return count * size;
}

}  // namespace korvidan
