// The field registry: every component type declares its fields (tuning and run-time) and operations once.
// The loader, the validator, the watch code and `railshot fields` all read this one declaration.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/scene/constraints.h"
#include "engine/scene/field_traits.h"

namespace engine {

/// Tuning fields come from scene data; run-time fields can only be watched.
enum class FieldRole { Tuning, Runtime };

/// One declared field of a component type.
struct FieldInfo {
  std::string name;
  /// The type as the field dump shows it; asked when needed, so that references to types registered
  /// later read by their registered names.
  std::function<std::string()> typeName;
  FieldRole role = FieldRole::Tuning;
  std::function<Json(const Component&)> get;
  std::function<bool(Component&, const Json&, FieldContext&)> set;  ///< null for run-time fields
  /// What a built value must satisfy; the loader tests every constraint of every tuning field.
  std::vector<FieldConstraint> constraints;
  /// The problem with the field's value on `c` under one of its constraints, or an empty string.
  std::function<std::string(const Component& c, const FieldConstraint&)> test;
  /// Writes the field's value on a component into a trace line, as `get`'s Json would be written (for
  /// watches, which sample every frame and so build nothing).
  std::function<void(const Component&, TraceValue&)> write;
};

/// One declared operation (for bindings, input scripts and debugging).
struct OpInfo {
  std::string name;
  std::string signature;  ///< such as "(float)"
  int arity = 0;
  /// Calls it; returns an error message, empty on success.
  std::function<std::string(Component&, const Json& args)> call;
};

/// Reports scene-data faults that a component type finds in a fully built file.
class Validation {
 public:
  virtual ~Validation() = default;
  /// A problem with `field` of `component`.
  virtual void Error(const Component& component, std::string_view field, std::string message) = 0;
};

/// The description of one component class.
class TypeInfo {
 public:
  const std::string& Name() const { return name_; }
  const TypeInfo* Base() const { return base_; }
  /// True when this type is `other` or derives from it.
  bool IsA(const TypeInfo* other) const;
  const std::vector<FieldInfo>& Fields() const { return fields_; }
  const FieldInfo* FindField(std::string_view name) const;
  const std::vector<OpInfo>& Ops() const { return ops_; }
  const OpInfo* FindOp(std::string_view name) const;
  /// The operation `name` taking `arity` arguments (operations may be overloaded by their argument count).
  const OpInfo* FindOp(std::string_view name, int arity) const;
  /// A new instance with its constructor defaults.
  std::unique_ptr<Component> Create() const { return factory_(); }
  uint8_t Hooks() const { return hooks_; }
  /// Tests every field constraint on a built component, then, when they all hold, runs every declared check
  /// (so a check may rely on the constraints).
  void Validate(const Component& c, Validation& v) const;
  /// The component types that must be in any scene holding this one (inherited ones included).
  const std::vector<SceneNeed>& Needs() const { return needs_; }
  /// Runs the checks of a whole scene declared by this type (see TypeBuilder::SceneCheck) over every
  /// component the scene file built.
  void ValidateScene(const std::vector<const Component*>& components, Validation& v) const;
  /// True when the type declares checks of a whole scene.
  bool HasSceneChecks() const { return !sceneChecks_.empty(); }
  /// The registered type a need names, or null when it names none.
  static const TypeInfo* NeededType(const SceneNeed& need);
  /// True when the component writes its object's world position (see TypeBuilder::WritesWorldPosition).
  bool WritesWorldPosition() const { return writesWorldPosition_; }
  /// The default value of each field, as JSON, from a newly created instance.
  Json Defaults() const;

 private:
  template <class T>
  friend class TypeBuilder;
  template <class T, class M, class C>
  friend class FieldDecl;
  friend class Registry;

