// Building and applying a renderer's override block, and reading the override records from scene data.
// Overrides set by others on the same renderer are read back first, so that they stay in force.
#include "destruction/change_material_property.h"

#include <algorithm>
#include <string>

#include "engine/core/game_object.h"
#include "engine/render/object_renderer.h"
#include "engine/render/texture.h"
#include "engine/scene/registry.h"

namespace railshot {
namespace {

// Yields JSON null when there is no block and an empty object when the block holds nothing, so the
// two states can be told apart. The loops run colours, numbers, textures, and each assignment
// replaces an earlier one under the same name: a colour and a number both named "A" come out as
// one key holding the number.
engine::Json BlockJson(const engine::MaterialPropertyBlock* block) {
  if (!block) return nullptr;
  engine::Json j = engine::Json::object();
  for (const auto& c : block->Colors()) j[c.name] = engine::FieldTraits<engine::Color>::Get(c.value);
  for (const auto& f : block->Floats()) j[f.name] = engine::FloatJson(f.value);
  for (const auto& t : block->Textures()) {
    // A texture is described by its size alone, so a 4 by 2 one reads [4, 2]; an entry whose
    // texture is null keeps its key with a null value.
    j[t.name] = t.value ? engine::Json::array({t.value->Width(), t.value->Height()}) : engine::Json(nullptr);
  }
  return j;
}

// The block as BlockJson's object would be written: keys in the order they are first set, each with the
// value set last (colours, then numbers, then textures, one kind over another under a shared name).
void WriteBlock(engine::TraceValue& out, const engine::MaterialPropertyBlock* block) {
  if (!block) {
    out.Null();
    return;
  }
  const auto& colors = block->Colors();
  const auto& floats = block->Floats();
  const auto& textures = block->Textures();
  const auto named = [](const auto& entries, const std::string& name) {
    return std::find_if(entries.begin(), entries.end(), [&name](const auto& e) { return e.name == name; });
  };
  // Looks a name up in the reverse of BlockJson's assignment order, so the first kind found is the
  // one whose assignment came last there. The final branch dereferences the colour without an end
  // check: callers must pass a name taken from one of the three lists.
  const auto value = [&](const std::string& name) {
    if (const auto t = named(textures, name); t != textures.end()) {
      if (t->value) {
        out.BeginList();
        out.NextInList();
        out.Put(t->value->Width());
        out.NextInList();
        out.Put(t->value->Height());
        out.EndList();
      } else {
        out.Null();
      }
    } else if (const auto f = named(floats, name); f != floats.end()) {
      out.Float(f->value);
    } else {
      engine::FieldTraits<engine::Color>::Write(out, named(colors, name)->value);
    }
  };
  out.BeginObject();
  // With colours {A}, numbers {A, B} and textures {B, C}, the three loops write the keys A, B, C
  // once each: A with its number, B and C with their textures.
  for (const auto& c : colors) {
    out.Key(c.name);
    value(c.name);
  }
  for (const auto& f : floats) {
    // A name shared with a colour already had its key written above, with the number as its value
    // unless a texture has that name too; writing it again would duplicate the key.
    if (named(colors, f.name) != colors.end()) continue;
    out.Key(f.name);
    value(f.name);
  }
  for (const auto& t : textures) {
    if (named(colors, t.name) != colors.end() || named(floats, t.name) != floats.end()) continue;
    out.Key(t.name);
    value(t.name);
  }
  out.EndObject();
}

}  // namespace

void ChangeMaterialProperty::Declare(engine::TypeBuilder<ChangeMaterialProperty>& t) {
  t.RS_FIELD(_changeEventPlayMode)
      .RS_FIELD(_previewEditorMode)
      .RS_FIELD(_changeMainColor)
      .RS_FIELD(_mainColorName)
      .RS_FIELD(_mainColor)
      .RS_FIELD(_changeSpecColor)
      .RS_FIELD(_specColorName)
      .RS_FIELD(_specColor)
      .RS_FIELD(_changeEmissionColor)
      .RS_FIELD(_emissionColorName)
      .RS_FIELD(_emissionColor)
      .RS_FIELD(_changeFloats)
      .RS_FIELD(_changeTextures)
      .RS_FIELD(_renderer)
      .Computed(
          "_property", "material property block",
          [](const ChangeMaterialProperty& c) { return BlockJson(c._property.get()); },
          [](const ChangeMaterialProperty& c, engine::TraceValue& out) {
            WriteBlock(out, c._property.get());
          })
      .RS_OP(UpdateMaterial)
      .RS_OP(ResetMaterial)
      .Op("SetMainColor", &ChangeMaterialProperty::SetMainColorRgba)
      .Check([](const ChangeMaterialProperty& c, engine::Validation& v) {
        // Asks through Renderer(), so either an assigned `_renderer` or a renderer on the same
        // object satisfies the check.
        if (!c.Renderer()) v.Error(c, "_renderer", "is none and its own object has no renderer to change");
      });
}

engine::ObjectRenderer* ChangeMaterialProperty::Renderer() const {
  if (engine::ObjectRenderer* r = _renderer.Get()) return r;
  return GetComponent<engine::ObjectRenderer>();
}

// Runs at every enabling, not just the first. In Method mode it clears the renderer's whole block,
// including overrides that others put there.
void ChangeMaterialProperty::OnEnable() {
  if (_changeEventPlayMode == ChangeEvent::WhenEnabled) {
    UpdateMaterial();
  } else {
    ResetMaterial();
  }
}

// The block is kept between calls and this method only sets entries: a switch that is off skips
// its write but removes nothing. With no renderer the block is still built and can be seen through
// Property().
void ChangeMaterialProperty::UpdateMaterial() {
  engine::ObjectRenderer* renderer = Renderer();
  if (!_property) _property = std::make_unique<engine::MaterialPropertyBlock>();
  // Must come before the writes below: read back afterwards, the renderer's older values could
  // replace the ones set here under the same names.
  if (renderer && renderer->HasPropertyBlock()) renderer->GetPropertyBlock(*_property);
  if (_changeMainColor) _property->SetColor(_mainColorName, _mainColor);
  if (_changeSpecColor) _property->SetColor(_specColorName, _specColor);
  if (_changeEmissionColor) _property->SetColor(_emissionColorName, _emissionColor);
  for (const ChangeFloat& f : _changeFloats) _property->SetFloat(f.FloatName(), f.FloatValue());
  for (const ChangeTexture& tex : _changeTextures) {
    // An entry without a texture is skipped, so whatever the block already holds under that name
    // stays.
    if (tex.Texture()) _property->SetTexture(tex.TextureName(), tex.Texture());
  }
  if (renderer) renderer->SetPropertyBlock(*_property);
}

// Works whether or not `_changeMainColor` is set, and does not store the colour in `_mainColor`: a
// later UpdateMaterial with the switch on writes `_mainColor` over it.
void ChangeMaterialProperty::SetMainColor(engine::Color color) {
  engine::ObjectRenderer* renderer = Renderer();
  if (!_property) {
    // Nothing built yet: start from what the renderer shows, so that its other overrides survive.
    _property = std::make_unique<engine::MaterialPropertyBlock>();
    if (renderer) renderer->GetPropertyBlock(*_property);
  }
  _property->SetColor(_mainColorName, color);
  if (renderer) renderer->SetPropertyBlock(*_property);
}

// This is the overload that Declare registers as the "SetMainColor" operation.
void ChangeMaterialProperty::SetMainColorRgba(float r, float g, float b, float a) {
  SetMainColor(engine::Color{r, g, b, a});
}

// Clears the renderer's side only. `_property` stays allocated with its entries, so Property()
// does not go back to null.
void ChangeMaterialProperty::ResetMaterial() {
  if (engine::ObjectRenderer* renderer = Renderer()) renderer->ClearPropertyBlock();
}

}  // namespace railshot

