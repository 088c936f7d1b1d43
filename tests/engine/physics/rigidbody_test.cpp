// Rigid bodies through the frame: gravity and write-back, the four force modes, forces held over frames
// without a step, no steps while time stands still, the kinematic switch, explosions and joint chains.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/physics_fixture.h"

namespace {

using engine::ForceMode;
using engine::Vec3;

// Drives bodies by forces, velocities and transforms, mostly in frames of one 0.02 s step, and
// compares the outcome with values worked out by hand. Input goes in through the body, the step
// turns it into motion, and the result is read from the body, its transform and ray queries, which
// must agree. Loops destroy their body at the end of each pass to keep the next case clear of it.
// The chain tests share one builder and two measures over the links it stored, so the chain is
// built before it is measured.
class Rigidbodies : public test::PhysicsTest {};

TEST_F(Rigidbodies, DynamicBodyFallsUnderGravityAndWritesItsTransform) {
  engine::Rigidbody& body = Body("Crate", {0, 10, 0});
  w_.Step(50);  // one second
  EXPECT_NEAR(body.Velocity().y, -9.81f, 0.01f);
  // Fifty separate steps need not match the continuous fall of 4.905: adding gravity before moving
  // gives 9.81 x 0.0004 x 1275, about 5.003, and the 0.15 tolerance admits that difference of 0.1.
  EXPECT_NEAR(body.transform().Position().y, 10 - 0.5f * 9.81f, 0.15f);
  EXPECT_EQ(RayHit({0, 20, 0}, {0, -1, 0}), "Crate");
  engine::RaycastHit hit;
  ASSERT_TRUE(physics().Raycast({0, 20, 0}, {0, -1, 0}, 30, engine::LayerMask{engine::kAllLayers}, hit));
  EXPECT_NEAR(hit.point.y, body.transform().Position().y + 0.5f, 1e-3) << "queries see where it fell to";
}

TEST_F(Rigidbodies, ChildColliderRidesWithItsBody) {
  engine::Rigidbody& body = Body("Cart", {0, 0, 0}, 1, false);
  // The cart is already active when the flag is parented to it, so the flag's collider has to join
  // a body that is in the simulation.
  engine::GameObject& flag = Object("Flag", {0, 3, 0}, 0, &body.gameObject());
  flag.AddComponent<engine::SphereCollider>().radius = 0.25f;
  flag.SetActive(true);
  body.SetVelocity({5, 0, 0});
  w_.Step(50);
  EXPECT_NEAR(body.transform().Position().x, 5, 1e-3);
  EXPECT_NEAR(flag.transform().Position().x, 5, 1e-3);
  EXPECT_EQ(RayHit({5, 3, -5}, {0, 0, 1}), "Flag");
  EXPECT_EQ(RayHit({0, 3, -5}, {0, 0, 1}), "");
}

TEST_F(Rigidbodies, EachForceModeChangesTheVelocityAsItSays) {
  struct Case {
    ForceMode mode;
    float expected;  // velocity along x after one 0.02 s step of 10 units on a body of mass 2
  };
  const Case cases[] = {
      {ForceMode::Force, 10.0f / 2 * 0.02f},
      {ForceMode::Acceleration, 10.0f * 0.02f},
      {ForceMode::Impulse, 10.0f / 2},
      {ForceMode::VelocityChange, 10.0f},
  };
  float lane = 0;
  for (const Case& c : cases) {
    engine::Rigidbody& body = Body("Puck", {0, lane += 5, 0}, 2, false);  // apart, so that pucks never meet
    body.AddForce({10, 0, 0}, c.mode);
    w_.Step();
    EXPECT_NEAR(body.Velocity().x, c.expected, 1e-4) << static_cast<int>(c.mode);
    // The second step must leave the speed alone: a Force kept after its step would take 0.1 to
    // 0.2.
    w_.Step();
    EXPECT_NEAR(body.Velocity().x, c.expected, 1e-4) << static_cast<int>(c.mode) << ": acts once";
    w_->Destroy(&body.gameObject());
  }
}

TEST_F(Rigidbodies, ForceAddedInAFrameWithoutAStepActsAtTheNextStep) {
  engine::Rigidbody& body = Body("Puck", {0, 0, 0}, 2, false);
  // Leftover time of 0.01 s or more would let the first advance complete a step. Starting from
  // none, 0.01 gives no step and 0.01 + 0.01 reaches the 0.02 step once.
  ASSERT_LT(physics().Accumulated(), 1e-6);
  body.AddForce({10, 0, 0});
  body.AddForce({0, 0, 5}, ForceMode::Acceleration);
  ASSERT_EQ(physics().Advance(0.01f, 0.02f), 0);
  EXPECT_EQ(body.Velocity(), Vec3(0, 0, 0)) << "nothing moves before the step";
  ASSERT_EQ(physics().Advance(0.01f, 0.02f), 1);
  EXPECT_NEAR(body.Velocity().x, 0.1f, 1e-5);
  EXPECT_NEAR(body.Velocity().z, 0.1f, 1e-5);
}

TEST_F(Rigidbodies, ForceAtAPositionOffTheCentreTurnsTheBody) {
  engine::Rigidbody& body = Body("Crate", {0, 0, 0}, 1, false);
  body.AddForceAtPosition({10, 0, 0}, {0, 1, 0});
  w_.Step();
  EXPECT_GT(body.Velocity().x, 0);
  EXPECT_LT(body.AngularVelocity().z, 0) << "(up) x (right) = -forward";
  EXPECT_NEAR(body.AngularVelocity().x, 0, 1e-6);
}

TEST_F(Rigidbodies, ExplosionPushesFromItsCentreFallingOffToItsRadius) {
  struct Case {
    const char* what;
    Vec3 body;
    float radius;
    float upwards;
    Vec3 expected;  // velocity change for a force of 10 in VelocityChange mode
  };
  // The push fades as 1 - distance / radius, measured to the body's centre: at 1 of 2 units it
  // halves 10 to 5, where the box's near face at 0.5 would give 7.5. An upwards value of 1 lowers
  // the point the push comes from by 1, which turns it to 45 degrees, but the fade still uses the
  // true distance: 1 - 1/4 = 0.75.
  const Case cases[] = {
      {"half way out", {1, 0, 0}, 2, 0, {5, 0, 0}},
      {"beyond the radius", {3, 0, 0}, 2, 0, {0, 0, 0}},
      {"radius 0 reaches anywhere", {0, 0, 30}, 0, 0, {0, 0, 10}},
      {"pushed from below", {1, 0, 0}, 4, 1, {0.75f * 10 * 0.70710677f, 0.75f * 10 * 0.70710677f, 0}},
  };
  for (const Case& c : cases) {
    engine::Rigidbody& body = Body("Barrel", c.body, 3, false);
    body.AddExplosionForce(10, {0, 0, 0}, c.radius, c.upwards, ForceMode::VelocityChange);
    // Read before any step, so this mode must act on the velocity at once.
    const Vec3 v = body.Velocity();
    EXPECT_NEAR(v.x, c.expected.x, 1e-4) << c.what;
    EXPECT_NEAR(v.y, c.expected.y, 1e-4) << c.what;
    EXPECT_NEAR(v.z, c.expected.z, 1e-4) << c.what;
    w_->Destroy(&body.gameObject());
    w_.Step();
  }
}

TEST_F(Rigidbodies, NoStepsRunWhileTimeStandsStillOrTheStepIsZero) {
  engine::Rigidbody& body = Body("Crate", {0, 10, 0});
  const uint64_t before = physics().StepCount();
  w_->time().SetScale(0);
  w_.Step(20);
  EXPECT_EQ(physics().StepCount(), before);
  EXPECT_EQ(body.transform().Position().y, 10);

  w_->time().SetScale(1);
  w_->time().SetFixedStep(0);
  w_.Step(20);
  EXPECT_EQ(physics().StepCount(), before);
  EXPECT_EQ(body.Velocity(), Vec3(0, 0, 0));

  w_->time().SetFixedStep(0.02f);
  w_.Step();
  EXPECT_EQ(physics().StepCount(), before + 1) << "no backlog of steps builds up while the step is 0";
}

TEST_F(Rigidbodies, KinematicBodyFollowsItsTransformAndIgnoresForces) {
  engine::Rigidbody& body = Body("Lift", {0, 0, 5});
  body.SetKinematic(true);
  body.AddForce({0, 100, 0}, ForceMode::VelocityChange);
  body.AddForce({0, 100, 0});
  body.transform().SetPosition({0, 2, 5});
  w_.Step(10);
  EXPECT_EQ(body.transform().Position(), Vec3(0, 2, 5)) << "neither gravity nor forces move it";
  EXPECT_EQ(RayHit({0, 2, 0}, {0, 0, 1}), "Lift");
  EXPECT_EQ(RayHit({0, 0, 0}, {0, 0, 1}), "");
}

TEST_F(Rigidbodies, KinematicToDynamicKeepsThePoseAndStartsAtRest) {
  engine::Rigidbody& body = Body("Bone", {0, 5, 0});
  body.SetKinematic(true);
  // Animated along x for a while, then let go mid-way through a turn.
  for (int i = 1; i <= 10; ++i) {
    // Half a unit per 0.02 s frame is 25 units/s; if the switch to dynamic kept it, x would be 6.5
    // after one step instead of 6.
    body.transform().SetPosition({i * 0.5f, 5, 0});
    w_.Step();
  }
  const engine::Quat turned = engine::Euler({0, 30, 10});
  // This pose is set with no frame before the switch, so SetKinematic has to take it from the
  // transform; the last pose a step saw is x 5.
  body.transform().SetRotation(turned);
  body.transform().SetPosition({6, 5, 0});
  body.SetKinematic(false);
  EXPECT_EQ(body.Velocity(), Vec3(0, 0, 0));
  w_.Step();
  const Vec3 p = body.transform().Position();
  EXPECT_NEAR(p.x, 6, 1e-4) << "it does not carry the animation's speed";
  EXPECT_NEAR(p.y, 5, 0.01f) << "one step of falling at most";
  EXPECT_GT(std::abs(glm::dot(body.transform().Rotation(), turned)), 0.9999f);
  EXPECT_NEAR(body.Velocity().y, -9.81f * 0.02f, 1e-3);
  EXPECT_FALSE(body.IsKinematic());
}

// Three capsules hanging from the world by character joints, let go sideways.
class JointChain : public test::PhysicsTest {
 protected:
  static constexpr float kLength = 1;

