// Enemies in their encounter: what kills and what only pushes, the warning and the real-time shot countdown,
// the shared right to hurt, the 20-unit rule, the upright turn, standing down, the aim fade, weapons with and
// without a second-hand grip, the end of an enemy's own path, and an enemy already dead when its encounter
// starts.
#include "encounters/enemy.h"

#include <gtest/gtest.h>

#include <functional>

#include "camera/player_cam.h"
#include "encounters/enemy_aim_ik.h"
#include "encounters/enemy_scene.h"
#include "encounters/enemy_weapon.h"
#include "encounters/ragdoll.h"
#include "engine/ik/aim_ik.h"
#include "engine/ik/limb_ik.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/figure_renderer.h"
#include "path/enemy_path_mover.h"
#include "support/expect_near.h"
#include "support/probe.h"

namespace {

using railshot::Enemy;

constexpr const char* kArm = "Model/Pelvis/Spine/Chest/RightUpperArm/RightLowerArm";
constexpr const char* kLeg = "Model/Pelvis/LeftUpperLeg";

engine::Transform& Part(Enemy& e, const char* path) { return *e.transform().Find(path); }
engine::Rigidbody& BodyOf(Enemy& e, const char* path) {
  return *Part(e, path).gameObject().GetComponent<engine::Rigidbody>();
}

class Enemies : public test::EnemyScene {};

TEST_F(Enemies, AHitThatBringsHealthToZeroKillsAndOneThatLeavesAnyDoesNot) {
  struct Case {
    float damage;
    bool kills;
  };
  for (const Case c : {Case{100, true}, Case{99.9f, false}, Case{250, true}}) {
    SCOPED_TRACE(c.damage);
    SetUp();
    Enemy& e = Named("Enemy1");
    e.Hit(c.damage, {0, 0, 1});
    EXPECT_EQ(e.Dead(), c.kills);
    EXPECT_EQ(e.GetShootState(), c.kills ? railshot::ShootState::die : railshot::ShootState::idle);
    const auto hits = Events("enemy.hit");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0]["hp"].get<float>(), 100 - c.damage, 1e-3f);
    EXPECT_EQ(Events("enemy.die").size(), c.kills ? 1u : 0u);
    EXPECT_EQ(Fight().AliveEnemies().size(), c.kills ? 1u : 2u);
  }
}

TEST_F(Enemies, TheDeathFreezesAndDarkensAtOnceAndHandsTheBonesToPhysicsAfterTheFrame) {
  Enemy& e = Named("Enemy1");
  auto& ragdoll = *e.GetComponentInChildren<railshot::Ragdoll>();
  w_->Find("/Enemy1/Warning")->SetActive(true);
  e.Hit(100, {0, 0, 1});
  EXPECT_FALSE(w_->Find("/Enemy1/Warning")->ActiveSelf());
  EXPECT_TRUE(e.GetComponent<engine::Rigidbody>()->IsKinematic());
  EXPECT_FALSE(e.GetComponent<engine::Collider>()->Enabled());
  EXPECT_EQ(e.GetComponentInChildren<engine::FigureRenderer>()->SharedMaterial().name,
            "materials/enemy_dead");
  EXPECT_FALSE(ragdoll.Physical());  // the frame is still drawn with the animated pose
  EXPECT_TRUE(BodyOf(e, "Model/Pelvis").IsKinematic());
  w_.Step();
  EXPECT_TRUE(ragdoll.Physical());
  w_.Step();  // the physics step that takes the push
  EXPECT_FALSE(BodyOf(e, "Model/Pelvis").IsKinematic());
  EXPECT_FALSE(e.GetComponentInChildren<railshot::EnemyAimIK>()->Enabled());
  // The killing hit pushed the default receiver, the first body: along +z at tens of units per second.
  EXPECT_GT(BodyOf(e, "Model/Pelvis").Velocity().z, 10);
  const auto die = Events("enemy.die");
  ASSERT_EQ(die.size(), 1u);
  EXPECT_EQ(die[0]["enemy"], "/Enemy1");
  EXPECT_EQ(die[0]["action"], "/Path/P1");
  ASSERT_EQ(Events("ragdoll.physical").size(), 1u);
  EXPECT_EQ(Events("ragdoll.physical")[0]["bodies"], 11);
}

TEST_F(Enemies, AHitOnADeadBodyOnlyPushesItAgain) {
  Enemy& e = Named("Enemy1");
  e.Hit(100, {0, 0, 1});
  w_.Step(3);
  const float hp = e.Hp();
  engine::Rigidbody& arm = BodyOf(e, kArm);
  const float before = arm.Velocity().x;
  e.SetHitObject(&Part(e, kArm));
  e.Hit(40, {1, 0, 0});
  w_.Step();  // the next physics step takes the push
  // 3000 × one physics step along the hit, less what the joints take from it.
  EXPECT_GT(arm.Velocity().x - before, 10);
  EXPECT_EQ(e.Hp(), hp);
  EXPECT_EQ(Events("enemy.die").size(), 1u);
  EXPECT_EQ(Events("enemy.hit").size(), 1u);
  EXPECT_EQ(Fight().AliveEnemies().size(), 1u);
}

