// Transforms: world values from the parent chain, writing world values, re-parenting both ways, paths, and
// the caches (each world value computed on its own, kept fresh however reads and writes interleave).
#include "engine/core/transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "app/allocation_counter.h"
#include "support/test_world.h"

namespace {

using engine::ApproxEqual;
using engine::Euler;
using engine::Mat4;
using engine::Quat;
using engine::Vec3;

// The world values as the parent chain defines them, computed afresh with the same arithmetic as the
// caches, so that a cache that missed a change differs to the bit.
Mat4 FreshMatrix(const engine::Transform& t) {
  const Mat4 local = glm::translate(Mat4(1), t.LocalPosition()) * glm::mat4_cast(t.LocalRotation()) *
                     glm::scale(Mat4(1), t.LocalScale());
  return t.Parent() ? FreshMatrix(*t.Parent()) * local : local;
}
Quat FreshRotation(const engine::Transform& t) {
  return t.Parent() ? glm::normalize(FreshRotation(*t.Parent()) * t.LocalRotation()) : t.LocalRotation();
}
void ExpectFresh(const engine::Transform& t) {
  EXPECT_EQ(t.Rotation(), FreshRotation(t)) << t.Path();
  EXPECT_EQ(t.Position(), Vec3(FreshMatrix(t)[3])) << t.Path();
  EXPECT_EQ(t.LocalToWorld(), FreshMatrix(t)) << t.Path();
}

TEST(Transform, WorldPlacementFollowsTheParentChainAndItsChanges) {
  test::TestWorld w;
  auto& root = w->CreateObject("Root");
  auto& child = w->CreateObject("Child", &root.transform());
  auto& leaf = w->CreateObject("Leaf", &child.transform());
  root.transform().SetLocalPosition({10, 0, 0});
  root.transform().SetLocalRotation(Euler(0, 90, 0));
  child.transform().SetLocalPosition({0, 0, 2});
  leaf.transform().SetLocalPosition({0, 1, 1});
  EXPECT_TRUE(ApproxEqual(child.transform().Position(), {12, 0, 0}));
  EXPECT_TRUE(ApproxEqual(leaf.transform().Position(), {13, 1, 0}));
  EXPECT_TRUE(ApproxEqual(leaf.transform().Forward(), engine::kRight));
  // A change high up reaches every cached descendant.
  root.transform().SetLocalPosition({0, 0, 0});
  EXPECT_TRUE(ApproxEqual(leaf.transform().Position(), {3, 1, 0}));
  root.transform().SetLocalScale({2, 2, 2});
  EXPECT_TRUE(ApproxEqual(leaf.transform().Position(), {6, 2, 0}));
  EXPECT_TRUE(ApproxEqual(leaf.transform().InverseTransformPoint({6, 2, 0}), {0, 0, 0}));
}

TEST(Transform, SettingWorldValuesWritesTheLocalOnesThatYieldThem) {
  test::TestWorld w;
  auto& root = w->CreateObject("Root");
  auto& child = w->CreateObject("Child", &root.transform());
  root.transform().SetPositionAndRotation({1, 2, 3}, Euler(0, 180, 0));
  child.transform().SetPosition({1, 2, 5});
  EXPECT_TRUE(ApproxEqual(child.transform().LocalPosition(), {0, 0, -2}));
  child.transform().SetRotation(Euler(0, 90, 0));
  EXPECT_TRUE(ApproxEqual(child.transform().Forward(), engine::kRight));
  EXPECT_TRUE(ApproxEqual(child.transform().LocalEulerAngles(), {0, 270, 0}));
}

TEST(Transform, PlacingInOneCallMatchesPositionThenRotationAndRefreshesWarmDescendants) {
  // On a root (one marking pass) and on a child (the parent's space): the same local values as the two
  // calls, and every descendant whose world values were read before sees the new placement.
  for (bool onRoot : {true, false}) {
    SCOPED_TRACE(onRoot ? "root" : "child");
    test::TestWorld w;
    auto& top = w->CreateObject("Top");
    top.transform().SetLocalPosition({2, 0, 1});
    top.transform().SetLocalRotation(Euler(0, 30, 0));
    auto& a = onRoot ? w->CreateObject("A") : w->CreateObject("A", &top.transform());
    auto& b = onRoot ? w->CreateObject("B") : w->CreateObject("B", &top.transform());
    std::vector<const engine::Transform*> grandkids;
    for (auto* o : {&a, &b}) {
      auto& kid = w->CreateObject("Kid", &o->transform());
      kid.transform().SetLocalPosition({0, 1, 2});
      auto& grandkid = w->CreateObject("Grandkid", &kid.transform());
      grandkid.transform().SetLocalPosition({1, 0, 0});
      ExpectFresh(grandkid.transform());  // every cache clean before the move
      grandkids.push_back(&grandkid.transform());
    }
    const Vec3 p{3, -1, 7};
    const Quat q = Euler(10, 200, 5);
    a.transform().SetPlacement(p, q);
    b.transform().SetPositionAndRotation(p, q);
    EXPECT_EQ(a.transform().LocalPosition(), b.transform().LocalPosition());
    EXPECT_EQ(a.transform().LocalRotation(), b.transform().LocalRotation());
    ExpectFresh(*grandkids[0]);
    EXPECT_EQ(grandkids[0]->Position(), grandkids[1]->Position());
    EXPECT_EQ(grandkids[0]->Rotation(), grandkids[1]->Rotation());
  }
}

TEST(Transform, ReparentingKeepsWorldPlacementOrLocalValues) {
  for (bool keepWorld : {true, false}) {
    SCOPED_TRACE(keepWorld ? "keep world" : "keep local");
    test::TestWorld w;
    auto& a = w->CreateObject("A");
    auto& b = w->CreateObject("B");
    auto& c = w->CreateObject("C", &a.transform());
    a.transform().SetLocalPosition({5, 0, 0});
    b.transform().SetLocalPosition({0, 0, 5});
    b.transform().SetLocalRotation(Euler(0, 90, 0));
    c.transform().SetLocalPosition({1, 0, 0});
    c.transform().SetParent(&b.transform(), keepWorld);
    if (keepWorld) {
      EXPECT_TRUE(ApproxEqual(c.transform().Position(), {6, 0, 0}));
    } else {
      EXPECT_TRUE(ApproxEqual(c.transform().LocalPosition(), {1, 0, 0}));
      EXPECT_TRUE(ApproxEqual(c.transform().Position(), {0, 0, 4}));
    }
    EXPECT_EQ(c.transform().Path(), "/B#2/C#3");
    EXPECT_EQ(w->Find("/B#2/C#3"), &c);
    EXPECT_EQ(w->Find("/A#1/C#3"), nullptr);
    c.transform().SetParent(nullptr);
    EXPECT_EQ(w->Find("/C#3"), &c);
    EXPECT_EQ(c.transform().SiblingIndex(), 2);
  }
}

TEST(Transform, ChildrenLetGoToTheTopInAFrameThatMakesNothingAllocateNothing) {
  // As a bullet lets its trail go when it ends: children made in earlier frames become roots in a frame that
  // makes no object, while their holders are removed. Each round holds more than the last, so the root list
  // must have kept room as the world grew, not only for the most roots it has held so far.
  test::TestWorld w;
  auto& scenery = w->CreateObject("Scenery");
  w.Step(3);  // the physics world's first steps take its solver's room (malloc, counted under the sanitizer)
  for (int count : {3, 40, 90, 200}) {
    SCOPED_TRACE(count);
    std::vector<engine::GameObject*> holders;
    std::vector<engine::GameObject*> trails;
    for (int i = 0; i < count; ++i) {
      holders.push_back(&w->CreateObject("Holder"));
      trails.push_back(&w->CreateObject("Trail", &holders.back()->transform()));
    }
    w.Step();
    const uint64_t made = w->ObjectsMade();
    const uint64_t before = railshot::AllocationsOnThisThread();
    for (int i = 0; i < count; ++i) {
      trails[i]->transform().SetParent(nullptr, true);
      w->Destroy(holders[i]);
    }
    w.Step();
    const std::vector<engine::GameObject*>& roots = w->Roots();  // compacting the removed holders out
    const uint64_t allocations = railshot::AllocationsOnThisThread() - before;
    ASSERT_EQ(w->ObjectsMade(), made);
    EXPECT_EQ(allocations, 0u);
    ASSERT_EQ(roots.size(), static_cast<std::size_t>(count) + 1);
    EXPECT_EQ(roots.front(), &scenery);
    EXPECT_TRUE(std::equal(trails.begin(), trails.end(), roots.begin() + 1));
    for (engine::GameObject* t : trails) w->Destroy(t);
    w.Step();
    EXPECT_EQ(w->Roots().size(), 1u);
  }
}

TEST(TransformCache, AChildReadAfterItsParentMovesSeesTheMove) {
  // Each row reads the child first (filling some caches), changes the parent, then reads one value: a
  // cache filled by the first read must not survive the change.
  enum class Read { position, rotation, matrix };
  enum class Change { position, rotation, scale };
  struct Case {
    Read before;
    Change change;
    Read after;
  };
  const Case cases[] = {
      {Read::position, Change::position, Read::position}, {Read::rotation, Change::position, Read::position},
      {Read::rotation, Change::rotation, Read::rotation}, {Read::position, Change::rotation, Read::rotation},
      {Read::position, Change::rotation, Read::position}, {Read::rotation, Change::rotation, Read::matrix},
      {Read::matrix, Change::scale, Read::position},      {Read::rotation, Change::scale, Read::rotation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.before) << " " << static_cast<int>(c.change) << " "
                                    << static_cast<int>(c.after));
    test::TestWorld w;
    engine::Transform& parent = w->CreateObject("Parent").transform();
    engine::Transform& child = w->CreateObject("Child", &parent).transform();
    parent.SetLocalPosition({1, 2, 3});
    parent.SetLocalRotation(Euler(10, 20, 30));
    child.SetLocalPosition({0, 0, 2});
    child.SetLocalRotation(Euler(0, 45, 0));
    auto read = [&](Read r) {
      if (r == Read::position) return child.Position() == Vec3(FreshMatrix(child)[3]);
      if (r == Read::rotation) return child.Rotation() == FreshRotation(child);
      return child.LocalToWorld() == FreshMatrix(child);
    };
    EXPECT_TRUE(read(c.before));
    if (c.change == Change::position) parent.SetLocalPosition({-4, 0, 9});
    if (c.change == Change::rotation) parent.SetLocalRotation(Euler(0, 90, 0));
    if (c.change == Change::scale) parent.SetLocalScale({2, 3, 4});
    EXPECT_TRUE(read(c.after));
    ExpectFresh(child);
  }
}

