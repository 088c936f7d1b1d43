// The character: readiness after an encounter starts (real time, any scale), taps that fire nothing,
// damage and death during an encounter, the approach and start of encounters along the run, the finish
// flight.
#include "player/player.h"

#include <gtest/gtest.h>

#include "encounters/action.h"
#include "encounters/action_controller.h"
#include "game/game.h"
#include "player/player_path_mover.h"
#include "player/player_weapon_controller.h"
#include "support/test_world.h"
#include "ui/ui_controller.h"

namespace {

using railshot::Player;
using railshot::Actions::Action;
using railshot::Actions::ActionController;

class Character : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(w_.Load(test::Fixture("player/run.json"))) << w_.Errors();
    trace_.str("");
    w_->trace().SetOutput(&trace_);
  }
  Player& player() { return *Player::Instance(); }
  railshot::PlayerPathMover& mover() { return *player().PathMover(); }
  Action& ActionAt(const char* point) {
    return *w_.Get(std::string("/Path/") + point).GetComponent<Action>();
  }
  int Count(const std::string& ev) {
    int n = 0;
    const std::string s = trace_.str();
    for (std::size_t at = s.find("\"ev\":\"" + ev + "\""); at != std::string::npos;
         at = s.find("\"ev\":\"" + ev + "\"", at + 1)) {
      ++n;
    }
    return n;
  }
  void StartGame() { railshot::UIController::Instance()->OnStart_BtnClick(); }

  test::TestWorld w_{1.0 / 60.0};
  std::ostringstream trace_;
};

TEST_F(Character, StandsAtThePathStartUntilTheGameStarts) {
  w_.Step(30);
  EXPECT_TRUE(engine::ApproxEqual(player().Position(), {0, 0, 0}));
  EXPECT_FALSE(mover().Moving());
  StartGame();
  w_.Step(30);
  EXPECT_TRUE(mover().Moving());
  EXPECT_GT(player().Position().z, 0);
}

TEST_F(Character, ReadinessComesHalfARealSecondAfterTheStartAtAnyScale) {
  for (float scale : {1.0f, 0.2f, 0.0f}) {
    SCOPED_TRACE(scale);
    ASSERT_TRUE(w_.Load(test::Fixture("player/run.json")));
    w_->trace().SetOutput(&trace_);
    trace_.str("");
    ActionController::Instance()->StartAction(&ActionAt("P2"));
    w_.Step();
    w_->time().SetScale(scale);
    for (int i = 0; i < 29; ++i) {
      player().Shoot({270, 480}, true);  // taps before readiness fire nothing
      w_.Step();
    }
    player().Shoot({270, 480}, true);
    EXPECT_EQ(Count("shot"), 0);
    w_.Step();
    player().Shoot({270, 480}, true);
    EXPECT_EQ(Count("shot"), 1);
    // The tap aimed at empty sky: 100 units along the camera ray.
    EXPECT_NE(trace_.str().find("\"forced\":true"), std::string::npos);
  }
}

TEST_F(Character, AnEncounterOrALifeEndingWithinTheReadinessDelayLeavesTheCharacterUnready) {
  // The encounter ends (or the character dies) 10 frames after its start; the readiness that was due
  // 30 frames after the start must not come, so taps between encounters fire nothing.
  for (bool die : {false, true}) {
    SCOPED_TRACE(die ? "death" : "end");
    ASSERT_TRUE(w_.Load(test::Fixture("player/run.json")));
    w_->trace().SetOutput(&trace_);
    trace_.str("");
    StartGame();
    ActionController::Instance()->StartAction(&ActionAt("P2"));
    w_.Step(10);
    ASSERT_TRUE(ActionController::Instance()->Active());
    if (die) {
      player().BulletHit(1000);
    } else {
      ActionController::Instance()->EndAction(false);
    }
    ASSERT_FALSE(ActionController::Instance()->Active());
    w_.Step(60);
    player().Shoot({270, 480}, true);
    EXPECT_EQ(Count("shot"), 0);
  }
}

