// Slow motion: ramps in real time with their one-frame start, the doubled return to 1, the fixed step that
// follows the scale, the speed-up after shots, and the tutorial's standstill.
#include "timing/time_slower.h"

#include <gtest/gtest.h>

#include "encounters/action.h"
#include "encounters/action_controller.h"
#include "engine/store/pref_store.h"
#include "player/player.h"
#include "support/test_world.h"
#include "ui/tutorial.h"
#include "ui/ui_controller.h"

namespace {

using railshot::TimeSlower;

class TimeSlowing : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(w_.Load(test::Fixture("player/run.json"))) << w_.Errors(); }
  TimeSlower& slower() { return *TimeSlower::Instance(); }
  float Scale() { return w_->time().Scale(); }
  // Frames until the scale reaches `target` (within 1e-6), at most `limit`.
  int FramesUntil(float target, int limit = 400) {
    for (int n = 1; n <= limit; ++n) {
      w_.Step();
      if (std::abs(Scale() - target) < 1e-6f) return n;
    }
    return -1;
  }
  test::TestWorld w_{1.0 / 60.0};
};

TEST_F(TimeSlowing, RampsLastTheirRealTimePlusOneFrameAtAnyScale) {
  struct Case {
    float from, to;
    int frames;  // asked between frames, the ramp's first step comes with the next frame: its duration
                 // at 60 frames a second, doubled towards exactly 1
  };
  const Case cases[] = {{1, 0.2f, 30}, {0.2f, 1, 60}, {1, 0.99f, 30}, {1, 0, 30}, {0, 1, 60}, {0, 0.2f, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    w_->time().SetScale(c.from);
    slower().Slow(c.to);
    EXPECT_EQ(FramesUntil(c.to), c.frames);
    EXPECT_FLOAT_EQ(w_->time().FixedStep(), c.to * 0.02f);
  }
}

TEST_F(TimeSlowing, CreationResetsTheScaleAndTheStep) {
  w_->time().SetScale(0.3f);
  ASSERT_TRUE(w_.Load(test::Fixture("player/run.json")));
  EXPECT_EQ(Scale(), 1);
  EXPECT_FLOAT_EQ(w_->time().FixedStep(), 0.02f);
}

TEST_F(TimeSlowing, ShotsRaiseTheScaleAndOnlyTheLastOneLetsItSinkBack) {
  railshot::Actions::ActionController::Instance()->StartAction(
      w_.Get("/Path/P2").GetComponent<railshot::Actions::Action>());
  EXPECT_EQ(FramesUntil(0.2f),
            31);  // the encounter starts in the next frame; its ramp's first step a frame later
  slower().UnslowFire(0.2f);
  w_.Step(6);  // 0.1 s later: two shots 0.1 s apart
  slower().UnslowFire(0.2f);
  EXPECT_EQ(FramesUntil(0.3f), 1);
  // The first shot's countdown was stopped: the scale holds 0.3 until 0.2 s after the second shot.
  int held = 0;
  while (std::abs(Scale() - 0.3f) < 1e-6f && held < 100) {
    w_.Step();
    ++held;
  }
  EXPECT_EQ(held, 12);  // the countdown ends 12 frames after the shot, and its ramp waits one more frame
  EXPECT_EQ(FramesUntil(0.2f), 5);  // the held count already took the ramp's first step
}

TEST_F(TimeSlowing, WithoutAnEncounterTheSpeedUpDoesNotSinkBack) {
  slower().UnslowFire(0.2f);
  EXPECT_EQ(FramesUntil(0.3f), 6);
  w_.Step(60);
  EXPECT_FLOAT_EQ(Scale(), 0.3f);
}

// The tutorial's run (tests/fixtures/ui/tutorial_run.json) on the first level: its encounter stops time, and
// each shot the weapon fires lets time run at 0.3 until half a second after the last one.
class TutorialTimeSlowing : public TimeSlowing {
 protected:
  void SetUp() override {
    engine::SetPrefsFile(::testing::TempDir() + "/tutorial_time_prefs.json");
    engine::Prefs().DeleteAll();
    ASSERT_TRUE(w_.Load(test::Fixture("ui/tutorial_run.json"))) << w_.Errors();
    ASSERT_TRUE(railshot::Tutorial::Active());
    railshot::UIController::Instance()->OnStart_BtnClick();
  }
  void Shoot() { railshot::Player::Instance()->Shoot({270, 480}, true); }
  // Frames that the scale holds `value` for, counting the one in which it starts to leave it.
  int HeldAt(float value) {
    int held = 0;
    while (std::abs(Scale() - value) < 1e-6f && held < 200) {
      w_.Step();
      ++held;
    }
    return held;
  }
};

TEST_F(TutorialTimeSlowing, TheEncounterStopsTimeAndEachShotLetsItRunAtPointThreeForHalfASecond) {
  int frames = 0;
  while (!railshot::Actions::ActionController::Instance()->Active() && frames++ < 600) w_.Step();
  EXPECT_EQ(FramesUntil(0), 30);  // the encounter's ramp: 0.5 s of real time from the frame after its start
  EXPECT_EQ(w_->time().FixedStep(), 0);
  ASSERT_TRUE(railshot::Player::Instance()->IsReadyToShoot());

  Shoot();
  EXPECT_EQ(FramesUntil(0.3f),
            6);  // asked between frames, the ramp's 0.1 s of real time starts with the next
  // 0.5 s after the shot its countdown ends, and the ramp back down waits one more frame.
  EXPECT_EQ(HeldAt(0.3f), 25);
  EXPECT_EQ(FramesUntil(0), 5);  // the held count already took the ramp's first step
  EXPECT_EQ(w_->time().FixedStep(), 0);

  // Two shots 0.1 s apart: the first one's countdown is stopped, and time stops 0.5 s after the second.
  Shoot();
  w_.Step(6);
  Shoot();
  EXPECT_EQ(FramesUntil(0.3f), 1);
  EXPECT_EQ(HeldAt(0.3f), 30);
  EXPECT_EQ(FramesUntil(0), 5);
  EXPECT_TRUE(railshot::Actions::ActionController::Instance()->Active()) << "the encounter ran out meanwhile";
}

}  // namespace