TEST(TransformCache, RotationIsReadWithoutTheMatrixAndEachStaysRight) {
  test::TestWorld w;
  engine::Transform& root = w->CreateObject("Root").transform();
  engine::Transform& child = w->CreateObject("Child", &root).transform();
  child.SetLocalPosition({0, 0, 1});
  // A root's world values are its local ones, to the bit.
  root.SetLocalPosition({0.1f, -0.2f, 0.3f});
  root.SetLocalRotation(glm::normalize(Quat(0.9f, 0.1f, 0.2f, 0.3f)));
  EXPECT_EQ(root.Position(), Vec3(0.1f, -0.2f, 0.3f));
  EXPECT_EQ(root.Rotation(), root.LocalRotation());
  // Turning the root and reading only the child's rotation leaves the child's matrix to be computed later,
  // from the new turn.
  child.LocalToWorld();
  root.SetLocalRotation(Euler(0, 90, 0));
  EXPECT_TRUE(ApproxEqual(child.Forward(), engine::kRight));
  EXPECT_TRUE(ApproxEqual(child.Position(), engine::kRight + Vec3(0.1f, -0.2f, 0.3f)));
  // A root whose own values nobody reads still passes every later change down.
  for (int i = 0; i < 3; ++i) {
    root.SetLocalRotation(Euler(0, 30.0f * i, 0));
    root.SetLocalPosition({static_cast<float>(i), 0, 0});
    ExpectFresh(child);
  }
}

