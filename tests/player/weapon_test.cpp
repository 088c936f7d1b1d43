// The character's gun: hands alternate from the left however shots are asked for; a held finger waits for
// the cooldown of game time and a tap does not; each shot launches a bullet from the hand towards the point
// (along the muzzle when the point is the muzzle), shows a flash on that hand for 2 s and plays the shot;
// while time stands still the cooldown stands and bullets hang; faulty guns are scene errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/loader.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_list.h"
#include "player/bullet.h"
#include "player/player_weapon_controller.h"
#include "support/test_world.h"
#include "support/trace_events.h"

namespace {

using engine::Vec3;
using railshot::Hand;
using railshot::PlayerWeaponController;

class Weapon : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(w_.Load(test::Fixture("player/weapon.json"))) << w_.Errors();
    trace_.Attach(w_.world());
  }
  PlayerWeaponController& gun(const char* path = "/Gun") {
    return *w_.Get(path).GetComponent<PlayerWeaponController>();
  }
  railshot::Bullet& BulletOf(const engine::Json& shot) {
    engine::GameObject* o = w_->Find(shot["bullet"].get<std::string>());
    EXPECT_NE(o, nullptr) << shot.dump();
    return *o->GetComponent<railshot::Bullet>();
  }

  test::TestWorld w_{1.0 / 60.0};
  test::TraceEvents trace_;
};

TEST_F(Weapon, ShotsAlternateFromTheLeftWhicheverWayTheyAreAsked) {
  const Vec3 target{0, 10, 50};
  const bool forced[] = {false, true, true, false, true, false};
  for (bool f : forced) {
    gun().Shoot(target, f);
    w_.Step(30);  // past the cooldown, so that every request fires
  }
  const auto shots = trace_.Of("shot");
  ASSERT_EQ(shots.size(), 6u);
  for (std::size_t i = 0; i < shots.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shots[i]["hand"], i % 2 == 0 ? "left" : "right");
    EXPECT_EQ(shots[i]["forced"], forced[i]);
    EXPECT_EQ(shots[i]["bullet"].get<std::string>().rfind("/Bullet#", 0), 0u);
  }
  EXPECT_EQ(gun().NextHand(), Hand::left);
  EXPECT_EQ(trace_.Where("sound.play", "sound", "shot").size(), 6u);
}

TEST_F(Weapon, EachShotLeavesTheFiringHandTowardsThePointWithAFlashOnThatHand) {
  const Vec3 target{0.5f, 10, 50};
  gun().Shoot({-20, 10, 0}, true);  // the left hand
  gun().Shoot(target, true);        // the right hand
  const auto shots = trace_.Of("shot");
  ASSERT_EQ(shots.size(), 2u);
  const railshot::Bullet& right = BulletOf(shots[1]);
  const Vec3 hand = w_.Get("/Gun/Right").transform().Position();
  // Its first step ran in the frame of the shot, straight from the hand towards the point.
  const Vec3 flown = right.transform().Position() - hand;
  EXPECT_NEAR(engine::Length(engine::Cross(engine::Normalize(flown), engine::Normalize(target - hand))), 0,
              1e-4);
  EXPECT_GT(flown.z, 0);
  EXPECT_TRUE(engine::ApproxEqual(right.transform().Forward(), engine::Normalize(target - hand)));

  engine::Transform& rightHand = w_.Get("/Gun/Right").transform();
  ASSERT_EQ(rightHand.ChildCount(), 1u);
  engine::GameObject& flash = rightHand.Child(0)->gameObject();
  EXPECT_EQ(flash.Name().rfind("Muzzle#", 0), 0u);
  EXPECT_TRUE(engine::ApproxEqual(flash.transform().Position(), hand));
  ASSERT_EQ(w_.Get("/Gun/Left").transform().ChildCount(), 1u);
  // The shot's speed-up leaves time running slower: the flash's 2 s are game seconds.
  const double shotAt = w_->time().GameTime();
  while (w_->time().GameTime() < shotAt + 1.95) w_.Step();
  EXPECT_LT(w_->time().Scale(), 1);
  EXPECT_EQ(rightHand.ChildCount(), 1u);
  while (w_->time().GameTime() < shotAt + 2.05) w_.Step();
  EXPECT_EQ(rightHand.ChildCount(), 0u) << "the flash goes after 2 s of game time";
  EXPECT_EQ(w_.Get("/Gun/Left").transform().ChildCount(), 0u);
}

