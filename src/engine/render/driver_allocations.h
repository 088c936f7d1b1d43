// Keeps the GL driver's own never-freed blocks out of sanitizer leak reports, for one scope.
// Only the GL code uses it, around calls that are known to leave such blocks (Mesa's mipmap generation).
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define RAILSHOT_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RAILSHOT_LSAN 1
#endif
#endif
#ifdef RAILSHOT_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace engine {

/// While one lives, allocations are not reported as leaks; a no-op without the address sanitizer.
class DriverAllocations {
 public:
#ifdef RAILSHOT_LSAN
  DriverAllocations() { __lsan_disable(); }
  ~DriverAllocations() { __lsan_enable(); }
#else
  DriverAllocations() {}
  ~DriverAllocations() {}
#endif
  DriverAllocations(const DriverAllocations&) = delete;
  DriverAllocations& operator=(const DriverAllocations&) = delete;
};

}  // namespace engine
