// The benchmarks' allocation count: the program's own per-thread count (app/allocation_counter), which
// replaces the global operator new for every program that links the app.
#include "alloc_counter.h"

#include "app/allocation_counter.h"

namespace bench {
uint64_t Allocations() { return railshot::AllocationsOnThisThread(); }
}  // namespace bench
