// Building a path: the polyline and its distances, sampling steps, skipped points, following a moved path,
// rebuilding, the handle placement aid, the loader's rejections and the red and yellow overlay.
#include "path/path.h"

#include <gtest/gtest.h>

#include "engine/scene/registry.h"
#include "path/path_builder.h"
#include "support/expect_near.h"
#include "support/test_world.h"

namespace {

using engine::Vec3;
using railshot::Path;
using railshot::PathPoint;
using PointType = railshot::PathPoint::PointType;

// Dereferences whatever GetComponent returns without a check, so the object must exist and carry a
// Path. What comes back is the live component: a reference taken before a Step or UpdatePath shows
// the new state afterwards, and a test that needs the old state has to copy it.
Path& PathAt(test::TestWorld& w, std::string_view at = "/Path") { return *w.Get(at).GetComponent<Path>(); }
PathPoint& PointAt(test::TestWorld& w, std::string_view at) { return *w.Get(at).GetComponent<PathPoint>(); }

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-5f) { test::ExpectNearVec(a, b, eps); }

TEST(PathBuild, TwoFlatPointsGiveTwoEntries) {
  test::TestWorld w;
  // A fatal assertion, because everything after it dereferences objects that exist only if the
  // fixture loaded.
  ASSERT_TRUE(w.Load(test::Fixture("path/two_flat.json"))) << w.Errors();
  const Path& path = PathAt(w);
  // Two points give one stretch, yet two entries: the path's own start at distance 0, then the
  // flat stretch's single sample at the next point.
  ASSERT_EQ(path.segments.size(), 2u);
  EXPECT_EQ(path.segments[0].position, Vec3(0, 0, 0));
  EXPECT_EQ(path.segments[0].distance, 0.0f);
  EXPECT_EQ(path.segments[1].position, Vec3(0, 0, 10));
  EXPECT_EQ(path.segments[1].distance, 10.0f);
  EXPECT_EQ(path.TotalDistance(), 10.0f);
  EXPECT_TRUE(path._init);
  // A flat point's own distance is the next point's entry.
  EXPECT_EQ(PointAt(w, "/Path/P0").Distance(), 10.0f);
  const PathPoint& last = PointAt(w, "/Path/P1");
  // A point's samples describe the stretch leading away from it. Nothing follows the last point,
  // so it holds none, and both of its distances read 0.
  EXPECT_TRUE(last.segments.empty());
  EXPECT_EQ(last.TotalDistance(), 0.0f);
  EXPECT_EQ(last.Distance(), 0.0f);
  EXPECT_EQ(last.NextPoint(), nullptr);
  EXPECT_EQ(last.Path(), &path);
}

TEST(PathBuild, BuiltStateReadsBackThroughTheRegistry) {
  test::TestWorld w;
  ASSERT_TRUE(w.Load(test::Fixture("path/two_flat.json"))) << w.Errors();
  // Reads a field by its registered names, as outside tools would, instead of through the C++
  // member. A missing type or field is recorded with EXPECT, since gtest's fatal assertions cannot
  // be used in a function that returns a value; the empty Json then stands in so that the read
  // does not go through a null pointer.
  auto read = [&](std::string_view object, const char* type, const char* field) {
    const engine::TypeInfo* info = engine::Registry::Instance().Find(type);
    const engine::FieldInfo* f = info ? info->FindField(field) : nullptr;
    EXPECT_NE(f, nullptr) << type << "." << field;
    // Takes the object's first component whatever its type, so in the fixture the Path or
    // PathPoint has to be the first one on its object.
    return f ? f->get(*w.Get(object).Components().front()) : engine::Json();
  };
  EXPECT_EQ(read("/Path", "Path", "segments"), engine::Json::parse(R"([
      {"id": 0, "position": [0, 0, 0], "distance": 0},
      {"id": 0, "position": [0, 0, 10], "distance": 10}])"));
  EXPECT_EQ(read("/Path", "Path", "points"), engine::Json::parse(R"(["/Path/P0", "/Path/P1"])"));
  // A flat stretch is stored as one sample at t = 1, the far end, with no intermediate steps.
  EXPECT_EQ(read("/Path/P0", "PathPoint", "segments"),
            engine::Json::parse(R"([{"t": 1, "position": [0, 0, 10]}])"));
  EXPECT_EQ(read("/Path/P1", "PathPoint", "prevPoint"), "/Path/P0");
  EXPECT_EQ(read("/Path/P0", "PathPoint", "nextPointType"), "flat");
}