TEST_F(Enemies, TwoKillingHitsInOneFramePushOnceWithTheFirstDirectionOnTheLastPartHit) {
  Enemy& e = Named("Enemy1");
  e.SetHitObject(&Part(e, kArm));
  e.Hit(100, {1, 0, 0});
  e.SetHitObject(&Part(e, kLeg));
  e.Hit(100, {0, 0, 1});  // lands on bones still kinematic: moves nothing
  EXPECT_EQ(Events("enemy.die").size(), 1u);
  w_.Step(2);
  const engine::Vec3 leg = BodyOf(e, kLeg).Velocity();
  EXPECT_GT(leg.x, 10);
  EXPECT_LT(std::abs(leg.z), leg.x / 4);
  EXPECT_EQ(Fight().AliveEnemies().size(), 1u);
}

TEST_F(Enemies, AHitPartWithoutABodyOfItsOwnPassesThePushToTheNearestBodyAbove) {
  Enemy& e = Named("Enemy1");
  e.SetHitObject(&Part(e, "Model/Pelvis/Spine/Chest/RightUpperArm/RightLowerArm/RightHand"));
  e.Hit(100, {1, 0, 0});
  w_.Step(2);
  EXPECT_GT(BodyOf(e, kArm).Velocity().x, 10);
}

TEST_F(Enemies, TheWarningComesOnceHalfARealSecondBeforeTheFirstShotAndShotsKeepRealTimeInAFreeze) {
  Start(Fight());
  w_.Step();
  Freeze();
  Enemy& e = Named("Enemy1");
  engine::GameObject& warning = *w_->Find("/Enemy1/Warning");
  int frame = 0, warned = -1;
  std::vector<int> shots;
  while (shots.size() < 3 && frame < 1000) {
    const std::size_t before = Events("enemy.shoot").size();
    w_.Step();
    ++frame;
    if (warned < 0 && warning.ActiveSelf()) warned = frame;
    for (std::size_t i = before; i < Events("enemy.shoot").size(); ++i) {
      if (Events("enemy.shoot")[i]["enemy"] == "/Enemy1") shots.push_back(frame);
    }
    if (!shots.empty()) {
      EXPECT_TRUE(warning.ActiveSelf());
    }
  }
  ASSERT_EQ(shots.size(), 3u);
  ASSERT_GE(warned, 0);
  EXPECT_NEAR(shots[0] - warned, 30, 1);
  // The first shot within 1.8-3.8 s of the start, the next ones 0.8-1.2 s apart: real time at scale 0.
  EXPECT_GE(shots[0], 108 - 1);
  EXPECT_LE(shots[0], 228 + 1);
  for (std::size_t i = 1; i < shots.size(); ++i) {
    EXPECT_GE(shots[i] - shots[i - 1], 48);
    EXPECT_LE(shots[i] - shots[i - 1], 73);
  }
  int warnings = 0;
  for (const auto& j : Events("enemy.warning")) warnings += j["enemy"] == "/Enemy1";
  EXPECT_EQ(warnings, 1);
  e.Hit(1000, {0, 0, 1});
  EXPECT_FALSE(warning.ActiveSelf());
}

TEST_F(Enemies, OneShotPerCooldownOfTheEncounterMayHurtWhoeverFiresIt) {
  Start(Fight());
  w_.Step(54);  // 0.9 s into the encounter
  Named("Enemy1").Shoot();
  w_.Step(7);  // past 1 s
  Named("Enemy2").Shoot();
  Named("Enemy1").Shoot();
  const auto shots = Events("enemy.shoot");
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(shots[0]["damaging"], false);
  EXPECT_EQ(shots[1]["enemy"], "/Enemy2");
  EXPECT_EQ(shots[1]["damaging"], true);
  EXPECT_EQ(shots[2]["damaging"], false);
  EXPECT_TRUE(shots[1]["bullet"].get<std::string>().starts_with("/EnemyBullet#"));
}

