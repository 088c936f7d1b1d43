// Encounters: the time limit on real time, the shared damage countdown and its credit, the start delay,
// ends that find nothing to end, the end triggers, and the last death of an encounter not yet started.
#include "encounters/action.h"

#include <gtest/gtest.h>

#include <cstring>

#include "destruction/explosion.h"
#include "encounters/action_controller.h"
#include "encounters/enemy.h"
#include "player/player_path_mover.h"
#include "support/fields.h"
#include "support/partial_world.h"
#include "support/test_world.h"

namespace {

using railshot::Actions::Action;
using railshot::Actions::ActionController;

struct Heard {
  std::vector<std::string> log;
  engine::World* world;
  void Started(Action* a) { log.push_back("start " + a->gameObject().Name() + " @" + Frame()); }
  void Ended(Action* a) {
    log.push_back("end " + a->gameObject().Name() + " @" + Frame() +
                  (ActionController::Instance()->Active() ? " active" : ""));
  }
  std::string Frame() { return std::to_string(world->time().FrameCount()); }
};

class Encounters : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(w_.Load(test::Fixture("player/run.json"))) << w_.Errors();
    heard_.world = &w_.world();
    ActionController::OnStartAction.Subscribe<&Heard::Started>(&heard_);
    ActionController::OnEndAction.Subscribe<&Heard::Ended>(&heard_);
  }
  void TearDown() override {
    ActionController::OnStartAction.Unsubscribe<&Heard::Started>(&heard_);
    ActionController::OnEndAction.Unsubscribe<&Heard::Ended>(&heard_);
  }
  Action& ActionAt(const char* point) {
    return *w_.Get(std::string("/Path/") + point).GetComponent<Action>();
  }
  ActionController& controller() { return *ActionController::Instance(); }

  test::TestWorld w_{1.0 / 60.0};
  Heard heard_;
};

TEST_F(Encounters, AnEncounterWithoutEnemiesRunsExactlyItsTimeLimitInRealTime) {
  for (float scale : {1.0f, 0.0f}) {
    SCOPED_TRACE(scale);
    ASSERT_TRUE(w_.Load(test::Fixture("player/run.json")));
    heard_.log.clear();
    w_->time().SetScale(scale);
    controller().StartAction(&ActionAt("P2"));  // time 2: 120 frames
    const uint64_t start = w_->time().FrameCount();
    w_.Step(1);
    ASSERT_EQ(heard_.log.size(), 1u);
    w_.Step(118);
    EXPECT_EQ(heard_.log.size(), 1u);
    w_.Step(2);
    ASSERT_EQ(heard_.log.size(), 2u);
    EXPECT_EQ(heard_.log[1], "end P2 @" + std::to_string(start + 121));
    EXPECT_FLOAT_EQ(ActionAt("P2").ActionTime(), 1);
    EXPECT_FALSE(ActionAt("P2").Active());
  }
}

TEST_F(Encounters, TheStartDelayKeepsTheEncounterAndTheSlowDownWaiting) {
  controller().StartAction(&ActionAt("P4"));  // startDelay 1
  w_.Step(59);
  EXPECT_FALSE(controller().Active());
  EXPECT_EQ(w_->time().Scale(), 1);
  w_.Step(1);
  EXPECT_TRUE(controller().Active());
  EXPECT_EQ(heard_.log.size(), 1u);
}

TEST_F(Encounters, TheSharedDamageCountdownAndItsCredit) {
  // Only the countdown is watched: the encounter never ends, so the camera its end would send back is left
  // out.
  const test::PartialWorld partial(w_.world(), {"PlayerCam"});
  ASSERT_TRUE(w_.Load(test::Fixture("encounters/long_encounter.json"))) << w_.Errors();
  Action& a = *w_.Get("/Encounter").GetComponent<Action>();
  controller().StartAction(&a);
  w_.Step(1);  // started: the countdown starts at its cooldown of 1 s
  w_.Step(53);
  EXPECT_FALSE(a.CanDamagePlayer());  // 0.9 s in
  w_.Step(7);
  EXPECT_TRUE(a.CanDamagePlayer());   // past 1 s: allowed, charged back to about 1
  EXPECT_FALSE(a.CanDamagePlayer());  // a second shot in the same frame is not
  // A quiet spell of 2.5 s beyond the charge builds credit that is paid back one interval per shot: the
  // charge left 59/60 s, so 209 frames take the countdown to -2.5.
  w_.Step(209);
  ASSERT_NEAR(test::FieldAs<float>(a, "_curDamageShotCooldown"), -2.5f, 1e-4f);
  EXPECT_TRUE(a.CanDamagePlayer());
  EXPECT_TRUE(a.CanDamagePlayer());
  EXPECT_TRUE(a.CanDamagePlayer());
  EXPECT_FALSE(a.CanDamagePlayer());
}

