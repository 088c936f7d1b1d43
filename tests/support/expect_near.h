// One check for vectors that should agree component by component within a tolerance.
// Each test file picks the tolerance that fits what it measures.
#pragma once

#include <gtest/gtest.h>

#include "engine/math/math.h"

namespace test {

/// Expects every component of `actual` within `tolerance` of `expected`.
inline void ExpectNearVec(engine::Vec3 actual, engine::Vec3 expected, float tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace test