TEST_F(Enemies, StrayingTwentyUnitsKillsOnlyWhileFighting) {
  Enemy& far = Named("Enemy1");
  Enemy& near = Named("Enemy2");
  Enemy& waiting = Named("Enemy3");
  Start(Fight());
  w_.Step();
  waiting.transform().SetPosition(waiting.transform().Position() + engine::Vec3(25, 0, 0));
  near.GetComponent<railshot::EnemyPathMover>()->StopMove();
  near.transform().SetPosition(near.transform().Position() + engine::Vec3(0, 0, 19.9f));
  far.transform().SetPosition(far.transform().Position() + engine::Vec3(20.1f, 0, 0));
  w_.Step();
  EXPECT_TRUE(far.Dead());
  EXPECT_FALSE(near.Dead());
  EXPECT_FALSE(waiting.Dead());
  w_.Step(2);
  EXPECT_LT(BodyOf(far, "Model/Pelvis").Velocity().y, -5);  // pushed straight down

  Controller().EndAction(false);
  w_.Step(95);
  ASSERT_EQ(Events("enemy.standDown").size(), 1u);
  near.transform().SetPosition(near.transform().Position() + engine::Vec3(30, 0, 0));
  w_.Step(5);
  EXPECT_FALSE(near.Dead());
}

TEST_F(Enemies, TheBodyTurnsToTheCharacterUprightWhateverTheHeight) {
  Enemy& e = Named("Enemy1");
  e.transform().SetRotation(engine::Euler(25, 180, 0));  // leaning forward
  Character().transform().SetPosition({12, 40, 0});
  Start(Fight());
  w_.Step(2);
  test::ExpectNearVec(e.transform().Up(), {0, 1, 0}, 1e-4f);
  const engine::Vec3 toPlayer = engine::Normalize(engine::Vec3(12 - 3, 0, 0 - 15));
  const float start = engine::Dot(e.transform().Forward(), toPlayer);
  w_.Step(120);
  test::ExpectNearVec(e.transform().Up(), {0, 1, 0}, 1e-4f);
  EXPECT_NEAR(e.transform().Forward().y, 0, 1e-4f);
  EXPECT_GT(engine::Dot(e.transform().Forward(), toPlayer), start + 0.05f);
}

TEST_F(Enemies, SurvivorsShootForOneAndAHalfRealSecondsAfterTheEndThenStandDown) {
  Start(Fight());
  w_.Step(234);  // 3.9 s: both have had their first shot
  Controller().EndAction(false);
  const std::size_t atEnd = Events("enemy.shoot").size();
  w_.Step(88);
  EXPECT_GE(Events("enemy.shoot").size(), atEnd + 2);  // each at least once more: 0.8-1.2 s apart
  EXPECT_TRUE(Events("enemy.standDown").empty());
  w_.Step(3);
  EXPECT_EQ(Events("enemy.standDown").size(), 2u);
  const std::size_t atStandDown = Events("enemy.shoot").size();
  w_.Step(300);
  EXPECT_EQ(Events("enemy.shoot").size(), atStandDown);
  EXPECT_FALSE(Named("Enemy1").ActiveShoot());
  // The aim has sunk back within a second of standing down.
  EXPECT_EQ(Named("Enemy1").GetComponentInChildren<railshot::EnemyAimIK>()->HeadIK()->Weight(), 0);
}

TEST_F(Enemies, TheAimFadesInOverOneRealSecondAlsoWhenGameTimeStands) {
  railshot::EnemyAimIK& aim = *Named("Enemy1").GetComponentInChildren<railshot::EnemyAimIK>();
  EXPECT_EQ(aim.HeadIK()->Weight(), 0);
  Start(Fight());
  const int first = StepUntil([&] { return aim.HeadIK()->Weight() > 0; });
  ASSERT_LT(first, 5);
  Freeze();
  const double game = w_->time().GameTime();
  float last = aim.HeadIK()->Weight();
  int frames = 0;
  while (aim.HeadIK()->Weight() < 1 && frames < 200) {
    w_.Step();
    ++frames;
    EXPECT_GT(aim.HeadIK()->Weight(), last);
    last = aim.HeadIK()->Weight();
    EXPECT_EQ(aim.RightHandIK()->Weight(), last);
  }
  EXPECT_EQ(frames, 59);  // 60 passes of 1/60 s, the first on the start frame
  EXPECT_EQ(aim.HeadIK()->Weight(), 1);
  EXPECT_EQ(w_->time().GameTime(), game);
}

