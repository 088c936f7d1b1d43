// Particle systems in headless worlds (counts and positions, not pixels): bursts at their times, the rate
// over time, lifetimes and the removal of a finished effect, stopping that lets live particles finish (on
// child systems too), time scale 0, the system's own seeded stream, world and local space, and bursts in
// scene data. Drawing them is tested with the GL renderer.
#include "engine/particles/particle_system.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/world.h"
#include "engine/render/draw_list.h"
#include "engine/scene/loader.h"
#include "support/temp_folder.h"
#include "support/test_world.h"

namespace {

using engine::ParticleSystem;
using engine::Vec3;

ParticleSystem& System(test::TestWorld& w, std::string_view path) {
  ParticleSystem* s = w.Get(path).GetComponent<ParticleSystem>();
  EXPECT_NE(s, nullptr) << path;
  return *s;
}

class Particles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(w_.Load(test::Fixture("particles/systems.json"))) << w_.Errors(); }
  ParticleSystem& Get(std::string_view path) { return System(w_, path); }

  test::TestWorld w_;
};

TEST_F(Particles, BurstsComeAtTheirTimesInTheCycle) {
  ParticleSystem& s = Get("/Burst");
  // The opening burst is there from the frame the system was made; the second comes half a second in,
  // in the 30th frame counting the one that made it.
  EXPECT_EQ(s.ParticleCount(), 30);
  w_.Step(28);
  EXPECT_EQ(s.ParticleCount(), 30);
  w_.Step(1);
  EXPECT_EQ(s.ParticleCount(), 40);
  // A cycle that does not loop fires its bursts once, then stops emitting.
  w_.Step(60);
  EXPECT_EQ(s.ParticleCount(), 40);
  EXPECT_FALSE(s.IsEmitting());
}

TEST_F(Particles, TheRateEmitsItsShareOfEachSecondUntilTheCycleEnds) {
  ParticleSystem& s = Get("/Rate");
  const struct {
    int frames;  // after the load frame
    int count;
  } cases[] = {{5, 2}, {14, 5}, {29, 10}, {59, 20}, {120, 20}};
  int done = 0;
  for (const auto& c : cases) {
    w_.Step(c.frames - done);
    done = c.frames;
    EXPECT_EQ(s.ParticleCount(), c.count) << "after " << c.frames + 1 << " frames";
  }
  EXPECT_FALSE(s.IsEmitting()) << "one cycle of a second, not looping";

  // The same emission at another frame rate: 20 a second is 20 in the second however it is cut.
  test::TestWorld slow(1.0 / 24.0);
  ASSERT_TRUE(slow.Load(test::Fixture("particles/systems.json")));
  slow.Step(40);
  EXPECT_EQ(System(slow, "/Rate").ParticleCount(), 20);
}

TEST_F(Particles, ParticlesLiveTheirLifetimeAndADoneEffectRemovesItself) {
  ParticleSystem& root = Get("/Effect");
  ParticleSystem& smoke = Get("/Effect/Smoke");
  EXPECT_EQ(root.ParticleCount(), 12);
  EXPECT_EQ(smoke.ParticleCount(), 4);
  // Half a second of life: 30 frames at 1/60 s, the load frame among them.
  w_.Step(28);
  EXPECT_EQ(root.ParticleCount(), 12);
  w_.Step(1);
  EXPECT_EQ(root.ParticleCount(), 0);
  EXPECT_FALSE(root.IsDone()) << "the smoke below it still lives";
  w_.Step(29);
  ASSERT_NE(w_->Find("/Effect"), nullptr);
  EXPECT_EQ(smoke.ParticleCount(), 1 * 4);
  w_.Step(1);
  EXPECT_EQ(smoke.ParticleCount(), 0);
  w_.Step(1);  // removed at the end of the frame that finds it done
  EXPECT_EQ(w_->Find("/Effect"), nullptr);
  // Systems without removeWhenDone stay, done or not.
  w_.Step(120);
  EXPECT_EQ(Get("/Burst").ParticleCount(), 0);
  EXPECT_NE(w_->Find("/Burst"), nullptr);
}

