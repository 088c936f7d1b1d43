// How each C++ field type is read from scene data, written to traces and named in the field dump.
// Components only declare fields; the loader and the watch code go through these traits.
#pragma once

#include <concepts>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/curve.h"
#include "engine/core/debug_draw.h"
#include "engine/core/game_object.h"
#include "engine/core/json.h"
#include "engine/core/load_error.h"
#include "engine/core/ref.h"
#include "engine/core/trace_fields.h"
#include "engine/math/math.h"

namespace engine {

class Component;
class GameObject;
class ObjectTemplate;
class Transform;

/// One name of an enumeration as scene files spell it.
struct EnumEntry {
  const char* name;
  int value;
};

/// A set of layers; scene files write it as a list of layer names.
struct LayerMask {
  uint32_t bits = 0;
  bool Contains(int layer) const { return (bits >> layer) & 1u; }
  friend bool operator==(const LayerMask&, const LayerMask&) = default;
};

/// A template named by a field (a bullet, a muzzle flash); resolved and checked at load time.
struct TemplateRef {
  std::string name;
  const ObjectTemplate* tpl = nullptr;
  explicit operator bool() const { return tpl != nullptr; }
};

/// How one kind of shared asset (an animation controller, a material) is read from its file.
struct AssetKind {
  const char* name;  ///< for messages and the field dump, such as "animation controller"
  /// Builds the asset from its file's JSON; reports problems into `errors` and returns null on failure.
  std::shared_ptr<const void> (*load)(const Json& doc, const std::string& file,
                                      std::vector<LoadError>& errors);
  /// The top-level keys that only files of this kind hold: a file with one of them is of this kind, however
  /// broken. None for a kind whose keys are free names (a material's are property names).
  std::vector<std::string_view> keys = {};

