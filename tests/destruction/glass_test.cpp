// Glass: shards wait for the end of the next encounter (whenever the pane broke), hit points and the push, an
// explosion counting each collider of a shard, a bullet that passes a pane leaving the rest of its stretch
// untested, every break repeating the swap and the sound, the scene errors of panes and shards, and level 2's
// panes in a played run: one shot through at an enemy, one the character flies through.
#include "destruction/glass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "destruction/explosion.h"
#include "destruction/glass_shard.h"
#include "encounters/action.h"
#include "encounters/action_controller.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "player/bullet.h"
#include "support/command_line.h"
#include "support/temp_folder.h"
#include "support/test_world.h"
#include "support/trace_events.h"

namespace {

using railshot::Glass;
using railshot::GlassShard;
using railshot::Actions::Action;
using railshot::Actions::ActionController;

// 1/64 s frames: a bullet at 320 units per second flies exactly 5 units a frame.
constexpr double kFrame = 1.0 / 64.0;

class Panes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(w_.Load(test::Fixture("destruction/panes.json"))) << w_.Errors();
    trace_.Attach(w_.world());
  }
  Glass& Pane(const std::string& name) { return *w_.Get("/" + name).GetComponent<Glass>(); }
  GlassShard& Shard(const std::string& path) { return *w_.Get(path).GetComponent<GlassShard>(); }
  // How many shards of the pane are still there.
  int ShardsLeft(const std::string& pane) {
    int n = 0;
    for (int i = 0; i < 4; ++i) n += w_->Find("/" + pane + "/Broken/S" + std::to_string(i)) ? 1 : 0;
    return n;
  }
  // Runs one encounter of 1 s to its end; returns the game time of the frame that ended it.
  double RunEncounter(const char* point, const std::function<void()>& during = {}) {
    ActionController& controller = *ActionController::Instance();
    controller.StartAction(w_.Get(std::string("/Path/") + point).GetComponent<Action>());
    for (int i = 0; i < 10 && !controller.Active(); ++i) w_.Step();
    EXPECT_TRUE(controller.Active());
    if (during) during();
    for (int i = 0; i < 200 && controller.Active(); ++i) w_.Step();
    EXPECT_FALSE(controller.Active());
    return w_->time().GameTime();
  }
  void StepUntilGameTime(double t) {
    for (int i = 0; i < 2000 && w_->time().GameTime() < t; ++i) w_.Step();
  }

  test::TestWorld w_{kFrame};
  test::TraceEvents trace_;
};

TEST_F(Panes, ShardsGoTwoSecondsAfterTheEndOfTheNextEncounterWheneverThePaneBroke) {
  Pane("Before").Destroy({0, 0, 1});  // between encounters (before the first)
  w_.Step();
  w_.Step(300);
  EXPECT_EQ(ShardsLeft("Before"), 4) << "no encounter has ended yet";

  const double firstEnd = RunEncounter("P1", [&] { Pane("During").Destroy({0, 0, 1}); });
  Pane("Later").Destroy({0, 0, 1});  // between the first encounter and the second
  w_.Step();
  StepUntilGameTime(firstEnd + 1.9);
  EXPECT_EQ(ShardsLeft("Before"), 4);
  EXPECT_EQ(ShardsLeft("During"), 4);
  StepUntilGameTime(firstEnd + 2.05);
  EXPECT_EQ(ShardsLeft("Before"), 0);
  EXPECT_EQ(ShardsLeft("During"), 0);
  EXPECT_EQ(ShardsLeft("Later"), 4) << "it broke after that end: it waits for the next one";
  EXPECT_EQ(trace_.Where("glass.shard.remove", "reason", "encounterEnd").size(), 8u);

  StepUntilGameTime(firstEnd + 6);
  EXPECT_EQ(ShardsLeft("Later"), 4);
  const double secondEnd = RunEncounter("P2");
  StepUntilGameTime(secondEnd + 1.9);
  EXPECT_EQ(ShardsLeft("Later"), 4);
  StepUntilGameTime(secondEnd + 2.05);
  EXPECT_EQ(ShardsLeft("Later"), 0);
  const auto removed = trace_.Of("glass.shard.remove");
  ASSERT_EQ(removed.size(), 12u) << "each shard once";
  for (const engine::Json& r : removed) EXPECT_EQ(r["reason"], "encounterEnd") << r.dump();
}

