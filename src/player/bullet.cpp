// One ray per frame over exactly the stretch flown, so a fast bullet cannot pass through a thin collider;
// after glass the rest of that stretch goes untested. Ending is idempotent: a bullet ends once, stays where
// it is and is removed 2 s of game time later, its trail left behind to fade where it was.
#include "player/bullet.h"

#include <typeinfo>

#include "destruction/damagable.h"
#include "destruction/destroyable.h"
#include "destruction/explosion.h"
#include "destruction/glass.h"
#include "destruction/particles.h"
#include "encounters/enemy.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/registry.h"

namespace railshot {

void Bullet::Declare(engine::TypeBuilder<Bullet>& t) {
  // The speed must be positive because MoveAnim ends a flight by distance, not by time: at speed 0
  // the travelled distance would never grow and a bullet that hit nothing would stay in its loop.
  t.RS_FIELD(_checkLayers)
      .RS_FIELD(speed)
      .Positive()
      .RS_FIELD(damage)
      .RS_FIELD(_blastWaveRadius)
      .RS_FIELD(_trail)
      .RS_RUNTIME(lastPosition)
      .RS_RUNTIME(_destroyed)
      .RS_RUNTIME(_travelDist);
}

void Bullet::Init(engine::Vec3 endPos, engine::Vec3 muzzleForward) {
  // A direction equal to kZero means there is nothing to aim along, so the muzzle's forward is
  // tried next and the world's forward last.
  engine::Vec3 direction = engine::Normalize(endPos - transform().Position());
  if (direction == engine::kZero) direction = engine::Normalize(muzzleForward);
  if (direction == engine::kZero) direction = engine::kForward;
  // The start of the first test stretch and the facing must both be set before the routine starts,
  // since Raycast measures from lastPosition and shoots along the transform's forward. Left at its
  // default, lastPosition would make the first ray start at the world origin.
  lastPosition = transform().Position();
  transform().SetForward(direction);
  StartRoutine(MoveAnim(direction));
}

engine::Routine Bullet::MoveAnim(engine::Vec3 direction) {
  // The range is tested before a step, so the last step may overshoot it. At speed 300 and 0.02 s
  // frames a step is 6 units: after 16 steps the bullet is at 96, and the 17th takes it to 102.
  while (_travelDist < kRange && !_destroyed) {
    const float step = speed * world().time().Delta();
    transform().SetPosition(transform().Position() + direction * step);
    _travelDist += step;
    Raycast();
    co_await engine::NextFrame();
  }
  // After a hit this call changes nothing, because Destroy returns early, so the "range" reason is
  // recorded only for bullets that no hit has ended.
  Destroy(transform().Position(), "range");
}

void Bullet::Raycast() {
  const engine::Vec3 position = transform().Position();
  const float length = engine::Distance(lastPosition, position);
  engine::RaycastHit hit;
  // A frame without movement, such as one with a zero time step, has no stretch to test and no ray
  // is cast.
  if (length > 0 &&
      world().physics().Raycast(lastPosition, transform().Forward(), length, _checkLayers, hit)) {
    const engine::Vec3 forward = transform().Forward();
    engine::GameObject& struck = hit.collider->gameObject();
    auto report = [&](const char* what, const engine::Transform& object) {
      world().trace().Event("bullet.hit", [&](auto& j) {
        j["bullet"] = engine::TracePath(transform());
        j["what"] = what;
        j["object"] = engine::TracePath(object);
        j["point"] = hit.point;
      });
    };
    if (IDamagable* d = struck.GetComponentInParent<IDamagable>()) {
      // The comparison is with the exact dynamic type, so a class derived from Enemy would be
      // reported as "damageable" and get the ordinary impact effect.
      const bool person = typeid(*d) == typeid(Enemy);
      report(person ? "enemy" : "damageable", d->SceneObject().transform());
      // The struck part is handed over before the damage, so it is already known while Hit runs.
      d->SetHitObject(&struck.transform());
      d->Hit(damage, forward);
      if (Particles* p = Particles::Instance()) {
        if (person) {
          p->HumanHit(hit.point, hit.normal);
        } else {
          p->BulletHit(hit.point, hit.normal);
        }
      }
      Destroy(hit.point, "hit");
    } else {
      bool stop = true;
      Destroyable* breakable = struck.GetComponentInParent<Destroyable>();
      Glass* glass = struck.GetComponentInParent<Glass>();
      // Finding a Glass rules out the push, even when the struck object has a rigid body.
      engine::Rigidbody* body = glass ? nullptr : struck.GetComponent<engine::Rigidbody>();
      if (glass) {
        report("glass", glass->transform());
      } else if (breakable) {
        report("breakable", breakable->transform());
      } else if (body) {
        report("body", struck.transform());
      } else {
        report("other", struck.transform());
      }
      if (breakable) {
        breakable->Destroy(hit.point);
        // A Destroyable of the Glass material lets the bullet fly on and other materials stop it,
        // unless a Glass component is found too, which clears the stop below.
        stop = breakable->MaterialType() != Destroyable::Material::Glass;
      }
      if (glass) {
        glass->Destroy(forward);
        stop = false;
      } else if (body) {
        // A kinematic body does not respond to forces, so it is released before the push.
        body->SetKinematic(false);
        body->AddForce(forward * kPushForce, engine::ForceMode::Force);
      }
      if (Particles* p = Particles::Instance()) p->BulletHit(hit.point, hit.normal);
      if (stop) Destroy(hit.point, "hit");
    }
  }
  // This runs after hits and misses alike, so the next frame's stretch starts where this one
  // ended.
  lastPosition = position;
}

void Bullet::Destroy(engine::Vec3 point, const char* reason) {
  if (_destroyed) return;
  _destroyed = true;
  world().trace().Event("bullet.end", [&](auto& j) {
    j["bullet"] = engine::TracePath(transform());
    j["reason"] = reason;
    j["point"] = point;
  });
  if (engine::Transform* trail = _trail.Get()) {
    // Once detached, the trail no longer goes with the bullet's object, so it needs a removal of
    // its own.
    trail->SetParent(nullptr, true);
    world().Destroy(&trail->gameObject(), kRemoveDelay);
  }
  world().Destroy(&gameObject(), kRemoveDelay);
  // The blast follows any ending, at range as well as on a hit, and is centred on the given point,
  // which on a hit lies behind the position already reached. A radius of 0 turns it off.
  if (_blastWaveRadius > 0) {
    const std::vector<Enemy*> enemies = Explosion::HitEnemies(world(), point, _blastWaveRadius);
    world().trace().Event("bullet.blast", [&](auto& j) {
      j["point"] = point;
      j["radius"] = engine::FloatJson(_blastWaveRadius);
      j["enemies"] =
          engine::TraceList(enemies, [](const Enemy* e) { return engine::TracePath(e->transform()); });
    });
  }
}

}  // namespace railshot
