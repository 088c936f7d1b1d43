// One renderer's own colours, numbers and textures over its shared material, through the renderer's override
// block. Drawing them is the renderer's; what the flat shader makes of a texture is noted at ChangeTexture.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/debug_draw.h"
#include "engine/core/ref.h"
#include "engine/render/material_property_block.h"
#include "engine/scene/declare.h"
#include "engine/scene/field_traits.h"

namespace engine {
class ObjectRenderer;
class Texture;
}  // namespace engine

namespace railshot {

/// Per-renderer overrides, applied when enabled or on request.
class ChangeMaterialProperty : public engine::Component {
 public:
  /// When the overrides are applied.
  enum class ChangeEvent { WhenEnabled = 0, Method = 1 };

  /// A number override.
  struct ChangeFloat {
    std::string _floatName;
    float _floatValue = 0;
    const std::string& FloatName() const { return _floatName; }
    float FloatValue() const { return _floatValue; }
  };
  /// A texture override. The block keeps it, but the flat shader draws nothing of it until meshes carry
  /// texture coordinates: the renderer's colour stays as the colours make it.
  struct ChangeTexture {
    std::string _textureName;
    std::shared_ptr<const engine::Texture> _texture;
    const std::string& TextureName() const { return _textureName; }
    const std::shared_ptr<const engine::Texture>& Texture() const { return _texture; }
  };

  static void Declare(engine::TypeBuilder<ChangeMaterialProperty>& t);

  /// Applies the overrides (WhenEnabled) or clears them (Method): the game always counts as playing.
  void OnEnable() override;
  /// Builds the override block over what the renderer already holds and applies it.
  void UpdateMaterial();
  /// Writes `color` under the main colour's name and applies the block; without a block yet, it starts
  /// from the renderer's current overrides.
  void SetMainColor(engine::Color color);
  /// The same from four numbers (for scene bindings and scripts).
  void SetMainColorRgba(float r, float g, float b, float a);
  /// Drops the renderer's overrides: its shared material shows unchanged.
  void ResetMaterial();

  /// The renderer changed: `_renderer`, else the one on this object (looked up at each use); may be null.
  engine::ObjectRenderer* Renderer() const;
  /// The override block, null before the first update.
  const engine::MaterialPropertyBlock* Property() const { return _property.get(); }

 private:
  ChangeEvent _changeEventPlayMode = ChangeEvent::WhenEnabled;
  // Kept for scene data written for an editor preview; there is no editor, so it changes nothing.
  bool _previewEditorMode = true;
  bool _changeMainColor = false;
  std::string _mainColorName = "_Color";
  engine::Color _mainColor{1, 1, 1, 1};
  bool _changeSpecColor = false;
  std::string _specColorName = "_SpecColor";
  engine::Color _specColor{0.5f, 0.5f, 0.5f, 1};
  bool _changeEmissionColor = false;
  std::string _emissionColorName = "_Emission";
  engine::Color _emissionColor{0, 0, 0, 0};
  std::vector<ChangeFloat> _changeFloats;
  std::vector<ChangeTexture> _changeTextures;
  engine::Ref<engine::ObjectRenderer> _renderer;
  std::unique_ptr<engine::MaterialPropertyBlock> _property;
};

inline std::span<const engine::EnumEntry> EnumEntries(ChangeMaterialProperty::ChangeEvent) {
  static constexpr engine::EnumEntry kEntries[] = {{"WhenEnabled", 0}, {"Method", 1}};
  return kEntries;
}

}  // namespace railshot

namespace engine {

/// { "_floatName": NAME, "_floatValue": NUMBER }.
template <>
struct FieldTraits<railshot::ChangeMaterialProperty::ChangeFloat> {
  static std::string TypeName() { return "ChangeMaterialProperty.ChangeFloat"; }
  static Json Get(const railshot::ChangeMaterialProperty::ChangeFloat& v);
  static void Write(TraceValue& out, const railshot::ChangeMaterialProperty::ChangeFloat& v);
  static bool Set(railshot::ChangeMaterialProperty::ChangeFloat& v, const Json& j, FieldContext& ctx);
};

/// { "_textureName": NAME, "_texture": null | { "solid": [r, g, b, a] } }: textures are made, not read from
/// image files.
template <>
struct FieldTraits<railshot::ChangeMaterialProperty::ChangeTexture> {
  static std::string TypeName() { return "ChangeMaterialProperty.ChangeTexture"; }
  static Json Get(const railshot::ChangeMaterialProperty::ChangeTexture& v);
  static void Write(TraceValue& out, const railshot::ChangeMaterialProperty::ChangeTexture& v);
  static bool Set(railshot::ChangeMaterialProperty::ChangeTexture& v, const Json& j, FieldContext& ctx);
};

}  // namespace engine
