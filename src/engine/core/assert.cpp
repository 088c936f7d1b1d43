// The failure handler behind RS_ASSERT.
// Printing and aborting is the default; tests install their own handler.
#include "engine/core/assert.h"

#include <cstdio>
#include <cstdlib>

namespace engine {
namespace {

void DefaultHandler(std::string_view expr, std::string_view message, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %.*s: %.*s\n", file, line, static_cast<int>(expr.size()),
               expr.data(), static_cast<int>(message.size()), message.data());
  std::abort();
}

AssertHandler g_handler = &DefaultHandler;

}  // namespace

AssertHandler SetAssertHandler(AssertHandler handler) {
  AssertHandler old = g_handler;
  g_handler = handler ? handler : &DefaultHandler;
  return old;
}

void AssertFailed(std::string_view expr, std::string_view message, const char* file, int line) {
  g_handler(expr, message, file, line);
}

}  // namespace engine
