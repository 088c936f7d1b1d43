// Counts heap allocations (through operator new, and Bullet's pool taking blocks from the system heap), so
// benchmarks can report allocations per frame. The count is the program's own (app/allocation_counter.h).
#pragma once

#include <cstdint>

namespace bench {

/// Heap allocations made by the calling thread since it started, Bullet's blocks included.
uint64_t Allocations();

}  // namespace bench