TEST(PathBuild, SmoothStretchesStepThroughTheCurveParameter) {
  struct Case {
    float step;
    std::size_t samples;
  };
  // The counts follow from adding up the step in float. Ten times 0.1f reaches 1, giving 10
  // samples; a hundred times 0.01f stops just short of 1, so a 101st is needed; 333 times 0.003 is
  // 0.999, so the 334th is the one that arrives. Computing the count as 1 / step would not give
  // the same numbers.
  const Case cases[] = {{0.5f, 2}, {0.1f, 10}, {0.01f, 101}, {0.003f, 334}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    test::TestWorld w;
    const Path& path = test::BuildPath(w.world(), {{{0, 0, 0}, PointType::smooth, c.step, {2, 0, 3}},
                                                   {{4, 1, 10}, PointType::flat, 0, {}, {-1, 0, -3}}});
    const PathPoint& first = *path.points[0];
    ASSERT_EQ(first.segments.size(), c.samples);
    // The path has one entry more than the point has samples, because the starting point itself is
    // an entry of the path but not a sample.
    EXPECT_EQ(path.segments.size(), c.samples + 1);
    // Sampling begins one step past the point, not at t = 0, which would repeat the path's first
    // entry.
    EXPECT_EQ(first.segments[0].t, c.step);
    // The last sample is exactly the next point, whatever the float sum of the steps came to.
    EXPECT_EQ(first.segments.back().t, 1.0f);
    EXPECT_EQ(first.segments.back().position, Vec3(4, 1, 10));
    // The point's distance is its first sample's, one step past the point.
    EXPECT_EQ(first.Distance(), path.segments[1].distance);
    EXPECT_GT(first.Distance(), 0.0f);
    EXPECT_NEAR(path.TotalDistance(), path.segments.back().distance, 1e-4f);
    // With only one stretch, the point's own length and the length of the whole path must agree.
    EXPECT_NEAR(first.TotalDistance(), path.TotalDistance(), 1e-6f);
  }
  // With a step of one half the samples are at t = 0.5 and t = 1.
  test::TestWorld w;
  const Path& half = test::BuildPath(w.world(), {{{0, 0, 0}, PointType::smooth, 0.5f}, {{0, 0, 10}}});
  // One half is exact in binary and two of them make exactly 1, so these values can be compared
  // without a tolerance.
  EXPECT_EQ(half.points[0]->segments[0].t, 0.5f);
  EXPECT_EQ(half.points[0]->segments[1].t, 1.0f);
}