TEST_F(Panes, AHitTakesOnePointPushesWhatIsLeftAndTheLastPointGoesWithoutAPush) {
  Pane("Points").Destroy({0, 0, 1});
  w_.Step();
  GlassShard& frail = Shard("/Points/Broken/Frail");    // one point
  GlassShard& sturdy = Shard("/Points/Broken/Sturdy");  // two
  frail.Destroy({0, 0, 1});
  sturdy.Destroy({0, 0, 1});
  frail.Destroy({0, 0, 1});  // already going: nothing more

  const auto hits = trace_.Of("glass.shard.hit");
  ASSERT_EQ(hits.size(), 2u) << trace_.Text();
  EXPECT_EQ(hits[0]["shard"], "/Points/Broken/Frail");
  EXPECT_EQ(hits[0]["hp"], 0);
  EXPECT_EQ(hits[1]["shard"], "/Points/Broken/Sturdy");
  EXPECT_EQ(hits[1]["hp"], 1);
  const auto removed = trace_.Of("glass.shard.remove");
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0]["shard"], "/Points/Broken/Frail");
  EXPECT_EQ(removed[0]["reason"], "hits");

  // One physics step of 0.02 s: 500 along the hit on a body of mass 1 is 10 units per second; both
  // shards are weightless, so anything else is the push.
  w_->physics().Advance(0.02f, 0.02f);
  EXPECT_EQ(frail.gameObject().GetComponent<engine::Rigidbody>()->Velocity(), engine::kZero);
  EXPECT_NEAR(sturdy.gameObject().GetComponent<engine::Rigidbody>()->Velocity().z, 10, 1e-3);

  EXPECT_NE(w_->Find("/Points/Broken/Frail"), nullptr) << "it goes at the end of the frame";
  w_.Step();
  EXPECT_EQ(w_->Find("/Points/Broken/Frail"), nullptr);
  sturdy.Destroy({0, 0, 1});
  w_.Step();
  EXPECT_EQ(w_->Find("/Points/Broken/Sturdy"), nullptr);
  EXPECT_EQ(trace_.Where("glass.shard.remove", "reason", "hits").size(), 2u);
}

TEST_F(Panes, AnExplosionCountsAHitForEachColliderOfAShardItTouches) {
  Pane("Double").Destroy({0, 0, 1});
  w_.Step();
  railshot::Explosion::HitProps(w_.world(), w_.Get("/Double/Broken/Pair").transform().Position(), 0.4f);
  const auto hits = trace_.Where("glass.shard.hit", "shard", "/Double/Broken/Pair");
  ASSERT_EQ(hits.size(), 2u) << trace_.Text();
  EXPECT_EQ(hits[1]["hp"], 0);
  EXPECT_EQ(trace_.Where("glass.shard.remove", "reason", "hits").size(), 1u);
  w_.Step();
  EXPECT_EQ(w_->Find("/Double/Broken/Pair"), nullptr);
}

TEST_F(Panes, ABulletThatPassesAPaneLeavesTheRestOfThatStretchUntested) {
  for (const char* lane : {"/ThroughPane", "/Open"}) {
    railshot::Bullet& b = *w_.Get(lane).GetComponent<railshot::Bullet>();
    b.Init(b.transform().Position() + engine::Vec3{0, 0, 500});
  }
  w_.Step(10);
  // The pane at 22 and the crate 1.5 behind it lie in one 5-unit stretch; the next one starts past the crate.
  const auto through = trace_.Where("bullet.hit", "bullet", "/ThroughPane");
  ASSERT_EQ(through.size(), 1u) << trace_.Text();
  EXPECT_EQ(through[0]["what"], "glass");
  EXPECT_EQ(through[0]["object"], "/LanePane");
  EXPECT_TRUE(trace_.Where("prop.break", "prop", "/CrateBehindPane").empty());
  EXPECT_NE(w_->Find("/CrateBehindPane"), nullptr);
  EXPECT_TRUE(trace_.Where("bullet.end", "bullet", "/ThroughPane").empty()) << "it flies on";
  // The same crate in the open is hit.
  const auto open = trace_.Where("bullet.hit", "bullet", "/Open");
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0]["object"], "/CrateInTheOpen");
}

