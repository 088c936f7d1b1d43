// The sun: one directional light shining along its object's forward axis, with a colour and intensity.
// Ambient light, the sky and the fog are the render settings'; shading is the GL renderer's.
#pragma once

#include "engine/core/component.h"
#include "engine/core/debug_draw.h"
#include "engine/scene/registry.h"

namespace engine {

class World;

/// A directional light; the first enabled one in the scene lights it.
class Light : public Component {
 public:
  /// Joins the world's lights (RenderLists) while active and enabled.
  Light();
  static void Declare(TypeBuilder<Light>& t);

  /// The light that shades the scene: the first enabled Light on an active object, or null.
  static const Light* Main(World& world);
  /// The direction the light travels (the object's forward axis).
  Vec3 Direction() const;

  // Scene data.
  Color color{1, 0.84f, 0.64f, 1};  ///< warm dusk sun
  float intensity = 1;
};

}  // namespace engine
