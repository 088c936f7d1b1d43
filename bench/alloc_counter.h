// Counts heap allocations made through operator new, so benchmarks can report allocations per frame.
// Linked only into the benchmark program.
#pragma once

#include <cstdint>

namespace bench {

/// Allocations made through the global operator new since the program started.
uint64_t Allocations();

}  // namespace bench
