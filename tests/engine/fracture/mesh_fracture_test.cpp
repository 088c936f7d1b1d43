// The scene's fracture object: a break makes exactly the asked number of boxes (capped) of the original's
// material, filling its shape, flying apart with spin on the debris layer; the original is hidden at once and
// gone at the end of the frame; a second break does nothing; drawn child parts share the count; fragments
// last their lifetime of game time.
#include "engine/fracture/mesh_fracture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/box_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/loader.h"
#include "engine/scene/scene_list.h"
#include "support/test_world.h"

namespace {

using engine::GameObject;
using engine::MeshFracture;
using engine::Vec3;

class Fracture : public ::testing::Test {
 protected:
  void SetUp() override { Reload(); }
  void Reload() { ASSERT_TRUE(w_.Load(test::Fixture("fracture/props.json"))) << w_.Errors(); }
  MeshFracture& fracture() { return *MeshFracture::Instance(); }
  std::vector<GameObject*> Fragments() {
    std::vector<GameObject*> out;
    for (GameObject* r : w_->Roots()) {
      if (r->Alive() && r->Name().rfind("Fragment#", 0) == 0) out.push_back(r);
    }
    return out;
  }
  // True when a world point lies inside `o`'s unit box as placed (with a little slack for rounding).
  static bool InsideBox(const GameObject& o, Vec3 point) {
    const Vec3 local = o.transform().InverseTransformPoint(point);
    return std::abs(local.x) <= 0.501f && std::abs(local.y) <= 0.501f && std::abs(local.z) <= 0.501f;
  }
  static float Volume(const GameObject& o) {
    const Vec3 s = o.transform().LocalScale();
    return s.x * s.y * s.z;
  }
  // What the character's shots and the bullets test: the debris layer is not among them.
  engine::LayerMask ShotLayers() {
    engine::LayerMask m;
    for (const char* name : {"Default", "Enemy", "Glass", "Props"}) {
      m.bits |= 1u << w_->Loader().layers().IndexOf(name);
    }
    return m;
  }

