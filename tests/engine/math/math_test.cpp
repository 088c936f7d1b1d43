// Tests of the engine's math conventions: axes, Euler order, look and blend rotations, angle helpers.
// Random streams and curves have their own tests; this file only checks engine/math.
#include "engine/math/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/math/look_rotations.h"

namespace engine {
namespace {

// Default tolerance for both helpers below, measured as the length of a difference vector. Checks
// that go through degrees pass a wider one, since an angle near 360 carries a far larger rounding
// error than a unit axis.
constexpr float kTol = 1e-5f;

// Used in failure messages. std::to_string prints six decimals, so a component such as 1e-7 shows
// as 0.000000 and a tiny direction looks like zero there.
std::string Str(const Vec3& v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// Measures the distance between the two points rather than each component. A NaN in either vector
// makes the comparison false and so fails the check.
testing::AssertionResult VecNear(const Vec3& actual, const Vec3& expected, float tol = kTol) {
  if (glm::length(actual - expected) <= tol) return testing::AssertionSuccess();
  return testing::AssertionFailure() << Str(actual) << " is not " << Str(expected);
}

// Compares what the rotations do to the axes: q and -q agree, and the error grows linearly with the
// angle between them (a |dot| test would hide small angles).
testing::AssertionResult SameRotation(const Quat& a, const Quat& b, float tol = kTol) {
  // Three axes are needed because one alone would miss a turn about itself: a pure roll leaves
  // kForward where it was.
  for (const Vec3& axis : {kRight, kUp, kForward}) {
    if (glm::length(a * axis - b * axis) > tol) {
      return testing::AssertionFailure()
             << "rotations differ on " << Str(axis) << ": " << Str(a * axis) << " vs " << Str(b * axis);
    }
  }
  return testing::AssertionSuccess();
}

// Plain rotation matrices written out by hand, so Euler is checked against something other than itself.
Vec3 RotX(float deg, const Vec3& v) {
  // Positive pitch takes up to forward and forward to down: for v = (0, 0, 1) and 90 degrees, y
  // becomes -1 and z becomes 0.
  const float c = std::cos(deg * kDegToRad), s = std::sin(deg * kDegToRad);
  return {v.x, c * v.y - s * v.z, s * v.y + c * v.z};
}
Vec3 RotY(float deg, const Vec3& v) {
  // The minus sits in the z row here, unlike the other two, so that +90 takes forward (0, 0, 1) to
  // right (1, 0, 0).
  const float c = std::cos(deg * kDegToRad), s = std::sin(deg * kDegToRad);
  return {c * v.x + s * v.z, v.y, -s * v.x + c * v.z};
}
Vec3 RotZ(float deg, const Vec3& v) {
  // At 90 degrees, right (1, 0, 0) becomes (0, 1, 0), which is up; z passes through untouched.
  const float c = std::cos(deg * kDegToRad), s = std::sin(deg * kDegToRad);
  return {c * v.x - s * v.y, s * v.x + c * v.y, v.z};
}

TEST(MathAxes, CrossFollowsTheAxisConvention) {
  // The three products are cyclic; swapping the operands of any of them flips the sign. The look
  // rotation tests rely on this order when they rebuild right as Cross(up, forward).
  EXPECT_TRUE(VecNear(Cross(kUp, kForward), kRight));
  EXPECT_TRUE(VecNear(Cross(kForward, kRight), kUp));
  EXPECT_TRUE(VecNear(Cross(kRight, kUp), kForward));
  EXPECT_TRUE(VecNear(-kUp, kDown));
  EXPECT_TRUE(VecNear(-kForward, kBack));
  EXPECT_TRUE(VecNear(-kRight, kLeft));
}

TEST(MathEuler, SingleAxisTurnsMoveTheExpectedAxis) {
  struct Case {
    Vec3 euler, input, expected;
  };
  // These rows fix the signs: positive yaw turns forward to the right, positive pitch looks down,
  // and positive roll lifts the right axis towards up. A roll leaves forward alone.
  const std::vector<Case> cases = {
      {{0, 90, 0}, kForward, kRight}, {{0, -90, 0}, kForward, kLeft}, {{0, 180, 0}, kForward, kBack},
      {{90, 0, 0}, kForward, kDown},  {{-90, 0, 0}, kForward, kUp},   {{90, 0, 0}, kUp, kForward},
      {{0, 0, 90}, kRight, kUp},      {{0, 0, 90}, kUp, kLeft},       {{0, 0, 90}, kForward, kForward},
      {{0, 90, 0}, kRight, kBack},    {{0, 0, 0}, kRight, kRight},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(VecNear(Euler(c.euler) * c.input, c.expected))
        << "Euler" << Str(c.euler) << " on " << Str(c.input);
  }
}

TEST(MathEuler, TurnsZThenXThenY) {
  const std::vector<Vec3> angles = {{30, 40, 50}, {-70, 120, 10}, {89, -45, 200}, {10, 0, 80}};
  // The last probe lies on no axis, so an error that happens to leave the axes in place still
  // shows.
  const std::vector<Vec3> probes = {kForward, kUp, kRight, {0.3f, -0.5f, 0.8f}};
  for (const Vec3& e : angles) {
    const Quat q = Euler(e.x, e.y, e.z);
    // A quaternion product applies its rightmost factor first, so this reads roll, then pitch,
    // then yaw, the same order as the nested calls below.
    EXPECT_TRUE(SameRotation(q, AngleAxis(e.y, kUp) * AngleAxis(e.x, kRight) * AngleAxis(e.z, kForward)));
    for (const Vec3& p : probes) {
      const Vec3 expected = RotY(e.y, RotX(e.x, RotZ(e.z, p)));
      EXPECT_TRUE(VecNear(q * p, expected, 1e-4f)) << "Euler" << Str(e) << " on " << Str(p);
    }
  }
  // The order matters: the same angles applied y first land elsewhere.
  const Quat wrong_order = AngleAxis(50, kForward) * AngleAxis(30, kRight) * AngleAxis(40, kUp);
  // Shows that SameRotation can tell two orders of the same angles apart, which gives the
  // agreement checked above its meaning.
  EXPECT_FALSE(SameRotation(Euler(30, 40, 50), wrong_order));
}

TEST(MathEuler, ToEulerRecoversPlainAnglesInZeroTo360) {
  struct Case {
    Vec3 in, out;
  };
  // Pitches stay strictly between -90 and 90, where the angles come back as given apart from the
  // wrap: -10 returns as 350 and 370 as 10. Results are compared as plain numbers, so 0 and 360
  // would not count as equal.
  const std::vector<Case> cases = {
      {{10, 20, 30}, {10, 20, 30}},     {{-10, -20, -30}, {350, 340, 330}},
      {{0, 0, 0}, {0, 0, 0}},           {{45, 370, 0}, {45, 10, 0}},
      {{0, 180, 0}, {0, 180, 0}},       {{0, -0.001f, 0}, {0, 359.999f, 0}},
      {{80, 270, 135}, {80, 270, 135}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(VecNear(ToEuler(Euler(c.in)), c.out, 2e-3f))
        << Str(c.in) << " -> " << Str(ToEuler(Euler(c.in)));
  }
}

TEST(MathEuler, GimbalFoldsRollIntoYaw) {
  // Looking straight down only yaw - roll matters, straight up only yaw + roll.
  const Vec3 down = ToEuler(Euler(90, 30, 20));
  // Yaw 30 less roll 20 leaves yaw 10, and roll comes back as zero.
  EXPECT_TRUE(VecNear(down, {90, 10, 0}, 2e-3f)) << Str(down);
  const Vec3 up = ToEuler(Euler(-90, 30, 20));
  // Yaw 30 plus roll 20 gives 50, and the pitch of -90 is reported as 270.
  EXPECT_TRUE(VecNear(up, {270, 50, 0}, 2e-3f)) << Str(up);
}

TEST(MathEuler, RoundTripsOverAGridIncludingGimbal) {
  std::vector<float> pitches;
  for (float x = -180; x <= 180; x += 15) pitches.push_back(x);
  // The 15 degree grid already contains exactly 90 and -90. These values sit close on either side
  // of the vertical, where an extraction has to choose between its general form and its gimbal
  // form.
  for (float x : {89.0f, 89.9f, 89.999f, 90.001f, -89.999f, -90.001f, 269.9999f}) pitches.push_back(x);
  for (float x : pitches) {
    for (float y = -180; y <= 360; y += 35) {
      for (float z = -180; z <= 360; z += 40) {
        const Quat q = Euler(x, y, z);
        const Vec3 e = ToEuler(q);
        for (int i = 0; i < 3; ++i) {
          EXPECT_GE(e[i], 0.0f);
          // The upper bound is strict because wrapping can round onto it: -1e-6 + 360 is exactly
          // 360 in float.
          EXPECT_LT(e[i], 360.0f);
        }
        const Quat back = Euler(e);
        // Rotations are compared, not angles, because a pitch past the vertical has a second
        // spelling: (120, 0, 0) is the same rotation as (60, 180, 180).
        EXPECT_TRUE(SameRotation(back, q)) << "x=" << x << " y=" << y << " z=" << z << " -> " << Str(e);
        // A second trip must not drift. Right next to the gimbal only yaw ∓ roll is well defined, so
        // there the two may trade a little while the rotation (checked above) stays put.
        if (std::abs(std::cos(x * kDegToRad)) < 0.01f) continue;
        // Pitch 89 still gets here, its cosine being about 0.017; 89.9, at about 0.0017, has been
        // skipped. The difference is taken with DeltaAngle so that 359.999 and 0.001 count as
        // 0.002 apart, not as nearly a full turn.
        const Vec3 again = ToEuler(back);
        for (int i = 0; i < 3; ++i)
          EXPECT_NEAR(DeltaAngle(e[i], again[i]), 0.0f, 0.01f) << Str(e) << Str(again);
      }
    }
  }
}

TEST(MathEuler, GimbalAnswerIsStableAfterRoundTrip) {
  for (float yaw : {0.0f, 30.0f, 200.0f}) {
    for (float roll : {0.0f, 45.0f, 300.0f}) {
      // With yaw 30 and roll 45 the difference is -15, so the answer is yaw 345 with roll 0.
      // Feeding that back has no roll left to fold, so it must return unchanged.
      const Vec3 e = ToEuler(Euler(90, yaw, roll));
      EXPECT_NEAR(e.z, 0.0f, 1e-3f);
      EXPECT_TRUE(VecNear(ToEuler(Euler(e)), e, 2e-3f)) << Str(e);
    }
  }
}

TEST(MathLookRotation, ForwardAndUpFollowTheRequest) {
  struct Case {
    Vec3 forward, up;
  };
  // Forwards need not be unit length and ups need not be perpendicular, but no pair is parallel;
  // that case has its own tests. For {0, 0, 7} with up {0, 3, 3}, removing the forward part leaves
  // (0, 3, 0), so the resulting up is plain kUp.
  const std::vector<Case> cases = {
      {kForward, kUp},           {kRight, kUp},   {{1, 1, 1}, kUp},
      {{0.2f, -3, 1}, kUp},      {kBack, kUp},    {kForward, kRight},
      {{1, 2, 3}, {0, 5, 0.5f}}, {kUp, kForward}, {{0, 0, 7}, {0, 3, 3}},
  };
  for (const Case& c : cases) {
    const Quat q = LookRotation(c.forward, c.up);
    const Vec3 f = Normalize(c.forward);
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
    EXPECT_TRUE(VecNear(Forward(q), f)) << Str(c.forward);
    // The best up is the requested one with its forward part removed.
    EXPECT_TRUE(VecNear(Up(q), Normalize(ProjectOnPlane(c.up, f)))) << Str(c.forward) << " up " << Str(c.up);
    // Forward and up alone do not exclude a mirrored frame; this ties the third axis to the same
    // handedness as the axis constants.
    EXPECT_TRUE(VecNear(Right(q), Cross(Up(q), Forward(q))));
  }
}

TEST(MathLookRotation, MatchesEulerForLevelHeadings) {
  EXPECT_TRUE(SameRotation(LookRotation(kForward), kIdentity));
  EXPECT_TRUE(SameRotation(LookRotation(kRight), Euler(0, 90, 0)));
  EXPECT_TRUE(SameRotation(LookRotation(kBack), Euler(0, 180, 0)));
  // A direction 45 degrees below the horizon is a pitch of +45, in line with positive pitch
  // looking down.
  EXPECT_TRUE(SameRotation(LookRotation({0, -1, 1}), Euler(45, 0, 0)));
}

TEST(MathLookRotation, ZeroForwardIsIdentity) {
  EXPECT_TRUE(SameRotation(LookRotation(kZero), kIdentity));
  EXPECT_TRUE(SameRotation(LookRotation({0, 0, 1e-6f}, kUp), kIdentity));
  // Identity wins even when a current rotation is passed: a zero forward does not keep the present
  // facing.
  EXPECT_TRUE(SameRotation(LookRotation(kZero, kUp, Euler(10, 20, 30)), kIdentity));
}

TEST(MathLookRotation, ParallelUpFallsBackToWorldRight) {
  // With up parallel to forward their cross product vanishes and gives no right axis, so world
  // right is used. The third direction checks that this does not depend on unit length.
  for (const Vec3& f : {kUp, kDown, Vec3(0, 4, 0)}) {
    const Quat q = LookRotation(f, kUp);
    EXPECT_TRUE(VecNear(Forward(q), Normalize(f)));
    EXPECT_TRUE(VecNear(Right(q), kRight)) << Str(f);
  }
  // Forward along world right itself: the right axis is that of a level look that way.
  const Quat q = LookRotation(kRight, kRight);
  // Here world right is parallel to forward too and cannot serve as the right axis. The result is
  // the frame of Euler(0, 90, 0), whose right is back.
  EXPECT_TRUE(VecNear(Forward(q), kRight));
  EXPECT_TRUE(VecNear(Right(q), kBack));
  // A zero up hint is just as unhelpful as a parallel one.
  EXPECT_TRUE(VecNear(Right(LookRotation(kUp, kZero)), kRight));
}

TEST(MathLookRotation, ParallelUpKeepsTheYawOfCurrent) {
  for (float yaw : {0.0f, 30.0f, 135.0f, 290.0f}) {
    // Roll is zero, so the right axis of this rotation is level and depends on yaw alone, whatever
    // the pitch. That is why taking it over preserves the yaw.
    const Quat current = Euler(20, yaw, 0);
    const Quat up = LookRotation(kUp, kUp, current);
    EXPECT_TRUE(VecNear(Forward(up), kUp));
    EXPECT_TRUE(VecNear(Right(up), Right(current)));
    EXPECT_TRUE(VecNear(ToEuler(up), {270, yaw, 0}, 2e-3f)) << Str(ToEuler(up));
    const Quat down = LookRotation(kDown, kUp, current);
    EXPECT_TRUE(VecNear(ToEuler(down), {90, yaw, 0}, 2e-3f)) << Str(ToEuler(down));
  }
  // Away from the parallel case the hint is ignored.
  const Quat current = Euler(0, 77, 0);
  EXPECT_TRUE(SameRotation(LookRotation({1, 2, 3}, kUp, current), LookRotation({1, 2, 3}, kUp)));
  // A current whose right points along forward cannot help; world right takes over.
  const Quat sideways = Euler(0, -90, 0);  // right axis is +z
  EXPECT_TRUE(
      VecNear(Right(LookRotation(kForward, kForward, sideways)), Right(LookRotation(kForward, kForward))));
}

TEST(MathLookRotation, TheWorldUpShortcutGivesTheGeneralAnswerToTheBit) {
  // Movers turn with the shortcut every frame, so it must not drift from the general form by even a
  // rounding step: levels, slopes, near and exactly vertical, tiny and huge lengths, signed zeros.
  const Vec3 directions[] = {
      kForward,
      kBack,
      kRight,
      kLeft,
      {1, 2, 3},
      {-0.3f, 0.1f, 0.95f},
      {0.7f, -0.7f, 0.1f},
      {0, -1, 1},
      {6.0f, 0.25f, -10.0f},
      {1e-4f, 1, 0},
      {0, 1, 1e-4f},
      {1e-7f, 1, -1e-7f},
      {0, -1, 3e-5f},
      kUp,
      kDown,
      {0, 4, 0},
      {0, -1e-3f, 0},
      {-0.0f, 1, -0.0f},
      {-0.0f, 0, 1},
      {0, 0, -0.0f},
      {3e5f, -2e5f, 1e5f},
      {2e-5f, 0, 0},
      {1e-5f, 0, 0},
      {0, 0, 1e-6f},
      kZero,
  };
  // The current rotation matters only for vertical directions. The one with roll 10 has a right
  // axis tilted out of the level, and the one pitched 90 itself looks straight down.
  const Quat currents[] = {kIdentity, Euler(20, 30, 0), Euler(0, -135, 10), Euler(90, 0, 0),
                           Euler(0, -90, 0)};
  for (const Vec3& d : directions) {
    for (const Quat& current : currents) {
      const Quat general = LookRotation(d, kUp, current);
      const Quat shortcut = LookRotationUp(d, current);
      // Plain equality with no tolerance: q against -q fails and so does NaN, while zeros of
      // opposite sign pass.
      EXPECT_TRUE(general.w == shortcut.w && general.x == shortcut.x && general.y == shortcut.y &&
                  general.z == shortcut.z)
          << Str(d) << " with current " << Str(ToEuler(current));
    }
  }
}

// Runs the grouped functions in SSE2 alone, and in AVX too where the processor has it.
class LaneWidths : public ::testing::TestWithParam<bool> {
 protected:
  // The probe itself switches AVX on, so the width under test must be set after it. For SSE2 the
  // condition stops at GetParam() and the probe is not run.
  void SetUp() override {
    if (GetParam() && !ProcessorHasAvx()) GTEST_SKIP() << "this processor has no AVX";
    UseAvxLanes(GetParam());
  }
  // The chosen width outlives a test, so it is put back here; otherwise tests run after the SSE2
  // case would stay on the narrow lanes.
  void TearDown() override { UseAvxLanes(true); }
  // Asks for AVX and then reads back whether the request took effect. It leaves AVX requested, so
  // a caller has to set the width it wants afterwards.
  static bool ProcessorHasAvx() {
    UseAvxLanes(true);
    return AvxLanes();
  }
};
INSTANTIATE_TEST_SUITE_P(MathLookRotation, LaneWidths, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           // Names the two runs in the test output; without this they would be
                           // listed by index as 0 and 1.
                           return param.param ? "Avx" : "Sse2";
                         });

TEST_P(LaneWidths, GroupedLookRotationsAreEachTheSingleOneToTheBit) {
  // Vertical and zero directions scattered among plain ones, in runs that fill a group, part of one, or
  // several with a remainder.
  std::vector<Vec3> dirs;
  std::vector<Quat> currents;
  // Later lines override earlier ones: i = 20 matches both the 13 and the 17 pattern and ends up
  // almost straight down, not zero. i = 16 is a vertical of length 16.
  for (int i = 0; i < 61; ++i) {
    const float a = 0.37f * static_cast<float>(i);
    Vec3 d{std::sin(a) * 3, std::cos(1.7f * a), std::cos(a) * 2};
    if (i % 11 == 5) d = kUp * static_cast<float>(i);
    if (i % 13 == 7) d = kZero;
    if (i % 17 == 3) d = {0, -1, 1e-6f};
    dirs.push_back(d);
    currents.push_back(Euler(10.0f * static_cast<float>(i), 7.0f * static_cast<float>(i), 0));
  }
  // 8 and 16 fill whole groups of either four or eight floats, 13 leaves 1 over from fours and 5
  // over from eights, and 3 fills none. Zero checks that an empty call is accepted.
  for (std::size_t n : {std::size_t{0}, std::size_t{3}, std::size_t{8}, std::size_t{13}, std::size_t{16},
                        std::size_t{29}, std::size_t{45}, dirs.size()}) {
    // No rotation has components of 9, so an element the grouped call fails to write is caught.
    std::vector<Quat> out(n, Quat(9, 9, 9, 9));
    LookRotationsUp(dirs.data(), currents.data(), out.data(), n);
    for (std::size_t i = 0; i < n; ++i) {
      const Quat one = LookRotationUp(dirs[i], currents[i]);
      EXPECT_TRUE(one.w == out[i].w && one.x == out[i].x && one.y == out[i].y && one.z == out[i].z)
          << "direction " << i << " of " << n << ": " << Str(dirs[i]);
    }
  }
}

// Facings spread over the sphere, tiny and huge, near the poles and near each axis, so that every
// branch of the quaternion extraction and every fallback shows up in all four lanes.
std::vector<Vec3> ManyFacings() {
  std::vector<Vec3> dirs;
  // A fixed start makes the directions the same in each run, so an index in a failure message can
  // be looked up again.
  uint32_t state = 12345;
  auto next = [&state] {
    // The product is meant to wrap at 32 bits, which unsigned arithmetic defines.
    state = state * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly. Dividing by 2^24 gives 0 up to but not including 1,
    // then the range becomes -1 to 1: 8388608 gives 0.5 and so 0.
    return static_cast<float>(state >> 8) / 16777216.0f * 2.0f - 1.0f;
  };
  // The first two scales put unit-sized directions at and just above the length that Normalize
  // treats as zero. The patterns below repeat at periods sharing no factor with 5, so each kind of
  // direction meets each scale.
  const float scales[] = {1e-5f, 3e-5f, 1, 7, 1e6f};
  for (int i = 0; i < 4000; ++i) {
    // Braces guarantee that the three draws happen left to right; with parentheses the order would
    // be up to the compiler. The branches below draw as well, so changing one alters the
    // directions that follow it.
    Vec3 d{next(), next(), next()};
    if (i % 7 == 1) d.y = 0;
    if (i % 9 == 2) d = {0, next() < 0 ? -1.0f : 1.0f, 1e-7f * next()};
    if (i % 11 == 3) d = {next() < 0 ? -1.0f : 1.0f, 1e-4f * next(), 1e-4f * next()};
    if (i % 13 == 4) d = {1e-4f * next(), 1e-4f * next(), next() < 0 ? -1.0f : 1.0f};
    if (i % 29 == 5) d = kZero;
    dirs.push_back(d * scales[i % 5]);
  }
  return dirs;
}

// Stricter than == on the components, since it also tells 0 from -0.
bool SameBits(const Quat& a, const Quat& b) { return std::memcmp(&a, &b, sizeof(Quat)) == 0; }

TEST_P(LaneWidths, ManyLookRotationsAndTurnsAreEachTheSingleOneToTheBit) {
  // Confirms that the switch took effect; otherwise both runs could exercise the same lanes and
  // still pass.
  EXPECT_EQ(AvxLanes(), GetParam());
  const std::vector<Vec3> dirs = ManyFacings();
  std::vector<Quat> currents;
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    const float k = static_cast<float>(i);
    // The angles are left unreduced and run to many full turns. Every third rotation has no roll,
    // so both level and tilted right axes occur.
    currents.push_back(Euler(37.0f * k, 53.0f * k, i % 3 == 0 ? 0.0f : 11.0f * k));
  }
  std::vector<Quat> out(dirs.size());
  LookRotationsUp(dirs.data(), currents.data(), out.data(), dirs.size());
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    // ASSERT stops at the first mismatch, where EXPECT could print thousands.
    ASSERT_TRUE(SameBits(out[i], LookRotationUp(dirs[i], currents[i])))
        << "direction " << i << ": " << Str(dirs[i]);
  }
  // The turn: the current facing moved part of the way to the goal, looked along, as a mover turns.
  for (const float t : {0.0f, 10.0f / 60.0f, 0.5f, 1.0f}) {
    // 4000 divides evenly into fours and eights, so the call above leaves no remainder. Three
    // fewer leaves 1 over from fours and 5 from eights, which exercises the tail. The last three
    // results are left over from earlier and are not compared.
    TurnsTowardsUp(currents.data(), dirs.data(), t, out.data(), dirs.size() - 3);
    for (std::size_t i = 0; i + 3 < dirs.size(); ++i) {
      const Vec3 c = currents[i] * kForward;
      // The blended direction is not normalised first: halfway from (0, 0, 1) to (1, 0, 0) is
      // (0.5, 0, 0.5), a yaw of 45. The arithmetic has to keep this form, since a rearranged one
      // could round differently and break the bit comparison.
      const Quat one = LookRotationUp(c + (dirs[i] - c) * t, currents[i]);
      ASSERT_TRUE(SameBits(out[i], one)) << "turn " << t << " of facing " << i << ": " << Str(dirs[i]);
    }
  }
}

TEST(MathVector, NormalizeThreshold) {
  struct Case {
    Vec3 in, out;
  };
  // A length of 0.00001 still counts as zero, while 0.00002 is scaled up to a full unit vector.
  const std::vector<Case> cases = {
      {{0.00001f, 0, 0}, kZero},    {{0, -0.00001f, 0}, kZero}, {{0.00002f, 0, 0}, kRight}, {kZero, kZero},
      {{3, 4, 0}, {0.6f, 0.8f, 0}}, {{0, 0, -1e6f}, kBack},
  };
  for (const Case& c : cases) EXPECT_TRUE(VecNear(Normalize(c.in), c.out)) << Str(c.in);
}

TEST(MathVector, ApproxEqualThreshold) {
  const Vec3 p{1, 2, 3};
  EXPECT_TRUE(ApproxEqual(p, p));
  EXPECT_TRUE(ApproxEqual(p, p + Vec3(0.000005f, 0, 0)));
  // This pair and the next bracket the limit between 0.000009 and 0.000011.
  EXPECT_TRUE(ApproxEqual(kZero, Vec3(0, 0.000009f, 0)));
  EXPECT_FALSE(ApproxEqual(kZero, Vec3(0, 0.000011f, 0)));
  EXPECT_FALSE(ApproxEqual(p, p + Vec3(0, 0, 0.00002f)));
}

TEST(MathVector, ProjectOnPlaneRemovesTheNormalPart) {
  // The part removed is the normal times Dot(v, n) / Dot(n, n). For {0, 10, 0} that is 10 * 20 /
  // 100 = 2, the whole y, so the normal's length cancels out. A zero normal removes nothing.
  EXPECT_TRUE(VecNear(ProjectOnPlane({1, 2, 3}, kUp), {1, 0, 3}));
  EXPECT_TRUE(VecNear(ProjectOnPlane({1, 2, 3}, {0, 10, 0}), {1, 0, 3}));  // normal need not be unit
  EXPECT_TRUE(VecNear(ProjectOnPlane({1, 2, 3}, kZero), {1, 2, 3}));
  const Vec3 n = Normalize({1, 1, 0});
  EXPECT_NEAR(Dot(ProjectOnPlane({4, -1, 2}, n), n), 0.0f, 1e-5f);
}

TEST(MathScalar, LerpClampsAndUnclampedExtrapolates) {
  EXPECT_FLOAT_EQ(Lerp(2, 4, 0.5f), 3);
  EXPECT_FLOAT_EQ(Lerp(2, 4, -1), 2);
  EXPECT_FLOAT_EQ(Lerp(2, 4, 3), 4);
  EXPECT_FLOAT_EQ(LerpUnclamped(2, 4, 3), 8);
  EXPECT_FLOAT_EQ(LerpUnclamped(2, 4, -1), 0);
  EXPECT_TRUE(VecNear(Lerp(kZero, kOne, 2), kOne));
  EXPECT_TRUE(VecNear(LerpUnclamped(kZero, kOne, 2), {2, 2, 2}));
  EXPECT_FLOAT_EQ(Clamp01(-0.5f), 0);
  EXPECT_FLOAT_EQ(Clamp01(1.5f), 1);
  EXPECT_FLOAT_EQ(Clamp(5, -1, 3), 3);
  EXPECT_FLOAT_EQ(Clamp(-5, -1, 3), -1);
}

TEST(MathScalar, MoveTowardsLandsExactlyOnTarget) {
  struct Case {
    float current, target, max_delta, expected;
  };
  // Expected values are compared exactly, so arriving must return the target itself: 0.3f + 0.4f
  // need not equal 0.7f. A negative step stays put instead of moving away.
  const std::vector<Case> cases = {
      {0, 10, 3, 3}, {10, 0, 3, 7},  {0, 10, 20, 10},       {0, 0.1f, 0.1f, 0.1f},
      {5, 5, 1, 5},  {0, 10, -3, 0}, {-2, -2.5f, 1, -2.5f}, {0.3f, 0.7f, 0.4f, 0.7f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MoveTowards(c.current, c.target, c.max_delta), c.expected)
        << c.current << " -> " << c.target << " by " << c.max_delta;
  }
  // Stepping repeatedly arrives on the exact target, never past it.
  float x = 0;
  // The value goes 0.3, 0.6, 0.9 and then 1; the remaining sixteen calls must hold it there.
  for (int i = 0; i < 20; ++i) x = MoveTowards(x, 1.0f, 0.3f);
  EXPECT_EQ(x, 1.0f);
}

TEST(MathScalar, MoveTowardsVector) {
  const Vec3 target{3, 4, 0};
  // The target is 5 away, so a step of 1 covers a fifth of it. A step of exactly 5 already counts
  // as arriving.
  EXPECT_TRUE(VecNear(MoveTowards(kZero, target, 1), {0.6f, 0.8f, 0}));
  EXPECT_EQ(MoveTowards(kZero, target, 5), target);
  EXPECT_EQ(MoveTowards(kZero, target, 50), target);
  // Distance and step are both zero here, so there is no direction to divide out.
  EXPECT_EQ(MoveTowards(target, target, 0), target);
  EXPECT_EQ(MoveTowards(kZero, target, -1), kZero);
  Vec3 p{0.1f, 0.2f, 0.3f};
  // The start is about 4.79 from the target, so 29 steps arrive and the rest must not disturb the
  // exact value.
  for (int i = 0; i < 40; ++i) p = MoveTowards(p, target, 0.17f);
  EXPECT_EQ(p, target);
}

TEST(MathScalar, InOutCubic) {
  struct Case {
    float t, expected;
  };
  // The lower half follows 4t^3, so 0.25 gives 0.0625, and the upper half mirrors it. Input
  // outside 0 to 1 is not clamped: -1 gives -4 and 2 gives 5.
  const std::vector<Case> cases = {{0, 0}, {0.25f, 0.0625f}, {0.5f, 0.5f}, {0.75f, 0.9375f},
                                   {1, 1}, {-1, -4},         {2, 5}};
  for (const Case& c : cases) EXPECT_NEAR(InOutCubic(c.t), c.expected, 1e-6f) << c.t;
  // The largest float below one half still takes the lower branch, so this checks that the two
  // halves meet.
  const float below = InOutCubic(std::nextafter(0.5f, 0.0f));
  EXPECT_NEAR(below, 0.5f, 1e-6f);
  EXPECT_NEAR(InOutCubic(0.5f - 1e-3f), InOutCubic(0.5f + 1e-3f), 1e-2f);
  for (float t = 0; t <= 1; t += 0.05f) EXPECT_NEAR(InOutCubic(t) + InOutCubic(1 - t), 1.0f, 1e-5f) << t;
}

TEST(MathAngle, UnsignedAngleAndDegenerateVectors) {
  struct Case {
    Vec3 a, b;
    float expected;
  };
  const Vec3 diag = Normalize({1, 1, 1});
  // A vector too short to have a direction gives 0, even against a perpendicular one. The diagonal
  // cases matter because rounding can push their cosine just past 1 or -1, where acos returns NaN.
  const std::vector<Case> cases = {
      {kForward, kRight, 90},        {kForward, kBack, 180}, {kForward, kForward, 0},
      {{2, 0, 0}, {5, 5, 0}, 45},    {kZero, kForward, 0},   {kForward, kZero, 0},
      {{1e-5f, 0, 0}, kUp, 0},       {diag, diag, 0},        {diag, -diag, 180},
      {diag * 3.0f, diag * 7.0f, 0},
  };
  for (const Case& c : cases) {
    const float angle = Angle(c.a, c.b);
    EXPECT_FALSE(std::isnan(angle));
    EXPECT_NEAR(angle, c.expected, 1e-3f) << Str(c.a) << " " << Str(c.b);
  }
}

TEST(MathAngle, SignedAngleTakesTheSignOfTheAxis) {
  EXPECT_NEAR(SignedAngle(kForward, kRight, kUp), 90, 1e-4f);
  EXPECT_NEAR(SignedAngle(kForward, kLeft, kUp), -90, 1e-4f);
  // The same turn seen from the opposite axis changes sign.
  EXPECT_NEAR(SignedAngle(kForward, kRight, kDown), -90, 1e-4f);
  EXPECT_NEAR(SignedAngle(kForward, {1, 0, 1}, kUp), 45, 1e-4f);
  EXPECT_EQ(SignedAngle(kForward, kForward, kUp), 0.0f);
  // The sign agrees with the turn Euler makes about the same axis.
  const Vec3 turned = Euler(0, -30, 0) * kForward;
  EXPECT_NEAR(SignedAngle(kForward, turned, kUp), -30, 1e-3f);
}

TEST(MathAngle, DeltaAngleIsShortestSignedTurn) {
  struct Case {
    float a, b, expected;
  };
  // The range is above -180 up to and including 180, so a half turn reads +180 whichever way it
  // was reached, even from 0 to -540. From 350 to 10 the raw -340 becomes 20.
  const std::vector<Case> cases = {
      {0, 90, 90},   {0, 270, -90}, {350, 10, 20},  {10, 350, -20}, {0, 180, 180},
      {180, 0, 180}, {0, 540, 180}, {0, -540, 180}, {720, 1, 1},    {-90, 90, 180},
  };
  for (const Case& c : cases) EXPECT_NEAR(DeltaAngle(c.a, c.b), c.expected, 1e-4f) << c.a << " -> " << c.b;
}

TEST(MathRotation, AngleAxisNormalisesTheAxis) {
  EXPECT_TRUE(SameRotation(AngleAxis(90, {0, 5, 0}), AngleAxis(90, kUp)));
  EXPECT_TRUE(SameRotation(AngleAxis(90, kZero), kIdentity));
  EXPECT_TRUE(VecNear(AngleAxis(90, kUp) * kForward, kRight));
  EXPECT_TRUE(VecNear(Forward(Euler(0, 90, 0)), kRight));
  EXPECT_TRUE(VecNear(Up(Euler(0, 0, 90)), kLeft));
  EXPECT_TRUE(VecNear(Right(Euler(0, 0, 90)), kUp));
}

TEST(MathRotation, FromToRotationMapsOneDirectionOntoTheOther) {
  struct Case {
    Vec3 from, to;
  };
  // Opposite directions have a zero cross product and so no natural axis; a perpendicular one has
  // to be chosen. The last pair checks that off the coordinate axes.
  const std::vector<Case> cases = {
      {kForward, kRight},         {kForward, kForward},       {kForward, kBack},        {kUp, kDown},
      {{1, 2, 3}, {-3, 0.5f, 2}}, {{0, 0, 5}, {0, 0, -0.5f}}, {{1, 1, 0}, {-1, -1, 0}},
  };
  for (const Case& c : cases) {
    const Quat q = FromToRotation(c.from, c.to);
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
    EXPECT_TRUE(VecNear(q * Normalize(c.from), Normalize(c.to))) << Str(c.from) << " -> " << Str(c.to);
  }
  // Turning round a level heading stays upright.
  EXPECT_TRUE(VecNear(Up(FromToRotation(kForward, kBack)), kUp));
  EXPECT_TRUE(SameRotation(FromToRotation(kZero, kUp), kIdentity));
  EXPECT_TRUE(SameRotation(FromToRotation(kUp, kZero), kIdentity));
}

TEST(MathRotation, RotationBlendTakesTheShorterArc) {
  const Quat yaw90 = AngleAxis(90, kUp);
  // -yaw90 is the same rotation written the long way round; the blend must not swing through 180.
  EXPECT_TRUE(SameRotation(RotationBlend(kIdentity, -yaw90, 0.5f), AngleAxis(45, kUp), 1e-4f));
  // 270 degrees one way is 90 the other, so half way is -45.
  EXPECT_TRUE(VecNear(Forward(RotationBlend(kIdentity, AngleAxis(270, kUp), 0.5f)), Normalize({-1, 0, 1})));
  EXPECT_TRUE(SameRotation(RotationBlend(kIdentity, yaw90, 0), kIdentity));
  EXPECT_TRUE(SameRotation(RotationBlend(kIdentity, yaw90, 1), yaw90));
  EXPECT_TRUE(SameRotation(RotationBlend(kIdentity, yaw90, 3), yaw90));
  EXPECT_TRUE(SameRotation(RotationBlend(kIdentity, yaw90, -3), kIdentity));
  // Past t = 1 the sum is 2b - a, with w = √2 - 1 and y = √2 before normalising, which makes a
  // turn of about 147 degrees.
  const Quat beyond = RotationBlendUnclamped(kIdentity, yaw90, 2);
  EXPECT_NEAR(glm::length(beyond), 1.0f, 1e-5f);
  // Extrapolated nlerp overshoots less than slerp would (which reaches 180 at t = 2).
  const float nlerp_angle = 2.0f * std::atan2(std::sqrt(2.0f), std::sqrt(2.0f) - 1.0f) * kRadToDeg;
  EXPECT_NEAR(QuatAngle(kIdentity, beyond), nlerp_angle, 1e-3f);
  EXPECT_NEAR(glm::length(RotationBlend(Euler(10, 20, 30), Euler(-40, 100, 5), 0.3f)), 1.0f, 1e-5f);
}

TEST(MathRotation, SlerpIsClampedAndShort) {
  const Quat yaw90 = AngleAxis(90, kUp);
  EXPECT_TRUE(SameRotation(Slerp(kIdentity, yaw90, 0.5f), AngleAxis(45, kUp)));
  // A quarter of the way separates slerp from the normalised blend: slerp gives 22.5 degrees, the
  // blend about 21.6. At one half the two agree.
  EXPECT_TRUE(SameRotation(Slerp(kIdentity, -yaw90, 0.25f), AngleAxis(22.5f, kUp)));
  EXPECT_TRUE(SameRotation(Slerp(kIdentity, yaw90, 2), yaw90));
  EXPECT_TRUE(SameRotation(Slerp(kIdentity, yaw90, -1), kIdentity));
}

TEST(MathRotation, QuatAngleAndRotateTowards) {
  EXPECT_NEAR(QuatAngle(kIdentity, AngleAxis(90, kUp)), 90, 1e-4f);
  EXPECT_NEAR(QuatAngle(kIdentity, AngleAxis(270, kUp)), 90, 1e-3f);
  EXPECT_NEAR(QuatAngle(Euler(10, 20, 30), -Euler(10, 20, 30)), 0, 1e-3f);
  // The cosine of half this angle differs from 1 by about 4e-9, less than a float can hold, so an
  // acos of it would return 0.
  EXPECT_NEAR(QuatAngle(AngleAxis(0.01f, kRight), kIdentity), 0.01f, 1e-5f);

  const Quat target = AngleAxis(100, kUp);
  const Quat step = RotateTowards(kIdentity, target, 30);
  EXPECT_NEAR(QuatAngle(kIdentity, step), 30, 1e-3f);
  EXPECT_NEAR(QuatAngle(step, target), 70, 1e-3f);
  // A step that reaches the target returns it exactly, without a rounding difference from
  // interpolation.
  EXPECT_EQ(RotateTowards(kIdentity, target, 100), target);
  EXPECT_EQ(RotateTowards(kIdentity, target, 500), target);
  EXPECT_TRUE(SameRotation(RotateTowards(kIdentity, target, -10), kIdentity));
  Quat q = kIdentity;
  // Six steps make 90 degrees, the seventh lands on 100, and the last three must leave it alone.
  for (int i = 0; i < 10; ++i) q = RotateTowards(q, target, 15);
  EXPECT_EQ(q, target);
}

}  // namespace
}  // namespace engine
