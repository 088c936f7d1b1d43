// Reading and writing the built-in field types: numbers, vectors, colours, rotations, curves, references.
// Which fields exist is declared by each component; the loader decides where errors are reported.
#include "engine/scene/field_traits.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/scene/constraints.h"
#include "engine/scene/json_source.h"
#include "engine/scene/registry.h"

namespace engine {

// The Set functions here check the JSON's shape, report problems through the context and assign
// the field only once the whole value has been read, so a failed read leaves it as it was.
// References to objects are the exception in timing: Set takes only the path, and a deferred
// callback fills the field later. Get and Write are the way back, as Json or straight into a
// trace. Apart from the fields, a list of registered asset kinds lets a file of the wrong kind be
// named as what it is.
std::string ComponentTypeName(const std::type_info& type) {
  const TypeInfo* info = Registry::Instance().Find(type);
  return info ? info->Name() : std::string(type.name());
}

namespace {

// A local static is built on first use, so kinds can register from namespace-scope initialisers in
// other source files whatever order those run in. The list holds pointers, so a registered kind
// must live as long as the program uses the list.
std::vector<const AssetKind*>& AssetKinds() {
  static std::vector<const AssetKind*> kinds;
  return kinds;
}

std::string WithArticle(std::string_view noun) {
  const bool vowel =
      !noun.empty() && std::string_view("aeiouAEIOU").find(noun.front()) != std::string_view::npos;
  return (vowel ? "an " : "a ") + std::string(noun);
}

}  // namespace

bool RegisterAssetKind(const AssetKind& kind) {
  auto& kinds = AssetKinds();
  // Kinds are compared by address, so registering the same object twice adds it once.
  if (std::find(kinds.begin(), kinds.end(), &kind) == kinds.end()) kinds.push_back(&kind);
  return true;
}

// A kind without keys owns no document, so for such an expected kind RecogniseAssetKind goes on to
// try the others.
bool AssetKind::Owns(const Json& doc) const {
  if (!doc.is_object()) return false;
  return std::any_of(keys.begin(), keys.end(), [&doc](std::string_view k) { return doc.contains(k); });
}

const AssetKind* RecogniseAssetKind(const Json& doc, const std::string& file, const AssetKind& expected) {
  // A material takes any key with a number: a clip whose track list is a number would pass for one.
  if (expected.Owns(doc)) return nullptr;
  // Trying a kind may read the files it names, and those may be of the wrong kind too (an override that
  // names itself as its controller): only the outermost file is recognised, so the trial always ends.
  static thread_local bool recognising = false;
  // A nested call on the same thread, made from within a kind's load, ends here with null.
  if (recognising) return nullptr;
  recognising = true;
  const AssetKind* found = nullptr;
  for (const AssetKind* kind : AssetKinds()) {
    if (kind == &expected) continue;
    std::vector<LoadError> problems;
    // A load counts only if it returns an asset and reports nothing. The problems of failed trials
    // are dropped, and the first kind in registration order that succeeds is the answer.
    if (kind->load(doc, file, problems) && problems.empty()) {
      found = kind;
      break;
    }
  }
  recognising = false;
  return found;
}

std::string WrongAssetKindMessage(const AssetKind& expected, const AssetKind& actual, std::string_view name) {
  return "expects " + WithArticle(expected.name) + ", " + PrintableText(name) + " is " +
         WithArticle(actual.name);
}

Json Vec3Json(Vec3 v) { return Json::array({FloatJson(v.x), FloatJson(v.y), FloatJson(v.z)}); }

// Reads one number into out, which stays untouched on failure. The suffix is added to the JSON
// path in the error.
bool ReadNumber(const Json& j, float& out, FieldContext& ctx, std::string_view suffix) {
  if (!j.is_number()) {
    ctx.Fail("expected a number, got " + j.dump(), suffix);
    return false;
  }
  // The range is tested as a double, before narrowing, so a value too large for a float never
  // reaches the cast. 1000000 passes and 1000001 is refused.
  const double d = j.get<double>();
  if (!std::isfinite(d) || std::abs(d) > kMaxSceneNumber) {
    ctx.Fail("number out of range: " + j.dump() + " (numbers in scene data lie within ±" +
                 FormatLimit(kMaxSceneNumber) + ")",
             suffix);
    return false;
  }
  out = static_cast<float>(d);
  return true;
}

namespace {

bool ReadFloats(const Json& j, float* out, std::size_t n, const char* what, FieldContext& ctx) {
  if (!j.is_array() || j.size() != n) {
    ctx.Fail(std::string("expected ") + what + ", got " + j.dump());
    return false;
  }
  bool ok = true;
  // ReadNumber stands before "&& ok" so that it runs for every element even after a failure. [1,
  // "a", 1e9] thus reports both /1 and /2. The output may then be partly filled, so callers pass a
  // local array and use it only on success.
  for (std::size_t i = 0; i < n; ++i) ok = ReadNumber(j[i], out[i], ctx, IndexSuffix(i)) && ok;
  return ok;
}

}  // namespace

bool FieldTraits<int>::Set(int& v, const Json& j, FieldContext& ctx) {
  // The JSON library holds a number written as 3.0 as a float, so it is refused here even though
  // its value is whole.
  if (j.is_number_integer() && j.get<int64_t>() >= INT32_MIN && j.get<int64_t>() <= INT32_MAX) {
    v = j.get<int>();
    return true;
  }
  if (j.is_number_unsigned() && j.get<uint64_t>() <= INT32_MAX) {
    v = static_cast<int>(j.get<uint64_t>());
    return true;
  }
  ctx.Fail("expected an integer, got " + j.dump());
  return false;
}

bool FieldTraits<bool>::Set(bool& v, const Json& j, FieldContext& ctx) {
  if (!j.is_boolean()) {
    ctx.Fail("expected true or false, got " + j.dump());
    return false;
  }
  v = j.get<bool>();
  return true;
}

bool FieldTraits<std::string>::Set(std::string& v, const Json& j, FieldContext& ctx) {
  if (!j.is_string()) {
    ctx.Fail("expected a string, got " + j.dump());
    return false;
  }
  v = j.get<std::string>();
  return true;
}

bool FieldTraits<Vec3>::Set(Vec3& v, const Json& j, FieldContext& ctx) {
  float f[3];
  if (!ReadFloats(j, f, 3, "a vector [x, y, z]", ctx)) return false;
  v = Vec3(f[0], f[1], f[2]);
  return true;
}

bool FieldTraits<Vec2>::Set(Vec2& v, const Json& j, FieldContext& ctx) {
  float f[2];
  if (!ReadFloats(j, f, 2, "a vector [x, y]", ctx)) return false;
  v = Vec2(f[0], f[1]);
  return true;
}

// Components are held only to ReadNumber's range and not clamped to 0..1, so 2.5 is accepted.
bool FieldTraits<Color>::Set(Color& v, const Json& j, FieldContext& ctx) {
  float f[4];
  if (!ReadFloats(j, f, 4, "a colour [r, g, b, a]", ctx)) return false;
  v = Color{f[0], f[1], f[2], f[3]};
  return true;
}

// The file gives three angles and the field keeps a quaternion. Get recovers angles with ToEuler,
// so it can show an equivalent triple and not the one written.
bool FieldTraits<Quat>::Set(Quat& v, const Json& j, FieldContext& ctx) {
  float f[3];
  if (!ReadFloats(j, f, 3, "Euler degrees [x, y, z]", ctx)) return false;
  v = Euler(Vec3(f[0], f[1], f[2]));
  return true;
}

Json FieldTraits<Curve>::Get(const Curve& c) {
  Json keys = Json::array();
  for (const CurveKey& k : c.Keys()) {
    keys.push_back(Json::array(
        {FloatJson(k.time), FloatJson(k.value), FloatJson(k.inTangent), FloatJson(k.outTangent)}));
  }
  return Json{{"keys", keys}};
}

// Must keep the shape and number order of Get, because traces are expected to spell a value as its
// Json would be.
void FieldTraits<Curve>::Write(TraceValue& out, const Curve& c) {
  out.BeginObject();
  out.Key("keys");
  out.BeginList();
  for (const CurveKey& k : c.Keys()) {
    out.NextInList();
    const float values[] = {k.time, k.value, k.inTangent, k.outTangent};
    out.Floats(values, 4);
  }
  out.EndList();
  out.EndObject();
}

bool FieldTraits<Curve>::Set(Curve& v, const Json& j, FieldContext& ctx) {
  if (!j.is_object() || !j.contains("keys") || !j["keys"].is_array() || j.size() != 1) {
    ctx.Fail("expected a curve { \"keys\": [[time, value, inTangent, outTangent], ...] }, got " + j.dump());
    return false;
  }
  // Keys gather in a local curve that replaces the field only if all of them are good. An empty
  // list is valid and gives a curve without keys.
  Curve c;
  bool ok = true;
  const Json& keys = j["keys"];
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const Json& k = keys[i];
    const std::string suffix = "/keys" + IndexSuffix(i);
    if (!k.is_array() || k.size() != 4) {
      ctx.Fail("expected a key [time, value, inTangent, outTangent], got " + k.dump(), suffix);
      ok = false;
      // Goes on to the next key so that one load reports all the bad keys.
      continue;
    }
    float f[4];
    bool keyOk = true;
    // The suffix names key and number: a bad value in the third key is reported at /keys/2/1.
    for (int n = 0; n < 4; ++n)
      keyOk = ReadNumber(k[n], f[n], ctx, suffix + IndexSuffix(static_cast<std::size_t>(n))) && keyOk;
    if (keyOk) c.AddKey(CurveKey{f[0], f[1], f[2], f[3]});
    ok = ok && keyOk;
  }
  if (ok) v = std::move(c);
  return ok;
}

