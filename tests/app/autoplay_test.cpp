// The autoplayer on a fixture run (tests/fixtures/app/autoplay.json): it taps only while the character is
// ready and a living enemy of the encounter is on screen, the nearest one's chest, pressing in one frame and
// releasing in the next, every reaction time of real time; its spread is seeded and stays within its radius;
// it shares the pointer queue with an input script; and nobody taps without it.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/autoplayer.h"
#include "app/sim_runner.h"
#include "encounters/action.h"
#include "encounters/action_controller.h"
#include "encounters/enemy.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/world/create_world.h"
#include "player/player.h"
#include "support/command_line.h"
#include "support/test_world.h"

namespace {

using engine::Json;
using engine::Vec3;

// The fixture's enemies, which stand where they are placed and turn and aim in place.
const char* const kEnemies[] = {"/Near", "/Far", "/Farthest", "/Aside", "/Behind", "/Bystander"};

// How far a point of an enemy's chest capsule (the template's Chest bone: radius 0.15 around a segment 0.16
// long, 0.07 above the bone) lies from the bone at most.
constexpr float kChestReach = 0.26f;

// The runner's world window, handed on to the scripted window the runner polls (as the headless host does).
class ForwardWindow final : public engine::Window {
 public:
  explicit ForwardWindow(engine::Window& to) : to_(to) {}
  engine::Vec2 Size() const override { return to_.Size(); }
  void Poll(engine::Input& input) override { to_.Poll(input); }
  bool CloseRequested() const override { return false; }

 private:
  engine::Window& to_;
};

// A headless host that lets the test look at the world, and act on it, after every frame.
class ProbeHost final : public railshot::RunHost {
 public:
  explicit ProbeHost(double dt, std::function<void(engine::World&)> after)
      : dt_(dt), after_(std::move(after)) {}
  bool Configure(engine::WorldConfig& config, const railshot::InputScript&,
                 railshot::ScriptedWindow& scripted, std::string&) override {
    config.clock = std::make_unique<engine::FixedClock>(dt_);
    config.services.window = std::make_unique<ForwardWindow>(scripted);
    return true;
  }
  bool AfterFrame(engine::World& world, bool) override {
    after_(world);
    return true;
  }

 private:
  double dt_;
  std::function<void(engine::World&)> after_;
};

struct RunLog {
  railshot::SimResult result;
  std::vector<Json> trace;