TEST_F(Particles, StopEndsEmissionOnTheChildrenTooAndLetsLiveParticlesFinish) {
  ParticleSystem& loop = Get("/Loop");
  ParticleSystem& sparks = Get("/Loop/Sparks");
  w_.Step(90);  // a loop and a half: the loop keeps emitting past its duration
  ASSERT_TRUE(loop.IsEmitting());
  ASSERT_GT(loop.ParticleCount(), 0);
  ASSERT_GT(sparks.ParticleCount(), 0);
  const int before = loop.ParticleCount();
  loop.Stop();
  EXPECT_FALSE(loop.IsEmitting());
  EXPECT_FALSE(sparks.IsEmitting());
  EXPECT_EQ(loop.ParticleCount(), before) << "stopping takes no particle away";
  w_.Step(10);
  EXPECT_GT(loop.ParticleCount(), 0);
  EXPECT_LE(loop.ParticleCount(), before) << "no new ones";
  w_.Step(21);  // the longest life is half a second
  EXPECT_EQ(loop.ParticleCount(), 0);
  EXPECT_EQ(sparks.ParticleCount(), 0);
  EXPECT_TRUE(loop.IsDone());
  // Playing again starts a fresh cycle with its opening burst, on the children too.
  loop.Play();
  EXPECT_EQ(loop.ParticleCount(), 5);
  EXPECT_TRUE(sparks.IsEmitting());
}

TEST_F(Particles, NothingMovesAgesOrIsEmittedAtTimeScaleZero) {
  w_.Step(10);
  ParticleSystem& spray = Get("/Spray");
  ParticleSystem& rate = Get("/Rate");
  const std::vector<ParticleSystem::Particle> before = spray.Live();
  const int rateBefore = rate.ParticleCount();
  w_->time().SetScale(0);
  w_.Step(600);
  EXPECT_EQ(rate.ParticleCount(), rateBefore);
  ASSERT_EQ(spray.Live().size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(spray.Live()[i].position, before[i].position);
    EXPECT_EQ(spray.Live()[i].age, before[i].age);
  }
  // Half speed: half the particles of a second.
  w_->time().SetScale(0.5f);
  w_.Step(60);
  EXPECT_EQ(rate.ParticleCount(), rateBefore + 10);
}

TEST_F(Particles, EachSystemDrawsItsOwnStreamFromTheRunsSeedAndLeavesTheGamesAlone) {
  auto positions = [](test::TestWorld& w, std::string_view path) {
    std::vector<Vec3> out;
    for (const auto& p : System(w, path).Live()) out.push_back(p.position);
    return out;
  };
  w_.Step(20);
  test::TestWorld again;
  ASSERT_TRUE(again.Load(test::Fixture("particles/systems.json")));
  again.Step(20);
  EXPECT_EQ(positions(w_, "/Spray"), positions(again, "/Spray")) << "the same seed, the same spray";
  EXPECT_NE(positions(w_, "/Spray"), positions(w_, "/Twin")) << "two systems do not share numbers";

  test::TestWorld other(1.0 / 60.0, test::AssetsDir(), 7);
  ASSERT_TRUE(other.Load(test::Fixture("particles/systems.json")));
  other.Step(20);
  EXPECT_NE(positions(w_, "/Spray"), positions(other, "/Spray")) << "another seed, another spray";

  // The game's stream is untouched: its next number is the first of a fresh stream of the run's seed.
  engine::Random fresh(0);
  EXPECT_EQ(w_->random().NextU32(), fresh.NextU32());
}

