// Tests read a component's declared fields by name, as traces watch them, and set tuning fields as scene
// files do. Which fields a type has and how each value is written belong to the registry and its field
// traits.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/json.h"
#include "engine/scene/field_traits.h"
#include "engine/scene/registry.h"

namespace test {

/// Collects the faults of a value given from a test; a test value is plain data, never a reference or asset.
class TestFieldContext final : public engine::FieldContext {
 public:
  explicit TestFieldContext(std::string field) : field_(std::move(field)) {}

  void Fail(std::string message, std::string_view pathSuffix) override {
    ADD_FAILURE() << field_ << pathSuffix << ": " << message;
  }
  void DeferRef(std::string path, std::string_view pathSuffix,
                std::function<std::string(engine::GameObject&)>) override {
    Fail("a test gives plain values, not the reference " + path, pathSuffix);
  }
  const engine::ObjectTemplate* ResolveTemplate(const std::string& name,
                                                std::string_view pathSuffix) override {
    Fail("a test gives plain values, not the template " + name, pathSuffix);
    return nullptr;
  }
  int LayerIndex(std::string_view) const override { return -1; }
  std::shared_ptr<const void> ResolveAsset(const std::string& name, const engine::AssetKind&,
                                           std::string_view pathSuffix) override {
    Fail("a test gives plain values, not the asset " + name, pathSuffix);
    return nullptr;
  }

 private:
  std::string field_;
};

/// The declaration of field `name` of the component's type (its base types' fields included), or null after
/// failing the test.
inline const engine::FieldInfo* FindDeclaredField(const engine::Component& c, std::string_view name) {
  const engine::TypeInfo* type = c.Type();
  const engine::FieldInfo* f = type ? type->FindField(name) : nullptr;
  if (!f)
    ADD_FAILURE() << (type ? type->Name() : std::string("an unregistered component")) << " declares no field "
                  << name;
  return f;
}

/// A declared field (tuning or run-time) as JSON, exactly as a watch of it in a trace shows it.
inline engine::Json Field(const engine::Component& c, std::string_view name) {
  const engine::FieldInfo* f = FindDeclaredField(c, name);
  return f ? f->get(c) : engine::Json();
}

/// A declared field read back into a value of its C++ type through its field traits (numbers, vectors,
/// curves, enumerations); the traits write floats so that they read back exactly.
template <class T>
T FieldAs(const engine::Component& c, std::string_view name) {
  T value{};
  TestFieldContext ctx{std::string(name)};
  engine::FieldTraits<T>::Set(value, Field(c, name), ctx);
  return value;
}

/// Sets a tuning field from its scene-file value, as the loader would; fails the test for a run-time field
/// or a value the field refuses.
inline void SetField(engine::Component& c, std::string_view name, const engine::Json& value) {
  const engine::FieldInfo* f = FindDeclaredField(c, name);
  if (!f) return;
  if (!f->set) {
    ADD_FAILURE() << name << " is a run-time field; only scene data can be set";
    return;
  }
  TestFieldContext ctx{std::string(name)};
  EXPECT_TRUE(f->set(c, value, ctx)) << name << " refused " << value.dump();
}

/// The scene-file value of a declared enumeration value (its name).
template <class E>
engine::Json EnumJson(E value) {
  return engine::FieldTraits<E>::Get(value);
}

}  // namespace test
