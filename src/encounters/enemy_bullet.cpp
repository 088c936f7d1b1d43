// The enemy bullet's aim, flight, ray test and end. Hurting the character is the character's, breaking glass
// the glass's, the sparks the effects'.
#include "encounters/enemy_bullet.h"

#include "destruction/glass.h"
#include "destruction/particles.h"
#include "engine/core/world.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/registry.h"
#include "player/player.h"

namespace railshot {

namespace {
constexpr float kRange = 100;
constexpr float kRayStretch = 1.1f;
constexpr double kTrailSeconds = 3.0;
// Colliders one frame's ray may pass through (glass, walls) before it gives up on that frame.
constexpr int kMaxPassThrough = 8;
constexpr float kPastHit = 1e-3f;
}  // namespace

void EnemyBullet::Declare(engine::TypeBuilder<EnemyBullet>& t) {
  t.RS_FIELD(_speed)
      .Positive()
      .RS_FIELD(_damage)
      .Min(0)
      .RS_FIELD(_trail)
      .RS_RUNTIME(_damagePlayer)
      .RS_RUNTIME(_lastPosition)
      .RS_RUNTIME(_travelDistance);
}

void EnemyBullet::Init(bool damagePlayer) {
  _lastPosition = transform().Position();
  _damagePlayer = damagePlayer;
  if (damagePlayer) {
    if (Player* player = Player::Instance()) {
      // Aim where the character will be once the bullet has flown the distance to it.
      const engine::Vec3 target = player->Position();
      const float d = engine::Distance(target, _lastPosition);
      const float lead = d / _speed * player->Speed();
      const engine::Vec3 forward = player->Rotation() * engine::kForward;
      const engine::Vec3 aim = target + forward * lead;
      if (engine::Distance(aim, _lastPosition) > 0) transform().LookAt(aim);
    }
  } else {
    // The muzzle points at the character: a miss is turned 3-4 degrees up or down and left or right in the
    // bullet's own frame. The draws keep their order, so that a run replays the same misses.
    engine::Random& random = world().random();
    const float a = random.Range(3.0f, 4.0f);
    const int i = random.Range(0, 100);
    const float b = random.Range(3.0f, 4.0f);
    const int j = random.Range(0, 100);
    const float sx = i < 50 ? -1.0f : 1.0f;
    const float sy = j < 50 ? -1.0f : 1.0f;
    transform().SetRotation(transform().Rotation() * engine::Euler(engine::Vec3(a * sx, b * sy, 0)));
  }
}

void EnemyBullet::Update(const engine::Frame& f) {
  if (_ended) return;
  if (_travelDistance >= kRange) {
    Destroy("range");
    return;
  }
  const float step = _speed * f.dt;
  _travelDistance += step;
  transform().SetPosition(transform().Position() + transform().Forward() * step);
  if (_damagePlayer) Raycast();
}

void EnemyBullet::Raycast() {
  const engine::Vec3 position = transform().Position();
  const engine::Vec3 forward = transform().Forward();
  float remaining = engine::Distance(_lastPosition, position) * kRayStretch;
  engine::Vec3 origin = _lastPosition;
  _lastPosition = position;
  // The bullet flies on through whatever is not the character: the rest of the way is tested past each hit,
  // so that glass right in front of the character does not hide it for a frame.
  for (int pass = 0; pass < kMaxPassThrough && remaining > 0; ++pass) {
    engine::RaycastHit hit;
    if (!world().physics().Raycast(origin, forward, remaining,
                                   engine::LayerMask{engine::kDefaultRaycastLayers}, hit))
      return;
    if (hit.collider->CompareTag("Player")) {
      if (Player* player = hit.collider->gameObject().GetComponentInParent<Player>()) {
        player->BulletHit(_damage);
        if (Particles* particles = Particles::Instance())
          particles->BulletHitSparks(hit.point + hit.normal * 0.01f, hit.normal);
        Destroy("character");
        return;
      }
    } else if (Glass* glass = hit.collider->gameObject().GetComponentInParent<Glass>()) {
      glass->Destroy(forward);
    }
    origin = hit.point + forward * kPastHit;
    remaining -= hit.distance + kPastHit;
  }
}

void EnemyBullet::Destroy(const char* reason) {
  _ended = true;
  world().trace().Event("enemy.bullet.end", [&](auto& j) {
    j["bullet"] = engine::TracePath(transform());
    j["reason"] = reason;
  });
  if (_trail) {
    // The streak stays where it is and fades out on its own.
    _trail->SetParent(nullptr, true);
    world().Destroy(&_trail->gameObject(), kTrailSeconds);
  }
  world().Destroy(&gameObject());
}

}  // namespace railshot
