// The screens of a level: menu text, start, win and lose screens, the health bar, delayed calls and the
// debugging level select, on the real screen templates.
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/store/pref_store.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_input.h"
#include "game/game.h"
#include "support/test_world.h"
#include "ui/animated_ui_panel.h"
#include "ui/invoker.h"
#include "ui/ui_controller.h"
#include "ui/ui_health.h"

namespace {

using railshot::UIController;

// Each test loads its own scene rather than leaving that to the fixture, so it can write saved
// values before the level reads them. Time moves only through Step, 1/60 s a frame, so frame
// counts in the tests stand for exact durations.
class Screens : public ::testing::Test {
 protected:
  // The file name is the same for every test, so the wipe comes after the switch to it: a level
  // number saved by an earlier test would otherwise change the menu text and the win screen.
  void SetUp() override {
    engine::SetPrefsFile(::testing::TempDir() + "/screens_prefs.json");
    engine::Prefs().DeleteAll();
  }
  // The path must name an object with a Text component, as the pointer is used unchecked.
  std::string Text(const char* path) { return w_.Get(path).GetComponent<engine::Text>()->text; }
  bool Active(const char* path) { return w_.Get(path).ActiveInHierarchy(); }

  test::TestWorld w_{1.0 / 60.0};
};

TEST_F(Screens, TheMenuNamesTheLevelFromTheSavedNumber) {
  // Saved before the load, and counted from 0: a stored 6 reads as LEVEL 7.
  engine::Prefs().SetInt("level", 6);
  ASSERT_TRUE(w_.Load("level1")) << w_.Errors();
  EXPECT_EQ(Text("/UI/MenuPanel/LevelText"), "LEVEL 7");
  EXPECT_TRUE(Active("/UI/MenuPanel"));
  EXPECT_FALSE(Active("/UI/GamePanel"));
}

TEST_F(Screens, StartClosesTheMenuShowsTheGameAndWinNamesTheLevelJustPlayed) {
  ASSERT_TRUE(w_.Load("level1")) << w_.Errors();
  auto* menuGroup = w_.Get("/UI/MenuPanel").GetComponent<engine::CanvasGroup>();
  EXPECT_FALSE(menuGroup->interactable);  // until the opening animation has ended
  // 20 frames are a third of a second, the time the opening animation is given to end.
  w_.Step(20);
  EXPECT_TRUE(menuGroup->interactable);

  UIController::Instance()->OnStart_BtnClick();
  EXPECT_FALSE(menuGroup->interactable);  // its buttons stop at once
  EXPECT_TRUE(Active("/UI/GamePanel"));
  EXPECT_TRUE(Active("/UI/MenuPanel"));  // still closing
  w_.Step(20);
  EXPECT_FALSE(Active("/UI/MenuPanel"));

  // No frame is stepped before the checks, so the panels must switch inside the call. The saved
  // number goes from 0 to 1 while the text still says LEVEL 1, the level just finished.
  railshot::Game::Instance()->OnFinishPlayer();
  EXPECT_FALSE(Active("/UI/GamePanel"));
  EXPECT_TRUE(Active("/UI/WinPanel"));
  EXPECT_EQ(Text("/UI/WinPanel/WinLevelText"), "COMPLETE\nLEVEL 1");
  EXPECT_EQ(engine::Prefs().GetInt("level"), 1);
}

TEST_F(Screens, AScreenOpenedAgainPlaysItsOpeningAnimationAndResponds) {
  ASSERT_TRUE(w_.Load("level1")) << w_.Errors();
  auto* menu = w_.Get("/UI/MenuPanel").GetComponent<railshot::AnimatedUIPanel>();
  auto* group = w_.Get("/UI/MenuPanel").GetComponent<engine::CanvasGroup>();
  w_.Step(20);
  // Opened again once closed, and again while still closing.
  for (int closingFrames : {30, 5}) {
    SCOPED_TRACE(closingFrames);
    menu->Close();
    w_.Step(closingFrames);
    menu->Open();
    w_.Step(20);
    EXPECT_TRUE(Active("/UI/MenuPanel"));
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
    EXPECT_TRUE(group->interactable);
  }
}

TEST_F(Screens, TheLevelSelectShowsWithTheMenuAndNeverCoversTheTouchArea) {
  ASSERT_TRUE(w_.Load("level1")) << w_.Errors();
  w_.Step(20);
  const engine::Vec2 lowerRight{500, 30};
  engine::GameObject* hit = engine::UiHit(w_.world(), lowerRight);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->Name(), "DebugLevelSelect");
  UIController::Instance()->OnStart_BtnClick();
  w_.Step(30);
  hit = engine::UiHit(w_.world(), lowerRight);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->Name(), "Touch");  // a tap there fires
}

TEST_F(Screens, TheLoseScreenOpensOneRealSecondLaterEvenInDeepSlowMotion) {
  ASSERT_TRUE(w_.Load("level1")) << w_.Errors();
  // At this scale 60 frames add only 0.001 s of game time, so a delay counted in game time would
  // run into the loop's limit of 200 frames.
  w_->time().SetScale(0.001f);
  w_.Step();
  railshot::Game::Instance()->LoseGame();
  EXPECT_FALSE(Active("/UI/GamePanel"));
  int frames = 0;
  while (!Active("/UI/LosePanel") && frames < 200) {
    w_.Step();
    ++frames;
  }
  EXPECT_EQ(frames, 60);
  // Losing leaves the saved level where it was.
  EXPECT_EQ(engine::Prefs().GetInt("level"), 0);
}