  test::TestWorld w_{1.0 / 50.0};
};

TEST_F(Fracture, ABreakReplacesTheObjectByThatManyBoxesOfItsMaterialFlyingApartWithSpin) {
  GameObject& crate = w_.Get("/Crate");
  const auto* look = crate.GetComponent<engine::MeshRenderer>();
  const Vec3 hit{-1.2f, 1, 0};
  fracture().fragmentCount = 12;
  EXPECT_EQ(fracture().Break(crate, hit), 12);

  const std::vector<GameObject*> fragments = Fragments();
  ASSERT_EQ(fragments.size(), 12u);
  const int debris = w_->Loader().layers().IndexOf("Debris");
  ASSERT_GE(debris, 8);
  EXPECT_EQ(fracture().DebrisLayer(), debris);
  float volume = 0;
  for (GameObject* f : fragments) {
    SCOPED_TRACE(f->Name());
    EXPECT_EQ(f->Layer(), debris);
    // Engine parts only: a fragment is shown, collides and flies, and nothing of the game rides on it.
    ASSERT_EQ(f->Components().size(), 3u);
    const auto* fl = f->GetComponent<engine::MeshRenderer>();
    ASSERT_NE(fl, nullptr);
    EXPECT_EQ(fl->mesh, engine::MeshShape::box);
    EXPECT_EQ(fl->SharedMaterial().material, look->SharedMaterial().material);
    ASSERT_NE(f->GetComponent<engine::BoxCollider>(), nullptr);
    const auto* body = f->GetComponent<engine::Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(body->IsKinematic());
    EXPECT_GT(engine::Dot(body->Velocity(), f->transform().Position() - hit), 0) << "flies away from the hit";
    EXPECT_GT(engine::Length(body->AngularVelocity()), 0);
    EXPECT_TRUE(InsideBox(crate, f->transform().Position()));
    volume += Volume(*f);
  }
  EXPECT_NEAR(volume, 2.0f, 1e-3) << "the boxes fill the crate's shape";

  // Hidden at once: nothing of the original is drawn or hit any more, though it exists to the frame's end.
  EXPECT_TRUE(crate.Alive());
  EXPECT_FALSE(look->Enabled());
  EXPECT_FALSE(crate.GetComponent<engine::BoxCollider>()->InSimulation());
  engine::RaycastHit ray;
  EXPECT_FALSE(w_->physics().Raycast({0, 1, -5}, {0, 0, 1}, 10, ShotLayers(), ray))
      << "neither the original nor its fragments stand in a shot's way";
  w_.Step();
  EXPECT_EQ(w_->Find("/Crate"), nullptr);
  EXPECT_EQ(Fragments().size(), 12u);
}

TEST_F(Fracture, ASecondBreakOfTheSameObjectOrOfAPartOfItDoesNothing) {
  GameObject& cart = w_.Get("/Cart");
  fracture().fragmentCount = 6;
  ASSERT_EQ(fracture().Break(cart, {0, 1, 9}), 6);
  EXPECT_TRUE(fracture().Broken(cart));
  EXPECT_TRUE(fracture().Broken(w_.Get("/Cart/Small")));
  fracture().fragmentCount = 20;
  EXPECT_EQ(fracture().Break(cart, {0, 1, 9}), 0);
  EXPECT_EQ(fracture().Break(w_.Get("/Cart/Big"), {0, 1, 9}), 0);
  EXPECT_EQ(Fragments().size(), 6u);
  w_.Step();
  EXPECT_EQ(w_->Find("/Cart"), nullptr);
  EXPECT_EQ(Fragments().size(), 6u);
}

TEST_F(Fracture, AnObjectThatDrawsNothingMakesNoFragmentsAndIsStillTakenAway) {
  GameObject& post = w_.Get("/Post");
  EXPECT_EQ(fracture().Break(post, {0, 1, -10}), 0);
  EXPECT_FALSE(post.GetComponent<engine::BoxCollider>()->InSimulation());
  EXPECT_TRUE(Fragments().empty());
  w_.Step();
  EXPECT_EQ(w_->Find("/Post"), nullptr);
}

TEST_F(Fracture, TheCapHoldsWhateverTheCallerAsks) {
  struct Case {
    int asked;
    int cap;
    int made;
  };
  for (const Case c : {Case{100, 40, 40}, Case{5, 40, 5}, Case{0, 40, 1}, Case{12, 8, 8}, Case{1, 40, 1}}) {
    SCOPED_TRACE(std::to_string(c.asked) + " of at most " + std::to_string(c.cap));
    Reload();
    fracture().maxFragments = c.cap;
    fracture().fragmentCount = c.asked;
    EXPECT_EQ(fracture().Break(w_.Get("/Crate"), {0, 2, 0}), c.made);
    EXPECT_EQ(static_cast<int>(Fragments().size()), c.made);
  }
}

TEST_F(Fracture, DrawnChildPartsShareTheCountByTheirSize) {
  GameObject& big = w_.Get("/Cart/Big");
  GameObject& small = w_.Get("/Cart/Small");
  fracture().fragmentCount = 10;
  ASSERT_EQ(fracture().Break(w_.Get("/Cart"), {0, 1, 8}), 10);
  int inBig = 0;
  int inSmall = 0;
  for (GameObject* f : Fragments()) {
    // The cylinder breaks as the box around it (its own space is 1 x 2 x 1).
    const Vec3 local = small.transform().InverseTransformPoint(f->transform().Position());
    if (InsideBox(big, f->transform().Position())) {
      ++inBig;
    } else if (std::abs(local.x) <= 0.501f && std::abs(local.y) <= 1.001f && std::abs(local.z) <= 0.501f) {
      ++inSmall;
    }
  }
  EXPECT_EQ(inBig + inSmall, 10) << "the hidden spare is not drawn, so it gets none";
  EXPECT_GT(inBig, inSmall);
  EXPECT_GE(inSmall, 1);
}

TEST_F(Fracture, FragmentsKeepTheTurnedShapesPlacement) {
  GameObject& turned = w_.Get("/Turned");
  const engine::Quat rotation = turned.transform().Rotation();
  fracture().fragmentCount = 7;
  ASSERT_EQ(fracture().Break(turned, {10, 3, 0}), 7);
  for (GameObject* f : Fragments()) {
    EXPECT_LT(engine::QuatAngle(f->transform().Rotation(), rotation), 0.01f);
    EXPECT_TRUE(InsideBox(turned, f->transform().Position()));
  }
}

TEST_F(Fracture, FragmentsLastTheirLifetimeOfGameTime) {
  fracture().fragmentLifetime = 3;
  w_->time().SetScale(0.5f);  // 0.01 s of game time per frame
  fracture().fragmentCount = 4;
  ASSERT_EQ(fracture().Break(w_.Get("/Crate"), {0, 2, 0}), 4);
  w_.Step(295);
  EXPECT_EQ(Fragments().size(), 4u);
  w_.Step(10);
  EXPECT_TRUE(Fragments().empty());
}

TEST(FractureScenes, TheFragmentsGoOnOneNamedLayer) {
  test::TestWorld w;
  EXPECT_FALSE(w.Load(test::Fixture("fracture/two_layers.json")));
  EXPECT_NE(w.Errors().find("debrisLayer"), std::string::npos) << w.Errors();
}

}  // namespace