  // Lays the links end to end along x. A quarter turn about z takes local +y to world -x, so the
  // anchor at +0.5 lands at x = i: for the first link, centred at 0.5, that is x 0, the fixed
  // world point, as its previous body is null; for the second it is x 1, the first link's far end.
  // Parts are filled before activation, and kinematic_ is read here, so set it before the call.
  void Build(float damping = 0.05f) {
    engine::Rigidbody* previous = nullptr;
    for (int i = 0; i < 3; ++i) {
      engine::GameObject& link = Object(names_[i], {(i + 0.5f) * kLength, 10, 0});
      link.transform().SetRotation(engine::Euler({0, 0, 90}));  // capsules lying along x
      auto& body = link.AddComponent<engine::Rigidbody>();
      body.isKinematic = kinematic_;
      body.drag = body.angularDrag = damping;
      auto& capsule = link.AddComponent<engine::CapsuleCollider>();
      capsule.radius = 0.15f;
      capsule.height = kLength;
      auto& joint = link.AddComponent<engine::CharacterJoint>();
      joint.connectedBody = previous;
      joint.anchor = {0, kLength / 2, 0};  // the end nearer the previous link
      joint.axis = {0, 1, 0};
      joint.swingAxis = {1, 0, 0};
      joint.swing1Limit = joint.swing2Limit = 90;
      link.SetActive(true);
      links_.push_back(&body);
      previous = &body;
    }
  }
  // Takes the larger of linear and angular speed over the links, so one bound catches both a link
  // that flies off and one that spins in place.
  float FastestLink() const {
    float fastest = 0;
    for (const engine::Rigidbody* b : links_) {
      fastest = std::max({fastest, engine::Length(b->Velocity()), engine::Length(b->AngularVelocity())});
    }
    return fastest;
  }
  // How far each link's pivot has drifted from where it is tied (the world point or the previous link's end).
  float WidestGap() const {
    float widest = 0;
    Vec3 tie{0, 10, 0};
    for (const engine::Rigidbody* b : links_) {
      widest = std::max(widest, engine::Distance(b->transform().TransformPoint({0, kLength / 2, 0}), tie));
      tie = b->transform().TransformPoint({0, -kLength / 2, 0});
    }
    return widest;
  }

