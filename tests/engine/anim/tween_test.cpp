// Tweens on frame routines: their pace on game and real time under slow motion, a zero duration, easing,
// and RotateTo landing on its rotation or stopping when its target is removed.
#include "engine/tween/tween.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/world.h"
#include "support/probe.h"
#include "support/test_world.h"

namespace {

using engine::TimeBase;

// A running world with a component to own the tweens; the clocks already carry a frame delta.
class TweenTest : public ::testing::Test {
 protected:
  TweenTest() { Reset(1.0f); }

  void Reset(float scale) {
    w_ = std::make_unique<test::TestWorld>(1.0 / 60.0);
    owner_ = &(*w_)->CreateObject("Host").AddComponent<test::Probe>();
    owner_->logUpdates = false;
    (*w_)->time().SetScale(scale);
    w_->Step();
  }
  engine::World& World() { return w_->world(); }
  bool Running(engine::RoutineHandle h) { return World().routines().IsRunning(h); }
  // Steps until the routine ends (at most `limit` frames); the number of frames stepped.
  int StepUntilDone(engine::RoutineHandle h, int limit = 1000) {
    int frames = 0;
    while (Running(h) && frames < limit) {
      w_->Step();
      ++frames;
    }
    return frames;
  }

  std::unique_ptr<test::TestWorld> w_;
  test::Probe* owner_ = nullptr;
};

TEST_F(TweenTest, FloatKeepsItsPaceOnRealTimeAndSlowsOnGameTime) {
  struct Case {
    TimeBase base;
    float scale;
    int sets;  // values written, the first at the start; -1: it never gets anywhere
  };
  const Case cases[] = {{TimeBase::Game, 1.0f, 30},
                        {TimeBase::Game, 0.2f, 150},
                        {TimeBase::Real, 0.2f, 30},
                        {TimeBase::Real, 0.0f, 30},
                        {TimeBase::Game, 0.0f, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.base == TimeBase::Game ? "game" : "real") << " time at scale "
                                    << c.scale);
    Reset(c.scale);
    std::vector<float> values;
    const engine::RoutineHandle h = owner_->StartRoutine(engine::TweenFloat(
        World().time(), [&values](float v) { values.push_back(v); }, 2.0f, 4.0f, 0.5f, c.base));
    const int frames = StepUntilDone(h, 400);
    if (c.sets < 0) {
      EXPECT_TRUE(Running(h));
      for (float v : values) EXPECT_EQ(v, 2.0f);
      continue;
    }
    EXPECT_EQ(frames, c.sets - 1);
    ASSERT_EQ(values.size(), static_cast<std::size_t>(c.sets));
    for (std::size_t k = 0; k + 1 < values.size(); ++k) {
      EXPECT_NEAR(values[k], 2.0f + 2.0f * static_cast<float>(k + 1) / static_cast<float>(c.sets), 1e-4);
    }
    EXPECT_EQ(values.back(), 4.0f);
  }
}

TEST_F(TweenTest, NoDurationSetsTheEndValueAtOnce) {
  for (float duration : {0.0f, -1.0f}) {
    SCOPED_TRACE(duration);
    std::vector<float> values;
    const engine::RoutineHandle h = owner_->StartRoutine(engine::TweenFloat(
        World().time(), [&values](float v) { values.push_back(v); }, 2.0f, 4.0f, duration, TimeBase::Game));
    EXPECT_FALSE(Running(h));
    EXPECT_EQ(values, std::vector<float>{4.0f});
  }
}

TEST_F(TweenTest, EaseShapesTheBlend) {
  std::vector<float> values;
  // 0.4 s at 1/60 s: 24 values, the sixth a quarter of the way and the twelfth halfway.
  owner_->StartRoutine(engine::TweenFloat(
      World().time(), [&values](float v) { values.push_back(v); }, 2.0f, 4.0f, 0.4f, TimeBase::Real,
      &engine::InOutCubic));
  w_->Step(30);
  ASSERT_EQ(values.size(), 24u);
  EXPECT_NEAR(values[5], 2.0f + 2.0f * engine::InOutCubic(0.25f), 1e-4);
  EXPECT_NEAR(values[11], 3.0f, 1e-4);
  EXPECT_EQ(values.back(), 4.0f);
}

TEST_F(TweenTest, RotateToTurnsTheWorldRotationOntoItsTarget) {
  Reset(0.2f);
  engine::GameObject& parent = World().CreateObject("Parent");
  parent.transform().SetRotation(engine::Euler(0, 90, 0));
  engine::GameObject& turret = World().CreateObject("Turret", &parent.transform());
  turret.transform().SetRotation(engine::Euler(0, 30, 0));
  const engine::Quat to = engine::Euler(0, 120, 0);
  const engine::RoutineHandle h = owner_->StartRoutine(engine::RotateTo(
      World().time(), engine::Ref<engine::Transform>(&turret.transform()), to, 0.5f, TimeBase::Real));
  w_->Step(14);
  // 15 of 30 steps; a normalised blend halfway is the half-angle rotation.
  EXPECT_LT(engine::QuatAngle(turret.transform().Rotation(), engine::Euler(0, 75, 0)), 0.01f);
  EXPECT_EQ(StepUntilDone(h), 15);
  EXPECT_LT(engine::QuatAngle(turret.transform().Rotation(), to), 0.001f);
  EXPECT_LT(engine::QuatAngle(turret.transform().LocalRotation(), engine::Euler(0, 30, 0)), 0.001f);
}

TEST_F(TweenTest, RotateToStopsWhenItsTargetIsRemoved) {
  engine::GameObject& turret = World().CreateObject("Turret");
  const engine::RoutineHandle h = owner_->StartRoutine(
      engine::RotateTo(World().time(), engine::Ref<engine::Transform>(&turret.transform()),
                       engine::Euler(0, 90, 0), 1.0f, TimeBase::Game));
  w_->Step(5);
  World().Destroy(&turret);
  w_->Step(2);
  EXPECT_FALSE(Running(h));
}

}  // namespace
