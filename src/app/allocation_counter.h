// Counts the heap allocations each thread makes, through operator new and through Bullet's pool, for
// `sim --stats` and the benchmarks. Replacing operator new is this file's; what is a steady frame, the
// runner's.
#pragma once

#include <cstdint>

namespace railshot {

/// Allocations made by the calling thread since it started: through the global operator new, and the blocks
/// Bullet's pool took from the system heap for it.
uint64_t AllocationsOnThisThread();

}  // namespace railshot
