// Bezier evaluation: exact end points, clamped parameters, and a derivative that matches the curve.
// Sampling a path with it is covered by the path tests.
#include "path/bezier.h"

#include <gtest/gtest.h>

namespace {

using engine::Vec3;
using railshot::Bezier;

const Vec3 kP0{0.1f, 0.7f, -3.3f};
const Vec3 kP1{2.9f, 5.1f, 1.7f};
const Vec3 kP2{-4.3f, 2.2f, 8.1f};
const Vec3 kP3{7.7f, -1.3f, 9.9f};

TEST(Bezier, EndsAreExactAndParametersOutsideAreClamped) {
  struct Case {
    float t;
    Vec3 expected;
  };
  const Case cases[] = {{0.0f, kP0}, {1.0f, kP3}, {-2.0f, kP0}, {3.5f, kP3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    const Vec3 p = Bezier::GetPoint(kP0, kP1, kP2, kP3, c.t);
    // Exact, not near: a path's last sample must land on the next point itself.
    EXPECT_EQ(p.x, c.expected.x);
    EXPECT_EQ(p.y, c.expected.y);
    EXPECT_EQ(p.z, c.expected.z);
  }
}

TEST(Bezier, MidpointWeighsTheControlPointsOneThreeThreeOne) {
  const Vec3 p = Bezier::GetPoint(kP0, kP1, kP2, kP3, 0.5f);
  const Vec3 expected = (kP0 + 3.0f * kP1 + 3.0f * kP2 + kP3) / 8.0f;
  EXPECT_NEAR(p.x, expected.x, 1e-5f);
  EXPECT_NEAR(p.y, expected.y, 1e-5f);
  EXPECT_NEAR(p.z, expected.z, 1e-5f);
}

TEST(Bezier, DirectionIsTheUnnormalisedDerivative) {
  // Ends: three times the first and last legs.
  const Vec3 start = Bezier::GetDirection(kP0, kP1, kP2, kP3, 0.0f);
  const Vec3 end = Bezier::GetDirection(kP0, kP1, kP2, kP3, 1.0f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(start[i], 3.0f * (kP1 - kP0)[i], 1e-5f);
    EXPECT_NEAR(end[i], 3.0f * (kP3 - kP2)[i], 1e-5f);
  }
  // Inside: a central difference of the curve.
  for (float t : {0.05f, 0.3f, 0.62f, 0.95f}) {
    SCOPED_TRACE(t);
    const float h = 1e-3f;
    const Vec3 numeric =
        (Bezier::GetPoint(kP0, kP1, kP2, kP3, t + h) - Bezier::GetPoint(kP0, kP1, kP2, kP3, t - h)) / (2 * h);
    const Vec3 d = Bezier::GetDirection(kP0, kP1, kP2, kP3, t);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(d[i], numeric[i], 2e-2f);
  }
  // Outside [0, 1] the derivative of the nearer end.
  const Vec3 before = Bezier::GetDirection(kP0, kP1, kP2, kP3, -1.0f);
  const Vec3 after = Bezier::GetDirection(kP0, kP1, kP2, kP3, 2.0f);
  EXPECT_EQ(before, start);
  EXPECT_EQ(after, end);
}

}  // namespace
