// The proving ground played headless through the character's own gun: a tap on a prop in each fight does what
// the ground is laid out to show (the barrel chain, the helicopter, the crates). The props' own rules are
// tested beside them; this holds the placement.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "camera/player_cam.h"
#include "destruction/destroyable.h"
#include "destruction/hit_explosion.h"
#include "encounters/action.h"
#include "encounters/action_controller.h"
#include "encounters/enemy.h"
#include "engine/render/camera.h"
#include "engine/store/pref_store.h"
#include "player/player.h"
#include "support/test_world.h"
#include "ui/ui_controller.h"

namespace {

using railshot::Enemy;
using railshot::Player;
using railshot::Actions::Action;
using railshot::Actions::ActionController;

class ProvingGround : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::SetPrefsFile(::testing::TempDir() + "/proving_ground_prefs.json");
    engine::Prefs().DeleteAll();
    ASSERT_TRUE(w_.Load("proving_ground")) << w_.Errors();
    w_.Step(30);
    railshot::UIController::Instance()->OnStart_BtnClick();
  }
  void TearDown() override { engine::Prefs().DeleteAll(); }

  /// Runs frames until `done` holds, at most `limit`; whether it came to hold.
  bool RunUntil(const std::function<bool()>& done, int limit = 60 * 60) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      w_.Step();
    }
    return done();
  }
  /// Runs to the fight at the path point `point`, once the character may shoot.
  Action& Fight(const std::string& point) {
    Action* action = w_.Get("/Path/" + point).GetComponent<Action>();
    EXPECT_TRUE(RunUntil([&] {
      return ActionController::Instance()->CurrentAction() == action && Player::Instance()->IsReadyToShoot();
    })) << point;
    return *action;
  }
  /// A finger on the screen point of a world point, through the character's gun.
  void TapAt(engine::Vec3 point) {
    const engine::Vec3 s = railshot::PlayerCam::Camera()->WorldToScreenPoint(point);
    ASSERT_GT(s.z, 0) << "behind the camera";
    Player::Instance()->Shoot({s.x, s.y}, true);
  }
  Enemy& EnemyAt(const std::string& path) { return *w_.Get(path).GetComponent<Enemy>(); }
  engine::Vec3 Centre(const std::string& prop) {
    return w_.Get(prop).GetComponent<railshot::HitExplosion>()->CenterOfObject();
  }
  bool Gone(const char* path) { return w_->Find(path) == nullptr; }

  test::TestWorld w_{1.0 / 60.0};
};

TEST_F(ProvingGround, OneTapOnTheNearBarrelSetsOffTheFarOneAndTheirBlastsTakeBothEnemies) {
  Action& fight = Fight("P2");
  TapAt(Centre("/Props/Barrel1"));
  ASSERT_TRUE(RunUntil([&] { return Gone("/Props/Barrel1"); }, 60)) << "the near barrel never went off";
  EXPECT_TRUE(Gone("/Props/Barrel2")) << "the far barrel was not reached";
  EXPECT_TRUE(EnemyAt("/Enemy1a").Dead());
  EXPECT_TRUE(EnemyAt("/Enemy1b").Dead()) << "only the far barrel reaches the far enemy";
  // The last death ends the fight long before its time limit.
  EXPECT_TRUE(RunUntil([&] { return ActionController::Instance()->CurrentAction() != &fight; }, 60));
}

TEST_F(ProvingGround, ATapOnTheHelicopterTakesBothEnemiesBesideIt) {
  Action& fight = Fight("P5");
  TapAt(Centre("/Props/Helicopter"));
  ASSERT_TRUE(RunUntil([&] { return EnemyAt("/Enemy2a").Dead() && EnemyAt("/Enemy2b").Dead(); }, 60));
  EXPECT_TRUE(RunUntil([&] { return Gone("/Props/Helicopter"); }, 60)) << "it did not fall apart";
  EXPECT_TRUE(RunUntil([&] { return ActionController::Instance()->CurrentAction() != &fight; }, 60));
}

TEST_F(ProvingGround, ACrateFallsApartTheLooseCrateIsPushedAndTheEnemyBehindThemStillFights) {
  Fight("P8");
  TapAt(w_.Get("/Props/Crate1").transform().Position());
  ASSERT_TRUE(RunUntil([&] { return Gone("/Props/Crate1"); }, 60)) << "the crate did not break";
  EXPECT_FALSE(EnemyAt("/Enemy3").Dead()) << "a crate is no explosive";
  const engine::Vec3 before = w_.Get("/Props/LooseCrate").transform().Position();
  w_.Step(10);  // past the gun's cooldown at slow motion
  TapAt(before);
  w_.Step(60);
  const engine::Transform& loose = w_.Get("/Props/LooseCrate").transform();
  EXPECT_GT(engine::Distance(loose.Position(), before), 0.05f) << "the loose crate did not move";
  EXPECT_FALSE(Gone("/Props/Crate2")) << "one crate's break leaves the next";
}

}  // namespace