// Layers come out as indices, not names; Set takes either, so the result can be read back.
Json FieldTraits<LayerMask>::Get(LayerMask m) {
  Json a = Json::array();
  for (int i = 0; i < 32; ++i) {
    if (m.Contains(i)) a.push_back(i);
  }
  return a;
}

void FieldTraits<LayerMask>::Write(TraceValue& out, LayerMask m) {
  out.BeginList();
  for (int i = 0; i < 32; ++i) {
    if (!m.Contains(i)) continue;
    out.NextInList();
    out.Put(i);
  }
  out.EndList();
}

bool FieldTraits<LayerMask>::Set(LayerMask& v, const Json& j, FieldContext& ctx) {
  if (!j.is_array()) {
    ctx.Fail("expected a list of layer names, got " + j.dump());
    return false;
  }
  LayerMask m;
  bool ok = true;
  for (std::size_t i = 0; i < j.size(); ++i) {
    // Stays -1 for an unknown name, a number outside 0 to 31 or any other JSON type, and all of
    // these end in the error below.
    int layer = -1;
    if (j[i].is_string()) layer = ctx.LayerIndex(j[i].get_ref<const std::string&>());
    if (j[i].is_number_integer() && j[i].get<int64_t>() >= 0 && j[i].get<int64_t>() < 32)
      layer = j[i].get<int>();
    if (layer < 0) {
      ctx.Fail("unknown layer " + j[i].dump(), IndexSuffix(i));
      ok = false;
      continue;
    }
    // Each layer sets its own bit, so [0, 3] gives 1 | 8 = 9 and naming a layer twice changes
    // nothing.
    m.bits |= 1u << layer;
  }
  if (ok) v = m;
  return ok;
}