TEST_F(Screens, HealthBarLightsASegmentPerTenPointsAndFlashesOnDrops) {
  ASSERT_TRUE(w_.Load("level1")) << w_.Errors();
  UIController::Instance()->OnStart_BtnClick();
  w_.Step();
  auto* bar = w_.Get("/UI/GamePanel/HealthBar").GetComponent<railshot::UIHealth>();
  auto* flash = w_.Get("/UI/GamePanel/HealthBar").GetComponent<engine::Animator>();
  struct Case {
    float hp;
    int lit;
    bool hit;
  };
  // The order matters, as each value is judged against the one before: 95 flashes after 100 but
  // not after 90. A started ten lights its segment, so 91 gives 10 and 90 gives 9.
  const Case cases[] = {{100, 10, false}, {95, 10, true},  {91, 10, true},
                        {90, 9, true},    {95, 10, false}, {0, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hp);
    // Back to idle first, or a "hit" left by the previous case would pass for a new flash.
    flash->Play("idle");
    bar->UpdateHp(c.hp);
    int lit = 0;
    for (int i = 0; i < 10; ++i) {
      lit += w_.Get("/UI/GamePanel/HealthBar/Segment" + std::to_string(i)).ActiveSelf() ? 1 : 0;
    }
    EXPECT_EQ(lit, c.lit);
    EXPECT_EQ(flash->CurrentStateName() == "hit", c.hit);
    w_.Step();
  }
}

// Bound calls point at this object, so it must outlive whatever is still scheduled, and `world`
// must be set before Chain runs.
struct Calls {
  std::vector<std::string> log;
  engine::World* world = nullptr;
  void First() { log.push_back("first"); }
  void Second() { log.push_back("second"); }
  void Chain() {
    log.push_back("chain");
    railshot::Invoker::InvokeDelayed(*world, railshot::Invokable::Bind<&Calls::Second>(this), 0);
  }
};

TEST_F(Screens, DelayedCallsRunInOrderOnRealTimeAndChainedOnesWaitAnUpdate) {
  Calls calls;
  calls.world = &w_.world();
  // Scheduled while game time is still 0: due `delay` seconds after the start of the application.
  railshot::Invoker::InvokeDelayed(w_.world(), railshot::Invokable::Bind<&Calls::First>(&calls), 0.05f);
  railshot::Invoker::InvokeDelayed(w_.world(), railshot::Invokable::Bind<&Calls::Second>(&calls), 0.05f);
  // The invoker's object is a helper: its path stays plain, and it took none of the scene's run-time numbers.
  EXPECT_NE(w_->Find("/_TavrelInvoker"), nullptr);
  EXPECT_EQ(w_->CreateObject("Shot").Name(), "Shot#1");
  // With game time stopped, only real time can bring the calls due.
  w_->time().SetScale(0);
  w_.Step(2);  // created now; its first update comes with the next frame's start
  EXPECT_TRUE(calls.log.empty());
  // 0.05 s is three frames: after two nothing is due, after four both calls have run.
  w_.Step(2);
  EXPECT_EQ(calls.log, (std::vector<std::string>{"first", "second"}));
  calls.log.clear();
  railshot::Invoker::InvokeDelayed(w_.world(), railshot::Invokable::Bind<&Calls::Chain>(&calls), 0);
  w_.Step();
  EXPECT_EQ(calls.log, (std::vector<std::string>{"chain"}));
  w_.Step();
  EXPECT_EQ(calls.log, (std::vector<std::string>{"chain", "second"}));
}

TEST_F(Screens, ADelayedCallOfOneSecondRunsSixtyFramesLaterFromAnyFrame) {
  // Sums of 1/60 s drift above and below whole seconds; the call must not be a frame late at some of them.
  Calls calls;
  w_.Step();
  // `start` only labels the round. A round takes 60 frames plus 7 - 60 % 7 = 3 more, so each call
  // is scheduled 63 frames after the last, at another point of the drifting sum.
  for (int start = 0; start < 400; start += 7) {
    SCOPED_TRACE(start);
    calls.log.clear();
    railshot::Invoker::InvokeDelayed(w_.world(), railshot::Invokable::Bind<&Calls::First>(&calls), 1.0f);
    int frames = 0;
    // The limit turns a call that never comes into a wrong count instead of an endless loop.
    while (calls.log.empty() && frames < 100) {
      w_.Step();
      ++frames;
    }
    EXPECT_EQ(frames, 60);
    w_.Step(7 - frames % 7);
  }
}

TEST_F(Screens, TheLevelSelectListsAllButTheLastSceneAndLoadsThePick) {
  // A world of its own, since the scene list must come from the fixture's assets and not from the
  // game's.
  test::TestWorld w(1.0 / 60.0, test::Fixture("game/assets"));
  ASSERT_TRUE(w.Load("gamma")) << w.Errors();
  w.Step();
  auto* dropdown = w.Get("/Canvas/Select").GetComponent<engine::Dropdown>();
  EXPECT_EQ(dropdown->Options(), (std::vector<std::string>{"alpha", "beta", "gamma", "delta"}));
  // Options count from 0, so 2 is "gamma", the scene already loaded.
  EXPECT_EQ(dropdown->Value(), 2);
  w.Step(3);
  EXPECT_EQ(w->CurrentSceneName(), "gamma");  // selecting the current level loaded nothing
  dropdown->SetValue(0);
  w.Step();
  EXPECT_EQ(w->CurrentSceneName(), "alpha");
}

}  // namespace
