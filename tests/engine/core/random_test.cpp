// Tests of the seeded random stream: replayability, fixed output for a known seed, range ends, shapes.
// Draws are from fixed seeds, so the statistical checks below are deterministic, not flaky.
#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <vector>

namespace engine {
namespace {

TEST(Random, SameSeedReplaysTheSameMixedSequence) {
  Random a(123);
  Random b(123);
  for (int i = 0; i < 500; ++i) {
    ASSERT_EQ(a.NextU32(), b.NextU32());
    ASSERT_EQ(a.Value(), b.Value());
    ASSERT_EQ(a.Range(-7, 90), b.Range(-7, 90));
    ASSERT_EQ(a.Range(2.5f, -1.0f), b.Range(2.5f, -1.0f));
    ASSERT_EQ(a.InsideUnitSphere(), b.InsideUnitSphere());
    ASSERT_EQ(a.OnUnitSphere(), b.OnUnitSphere());
    ASSERT_EQ(a.InsideUnitCircle(), b.InsideUnitCircle());
  }
}

TEST(Random, SeedRestartsAndNeighbouringSeedsDiffer) {
  Random fresh(77);
  const uint32_t first = fresh.NextU32();
  Random reused(5);
  for (int i = 0; i < 10; ++i) reused.NextU32();
  reused.Seed(77);
  EXPECT_EQ(reused.NextU32(), first);

  Random default_seeded;
  Random zero(0);
  EXPECT_EQ(default_seeded.NextU32(), zero.NextU32());

  // Seeds 0, 1, 2 must not start out as shifted copies of one another.
  std::vector<uint32_t> starts;
  for (uint64_t seed : {0ULL, 1ULL, 2ULL, 1ULL << 40}) {
    Random r(seed);
    starts.push_back(r.NextU32());
  }
  for (size_t i = 0; i < starts.size(); ++i) {
    for (size_t j = i + 1; j < starts.size(); ++j) EXPECT_NE(starts[i], starts[j]) << i << " " << j;
  }
}

// Pinned output: if this changes, every seeded replay and recorded test scene changes with it.
TEST(Random, GoldenDrawsForSeedOne) {
  Random r(1);
  EXPECT_EQ(r.NextU32(), 0x5249c5dcu);
  EXPECT_EQ(r.NextU32(), 0x01959430u);
  EXPECT_EQ(r.NextU32(), 0xe7976769u);
  EXPECT_EQ(r.NextU32(), 0x57d21847u);
  EXPECT_EQ(r.Value(), 0.92202121f);
  EXPECT_EQ(r.Range(-2.0f, 3.0f), 0.480091333f);
  EXPECT_EQ(r.Range(0, 100), 88);
  EXPECT_EQ(r.InsideUnitSphere(), Vec3(0.460120916f, 0.0281180143f, 0.361222029f));
  Random zero(0);
  EXPECT_EQ(zero.NextU32(), 0x90644221u);
}

TEST(Random, IntRangeExcludesTheUpperEnd) {
  Random r(9);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(r.Range(0, 1), 0);
    ASSERT_EQ(r.Range(-4, -3), -4);
    ASSERT_EQ(r.Range(5, 5), 5);
    ASSERT_EQ(r.Range(5, 2), 5);
    ASSERT_EQ(r.Range(INT_MAX - 1, INT_MAX), INT_MAX - 1);
    ASSERT_EQ(r.Range(INT_MIN, INT_MIN + 1), INT_MIN);
  }
  // Every value of a small range shows up, and nothing outside it.
  std::array<int, 6> seen{};
  for (int i = 0; i < 600; ++i) {
    const int v = r.Range(-3, 3);
    ASSERT_GE(v, -3);
    ASSERT_LT(v, 3);
    ++seen[v + 3];
  }
  for (int count : seen) EXPECT_GT(count, 0);
  // The widest span must neither overflow nor collapse onto one half.
  int negatives = 0;
  for (int i = 0; i < 1000; ++i) negatives += r.Range(INT_MIN, INT_MAX) < 0 ? 1 : 0;
  EXPECT_GT(negatives, 400);
  EXPECT_LT(negatives, 600);
}

TEST(Random, IntRangeIsEven) {
  Random r(2024);
  std::array<int, 10> buckets{};
  constexpr int kDraws = 20000;
  for (int i = 0; i < kDraws; ++i) ++buckets[r.Range(0, 10)];
  for (int count : buckets) {
    EXPECT_GT(count, kDraws / 10 * 0.9);
    EXPECT_LT(count, kDraws / 10 * 1.1);
  }
}

TEST(Random, FloatRangeStaysWithinBothEnds) {
  struct Case {
    float a, b;
  };
  const std::vector<Case> cases = {
      {0, 1},      {-5, 5}, {10, -10}, {1e-3f, 1e-3f + 1e-9f}, {-FLT_MAX, FLT_MAX}, {100000, 100000.01f},
      {-1, -0.5f},
  };
  Random r(31);
  for (const Case& c : cases) {
    const float lo = std::min(c.a, c.b);
    const float hi = std::max(c.a, c.b);
    float min_seen = hi;
    float max_seen = lo;
    for (int i = 0; i < 5000; ++i) {
      const float v = r.Range(c.a, c.b);
      ASSERT_TRUE(std::isfinite(v));
      ASSERT_GE(v, lo) << c.a << " " << c.b;
      ASSERT_LE(v, hi) << c.a << " " << c.b;
      min_seen = std::min(min_seen, v);
      max_seen = std::max(max_seen, v);
    }
    // The draws also spread out to (nearly) both ends, reversed ranges included.
    const double span = static_cast<double>(hi) - lo;
    EXPECT_LT(min_seen - static_cast<double>(lo), span * 0.01) << c.a << " " << c.b;
    EXPECT_LT(static_cast<double>(hi) - max_seen, span * 0.01) << c.a << " " << c.b;
  }
  EXPECT_EQ(r.Range(2.5f, 2.5f), 2.5f);
}

TEST(Random, ValueIsInZeroToOneAndCentred) {
  Random r(4);
  double sum = 0;
  constexpr int kDraws = 20000;
  for (int i = 0; i < kDraws; ++i) {
    const float v = r.Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    sum += v;
  }
  EXPECT_NEAR(sum / kDraws, 0.5, 0.01);
}

TEST(Random, SphereAndCircleShapes) {
  Random r(8);
  constexpr int kDraws = 4000;
  int inner_ball = 0;
  int inner_disc = 0;
  Vec3 ball_sum{0};
  Vec3 surface_sum{0};
  std::array<int, 8> octants{};
  for (int i = 0; i < kDraws; ++i) {
    const Vec3 in = r.InsideUnitSphere();
    ASSERT_LE(glm::length(in), 1.0f);
    inner_ball += glm::length(in) < 0.5f ? 1 : 0;
    ball_sum += in;

    const Vec3 on = r.OnUnitSphere();
    ASSERT_NEAR(glm::length(on), 1.0f, 1e-6f);
    surface_sum += on;
    ++octants[(on.x > 0 ? 1 : 0) + (on.y > 0 ? 2 : 0) + (on.z > 0 ? 4 : 0)];

    const Vec2 disc = r.InsideUnitCircle();
    ASSERT_LE(glm::length(disc), 1.0f);
    inner_disc += glm::length(disc) < 0.5f ? 1 : 0;
  }
  // Uniform by volume: an eighth of the ball lies within half the radius; a quarter of the disc does.
  EXPECT_NEAR(inner_ball / static_cast<double>(kDraws), 0.125, 0.02);
  EXPECT_NEAR(inner_disc / static_cast<double>(kDraws), 0.25, 0.03);
  EXPECT_LT(glm::length(ball_sum / static_cast<float>(kDraws)), 0.05f);
  EXPECT_LT(glm::length(surface_sum / static_cast<float>(kDraws)), 0.05f);
  for (int count : octants) EXPECT_GT(count, kDraws / 8 * 0.8);
}

}  // namespace
}  // namespace engine
