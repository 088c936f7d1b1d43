// Ray and sphere queries: layers and masks, the nearest hit, rays from inside, overlap order, and colliders
// that stop taking part (disabled, inactive, removed, unloaded with their scene).
#include <gtest/gtest.h>

#include "engine/physics/physics_fixture.h"

namespace {

using engine::Vec3;
using Names = std::vector<std::string>;

// Places boxes, spheres and capsules, sends rays and spheres at them, and checks the answers
// mostly by object name through the fixture's RayHit and Overlap. A collider takes part as soon as
// its object is activated, so most cases query without running a frame. Frames are stepped only
// after an object is destroyed or a transform moved, and to let a loaded crate fall. The constants
// are layer numbers, not masks; a mask is 1 shifted left by one of them.
constexpr int kIgnoreRaycast = 2;
constexpr int kEnemy = 9;

class PhysicsQueries : public test::PhysicsTest {};

TEST_F(PhysicsQueries, RayFindsTheNearestHitOnTheMasksLayers) {
  // Created far to near, so that creation order cannot pass for distance order.
  Box("Far", {0, 0, 15});
  // Near faces stand at z 14.5, 9.5 and 4.5, so each mask that drops the nearest box uncovers the
  // one behind it: all layers give Ignored, leaving out layer 2 gives Enemy, layer 0 alone gives
  // Far.
  Box("Enemy", {0, 0, 10}, {1, 1, 1}, kEnemy);
  Box("Ignored", {0, 0, 5}, {1, 1, 1}, kIgnoreRaycast);

  struct Case {
    const char* what;
    uint32_t layers;
    const char* expected;
  };
  const Case cases[] = {
      {"every layer", engine::kAllLayers, "Ignored"},
      {"default ray layers skip layer 2", engine::kDefaultRaycastLayers, "Enemy"},
      {"only the default layer", 1u << 0, "Far"},
      {"a layer nothing is on", 1u << 12, ""},
      {"no layers", 0u, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RayHit({0, 0, 0}, {0, 0, 1}, 100, c.layers), c.expected) << c.what;
}

TEST_F(PhysicsQueries, RayHitReportsPointNormalAndDistanceOnTheFace) {
  Box("Wall", {0, 0, 10}, {4, 4, 2});
  engine::RaycastHit hit;
  // The direction has length 2, yet the expected distance is 9 world units (wall centre 10 less
  // half its depth, 1) and not 4.5, so the query must measure along the normalised direction.
  ASSERT_TRUE(physics().Raycast({1, 1, 0}, {0, 0, 2}, 50, engine::LayerMask{engine::kAllLayers}, hit));
  EXPECT_NEAR(hit.distance, 9, 1e-3);
  EXPECT_NEAR(hit.point.z, 9, 1e-3);
  EXPECT_NEAR(hit.point.x, 1, 1e-4);
  EXPECT_NEAR(hit.normal.z, -1, 1e-4);
  EXPECT_FALSE(physics().Raycast({1, 1, 0}, {0, 0, 1}, 8.9f, engine::LayerMask{engine::kAllLayers}, hit))
      << "the wall lies beyond the ray's length";
}

TEST_F(PhysicsQueries, GrazingRaysMeetTheBoxFacesNotARoundedMargin) {
  // Half the size is 1, so the top face is at y 1 and the first two rays pass 0.005 either side of
  // it. Padding of more than 0.005 around the box would turn the first miss into a hit.
  Box("Ledge", {0, 0, 0}, {2, 2, 2});
  // Just above the top face: passes. Just below it: meets the side face.
  EXPECT_EQ(RayHit({-5, 1.005f, 0}, {1, 0, 0}), "");
  EXPECT_EQ(RayHit({-5, 0.995f, 0}, {1, 0, 0}), "Ledge");
  // Past a corner by a hair, diagonally.
  EXPECT_EQ(RayHit({-5, 1.004f, 1.004f}, {1, 0, 0}), "");
}

TEST_F(PhysicsQueries, RayStartingInsideAColliderPassesItAndHitsTheNext) {
  engine::GameObject& shapes = Object("Shapes", {0, 0, 0});
  shapes.SetActive(true);
  struct Case {
    const char* shape;
    Vec3 origin;
  };
  const Case cases[] = {
      {"box", {0, 0, 0}}, {"sphere", {20, 0, 0}}, {"capsule", {40, 0.4f, 0}} /* in the upper cap */};
  // Shapes from earlier passes stay in the world; origins 20 apart along x keep each ray clear of
  // them.
  for (const Case& c : cases) {
    engine::GameObject& o = Object(c.shape, {c.origin.x, 0, 0});
    if (std::string(c.shape) == "box") o.AddComponent<engine::BoxCollider>().size = {2, 2, 2};
    if (std::string(c.shape) == "sphere") o.AddComponent<engine::SphereCollider>().radius = 1;
    if (std::string(c.shape) == "capsule") o.AddComponent<engine::CapsuleCollider>().radius = 0.5f;
    o.SetActive(true);
    Box("Beyond", {c.origin.x, 0, 6});
    EXPECT_EQ(RayHit(c.origin, {0, 0, 1}), "Beyond") << c.shape;
    EXPECT_EQ(RayHit(c.origin + Vec3(0, 0, -5), {0, 0, 1}), c.shape) << c.shape << " from outside";
  }
}

TEST_F(PhysicsQueries, ColliderOnABodyIsHitAndFilteredOnItsOwnLayer) {
  // One body, two colliders on different layers: the ray reports the child it met.
  engine::GameObject& root = Object("Root", {0, 0, 10});
  root.AddComponent<engine::Rigidbody>().isKinematic = true;
  root.AddComponent<engine::BoxCollider>();
  engine::GameObject& arm = Object("Arm", {0, 5, 10}, kEnemy, &root);
  arm.AddComponent<engine::SphereCollider>();
  root.SetActive(true);
  arm.SetActive(true);

  EXPECT_EQ(RayHit({0, 5, 0}, {0, 0, 1}), "Arm");
  EXPECT_EQ(RayHit({0, 0, 0}, {0, 0, 1}), "Root");
  EXPECT_EQ(RayHit({0, 5, 0}, {0, 0, 1}, 100, 1u << 0), "") << "the arm is on the enemy layer";
  EXPECT_EQ(RayHit({0, 0, 0}, {0, 0, 1}, 100, 1u << kEnemy), "") << "the root is on the default layer";
  EXPECT_EQ(arm.GetComponent<engine::Collider>()->AttachedRigidbody(),
            root.GetComponent<engine::Rigidbody>());
}

TEST_F(PhysicsQueries, OverlapSphereListsTouchingCollidersInCreationOrder) {
  Box("C", {2, 0, 0});
  Box("A", {-2, 0, 0});
  Box("Enemy", {0, 2, 0}, {1, 1, 1}, kEnemy);
  Box("B", {0, 0, 2});
  Box("Apart", {0, 0, -3.01f});  // its near face is 0.01 beyond the sphere

  // A unit box centred 2 away has its near face at 1.5, so radius 2.5 reaches four boxes and 1.4
  // reaches none. The names are compared as an ordered list, so a change of order fails as well.
  EXPECT_EQ(Overlap({0, 0, 0}, 2.5f), (Names{"C", "A", "Enemy", "B"}));
  EXPECT_EQ(Overlap({0, 0, 0}, 2.5f, engine::kAllLayers & ~(1u << kEnemy)), (Names{"C", "A", "B"}));
  EXPECT_EQ(Overlap({0, 0, 0}, 1.4f), (Names{})) << "the sphere ends 0.1 short of every box";
  // This sphere spans z -3.05 to -2.95, wholly within a box spanning -3.51 to -2.51, so being
  // contained counts as touching even where no surface is crossed.
  EXPECT_EQ(Overlap({0, 0, -3}, 0.05f), (Names{"Apart"})) << "a sphere just inside a face touches";

  // Overlap passes in an empty vector, so appending shows only here: one null already there plus
  // four boxes makes 5.
  std::vector<engine::Collider*> out{nullptr};
  physics().OverlapSphere({0, 0, 0}, 2.5f, engine::LayerMask{engine::kAllLayers}, out);
  EXPECT_EQ(out.size(), 5u) << "results are appended";
}

TEST_F(PhysicsQueries, OverlapSphereReportsEachColliderOfABodyOnce) {
  engine::GameObject& root = Object("Root", {0, 0, 0});
  root.AddComponent<engine::Rigidbody>().isKinematic = true;
  root.AddComponent<engine::BoxCollider>().size = {3, 3, 3};
  root.AddComponent<engine::SphereCollider>().radius = 1;
  engine::GameObject& far = Object("Far", {0, 10, 0}, 0, &root);
  far.AddComponent<engine::SphereCollider>();
  root.SetActive(true);
  far.SetActive(true);
  EXPECT_EQ(Overlap({0, 0, 0}, 0.5f), (Names{"Root", "Root"})) << "box and sphere, each once";
  EXPECT_EQ(Overlap({0, 10, 0}, 0.1f), (Names{"Far"}));
}

TEST_F(PhysicsQueries, DisabledInactiveAndRemovedCollidersTakeNoPart) {
  engine::BoxCollider& disabled = Box("Disabled", {0, 0, 5});
  engine::BoxCollider& inactive = Box("Inactive", {0, 0, 10});
  engine::BoxCollider& removed = Box("Removed", {0, 0, 15});
  Box("Last", {0, 0, 20});

  disabled.SetEnabled(false);
  EXPECT_EQ(RayHit({0, 0, 0}, {0, 0, 1}), "Inactive");
  inactive.gameObject().SetActive(false);
  EXPECT_EQ(RayHit({0, 0, 0}, {0, 0, 1}), "Removed");
  w_->Destroy(&removed.gameObject());
  w_.Step();
  EXPECT_EQ(RayHit({0, 0, 0}, {0, 0, 1}), "Last");
  // The sphere covers z 9.4 to 20.6, where Inactive and Removed stood; Disabled, ending at 5.5, is
  // out of reach.
  EXPECT_EQ(Overlap({0, 0, 15}, 5.6f), (Names{"Last"}));

  disabled.SetEnabled(true);
  EXPECT_EQ(RayHit({0, 0, 0}, {0, 0, 1}), "Disabled") << "a collider enabled again takes part again";
  EXPECT_EQ(physics().ColliderCount(), 2u);
}

TEST_F(PhysicsQueries, PlainColliderFollowsItsTransformFromTheNextFrame) {
  engine::BoxCollider& box = Box("Door", {0, 0, 5});
  box.transform().SetPosition({10, 0, 5});
  w_.Step();
  EXPECT_EQ(RayHit({0, 0, 0}, {0, 0, 1}), "");
  EXPECT_EQ(RayHit({10, 0, 0}, {0, 0, 1}), "Door");
  // Half the scaled height is 5, so a ray at y 4 hits. Resizing to 0.1 under the same scale gives
  // a half height of 0.5 and the ray misses, with no frame run after SetSize.
  box.transform().SetLocalScale({1, 10, 1});
  w_.Step();
  EXPECT_EQ(RayHit({10, 4, 0}, {0, 0, 1}), "Door") << "a scaled box grows";
  box.SetSize({1, 0.1f, 1});
  EXPECT_EQ(RayHit({10, 4, 0}, {0, 0, 1}), "") << "a box resized in code shrinks at once";
}

TEST_F(PhysicsQueries, SceneLoadsLeaveOnlyTheNewScenesColliders) {
  // The second pass is the one that tests unloading: colliders left from the first would raise the
  // count from 3 to 6.
  for (int load = 0; load < 2; ++load) {
    ASSERT_TRUE(w_.Load(test::Fixture("physics/crates.json"))) << w_.Errors();
    EXPECT_EQ(physics().ColliderCount(), 3u) << "load " << load << ": the inactive sphere is not counted";
    EXPECT_EQ(physics().BodyCount(), 1u);
    EXPECT_EQ(Overlap({3, 1, 0}, 0.5f), (Names{"Post"}));
    EXPECT_EQ(Overlap({-3, 1, 0}, 0.5f), (Names{}));
  }
  w_.Step(100);
  EXPECT_NEAR(w_.Get("/Crate").transform().Position().y, 0.5f, 0.02f) << "the crate rests on the floor";
  ASSERT_TRUE(w_.Load(test::Fixture("engine/empty.json")));
  EXPECT_EQ(physics().ColliderCount(), 0u);
  EXPECT_EQ(physics().BodyCount(), 0u);
  EXPECT_EQ(RayHit({0, 10, 0}, {0, -1, 0}), "");
}

}  // namespace
