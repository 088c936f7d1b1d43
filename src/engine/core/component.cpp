// Component bookkeeping: enabling, routine ownership and access to the owner.
// The hooks' timing is the world's frame order.
#include "engine/core/component.h"

#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace engine {

namespace {
// One lookup serves the whole program: a later SetTypeLookup replaces it, and passing null makes
// FindTypeInfo return null again.
TypeLookup typeLookup = nullptr;
}  // namespace

void SetTypeLookup(TypeLookup lookup) { typeLookup = lookup; }

const TypeInfo* FindTypeInfo(const std::type_info& type) { return typeLookup ? typeLookup(type) : nullptr; }

Component::Component() : life_(std::make_shared<LifeToken>()) {}

// Holders of the shared token can outlast the component; the cleared flag tells them it is gone.
Component::~Component() { life_->alive = false; }

Transform& Component::transform() const { return object_->transform(); }

World& Component::world() const { return object_->world(); }

bool Component::IsActiveAndEnabled() const {
  // Does not consult enableDelivered_, so this can already be true before OnEnable has run.
  return enabled_ && !destroyed_ && object_ && object_->ActiveInHierarchy() && awoken_;
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // In these states only the flag changes and no hook runs.
  if (!object_ || !object_->registered_ || !awoken_ || destroyed_ || !object_->ActiveInHierarchy()) return;
  if (enabled && !enableDelivered_) {
    DeliverEnable();
  } else if (!enabled && enableDelivered_) {
    DeliverDisable();
  }
}

void Component::DeliverEnable() {
  // Set before the hook, so an OnEnable that calls SetEnabled(false) gets its OnDisable at once,
  // nested inside.
  enableDelivered_ = true;
  if (membership_) membership_->join(*this);
  OnEnable();
}

void Component::DeliverDisable() {
  // Cleared first, so Listed() is already false during leave and OnDisable.
  enableDelivered_ = false;
  if (membership_) membership_->leave(*this);
  OnDisable();
}

RoutineHandle Component::StartRoutine(Routine routine) {
  RS_ASSERT(object_ && object_->registered_, "routines run on components of objects in the world");
  // Passing this records the owner by which StopAllRoutines later finds the routine.
  return world().routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) { world().routines().Stop(handle); }

void Component::StopAllRoutines() { world().routines().StopAll(this); }

}  // namespace engine
