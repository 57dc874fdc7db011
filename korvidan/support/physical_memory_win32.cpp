/*
 * Asks Windows for the total physical memory in bytes.
 */
#include "korvidan/support/physical_memory.h"

#include <windows.h>

namespace korvidan {

std::optional<uint64_t> physical_memory_bytes() {
  MEMORYSTATUSEX status{};
  // GlobalMemoryStatusEx fails unless dwLength already holds the structure's size.
  status.dwLength = sizeof(status);
  if (!GlobalMemoryStatusEx(&status) || status.ullTotalPhys == 0) return std::nullopt;
  return static_cast<uint64_t>(status.ullTotalPhys);
}

}  // namespace korvidan