TEST(TransformCache, WorldValuesAreRightAfterSetParent) {
  for (bool keepWorld : {true, false}) {
    SCOPED_TRACE(keepWorld ? "keep world" : "keep local");
    test::TestWorld w;
    engine::Transform& a = w->CreateObject("A").transform();
    engine::Transform& b = w->CreateObject("B").transform();
    engine::Transform& c = w->CreateObject("C", &a).transform();
    engine::Transform& d = w->CreateObject("D", &c).transform();
    a.SetLocalPosition({5, 0, 0});
    c.SetLocalPosition({1, 0, 0});
    d.SetLocalRotation(Euler(0, 0, 30));
    b.SetLocalScale({2, 2, 2});
    ExpectFresh(d);  // every cache of the moving subtree is filled
    // The new parent moved since anything read it: the clean subtree hung under it must not keep its values.
    b.SetLocalRotation(Euler(0, 90, 0));
    b.SetLocalPosition({0, 0, 5});
    const Vec3 before = d.Position();
    c.SetParent(&b, keepWorld);
    ExpectFresh(c);
    ExpectFresh(d);
    if (keepWorld) {
      EXPECT_TRUE(ApproxEqual(d.Position(), before));
    }
    // Back to the root, with the same choice.
    c.SetParent(nullptr, keepWorld);
    ExpectFresh(d);
    b.SetLocalPosition({9, 9, 9});
    ExpectFresh(d);
  }
}

