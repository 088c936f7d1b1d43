// A headless world with one physics step per frame, and objects built in code with their physics parts.
// Objects are filled while inactive, so that every component joins the simulation with its fields set.
#pragma once

#include <gtest/gtest.h>

#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "support/test_world.h"

namespace test {

class PhysicsTest : public ::testing::Test {
 protected:
  // 0.02 s real frames at scale 1: exactly one 0.02 s physics step per frame.
  static constexpr double kStep = 0.02;

  void SetUp() override { ASSERT_TRUE(w_.Load(Fixture("engine/empty.json"))) << w_.Errors(); }

  engine::PhysicsWorld& physics() { return w_->physics(); }

  /// An inactive object at a world position, under `name` as a scene file would have it (without the
  /// run-time number); call SetActive(true) once its parts are on it.
  engine::GameObject& Object(const char* name, engine::Vec3 position, int layer = 0,
                             engine::GameObject* parent = nullptr) {
    engine::GameObject& o = w_->CreateObject(name, parent ? &parent->transform() : nullptr);
    o.SetName(name);
    o.SetActive(false);
    o.transform().SetPosition(position);
    o.SetLayer(layer);
    return o;
  }

  /// A plain box, active.
  engine::BoxCollider& Box(const char* name, engine::Vec3 position, engine::Vec3 size = {1, 1, 1},
                           int layer = 0) {
    engine::GameObject& o = Object(name, position, layer);
    auto& box = o.AddComponent<engine::BoxCollider>();
    box.size = size;
    o.SetActive(true);
    return box;
  }

  /// A dynamic body with a unit box, active, gravity as asked.
  engine::Rigidbody& Body(const char* name, engine::Vec3 position, float mass = 1, bool gravity = true) {
    engine::GameObject& o = Object(name, position);
    auto& body = o.AddComponent<engine::Rigidbody>();
    body.mass = mass;
    body.useGravity = gravity;
    o.AddComponent<engine::BoxCollider>();
    o.SetActive(true);
    return body;
  }

  /// The name of what a ray hits, or "" for nothing.
  std::string RayHit(engine::Vec3 origin, engine::Vec3 direction, float length = 100,
                     uint32_t layers = engine::kAllLayers) {
    engine::RaycastHit hit;
    if (!physics().Raycast(origin, direction, length, engine::LayerMask{layers}, hit)) return "";
    return hit.collider->gameObject().Name();
  }

  /// The names of the colliders touching a sphere, in the order returned.
  std::vector<std::string> Overlap(engine::Vec3 centre, float radius, uint32_t layers = engine::kAllLayers) {
    std::vector<engine::Collider*> found;
    physics().OverlapSphere(centre, radius, engine::LayerMask{layers}, found);
    std::vector<std::string> names;
    for (engine::Collider* c : found) names.push_back(c->gameObject().Name());
    return names;
  }

  TestWorld w_{kStep};
};

}  // namespace test