TEST_F(Weapon, AShotAtTheMuzzleItselfFliesAlongTheMuzzle) {
  gun().Shoot(w_.Get("/Gun/Left").transform().Position(), true);
  const railshot::Bullet& b = BulletOf(trace_.Of("shot").at(0));
  w_.Step(5);
  const Vec3 flown = b.transform().Position() - w_.Get("/Gun/Left").transform().Position();
  EXPECT_GT(engine::Length(flown), 1);
  EXPECT_TRUE(engine::ApproxEqual(engine::Normalize(flown), w_.Get("/Gun/Left").transform().Forward()));
  EXPECT_FALSE(b.Ended());
}

TEST_F(Weapon, AHeldFingerWaitsForTheCooldownOfGameTimeAndATapDoesNot) {
  std::vector<double> fired;  // game time of each shot
  auto hold = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      const std::size_t before = trace_.Count("shot");
      gun().Shoot({0, 10, 50}, false);
      if (trace_.Count("shot") > before) fired.push_back(w_->time().GameTime());
      w_.Step();
    }
  };
  hold(90);
  ASSERT_GE(fired.size(), 3u);
  for (std::size_t i = 1; i < fired.size(); ++i) {
    const double gap = fired[i] - fired[i - 1];
    EXPECT_GE(gap, 0.1 - 1e-5) << "shot " << i;
    EXPECT_LE(gap, 0.1 + 1.0 / 60.0 + 1e-5) << "the held finger fires as soon as the cooldown allows";
  }
  // A tap in the middle of the cooldown fires at once and starts the cooldown again.
  ASSERT_GT(gun().Cooldown(), 0);
  const std::size_t before = trace_.Count("shot");
  gun().Shoot({0, 10, 50}, true);
  EXPECT_EQ(trace_.Count("shot"), before + 1);
  EXPECT_FLOAT_EQ(gun().Cooldown(), 0.1f);
  gun().Shoot({0, 10, 50}, false);
  EXPECT_EQ(trace_.Count("shot"), before + 1);
}

TEST_F(Weapon, WhileTimeStandsStillTheCooldownStandsAndBulletsHang) {
  gun("/SlowGun").Shoot({0, -10, 50}, true);
  railshot::Bullet& b = BulletOf(trace_.Of("shot").at(0));
  w_.Step(30);  // the shot's speed-up has run its course
  w_->time().SetScale(0);
  w_.Step();
  const float cooldown = gun("/SlowGun").Cooldown();
  const Vec3 at = b.transform().Position();
  ASSERT_GT(cooldown, 0);
  w_.Step(120);
  EXPECT_FLOAT_EQ(gun("/SlowGun").Cooldown(), cooldown);
  EXPECT_TRUE(engine::ApproxEqual(b.transform().Position(), at));
  gun("/SlowGun").Shoot({0, -10, 50}, false);
  EXPECT_EQ(trace_.Count("shot"), 1u) << "a held finger still waits";
  // A tap fires, and its speed-up lets time, the cooldown and the bullets run again.
  gun("/SlowGun").Shoot({0, -10, 50}, true);
  EXPECT_EQ(trace_.Count("shot"), 2u);
  w_.Step(3);
  EXPECT_GT(w_->time().Scale(), 0);
  EXPECT_LT(gun("/SlowGun").Cooldown(), 5);
  EXPECT_GT(b.transform().Position().z, at.z);
}

TEST_F(Weapon, TheShippedBulletDoesNotTestTheDebrisLayer) {
  gun().Shoot({0, 10, 50}, true);
  const railshot::Bullet& b = BulletOf(trace_.Of("shot").at(0));
  const engine::Json layers = b.Type()->FindField("_checkLayers")->get(b);
  const int debris = w_->Loader().layers().IndexOf("Debris");
  ASSERT_GE(debris, 0);
  for (const char* name : {"Default", "Enemy", "Glass", "Props"}) {
    EXPECT_NE(std::find(layers.begin(), layers.end(), w_->Loader().layers().IndexOf(name)), layers.end())
        << name;
  }
  EXPECT_EQ(std::find(layers.begin(), layers.end(), debris), layers.end());
}

TEST(WeaponScenes, AGunThatCannotFireItsBulletIsASceneError) {
  test::TestWorld w;
  EXPECT_FALSE(w.Load(test::Fixture("player/weapon_faults.json")));
  const std::string errors = w.Errors();
  EXPECT_NE(errors.find("_leftHandShootPoint"), std::string::npos) << errors;
  EXPECT_NE(errors.find("_rightHandShootPoint"), std::string::npos) << errors;
  EXPECT_NE(errors.find("no Bullet"), std::string::npos) << errors;
}

}  // namespace
