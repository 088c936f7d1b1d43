// The base of everything that puts an object on screen: its shared material, its own overrides by
// property name, and what it adds to a frame's draw list. The mesh and the shape are the subclasses'.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/material_property_block.h"
#include "engine/scene/registry.h"

namespace engine {

class DrawList;

/// What one drawn surface shows: the material's values with the renderer's overrides on top.
struct SurfaceValues {
  Color color{1, 1, 1, 1};
  Color specColor{0.5f, 0.5f, 0.5f, 1};
  Color emission{0, 0, 0, 0};
  float shininess = 16;
  /// Drawn in the blended pass, back to front, when the main colour is not opaque.
  bool Transparent() const { return color.a < 1; }
};

/// A renderer of one scene object. Registered as "Renderer"; on its own it draws nothing.
class ObjectRenderer : public Component {
 public:
  /// Joins the world's renderers (RenderLists) while active and enabled.
  ObjectRenderer();
  static void Declare(TypeBuilder<ObjectRenderer>& t);

  /// The shared material (the same object for every renderer that names the same asset).
  const MaterialRef& SharedMaterial() const { return material; }
  /// Swaps the material (the character takes another one at death); the overrides stay.
  void SetMaterial(MaterialRef m) { material = std::move(m); }
  /// Swaps to the material asset `name` ("materials/enemy_dead"), loaded once per world; false (and the
  /// material unchanged) when it cannot be read.
  bool SetMaterialAsset(const std::string& name);

  /// The renderer's own overrides; writing into it changes only this renderer.
  MaterialPropertyBlock& PropertyBlock() { return block_; }
  const MaterialPropertyBlock& PropertyBlock() const { return block_; }
  /// Replaces the overrides with a copy of `block`.
  void SetPropertyBlock(const MaterialPropertyBlock& block) { block_ = block; }
  /// Copies the overrides into `out`.
  void GetPropertyBlock(MaterialPropertyBlock& out) const { out = block_; }
  bool HasPropertyBlock() const { return !block_.IsEmpty(); }
  /// Drops the overrides: the shared material shows unchanged.
  void ClearPropertyBlock() { block_.Clear(); }
  /// Overrides one colour on this renderer.
  void SetColor(std::string_view name, Color c) { block_.SetColor(name, c); }
  /// Overrides one number on this renderer.
  void SetFloat(std::string_view name, float f) { block_.SetFloat(name, f); }

  /// The values the shader gets: overrides, else the material, else the defaults. Resolved by name once,
  /// then again only when the material's values or the overrides change (their versions).
  const SurfaceValues& Surface() const;
  /// When drawing: adds this object's instances to the frame's list (called only while active and enabled).
  virtual void Submit(DrawList& out) const;

  // Scene data.
  MaterialRef material;

 private:
  MaterialPropertyBlock block_;
  // What Surface() resolved, and from which versions of the material's values and the overrides.
  mutable SurfaceValues surface_;
  mutable uint64_t surfaceMaterialVersion_ = 0;
  mutable uint64_t surfaceBlockVersion_ = 0;
  mutable bool surfaceResolved_ = false;
};

}  // namespace engine
