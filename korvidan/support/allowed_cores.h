#pragma once

// How many processors this process may run on. A launcher, a container or a job object may allow
// fewer cores than the machine has; a pool with more threads than that only makes them take turns.

namespace korvidan {

// The cores of the process's affinity mask as the calling thread inherited it; the machine's count
// where the platform cannot say. Never 0.
unsigned allowed_core_count();

}  // namespace korvidan
