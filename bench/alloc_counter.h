// Counts heap allocations made through operator new, so benchmarks can report allocations per frame.
// The count itself is the program's own (app/allocation_counter.h), kept per thread.
#pragma once

#include <cstdint>

namespace bench {

/// Allocations made through the global operator new by the calling thread since it started.
uint64_t Allocations();

}  // namespace bench
