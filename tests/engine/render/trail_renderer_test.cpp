// Trails in headless worlds: points live `time` seconds of game time (and stand still at time scale 0), the
// minimum distance between kept points, a trail left behind by its bullet running out in place, emitting,
// and the ribbon a trail hands to the draw list. Drawing it is tested with the GL renderer.
#include "engine/render/trail_renderer.h"

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/draw_list.h"
#include "engine/scene/watch.h"
#include "support/test_world.h"

namespace {

using engine::TrailRenderer;
using engine::Vec3;

class Trails : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(w_.Load(test::Fixture("render/trails.json"))) << w_.Errors(); }

  engine::GameObject& Bullet() { return w_.Get("/Bullet"); }
  TrailRenderer& Trail() {
    TrailRenderer* t = w_.Get("/Bullet/Trail").GetComponent<TrailRenderer>();
    EXPECT_NE(t, nullptr);
    return *t;
  }
  // Moves the bullet by `step` along x before each of `frames` frames.
  void Fly(int frames, float step) {
    for (int i = 0; i < frames; ++i) {
      engine::Transform& t = Bullet().transform();
      t.SetPosition(t.Position() + Vec3(step, 0, 0));
      w_.Step();
    }
  }
  // Frames until the trail keeps no point (at most `limit`).
  int FramesUntilEmpty(TrailRenderer& trail, int limit = 1000) {
    int n = 0;
    while (trail.PointCount() > 0 && n < limit) {
      w_.Step();
      ++n;
    }
    return n;
  }

  test::TestWorld w_;
};

TEST_F(Trails, APointLivesTimeSecondsOfGameTime) {
  // The load frame keeps the first point; at 1/60 s per frame it goes once 0.3 s of game time have passed.
  const struct {
    float scale;
    int frames;
  } cases[] = {{1, 18}, {0.5f, 36}, {0.2f, 90}};
  for (const auto& c : cases) {
    test::TestWorld w;
    w->time().SetScale(c.scale);
    ASSERT_TRUE(w.Load(test::Fixture("render/trails.json"))) << w.Errors();
    TrailRenderer& trail = *w.Get("/Bullet/Trail").GetComponent<TrailRenderer>();
    ASSERT_EQ(trail.PointCount(), 1);
    int frames = 0;
    while (trail.PointCount() > 0 && frames < 1000) {
      w.Step();
      ++frames;
    }
    EXPECT_EQ(frames, c.frames) << "at time scale " << c.scale;
  }
}

TEST_F(Trails, TimeScaleZeroFreezesTheTrail) {
  Fly(6, 0.25f);
  ASSERT_EQ(Trail().PointCount(), 7);
  const std::vector<TrailRenderer::Point> before = Trail().Points();
  w_->time().SetScale(0);
  w_.Step(600);  // ten seconds of real time
  ASSERT_EQ(Trail().PointCount(), 7) << "nothing ages while game time stands";
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(Trail().Points()[i].born, before[i].born);
  w_->time().SetScale(1);
  // The oldest point was kept five frames before the newest; the newest goes 18 frames after it was kept.
  EXPECT_EQ(FramesUntilEmpty(Trail()), 18);
}

TEST_F(Trails, OldPointsGoFirstAndTheRestStayInOrder) {
  Fly(30, 0.25f);
  // 18 frames' worth of points, the oldest first, the newest where the bullet is.
  const auto& points = Trail().Points();
  ASSERT_EQ(points.size(), 18u);
  EXPECT_FLOAT_EQ(points.back().position.x, Bullet().transform().Position().x);
  for (std::size_t i = 1; i < points.size(); ++i) {
    EXPECT_LT(points[i - 1].born, points[i].born);
    EXPECT_LT(points[i - 1].position.x, points[i].position.x);
  }
  const double now = w_->time().GameTime();
  EXPECT_LT(now - points.front().born, 0.3);
}

TEST_F(Trails, APointIsKeptOnceTheObjectMovedTheMinimumDistance) {
  // Steps and distances in powers of two, so the sums are exact.
  const struct {
    float minVertexDistance;
    float step;
    int points;  // after the load frame and ten frames of flight
  } cases[] = {
      {0.125f, 0.0625f, 6},  // every second frame
      {0.125f, 0.125f, 11},  // exactly the minimum: kept
      {0.125f, 0.25f, 11},   //
      {0, 0.0625f, 11},      // no minimum: every frame it moves
      {0, 0, 1},             // ... but a still object adds nothing
  };
  for (const auto& c : cases) {
    test::TestWorld w;
    ASSERT_TRUE(w.Load(test::Fixture("render/trails.json"))) << w.Errors();
    TrailRenderer& trail = *w.Get("/Bullet/Trail").GetComponent<TrailRenderer>();
    trail.minVertexDistance = c.minVertexDistance;
    engine::Transform& bullet = w.Get("/Bullet").transform();
    for (int i = 0; i < 10; ++i) {
      bullet.SetPosition(bullet.Position() + Vec3(c.step, 0, 0));
      w.Step();
    }
    EXPECT_EQ(trail.PointCount(), c.points) << "min " << c.minVertexDistance << ", step " << c.step;
    for (std::size_t i = 1; i < trail.Points().size(); ++i) {
      EXPECT_GE(engine::Distance(trail.Points()[i - 1].position, trail.Points()[i].position),
                c.minVertexDistance);
    }
  }
}