  std::string name_;
  const TypeInfo* base_ = nullptr;
  const std::type_info* cppType_ = nullptr;
  std::function<std::unique_ptr<Component>()> factory_;
  uint8_t hooks_ = 0;
  std::vector<FieldInfo> fields_;
  std::vector<OpInfo> ops_;
  std::vector<std::function<void(const Component&, Validation&)>> checks_;
  std::vector<std::function<void(const std::vector<const Component*>&, Validation&)>> sceneChecks_;
  std::vector<SceneNeed> needs_;
  bool writesWorldPosition_ = false;
};

template <class T, class M, class C>
class FieldDecl;

namespace detail {
template <class A>
bool OpArg(const Json& args, std::size_t i, A& out, std::string& error);
template <class A>
std::string OpArgName();
}  // namespace detail

/// Declares the fields and operations of component class T.
template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  /// A tuning field, set by scene data. Constraints chain on it: `.RS_FIELD(_hp).Positive()`.
  template <class M, class C>
  FieldDecl<T, M, C> Field(std::string name, M C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    FieldInfo f{
        std::move(name), &FieldTraits<M>::TypeName, FieldRole::Tuning, Getter(member), nullptr, {}, {},
        Writer(member)};
    f.set = [member](Component& c, const Json& j, FieldContext& ctx) {
      return FieldTraits<M>::Set(static_cast<T&>(c).*member, j, ctx);
    };
    return FieldDecl<T, M, C>(info_, Add(std::move(f)), member);
  }
  /// The same for the member a declaration macro names (RS_FIELD): `t.RS_FIELD(_hp).Positive()`.
  template <class Pick>
  requires std::is_invocable_v<Pick, T*>
  auto Field(std::string name, Pick pick) { return Field(std::move(name), pick(static_cast<T*>(nullptr))); }
  /// A run-time field: watched, never set by files.
  template <class M, class C>
  TypeBuilder& Runtime(std::string name, M C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    Add(FieldInfo{std::move(name),
                  &FieldTraits<M>::TypeName,
                  FieldRole::Runtime,
                  Getter(member),
                  nullptr,
                  {},
                  {},
                  Writer(member)});
    return *this;
  }
  /// The same for the member a declaration macro names (RS_RUNTIME).
  template <class Pick>
  requires std::is_invocable_v<Pick, T*> TypeBuilder& Runtime(std::string name, Pick pick) {
    return Runtime(std::move(name), pick(static_cast<T*>(nullptr)));
  }
  /// A run-time field whose value is read through a getter, for state a component keeps outside its own
  /// members (in a system's arrays, say); shown and watched as a member of the getter's type would be.
  template <class M, class C>
  TypeBuilder& RuntimeRead(std::string name, M (C::*getter)() const) {
    static_assert(std::is_base_of_v<C, T>);
    Add(FieldInfo{std::move(name),
                  &FieldTraits<M>::TypeName,
                  FieldRole::Runtime,
                  [getter](const Component& c) {
                    return Json(FieldTraits<M>::Get((static_cast<const T&>(c).*getter)()));
                  },
                  nullptr,
                  {},
                  {},
                  [getter](const Component& c, TraceValue& out) {
                    WriteField(out, (static_cast<const T&>(c).*getter)());
                  }});
    return *this;
  }
  /// A run-time value computed by a getter, which returns a number, a bool, a Json or any type with field
  /// traits (a Vec3, say: then shown and watched as a field of that type).
  template <class G>
  TypeBuilder& Computed(std::string name, std::string typeName, G getter) {
    using R = std::decay_t<std::invoke_result_t<const G&, const T&>>;
    Add(FieldInfo{std::move(name),
                  [typeName] { return typeName; },
                  FieldRole::Runtime,
                  [getter](const Component& c) {
                    if constexpr (std::is_arithmetic_v<R> || std::is_same_v<R, Json>) {
                      return Json(getter(static_cast<const T&>(c)));
                    } else {
                      return Json(FieldTraits<R>::Get(getter(static_cast<const T&>(c))));
                    }
                  },
                  nullptr,
                  {},
                  {},
                  [getter](const Component& c, TraceValue& out) {
                    // Numbers and bools are written as Json holds them; a Json as it is (built already).
                    if constexpr (std::is_arithmetic_v<R> || std::is_same_v<R, Json>) {
                      out.Put(getter(static_cast<const T&>(c)));
                    } else {
                      WriteField(out, getter(static_cast<const T&>(c)));
                    }
                  }});
    return *this;
  }
  /// A run-time value computed by `getter` as a Json, which `write` writes into trace lines as that Json
  /// would be written, building nothing (for a value of no field type, such as an override block).
  template <class G, class W>
  requires std::is_invocable_v<const W&, const T&, TraceValue&> TypeBuilder& Computed(std::string name,
                                                                                      std::string typeName,
                                                                                      G getter, W write) {
    Add(FieldInfo{std::move(name),
                  [typeName] { return typeName; },
                  FieldRole::Runtime,
                  [getter](const Component& c) { return Json(getter(static_cast<const T&>(c))); },
                  nullptr,
                  {},
                  {},
                  [write](const Component& c, TraceValue& out) { write(static_cast<const T&>(c), out); }});
    return *this;
  }
  /// An operation that scene bindings and scripts may call.
  template <class C, class R, class... A>
  TypeBuilder& Op(std::string name, R (C::*fn)(A...)) {
    static_assert(std::is_base_of_v<C, T>);
    OpInfo op{std::move(name), Signature<std::decay_t<A>...>(), static_cast<int>(sizeof...(A)), nullptr};
    op.call = [fn](Component& c, const Json& args) -> std::string {
      return Invoke<C, R, std::decay_t<A>...>(static_cast<T&>(c), fn, args, std::index_sequence_for<A...>{});
    };
    info_.ops_.push_back(std::move(op));
    return *this;
  }  /// The same for the method a declaration macro names (RS_OP).
  template <class Pick>
  requires std::is_invocable_v<Pick, T*> TypeBuilder& Op(std::string name, Pick pick) {
    return Op(std::move(name), pick(static_cast<T*>(nullptr)));
  }

