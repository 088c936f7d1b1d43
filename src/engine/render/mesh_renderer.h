// Draws one built-in mesh at its object's transform with a material (and the renderer's overrides).
// The mesh data is generated in mesh.cpp; batching and drawing are the draw list's and the GL renderer's.
#pragma once

#include "engine/render/mesh.h"
#include "engine/render/object_renderer.h"

namespace engine {

/// A built-in shape placed, rotated and scaled by the object's transform.
class MeshRenderer : public ObjectRenderer {
 public:
  static void Declare(TypeBuilder<MeshRenderer>& t);

  /// When drawing: one instance of the mesh at the object's world matrix.
  void Submit(DrawList& out) const override;

  // Scene data.
  MeshShape mesh = MeshShape::box;
};

}  // namespace engine
