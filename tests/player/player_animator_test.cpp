// The character's animator part: which trigger each pose sets (none for `current`), pose triggers that a
// transition left latched never cut the next pose short or bring a dead body back, and death handing the
// animator's object to physics.
#include "player/player_animator.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/anim/animator.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"
#include "support/test_world.h"
#include "support/trace_events.h"

namespace {

using railshot::AnimationType;

class CharacterAnimator : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(w_.Load(test::Fixture("player/animator/assets/scenes/figure.json"))) << w_.Errors();
    part().Init(nullptr);
    ASSERT_NE(part().FoundAnimator(), nullptr);
    trace_.Attach(w_.world());
  }
  railshot::PlayerAnimator& part() { return *w_.Get("/Body").GetComponent<railshot::PlayerAnimator>(); }
  engine::Animator& animator() { return *w_.Get("/Body/Figure").GetComponent<engine::Animator>(); }
  std::vector<std::string> Triggers() {
    std::vector<std::string> out;
    for (const engine::Json& j : trace_.Of("anim.trigger")) {
      EXPECT_EQ(j["animator"], "/Body/Figure");
      out.push_back(j["trigger"]);
    }
    return out;
  }

  test::TestWorld w_{1.0 / 60.0, test::Fixture("player/animator/assets")};
  test::TraceEvents trace_;
};

TEST_F(CharacterAnimator, EachPoseSetsTheTriggerOfItsNameAndCurrentSetsNone) {
  struct Case {
    AnimationType type;
    std::vector<std::string> triggers;
    const char* state;
  };
  const std::vector<Case> cases = {
      {AnimationType::current, {}, "flying"},
      {AnimationType::aimLeft, {"aimLeft"}, "aimLeft"},
      {AnimationType::aimRight, {"aimRight"}, "aimRight"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    SetUp();
    part().PlayAnim(c.type);
    EXPECT_EQ(Triggers(), c.triggers);
    w_.Step(10);
    EXPECT_EQ(animator().CurrentStateName(), c.state);
  }
  // And back to flight.
  part().PlayAnim(AnimationType::flying);
  w_.Step(10);
  EXPECT_EQ(animator().CurrentStateName(), "flying");
}

TEST_F(CharacterAnimator, ALatchedFlyingTriggerDoesNotCutTheNextAimShort) {
  // The end of an encounter asks for "flying" while the figure already flies: no transition takes it.
  part().PlayAnim(AnimationType::flying);
  w_.Step(30);
  ASSERT_EQ(animator().CurrentStateName(), "flying");
  part().PlayAnim(AnimationType::aimLeft);
  for (int i = 0; i < 60; ++i) {
    w_.Step();
    ASSERT_EQ(animator().CurrentStateName(), "aimLeft") << "frame " << i;
  }
}

TEST_F(CharacterAnimator, DeathIsFinalAndHandsTheFigureToPhysics) {
  engine::BoxCollider& box = *w_.Get("/Body/Figure").GetComponent<engine::BoxCollider>();
  engine::Rigidbody& body = *w_.Get("/Body/Figure").GetComponent<engine::Rigidbody>();
  ASSERT_FALSE(box.Enabled());
  ASSERT_TRUE(body.IsKinematic());
  // A "flying" left latched, and an aim asked for in the frame of death, listed before death in the
  // controller.
  part().PlayAnim(AnimationType::flying);
  w_.Step(5);
  part().PlayAnim(AnimationType::aimRight);
  part().Die();
  EXPECT_EQ(Triggers(), (std::vector<std::string>{"flying", "aimRight", "die"}));
  EXPECT_TRUE(box.Enabled());
  EXPECT_FALSE(body.IsKinematic());
  const float height = w_.Get("/Body/Figure").transform().Position().y;
  for (int i = 0; i < 60; ++i) {
    w_.Step();
    ASSERT_EQ(animator().CurrentStateName(), "die") << "frame " << i;
  }
  EXPECT_LT(w_.Get("/Body/Figure").transform().Position().y, height - 1) << "the body falls";
}

}  // namespace