  /// Whether `doc` holds one of `keys`.
  bool Owns(const Json& doc) const;
};

/// Makes `kind` known to RecogniseAssetKind; each asset class registers its kind once, at start-up (the
/// return value lets that be a namespace-scope initialiser).
bool RegisterAssetKind(const AssetKind& kind);
/// The registered kind other than `expected` that `doc`, read from `file`, is a sound asset of, or null:
/// a file named where another kind is expected is then told as such rather than picked apart. A file
/// holding a key of `expected`'s own is a broken file of that kind, never another kind.
const AssetKind* RecogniseAssetKind(const Json& doc, const std::string& file, const AssetKind& expected);
/// "expects a material, anim/health_hit is an animation clip".
std::string WrongAssetKindMessage(const AssetKind& expected, const AssetKind& actual, std::string_view name);

/// What setting a field from scene data may need: error reporting and deferred reference resolution.
class FieldContext {
 public:
  virtual ~FieldContext() = default;
  /// Reports a problem with the value at the current JSON path (suffix appended to it).
  virtual void Fail(std::string message, std::string_view pathSuffix = {}) = 0;
  /// Resolves an object path relative to the holder (or absolute) once the whole file is built.
  /// `bind` receives the target object and returns an error message, or an empty string when it took it.
  virtual void DeferRef(std::string path, std::string_view pathSuffix,
                        std::function<std::string(GameObject&)> bind) = 0;
  /// The template of that name, or null after reporting why not.
  virtual const ObjectTemplate* ResolveTemplate(const std::string& name, std::string_view pathSuffix) = 0;
  /// The index of a layer name, or -1.
  virtual int LayerIndex(std::string_view name) const = 0;
  /// The shared asset `name` of kind `kind` (loaded once through `load`), or null after reporting why not.
  virtual std::shared_ptr<const void> ResolveAsset(const std::string& name, const AssetKind& kind,
                                                   std::string_view pathSuffix) = 0;
};

template <class T>
concept DeclaredEnum = std::is_enum_v<T> && requires(T t) {
  { EnumEntries(t) } -> std::convertible_to<std::span<const EnumEntry>>;
};

template <class T>
concept JsonRecord = requires(const T& t) {
  { ToJson(t) } -> std::convertible_to<Json>;
};

/// "/i", the JSON path suffix of a list element. Built by appending: g++ 12 warns falsely (-Wrestrict) on
/// "/" + std::to_string(i) when optimising.
inline std::string IndexSuffix(std::size_t i) {
  std::string s(1, '/');
  s += std::to_string(i);
  return s;
}

/// Name of a registered C++ component class ("PathPoint"), used by reference field types.
std::string ComponentTypeName(const std::type_info& type);

/// Primary template: left undefined so that an unsupported field type fails to compile. Each traits class
/// has TypeName, Get (the value as Json) and, for tuning fields, Set; most also have Write, which writes the
/// value into a trace line exactly as Get's Json would be written, building nothing.
template <class T, class Enable = void>
struct FieldTraits;

/// Writes a field's value into a trace line, spelled as Get's Json is: through the traits' Write, or, for a
/// traits class without one, by writing Get's Json (which allocates).
template <class T>
void WriteField(TraceValue& out, const T& v) {
  if constexpr (requires { FieldTraits<T>::Write(out, v); }) {
    FieldTraits<T>::Write(out, v);
  } else {
    out.Put(Json(FieldTraits<T>::Get(v)));
  }
}

Json Vec3Json(Vec3 v);
bool ReadNumber(const Json& j, float& out, FieldContext& ctx, std::string_view suffix = {});

template <>
struct FieldTraits<float> {
  static std::string TypeName() { return "float"; }
  static Json Get(float v) { return FloatJson(v); }
  static void Write(TraceValue& out, float v) { out.Float(v); }
  static bool Set(float& v, const Json& j, FieldContext& ctx) { return ReadNumber(j, v, ctx); }
};

template <>
struct FieldTraits<int> {
  static std::string TypeName() { return "int"; }
  static Json Get(int v) { return v; }
  static void Write(TraceValue& out, int v) { out.Put(v); }
  static bool Set(int& v, const Json& j, FieldContext& ctx);
};

template <>
struct FieldTraits<bool> {
  static std::string TypeName() { return "bool"; }
  static Json Get(bool v) { return v; }
  static void Write(TraceValue& out, bool v) { out.Put(v); }
  static bool Set(bool& v, const Json& j, FieldContext& ctx);
};

template <>
struct FieldTraits<std::string> {
  static std::string TypeName() { return "string"; }
  static Json Get(const std::string& v) { return v; }
  static void Write(TraceValue& out, const std::string& v) { out.Put(v); }
  static bool Set(std::string& v, const Json& j, FieldContext& ctx);
};

template <>
struct FieldTraits<Vec3> {
  static std::string TypeName() { return "vector"; }
  static Json Get(Vec3 v) { return Vec3Json(v); }
  static void Write(TraceValue& out, Vec3 v) { out.Put(v); }
  static bool Set(Vec3& v, const Json& j, FieldContext& ctx);
};

template <>
struct FieldTraits<Vec2> {
  static std::string TypeName() { return "vector2"; }
  static Json Get(Vec2 v) { return Json::array({FloatJson(v.x), FloatJson(v.y)}); }
  static void Write(TraceValue& out, Vec2 v) { out.Put(v); }
  static bool Set(Vec2& v, const Json& j, FieldContext& ctx);
};

template <>
struct FieldTraits<Color> {
  static std::string TypeName() { return "colour"; }
  static Json Get(Color c) {
    return Json::array({FloatJson(c.r), FloatJson(c.g), FloatJson(c.b), FloatJson(c.a)});
  }
  static void Write(TraceValue& out, Color c) {
    const float values[] = {c.r, c.g, c.b, c.a};
    out.Floats(values, 4);
  }
  static bool Set(Color& v, const Json& j, FieldContext& ctx);
};

/// Rotations are written as Euler degrees (z, then x, then y).
template <>
struct FieldTraits<Quat> {
  static std::string TypeName() { return "rotation"; }
  static Json Get(Quat q) { return Vec3Json(ToEuler(q)); }
  static void Write(TraceValue& out, Quat q) { out.Put(ToEuler(q)); }
  static bool Set(Quat& v, const Json& j, FieldContext& ctx);
};

template <>
struct FieldTraits<Curve> {
  static std::string TypeName() { return "curve"; }
  static Json Get(const Curve& c);
  static void Write(TraceValue& out, const Curve& c);
  static bool Set(Curve& v, const Json& j, FieldContext& ctx);
};

template <>
struct FieldTraits<LayerMask> {
  static std::string TypeName() { return "layer mask"; }
  static Json Get(LayerMask m);
  static void Write(TraceValue& out, LayerMask m);
  static bool Set(LayerMask& v, const Json& j, FieldContext& ctx);
};

template <>
struct FieldTraits<TemplateRef> {
  static std::string TypeName() { return "template"; }
  static Json Get(const TemplateRef& t) { return t.name.empty() ? Json(nullptr) : Json(t.name); }
  static void Write(TraceValue& out, const TemplateRef& t) {
    if (t.name.empty()) {
      out.Null();
    } else {
      out.Put(t.name);
    }
  }
  static bool Set(TemplateRef& v, const Json& j, FieldContext& ctx);
};

template <class E>
struct FieldTraits<E, std::enable_if_t<DeclaredEnum<E>>> {
  static std::string TypeName() {
    std::string s = "enum {";
    bool first = true;
    for (const EnumEntry& e : EnumEntries(E{})) {
      s += first ? "" : ", ";
      s += e.name;
      first = false;
    }
    return s + "}";
  }
  static Json Get(E v) {
    for (const EnumEntry& e : EnumEntries(E{})) {
      if (e.value == static_cast<int>(v)) return e.name;
    }
    return static_cast<int>(v);
  }
  static void Write(TraceValue& out, E v) {
    for (const EnumEntry& e : EnumEntries(E{})) {
      if (e.value == static_cast<int>(v)) {
        out.Put(std::string_view(e.name));
        return;
      }
    }
    out.Put(static_cast<int>(v));
  }
  static bool Set(E& v, const Json& j, FieldContext& ctx) {
    if (j.is_string()) {
      const auto& s = j.get_ref<const std::string&>();
      for (const EnumEntry& e : EnumEntries(E{})) {
        if (s == e.name) {
          v = static_cast<E>(e.value);
          return true;
        }
      }
    }
    ctx.Fail("expected one of " + TypeName().substr(5) + ", got " + j.dump());
    return false;
  }
};

std::string RefPath(const GameObject* object);
std::string DescribeRefTarget(GameObject& target, const std::string& typeName);
bool ReadRefPath(const Json& j, std::string& path, FieldContext& ctx);
Transform* TransformOf(GameObject& object);

/// References to a transform: `{ "ref": PATH }`; written to traces as the object's path.
template <>
struct FieldTraits<Ref<Transform>> {
  static std::string TypeName() { return "transform"; }
  static Json Get(const Ref<Transform>& r);
  static void Write(TraceValue& out, const Ref<Transform>& r) { out.Put(TracePath(r.Get())); }
  static bool Set(Ref<Transform>& v, const Json& j, FieldContext& ctx);
};

template <>
struct FieldTraits<Ref<GameObject>> {
  static std::string TypeName() { return "object"; }
  static Json Get(const Ref<GameObject>& r);
  static void Write(TraceValue& out, const Ref<GameObject>& r) {
    out.Put(TracePath(r ? &r->transform() : nullptr));
  }
  static bool Set(Ref<GameObject>& v, const Json& j, FieldContext& ctx);
};

/// References to a component: the component of the field's class on the object at PATH.
template <class C>
struct FieldTraits<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static std::string TypeName() { return ComponentTypeName(typeid(C)); }
  static Json Get(const Ref<C>& r);
  static void Write(TraceValue& out, const Ref<C>& r) {
    out.Put(TracePath(r ? &r->gameObject().transform() : nullptr));
  }
  static bool Set(Ref<C>& v, const Json& j, FieldContext& ctx) {
    std::string path;
    if (!ReadRefPath(j, path, ctx)) return false;
    if (path.empty()) {
      v = nullptr;
      return true;
    }
    ctx.DeferRef(path, {}, [&v](GameObject& target) -> std::string {
      C* c = TargetComponent(target);
      if (!c) return DescribeRefTarget(target, TypeName());
      v = c;
      return {};
    });
    return true;
  }
  static C* TargetComponent(GameObject& target) { return target.GetComponent<C>(); }
};