TEST(PathBuild, EachPointsDistanceIsItsFirstSample) {
  test::TestWorld w;
  // smooth (4 samples), flat (1), last.
  const Path& path = test::BuildPath(
      w.world(),
      {{{0, 0, 0}, PointType::smooth, 0.25f, {0, 0, 3}}, {{5, 0, 10}, PointType::flat}, {{5, 0, 20}}});
  // One entry for the start, four samples for the smooth stretch at steps of 0.25 and one for the
  // flat stretch make six.
  ASSERT_EQ(path.segments.size(), 6u);
  EXPECT_EQ(path.points[0]->Distance(), path.segments[1].distance);
  // Distance() counts from the start of the path, while TotalDistance() on a point covers only its
  // own stretch. The second point's first sample comes after the start entry and four smooth
  // samples, hence index 5.
  EXPECT_EQ(path.points[1]->Distance(), path.segments[5].distance);
  EXPECT_EQ(path.points[2]->Distance(), 0.0f);
  // An entry's id is the index of the point whose stretch produced it, and the start entry counts
  // as point 0. The last point produces no entry, so id 2 does not occur.
  const int ids[] = {0, 0, 0, 0, 0, 1};
  for (std::size_t i = 0; i < path.segments.size(); ++i) EXPECT_EQ(path.segments[i].id, ids[i]) << i;
  // The flat stretch runs from z = 10 to z = 20 at the same x, which adds exactly 10 to the smooth
  // part.
  EXPECT_NEAR(path.TotalDistance(), path.points[0]->TotalDistance() + 10.0f, 1e-5f);
}

TEST(PathBuild, SwitchedOffPointsAreNotPartOfThePath) {
  test::TestWorld w;
  ASSERT_TRUE(w.Load(test::Fixture("path/curve.json"))) << w.Errors();
  const Path& path = PathAt(w);
  ASSERT_EQ(path.points.size(), 3u);
  EXPECT_EQ(path.points[0]->gameObject().Name(), "P0");
  EXPECT_EQ(path.points[1]->gameObject().Name(), "P1");
  EXPECT_EQ(path.points[2]->gameObject().Name(), "P2");
  // The last active point lies at x = 16, so an entry at x = 20 or beyond would mean the polyline
  // had run on past it.
  for (const Path::Segment& s : path.segments) EXPECT_LT(s.position.x, 20.0f);
  EXPECT_EQ(path.segments.back().position, Vec3(16, 0, 10));
}