namespace engine {

using railshot::ChangeMaterialProperty;

namespace {

// Reads an object of exactly the given keys; unknown keys are reported, missing ones keep their defaults.
bool KnownKeys(const Json& j, std::initializer_list<const char*> keys, FieldContext& ctx) {
  if (!j.is_object()) {
    ctx.Fail("expected an object, got " + j.dump(), {});
    return false;
  }
  // The loop carries on after a bad key, so one pass reports them all; the callers then return
  // before changing their value.
  bool ok = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = false;
    for (const char* k : keys) known = known || it.key() == k;
    if (!known) {
      ctx.Fail("unknown key \"" + it.key() + "\"", "/" + it.key());
      ok = false;
    }
  }
  return ok;
}

}  // namespace

Json FieldTraits<ChangeMaterialProperty::ChangeFloat>::Get(const ChangeMaterialProperty::ChangeFloat& v) {
  return Json{{"_floatName", v._floatName}, {"_floatValue", FloatJson(v._floatValue)}};
}

void FieldTraits<ChangeMaterialProperty::ChangeFloat>::Write(TraceValue& out,
                                                             const ChangeMaterialProperty::ChangeFloat& v) {
  out.BeginObject();
  out.Key("_floatName");
  out.Put(v._floatName);
  out.Key("_floatValue");
  out.Float(v._floatValue);
  out.EndObject();
}