  /// A check of scene data that the loader runs on every built instance.
  TypeBuilder& Check(std::function<void(const T&, Validation&)> check) {
    info_.checks_.push_back([check = std::move(check)](const Component& c, Validation& v) {
      check(static_cast<const T&>(c), v);
    });
    return *this;
  }
  /// A check of a whole scene file, run once per scene that holds a component of this type, with every
  /// component the file built (for relations between components, such as who lists whom); a template
  /// checked alone is not asked. It runs only when the file has no other faults.
  TypeBuilder& SceneCheck(std::function<void(const std::vector<const Component*>&, Validation&)> check) {
    info_.sceneChecks_.push_back(std::move(check));
    return *this;
  }
  /// A component of class C must be in the scene, on an active object, whenever this one is: its hooks reach
  /// C's singleton. The loader reports a scene without one; a template checked alone is not asked.
  template <class C>
  TypeBuilder& NeedsInScene(std::string why) {
    info_.needs_.push_back({&typeid(C), std::move(why), nullptr});
    return *this;
  }
  /// As above, only for the components for which `when(component)` holds.
  template <class C, class When>
  TypeBuilder& NeedsInScene(std::string why, When when) {
    info_.needs_.push_back({&typeid(C), std::move(why), [when](const Component& c) {
                              return static_cast<bool>(when(static_cast<const T&>(c)));
                            }});
    return *this;
  }
  /// The component sets its object's world position, so the loader checks that the object's parents are not
  /// scaled to (nearly) nothing: a world position under such a parent has no local value to give it.
  TypeBuilder& WritesWorldPosition() {
    info_.writesWorldPosition_ = true;
    return *this;
  }

 protected:
  TypeInfo& info_;

 private:
  template <class M, class C>
  static std::function<Json(const Component&)> Getter(M C::*member) {
    return
        [member](const Component& c) { return Json(FieldTraits<M>::Get(static_cast<const T&>(c).*member)); };
  }
  template <class M, class C>
  static std::function<void(const Component&, TraceValue&)> Writer(M C::*member) {
    return
        [member](const Component& c, TraceValue& out) { WriteField(out, static_cast<const T&>(c).*member); };
  }
  // Returns the field's index; a field declared again (by a derived type) replaces the inherited one.
  std::size_t Add(FieldInfo f) {
    for (std::size_t i = 0; i < info_.fields_.size(); ++i) {
      if (info_.fields_[i].name == f.name) {
        info_.fields_[i] = std::move(f);
        return i;
      }
    }
    info_.fields_.push_back(std::move(f));
    return info_.fields_.size() - 1;
  }
  template <class... A>
  static std::string Signature() {
    std::string s = "(";
    ((s += (s.size() > 1 ? ", " : "") + detail::OpArgName<A>()), ...);
    return s + ")";
  }
  template <class C, class R, class... A, class Fn, std::size_t... I>
  static std::string Invoke(T& self, Fn fn, const Json& args, std::index_sequence<I...>) {
    if (args.size() != sizeof...(A)) {
      return "expects " + std::to_string(sizeof...(A)) + " argument(s), got " + std::to_string(args.size());
    }
    std::tuple<A...> values;
    std::string error;
    if (!(detail::OpArg(args, I, std::get<I>(values), error) && ...)) return error;
    (static_cast<C&>(self).*fn)(std::get<I>(values)...);
    return {};
  }
};

/// Every component type the program knows, and the static events that traces can count.
class Registry {
 public:
  /// The program's one registry.
  static Registry& Instance();

