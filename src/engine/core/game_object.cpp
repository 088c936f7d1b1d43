// Activation of scene objects and the component list; hooks are delivered through the world.
// Removal and scene membership are the world's.
#include "engine/core/game_object.h"

#include "engine/core/world.h"

namespace engine {

// Keeps each object's effective active state in step with its own flag and its parent's, and wakes
// or sleeps its components through the world when that state flips. SetActive changes the own
// flag, then RefreshActive works down the tree, parents first, because each child reads its
// parent's cached result.
GameObject::GameObject(World& world, std::string name)
    : world_(&world), name_(std::move(name)), transform_(this), life_(std::make_shared<LifeToken>()) {}

GameObject::~GameObject() { life_->alive = false; }

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RefreshActive();
}

void GameObject::RefreshActive() {
  const Transform* parent = transform_.Parent();
  const bool now = activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_);
  // An unchanged result ends the walk: children depend only on this value and their own flags.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  if (registered_ && !removing_) {
    for (const auto& c : components_) {
      if (c->destroyed_) continue;
      if (now) {
        world_->Wake(c.get());
      } else {
        world_->Sleep(c.get());
      }
    }
  }
  for (Transform* child : transform_.Children()) child->gameObject().RefreshActive();
}

void GameObject::Relist(bool join) {
  for (const auto& c : components_) {
    if (c->destroyed_ || !c->Listed()) continue;
    join ? c->membership_->join(*c) : c->membership_->leave(*c);
  }
  for (Transform* child : transform_.Children()) child->gameObject().Relist(join);
}

Component& GameObject::AddComponent(std::unique_ptr<Component> component, const TypeInfo* type,
                                    uint8_t hooks) {
  // Taken before the move below; it stays valid because the vector holds pointers, not the
  // components themselves.
  Component& c = *component;
  c.object_ = this;
  c.type_ = type;
  c.hooks_ = hooks;
  components_.push_back(std::move(component));
  if (registered_) {
    world_->Register(&c);
    if (activeInHierarchy_) world_->Wake(&c);
  }
  return c;
}

}  // namespace engine
