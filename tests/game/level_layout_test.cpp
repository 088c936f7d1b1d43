// The shipped levels' layout, played headless on the real loader and physics with nobody tapping: every
// encounter's look-at view shows each of its enemies unhidden, and the run leaves time to turn and to glide
// back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/sim_runner.h"
#include "camera/player_cam.h"
#include "destruction/glass.h"
#include "encounters/action.h"
#include "encounters/action_controller.h"
#include "encounters/enemy.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/render/png_image.h"
#include "engine/scene/scene_list.h"
#include "engine/store/pref_store.h"
#include "player/player.h"
#include "support/command_line.h"
#include "support/fields.h"
#include "support/temp_folder.h"
#include "support/test_world.h"
#include "ui/ui_controller.h"

namespace {

using railshot::PlayerCam;
using railshot::Actions::Action;
using railshot::Actions::ActionController;

// The screen of a phone held upright, and the part of it where an enemy's chest may be: clear of the edges,
// where a thumb or the rounded corners hide it, and below the health bar along the top.
constexpr float kWidth = 540;
constexpr float kHeight = 960;
constexpr float kEdge = 30;
constexpr float kHealthBar = 120;

struct Encounter {
  engine::Ref<Action> action;
  std::string point;  // the path point's object path
  std::string target;
  std::vector<std::string> enemies;
  double approachAt = -1;  // real seconds when the camera began turning to it
  double startAt = -1;
  double endAt = -1;
  int views = 0;  // frames of the fight seen from its settled look-at view
  std::vector<std::string> faults;
  std::set<std::string> faulted;  // enemy and kind of fault already told
};

std::string Vec(engine::Vec3 v) {
  std::ostringstream s;
  s.precision(3);
  s << '[' << v.x << ", " << v.y << ", " << v.z << ']';
  return s.str();
}

// What hides `chest` from the camera: the path of the first collider the ray meets before it that is not
// part of the enemy, or "" when nothing does. Bullets in flight are left out: they cross every view. Glass is
// looked through on purpose (a pane in front of an enemy is placed there to be shot through), so the ray goes
// on past every pane and shard.
std::string Blocker(engine::World& world, const engine::GameObject& enemy, engine::Vec3 from,
                    engine::Vec3 chest, engine::LayerMask mask) {
  constexpr float kPast = 1e-3f;
  const engine::Vec3 dir = engine::Normalize(chest - from);
  float remaining = engine::Distance(from, chest);
  engine::Vec3 origin = from;
  for (int pass = 0; pass < 64 && remaining > 0; ++pass) {
    engine::RaycastHit hit;
    if (!world.physics().Raycast(origin, dir, remaining, mask, hit)) return "";
    const engine::Transform& t = hit.collider->transform();
    if (&t == &enemy.transform() || t.IsChildOf(&enemy.transform())) return "";
    if (!hit.collider->gameObject().GetComponentInParent<railshot::Glass>())
      return t.Path() + " at " + Vec(hit.point);
    origin = hit.point + dir * kPast;
    remaining -= hit.distance + kPast;
  }
  return "";
}

struct Level {
  const char* scene;
  std::vector<int> enemies;  // per encounter, in path order
};

void PrintTo(const Level& level, std::ostream* os) { *os << level.scene; }

class LevelLayout : public ::testing::TestWithParam<Level> {
 protected:
  void SetUp() override {
    engine::SetPrefsFile(::testing::TempDir() + "/level_layout_prefs.json");
    engine::Prefs().DeleteAll();
  }
  void TearDown() override { engine::Prefs().DeleteAll(); }
};

TEST_P(LevelLayout, EveryFightShowsItsEnemiesUnhiddenTheRunLeavesTimeToTurnAndANonTapperIsHurtButWins) {
  const Level& level = GetParam();
  test::TestWorld w(1.0 / 60.0);
  ASSERT_TRUE(w.Load(level.scene)) << w.Errors();

  std::vector<engine::LoadError> layerErrors;
  engine::LayerTable layers;
  ASSERT_TRUE(layers.Load(test::AssetsDir(), layerErrors));
  ASSERT_GE(layers.IndexOf("Bullet"), 0);
  const engine::LayerMask mask{engine::kAllLayers & ~(1u << layers.IndexOf("Bullet"))};

  std::vector<Encounter> encounters;
  std::vector<Action*> actions;
  w.Get("/Path").GetComponentsInChildren(actions);
  for (Action* a : actions) {
    Encounter e;
    e.action = a;
    e.point = a->transform().Path();
    ASSERT_NE(a->CamTarget(), nullptr) << e.point << " has no camera target";
    e.target = a->CamTarget()->Path();
    for (const engine::Json& enemy : test::Field(*a, "enemies")) {
      ASSERT_TRUE(enemy.is_string()) << e.point << " lists a missing enemy";
      e.enemies.push_back(enemy.get<std::string>());
    }
    for (const Encounter& other : encounters) {
      ASSERT_NE(other.target, e.target) << e.point << " shares its camera target with " << other.point;
    }
    encounters.push_back(std::move(e));
  }
  ASSERT_EQ(encounters.size(), level.enemies.size());
  for (std::size_t i = 0; i < encounters.size(); ++i) {
    EXPECT_EQ(encounters[i].enemies.size(), static_cast<std::size_t>(level.enemies[i]))
        << encounters[i].point;
  }

  // The menu opens, the start button is pressed, and the run goes on to its end untouched.
  w.Step(30);
  railshot::UIController::Instance()->OnStart_BtnClick();
  PlayerCam* cam = PlayerCam::Instance();
  ASSERT_NE(cam, nullptr);
  auto over = [cam] {
    return cam->CurrentState() == PlayerCam::State::finish || cam->CurrentState() == PlayerCam::State::die;
  };
  for (int frame = 0; frame < 60 * 90 && !over(); ++frame) {
    w.Step();
    const double now = w->time().RealTime();
    const engine::Json looked = test::Field(*cam, "_lookAtTarget");
    const Action* current = ActionController::Instance()->CurrentAction();
    for (Encounter& e : encounters) {
      const bool looking = looked.is_string() && looked.get<std::string>() == e.target;
      if (looking && e.approachAt < 0) e.approachAt = now;
      if (current == e.action.Get() && e.startAt < 0) e.startAt = now;
      if (e.startAt >= 0 && e.endAt < 0 && current != e.action.Get()) e.endAt = now;
      // The fight is what must be seen: the enemies can be hit from its start to its end. Before it the
      // camera settles on them while the character still runs at full speed.
      const bool fighting = current == e.action.Get();
      if (!fighting || !looking || cam->CurrentState() != PlayerCam::State::lookAtTarget) continue;
      ++e.views;
      const engine::Camera* camera = PlayerCam::Camera();
      const engine::Vec3 eye = camera->transform().Position();
      for (const std::string& path : e.enemies) {
        const engine::GameObject& enemy = w.Get(path);
        const railshot::Enemy* brain = enemy.GetComponent<railshot::Enemy>();
        ASSERT_NE(brain, nullptr) << path;
        const engine::Vec3 chest = brain->ChestPosition();
        const engine::Vec3 s = camera->WorldToScreenPoint(chest);
        std::string kind, fault;
        if (!(s.z > 0 && s.x >= kEdge && s.x <= kWidth - kEdge && s.y >= kEdge &&
              s.y <= kHeight - kHealthBar)) {
          kind = "off screen";
          fault = "its chest is at screen " + Vec(s) + ", outside the clear part of the view";
        } else if (const std::string b = Blocker(w.world(), enemy, eye, chest, mask); !b.empty()) {
          kind = "hidden";
          fault = "hidden by " + b;
        }
        // One line per enemy and kind of fault: its first frame tells where to look.
        if (!kind.empty() && e.faulted.insert(path + " " + kind).second) {
          e.faults.push_back(path + ": " + fault + " (real time " + std::to_string(now) + " s, camera at " +
                             Vec(eye) + ", chest at " + Vec(chest) + ")");
        }
      }
    }
  }

  // Nobody tapped: the enemies' bullets found the character, which lived to the end of the path.
  const railshot::Player* player = railshot::Player::Instance();
  EXPECT_TRUE(player->Alive());
  EXPECT_EQ(cam->CurrentState(), PlayerCam::State::finish) << "the run did not reach its end";
  EXPECT_LT(test::Field(*player, "_curHp").get<float>(), test::Field(*player, "_hp").get<float>())
      << "the enemies never hit the character";

  double previousEnd = -1;
  for (const Encounter& e : encounters) {
    SCOPED_TRACE(e.point);
    ASSERT_GE(e.approachAt, 0) << "the camera never turned to it";
    ASSERT_GE(e.startAt, 0) << "it never started";
    ASSERT_GE(e.endAt, 0) << "it never ended";
    EXPECT_GT(e.views, 30) << "its look-at view was hardly held";
    for (const std::string& f : e.faults) ADD_FAILURE() << f;
    // The camera has finished its turn (at normal speed) when the fight begins...
    EXPECT_GE(e.startAt - e.approachAt, e.action->LookDuration()) << "the turn begins too late";
    // ...and between two fights the run lasts long enough for the glide back and the next approach.
    if (previousEnd >= 0) {
      EXPECT_GE(e.startAt - previousEnd, 3.0) << "the run from the last encounter is too short";
      EXPECT_LE(e.startAt - previousEnd, 6.0) << "the run from the last encounter drags";
    }
    previousEnd = e.endAt;
  }
}

std::string SceneName(const ::testing::TestParamInfo<Level>& p) { return p.param.scene; }

INSTANTIATE_TEST_SUITE_P(Levels, LevelLayout,
                         ::testing::Values(Level{"level1", {1, 2}}, Level{"level2", {2, 3, 3}},
                                           Level{"proving_ground", {2, 2, 1}}),
                         SceneName);

// ---- in the window ----

// The enemies' muted red as it comes out lit or in shade; neither the sky's orange, the roofs' grey nor the
// saturated red of explosive props.
bool EnemyRed(uint8_t r, uint8_t g, uint8_t b) {
  return r >= 45 && g > 0.2f * r && g < 0.45f * r && b < 0.5f * r;
}

TEST(LevelViews, AFightSeenInTheWindowShowsItsEnemies) {
  struct Case {
    const char* scene;
    std::size_t encounter;  // in path order
    int enemies;
  };
  const Case cases[] = {{"level1", 1, 2}, {"level2", 2, 3}};
  const test::TempFolder folder;  // of its own: other runs of the suite may share the machine's temp folder
  const std::string& dir = folder.Path();
  const std::string start = test::Fixture("game/start.input.jsonl");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    // A headless run of the same frames says when the fight is on.
    railshot::SimOptions o;
    o.scene = c.scene;
    o.assetsDir = test::AssetsDir();
    o.frames = 60 * 60;
    o.inputFile = start;
    o.prefsFile = dir + "/level_views_prefs.json";
    o.analyticsFile = dir + "/level_views_analytics.jsonl";
    o.traceFile = dir + "/level_views.trace.jsonl";
    std::remove(o.prefsFile.c_str());
    const railshot::SimResult r = railshot::RunSim(o);
    ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0].ToString());
    std::vector<int> starts, ends;
    for (const engine::Json& j : test::ReadJsonLines(o.traceFile)) {
      if (j.contains("ev") && j["ev"] == "encounter.start") starts.push_back(j["frame"]);
      if (j.contains("ev") && j["ev"] == "encounter.end") ends.push_back(j["frame"]);
    }
    ASSERT_GT(ends.size(), c.encounter);
    const int middle = (starts[c.encounter] + ends[c.encounter]) / 2;

    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const std::string shot = dir + "/level_views_" + c.scene + ".png";
    std::remove(o.prefsFile.c_str());
    std::string out, err;
    const int code =
        test::RunCli({"play", c.scene, "--frames", std::to_string(middle), "--dt", "0.0166666666666667",
                      "--input", start, "--screenshot", shot, "--prefs", o.prefsFile, "--settings",
                      dir + "/level_views_settings.json", "--analytics", o.analyticsFile},
                     &out, &err);
    unsetenv("SDL_VIDEODRIVER");
    if (code != 0) {
      SKIP_WITHOUT_WINDOW(out + err);
      FAIL() << out << err;
    }
    engine::RgbaImage image;
    ASSERT_TRUE(image.ReadPng(shot)) << shot;
    int red = 0;
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        const uint8_t* p = image.At(x, y);
        red += EnemyRed(p[0], p[1], p[2]) ? 1 : 0;
      }
    }
    EXPECT_GT(red, 400 * c.enemies) << "see " << shot;
  }
}

}  // namespace