template <class C>
Json FieldTraits<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>>::Get(const Ref<C>& r) {
  return r ? Json(RefPath(&r->gameObject())) : Json(nullptr);
}

template <class T>
struct FieldTraits<std::vector<T>> {
  static std::string TypeName() { return "list of " + FieldTraits<T>::TypeName(); }
  static Json Get(const std::vector<T>& v) {
    Json a = Json::array();
    for (const T& e : v) a.push_back(FieldTraits<T>::Get(e));
    return a;
  }
  static void Write(TraceValue& out, const std::vector<T>& v) {
    out.BeginList();
    for (const T& e : v) {
      out.NextInList();
      WriteField(out, e);
    }
    out.EndList();
  }
  static bool Set(std::vector<T>& v, const Json& j, FieldContext& ctx);
};

/// Records (plain structs) are written through their ToJson; they are run-time state, not scene data. A
/// record with a WriteTrace(TraceValue&, const T&) beside its ToJson, writing the same keys in the same
/// order, is written into traces through it; any other through its ToJson (which allocates).
template <class T>
struct FieldTraits<T, std::enable_if_t<JsonRecord<T> && !DeclaredEnum<T>>> {
  static std::string TypeName() { return RecordName(T{}); }
  static Json Get(const T& v) { return ToJson(v); }
  static void Write(TraceValue& out, const T& v) {
    if constexpr (requires { WriteTrace(out, v); }) {
      WriteTrace(out, v);
    } else {
      out.Put(Json(ToJson(v)));
    }
  }
};

