// Ragdolls: the first body as the default receiver, kinematic and continuously swept bodies from the start,
// collection on first use for a model inactive at load, MakePhysical twice the same as once, colliders
// authored off that collide once physical, the second-body push, and a dead enemy that falls onto its roof
// and stays on it.
#include "encounters/ragdoll.h"

#include <gtest/gtest.h>

#include "encounters/enemy_scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "support/test_world.h"

namespace {

using railshot::Ragdoll;

class Ragdolls : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(w_.Load(test::Fixture("encounters/ragdoll.json"))) << w_.Errors();
    w_->trace().SetOutput(&trace_);
  }
  void TearDown() override { w_->trace().SetOutput(nullptr); }
  Ragdoll& At(const char* path) { return *w_.Get(path).GetComponent<Ragdoll>(); }
  engine::Rigidbody& Body(const char* path) { return *w_.Get(path).GetComponent<engine::Rigidbody>(); }

  test::TestWorld w_{1.0 / 60.0};
  std::ostringstream trace_;
};

TEST_F(Ragdolls, AModelInactiveAtLoadFindsItsBodiesOnFirstUseAndItsCollidersCollideOncePhysical) {
  Ragdoll& r = At("/Dummy/Model");
  ASSERT_EQ(r.GetBone(0), &w_.Get("/Dummy/Model/Torso").transform());
  EXPECT_EQ(r.GetBone(1), &w_.Get("/Dummy/Model/Torso/Leg").transform());
  EXPECT_EQ(r.GetBone(2), nullptr);
  EXPECT_TRUE(Body("/Dummy/Model/Torso").IsKinematic());
  EXPECT_TRUE(Body("/Dummy/Model/Torso/Leg").ContinuousCollision());

  w_.Get("/Dummy").SetActive(true);
  w_.Step();
  EXPECT_TRUE(Body("/Dummy/Model/Torso").IsKinematic());  // waits for its death, floating
  EXPECT_EQ(w_.Get("/Dummy/Model/Torso").transform().Position().y, 2);
  r.MakePhysical();
  EXPECT_TRUE(w_.Get("/Dummy/Model/Torso").GetComponent<engine::Collider>()->Enabled());
  w_.Step(180);
  // It fell, and rests on the ground instead of passing through it (the leg's foot ends 1.05 below the
  // torso).
  const float torso = w_.Get("/Dummy/Model/Torso").transform().Position().y;
  const float leg = w_.Get("/Dummy/Model/Torso/Leg").transform().Position().y;
  EXPECT_LT(torso, 1.2f);
  EXPECT_GT(torso, 0.15f);
  EXPECT_GT(leg, 0.05f);
  EXPECT_LT(Body("/Dummy/Model/Torso").Velocity().y, 0.1f);
}

TEST_F(Ragdolls, MakingItPhysicalTwiceIsTheSameAsOnce) {
  Ragdoll& r = At("/Single/Model");
  r.MakePhysical();
  w_.Step(30);
  const engine::Vec3 at = w_.Get("/Single/Model/Block").transform().Position();
  const engine::Vec3 v = Body("/Single/Model/Block").Velocity();
  r.MakePhysical();  // would restart the body at rest if it switched again
  EXPECT_EQ(Body("/Single/Model/Block").Velocity(), v);
  EXPECT_EQ(w_.Get("/Single/Model/Block").transform().Position(), at);
  EXPECT_FALSE(Body("/Single/Model/Block").IsKinematic());
  const std::string trace = trace_.str();
  EXPECT_EQ(trace.find("ragdoll.physical"), trace.rfind("ragdoll.physical"));
  EXPECT_NE(trace.find("\"ragdoll\":\"/Single/Model\",\"bodies\":1"), std::string::npos);
}

TEST_F(Ragdolls, ThePushOnTheSecondBodyNeedsASecondBody) {
  At("/Single/Model").MakePhysical();
  At("/Single/Model").AddForce1({500, 0, 0});
  w_.Get("/Dummy").SetActive(true);
  At("/Dummy/Model").MakePhysical();
  At("/Dummy/Model").AddForce1({500, 0, 0});
  w_.Step(2);
  EXPECT_EQ(Body("/Single/Model/Block").Velocity().x, 0);
  EXPECT_GT(Body("/Dummy/Model/Torso/Leg").Velocity().x, 1);
}

TEST_F(Ragdolls, TheHeadFixTakesTheHeadsTurn) {
  engine::Transform& head = w_.Get("/Single/Model/Head").transform();
  engine::Transform& fix = w_.Get("/Single/Model/HeadFix").transform();
  const engine::Quat turn = engine::Euler(10, 30, 0);
  head.SetLocalRotation(turn);
  At("/Single/Model").FixHeadRotation();
  EXPECT_GT(std::abs(glm::dot(fix.LocalRotation(), turn)), 1 - 1e-6f);
  EXPECT_GT(std::abs(glm::dot(head.LocalRotation(), glm::identity<engine::Quat>())), 1 - 1e-6f);
}

TEST_F(Ragdolls, ABodyPushedHardStopsOnAThinPlankInsteadOfPassingThroughIt) {
  At("/Single/Model").MakePhysical();
  // 200 units a second: four units a physics step, eighty times the plank's thickness.
  Body("/Single/Model/Block").AddForce({0, -10000, 0}, engine::ForceMode::Acceleration);
  w_.Step(60);
  EXPECT_GT(w_.Get("/Single/Model/Block").transform().Position().y, 2.0f);
}

class DeadEnemies : public test::EnemyScene {};

TEST_F(DeadEnemies, AHardPushDownLeavesTheBodyOnItsRoof) {
  railshot::Enemy& e = Named("Enemy1");
  Ragdoll& r = *e.GetComponentInChildren<Ragdoll>();
  EXPECT_EQ(e.HitObject(), r.GetBone(0));
  EXPECT_EQ(r.GetBone(0)->gameObject().Name(), "Pelvis");
  for (const auto& body : r.Bodies()) EXPECT_TRUE(body->IsKinematic() && body->ContinuousCollision());
  e.Hit(100, {0, -1, 0});  // 60 units a second into a roof one unit thick
  w_.Step(240);
  for (const auto& body : r.Bodies()) {
    SCOPED_TRACE(body->gameObject().Name());
    EXPECT_FALSE(body->IsKinematic());
    EXPECT_GT(body->transform().Position().y, 3.0f);  // the roof's top
    EXPECT_LT(body->transform().Position().y, 3.6f);
  }
}

}  // namespace
