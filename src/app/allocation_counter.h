// Counts the heap allocations each thread makes through operator new, for `sim --stats` and the benchmarks.
// Replacing the global operator new is this file's alone; what counts as a steady frame is the runner's.
#pragma once

#include <cstdint>

namespace railshot {

/// Allocations made through the global operator new by the calling thread since it started.
uint64_t AllocationsOnThisThread();

}  // namespace railshot