// Fields are written as they are read, so a failure in one can leave the other already changed.
bool FieldTraits<ChangeMaterialProperty::ChangeFloat>::Set(ChangeMaterialProperty::ChangeFloat& v,
                                                           const Json& j, FieldContext& ctx) {
  if (!KnownKeys(j, {"_floatName", "_floatValue"}, ctx)) return false;
  bool ok = true;
  if (auto it = j.find("_floatName"); it != j.end()) {
    IndexedFieldContext sub(ctx, "/_floatName");
    // The call stands left of `&& ok` so that it runs even after an earlier failure; the other way
    // round, the second field's errors would go unreported.
    ok = FieldTraits<std::string>::Set(v._floatName, *it, sub) && ok;
  }
  if (auto it = j.find("_floatValue"); it != j.end()) {
    IndexedFieldContext sub(ctx, "/_floatValue");
    ok = FieldTraits<float>::Set(v._floatValue, *it, sub) && ok;
  }
  return ok;
}

// The result is not input for Set: a texture comes out as [width, height], while Set accepts only
// null or a "solid" object.
Json FieldTraits<ChangeMaterialProperty::ChangeTexture>::Get(const ChangeMaterialProperty::ChangeTexture& v) {
  Json tex = nullptr;
  if (v._texture) tex = Json::array({v._texture->Width(), v._texture->Height()});
  return Json{{"_textureName", v._textureName}, {"_texture", tex}};
}

void FieldTraits<ChangeMaterialProperty::ChangeTexture>::Write(
    TraceValue& out, const ChangeMaterialProperty::ChangeTexture& v) {
  out.BeginObject();
  out.Key("_textureName");
  out.Put(v._textureName);
  out.Key("_texture");
  if (v._texture) {
    out.BeginList();
    out.NextInList();
    out.Put(v._texture->Width());
    out.NextInList();
    out.Put(v._texture->Height());
    out.EndList();
  } else {
    out.Null();
  }
  out.EndObject();
}

bool FieldTraits<ChangeMaterialProperty::ChangeTexture>::Set(ChangeMaterialProperty::ChangeTexture& v,
                                                             const Json& j, FieldContext& ctx) {
  if (!KnownKeys(j, {"_textureName", "_texture"}, ctx)) return false;
  bool ok = true;
  if (auto it = j.find("_textureName"); it != j.end()) {
    IndexedFieldContext sub(ctx, "/_textureName");
    ok = FieldTraits<std::string>::Set(v._textureName, *it, sub) && ok;
  }
  // Cleared before the key is looked at, so a missing, null or rejected "_texture" leaves no
  // texture, whereas a missing "_textureName" keeps the name already held.
  v._texture = nullptr;
  if (auto it = j.find("_texture"); it != j.end() && !it->is_null()) {
    IndexedFieldContext sub(ctx, "/_texture");
    // Size 1 together with the "solid" key rules out extra keys, and makes sure the key exists
    // before it is indexed below.
    if (!it->is_object() || it->size() != 1 || !it->contains("solid")) {
      sub.Fail("expected null or { \"solid\": [r, g, b, a] }, got " + it->dump(), {});
      return false;
    }
    IndexedFieldContext solid(sub, "/solid");
    Color c;
    // The colour goes into a local first, so a bad one returns with the texture still null; the
    // name may already have been set.
    if (!FieldTraits<Color>::Set(c, (*it)["solid"], solid)) return false;
    v._texture = Texture::Solid(c);
  }
  return ok;
}

}  // namespace engine
