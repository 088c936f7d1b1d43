// Reading materials from files and inline scene values, and the defaults of the built-in properties.
// The loader caches assets by name; the renderers decide which material and overrides an object shows.
#include "engine/render/material.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/asset_reader.h"
#include "engine/scene/json_source.h"

namespace engine {

namespace {

// Erases the type, since an AssetKind's loader returns a pointer to const void;
// FieldTraits<MaterialRef>::Set casts it back. A null from Load passes through as null.
std::shared_ptr<const void> LoadMaterialAsset(const Json& doc, const std::string& file,
                                              std::vector<LoadError>& errors) {
  return Material::Load(doc, file, errors);
}

}  // namespace

const AssetKind& Material::Kind() {
  // Built on the first call, so the registration below can use it during static initialisation,
  // and later calls get the same object.
  static const AssetKind kind{"material", &LoadMaterialAsset};
  return kind;
}

// Known from the start, so that a material named where another kind of asset is expected is told as one.
[[maybe_unused]] static const bool kMaterialKindKnown = RegisterAssetKind(Material::Kind());

// Goes on past a bad value so that one pass reports each problem in the object. On false, `out`
// may already hold the good values, so both callers read into a fresh material and drop it on
// failure.
bool Material::Read(const Json& doc, Material& out, FieldContext& context) {
  // The keys are property names: any name is one, and only the values can be wrong.
  JsonObjectReader in(context, doc, "", "a material",
                      "of property values, such as { \"_Color\": [1, 1, 1, 1], \"_Shininess\": 24 }");
  if (!in.IsObject()) return false;
  bool ok = true;
  for (const auto& [name, v] : in.Members()) {
    if (v.is_number()) {
      const float f = v.get<float>();
      // Tested after the conversion to float: 1e39 is a finite double but too large for a float.
      if (!std::isfinite(f)) {
        in.Error("/" + EscapeJsonPathKey(name), "a material number is finite");
        ok = false;
        continue;
      }
      out.SetFloat(name, f);
    } else if (v.is_array() && v.size() == 4 &&
               std::all_of(v.begin(), v.end(), [](const Json& c) { return c.is_number(); })) {
      out.SetColor(name, Color{v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()});
    } else {
      in.Error("/" + EscapeJsonPathKey(name),
               "a material property is a colour [r, g, b, a] or a number, got " + ShownJson(v));
      ok = false;
    }
  }
  return ok;
}

std::shared_ptr<const Material> Material::Load(const Json& doc, const std::string& file,
                                               std::vector<LoadError>& errors) {
  auto material = std::make_shared<Material>();
  AssetReader reader(file, errors, "a material file");
  if (!Read(doc, *material, reader)) return nullptr;
  return material;
}

Color Material::DefaultColor(std::string_view name) {
  if (name == kColorProperty) return {1, 1, 1, 1};
  if (name == kSpecColorProperty) return {0.5f, 0.5f, 0.5f, 1};
  return {0, 0, 0, 0};
}

float Material::DefaultFloat(std::string_view name) { return name == kShininessProperty ? 16.0f : 0.0f; }

// The block returns an optional, so a value that was set wins even when it is zero: "_Shininess"
// set to 0 reads as 0, and only an unset one falls back to 16.
Color Material::GetColor(std::string_view name) const {
  if (auto c = values_.GetColor(name)) return *c;
  return DefaultColor(name);
}

float Material::GetFloat(std::string_view name) const {
  if (auto f = values_.GetFloat(name)) return *f;
  return DefaultFloat(name);
}

// Colours go in before numbers, so a name held as both kinds ends up as the number. WriteTrace has
// to keep to the same outcome.
Json Material::ToJson() const {
  Json j = Json::object();
  for (const auto& e : values_.Colors()) j[e.name] = FieldTraits<Color>::Get(e.value);
  for (const auto& e : values_.Floats()) j[e.name] = FloatJson(e.value);
  return j;
}

// Streams the values without building a Json first. With colours A and B and numbers B = 2 and C =
// 3, the first loop writes A as a colour and B as 2, and the second skips B and writes C.
void Material::WriteTrace(TraceValue& out) const {
  const auto& colors = values_.Colors();
  const auto& floats = values_.Floats();
  const auto named = [](const auto& entries, const std::string& name) {
    return std::find_if(entries.begin(), entries.end(), [&name](const auto& e) { return e.name == name; });
  };
  out.BeginObject();
  // A number under a colour's name takes the colour's place, as setting the key again does in ToJson.
  for (const auto& e : colors) {
    out.Key(e.name);
    const auto number = named(floats, e.name);
    if (number != floats.end()) {
      out.Float(number->value);
    } else {
      FieldTraits<Color>::Write(out, e.value);
    }
  }
  for (const auto& e : floats) {
    // Already written in the first loop; writing it again would repeat the key in the object.
    if (named(colors, e.name) != colors.end()) continue;
    out.Key(e.name);
    out.Float(e.value);
  }
  out.EndObject();
}

Json FieldTraits<MaterialRef>::Get(const MaterialRef& m) {
  if (!m.material) return nullptr;
  if (!m.name.empty()) return m.name;
  return m.material->ToJson();
}

// Tests the same three cases in the same order as Get, so a change to one belongs in the other
// too.
void FieldTraits<MaterialRef>::Write(TraceValue& out, const MaterialRef& m) {
  if (!m.material) {
    out.Null();
  } else if (!m.name.empty()) {
    out.Put(m.name);
  } else {
    m.material->WriteTrace(out);
  }
}

// Assigns `v` only once the new value is complete, so a failed read leaves the previous reference
// in place.
bool FieldTraits<MaterialRef>::Set(MaterialRef& v, const Json& j, FieldContext& ctx) {
  if (j.is_null()) {
    v = {};
    return true;
  }
  // Only an object whose single key is "asset" is a reference. With a second key beside it, the
  // object is read as an inline material and "asset" becomes an ordinary property name, whose
  // string value Read then rejects.
  if (j.is_object() && j.size() == 1 && j.contains("asset")) {
    if (!j["asset"].is_string()) {
      ctx.Fail("expected an asset name, got " + j["asset"].dump(), "/asset");
      return false;
    }
    const std::string name = j["asset"].get<std::string>();
    // The cast is valid only because the kind passed here is the one whose loader makes a
    // Material.
    auto asset = std::static_pointer_cast<const Material>(ctx.ResolveAsset(name, Material::Kind(), {}));
    if (!asset) return false;
    v = {name, std::move(asset)};
    return true;
  }
  auto inline_material = std::make_shared<Material>();
  if (!Material::Read(j, *inline_material, ctx)) return false;
  v = {"", std::move(inline_material)};
  return true;
}

}  // namespace engine