TEST_F(Trails, ATrailLeftBehindByItsBulletRunsOutInPlace) {
  Fly(10, 0.25f);
  EXPECT_EQ(engine::Watcher::Read(w_.world(), "/Bullet/Trail:TrailRenderer.pointCount"), 11);
  // The bullet hits something: its trail stays where it is, the bullet goes on and is then removed.
  engine::Transform& trail = w_.Get("/Bullet/Trail").transform();
  const Vec3 left = trail.Position();
  trail.SetParent(nullptr, true);
  Fly(3, 0.25f);
  w_->Destroy(&Bullet());
  w_.Step();
  ASSERT_EQ(w_->Find("/Bullet"), nullptr);
  TrailRenderer& t = *trail.gameObject().GetComponent<TrailRenderer>();
  int last = t.PointCount();
  int frames = 4;
  while (t.PointCount() > 0 && frames < 100) {
    for (const auto& p : t.Points())
      EXPECT_LE(p.position.x, left.x + 1e-5f) << "no point past where it was left";
    w_.Step();
    ++frames;
    EXPECT_LE(t.PointCount(), last);
    last = t.PointCount();
  }
  // The newest point was kept right where the trail was left, in the last frame before; it goes 18 frames
  // after that.
  EXPECT_EQ(frames, 18);
  w_.Step(30);
  EXPECT_EQ(engine::Watcher::Read(w_.world(), "/Trail:TrailRenderer.pointCount"), 0) << "and stays empty";
  engine::DrawList list;
  list.Collect(w_.world(), {0, 0, 0}, {0, 0, 1});
  EXPECT_TRUE(list.Batches().empty()) << "nothing left to draw";
}

TEST_F(Trails, NotEmittingKeepsNoNewPointsAndSwitchingOnAgainStartsAfresh) {
  Fly(5, 0.25f);
  Trail().emitting = false;
  Fly(5, 0.25f);
  EXPECT_EQ(Trail().PointCount(), 6) << "the bullet flew on without adding";
  Trail().emitting = true;
  Fly(1, 0.25f);
  EXPECT_EQ(Trail().PointCount(), 7);
  Trail().SetEnabled(false);
  Trail().SetEnabled(true);
  EXPECT_EQ(Trail().PointCount(), 0);
  w_.Step();
  ASSERT_EQ(Trail().PointCount(), 1);
  EXPECT_EQ(Trail().Points()[0].position, Bullet().transform().Position()) << "from where it is now";
}

TEST_F(Trails, TheRibbonRunsFromTheBulletAndNarrowsAndFadesWithAge) {
  TrailRenderer& trail = Trail();
  trail.minVertexDistance = 0.5f;
  Fly(9, 0.25f);  // points every second frame; the bullet is a quarter unit past the newest
  engine::DrawList list;
  list.Collect(w_.world(), {0, 0, 0}, {0, 0, 1});
  // Only this trail has moved; each still streak of the volley keeps one point and draws nothing.
  ASSERT_EQ(list.Batches().size(), 1u);
  const engine::Batch& b = list.Batches()[0];
  EXPECT_TRUE(b.key.ribbon);
  EXPECT_TRUE(b.key.transparent);
  const int corners = trail.PointCount() + 1;  // the points and the bullet itself
  ASSERT_EQ(b.count, 6u * static_cast<uint32_t>(corners - 1));
  const auto& v = list.RibbonVertices();
  // The first segment starts at the bullet at full width (0.3) and colour; seen along +z, across is y.
  const Vec3 head = Bullet().transform().Position();
  EXPECT_NEAR(v[0].position.x, head.x, 1e-5f);
  EXPECT_NEAR(std::abs(v[0].position.y - v[1].position.y), 0.3f, 1e-4f);
  EXPECT_NEAR(v[0].position.z, 10, 1e-5f);
  EXPECT_EQ(v[0].color, engine::Vec4(1, 1, 0.75f, 1));
  // Down the ribbon the width and the alpha fall with each point's age.
  float width = 1, alpha = 2;
  for (uint32_t s = 0; s < b.count; s += 6) {
    const float w = std::abs(v[s].position.y - v[s + 1].position.y);
    EXPECT_LT(w, width);
    EXPECT_LT(v[s].color.w, alpha);
    width = w;
    alpha = v[s].color.w;
  }
  EXPECT_GT(alpha, 0) << "the oldest point kept is younger than the trail's time";
}

}  // namespace