TEST(PathBuild, OnlyMovingThePathObjectMovesThePolyline) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; each one acts on the
    // fresh world it is handed.
    void (*apply)(test::TestWorld&);
    // How far every entry of the polyline is expected to shift. Zero for a rotation or a moved
    // point means the built entries are kept as they were, not sampled again.
    Vec3 offset;
  };
  const Case cases[] = {
      {"move the path 3 units",
       [](test::TestWorld& w) {
         w.Get("/Path").transform().SetPosition({3, 0, 0});
       },
       {3, 0, 0}},
      {"move it less than the equality tolerance",
       [](test::TestWorld& w) {
         w.Get("/Path").transform().SetPosition({0.000001f, 0, 0});
       },
       {0, 0, 0}},
      {"rotate the path",
       [](test::TestWorld& w) { w.Get("/Path").transform().SetRotation(engine::Euler(0, 90, 0)); },
       {0, 0, 0}},
      {"move one point",
       [](test::TestWorld& w) {
         w.Get("/Path/P1").transform().SetPosition({9, 9, 9});
       },
       {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestWorld w;
    ASSERT_TRUE(w.Load(test::Fixture("path/curve.json"))) << w.Errors();
    // Has to be a copy: the path shifts its entries in place, and a reference would compare the
    // list with itself.
    const std::vector<Path::Segment> before = PathAt(w).segments;
    const float total = PathAt(w).TotalDistance();
    c.apply(w);
    // The path picks up a change of its position while a frame runs, so nothing may be compared
    // before this step.
    w.Step(1);
    const Path& path = PathAt(w);
    ASSERT_EQ(path.segments.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
      ExpectNear(path.segments[i].position, before[i].position + c.offset);
      // Compared exactly, unlike the positions: a shift leaves the distances alone, and adding
      // them up again from moved positions could change the last digits.
      EXPECT_EQ(path.segments[i].distance, before[i].distance);
      EXPECT_EQ(path.segments[i].id, before[i].id);
    }
    EXPECT_EQ(path.TotalDistance(), total);
  }
}

TEST(PathBuild, AMovedPathKeepsFollowingAndPointsKeepTheirSamples) {
  test::TestWorld w;
  ASSERT_TRUE(w.Load(test::Fixture("path/curve.json"))) << w.Errors();
  const Path& path = PathAt(w);
  const std::vector<Vec3> start = path.Points();
  const float p0Distance = path.points[0]->Distance();
  for (int i = 1; i <= 3; ++i) {
    // Positions are absolute, so the path stands at z = -2, -4 and then -6. Each frame may add
    // only the change since lastPosition, which is -2; adding the whole offset every time would
    // end at -12 instead of -6.
    w.Get("/Path").transform().SetPosition({0, 0, -2.0f * i});
    w.Step(1);
    EXPECT_EQ(path.lastPosition, Vec3(0, 0, -2.0f * i));
  }
  const std::vector<Vec3> samples = path.points[0]->Segments();
  // Sample j of the first point is entry j + 1 of the path, because entry 0 is the start. This
  // pairing holds only for the first point; later ones begin further along.
  for (std::size_t j = 0; j < samples.size(); ++j) ExpectNear(samples[j], path.segments[j + 1].position);
  for (std::size_t i = 0; i < start.size(); ++i)
    ExpectNear(path.segments[i].position, start[i] + Vec3(0, 0, -6));
  EXPECT_EQ(path.points[0]->Distance(), p0Distance);
}

TEST(PathBuild, RebuildingFollowsTheCurrentPointsAndStartsTheLengthAgain) {
  test::TestWorld w;
  Path& path = test::BuildLine(w.world(), {0, 10, 20, 30});
  // Builds a second time with nothing changed. A length that carried over from the first build
  // would come to 60 instead of 30.
  path.UpdatePath();
  EXPECT_EQ(path.TotalDistance(), 30.0f);
  EXPECT_EQ(path.segments.size(), 4u);

  // Without the last point, the third ends the path and keeps no stretch of its own.
  path.points[3]->gameObject().SetActive(false);
  // The rebuild gathers the active points anew, so the one just switched off drops out and the
  // point at z = 20 becomes the last.
  path.UpdatePath();
  EXPECT_EQ(path.TotalDistance(), 20.0f);
  ASSERT_EQ(path.segments.size(), 3u);
  EXPECT_EQ(path.segments.back().position, Vec3(0, 0, 20));
  // Before the rebuild this point owned the 10 unit stretch to z = 30. Samples, length and next
  // point must all be cleared, or it would still describe a stretch that the path no longer has.
  const PathPoint& newLast = *path.points.back();
  EXPECT_TRUE(newLast.segments.empty());
  EXPECT_EQ(newLast.TotalDistance(), 0.0f);
  EXPECT_EQ(newLast.Distance(), 0.0f);
  EXPECT_EQ(newLast.NextPoint(), nullptr);
}

TEST(PathBuild, APathWithoutPointsHasNoPolylineAndMayBeMoved) {
  test::TestWorld w;
  engine::GameObject& o = w->CreateObject("Empty");
  const Path& path = o.AddComponent<Path>();
  // Checked before any frame has run: adding the component is enough to initialise the path, even
  // with no points to build from.
  EXPECT_TRUE(path._init);
  EXPECT_TRUE(path.Points().empty());
  o.transform().SetPosition({1, 2, 3});
  w.Step(2);
  EXPECT_TRUE(path.segments.empty());
}

TEST(PathHandles, ResetOnATwiceSmoothPointPutsHandlesOnOneLine) {
  test::TestWorld w;
  Path& path = test::BuildPath(w.world(), {{{0, 0, 0}, PointType::smooth, 0.1f, {0, 0, 3}},
                                           {{5, 0, 10}, PointType::smooth, 0.1f, {4, 0, 1}, {-1, 0, -2}},
                                           {{15, 2, 12}, PointType::flat, 0.1f, {0, 0, 1}, {-3, 0, 0}}});
  PathPoint& mid = *path.points[1];
  // Both sides have to be smooth here, since the reset hides the handle on a side that has no
  // curve and there would be no line to check.
  mid.prevPointType = PointType::smooth;
  mid.ResetControlPoints();
  const Vec3 toPrev = mid.PrevControlPoint() - mid.Position();
  const Vec3 toNext = mid.NextControlPoint() - mid.Position();
  EXPECT_TRUE(mid.prevControlPoint->gameObject().ActiveSelf());
  EXPECT_TRUE(mid.nextControlPoint->gameObject().ActiveSelf());
  // The minimum lengths rule out handles collapsed onto the point, whose direction could not be
  // normalised for the check that follows.
  EXPECT_GT(engine::Length(toPrev), 0.1f);
  EXPECT_GT(engine::Length(toNext), 0.1f);
  // The cross product of two unit vectors has the length of the sine of their angle, so it
  // vanishes both when they point the same way and when they are opposed. The negative dot product
  // afterwards leaves only the opposed case.
  EXPECT_NEAR(engine::Length(engine::Cross(engine::Normalize(toPrev), engine::Normalize(toNext))), 0.0f,
              1e-5f);
  EXPECT_LT(engine::Dot(toPrev, toNext), 0.0f);
}

TEST(PathHandles, ResetHidesAHandleThatHasNoCurveAndPutsItOnThePoint) {
  struct Case {
    const char* what;
    std::size_t point;
    PointType prevType;
    PointType nextType;
    bool prevHidden;
    bool nextHidden;
  };
  // A handle is shown only if its side is smooth and a neighbour exists there. The last two rows
  // keep both types smooth, so only the missing neighbour at an end of the path can hide the
  // handle.
  const Case cases[] = {
      {"flat previous type", 1, PointType::flat, PointType::smooth, true, false},
      {"flat next type", 1, PointType::smooth, PointType::flat, false, true},
      {"smooth previous type on the first point", 0, PointType::smooth, PointType::smooth, true, false},
      {"smooth next type on the last point", 2, PointType::smooth, PointType::smooth, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestWorld w;
    Path& path = test::BuildPath(w.world(), {{{0, 0, 0}, PointType::smooth, 0.1f, {0, 0, 3}},
                                             {{5, 0, 10}, PointType::smooth, 0.1f, {0, 0, 3}, {0, 0, -3}},
                                             {{15, 0, 12}, PointType::smooth, 0.1f, {0, 0, 3}, {-3, 0, 0}}});
    PathPoint& p = *path.points[c.point];
    p.prevPointType = c.prevType;
    p.nextPointType = c.nextType;
    p.ResetControlPoints();
    EXPECT_EQ(!p.prevControlPoint->gameObject().ActiveSelf(), c.prevHidden);
    EXPECT_EQ(!p.nextControlPoint->gameObject().ActiveSelf(), c.nextHidden);
    if (c.prevHidden) {
      EXPECT_EQ(p.PrevControlPoint(), p.Position());
    }
    if (c.nextHidden) {
      EXPECT_EQ(p.NextControlPoint(), p.Position());
    }
    // Each row hides exactly one handle, so the other is the one shown, and it must stand clear of
    // its point. A row that hides both would need a different check here.
    const engine::Transform& shown = c.prevHidden ? *p.nextControlPoint : *p.prevControlPoint;
    EXPECT_GT(engine::Distance(shown.Position(), p.Position()), 0.1f);
  }
}

// One load error as it should be reported: the object path and field must match exactly, the
// message only in part.
struct Expected {
  std::string objectPath;
  std::string field;
  std::string message;  // found somewhere in the message
};

TEST(PathLoader, RejectsPathsThatCannotBeBuiltOrFollowed) {
  struct Case {
    const char* file;
    std::vector<Expected> errors;
  };
  // Errors are listed in the order the loader reports them. An empty field marks a fault of the
  // object as a whole. A step can be positive and still fail: near t = 1 a float no longer changes
  // when something like 1e-9 is added, so sampling by repeated addition would never arrive.
  const Case cases[] = {
      {"path/bad_handles.json",
       {{"/Path/P0", "nextControlPoint", "/Path/P0 is followed by /Path/P1 but has no next handle"},
        {"/Path/P1", "prevControlPoint", "/Path/P1 follows /Path/P0 but has no previous handle"},
        {"/Path/P2", "prevControlPoint", "/Path/P2 follows /Path/P1 but has no previous handle"}}},
      {"path/bad_steps.json",
       {{"/Zero", "pathSmooth", "greater than 0, got 0"},
        {"/Negative", "pathSmooth", "greater than 0, got -0.1"},
        {"/Tiny", "pathSmooth", "too small for sampling ever to reach the next point"}}},
      {"path/bad_movers.json",
       {{"/Lost", "path", "a mover needs a path"},
        {"/Stuck", "path", "the path /Empty has no active path points"},
        {"/Drawing", "", "draws the Path on its own object"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    test::TestWorld w;
    EXPECT_FALSE(w.Load(test::Fixture(c.file)));
    const auto& errors = w->LoadErrors();
    // Stops the test on a different count, so that the loop can index both lists and an
    // additional, unexpected error is not passed over.
    ASSERT_EQ(errors.size(), c.errors.size()) << w.Errors();
    for (std::size_t i = 0; i < errors.size(); ++i) {
      EXPECT_EQ(errors[i].objectPath, c.errors[i].objectPath) << errors[i].ToString();
      EXPECT_EQ(errors[i].field, c.errors[i].field) << errors[i].ToString();
      EXPECT_NE(errors[i].message.find(c.errors[i].message), std::string::npos) << errors[i].ToString();
      // Searches for the name instead of comparing it, so the reported file may carry a directory
      // in front.
      EXPECT_NE(errors[i].file.find(c.file), std::string::npos);
    }
    // Nothing of a rejected file starts.
    EXPECT_EQ(w->Find("/Path"), nullptr);
  }
}

TEST(PathOverlay, DrawsThePolylineInRedAndEachHandleInYellow) {
  test::TestWorld w;
  ASSERT_TRUE(w.Load(test::Fixture("path/curve.json"))) << w.Errors();
  w->CollectGizmos();
  const Path& path = PathAt(w);
  std::vector<engine::DebugDraw::Line> red;
  std::vector<engine::DebugDraw::Line> yellow;
  for (const auto& l : w->debugDraw().Lines()) {
    // Lines are sorted by colour because other components draw in the same pass; this fixture's
    // path object also has a SmoothPath, which draws in green.
    if (l.color == engine::Color::Red()) red.push_back(l);
    if (l.color == engine::Color::Yellow()) yellow.push_back(l);
  }
  // Lines join neighbouring entries, so there is one fewer than entries. The assertion also keeps
  // the index i + 1 below within the list.
  ASSERT_EQ(red.size(), path.segments.size() - 1);
  for (std::size_t i = 0; i < red.size(); ++i) {
    EXPECT_EQ(red[i].from, path.segments[i].position);
    EXPECT_EQ(red[i].to, path.segments[i + 1].position);
  }
  // The switched-off point's handles are not drawn: three points, two handles each.
  ASSERT_EQ(yellow.size(), 6u);
  // Fixes the drawing order and direction: the first point's next handle comes first, and the line
  // runs from the handle to its point.
  EXPECT_EQ(yellow[0].from, w.Get("/Path/P0/Next").transform().Position());
  EXPECT_EQ(yellow[0].to, w.Get("/Path/P0").transform().Position());
  std::size_t spheres = 0;
  for (const auto& s : w->debugDraw().Spheres()) {
    // The exact radius together with the colour picks out the handle markers, one for each of the
    // six handles.
    if (s.color == engine::Color::Yellow() && s.radius == 0.3f) ++spheres;
  }
  EXPECT_EQ(spheres, 6u);
}

}  // namespace
