// The character's bullet, one behaviour per lane of its fixture: the end of range with its blast wave (an
// enemy just inside dies, one just outside lives) and the trail left behind; a hit on an enemy and nothing
// after it; a harmless bullet still sets a barrel off; glass lets it fly on and wood stops it; the push
// rules; time standing still; the scene errors of a bullet that cannot fly.
#include "player/bullet.h"

#include <gtest/gtest.h>

#include <string>

#include "destruction/barrel.h"
#include "destruction/destroyable.h"
#include "destruction/glass.h"
#include "encounters/enemy.h"
#include "engine/physics/rigidbody.h"
#include "support/partial_world.h"
#include "support/test_world.h"
#include "support/trace_events.h"

namespace {

using engine::Vec3;
using railshot::Bullet;
using railshot::Enemy;

// 1/64 s frames: a bullet at 320 units per second flies exactly 5 units a frame.
constexpr double kFrame = 1.0 / 64.0;

class Bullets : public ::testing::Test {
 protected:
  void SetUp() override {
    // Nothing here ends an encounter, so the camera its end would send back is left out.
    const test::PartialWorld partial(w_.world(), {"PlayerCam"});
    ASSERT_TRUE(w_.Load(test::Fixture("player/bullets.json"))) << w_.Errors();
    trace_.Attach(w_.world());
  }
  Bullet& Fire(const std::string& path) {
    Bullet& b = *w_.Get(path).GetComponent<Bullet>();
    b.Init(b.transform().Position() + Vec3{0, 0, 500});
    return b;
  }
  template <class T>
  T& Get(const std::string& path) {
    T* c = w_.Get(path).GetComponent<T>();
    EXPECT_NE(c, nullptr) << path;
    return *c;
  }
  static float Z(const engine::Json& point) { return point[2].get<float>(); }

  test::TestWorld w_{kFrame};
  test::TraceEvents trace_;
};

TEST_F(Bullets, AtTheEndOfItsRangeItReleasesItsBlastWaveAndLeavesItsTrailToFadeInPlace) {
  Bullet& b = Fire("/Empty");
  w_.Step(19);
  EXPECT_FALSE(b.Ended()) << "100 units flown: the flight ends at its next check";
  w_.Step();
  ASSERT_TRUE(b.Ended());
  const auto ends = trace_.Of("bullet.end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0]["bullet"], "/Empty");
  EXPECT_EQ(ends[0]["reason"], "range");
  EXPECT_FLOAT_EQ(Z(ends[0]["point"]), 100);

  EXPECT_TRUE(Get<Enemy>("/Inside").Dead()) << "0.85 from the end";
  EXPECT_FALSE(Get<Enemy>("/Outside").Dead()) << "1.05 from the end";
  const auto blasts = trace_.Of("bullet.blast");
  ASSERT_EQ(blasts.size(), 1u);
  EXPECT_EQ(blasts[0]["enemies"], engine::Json::array({"/Inside"}));
  EXPECT_FLOAT_EQ(blasts[0]["radius"].get<float>(), 1);

  // The trail is on its own now, where it was; both go 2 s of game time later.
  EXPECT_EQ(w_->Find("/Empty/Trail"), nullptr);
  engine::GameObject* trail = w_->Find("/Trail");
  ASSERT_NE(trail, nullptr);
  EXPECT_TRUE(engine::ApproxEqual(trail->transform().Position(), {0, 0, 99.8f}));
  w_.Step(127);
  EXPECT_NE(w_->Find("/Empty"), nullptr);
  EXPECT_TRUE(engine::ApproxEqual(b.transform().Position(), {0, 0, 100})) << "it stopped at once";
  w_.Step(2);
  EXPECT_EQ(w_->Find("/Empty"), nullptr);
  EXPECT_EQ(w_->Find("/Trail"), nullptr);
  EXPECT_EQ(trace_.Count("bullet.end"), 1u);
}

TEST_F(Bullets, AHitOnAnEnemyKillsItAndNothingHappensToTheEndedBulletAfterwards) {
  Bullet& b = Fire("/Aimed");
  w_.Step(4);
  const auto hits = trace_.Of("bullet.hit");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0]["what"], "enemy");
  EXPECT_EQ(hits[0]["object"], "/Target");
  // The bullet's height is the chest's: it strikes the front of the chest's capsule (radius 0.15 about the
  // bone at z 20; the idle pose sways it by about a millimetre), and that bone takes the push.
  EXPECT_NEAR(Z(hits[0]["point"]), 19.85f, 0.01f);
  Enemy& target = Get<Enemy>("/Target");
  EXPECT_EQ(target.HitObject(), &w_.Get("/Target/Model/Pelvis/Spine/Chest").transform());
  EXPECT_TRUE(target.Dead());
  EXPECT_EQ(trace_.Where("effect", "kind", "humanHit").size(), 1u);
  EXPECT_EQ(trace_.Where("effect", "kind", "bulletHit").size(), 0u);
  const auto ends = trace_.Of("bullet.end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0]["reason"], "hit");
  EXPECT_FLOAT_EQ(Z(ends[0]["point"]), Z(hits[0]["point"]));

  // Ended: it stays where it is, tests nothing more and never reaches its range.
  const Vec3 at = b.transform().Position();
  w_.Step(60);
  EXPECT_TRUE(engine::ApproxEqual(b.transform().Position(), at));
  EXPECT_FALSE(Get<Enemy>("/Behind").Dead());
  EXPECT_EQ(trace_.Count("bullet.hit"), 1u);
  EXPECT_EQ(trace_.Count("bullet.end"), 1u);
  EXPECT_EQ(trace_.Count("bullet.blast"), 1u);
}

TEST_F(Bullets, ABulletWithoutDamageStillSetsABarrelOff) {
  Fire("/Harmless");
  w_.Step(3);  // the fourth stretch, 15 to 20, reaches the barrel, which goes at the end of that frame
  const auto hits = trace_.Of("bullet.hit");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0]["what"], "damageable");
  EXPECT_EQ(hits[0]["object"], "/Barrel");
  EXPECT_EQ(trace_.Where("prop.explode", "prop", "/Barrel").size(), 1u);
  EXPECT_EQ(trace_.Where("effect", "kind", "bulletHit").size(), 1u) << "a barrel is not a person";
  EXPECT_EQ(trace_.Of("bullet.end").at(0)["reason"], "hit");
  EXPECT_EQ(trace_.Count("bullet.blast"), 0u) << "no blast wave at radius 0";
  EXPECT_EQ(w_->Find("/Barrel"), nullptr);
}

