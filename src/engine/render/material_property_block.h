// Named colour, number and texture values by shader property name ("_Color", "_Emission", "_Shininess").
// A material holds one set as its shared values; a renderer may hold another as its own overrides.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/debug_draw.h"

namespace engine {

class Texture;

/// The shader property names that the built-in shader reads.
inline constexpr std::string_view kColorProperty = "_Color";
inline constexpr std::string_view kSpecColorProperty = "_SpecColor";
inline constexpr std::string_view kEmissionProperty = "_Emission";
inline constexpr std::string_view kShininessProperty = "_Shininess";

/// Values by property name; setting a name again replaces its value. Order of first setting is kept.
class MaterialPropertyBlock {
 public:
  /// Sets the colour under `name`.
  void SetColor(std::string_view name, Color value);
  /// Sets the number under `name`.
  void SetFloat(std::string_view name, float value);
  /// Sets the texture under `name` (null clears the slot but keeps the name).
  void SetTexture(std::string_view name, std::shared_ptr<const Texture> value);

  /// The colour under `name`, if one was set.
  std::optional<Color> GetColor(std::string_view name) const;
  /// The number under `name`, if one was set.
  std::optional<float> GetFloat(std::string_view name) const;
  /// The texture under `name`; null when none was set.
  std::shared_ptr<const Texture> GetTexture(std::string_view name) const;
  bool HasColor(std::string_view name) const { return GetColor(name).has_value(); }
  bool HasFloat(std::string_view name) const { return GetFloat(name).has_value(); }

  /// Forgets every value.
  void Clear();
  bool IsEmpty() const { return colors_.empty() && floats_.empty() && textures_.empty(); }
  /// Writes every value of `other` over this block's.
  void CopyOver(const MaterialPropertyBlock& other);

  template <class V>
  struct Entry {
    std::string name;
    V value;
  };
  const std::vector<Entry<Color>>& Colors() const { return colors_; }
  const std::vector<Entry<float>>& Floats() const { return floats_; }
  const std::vector<Entry<std::shared_ptr<const Texture>>>& Textures() const { return textures_; }

  friend bool operator==(const MaterialPropertyBlock& a, const MaterialPropertyBlock& b);

 private:
  // Blocks hold a handful of values, so a flat list beats a map.
  std::vector<Entry<Color>> colors_;
  std::vector<Entry<float>> floats_;
  std::vector<Entry<std::shared_ptr<const Texture>>> textures_;
};

}  // namespace engine