TEST_F(Particles, TheSprayFliesWithinItsConeAndFallsUnderGravity) {
  ParticleSystem& spray = Get("/Spray");
  ASSERT_EQ(spray.ParticleCount(), 50);
  for (const auto& p : spray.Live()) {
    // The start velocity, without what gravity has added since.
    const Vec3 start = p.velocity - Vec3(0, -9.81f, 0) * p.age;
    EXPECT_GE(engine::Dot(engine::Normalize(start), engine::kForward),
              std::cos(20 * engine::kDegToRad) - 1e-3f);
    EXPECT_GE(engine::Length(start), 2 - 1e-3f);
    EXPECT_LE(engine::Length(start), 6 + 1e-3f);
  }
  w_.Step(20);
  for (const auto& p : spray.Live()) EXPECT_LT(p.velocity.y, 0) << "a third of a second of 9.81 down";
}

TEST_F(Particles, WorldSpaceParticlesStayBehindAndLocalOnesGoWithTheObject) {
  ParticleSystem& inWorld = Get("/InWorld");
  ParticleSystem& inLocal = Get("/InLocal");
  w_.Step(30);  // half a second: the local particle is 0.5 ahead of its object
  ASSERT_EQ(inWorld.ParticleCount(), 1);
  ASSERT_EQ(inLocal.ParticleCount(), 1);
  w_.Get("/InWorld").transform().SetPosition({10, 4, 0});
  engine::Transform& carrier = w_.Get("/InLocal").transform();
  carrier.SetPosition({-10, 4, 0});
  carrier.SetRotation(engine::AngleAxis(90, engine::kUp));  // forward turns to +x
  const Vec3 left = inWorld.WorldPosition(inWorld.Live()[0]);
  EXPECT_NEAR(engine::Distance(left, {10, 0, 0}), 0, 1e-4f) << "left where it was born";
  // One unit a second along the object's forward axis, which now points along +x.
  const ParticleSystem::Particle& p = inLocal.Live()[0];
  EXPECT_NEAR(p.age, 0.5f, 0.02f);
  const Vec3 carried = inLocal.WorldPosition(p);
  EXPECT_NEAR(engine::Distance(carried, {-10 + p.age, 4, 0}), 0, 1e-3f) << "moved and turned with its object";
}

TEST(ParticleScenes, BurstsAreReadFromSceneDataAndBadOnesAreRefused) {
  test::TempFolder dir;
  const struct {
    const char* bursts;
    const char* message;  // empty: loads
  } cases[] = {
      {R"([ { "time": 0, "count": 3 }, { "time": 0.25, "count": 2 } ])", ""},
      {R"([ { "time": -1, "count": 3 } ])", "a burst's time is at least 0"},
      {R"([ { "time": 0, "count": -3 } ])", "a burst's count is at least 0"},
      {R"([ { "time": 0, "cout": 3 } ])", "unknown key \"cout\""},
      {R"([ 3 ])", "expected a burst"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bursts);
    const std::string file = dir.Path() + "/scene.json";
    test::WriteBytes(file, std::string(R"({ "objects": [ { "name": "S", "components": [ )") +
                               R"({ "type": "ParticleSystem", "bursts": )" + c.bursts + " } ] } ] }");
    test::TestWorld w;
    std::vector<engine::LoadError> errors;
    const bool ok = w->Loader().Check(file, errors);
    if (std::string(c.message).empty()) {
      EXPECT_TRUE(ok) << (errors.empty() ? "" : errors[0].ToString());
      ASSERT_TRUE(w.Load(file));
      EXPECT_EQ(System(w, "/S").ParticleCount(), 3);
      continue;
    }
    ASSERT_FALSE(ok);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << errors[0].ToString();
    EXPECT_EQ(errors[0].field, "bursts") << errors[0].ToString();
  }
}

TEST_F(Particles, EveryLiveParticleIsOneBlendedInstanceOfOneBatch) {
  engine::DrawList list;
  list.Clear();
  Get("/Spray").Submit(list);
  Get("/Twin").Submit(list);
  list.Arrange({0, 5, -20}, engine::kForward);
  EXPECT_EQ(list.Instances().size(), 100u);
  ASSERT_EQ(list.Batches().size(), 1u) << "one material, one mesh: one draw for both sprays";
  EXPECT_TRUE(list.Batches()[0].key.transparent);
}

}  // namespace