TEST_F(Bullets, GlassLetsItFlyOnAndWoodStopsIt) {
  Bullet& b = Fire("/Through");
  w_.Step(10);
  const auto hits = trace_.Of("bullet.hit");
  ASSERT_EQ(hits.size(), 3u) << trace_.Text();
  EXPECT_EQ(hits[0]["what"], "breakable");
  EXPECT_EQ(hits[0]["object"], "/Vitrine");
  EXPECT_EQ(hits[1]["what"], "glass");
  EXPECT_EQ(hits[1]["object"], "/Pane");
  EXPECT_EQ(hits[2]["what"], "breakable");
  EXPECT_EQ(hits[2]["object"], "/Crate");
  EXPECT_EQ(trace_.Where("prop.break", "prop", "/Vitrine").size(), 1u);
  EXPECT_TRUE(Get<railshot::Glass>("/Pane").Broken());
  EXPECT_EQ(trace_.Where("prop.break", "prop", "/Crate").size(), 1u);
  EXPECT_EQ(w_->Find("/Vitrine"), nullptr) << "broken props go at the end of their frame";
  const auto sounds = trace_.Where("sound.play", "sound", "glassBreak");
  ASSERT_EQ(sounds.size(), 2u) << "the glass breakable and the pane sound";
  EXPECT_EQ(sounds[1]["position"], engine::Vec3Json({30, 0, 20})) << "at the pane, not where it was hit";
  const auto ends = trace_.Of("bullet.end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_NEAR(Z(ends[0]["point"]), 29.5f, 1e-3);
  EXPECT_TRUE(b.Ended());
  w_.Step(30);
  EXPECT_FALSE(w_.Get("/Hidden").GetComponent<railshot::Barrel>()->Exploded()) << "the crate stopped it";
  EXPECT_EQ(trace_.Count("bullet.hit"), 3u);
}

TEST_F(Bullets, OnlyALooseBodyOfItsOwnIsPushedAndOnlyWhenNothingElseTookTheHit) {
  struct Case {
    const char* bullet;
    const char* body;  // the object holding the rigid body
    const char* what;
    bool pushed;  // made dynamic
    bool stops;
  };
  const Case cases[] = {
      {"/PushLoose", "/Loose", "body", true, true},
      {"/PushGlass", "/GlassBody", "glass", false, false},
      {"/PushParent", "/Cart", "other", false, true},
      {"/PushBreakable", "/HeavyCrate", "breakable", true, true},
  };
  for (const Case& c : cases) Fire(c.bullet);
  // The breakable was in the first stretch: broken and made dynamic, it is still there until the frame ends.
  EXPECT_FALSE(Get<engine::Rigidbody>("/HeavyCrate").IsKinematic());
  w_.Step(10);
  EXPECT_EQ(w_->Find("/HeavyCrate"), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bullet);
    const auto hits = trace_.Where("bullet.hit", "bullet", c.bullet);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]["what"], c.what);
    if (w_->Find(c.body)) {
      EXPECT_EQ(Get<engine::Rigidbody>(c.body).IsKinematic(), !c.pushed);
    }
    EXPECT_EQ(trace_.Where("bullet.end", "bullet", c.bullet).size(), c.stops ? 1u : 0u);
  }
  EXPECT_GT(Get<engine::Rigidbody>("/Loose").Velocity().z, 5) << "10000 along the shot, over one step";
  EXPECT_TRUE(Get<railshot::Glass>("/GlassBody").Broken());
}

TEST_F(Bullets, WhileTimeStandsStillABulletHangs) {
  w_->time().SetScale(0);
  w_.Step();
  Bullet& b = Fire("/Frozen");
  w_.Step(30);
  EXPECT_TRUE(engine::ApproxEqual(b.transform().Position(), {50, 0, 0}));
  EXPECT_EQ(b.TravelDistance(), 0);
  EXPECT_FALSE(b.Ended());
  w_->time().SetScale(1);
  w_.Step(2);
  EXPECT_NEAR(b.transform().Position().z, 10, 1e-3);
}

TEST(BulletScenes, ABulletThatCannotFlyIsASceneError) {
  test::TestWorld w;
  EXPECT_FALSE(w.Load(test::Fixture("player/bullet_speeds.json")));
  const std::string errors = w.Errors();
  EXPECT_NE(errors.find("/Still"), std::string::npos) << errors;
  EXPECT_NE(errors.find("/Backwards"), std::string::npos) << errors;
  EXPECT_NE(errors.find("speed"), std::string::npos) << errors;
}

}  // namespace
