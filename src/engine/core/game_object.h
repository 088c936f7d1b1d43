// A scene object: name, active flag, tag, layer, transform and an ordered list of components.
// The world creates, registers and removes objects; hooks are dispatched from here on activation.
#pragma once

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"

namespace engine {

class World;

/// One node of a scene: carries a transform and components.
class GameObject {
 public:
  GameObject(World& world, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  World& world() const { return *world_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  const std::shared_ptr<LifeToken>& Life() const { return life_; }
  /// False once the object has been removed.
  bool Alive() const { return life_->alive; }

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int Layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }

  /// The object's own flag.
  bool ActiveSelf() const { return activeSelf_; }
  /// True when the object and every ancestor are active.
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  /// Sets the own flag; components are enabled or disabled (and created, the first time) as needed.
  void SetActive(bool active);

  /// Every component, in order.
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
  /// The first component of class T (or derived from it) on this object.
  template <class T>
  T* GetComponent() const;
  /// Every component of class T on this object, appended to `out`.
  template <class T>
  void GetComponents(std::vector<T*>& out) const;
  /// The first T on this object or its descendants (depth first, parents before children).
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  /// What GetComponentInChildren will find once this object is active: the first T on it or below it,
  /// skipping objects whose own flag is off. Load-time checks ask this of objects that may start inactive.
  template <class T>
  T* GetComponentInChildrenOnceActive() const;
  /// Every T on this object and its descendants, in hierarchy order.
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  /// Calls `f` with every T that GetComponents would list, in its order, without a list: `f` must not add
  /// or remove components of this object.
  template <class T, class F>
  void ForEach(F&& f) const;
  /// Calls `f` with every T that GetComponentsInChildren would list, in its order, without a list: `f` must
  /// not add, remove or move objects or components.
  template <class T, class F>
  void ForEachInChildren(F&& f, bool includeInactive = false) const;
  /// The first T on this object or its nearest ancestor that has one.
  template <class T>
  T* GetComponentInParent() const;

  /// Adds a component built in code; in a live scene it gets its hooks as a loaded one would.
  template <class T, class... Args>
  T& AddComponent(Args&&... args);
  /// Adds an already built component (the loader's path).
  Component& AddComponent(std::unique_ptr<Component> component, const class TypeInfo* type, uint8_t hooks);

  /// The scene this object belongs to; persistent objects survive scene loads.
  int Scene() const { return scene_; }
  bool Persistent() const { return persistent_; }

 private:
  friend class World;
  friend class Transform;
  friend class Component;
  friend struct LoaderAccess;

  void RefreshActive();
  // Takes the listed components of this subtree out of their engine lists, or puts them back.
  void Relist(bool join);
  template <class T>
  static void Collect(const GameObject& o, std::vector<T*>& out, bool includeInactive);

  World* world_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool registered_ = false;
  bool persistent_ = false;
  bool removing_ = false;
  int scene_ = 0;
  std::size_t storageIndex_ = 0;
  Transform transform_;
  std::shared_ptr<LifeToken> life_;
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* GameObject::GetComponent() const {
  for (const auto& c : components_) {
    if (c->destroyed_) continue;
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  }
  return nullptr;
}

template <class T>
void GameObject::GetComponents(std::vector<T*>& out) const {
  for (const auto& c : components_) {
    if (c->destroyed_) continue;
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
}

template <class T, class F>
void GameObject::ForEach(F&& f) const {
  for (const auto& c : components_) {
    if (c->destroyed_) continue;
    if (auto* t = dynamic_cast<T*>(c.get())) f(t);
  }
}

template <class T, class F>
void GameObject::ForEachInChildren(F&& f, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return;
  ForEach<T>(f);
  for (const Transform* child : transform_.Children())
    child->gameObject().ForEachInChildren<T>(f, includeInactive);
}

template <class T>
void GameObject::Collect(const GameObject& o, std::vector<T*>& out, bool includeInactive) {
  if (!includeInactive && !o.activeInHierarchy_) return;
  o.GetComponents(out);
  for (const Transform* child : o.transform_.Children()) Collect(child->gameObject(), out, includeInactive);
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (const Transform* child : transform_.Children()) {
    if (T* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
  }
  return nullptr;
}

template <class T>
T* GameObject::GetComponentInChildrenOnceActive() const {
  if (T* t = GetComponent<T>()) return t;
  for (const Transform* child : transform_.Children()) {
    if (!child->gameObject().activeSelf_) continue;
    if (T* t = child->gameObject().GetComponentInChildrenOnceActive<T>()) return t;
  }
  return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  Collect(*this, out, includeInactive);
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->Parent()) {
    if (T* c = t->gameObject().GetComponent<T>()) return c;
  }
  return nullptr;
}

template <class T, class... Args>
T& GameObject::AddComponent(Args&&... args) {
  auto owned = std::make_unique<T>(std::forward<Args>(args)...);
  T& ref = *owned;
  AddComponent(std::move(owned), FindTypeInfo(typeid(T)), HooksOf<T>());
  return ref;
}

template <class T>
T* Component::GetComponent() const {
  return object_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return object_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
  return object_->GetComponentInParent<T>();
}

}  // namespace engine