TEST_F(Character, HoldingFiresOnlyWhenTheCooldownAllows) {
  ActionController::Instance()->StartAction(&ActionAt("P2"));
  w_.Step(40);
  player().Shoot({270, 480}, true);
  player().Shoot({270, 480}, false);  // cooling down
  EXPECT_EQ(Count("shot"), 1);
  player().Shoot({270, 480}, true);  // a tap is forced through
  EXPECT_EQ(Count("shot"), 2);
  EXPECT_NE(trace_.str().find("\"hand\":\"left\""), std::string::npos);
  EXPECT_NE(trace_.str().find("\"hand\":\"right\""), std::string::npos);
}

TEST_F(Character, DamageClampsAtZeroAndDeathEndsTheEncounterAtOnce) {
  StartGame();
  w_.Step(20);
  ActionController::Instance()->StartAction(&ActionAt("P2"));
  w_.Step(2);
  ASSERT_TRUE(ActionController::Instance()->Active());
  player().BulletHit(30);
  player().BulletHit(500);
  EXPECT_FALSE(player().Alive());
  EXPECT_FALSE(ActionController::Instance()->Active());  // ended in the same call
  EXPECT_EQ(Count("encounter.end"), 1);
  EXPECT_EQ(Count("game.lose"), 1);
  EXPECT_NE(trace_.str().find("\"ev\":\"player.damage\",\"hp\":0"), std::string::npos);
  player().BulletHit(10);  // later hits change nothing
  EXPECT_EQ(Count("player.damage"), 2);
  EXPECT_FALSE(mover().Moving());
  w_.Step(59);
  EXPECT_FALSE(w_.Get("/UI/LosePanel").ActiveSelf());
  w_.Step(1);
  EXPECT_TRUE(w_.Get("/UI/LosePanel").ActiveSelf());
}

TEST_F(Character, EncountersAreApproachedAndStartedAlongTheRun) {
  StartGame();
  for (int i = 0; i < 2000 && Count("game.win") == 0; ++i) w_.Step();
  // The points are flat, so each point's distance for the look-ahead is that of the next point: P2's
  // encounter (approach 5) is approached 5 units before P3, after it started; P4's (approach 15) is found at
  // P3 and approached 15 units before P5, and found and approached again on arrival at P4.
  const std::string t = trace_.str();
  EXPECT_EQ(Count("path.trigger"), 2);  // P1 on arrival, P2's end trigger when its encounter ends
  EXPECT_EQ(Count("encounter.approach"), 3);
  EXPECT_EQ(Count("encounter.start"), 2);
  EXPECT_EQ(Count("encounter.end"), 2);
  EXPECT_EQ(Count("game.win"), 1);
  EXPECT_LT(t.find("\"action\":\"/Path/P2\""), t.find("\"action\":\"/Path/P4\""));
}

TEST_F(Character, AfterTheFinishItFliesStraightOnForFifteenRealSeconds) {
  StartGame();
  for (int i = 0; i < 3000 && Count("game.win") == 0; ++i) w_.Step();
  ASSERT_EQ(Count("game.win"), 1);
  const engine::Vec3 end = player().Position();
  const engine::Vec3 forward = w_.Get("/Player").transform().Forward();
  w_.Step(60);
  EXPECT_NEAR(engine::Distance(player().Position(), end), 15.0f, 0.3f);
  w_->time().SetScale(0.5f);
  w_.Step(60 * 15);
  const float flown = engine::Distance(player().Position(), end);
  w_.Step(120);
  EXPECT_FLOAT_EQ(engine::Distance(player().Position(), end), flown);  // stopped after 15 real seconds
  EXPECT_TRUE(engine::ApproxEqual(engine::Normalize(player().Position() - end), forward));
}

}  // namespace
