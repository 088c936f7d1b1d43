// Draws a character as capsules on its bone hierarchy (the object's descendants), one material for all.
// Posing the bones is the animator's and the ragdoll's; this only reads their world positions each frame.
#pragma once

#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/render/object_renderer.h"

namespace engine {

/// A figure of capsules from every bone to each of its child bones, starting at `rootBone` (the object
/// itself when none). A descendant that has a renderer of its own (a weapon) is not a bone, nor is
/// anything below it; inactive objects are skipped.
class FigureRenderer : public ObjectRenderer {
 public:
  static void Declare(TypeBuilder<FigureRenderer>& t);

  /// When drawing: a sphere per bone and a cylinder per bone-to-child segment, from the shared unit meshes,
  /// so that every figure of one material costs two batches in all.
  void Submit(DrawList& out) const override;
  /// The bone thickness of `bone`: its FigureBone radius, else the figure's radius.
  float RadiusOf(const Transform& bone) const;

  // Scene data.
  Ref<Transform> rootBone;  ///< the top of the rig (the pelvis); none: the object itself
  float radius = 0.07f;     ///< for bones without a FigureBone
};

}  // namespace engine
