// Explosions: any hit sets a barrel off; a chain of two barrels and a helicopter explodes each prop once and
// breaks each breakable once however many colliders and explosions reach it; so do repeated hits on a
// helicopter; enemies of an encounter that has not started die and leave its list; the centre turns with the
// prop but does not scale; nothing goes before the end of the frame.
#include "destruction/explosion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "destruction/barrel.h"
#include "destruction/destroyable.h"
#include "destruction/glass.h"
#include "destruction/helicopter.h"
#include "encounters/action.h"
#include "encounters/enemy.h"
#include "engine/physics/collider.h"
#include "support/partial_world.h"
#include "support/test_world.h"
#include "support/trace_events.h"

namespace {

using railshot::Enemy;

class Explosions : public ::testing::Test {
 protected:
  void SetUp() override {
    // Nothing here ends an encounter, so the camera its end would send back is left out.
    const test::PartialWorld partial(w_.world(), {"PlayerCam"});
    ASSERT_TRUE(w_.Load(test::Fixture("destruction/yard.json"))) << w_.Errors();
    trace_.Attach(w_.world());
  }
  template <class T>
  T& Get(const std::string& path) {
    T* c = w_.Get(path).GetComponent<T>();
    EXPECT_NE(c, nullptr) << path;
    return *c;
  }
  std::vector<std::string> Names(const engine::Json& list) {
    std::vector<std::string> out;
    for (const engine::Json& n : list) out.push_back(n.get<std::string>());
    return out;
  }

