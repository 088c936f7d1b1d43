// Named property values: a short flat list per kind, looked up by name.
// Which values a shader reads and what they default to is the material's business.
#include "engine/render/material_property_block.h"

#include <algorithm>
#include <atomic>

namespace engine {

namespace {

// Shared by every block of every world (worlds may run on threads of their own), so that a version never
// names two different sets of values.
uint64_t NextVersion() {
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

template <class V, class T>
void Put(std::vector<MaterialPropertyBlock::Entry<V>>& list, std::string_view name, T&& value) {
  for (auto& e : list) {
    if (e.name == name) {
      e.value = std::forward<T>(value);
      return;
    }
  }
  list.push_back({std::string(name), std::forward<T>(value)});
}

template <class V>
const V* Look(const std::vector<MaterialPropertyBlock::Entry<V>>& list, std::string_view name) {
  for (const auto& e : list) {
    if (e.name == name) return &e.value;
  }
  return nullptr;
}

bool SameColor(const Color& a, const Color& b) { return a == b; }

}  // namespace

void MaterialPropertyBlock::SetColor(std::string_view name, Color value) {
  Put(colors_, name, value);
  version_ = NextVersion();
}
void MaterialPropertyBlock::SetFloat(std::string_view name, float value) {
  Put(floats_, name, value);
  version_ = NextVersion();
}
void MaterialPropertyBlock::SetTexture(std::string_view name, std::shared_ptr<const Texture> value) {
  Put(textures_, name, std::move(value));
  version_ = NextVersion();
}

std::optional<Color> MaterialPropertyBlock::GetColor(std::string_view name) const {
  if (const Color* c = Look(colors_, name)) return *c;
  return std::nullopt;
}

std::optional<float> MaterialPropertyBlock::GetFloat(std::string_view name) const {
  if (const float* f = Look(floats_, name)) return *f;
  return std::nullopt;
}

std::shared_ptr<const Texture> MaterialPropertyBlock::GetTexture(std::string_view name) const {
  if (const auto* t = Look(textures_, name)) return *t;
  return nullptr;
}

void MaterialPropertyBlock::Clear() {
  colors_.clear();
  floats_.clear();
  textures_.clear();
  version_ = NextVersion();
}

void MaterialPropertyBlock::CopyOver(const MaterialPropertyBlock& other) {
  for (const auto& e : other.colors_) SetColor(e.name, e.value);
  for (const auto& e : other.floats_) SetFloat(e.name, e.value);
  for (const auto& e : other.textures_) SetTexture(e.name, e.value);
}

bool operator==(const MaterialPropertyBlock& a, const MaterialPropertyBlock& b) {
  // Equal as sets of values: the order in which names were first set does not matter.
  auto sameSet = [](const auto& x, const auto& y, auto same) {
    if (x.size() != y.size()) return false;
    return std::all_of(x.begin(), x.end(), [&](const auto& e) {
      const auto* other = Look(y, e.name);
      return other && same(e.value, *other);
    });
  };
  return sameSet(a.colors_, b.colors_, SameColor) &&
         sameSet(a.floats_, b.floats_, [](float p, float q) { return p == q; }) &&
         sameSet(a.textures_, b.textures_, [](const auto& p, const auto& q) { return p == q; });
}

}  // namespace engine
