// A ragdoll's bodies: collected under the model, kept kinematic and swept continuously, made dynamic at
// death. The death sequence and the pushes belong to the enemy.
#include "encounters/ragdoll.h"

#include "encounters/enemy.h"
#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/registry.h"

namespace railshot {

void Ragdoll::Declare(engine::TypeBuilder<Ragdoll>& t) {
  t.RS_FIELD(_headTransform)
      .RS_FIELD(_headFixTransform)
      .RS_RUNTIME(animator)
      .RS_RUNTIME(rigidbodies)
      .RS_RUNTIME(colliders)
      .RS_RUNTIME(_physical)
      .RS_OP(MakePhysical)
      .RS_OP(FixHeadRotation)
      .Check([](const Ragdoll& r, engine::Validation& v) {
        // The enemy's death turns its own body kinematic; making the ragdoll physical would undo that if the
        // two shared an object.
        if (r.GetComponent<Enemy>() && r.GetComponent<engine::Rigidbody>()) {
          v.Error(
              r, "",
              "a ragdoll on an enemy's object would make the enemy's own body dynamic at death: put it on "
              "the model below the enemy");
        }
      });
}

void Ragdoll::Awake() { Collect(); }

void Ragdoll::Collect() {
  animator = gameObject().GetComponentInChildren<engine::Animator>(true);
  std::vector<engine::Rigidbody*> bodies;
  gameObject().GetComponentsInChildren(bodies, true);
  std::vector<engine::Collider*> found;
  gameObject().GetComponentsInChildren(found, true);
  rigidbodies.assign(bodies.begin(), bodies.end());
  colliders.assign(found.begin(), found.end());
  for (engine::Rigidbody* body : bodies) {
    body->SetKinematic(true);
    // A push of tens of units per second would carry a thin limb through a roof within one step. Joint
    // projection and constraint preprocessing, which a ragdoll is usually prepared with as well, have no
    // Bullet counterpart: its cone-twist joints are solved in the step itself.
    body->SetContinuousCollision(true);
  }
}

void Ragdoll::EnsureCollected() {
  if (rigidbodies.empty()) Collect();
}

void Ragdoll::MakePhysical() {
  EnsureCollected();
  if (_physical) return;
  _physical = true;
  if (animator) animator->SetEnabled(false);
  for (const engine::Ref<engine::Rigidbody>& body : rigidbodies) {
    if (body) body->SetKinematic(false);
  }
  for (const engine::Ref<engine::Collider>& collider : colliders) {
    if (collider) collider->SetEnabled(true);
  }
  world().trace().Event("ragdoll.physical", [&](auto& j) {
    j["ragdoll"] = engine::TracePath(transform());
    j["bodies"] = rigidbodies.size();
  });
}

engine::Transform* Ragdoll::GetBone(int id) {
  EnsureCollected();
  if (id < 0 || static_cast<std::size_t>(id) >= rigidbodies.size() || !rigidbodies[id]) return nullptr;
  return &rigidbodies[id]->transform();
}

void Ragdoll::FixHeadRotation() {
  if (!_headTransform || !_headFixTransform) return;
  _headFixTransform->SetLocalRotation(_headTransform->LocalRotation());
  _headTransform->SetLocalRotation(glm::identity<engine::Quat>());
}

void Ragdoll::AddForce1(engine::Vec3 forceDirection) {
  EnsureCollected();
  if (rigidbodies.size() < 2 || !rigidbodies[1]) return;
  rigidbodies[1]->AddForce(forceDirection, engine::ForceMode::Acceleration);
}

}  // namespace railshot