  test::TestWorld w_{1.0 / 60.0};
  test::TraceEvents trace_;
};

TEST_F(Explosions, AChainOfTwoBarrelsAndAHelicopterExplodesEachOnceAndBreaksEachPropOnce) {
  railshot::Barrel& a = Get<railshot::Barrel>("/BarrelA");
  railshot::IDamagable& damagable = a;
  damagable.SetHitObject(&a.transform());
  damagable.Hit(0, engine::kZero);  // no damage at all still sets it off

  for (const char* prop : {"/BarrelA", "/BarrelB", "/Helicopter"}) {
    EXPECT_EQ(trace_.Where("prop.explode", "prop", prop).size(), 1u) << prop;
  }
  EXPECT_EQ(trace_.Count("prop.explode"), 3u);
  // The first barrel's enemy pass comes before its props: only its own enemy is listed there.
  const engine::Json first = trace_.Of("prop.explode").front();
  EXPECT_EQ(first["prop"], "/BarrelA");
  EXPECT_EQ(Names(first["enemies"]), std::vector<std::string>{"/EnemyA"}) << "a dozen colliders, one enemy";
  EXPECT_FLOAT_EQ(first["radius"].get<float>(), 3);

  for (const char* prop : {"/Crate", "/Double", "/Helicopter"}) {
    const auto breaks = trace_.Where("prop.break", "prop", prop);
    ASSERT_EQ(breaks.size(), 1u) << prop;
    EXPECT_GT(breaks.front()["fragments"].get<int>(), 0) << prop;
  }
  EXPECT_EQ(trace_.Where("prop.break", "prop", "/Helicopter").front()["fragments"], 24);
  // The second barrel goes off inside the first one's prop pass and breaks the pane; the first one's list
  // still holds the whole pane and breaks it again: a repeat, with its sound.
  const auto panes = trace_.Of("glass.break");
  ASSERT_EQ(panes.size(), 2u) << trace_.Text();
  EXPECT_EQ(panes[0]["repeat"], false);
  EXPECT_EQ(panes[1]["repeat"], true);
  EXPECT_TRUE(Get<railshot::Glass>("/Pane").Broken());
  EXPECT_EQ(trace_.Where("sound.play", "sound", "explosion").size(), 3u);
  EXPECT_EQ(trace_.Where("effect", "kind", "explosion").size(), 3u);

  // Nothing has gone yet; the barrels, the helicopter and the broken props leave at the end of the frame.
  for (const char* path : {"/BarrelA", "/BarrelB", "/Helicopter", "/Crate", "/Double"}) {
    EXPECT_NE(w_->Find(path), nullptr) << path;
  }
  w_.Step();
  for (const char* path : {"/BarrelA", "/BarrelB", "/Helicopter", "/Crate", "/Double"}) {
    EXPECT_EQ(w_->Find(path), nullptr) << path;
  }
  EXPECT_NE(w_->Find("/Pane"), nullptr) << "the pane breaks in place";
  w_.Step(5);
  EXPECT_EQ(trace_.Count("prop.explode"), 3u);
}

TEST_F(Explosions, EnemiesOfAnEncounterThatHasNotStartedDieAndLeaveItsList) {
  railshot::Actions::Action& encounter = Get<railshot::Actions::Action>("/Encounter");
  ASSERT_EQ(encounter.AliveEnemies().size(), 3u);
  ASSERT_FALSE(encounter.Active());
  Get<railshot::Barrel>("/BarrelA").Hit();

  EXPECT_TRUE(Get<Enemy>("/EnemyA").Dead());
  EXPECT_TRUE(Get<Enemy>("/EnemyB").Dead()) << "the second barrel of the chain reaches it";
  EXPECT_FALSE(Get<Enemy>("/EnemyFar").Dead());
  ASSERT_EQ(encounter.AliveEnemies().size(), 1u);
  EXPECT_EQ(encounter.AliveEnemies().front().Get(), &Get<Enemy>("/EnemyFar"));
  EXPECT_FALSE(encounter.Active());
}

TEST_F(Explosions, EveryExplosionAsksForItsOwnCollidersAndLeavesThoseItDidNotReach) {
  // The lists of a chain are each explosion's own: a call from outside sees only what is in its sphere.
  std::vector<Enemy*> far = railshot::Explosion::HitEnemies(w_.world(), {20, 0.6f, 0}, 0.5f);
  ASSERT_EQ(far.size(), 1u);
  EXPECT_EQ(far.front(), &Get<Enemy>("/EnemyFar"));
  EXPECT_TRUE(far.front()->Dead());
  EXPECT_FALSE(Get<Enemy>("/EnemyA").Dead());
  EXPECT_TRUE(railshot::Explosion::HitEnemies(w_.world(), {50, 0, 50}, 3).empty());

  // A dead enemy is hit again (its body is pushed), and still listed once.
  far = railshot::Explosion::HitEnemies(w_.world(), {20, 0.6f, 0}, 2);
  EXPECT_EQ(far.size(), 1u);

  // The prop pass on the pane alone breaks it and sets nothing else off.
  railshot::Explosion::HitProps(w_.world(), {0, 1, -2.5f}, 0.6f);
  EXPECT_TRUE(Get<railshot::Glass>("/Pane").Broken());
  EXPECT_EQ(trace_.Count("prop.explode"), 0u);
  EXPECT_EQ(trace_.Count("prop.break"), 0u);
}

TEST_F(Explosions, AHelicopterExplodesAndBreaksOnceHoweverOftenItIsHit) {
  railshot::Helicopter& heli = Get<railshot::Helicopter>("/Helicopter");
  railshot::IDamagable& damagable = heli;
  for (int i = 0; i < 3; ++i) {
    damagable.SetHitObject(&w_.Get("/Helicopter/Tail").transform());
    damagable.Hit(100, {0, 0, 1});
  }
  railshot::Explosion::HitProps(w_.world(), heli.CenterOfObject(), 2);  // both of its colliders
  EXPECT_TRUE(heli.Exploded());
  EXPECT_EQ(trace_.Where("prop.explode", "prop", "/Helicopter").size(), 1u);
  const auto breaks = trace_.Where("prop.break", "prop", "/Helicopter");
  ASSERT_EQ(breaks.size(), 1u);
  EXPECT_EQ(breaks[0]["fragments"], 24);
  w_.Step();
  EXPECT_EQ(w_->Find("/Helicopter"), nullptr);
}

TEST(ExplosionCentre, TurnsWithThePropButDoesNotScale) {
  test::TestWorld w;
  ASSERT_TRUE(w.Load(test::Fixture("destruction/centers.json"))) << w.Errors();
  struct Case {
    const char* path;
    float up;  // how far above the position the centre lies
  };
  for (const Case c :
       {Case{"/Upright", 1}, Case{"/OnItsSide", 0}, Case{"/ScaledOnItsSide", 0}, Case{"/Turned", 0}}) {
    SCOPED_TRACE(c.path);
    const auto* barrel = w.Get(c.path).GetComponent<railshot::HitExplosion>();
    ASSERT_NE(barrel, nullptr);
    const engine::Vec3 offset = barrel->CenterOfObject() - engine::Vec3{1, 2, 3};
    EXPECT_NEAR(engine::Length(offset), 1, 1e-5) << "one unit away, whatever the scale";
    EXPECT_NEAR(offset.y, c.up, 1e-5);
  }
  // On its side the centre lies along x (beside the prop); turned about y, the forward offset lies along x
  // too.
  EXPECT_NEAR(std::abs((w.Get("/OnItsSide").GetComponent<railshot::HitExplosion>()->CenterOfObject() -
                        engine::Vec3{1, 2, 3})
                           .x),
              1, 1e-5);
  EXPECT_NEAR(std::abs((w.Get("/Turned").GetComponent<railshot::HitExplosion>()->CenterOfObject() -
                        engine::Vec3{1, 2, 3})
                           .x),
              1, 1e-5);
}

}  // namespace
