// Transforms: world values from the parent chain, writing world values, re-parenting both ways, paths.
#include "engine/core/transform.h"

#include <gtest/gtest.h>

#include "support/test_world.h"

namespace {

using engine::ApproxEqual;
using engine::Euler;
using engine::Vec3;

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