TEST_F(Encounters, EndingWithNothingCurrentDoesNothingAndADelayedEndFindsItDone) {
  controller().EndAction(false);
  controller().EndAction(true);
  EXPECT_EQ(w_->routines().Count(), 1u);  // only the character's trail delay
  controller().StartAction(&ActionAt("P2"));
  w_.Step(2);
  controller().EndAction(true);  // the last kill's delayed end
  w_.Step(12);
  controller().EndAction(false);  // the character dies 0.2 s later: ends at once
  ASSERT_EQ(heard_.log.size(), 2u);
  EXPECT_NE(heard_.log[1].find("end P2"), std::string::npos);
  EXPECT_EQ(heard_.log[1].find("active"), std::string::npos);  // not Active while subscribers run
  w_.Step(40);
  EXPECT_EQ(heard_.log.size(), 2u);  // the delayed end found no current encounter
}

TEST_F(Encounters, EndTriggersOfTheEncounterApplyWhenItEnds) {
  auto* mover = w_.Get("/Player").GetComponent<railshot::PlayerPathMover>();
  controller().StartAction(&ActionAt("P2"));
  w_.Step(2);
  EXPECT_EQ(mover->TargetSpeed(), 5);
  controller().EndAction(false);
  EXPECT_EQ(mover->TargetSpeed(), 10);
}

TEST_F(Encounters, TheLastDeathOfAnEncounterNotYetStartedEndsNeitherItNorTheRunningOne) {
  // An explosion of the running encounter, or a shot at a later rooftop, can kill every enemy of an
  // encounter ahead: the fight in progress goes on, and the empty encounter, once reached, runs its time out.
  for (const char* how : {"explosion", "hit"}) {
    SCOPED_TRACE(how);
    ASSERT_TRUE(w_.Load(test::Fixture("encounters/enemies.json"))) << w_.Errors();
    heard_.log.clear();
    Action& fight = *w_.Get("/Path/P1").GetComponent<Action>();
    Action& later = *w_.Get("/Path/P2").GetComponent<Action>();  // time 5, its only enemy Enemy3
    railshot::Enemy& last = *w_.Get("/Enemy3").GetComponent<railshot::Enemy>();
    controller().StartAction(&fight);
    w_.Step(1);
    ASSERT_EQ(heard_.log.size(), 1u);

    if (std::strcmp(how, "explosion") == 0) {
      const std::vector<railshot::Enemy*> hit =
          railshot::Explosion::HitEnemies(w_.world(), last.ChestPosition(), 0.5f);
      ASSERT_EQ(hit, std::vector<railshot::Enemy*>{&last});
    } else {
      last.Hit(100, {0, 0, 1});
    }
    ASSERT_TRUE(last.Dead());
    EXPECT_TRUE(later.AliveEnemies().empty());
    EXPECT_FALSE(later.Active());
    w_.Step(60);  // twice the half second after which a last kill ends its encounter
    EXPECT_EQ(heard_.log.size(), 1u) << heard_.log.back();
    EXPECT_EQ(controller().CurrentAction(), &fight);
    EXPECT_TRUE(fight.Active());
    EXPECT_EQ(fight.AliveEnemies().size(), 2u);

    controller().EndAction(false);
    controller().StartAction(&later);
    const uint64_t start = w_->time().FrameCount();
    w_.Step(300);
    ASSERT_EQ(heard_.log.size(), 3u);
    EXPECT_EQ(heard_.log[2], "start P2 @" + std::to_string(start + 1));
    EXPECT_TRUE(later.Active()) << "nobody is left to kill, so only its time limit ends it";
    w_.Step(1);
    ASSERT_EQ(heard_.log.size(), 4u);
    EXPECT_EQ(heard_.log[3], "end P2 @" + std::to_string(start + 301));
    EXPECT_FLOAT_EQ(later.ActionTime(), 1);
  }
}

}  // namespace
