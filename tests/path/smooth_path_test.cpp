// The smoothed overlay curve: straight where the polyline is straight, halfway tangents, missing
// neighbours, and the green lines drawn only while the switch is on.
#include "path/smooth_path.h"

#include <gtest/gtest.h>

#include "path/path.h"
#include "support/expect_near.h"
#include "support/test_world.h"

namespace {

using engine::Vec3;
using railshot::SmoothPath;

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-5f) { test::ExpectNearVec(a, b, eps); }

TEST(SmoothPath, StaysOnTheLineWhereThePolylineIsStraight) {
  struct Case {
    const char* what;
    Vec3 prev, p1, p2, next;
  };
  const Vec3 m = SmoothPath::kMissing;
  const Case cases[] = {
      {"three collinear, evenly spaced: first piece", m, {0, 0, 0}, {1, 2, 2}, {2, 4, 4}},
      {"three collinear, evenly spaced: second piece", {0, 0, 0}, {1, 2, 2}, {2, 4, 4}, m},
      {"a single piece", m, {3, 0, 1}, {3, 0, 9}, m},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Vec3 chord = c.p2 - c.p1;
    for (float t : {0.0f, 0.2f, 0.5f, 0.85f, 1.0f}) {
      Vec3 forward;
      const Vec3 q = SmoothPath::SmoothPosition(c.prev, c.p1, c.p2, c.next, t, forward);
      // Even spacing of the control points makes the parameter run evenly along the chord.
      ExpectNear(q, c.p1 + chord * t);
      ExpectNear(forward, chord);
      ExpectNear(SmoothPath::SmoothForward(c.prev, c.p1, c.p2, c.next, t), forward);
    }
  }
}

TEST(SmoothPath, MiddleDirectionIsTheUnrenormalisedHalfwayBlend) {
  struct Case {
    Vec3 p1, p2, p3;
    bool inverse;
    Vec3 expected;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 5}, {0, 0, 0}, false, {0, 0, 0}},  // straight back: opposite directions cancel
      {{0, 0, 0}, {0, 0, 5}, {3, 0, 5}, false, {0.5f, 0, 0.5f}},
      {{0, 0, 0}, {0, 0, 5}, {3, 0, 5}, true, {-0.5f, 0, -0.5f}},
      {{0, 0, 0}, {0, 0, 2}, {0, 0, 9}, false, {0, 0, 1}},
  };
  for (const Case& c : cases)
    ExpectNear(SmoothPath::MiddleDirection(c.p1, c.p2, c.p3, c.inverse), c.expected);
}

TEST(SmoothPath, BendsThroughACornerUsingItsNeighbours) {
  // A right-angle corner: the piece leaves p1 along the blend of the incoming and outgoing pieces.
  const Vec3 prev{0, 0, -10}, p1{0, 0, 0}, p2{10, 0, 0};
  Vec3 forward;
  const Vec3 q0 = SmoothPath::SmoothPosition(prev, p1, p2, SmoothPath::kMissing, 0, forward);
  EXPECT_EQ(q0, p1);
  ExpectNear(engine::Normalize(forward), engine::Normalize(Vec3(1, 0, 1)));
  // It ends on the chord's direction, with no neighbour after p2.
  SmoothPath::SmoothPosition(prev, p1, p2, SmoothPath::kMissing, 1, forward);
  ExpectNear(engine::Normalize(forward), Vec3(1, 0, 0));
}

TEST(SmoothPathOverlay, DrawsTwentyGreenLinesPerPieceOnlyWhenSwitchedOn) {
  test::TestWorld w;
  ASSERT_TRUE(w.Load(test::Fixture("path/curve.json"))) << w.Errors();
  const auto& path = *w.Get("/Path").GetComponent<railshot::Path>();
  auto& smooth = *w.Get("/Path").GetComponent<SmoothPath>();
  auto green = [&] {
    w->CollectGizmos();
    std::vector<engine::DebugDraw::Line> lines;
    for (const auto& l : w->debugDraw().Lines()) {
      if (l.color == engine::Color::Green()) lines.push_back(l);
    }
    return lines;
  };
  const auto lines = green();
  ASSERT_EQ(lines.size(), 20 * (path.segments.size() - 1));
  // A continuous pen from the first entry; each piece starts on its entry and the last stops short of the
  // end.
  EXPECT_EQ(lines[0].to, path.segments[0].position);
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].to, lines[i - 1].from);
  for (std::size_t piece = 0; piece + 1 < path.segments.size(); ++piece) {
    ExpectNear(lines[piece * 20].from, path.segments[piece].position);
  }
  EXPECT_GT(engine::Distance(lines.back().from, path.segments.back().position), 0.0f);

  smooth._drawSmoothPath = false;
  EXPECT_TRUE(green().empty());
}

}  // namespace
