// An enemy's fight and death: its set-up by its encounter, turning, the real-time shot countdown, the
// warning, hits, the death sequence into a ragdoll and the pushes. Aim, animation, weapon and ragdoll are
// companions.
#include "encounters/enemy.h"

#include <algorithm>
#include <cfloat>
#include <map>

#include "camera/player_cam.h"
#include "encounters/action.h"
#include "encounters/enemy_aim_ik.h"
#include "encounters/enemy_animator.h"
#include "encounters/enemy_bullet.h"
#include "encounters/enemy_weapon.h"
#include "encounters/ragdoll.h"
#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/figure_renderer.h"
#include "engine/scene/registry.h"
#include "engine/scene/templates.h"
#include "engine/tween/tween.h"
#include "path/enemy_path_mover.h"
#include "player/player.h"

namespace railshot {

namespace {
// Real seconds during which survivors go on turning and shooting after their encounter has ended.
constexpr double kStandDownSeconds = 1.5;
constexpr float kWarningLead = 0.5f;
// Distance from the position at Init, height included, beyond which Update kills the enemy.
constexpr float kMaxStray = 20;
// Divides the frame's game time: a frame of 0.05 s moves the facing by 0.01 of the way.
constexpr float kTurnSlowness = 5;
constexpr float kHitForce = 3000;
constexpr float kLookAtSeconds = 0.5f;

// Whether the template's root carries a component of the type named `type`.
bool RootHas(const engine::TemplateRef& ref, std::string_view type) {
  if (!ref) return true;  // unset: the Required constraint speaks
  const engine::Json& root = ref.tpl->Root();
  auto it = root.find("components");
  if (it == root.end() || !it->is_array()) return false;
  return std::any_of(it->begin(), it->end(), [&](const engine::Json& c) {
    auto t = c.find("type");
    return t != c.end() && t->is_string() && t->get<std::string>() == type;
  });
}

// The scene-data faults an enemy's set-up would meet only at its death, found at load instead.
void CheckCompanions(const Enemy& e, engine::Validation& v) {
  // The searches mirror how Init and the death sequence look things up: a companion fetched from
  // the enemy's own object must be there, the others may sit below it.
  const engine::GameObject& o = e.gameObject();
  const Ragdoll* ragdoll = o.GetComponentInChildrenOnceActive<Ragdoll>();
  if (!ragdoll) {
    v.Error(e, "", "needs a Ragdoll on it or below it to fall at death");
  } else {
    std::vector<engine::Rigidbody*> bodies;
    ragdoll->gameObject().GetComponentsInChildren(bodies, true);
    if (bodies.empty()) v.Error(e, "", "its Ragdoll has no rigid body below it to push at death");
  }
  if (!o.GetComponent<EnemyAnimator>()) v.Error(e, "", "needs an EnemyAnimator on its own object");
  if (!o.GetComponent<engine::Rigidbody>())
    v.Error(e, "", "needs a rigid body on its own object (made kinematic at death)");
  if (!o.GetComponent<engine::Collider>())
    v.Error(e, "", "needs a collider on its own object (switched off at death)");
  if (!o.GetComponentInChildrenOnceActive<EnemyAimIK>())
    v.Error(e, "", "needs an EnemyAimIK on it or below it");
  if (!o.GetComponentInChildrenOnceActive<engine::FigureRenderer>())
    v.Error(e, "", "needs a FigureRenderer on it or below it to take the dead material");
  // Init takes the EnemyWeapon from the root of the instantiated weapon, so one deeper in the
  // template would not be found.
  if (!RootHas(e.WeaponTemplate(), "EnemyWeapon"))
    v.Error(e, "_weaponTemplate", "the template's root has no EnemyWeapon to mount");
}

// Every enemy of a scene belongs to exactly one encounter: Init is its only set-up.
void CheckEncounters(const std::vector<const engine::Component*>& components, engine::Validation& v) {
  // Inverts the encounters' lists, from enemy to the encounters naming it, so that both none and
  // several can be detected below.
  std::map<const Enemy*, std::vector<const Actions::Action*>> listed;
  std::vector<const Enemy*> enemies;
  for (const engine::Component* c : components) {
    if (const auto* e = dynamic_cast<const Enemy*>(c)) enemies.push_back(e);
    if (const auto* a = dynamic_cast<const Actions::Action*>(c)) {
      for (const engine::Ref<Enemy>& e : a->Enemies()) {
        // An empty slot is not this check's concern.
        if (!e) continue;
        auto& by = listed[e.Get()];
        if (std::find(by.begin(), by.end(), a) == by.end()) by.push_back(a);
      }
    }
  }
  for (const Enemy* e : enemies) {
    auto it = listed.find(e);
    if (it == listed.end()) {
      v.Error(*e, "", "is listed in no encounter's enemies: nothing would set it up");
    } else if (it->second.size() > 1) {
      std::string names;
      for (const Actions::Action* a : it->second)
        names += (names.empty() ? "" : ", ") + a->transform().Path();
      v.Error(*e, "", "is listed in the enemies of several encounters (" + names + "): it belongs to one");
    }
  }
}
}  // namespace

void Enemy::Declare(engine::TypeBuilder<Enemy>& t) {
  t.RS_FIELD(_weaponPoint)
      .Required("the weapon is mounted there")
      .RS_FIELD(_warning)
      .RS_FIELD(_deadMaterial)
      .RS_FIELD(_weaponTemplate)
      .Required("the enemy mounts and fires it")
      .RS_FIELD(_shootCooldownMin)
      .Min(0)
      .RS_FIELD(_shootCooldownMax)
      .Min(0)
      .RS_FIELD(_rotateBodyToPlayer)
      .RS_FIELD(_hp)
      .RS_FIELD(_dieMultipleForce)
      .RS_RUNTIME(_ragdoll)
      .RS_RUNTIME(_weapon)
      .RS_RUNTIME(_aimIK)
      .RS_RUNTIME(_action)
      .RS_RUNTIME(_pathMover)
      .RS_RUNTIME(_animator)
      .RS_RUNTIME(_hitObject)
      .RS_RUNTIME(shootState)
      .RS_RUNTIME(_curHp)
      .RS_RUNTIME(_curShootCooldown)
      .RS_RUNTIME(_activeShoot)
      .RS_RUNTIME(_showWarning)
      .RS_RUNTIME(_startPosition)
      .RS_OP(StartAction)
      .RS_OP(EndAction)
      .RS_OP(Shoot)
      .RS_OP(LookAtPlayer)
      .Check(CheckCompanions)
      .Check([](const Enemy& e, engine::Validation& v) {
        // Equal limits are allowed and give a fixed cooldown: 2 and 2 mean a shot every 2 real
        // seconds after the first.
        if (e._shootCooldownMax < e._shootCooldownMin)
          v.Error(e, "_shootCooldownMax", "is below _shootCooldownMin");
      })
      .SceneCheck(CheckEncounters);
}

void Enemy::TraceEnemy(const char* event) {
  world().trace().Event(event, [&](auto& j) { j["enemy"] = engine::TracePath(transform()); });
}

// Called by the encounter's Start, ahead of StartAction. The companions found here may be null and
// are tested at each use. The weapon is mounted before the animator is set up, because the
// animator takes its override controller from the weapon.
void Enemy::Init(Actions::Action* action) {
  _action = action;
  _ragdoll = gameObject().GetComponentInChildren<Ragdoll>(true);
  _pathMover = GetComponent<EnemyPathMover>();
  _animator = GetComponent<EnemyAnimator>();
  // Gives the death push a target even when no SetHitObject call names the part that was hit.
  if (_ragdoll) _hitObject = _ragdoll->GetBone(0);

  if (_weaponTemplate && _weaponPoint) {
    engine::GameObject* weapon = world().Instantiate(*_weaponTemplate.tpl, _weaponPoint->Position(),
                                                     _weaponPoint->Rotation(), _weaponPoint.Get());
    if (weapon) {
      _weapon = weapon->GetComponent<EnemyWeapon>();
      // The weapon keeps its authored size on a scaled skeleton (the scale is taken as uniform).
      const float s = _weaponPoint->LossyScale().x;
      // Under a weapon point scaled by 2, a weapon authored at 1 gets a local scale of 0.5, which
      // comes out as 1 in the world. A scale of 0 is skipped, as it cannot be divided by.
      if (s != 0) weapon->transform().SetLocalScale(weapon->transform().LocalScale() / s);
    }
  }
  if (_animator) {
    _animator->Init();
    if (_weapon) _animator->SetOverrideController(_weapon->OverrideController());
  }
  _aimIK = gameObject().GetComponentInChildren<EnemyAimIK>(true);
  if (_aimIK) _aimIK->Init(this);
  _curHp = _hp;
  // The first shot has its own spread, so enemies starting together do not fire together: with a
  // minimum of 2 it falls 3 to 5 real seconds after the start. The countdown stands still until
  // StartAction, as Update returns early before that.
  _curShootCooldown = world().random().Range(1.0f, 3.0f) + _shootCooldownMin;
  _startPosition = transform().Position();
  if (_pathMover) Subscribe<&Enemy::OnEndPath>(*_pathMover, _pathMover->OnEndPathAction);
}

void Enemy::StartAction() {
  // An enemy that died before its encounter (an explosion of an earlier one) takes no part in it.
  if (Dead()) return;
  // Opens Update, which does nothing while this is false; standing down and dying close it again.
  _activeShoot = true;
  TraceEnemy("enemy.start");
  if (_aimIK) _aimIK->StartAction();
  if (_animator) _animator->StartAction();
  if (_pathMover && _pathMover->MoveOnStartAction()) _pathMover->StartMove();
}

void Enemy::Update(const engine::Frame& f) {
  if (!_activeShoot) return;
  if (_rotateBodyToPlayer) {
    if (Player* player = Player::Instance()) {
      const engine::Vec3 me = transform().Position();
      const engine::Vec3 p = player->Position();
      // Not normalised: the farther the character, the faster the turn; and on game time, so slow motion
      // slows it. The height is left out, so the enemy stays upright.
      const engine::Vec3 d(p.x - me.x, 0, p.z - me.z);
      const engine::Vec3 forward = transform().Forward();
      const float t = engine::Clamp01(f.dt / kTurnSlowness);
      // Facing (0,0,1) with the character 10 away along x and t = 0.01, next is (0.1, 0, 0.99), a
      // turn of about 6 degrees; at a distance of 1 it is (0.01, 0, 0.99), about 0.6 degrees.
      engine::Vec3 next = forward + (d - forward) * t;
      next.y = 0;
      // When the facing and the offset cancel out there is no direction left to look in, so the
      // rotation stays.
      if (engine::Length(next) > 1e-6f) transform().SetRotation(engine::LookRotation(next, engine::kUp));
    }
  }
  // Real time, so slow motion does not delay the shots although it slows the turning above.
  _curShootCooldown -= f.realDt;
  // From 0.52 a frame of 0.03 s leaves 0.49, below the lead of 0.5, and the warning shows. Nothing
  // in this method lowers the flag, so later countdowns do not repeat it.
  if (!_showWarning && _curShootCooldown < kWarningLead) {
    _showWarning = true;
    if (_warning) _warning->SetActive(true);
    TraceEnemy("enemy.warning");
  }
  if (_curShootCooldown <= 0) {
    // Replaced, not added to: time overshot in a long frame is dropped, and there is at most one
    // shot a frame.
    _curShootCooldown = world().random().Range(_shootCooldownMin, _shootCooldownMax);
    Shoot();
  }
  // The flag is tested again because the shot above may have changed it. Dying through Hit, with
  // damage beyond ordinary health, lets the encounter count the death, so a strayed enemy cannot
  // keep it from ending early.
  if (_activeShoot && engine::Distance(transform().Position(), _startPosition) > kMaxStray)
    Hit(FLT_MAX, engine::Vec3(0, -1, 0));
}

void Enemy::Shoot() {
  // Ask once per shot: a yes charges the countdown that all enemies of the encounter share. The
  // weapon fires either way; the answer only decides whether the bullet may hurt.
  const bool damagePlayer = _action && _action->CanDamagePlayer();
  EnemyBullet* bullet = _weapon ? _weapon->ShootToPlayer(damagePlayer) : nullptr;
  world().trace().Event("enemy.shoot", [&](auto& j) {
    j["enemy"] = engine::TracePath(transform());
    j["damaging"] = damagePlayer;
    j["bullet"] = engine::TracePath(bullet ? &bullet->transform() : nullptr);
  });
  if (_animator) _animator->Shoot();
}

// Called for the survivors when the encounter ends; the standing down itself comes later, in the
// routine.
void Enemy::EndAction() { StartRoutine(EndActionDelay()); }

engine::Routine Enemy::EndActionDelay() {
  co_await engine::WaitRealSeconds(kStandDownSeconds);
  // A death meanwhile has already stopped the aim and the animation.
  if (Dead()) co_return;
  _activeShoot = false;
  TraceEnemy("enemy.standDown");
  if (_aimIK) _aimIK->EndAction();
  if (_animator) _animator->EndAction();
}

// Call before Hit, which is not told the part. The push at death reads it only after the frame's
// end, so the last part set within that frame receives it.
void Enemy::SetHitObject(engine::Transform* hitObject) { _hitObject = hitObject; }

void Enemy::Hit(float damage, engine::Vec3 direction) {
  // A body already down still reacts to bullets, but loses no health and cannot die a second time.
  if (Dead()) {
    AddHitForce(direction);
    return;
  }
  _curHp -= damage;
  world().trace().Event("enemy.hit", [&](auto& j) {
    j["enemy"] = engine::TracePath(transform());
    j["damage"] = engine::FloatJson(damage);
    j["hp"] = engine::FloatJson(_curHp);
  });
  // Exactly 0 is dead as well: 30 health and a hit of 30 start the death sequence.
  if (_curHp <= 0) StartRoutine(DieRagdollFix(direction));
}

engine::Routine Enemy::DieRagdollFix(engine::Vec3 direction) {
  // State and flag change before the encounter is told, so whatever OnEnemyDie sets off,
  // OnKillEnemy's listeners included, already finds this enemy dying.
  shootState = ShootState::die;
  _activeShoot = false;
  world().trace().Event("enemy.die", [&](auto& j) {
    j["enemy"] = engine::TracePath(transform());
    j["action"] = engine::TracePath(_action ? &_action->transform() : nullptr);
  });
  if (_action) _action->OnEnemyDie(this);
  // From here on the pose must come from the ragdoll alone: a running animator would overwrite the
  // bones, and the enemy's own body and collider would get in the way of the bones' bodies.
  if (_animator) _animator->AnimatorSetActive(false);
  if (_warning) _warning->SetActive(false);
  if (auto* body = GetComponent<engine::Rigidbody>()) body->SetKinematic(true);
  if (auto* collider = GetComponent<engine::Collider>()) collider->SetEnabled(false);
  if (_deadMaterial) {
    if (auto* figure = gameObject().GetComponentInChildren<engine::FigureRenderer>(true))
      figure->SetMaterial(_deadMaterial);
  }
  if (_pathMover) _pathMover->StopMove();
  // The bones turn dynamic only after this frame has been drawn with its last animated pose.
  co_await engine::EndOfFrame();
  // The order matters: the aim must let go of the bones before physics takes them, and the push
  // comes last because a body that is not yet dynamic would not respond to it.
  if (_aimIK) _aimIK->SetEnabled(false);
  if (_ragdoll) _ragdoll->MakePhysical();
  AddHitForce(direction);
}

void Enemy::AddHitForce(engine::Vec3 direction) {
  if (!_hitObject) return;
  // Searched upwards, since the part that was hit may have no rigid body of its own.
  engine::Rigidbody* body = _hitObject->gameObject().GetComponentInParent<engine::Rigidbody>();
  if (!body) return;
  const engine::Vec2 m = _dieMultipleForce;
  // The multiplier's x serves both horizontal axes, its y the height. With (1, 0.5), a direction
  // of (0,0,1) gives (0,0,3000) and (0,-1,0) gives (0,-1500,0); a zero direction pushes nothing.
  const engine::Vec3 force(direction.x * m.x * kHitForce, direction.y * m.y * kHitForce,
                           direction.z * m.x * kHitForce);
  // As an acceleration the push ignores mass, so light and heavy bones respond alike.
  body->AddForce(force, engine::ForceMode::Acceleration);
}

void Enemy::OnEndPath() {
  // The path's end may still be announced for an enemy that has died; its pose must be left alone.
  if (Dead()) return;
  // `current` stands for keeping whatever animation is playing.
  if (_animator && _animator->OnEndPathAnim() != EnemyAnimator::EnemyAnimation::current)
    _animator->PlayAnimation(_animator->OnEndPathAnim());
  if (_pathMover && _pathMover->LookAtPlayerOnEndPath()) LookAtPlayer();
}

void Enemy::LookAtPlayer() {
  PlayerCam* cam = PlayerCam::Instance();
  if (!cam) return;
  const engine::Vec3 me = transform().Position();
  const engine::Vec3 c = cam->Position();
  // Aims at the camera, not at the character's position, and leaves out the height so the enemy
  // stays upright.
  const engine::Vec3 d(c.x - me.x, 0, c.z - me.z);
  // Straight above or below the camera there is no horizontal direction to turn to.
  if (engine::Length(d) < 1e-6f) return;
  // Half a second of game time: at a time scale of 0.2 the turn takes 2.5 real seconds.
  StartRoutine(engine::RotateTo(world().time(), &transform(), engine::LookRotation(d, engine::kUp),
                                kLookAtSeconds, engine::TimeBase::Game));
}

engine::Vec3 Enemy::ChestPosition() const {
  // An explicit stack walks the whole hierarchy on every call, so the cost grows with the
  // skeleton. The cast only lets the stack hold the transforms; they are read, not changed.
  std::vector<engine::Transform*> stack{const_cast<engine::Transform*>(&transform())};
  while (!stack.empty()) {
    engine::Transform* t = stack.back();
    stack.pop_back();
    if (t->gameObject().Name() == "Chest") return t->Position();
    // The last child pushed is visited first, so of two objects named "Chest" the one in the later
    // branch wins.
    for (engine::Transform* c : t->Children()) stack.push_back(c);
  }
  // Without such an object the enemy's own position stands in, so the caller gets a usable point
  // either way.
  return transform().Position();
}

}  // namespace railshot