  const char* names_[3] = {"Upper", "Middle", "Lower"};
  bool kinematic_ = false;
  // Pointers to components owned by the world, in build order from the top down. FastestLink and
  // WidestGap read through each of them, so they need every link alive.
  std::vector<engine::Rigidbody*> links_;
};

TEST_F(JointChain, ThreeCapsuleChainSwingsWithoutBlowingUp) {
  Build();
  EXPECT_EQ(physics().LiveJointCount(), 3u);
  float fastest = 0;
  float widest = 0;
  // Ten seconds are sampled frame by frame, since a brief burst of speed or stretch could be gone
  // by the last frame.
  for (int frame = 0; frame < 500; ++frame) {
    w_.Step();
    fastest = std::max(fastest, FastestLink());
    widest = std::max(widest, WidestGap());
  }
  EXPECT_GT(fastest, 1) << "the chain swings";
  // Falling 3 units at most gives under 8 units/s; the links' turn stays of the same order.
  EXPECT_LT(fastest, 15);
  EXPECT_LT(widest, 0.1f) << "the links stay tied (a solver drifts a little at the swing's peak)";
}

TEST_F(JointChain, DampedChainSettlesHangingStraightDown) {
  // Drag of 1 drains the swing within the 30 s run, leaving the link centres at y 9.5, 8.5 and
  // 7.5.
  Build(1);
  w_.Step(1500);
  EXPECT_LT(FastestLink(), 0.05f);
  for (int i = 0; i < 3; ++i) {
    const Vec3 p = links_[i]->transform().Position();
    EXPECT_NEAR(p.x, 0, 0.05f) << names_[i];
    EXPECT_NEAR(p.y, 10 - (i + 0.5f) * kLength, 0.05f) << names_[i];
  }
}

TEST_F(JointChain, JointsActOnlyOnceABodyIsDynamicAndGoWithTheirBodies) {
  kinematic_ = true;
  Build();
  EXPECT_EQ(physics().LiveJointCount(), 0u) << "a kinematic ragdoll is held by its animation";
  for (engine::Rigidbody* b : links_) b->SetKinematic(false);
  EXPECT_EQ(physics().LiveJointCount(), 3u);
  w_.Step(5);
  w_->Destroy(&links_[1]->gameObject());
  w_.Step();
  EXPECT_EQ(physics().LiveJointCount(), 1u) << "the middle link's own joint and the lower one's go";
  w_.Step(50);
  EXPECT_LT(links_[2]->transform().Position().y, 9) << "the lower link falls free";
}

}  // namespace
