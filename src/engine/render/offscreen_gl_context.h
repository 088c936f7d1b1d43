// A hidden SDL window with a current GL 3.3 core context, for tests, benchmarks and tools that draw
// without showing anything. The game's own window and context belong to the SDL window.
#pragma once

#include <memory>
#include <string>

namespace engine {

/// Owns a hidden window and its context; the context stays current on this thread while it lives.
class OffscreenGlContext {
 public:
  ~OffscreenGlContext();
  OffscreenGlContext(const OffscreenGlContext&) = delete;
  OffscreenGlContext& operator=(const OffscreenGlContext&) = delete;

  /// Opens a `width` x `height` hidden window with a depth buffer. Picks SDL's offscreen video driver
  /// unless SDL_VIDEODRIVER says otherwise, so no display is needed. Null with a reason in `error`.
  static std::unique_ptr<OffscreenGlContext> Create(int width, int height, std::string& error);

  /// The GL_RENDERER string, for messages.
  const std::string& Description() const { return description_; }

 private:
  OffscreenGlContext() = default;

  void* window_ = nullptr;
  void* context_ = nullptr;
  std::string description_;
};

}  // namespace engine
