// Tests of editable curves: Hermite shape and tangent use, clamping outside the keys, key ordering.
// Loading curves from scene files is tested with the loader, not here.
#include "engine/core/curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace engine {
namespace {

TEST(Curve, LinearReproducesTheLineForAnyKeySpacing) {
  struct Case {
    float t0, v0, t1, v1;
  };
  // Spacings other than 1 catch a missing scale of the tangents by the key interval.
  const std::vector<Case> cases = {
      {0, 0, 1, 1}, {1, 2, 3, 6}, {-1, 5, -0.75f, 4}, {10, -3, 110, 7}, {3, 6, 1, 2}};
  for (const Case& c : cases) {
    const Curve curve = Curve::Linear(c.t0, c.v0, c.t1, c.v1);
    for (int i = 0; i <= 8; ++i) {
      const float t = c.t0 + (c.t1 - c.t0) * static_cast<float>(i) / 8.0f;
      const float line = c.v0 + (c.v1 - c.v0) * (t - c.t0) / (c.t1 - c.t0);
      EXPECT_NEAR(curve.Evaluate(t), line, 1e-4f) << "t=" << t << " from " << c.t0 << " to " << c.t1;
    }
  }
  // Three collinear keys with unequal gaps still make one straight line.
  Curve bent;
  bent.AddKey({0, 0, 2, 2});
  bent.AddKey({0.5f, 1, 2, 2});
  bent.AddKey({4, 8, 2, 2});
  for (float t : {0.1f, 0.4f, 1.0f, 2.5f, 3.9f}) EXPECT_NEAR(bent.Evaluate(t), 2 * t, 1e-4f) << t;
}

TEST(Curve, FlatTangentsGiveTheSmoothstepShape) {
  const Curve curve{{0, 0, 0, 0}, {2, 10, 0, 0}};
  EXPECT_NEAR(curve.Evaluate(1), 5, 1e-5f);
  for (float s : {0.1f, 0.25f, 0.6f, 0.9f}) {
    EXPECT_NEAR(curve.Evaluate(2 * s), 10 * (3 * s * s - 2 * s * s * s), 1e-4f) << s;
  }
  // Flat at both keys: the first step away barely moves.
  EXPECT_LT(curve.Evaluate(0.002f), 1e-4f);
  EXPECT_GT(curve.Evaluate(1.998f), 10 - 1e-4f);
}

TEST(Curve, UsesOutTangentOfLeftKeyAndInTangentOfRightKey) {
  // The unused tangents are large so picking the wrong ones shows at once.
  const Curve curve{{0, 0, 100, 1}, {2, 0, 3, -100}};
  const float s = 0.5f;
  const float h10 = s * s * s - 2 * s * s + s;
  const float h11 = s * s * s - s * s;
  EXPECT_NEAR(curve.Evaluate(1), h10 * 2 * 1 + h11 * 2 * 3, 1e-5f);
  // Slopes at the keys equal the tangents.
  const float h = 1e-3f;
  EXPECT_NEAR((curve.Evaluate(h) - curve.Evaluate(0)) / h, 1, 1e-2f);
  EXPECT_NEAR((curve.Evaluate(2) - curve.Evaluate(2 - h)) / h, 3, 1e-2f);
}

TEST(Curve, HoldsEndValuesOutsideTheKeys) {
  // Steep end tangents: extrapolating with them would run far from the end values.
  const Curve curve{{1, 4, 50, 50}, {3, -2, -50, -50}};
  for (float t : {-1000.0f, 0.0f, 0.999f, 1.0f}) EXPECT_EQ(curve.Evaluate(t), 4) << t;
  for (float t : {3.0f, 3.001f, 1e6f, std::numeric_limits<float>::infinity()})
    EXPECT_EQ(curve.Evaluate(t), -2) << t;
  EXPECT_EQ(curve.Evaluate(std::numeric_limits<float>::quiet_NaN()), 4);
}

TEST(Curve, EmptySingleAndConstantCurves) {
  EXPECT_EQ(Curve().Evaluate(0.5f), 0);
  Curve single;
  single.AddKey({2, 7, 30, -30});
  for (float t : {-5.0f, 2.0f, 9.0f}) EXPECT_EQ(single.Evaluate(t), 7) << t;
  const Curve constant = Curve::Constant(3.5f);
  EXPECT_EQ(constant.Keys().size(), 2u);
  for (float t : {-1.0f, 0.0f, 0.3f, 1.0f, 4.0f}) EXPECT_EQ(constant.Evaluate(t), 3.5f) << t;
}

TEST(Curve, KeysAddedOutOfOrderAreSorted) {
  Curve curve;
  for (float t : {3.0f, -1.0f, 2.0f, 0.0f, 5.0f}) curve.AddKey({t, t * 10, 10, 10});
  const std::vector<CurveKey>& keys = curve.Keys();
  ASSERT_EQ(keys.size(), 5u);
  for (size_t i = 1; i < keys.size(); ++i) EXPECT_LT(keys[i - 1].time, keys[i].time);
  EXPECT_NEAR(curve.Evaluate(2.5f), 25, 1e-4f);
  EXPECT_NEAR(curve.Evaluate(-0.5f), -5, 1e-4f);

  const Curve listed{{4, 1, 0, 0}, {0, 9, 0, 0}, {2, 5, 0, 0}};
  EXPECT_EQ(listed.Keys().front().time, 0);
  EXPECT_EQ(listed.Keys().back().time, 4);
  EXPECT_EQ(listed.Evaluate(2), 5);

  // Direct edits through Keys() are put back in order by SortKeys.
  Curve edited = Curve::Linear(0, 0, 1, 1);
  edited.Keys().front().time = 2;
  edited.SortKeys();
  EXPECT_EQ(edited.Keys().front().time, 1);
  EXPECT_EQ(edited.Evaluate(1.5f), 0.5f);
}

TEST(Curve, KeysAtTheSameTimeMakeAStep) {
  Curve curve;
  curve.AddKey({0, 0, 0, 0});
  curve.AddKey({1, 1, 0, 0});
  curve.AddKey({1, 5, 0, 0});  // added later, so it sits to the right of the first key at 1
  curve.AddKey({2, 5, 0, 0});
  EXPECT_EQ(curve.Keys()[1].value, 1);
  EXPECT_EQ(curve.Keys()[2].value, 5);
  EXPECT_NEAR(curve.Evaluate(0.999f), 1, 1e-4f);
  EXPECT_EQ(curve.Evaluate(1), 5);
  EXPECT_EQ(curve.Evaluate(1.5f), 5);
  EXPECT_EQ(Curve::Linear(1, 2, 1, 8).Evaluate(0.5f), 2);
  EXPECT_EQ(Curve::Linear(1, 2, 1, 8).Evaluate(1.5f), 8);
}

TEST(Curve, InfiniteTangentHoldsTheLeftValue) {
  const float inf = std::numeric_limits<float>::infinity();
  const Curve stepped_out{{0, 1, 0, inf}, {1, 3, 0, 0}, {2, 0, 0, 0}};
  EXPECT_EQ(stepped_out.Evaluate(0.7f), 1);
  EXPECT_NEAR(stepped_out.Evaluate(1.5f), 1.5f, 1e-5f);  // the next segment is a normal smoothstep
  const Curve stepped_in{{0, 1, 0, 0}, {1, 3, -inf, 0}};
  EXPECT_EQ(stepped_in.Evaluate(0.99f), 1);
  EXPECT_EQ(stepped_in.Evaluate(1), 3);
}

}  // namespace
}  // namespace engine
