// Drawing: the world's cameras, meshes, user interface and debug overlay, once per frame.
// The OpenGL side and the headless side implement this.
#pragma once

namespace engine {

class World;

/// One narrow interface to drawing.
class Renderer {
 public:
  virtual ~Renderer() = default;
  /// When drawing: draws the world as it stands.
  virtual void Draw(World& world) = 0;
  /// Frames drawn so far.
  virtual unsigned long FramesDrawn() const = 0;
};

}  // namespace engine