  std::vector<Json> Events(const std::string& name) const {
    std::vector<Json> out;
    for (const Json& j : trace) {
      if (j.value("ev", "") == name) out.push_back(j);
    }
    return out;
  }
  std::vector<uint64_t> Frames(const std::string& name) const {
    std::vector<uint64_t> out;
    for (const Json& j : Events(name)) out.push_back(j["frame"].get<uint64_t>());
    return out;
  }
};

railshot::SimOptions Options(const std::string& name) {
  railshot::SimOptions o;
  o.scene = test::Fixture("app/autoplay.json");
  o.assetsDir = test::AssetsDir();
  o.frames = 560;  // the encounter runs from 5.25 s to 8.25 s of real time
  o.inputFile = test::Fixture("app/start.input.jsonl");
  o.traceFile = ::testing::TempDir() + "autoplay_" + name + ".trace.jsonl";
  o.autoplay = true;
  return o;
}

RunLog Play(
    const railshot::SimOptions& o, std::function<void(engine::World&)> after = [](engine::World&) {}) {
  RunLog run;
  if (after) {
    ProbeHost host(o.dt, std::move(after));
    run.result = railshot::RunScene(o, host);
  }
  run.trace = test::ReadJsonLines(o.traceFile);
  return run;
}

engine::Vec2 Point(const Json& tap) { return {tap["point"][0].get<float>(), tap["point"][1].get<float>()}; }

railshot::Enemy& EnemyAt(engine::World& world, const std::string& path) {
  return *world.Find(path)->GetComponent<railshot::Enemy>();
}

void Kill(engine::World& world, const std::string& path) {
  railshot::Enemy& enemy = EnemyAt(world, path);
  enemy.Hit(enemy.Hp() + 1, {0, 0, 1});
}

TEST(Autoplayer, TapsTheNearestLivingEnemyOnScreenOnlyWhileTheCharacterIsReady) {
  std::vector<bool> readyAfter{false};  // by frame, from frame 0
  bool behindSeen = false, asideOffScreen = false;
  uint64_t killNear = 0, killRest = 0;
  int taps = 0;
  std::map<std::string, std::vector<Vec3>> chestAfter;  // by enemy, by frame from frame 0
  for (const char* e : kEnemies) chestAfter[e].push_back(Vec3(0));
  const RunLog run = Play(Options("targets"), [&](engine::World& w) {
    const railshot::Player* player = railshot::Player::Instance();
    readyAfter.push_back(player && player->IsReadyToShoot());
    for (const char* e : kEnemies) chestAfter[e].push_back(EnemyAt(w, e).ChestPosition());
    // What makes the fixture's nearer enemies no targets: one behind the camera, one beside the view.
    if (readyAfter.back()) {
      const engine::Camera* camera = engine::Camera::Main(w);
      behindSeen = behindSeen || camera->WorldToScreenPoint(chestAfter["/Behind"].back()).z <= 0;
      const Vec3 aside = camera->WorldToScreenPoint(chestAfter["/Aside"].back());
      asideOffScreen = asideOffScreen || aside.x > camera->ScreenSize().x;
    }
    // After three taps the nearest target dies; after six more the rest of the encounter does.
    const auto& counts = w.trace().Counts();
    taps = counts.count("autoplay.tap") ? static_cast<int>(counts.at("autoplay.tap")) : 0;
    if (taps == 3 && !killNear) {
      killNear = w.time().FrameCount();
      Kill(w, "/Near");
    }
    if (taps == 9 && !killRest) {
      killRest = w.time().FrameCount();
      for (const char* e : {"/Far", "/Aside", "/Behind", "/Farthest"}) Kill(w, e);
    }
  });
  ASSERT_TRUE(run.result.ok) << (run.result.errors.empty() ? "" : run.result.errors.front().ToString());
  EXPECT_TRUE(behindSeen);
  EXPECT_TRUE(asideOffScreen);

  const std::vector<Json> tapEvents = run.Events("autoplay.tap");
  // The last death ends the encounter a little later; the character is still ready meanwhile, with nothing to
  // tap.
  ASSERT_EQ(tapEvents.size(), 9u) << "no taps once every enemy of the encounter is dead";
  ASSERT_EQ(run.Frames("encounter.end").size(), 1u);
  const uint64_t end = run.Frames("encounter.end").front();
  ASSERT_GT(end, killRest + 10);
  for (uint64_t f = killRest; f < end; ++f) EXPECT_TRUE(readyAfter[f]) << f;
  // The first press comes in the input step right after the character became ready, and every press is made
  // while it is.
  uint64_t firstReady = 0;
  while (firstReady < readyAfter.size() && !readyAfter[firstReady]) ++firstReady;
  EXPECT_EQ(tapEvents.front()["frame"].get<uint64_t>(), firstReady + 1);
  for (const Json& tap : tapEvents) EXPECT_TRUE(readyAfter[tap["frame"].get<uint64_t>() - 1]) << tap.dump();

  // Near while it lives, then Far: never the bystander of a later encounter, the enemy behind the camera or
  // the one beside the view, though each stands nearer to the character.
  const std::vector<Json> shots = run.Events("shot");
  ASSERT_EQ(shots.size(), tapEvents.size()) << "every tap fires, nothing else does";
  for (std::size_t i = 0; i < tapEvents.size(); ++i) {
    const std::string enemy = tapEvents[i]["enemy"].get<std::string>();
    EXPECT_EQ(enemy, tapEvents[i]["frame"].get<uint64_t>() <= killNear ? "/Near" : "/Far") << i;
    // The shot through the tapped point hits that enemy's chest where it stood when the tap was made (the
    // tap comes in the input step, before the frame moves anything).
    const uint64_t frame = tapEvents[i]["frame"].get<uint64_t>();
    EXPECT_EQ(shots[i]["frame"], tapEvents[i]["frame"]);
    const Vec3 hit(shots[i]["point"][0].get<float>(), shots[i]["point"][1].get<float>(),
                   shots[i]["point"][2].get<float>());
    EXPECT_LE(engine::Distance(hit, chestAfter[enemy][frame - 1]), kChestReach) << shots[i].dump();
  }
}

TEST(Autoplayer, PressesInOneFrameAndReleasesInTheNext) {
  struct PointerState {
    bool held, down, up;
  };
  std::vector<PointerState> after{{false, false, false}};
  const RunLog run = Play(Options("release"), [&](engine::World& w) {
    const engine::Input& in = w.input();
    after.push_back({in.PointerHeld(), in.PointerDownThisFrame(), in.PointerUpThisFrame()});
  });
  ASSERT_TRUE(run.result.ok);
  const std::vector<uint64_t> taps = run.Frames("autoplay.tap");
  ASSERT_GT(taps.size(), 5u);
  int downs = 0;
  for (std::size_t f = 61; f < after.size(); ++f) downs += after[f].down;  // after the scripted start click
  EXPECT_EQ(downs, static_cast<int>(taps.size())) << "a press only for each tap";
  for (const uint64_t f : taps) {
    EXPECT_TRUE(after[f].held && after[f].down) << f;
    EXPECT_TRUE(!after[f + 1].held && after[f + 1].up) << f + 1;
  }
}

TEST(Autoplayer, TapsFollowEachOtherByTheReactionTimeInRealTime) {
  // The encounter slows the game to 0.2, and each shot speeds it up for a moment; pinning the scale to 0.2
  // shows the spacing is real time either way.
  const struct {
    double reaction;
    bool pinned;
    uint64_t frames;  // between taps at 1/60 s per frame
  } cases[] = {{0.15, false, 9}, {0.15, true, 9}, {0.05, true, 3}, {0.5, false, 30}, {0.001, false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "reaction " << c.reaction << (c.pinned ? " at 0.2" : ""));
    railshot::SimOptions o = Options("reaction");
    o.autoplayReaction = c.reaction;
    bool pin = false;
    const RunLog run = Play(o, [&](engine::World& w) {
      pin = pin || w.trace().Counts().count("encounter.start");
      if (c.pinned && pin) w.time().SetScale(0.2f);
    });
    ASSERT_TRUE(run.result.ok);
    const std::vector<Json> taps = run.Events("autoplay.tap");
    ASSERT_GT(taps.size(), 3u);
    for (std::size_t i = 1; i < taps.size(); ++i) {
      EXPECT_EQ(taps[i]["frame"].get<uint64_t>() - taps[i - 1]["frame"].get<uint64_t>(), c.frames) << i;
      const double real = taps[i]["t"].get<double>() - taps[i - 1]["t"].get<double>();
      const double game = taps[i]["gt"].get<double>() - taps[i - 1]["gt"].get<double>();
      EXPECT_LT(game, real) << "slow motion does not slow the taps";
      if (c.pinned) {
        EXPECT_NEAR(game, 0.2 * real, 1e-5);
      }
    }
  }
}

TEST(Autoplayer, SpreadIsTheSameForASeedAndStaysWithinItsRadius) {
  auto taps = [](uint64_t seed, double spread) {
    railshot::SimOptions o = Options("spread");
    o.seed = seed;
    o.autoplaySpread = spread;
    const RunLog run = Play(o);
    EXPECT_TRUE(run.result.ok);
    std::vector<engine::Vec2> points;
    for (const Json& t : run.Events("autoplay.tap")) points.push_back(Point(t));
    return points;
  };
  // The chests' own screen points: the camera's moves do not depend on where the shots go.
  const std::vector<engine::Vec2> exact = taps(7, 0);
  const std::vector<engine::Vec2> spread = taps(7, 40);
  ASSERT_EQ(spread.size(), exact.size());
  ASSERT_GT(exact.size(), 10u);
  EXPECT_EQ(taps(7, 40), spread) << "the same seed, the same taps";
  EXPECT_NE(taps(8, 40), spread) << "another seed, other taps";
  float farthest = 0;
  for (std::size_t i = 0; i < exact.size(); ++i) {
    const float off = glm::length(spread[i] - exact[i]);
    EXPECT_LE(off, 40.001f) << i;
    farthest = std::max(farthest, off);
  }
  EXPECT_GT(farthest, 20) << "the offsets use the disc, not a corner of it";
  EXPECT_EQ(taps(3, 0), exact) << "without a spread the seed changes nothing";
}

TEST(Autoplayer, SharesThePointerQueueWithAnInputScript) {
  // The script starts the level and taps once at 6 s, between two of the autoplayer's taps.
  railshot::SimOptions o = Options("script");
  o.inputFile = test::Fixture("app/autoplay_tap.input.jsonl");
  const RunLog both = Play(o);
  ASSERT_TRUE(both.result.ok);
  const std::vector<uint64_t> taps = both.Frames("autoplay.tap");
  const std::vector<uint64_t> shots = both.Frames("shot");
  ASSERT_EQ(shots.size(), taps.size() + 1);
  EXPECT_EQ(std::count(shots.begin(), shots.end(), 360u), 1) << "the script's press at 6 s (frame 360)";
  EXPECT_EQ(std::count(taps.begin(), taps.end(), 360u), 0);

  o.autoplay = false;
  const RunLog scriptOnly = Play(o);
  ASSERT_TRUE(scriptOnly.result.ok);
  EXPECT_TRUE(scriptOnly.Events("autoplay.tap").empty()) << "nobody taps without the flag";
  EXPECT_EQ(scriptOnly.Frames("shot"), std::vector<uint64_t>{360});
}

TEST(Autoplayer, CommandLineRunsItWithItsOptions) {
  const std::string trace = ::testing::TempDir() + "autoplay_cli.trace.jsonl";
  std::string out, err;
  ASSERT_EQ(test::RunCli({"sim", test::Fixture("app/autoplay.json"), "--assets", test::AssetsDir(),
                          "--frames", "560", "--input", test::Fixture("app/start.input.jsonl"), "--trace",
                          trace, "--autoplay", "--autoplay-reaction", "0.5", "--autoplay-spread", "12"},
                         &out, &err),
            0)
      << out << err;
  RunLog run;
  run.trace = test::ReadJsonLines(trace);
  const std::vector<uint64_t> taps = run.Frames("autoplay.tap");
  ASSERT_GT(taps.size(), 2u);
  EXPECT_EQ(taps[1] - taps[0], 30u);
  EXPECT_EQ(run.Frames("shot"), taps);

  // A caller of the runner's own is refused the same values, before anything runs.
  railshot::SimOptions o = Options("refused");
  o.autoplayReaction = 0;
  o.autoplaySpread = -2;
  const railshot::SimResult refused = railshot::RunSim(o);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.framesRun, 0);
  ASSERT_EQ(refused.problems.size(), 2u);
  EXPECT_EQ(refused.problems[0].ToString(),
            "--autoplay-reaction: out of range (more than 0, at most 1000000): 0");
  EXPECT_EQ(refused.problems[1].ToString(), "--autoplay-spread: out of range (0 to 1000000): -2");
}

}  // namespace
