// The thickness of one bone of a figure: the capsules from it to its child bones, or its end sphere.
// Which objects are bones and how they are drawn is the figure renderer's.
#pragma once

#include "engine/core/component.h"
#include "engine/scene/registry.h"

namespace engine {

/// Optional on a bone object under a FigureRenderer; bones without one use the figure's radius.
class FigureBone : public Component {
 public:
  static void Declare(TypeBuilder<FigureBone>& t);

  // Scene data.
  float radius = 0.07f;  ///< of the capsules to the child bones, and of the sphere of a bone with none
};

}  // namespace engine
