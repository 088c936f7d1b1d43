// A material: the colours and numbers the flat shader reads, by shader property name, shared by every
// renderer that uses it. Files under assets/materials/ or inline on a renderer; per-renderer overrides
// are the renderer's property block.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/json.h"
#include "engine/render/material_property_block.h"
#include "engine/scene/field_traits.h"

namespace engine {

/// Shared surface values. A file is a JSON object of property names: colours as [r, g, b, a], numbers
/// as numbers: { "_Color": [0.6, 0.2, 0.2, 1], "_Emission": [0, 0, 0, 1], "_Shininess": 24 }.
class Material {
 public:
  /// How the loader reads material assets ({ "asset": "materials/enemy" }).
  static const AssetKind& Kind();
  /// Builds a material from a file's JSON; problems go to `errors` and the result is null.
  static std::shared_ptr<const Material> Load(const Json& doc, const std::string& file,
                                              std::vector<LoadError>& errors);
  /// Reads the property values of `doc` (a file's, or a scene's inline material) into `out`; each problem
  /// is reported through `context` at its JSON path. Returns true when there was none.
  static bool Read(const Json& doc, Material& out, FieldContext& context);

  /// The colour under `name`, else its default: white for "_Color", mid grey for "_SpecColor", clear
  /// black for "_Emission" and any other name.
  Color GetColor(std::string_view name) const;
  /// The number under `name`, else its default: 16 for "_Shininess", 0 otherwise.
  float GetFloat(std::string_view name) const;
  /// The texture under `name`, or null.
  std::shared_ptr<const Texture> GetTexture(std::string_view name) const { return values_.GetTexture(name); }

  void SetColor(std::string_view name, Color c) { values_.SetColor(name, c); }
  void SetFloat(std::string_view name, float f) { values_.SetFloat(name, f); }
  void SetTexture(std::string_view name, std::shared_ptr<const Texture> t) {
    values_.SetTexture(name, std::move(t));
  }
  /// Every value set on this material.
  const MaterialPropertyBlock& Values() const { return values_; }
  /// The values as a file would spell them (textures left out).
  Json ToJson() const;
  /// The same values written into a trace line, as ToJson's would be written.
  void WriteTrace(TraceValue& out) const;

  /// The default of a colour property (see GetColor).
  static Color DefaultColor(std::string_view name);
  /// The default of a number property (see GetFloat).
  static float DefaultFloat(std::string_view name);

 private:
  MaterialPropertyBlock values_;
};

/// A renderer's material: a shared asset by name, or one written inline in the scene (then unnamed).
struct MaterialRef {
  std::string name;  ///< the asset name, empty for an inline material
  std::shared_ptr<const Material> material;
  explicit operator bool() const { return material != nullptr; }
};

/// Scene files write { "asset": "materials/NAME" } or an inline object of property values.
template <>
struct FieldTraits<MaterialRef> {
  static std::string TypeName() { return "material"; }
  static Json Get(const MaterialRef& m);
  static void Write(TraceValue& out, const MaterialRef& m);
  static bool Set(MaterialRef& v, const Json& j, FieldContext& ctx);
};

}  // namespace engine
