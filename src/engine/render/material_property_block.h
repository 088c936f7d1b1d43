// Named colour, number and texture values by shader property name ("_Color", "_Emission", "_Shininess").
// A material holds one set as its shared values; a renderer may hold another as its own overrides.
#pragma once

#include <cstdint>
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
  MaterialPropertyBlock() = default;
  // Copies carry the version with the values; there is no move, which would leave a block emptied under
  // its old version.
  MaterialPropertyBlock(const MaterialPropertyBlock&) = default;
  MaterialPropertyBlock& operator=(const MaterialPropertyBlock&) = default;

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
  /// Names the values the block holds now: every change takes a number no block held before, and a copy
  /// takes its source's, so two blocks with the same version hold the same values (0: never written).
  /// Renderers keep what they resolved from a block until its version moves.
  uint64_t Version() const { return version_; }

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
  uint64_t version_ = 0;
};

}  // namespace engine