TEST_F(Enemies, TheSecondHandHoldsATwoHandedGripAndAOneHandedWeaponLeavesItToTheAnimation) {
  railshot::EnemyAimIK& twoHands = *Named("Enemy1").GetComponentInChildren<railshot::EnemyAimIK>();
  railshot::EnemyAimIK& oneHand = *Named("Enemy3").GetComponentInChildren<railshot::EnemyAimIK>();
  EXPECT_TRUE(twoHands.UseSecondHand());
  EXPECT_FALSE(oneHand.UseSecondHand());
  EXPECT_EQ(oneHand.LeftHandIK()->targetTransform.Get(), nullptr);
  EXPECT_FALSE(oneHand.LeftHandIK()->Enabled());
  Start(Fight());
  Start(Later());
  w_.Step(90);
  engine::Transform& grip = *Named("Enemy1").Weapon()->SecondHandTransform();
  engine::Transform& left = *twoHands.LeftHandIK()->end;
  EXPECT_LT(engine::Distance(left.Position(), grip.Position()), 0.05f);
  // The weapon arm points the gun at the character.
  const engine::Vec3 aim = Named("Enemy3").Weapon()->AimTransform()->Forward();
  const engine::Vec3 toPlayer =
      engine::Normalize(Character().Position() - Named("Enemy3").Weapon()->AimTransform()->Position());
  EXPECT_GT(engine::Dot(aim, toPlayer), 0.99f);
}

TEST_F(Enemies, AtTheEndOfItsOwnPathAnEnemyFacesTheCameraUnlessItIsDead) {
  Enemy& walker = Named("Enemy2");
  auto& mover = *walker.GetComponent<railshot::EnemyPathMover>();
  Start(Fight());
  w_.Step(2);
  ASSERT_TRUE(mover.Moving());
  StepUntil([&] { return !mover.Moving(); }, 400);
  ASSERT_NEAR(walker.transform().Position().x, -5, 1e-3f);
  w_.Step(160);  // the half-second turn, on game time slowed to 0.2
  const engine::Vec3 cam = railshot::PlayerCam::Instance()->Position();
  const engine::Vec3 me = walker.transform().Position();
  const engine::Vec3 toCam = engine::Normalize(engine::Vec3(cam.x - me.x, 0, cam.z - me.z));
  EXPECT_GT(engine::Dot(walker.transform().Forward(), toCam), 0.9999f);

  SetUp();
  Enemy& dead = Named("Enemy2");
  Start(Fight());
  w_.Step(10);
  dead.Hit(100, {0, -1, 0});
  const engine::Quat turned = dead.transform().Rotation();
  dead.GetComponent<railshot::EnemyPathMover>()->OnEndPath();
  w_.Step(40);
  EXPECT_TRUE(dead.transform().Rotation() == turned);
}

TEST_F(Enemies, AnEnemyKilledBeforeItsEncounterTakesNoPartInIt) {
  Enemy& e = Named("Enemy3");
  e.Hit(100, {0, 0, 1});
  w_.Step(2);
  Start(Later());
  w_.Step(2);
  EXPECT_TRUE(Later().Active());
  EXPECT_FALSE(e.ActiveShoot());
  w_.Step(240);
  for (const auto& j : Events("enemy.start")) EXPECT_NE(j["enemy"], "/Enemy3");
  EXPECT_TRUE(Events("enemy.shoot").empty());
  EXPECT_TRUE(Events("enemy.warning").empty());
  EXPECT_EQ(e.GetComponentInChildren<railshot::EnemyAimIK>()->HeadIK()->Weight(), 0);
  w_.Step(62);  // it ends by its time limit of 5 s
  EXPECT_FALSE(Later().Active());
  EXPECT_EQ(Later().ActionTime(), 1);
}

}  // namespace

// The last kill and the time limit in the same frame end the encounter once. The clock ends it in its pass
// of the frame after its time ran out: a kill before that pass (in the every-frame step) leaves the clock
// nothing to end and ends it half a second later; one after it (after animation) finds it already over.
TEST_F(Enemies, TheLastKillAndTheTimeLimitInOneFrameEndTheEncounterOnce) {
  for (const bool killFirst : {true, false}) {
    SCOPED_TRACE(killFirst ? "the kill before the clock" : "the kill after the clock");
    SetUp();  // a fresh scene for each order
    Start(Later());
    w_.Step();
    ASSERT_TRUE(Later().Active());
    while (Later().ActionTime() < 1) w_.Step();
    ASSERT_EQ(Controller().CurrentAction(), &Later());  // the clock has yet to end it

    auto& killer = w_->CreateObject("Killer").AddComponent<test::Probe>();
    const std::function<void(test::Probe&)> kill = [this](test::Probe&) {
      railshot::Enemy& e = Named("Enemy3");
      if (!e.Dead()) e.Hit(100, {0, 0, 1});
    };
    (killFirst ? killer.onUpdate : killer.onLateUpdate) = kill;
    w_.Step();
    EXPECT_TRUE(Named("Enemy3").Dead());
    EXPECT_EQ(Events("encounter.end").size(), killFirst ? 0u : 1u);
    w_.Step(90);
    EXPECT_EQ(Events("encounter.end").size(), 1u);
    EXPECT_EQ(Controller().CurrentAction(), nullptr);
    TearDown();
  }
}
