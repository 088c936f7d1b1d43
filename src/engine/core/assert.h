// Loud checks at engine entry points: one macro, with a hook that tests can replace.
// Scene data is checked by the loader; these catch engine misuse by code.
#pragma once

#include <string_view>

namespace engine {

/// Called when an engine check fails; the default prints the message and aborts.
using AssertHandler = void (*)(std::string_view expr, std::string_view message, const char* file, int line);

/// Replaces the failure handler; returns the previous one.
AssertHandler SetAssertHandler(AssertHandler handler);

/// Reports a failed check through the current handler.
void AssertFailed(std::string_view expr, std::string_view message, const char* file, int line);

}  // namespace engine

#define RS_ASSERT(cond, message)                                             \
  do {                                                                       \
    if (!(cond)) ::engine::AssertFailed(#cond, message, __FILE__, __LINE__); \
  } while (false)