  /// Registers class T under `name`, inheriting the fields, operations and checks of `Base` (registered
  /// before; `void` for none), then runs T::Declare. Registering a name twice keeps the first.
  template <class T, class Base = void>
  TypeInfo& Register(std::string name) {
    static_assert(std::is_void_v<Base> || std::is_base_of_v<Base, T>, "a base type is a base class of T");
    if (TypeInfo* existing = FindMutable(name)) return *existing;
    auto info = std::make_unique<TypeInfo>();
    info->name_ = std::move(name);
    info->cppType_ = &typeid(T);
    info->factory_ = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    info->hooks_ = HooksOf<T>();
    if constexpr (!std::is_void_v<Base>) {
      const TypeInfo* b = Find(typeid(Base));
      RS_ASSERT(b, "a base type must be registered before the types that derive from it");
      info->base_ = b;
      info->fields_ = b->fields_;
      info->ops_ = b->ops_;
      info->checks_ = b->checks_;
      info->needs_ = b->needs_;
      info->writesWorldPosition_ = b->writesWorldPosition_;
    }
    TypeBuilder<T> builder(*info);
    if constexpr (requires { T::Declare(builder); }) T::Declare(builder);
    return Add(std::move(info));
  }

  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(const std::type_info& type) const;
  /// Every type, sorted by name.
  std::vector<const TypeInfo*> Types() const;

  /// Declares a static event so that `event:NAME` can be watched (its subscriber count).
  void AddStaticEvent(std::string name, std::function<std::size_t()> count);
  /// The subscriber count of a declared static event, or -1.
  long StaticEventCount(std::string_view name) const;
  std::vector<std::string> StaticEvents() const;

 private:
  TypeInfo* FindMutable(std::string_view name);
  TypeInfo& Add(std::unique_ptr<TypeInfo> info);

  std::vector<std::unique_ptr<TypeInfo>> types_;
  std::map<std::string, TypeInfo*, std::less<>> byName_;
  std::map<std::type_index, TypeInfo*> byType_;
  std::map<std::string, std::function<std::size_t()>, std::less<>> staticEvents_;
};

namespace detail {
template <class A>
bool OpArg(const Json& args, std::size_t i, A& out, std::string& error) {
  const Json& j = args[i];
  if constexpr (std::is_same_v<A, bool>) {
    if (j.is_boolean()) return out = j.get<bool>(), true;
  } else if constexpr (std::is_integral_v<A>) {
    if (j.is_number_integer()) return out = j.get<A>(), true;
  } else if constexpr (std::is_floating_point_v<A>) {
    if (j.is_number()) return out = j.get<A>(), true;
  } else if constexpr (std::is_same_v<A, std::string>) {
    if (j.is_string()) return out = j.get<std::string>(), true;
  } else {
    static_assert(sizeof(A) == 0, "operation arguments are bool, integers, floats or strings");
  }
  error = "argument " + std::to_string(i) + " should be " + OpArgName<A>() + ", got " + j.dump();
  return false;
}
template <class A>
std::string OpArgName() {
  if constexpr (std::is_same_v<A, bool>)
    return "bool";
  else if constexpr (std::is_integral_v<A>)
    return "int";
  else if constexpr (std::is_floating_point_v<A>)
    return "float";
  else
    return "string";
}
}  // namespace detail

}  // namespace engine

// The builder that TypeBuilder::Field returns, with the constraints that chain on a field.
#include "engine/scene/field_decl.h"

// Declaring a component's fields and operations under the names of their members, so that each name is
// written once: `t.RS_FIELD(_hp).Positive().RS_RUNTIME(_curHp).RS_OP(BulletHit)`. The _AS forms give the
// name that files and watches use where the member had to be spelt otherwise (`RS_FIELD_AS(_fov, "_FOV")`).
// The member is taken from the class being declared, whose Declare has access to its private members.
#define RS_DECLARED_MEMBER(member) [](auto* self) { return &std::remove_pointer_t<decltype(self)>::member; }
#define RS_FIELD(member) Field(#member, RS_DECLARED_MEMBER(member))
#define RS_FIELD_AS(member, name) Field(name, RS_DECLARED_MEMBER(member))
#define RS_RUNTIME(member) Runtime(#member, RS_DECLARED_MEMBER(member))
#define RS_RUNTIME_AS(member, name) Runtime(name, RS_DECLARED_MEMBER(member))
#define RS_OP(method) Op(#method, RS_DECLARED_MEMBER(method))
