// The scene's surroundings: ambient light, the dusk sky gradient and the distance fog that hides the end of
// the world. The sun is a Light; applying all of it is the GL renderer's.
#pragma once

#include "engine/core/component.h"
#include "engine/core/debug_draw.h"
#include "engine/math/math.h"
#include "engine/scene/registry.h"

namespace engine {

class World;

/// Everything the shaders need about light and air for one frame, with a dusk look by default.
struct Environment {
  Vec3 sunDirection{0, -0.5f, 0.866f};  ///< where the light travels
  Vec3 sunColor{0, 0, 0};               ///< colour times intensity; black without a Light
  Color ambient{0.42f, 0.38f, 0.5f, 1};
  Color skyTop{0.16f, 0.13f, 0.33f, 1};
  Color skyHorizon{0.98f, 0.6f, 0.4f, 1};
  bool fog = true;
  Color fogColor{0.86f, 0.54f, 0.44f, 1};
  float fogStart = 40;
  float fogEnd = 160;

  /// The first enabled RenderSettings' values (the defaults without one) and the main Light.
  static Environment Of(World& world);
};

/// One per scene; without one the defaults of Environment apply.
class RenderSettings : public Component {
 public:
  /// Joins the world's render settings (RenderLists) while active and enabled.
  RenderSettings();
  static void Declare(TypeBuilder<RenderSettings>& t);

  // Scene data.
  Color ambientColor = Environment{}.ambient;
  Color skyTopColor = Environment{}.skyTop;
  Color skyHorizonColor = Environment{}.skyHorizon;
  bool fog = true;
  Color fogColor = Environment{}.fogColor;
  float fogStart = Environment{}.fogStart;  ///< distance from the camera where fog begins
  float fogEnd = Environment{}.fogEnd;      ///< distance where only fog is left
};

}  // namespace engine
