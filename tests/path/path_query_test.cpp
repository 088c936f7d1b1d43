// The questions asked of a built path: positions with and without a pather, the pather's bookkeeping
// (current piece, point changes, the end), directions, the length left and the encounter ahead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encounters/action.h"
#include "path/path.h"
#include "path/path_builder.h"
#include "path/pather.h"
#include "support/fields.h"
#include "support/test_world.h"

namespace {

using engine::Vec3;
using railshot::Path;
using railshot::PathPoint;
using PointType = railshot::PathPoint::PointType;

// Keeps its place like a mover does and writes down what the path tells it.
struct RecordingPather : railshot::IPather {
  int control = 0;
  int segment = 0;
  std::vector<std::string> calls;

  int CurControlPoint() const override { return control; }
  int CurSegmentPoint() const override { return segment; }
  void SetCurSegmentPoint(int index) override { segment = index; }
  void ChangePathPoint(int id, PathPoint* point, PathPoint* next) override {
    control = id;
    calls.push_back("change " + std::to_string(id) + " " + point->gameObject().Name() + " " +
                    (next ? next->gameObject().Name() : "none"));
  }
  void OnEndPath() override { calls.push_back("end"); }
};

// Flat points at z = 0, 10, 20, 30: entries 0..3 at those distances, ids 0, 0, 1, 2.
class PathQuery : public ::testing::Test {
 protected:
  test::TestWorld w_;
  Path& line_ = test::BuildLine(w_.world(), {0, 10, 20, 30});
};

TEST_F(PathQuery, PositionWithAFreshPather) {
  struct Case {
    float distance;
    float z;
    int segment;
    std::vector<std::string> calls;
    float toNextPoint;
  };
  const Case cases[] = {
      {0, 0, 0, {}, 20},                    // no change for a pather already at point 0
      {-5, 0, 0, {}, 20},                   // clamped to the start
      {4, 4, 0, {}, 16},                    // measured to the next point's first sample
      {10, 10, 1, {"change 1 P1 P2"}, 20},  // an entry's own distance belongs to the next piece
      {25, 25, 2, {"change 2 P2 P3"}, 0},   // two stretches crossed: one change, for where it lands
      {30, 30, 2, {"change 2 P2 P3", "end"}, 0},
      {99, 30, 2, {"change 2 P2 P3", "end"}, 0},  // clamped to the length: the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    RecordingPather pather;
    Vec3 forward;
    float toNext = -1;
    const Vec3 p = line_.GetPosition(pather, c.distance, forward, toNext);
    EXPECT_EQ(p, Vec3(0, 0, c.z));
    EXPECT_EQ(forward, Vec3(0, 0, 1));
    EXPECT_EQ(pather.segment, c.segment);
    EXPECT_EQ(pather.calls, c.calls);
    EXPECT_EQ(toNext, c.toNextPoint);
  }
}

TEST_F(PathQuery, PositionOnlyEverSearchesForwardSoADistanceBehindStepsBackOnePiece) {
  RecordingPather pather;
  Vec3 forward;
  line_.GetPosition(pather, 25, forward);
  ASSERT_EQ(pather.segment, 2);
  // Behind the current piece: found at the current entry, so the piece index drops by one per query.
  line_.GetPosition(pather, 5, forward);
  EXPECT_EQ(pather.segment, 1);
  EXPECT_EQ(pather.control, 1);
  line_.GetPosition(pather, 5, forward);
  EXPECT_EQ(pather.segment, 0);
  EXPECT_EQ(pather.control, 0);
  EXPECT_EQ(pather.calls, (std::vector<std::string>{"change 2 P2 P3", "change 1 P1 P2", "change 0 P0 P1"}));
}

TEST_F(PathQuery, APieceHeldPastTheEndOfTheLineStartsTheSearchAtTheLastEntry) {
  // A pather keeps its piece while the path is rebuilt with fewer entries.
  for (int held : {3, 4, 500}) {
    SCOPED_TRACE(held);
    RecordingPather pather;
    pather.segment = held;
    Vec3 forward;
    EXPECT_EQ(line_.GetPosition(pather, 25, forward), Vec3(0, 0, 25));
    EXPECT_EQ(pather.segment, 2);
    EXPECT_EQ(forward, Vec3(0, 0, 1));
  }
}

TEST_F(PathQuery, PositionWithoutAPatherSearchesFromTheStart) {
  EXPECT_EQ(line_.GetPosition(-1.0f), Vec3(0, 0, 0));
  EXPECT_EQ(line_.GetPosition(12.5f), Vec3(0, 0, 12.5f));
  EXPECT_EQ(line_.GetPosition(30.0f), Vec3(0, 0, 30));
  EXPECT_EQ(line_.GetPosition(31.0f), Vec3(0, 0, 30));
}

TEST_F(PathQuery, DirectionIsZeroAtTheVeryEndAndLengthLeftIsNotClamped) {
  EXPECT_EQ(line_.GetDirection(0, 0), Vec3(0, 0, 1));
  EXPECT_EQ(line_.GetDirection(29.9f, 0), Vec3(0, 0, 1));
  EXPECT_EQ(line_.GetDirection(30, 0), Vec3(0, 0, 0));
  EXPECT_EQ(line_.GetDirection(45, 0), Vec3(0, 0, 0));
  EXPECT_EQ(line_.LeftDistance(12), 18.0f);
  EXPECT_EQ(line_.LeftDistance(40), -10.0f);
}

TEST_F(PathQuery, ClosestActionIsTheFirstAtOrAheadOfTheDistance) {
  auto& action = line_.points[2]->gameObject().AddComponent<railshot::Actions::Action>();
  // P2's distance is that of its first sample, the entry at 30.
  struct Case {
    float distance;
    bool found;
    float preActionDistance;
  };
  const Case cases[] = {{0, true, 20}, {25, true, 20}, {30, true, 20}, {30.5f, false, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    float pre = 0;
    railshot::Actions::Action* a = line_.GetClosestAction(c.distance, pre);
    EXPECT_EQ(a, c.found ? &action : nullptr);
    EXPECT_EQ(pre, c.preActionDistance);
  }
}

TEST_F(PathQuery, AnActionOnTheLastPointIsFoundOnlyFromTheStart) {
  auto& action = line_.points[3]->gameObject().AddComponent<railshot::Actions::Action>();
  test::SetField(action, "_preActionDistance", 4);
  float pre = 0;
  EXPECT_NE(line_.GetClosestAction(0, pre), nullptr);
  EXPECT_EQ(pre, -4.0f);
  EXPECT_EQ(line_.GetClosestAction(0.1f, pre), nullptr);
  EXPECT_EQ(pre, -1.0f);
}

TEST(PathQuerySinglePoint, EveryQueryEndsThePathWithNoDirection) {
  test::TestWorld w;
  const Path& path = test::BuildLine(w.world(), {7});
  for (float d : {0.0f, 5.0f}) {
    SCOPED_TRACE(d);
    RecordingPather pather;
    Vec3 forward{1, 1, 1};
    float toNext = -1;
    EXPECT_EQ(path.GetPosition(pather, d, forward, toNext), Vec3(0, 0, 7));
    EXPECT_EQ(forward, Vec3(0, 0, 0));
    EXPECT_EQ(toNext, 0.0f);
    EXPECT_EQ(pather.calls, std::vector<std::string>{"end"});
    EXPECT_EQ(pather.segment, 0);
  }
  EXPECT_EQ(path.GetPosition(3.0f), Vec3(0, 0, 7));
  EXPECT_EQ(path.GetDirection(0, 0), Vec3(0, 0, 0));
}

TEST(PathQueryCurve, APatherWalkingForwardAgreesWithTheSearchFromTheStart) {
  test::TestWorld w;
  const Path& path =
      test::BuildPath(w.world(), {{{0, 0, 0}, PointType::smooth, 0.01f, {0, 0, 6}},
                                  {{8, 2, 10}, PointType::flat, 0.01f, {3, 0, 0}, {-6, 0, 0}},
                                  {{14, 2, 18}, PointType::smooth, 0.05f, {0, 3, 3}, {-2, 0, -2}},
                                  {{20, 0, 30}, PointType::flat, 0.01f, {}, {0, -3, -3}}});
  RecordingPather pather;
  std::vector<int> changes;
  for (float d = 0; d < path.TotalDistance(); d += 0.37f) {
    Vec3 forward;
    float toNext = 0;
    const Vec3 p = path.GetPosition(pather, d, forward, toNext);
    EXPECT_EQ(p, path.GetPosition(d)) << d;
    EXPECT_EQ(forward, path.GetDirection(d, 0)) << d;
    // The distance left to the next point's first sample.
    const std::size_t next = static_cast<std::size_t>(pather.control) + 1;
    const float expected = next + 1 < path.points.size() ? path.points[next]->Distance() - d : 0.0f;
    EXPECT_EQ(toNext, expected) << d;
    EXPECT_LE(path.segments[pather.segment].distance, d);
    EXPECT_GT(path.segments[pather.segment + 1].distance, d);
  }
  EXPECT_EQ(pather.calls, (std::vector<std::string>{"change 1 P1 P2", "change 2 P2 P3"}));
  // A fresh pather jumps over many groups of samples at once, up to the very end and past it.
  const float length = path.TotalDistance();
  for (const float d : {0.0f, 0.05f, 3.3f, 11.0f, 19.9f, length - 0.01f, length, length + 5}) {
    SCOPED_TRACE(d);
    RecordingPather fresh;
    Vec3 forward;
    const Vec3 p = path.GetPosition(fresh, d, forward);
    const int last = static_cast<int>(path.segments.size()) - 1;
    EXPECT_GE(fresh.segment, 0);
    EXPECT_LT(fresh.segment, last);
    if (d < length) {
      EXPECT_EQ(p, path.GetPosition(d));
      EXPECT_EQ(forward, path.GetDirection(d, 0));
      EXPECT_LE(path.segments[fresh.segment].distance, d);
      EXPECT_GT(path.segments[fresh.segment + 1].distance, d);
    } else {
      EXPECT_EQ(p, path.segments.back().position);
      EXPECT_EQ(fresh.segment, last - 1);  // the last piece's, before the end is raised
      EXPECT_EQ(fresh.calls.back(), "end");
    }
  }
}

}  // namespace
