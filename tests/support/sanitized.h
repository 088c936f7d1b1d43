// Whether the tests run under the address sanitizer, which owns the heap there: it counts allocations of
// its own (malloc included) and the engine does not pool routine frames under it.
#pragma once

namespace test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitized = true;
#else
inline constexpr bool kAddressSanitized = false;
#endif
#else
inline constexpr bool kAddressSanitized = false;
#endif

}  // namespace test
