// Enemy bullets: the lead on a running character and the straight aim on a standing one, the 3-4 degree miss
// that is never tested, glass that breaks while the bullet flies on, the 100-unit range over the summed
// steps, bullets that hang at time scale 0, and what a shot leaves behind (its streak, the muzzle flash).
#include "encounters/enemy_bullet.h"

#include <gtest/gtest.h>

#include <cmath>

#include "encounters/enemy_scene.h"
#include "encounters/enemy_weapon.h"
#include "player/player_path_mover.h"
#include "support/expect_near.h"
#include "timing/time_slower.h"

namespace {

using railshot::EnemyBullet;

class EnemyBullets : public test::EnemyScene {
 protected:
  railshot::EnemyWeapon& Gun(const char* enemy = "Enemy1") { return *Named(enemy).Weapon(); }
  EnemyBullet& Fire(bool damaging, const char* enemy = "Enemy1") {
    return *Gun(enemy).ShootToPlayer(damaging);
  }
  /// Runs until the bullet has ended (its end event) or `limit` frames passed.
  void FlyOut(EnemyBullet& b, int limit = 2000) {
    const std::string path = b.transform().Path();
    StepUntil([&] { return EndOf(path).is_object(); }, limit);
  }
  engine::Json EndOf(const std::string& bullet) {
    for (const auto& j : Events("enemy.bullet.end"))
      if (j["bullet"] == bullet) return j;
    return nullptr;
  }
  // The bullet's turn from the muzzle, as signed Euler degrees in the muzzle's own frame.
  engine::Vec3 TurnFromMuzzle(const EnemyBullet& b) {
    const engine::Quat local = glm::inverse(Gun().ShootTransform()->Rotation()) * b.transform().Rotation();
    engine::Vec3 e = engine::ToEuler(local);
    for (int i = 0; i < 3; ++i)
      if (e[i] > 180) e[i] -= 360;
    return e;
  }
};

TEST_F(EnemyBullets, ADamagingBulletLeadsTheRunningCharacterAndMeetsIt) {
  struct Case {
    bool running;
  };
  for (const Case c : {Case{false}, Case{true}}) {
    SCOPED_TRACE(c.running);
    SetUp();
    if (c.running) {
      Character().PathMover()->StartMove();
      StepUntil([&] { return Character().Speed() >= 6; }, 600);
      ASSERT_EQ(Character().Speed(), 6);
    }
    EnemyBullet& b = Fire(true);
    const engine::Vec3 from = b.transform().Position();
    const engine::Vec3 at = Character().Position();
    const float lead = engine::Distance(at, from) / b.Speed() * Character().Speed();
    const engine::Vec3 aim = at + Character().transform().Forward() * lead;
    test::ExpectNearVec(b.transform().Forward(), engine::Normalize(aim - from), 1e-4f);
    const std::string path = b.transform().Path();
    FlyOut(b, 600);
    ASSERT_TRUE(EndOf(path).is_object());
    EXPECT_EQ(EndOf(path)["reason"], "character");
    ASSERT_EQ(Events("player.damage").size(), 1u);
    EXPECT_EQ(Events("player.damage")[0]["damage"], 10);
    EXPECT_TRUE(Events("effect").empty() || Events("effect").back()["kind"] == "sparks");
  }
}

TEST_F(EnemyBullets, InSlowMotionADamagingBulletIsInSightForHalfASecondFromTenUnits) {
  railshot::TimeSlower::Instance()->StopAllRoutines();
  w_->time().SetScale(0.2f);
  w_->time().SetFixedStep(0.2f * 0.02f);
  engine::Transform& muzzle = *Gun().ShootTransform();
  Character().transform().SetPosition(muzzle.Position() +
                                      engine::Normalize(engine::Vec3(-3, -3, -15)) * 10.0f);
  EnemyBullet& b = Fire(true);
  const std::string path = b.transform().Path();
  int frames = 0;
  while (!EndOf(path).is_object() && frames < 1000) {
    w_.Step();
    ++frames;
  }
  EXPECT_EQ(EndOf(path)["reason"], "character");
  EXPECT_GE(frames, 30);  // frames of 1/60 s of real time
}

TEST_F(EnemyBullets, AMissTurnsThreeToFourDegreesEachWayAndIsNeverTestedEvenThroughTheCharacter) {
  std::set<std::pair<bool, bool>> sides;
  for (int i = 0; i < 24; ++i) {
    EnemyBullet& b = Fire(false);
    EXPECT_FALSE(b.DamagePlayer());
    const engine::Vec3 turn = TurnFromMuzzle(b);
    EXPECT_GE(std::abs(turn.x), 3 - 1e-3f);
    EXPECT_LE(std::abs(turn.x), 4 + 1e-3f);
    EXPECT_GE(std::abs(turn.y), 3 - 1e-3f);
    EXPECT_LE(std::abs(turn.y), 4 + 1e-3f);
    EXPECT_NEAR(turn.z, 0, 1e-3f);
    sides.insert({turn.x > 0, turn.y > 0});
  }
  EXPECT_EQ(sides.size(), 4u);  // up and down, left and right
  // The character steps into the line of fire two units ahead of the muzzle: 3-4 degrees there is well
  // inside its collider, and still nothing hurts it.
  engine::Transform& muzzle = *Gun().ShootTransform();
  Character().transform().SetPosition(muzzle.Position() + muzzle.Forward() * 2.0f);
  EnemyBullet& b = Fire(false);
  const std::string path = b.transform().Path();
  FlyOut(b);
  EXPECT_EQ(EndOf(path)["reason"], "range");
  EXPECT_TRUE(Events("player.damage").empty());
}

TEST_F(EnemyBullets, TheRangeIsAHundredUnitsOfSummedStepsWhateverTheFrames) {
  EnemyBullet& b = Fire(false);
  const std::string path = b.transform().Path();
  const engine::Vec3 from = b.transform().Position();
  float flown = 0;
  int frame = 0;
  while (!EndOf(path).is_object() && frame < 2000) {
    w_.SetDelta(frame % 3 == 0 ? 1.0 / 20 : 1.0 / 90);
    w_.Step();
    ++frame;
    if (!EndOf(path).is_object()) {
      flown = b.TravelDistance();
      EXPECT_NEAR(engine::Distance(from, b.transform().Position()), flown, 1e-2f);
    }
  }
  EXPECT_EQ(EndOf(path)["reason"], "range");
  // It ends on the first frame that begins with 100 units flown.
  EXPECT_GE(flown, 100);
  EXPECT_LT(flown, 100 + 20 * 1.0f / 20 + 1e-3f);
}

TEST_F(EnemyBullets, ADamagingBulletBreaksGlassOnItsWayAndFliesOnToTheCharacter) {
  w_->Find("/Pane")->SetActive(true);
  w_.Step();
  EnemyBullet& b = Fire(true);
  const std::string path = b.transform().Path();
  FlyOut(b, 600);
  ASSERT_EQ(Events("glass.break").size(), 1u);
  EXPECT_EQ(Events("glass.break")[0]["glass"], "/Pane");
  EXPECT_EQ(EndOf(path)["reason"], "character");
  EXPECT_EQ(Events("player.damage").size(), 1u);
}

TEST_F(EnemyBullets, BulletsHangWhileGameTimeStandsAndFlyOnAfter) {
  Freeze();
  EnemyBullet& hurts = Fire(true);
  EnemyBullet& misses = Fire(false);
  const engine::Vec3 a = hurts.transform().Position();
  const engine::Vec3 b = misses.transform().Position();
  w_.Step(120);
  EXPECT_EQ(hurts.transform().Position(), a);
  EXPECT_EQ(misses.transform().Position(), b);
  EXPECT_EQ(hurts.TravelDistance(), 0);
  w_->time().SetScale(1);
  w_->time().SetFixedStep(0.02f);
  w_.Step(3);
  EXPECT_GT(engine::Distance(hurts.transform().Position(), a), 0.5f);
  EXPECT_GT(engine::Distance(misses.transform().Position(), b), 0.5f);
}

TEST_F(EnemyBullets, TheStreakStaysBehindForThreeSecondsAndTheFlashGoesAfterTwo) {
  EnemyBullet& b = Fire(true);
  engine::Transform& muzzle = *Gun().ShootTransform();
  ASSERT_EQ(muzzle.ChildCount(), 1u);
  ASSERT_NE(b.transform().Find("Trail"), nullptr);
  const engine::Ref<engine::GameObject> kept(&b.transform().Find("Trail")->gameObject());
  FlyOut(b, 600);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->transform().Parent(), nullptr);  // left where it was, at the scene root
  const engine::Vec3 left = kept->transform().Position();
  w_.Step(2);
  EXPECT_EQ(kept->transform().Position(), left);
  EXPECT_TRUE(kept);
  w_.Step(3 * 60);
  EXPECT_FALSE(kept);
  EXPECT_EQ(muzzle.ChildCount(), 0u);
}

}  // namespace