TEST(TransformCache, ADeepChainStaysFreshUnderMixedReadsAndWrites) {
  test::TestWorld w;
  std::vector<engine::Transform*> chain{&w->CreateObject("T").transform()};
  for (int i = 1; i < 40; ++i) chain.push_back(&w->CreateObject("T", chain.back()).transform());
  for (engine::Transform* t : chain) t->SetLocalPosition({0, 0.5f, 1});
  // Seeded, so a failure repeats: writes at any depth, reads of any value at any depth, in any order.
  std::mt19937 rng(16);
  auto pick = [&] { return chain[std::uniform_int_distribution<std::size_t>(0, chain.size() - 1)(rng)]; };
  std::uniform_real_distribution<float> angle(0, 360);
  for (int step = 0; step < 600; ++step) {
    engine::Transform& t = *pick();
    switch (rng() % 6) {
      case 0:
        t.SetLocalPosition({angle(rng) / 360, 0.5f, 1});
        break;
      case 1:
        t.SetLocalRotation(Euler(angle(rng), angle(rng), angle(rng)));
        break;
      case 2:
        t.SetLocalScale(Vec3(0.5f + angle(rng) / 360));
        break;
      case 3:
        EXPECT_EQ(t.Rotation(), FreshRotation(t)) << step;
        break;
      case 4:
        EXPECT_EQ(t.Position(), Vec3(FreshMatrix(t)[3])) << step;
        break;
      default:
        EXPECT_EQ(t.LocalToWorld(), FreshMatrix(t)) << step;
        break;
    }
  }
  for (engine::Transform* t : chain) ExpectFresh(*t);
  // The leaf follows a change at the top at once.
  chain.front()->SetLocalPosition({100, 0, 0});
  EXPECT_EQ(chain.back()->Position(), Vec3(FreshMatrix(*chain.back())[3]));
  EXPECT_GT(chain.back()->Position().x, 50.0f);
}

TEST(Transform, RelativeFindWalksDownAndUp) {
  test::TestWorld w;
  auto& a = w->CreateObject("A");
  auto& b = w->CreateObject("B", &a.transform());
  auto& c = w->CreateObject("C", &b.transform());
  EXPECT_EQ(a.transform().Find("B#2/C#3"), &c.transform());
  EXPECT_EQ(c.transform().Find("../.."), &a.transform());
  EXPECT_EQ(c.transform().Find("../C#3"), &c.transform());
  EXPECT_EQ(a.transform().Find("B#2/X"), nullptr);
  EXPECT_EQ(a.transform().Find("../.."), nullptr);
}

TEST(Transform, ActivityFollowsTheParentWhenReparented) {
  test::TestWorld w;
  auto& off = w->CreateObject("Off");
  off.SetActive(false);
  auto& c = w->CreateObject("C");
  EXPECT_TRUE(c.ActiveInHierarchy());
  c.transform().SetParent(&off.transform());
  EXPECT_FALSE(c.ActiveInHierarchy());
  EXPECT_TRUE(c.ActiveSelf());
}

}  // namespace