bool FieldTraits<TemplateRef>::Set(TemplateRef& v, const Json& j, FieldContext& ctx) {
  if (j.is_null()) {
    v = TemplateRef{};
    return true;
  }
  if (!j.is_string()) {
    ctx.Fail("expected a template name, got " + j.dump());
    return false;
  }
  const ObjectTemplate* tpl = ctx.ResolveTemplate(j.get<std::string>(), {});
  // ResolveTemplate has already reported the reason, so a second Fail here would double the error.
  // Unlike object references, templates are resolved at once.
  if (!tpl) return false;
  v = TemplateRef{j.get<std::string>(), tpl};
  return true;
}

std::string RefPath(const GameObject* object) { return object ? object->transform().Path() : std::string(); }

std::string DescribeRefTarget(GameObject& target, const std::string& typeName) {
  return "object " + target.transform().Path() + " has no " + typeName + " component";
}

// An empty path with a true result means null, which callers turn into an unset reference.
bool ReadRefPath(const Json& j, std::string& path, FieldContext& ctx) {
  if (j.is_null()) {
    path.clear();
    return true;
  }
  const bool shape =
      j.is_object() && j.contains("ref") && j["ref"].is_string() &&
      (j.size() == 1 || (j.size() == 2 && j.contains("component") && j["component"].is_string()));
  // An empty "ref" is refused because callers would take it for null. The optional "component" is
  // checked for type, but its value is not used here.
  if (!shape || j["ref"].get_ref<const std::string&>().empty()) {
    ctx.Fail("expected a reference { \"ref\": PATH }, got " + j.dump());
    return false;
  }
  path = j["ref"].get<std::string>();
  return true;
}

Transform* TransformOf(GameObject& object) { return &object.transform(); }

// The reference is tested before Path is called, since it may be unset.
Json FieldTraits<Ref<Transform>>::Get(const Ref<Transform>& r) { return r ? Json(r->Path()) : Json(nullptr); }

bool FieldTraits<Ref<Transform>>::Set(Ref<Transform>& v, const Json& j, FieldContext& ctx) {
  std::string path;
  if (!ReadRefPath(j, path, ctx)) return false;
  if (path.empty()) {
    v = nullptr;
    return true;
  }
  // The callback keeps a reference to the field, so the field must not move before the context
  // runs it. It cannot fail, as transform() gives a reference for any object.
  ctx.DeferRef(path, {}, [&v](GameObject& target) -> std::string {
    v = &target.transform();
    return {};
  });
  return true;
}

Json FieldTraits<Ref<GameObject>>::Get(const Ref<GameObject>& r) {
  return r ? Json(RefPath(r.Get())) : Json(nullptr);
}

bool FieldTraits<Ref<GameObject>>::Set(Ref<GameObject>& v, const Json& j, FieldContext& ctx) {
  std::string path;
  if (!ReadRefPath(j, path, ctx)) return false;
  // Null needs no target, so the field is cleared at once and nothing is deferred.
  if (path.empty()) {
    v = nullptr;
    return true;
  }
  // As for transforms, the field must stay in place until this runs. Any object is accepted, so
  // the callback returns no error.
  ctx.DeferRef(path, {}, [&v](GameObject& target) -> std::string {
    v = &target;
    return {};
  });
  return true;
}

}  // namespace engine