TEST_F(Panes, EveryBreakSwapsAndSoundsAgainAndTellsWhetherItIsARepeat) {
  Glass& pane = Pane("Later");
  engine::GameObject& whole = w_.Get("/Later/Whole");
  engine::GameObject& broken = w_.Get("/Later/Broken");
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    whole.SetActive(true);  // as if mended: the second break swaps again
    broken.SetActive(false);
    pane.Destroy({1, 0, 0});
    EXPECT_FALSE(whole.ActiveSelf());
    EXPECT_TRUE(broken.ActiveSelf());
  }
  const auto breaks = trace_.Of("glass.break");
  ASSERT_EQ(breaks.size(), 2u);
  EXPECT_EQ(breaks[0]["glass"], "/Later");
  EXPECT_EQ(breaks[0]["direction"], engine::Vec3Json({1, 0, 0}));
  EXPECT_EQ(breaks[0]["repeat"], false);
  EXPECT_EQ(breaks[1]["repeat"], true);
  const auto sounds = trace_.Where("sound.play", "sound", "glassBreak");
  ASSERT_EQ(sounds.size(), 2u);
  for (const engine::Json& s : sounds) EXPECT_EQ(s["position"], engine::Vec3Json({24, 1, 0}));
}

TEST(GlassSceneErrors, EachFaultOfAPaneOrAShardIsReportedWithItsReason) {
  struct Case {
    const char* file;
    std::vector<const char*> messages;
  };
  const std::vector<Case> cases = {
      {"pane_one_child", {"/Pane: Glass: has 1 children: a pane has exactly two"}},
      {"pane_three_children", {"/Pane: Glass: has 3 children"}},
      {"pane_layout",
       {"/Pane: Glass: its first child (the whole pane) must start active",
        "its first child (the whole pane) has no collider",
        "its second child (the broken pane) must start inactive",
        "/Empty: Glass: its second child (the broken pane) holds no GlassShard"}},
      {"shard_without_parts",
       {"/Pane/Broken/NoBody: GlassShard: needs a rigid body on its own object",
        "/Pane/Broken/NoCollider: GlassShard: needs a collider on it or below it"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    test::TestWorld w;
    EXPECT_FALSE(w.Load(test::Fixture(std::string("destruction/errors/") + c.file + ".json")));
    const std::string errors = w.Errors();
    for (const char* m : c.messages) EXPECT_NE(errors.find(m), std::string::npos) << m << "\nin:\n" << errors;
  }
}

TEST(Level2Glass, AShotThroughThePaneKillsItsEnemyAndTheCharacterFliesThroughThePaneOnThePath) {
  const test::TempFolder dir;
  const std::string trace = dir.Path() + "/run.trace.jsonl";
  std::string out, err;
  ASSERT_EQ(test::RunCli({"sim", "level2", "--autoplay", "--frames", "6000", "--input",
                          test::Fixture("game/start.input.jsonl"), "--trace", trace, "--prefs",
                          dir.Path() + "/prefs.json", "--settings", dir.Path() + "/settings.json",
                          "--analytics", dir.Path() + "/a.jsonl"},
                         &out, &err),
            0)
      << out << err;
  std::vector<engine::Json> breaks, shardHits, lines = test::ReadJsonLines(trace);
  int removed = 0, enemyHit = -1, paneShot = -1, pathPaneShot = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const engine::Json& line = lines[i];
    const std::string ev = line.value("ev", "");
    if (ev == "glass.break") breaks.push_back(line);
    if (ev == "glass.shard.hit") shardHits.push_back(line);
    removed += ev == "glass.shard.remove";
    if (ev == "bullet.hit" && line["object"] == "/PaneAtEnemy2a" && paneShot < 0)
      paneShot = static_cast<int>(i);
    if (ev == "enemy.die" && line["enemy"] == "/Enemy2a") enemyHit = static_cast<int>(i);
    pathPaneShot += ev == "bullet.hit" && line["object"] == "/PaneOnPath";
  }
  ASSERT_EQ(breaks.size(), 2u) << "each pane once";
  EXPECT_EQ(breaks[0]["glass"], "/PaneAtEnemy2a");
  EXPECT_EQ(breaks[1]["glass"], "/PaneOnPath");
  ASSERT_GE(paneShot, 0) << "a shot meets the pane";
  EXPECT_GT(enemyHit, paneShot) << "and flies on to the enemy behind it";
  // The character's own ray breaks the pane on the path, no shot: the direction is its level forward.
  EXPECT_EQ(pathPaneShot, 0);
  EXPECT_NEAR(breaks[1]["direction"][1].get<float>(), 0, 1e-3);
  // Shots through the pane at the enemy may also strike that pane's shards; the character's knock is the
  // path pane's.
  EXPECT_TRUE(std::any_of(shardHits.begin(), shardHits.end(), [](const engine::Json& h) {
    return h["shard"].get<std::string>().rfind("/PaneOnPath/Broken/", 0) == 0;
  })) << "the character knocks a shard ahead of it";
  EXPECT_EQ(removed, 32) << "every shard of both panes goes after an encounter end";
}

}  // namespace
