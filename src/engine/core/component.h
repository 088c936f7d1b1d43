// The base of every component: its owner, enabled flag, hooks and frame routines.
// When each hook runs is fixed by the world's frame order; the registry describes the fields.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/subscriptions.h"
#include "engine/core/time.h"

namespace engine {

class DebugDraw;
class GameObject;
class Transform;
class TypeInfo;
class World;

/// Which optional per-frame hooks a component class overrides; only those sit in the world's lists.
enum HookBits : uint8_t { kHookUpdate = 1, kHookLateUpdate = 2, kHookGizmos = 4, kHookAnimate = 8 };

/// An engine list that follows the components of a class in and out of the scene's active set (the
/// renderer's cameras and renderers, the canvases). `join` runs just before OnEnable and `leave` just after
/// OnDisable; moving an object to another parent leaves and joins again, so that lists kept in hierarchy
/// order stay in order.
struct ListMembership {
  void (*join)(Component&);
  void (*leave)(Component&);
};

/// Behaviour attached to one scene object.
class Component {
 public:
  Component();
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *object_; }
  Transform& transform() const;
  World& world() const;
  const std::shared_ptr<LifeToken>& Life() const { return life_; }
  /// The declared type (null for a class that was never registered).
  const TypeInfo* Type() const { return type_; }

  bool Enabled() const { return enabled_; }
  /// Sets the own flag; OnEnable/OnDisable run when that changes whether the component takes part.
  void SetEnabled(bool enabled);
  /// True when enabled and its object is active in the scene.
  bool IsActiveAndEnabled() const;

  /// Starts a frame routine owned by this component; it runs at once up to its first wait.
  RoutineHandle StartRoutine(Routine routine);
  /// Drops a routine at its current wait.
  void StopRoutine(RoutineHandle handle);
  /// Drops every routine of this component.
  void StopAllRoutines();

  /// Subscribes `Method` of this component to an event that outlives it (a static event) until the
  /// component is destroyed: the world unsubscribes it right after OnDestroy.
  template <auto Method, class... Args>
  void Subscribe(Event<Args...>& event) {
    subscriptions_.Add<Method>(event, Listener<Method>());
  }
  /// The same for an event of `source` (another component, or this one); skipped at the end if it is gone.
  template <auto Method, class... Args>
  void Subscribe(const Component& source, Event<Args...>& event) {
    subscriptions_.Add<Method>(event, Listener<Method>(), source.Life());
  }

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  /// Once, when created: the object exists with its whole subtree and is active.
  virtual void Awake() {}
  /// Once a scene load has built all of its objects, for every component it made, active or not: a
  /// component that wakes later in play (a screen that opens) may take its room here.
  virtual void OnSceneLoaded() {}
  /// When enabled: the component starts taking part (own flag or object activation).
  virtual void OnEnable() {}
  /// When disabled: the component stops taking part.
  virtual void OnDisable() {}
  /// Once, before its first Update: early in the first frame in which it is active and enabled.
  virtual void Start() {}
  /// Every frame while active and enabled, after input.
  virtual void Update(const Frame&) {}
  /// In the animation step, for animators: advance on the frame's time and write the pose.
  virtual void Animate(const Frame&) {}
  /// Every frame after animation, while active and enabled.
  virtual void LateUpdate(const Frame&) {}
  /// Once, when destroyed: the component or its object is removed (also at scene unload).
  virtual void OnDestroy() {}
  /// Adds the component's editor overlay (lines, spheres) to the debug drawing; called when it is drawn.
  virtual void DrawGizmos(DebugDraw&) const {}

  /// True while the component sits in its class's engine list (see ListMembership).
  bool Listed() const { return membership_ && enableDelivered_; }

 protected:
  /// Puts the components of a class in an engine list; set once, in the constructor.
  void SetListMembership(const ListMembership* membership) { membership_ = membership; }

 private:
  friend class GameObject;
  friend class World;
  friend class Scheduler;
  friend class ComponentList;
  friend struct LoaderAccess;

  // The one place where the component starts or stops taking part: the flag, the engine list, the hook.
  void DeliverEnable();
  void DeliverDisable();

  template <class M>
  struct MemberOf;
  template <class R, class C, class... A>
  struct MemberOf<R (C::*)(A...)> {
    using Type = C;
  };
  template <auto Method>
  auto* Listener() {
    using T = typename MemberOf<decltype(Method)>::Type;
    static_assert(std::is_base_of_v<Component, T>, "a handler is a method of the subscribing component");
    return static_cast<T*>(this);
  }

  GameObject* object_ = nullptr;
  const TypeInfo* type_ = nullptr;
  std::shared_ptr<LifeToken> life_;
  uint8_t hooks_ = 0;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool destroyed_ = false;
  bool enableDelivered_ = false;    // OnEnable ran and OnDisable has not
  uint32_t listSlot_ = UINT32_MAX;  // where its engine list keeps it
  const ListMembership* membership_ = nullptr;
  uint32_t newestRoutine_ = UINT32_MAX;  // the scheduler's slot of its newest routine: the head of a list
  Subscriptions subscriptions_;
};

/// The hooks that class T overrides, found from the types of its member function pointers.
template <class T>
constexpr uint8_t HooksOf() {
  uint8_t h = 0;
  if (!std::is_same_v<decltype(&T::Update), void (Component::*)(const Frame&)>) h |= kHookUpdate;
  if (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)(const Frame&)>) h |= kHookLateUpdate;
  if (!std::is_same_v<decltype(&T::DrawGizmos), void (Component::*)(DebugDraw&) const>) h |= kHookGizmos;
  if (!std::is_same_v<decltype(&T::Animate), void (Component::*)(const Frame&)>) h |= kHookAnimate;
  return h;
}

/// Where the registered description of a C++ class is found: the field registry installs itself here, so
/// the core never depends on it.
using TypeLookup = const TypeInfo* (*)(const std::type_info& type);
void SetTypeLookup(TypeLookup lookup);
/// The registered description of a C++ class, or null (also before any registry exists).
const TypeInfo* FindTypeInfo(const std::type_info& type);

}  // namespace engine