/// Scoped view of a context for the elements of a list: errors get an index suffix.
class IndexedFieldContext final : public FieldContext {
 public:
  IndexedFieldContext(FieldContext& inner, std::string suffix) : inner_(inner), suffix_(std::move(suffix)) {}
  void Fail(std::string message, std::string_view pathSuffix) override {
    inner_.Fail(std::move(message), suffix_ + std::string(pathSuffix));
  }
  void DeferRef(std::string path, std::string_view pathSuffix,
                std::function<std::string(GameObject&)> bind) override {
    inner_.DeferRef(std::move(path), suffix_ + std::string(pathSuffix), std::move(bind));
  }
  const ObjectTemplate* ResolveTemplate(const std::string& name, std::string_view pathSuffix) override {
    return inner_.ResolveTemplate(name, suffix_ + std::string(pathSuffix));
  }
  int LayerIndex(std::string_view name) const override { return inner_.LayerIndex(name); }
  std::shared_ptr<const void> ResolveAsset(const std::string& name, const AssetKind& kind,
                                           std::string_view pathSuffix) override {
    return inner_.ResolveAsset(name, kind, suffix_ + std::string(pathSuffix));
  }

 private:
  FieldContext& inner_;
  std::string suffix_;
};

template <class T>
bool FieldTraits<std::vector<T>>::Set(std::vector<T>& v, const Json& j, FieldContext& ctx) {
  if (!j.is_array()) {
    ctx.Fail("expected a list, got " + j.dump());
    return false;
  }
  v.clear();
  v.resize(j.size());  // sized once, so deferred references into elements stay valid
  bool ok = true;
  for (std::size_t i = 0; i < j.size(); ++i) {
    IndexedFieldContext sub(ctx, IndexSuffix(i));
    ok = FieldTraits<T>::Set(v[i], j[i], sub) && ok;
  }
  return ok;
}

}  // namespace engine
