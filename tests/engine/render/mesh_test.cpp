// The built-in meshes: triangle counts of the generators, flat outward normals that agree with the winding
// the renderer culls by, and the sizes the editor primitives have.
#include "engine/render/mesh.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::Mesh;
using engine::MeshShape;
using engine::Vec3;

struct CountCase {
  const char* name;
  Mesh mesh;
  std::size_t triangles;
};

TEST(MeshGenerators, TriangleCountsFollowTheSegmentsAndRings) {
  // A lathe of R rows and S segments has two polar fans of S triangles and 2S per band between them.
  const CountCase cases[] = {
      {"box", Mesh::Box({1, 2, 3}), 12},
      {"sphere 16x10", Mesh::Sphere(0.5f, 16, 10), 2 * 16 * 9},
      {"sphere 6x3", Mesh::Sphere(1, 6, 3), 2 * 6 * 2},
      {"cylinder 16", Mesh::Cylinder(0.5f, 2, 16), 4 * 16},
      {"capsule 16, 4 cap rings", Mesh::Capsule(0.5f, 2, 16, 4), 4 * 4 * 16},
      {"capsule 8, 2 cap rings", Mesh::Capsule(0.25f, 1, 8, 2), 4 * 2 * 8},
      {"plane 1 cell", Mesh::Plane(10, 1), 2},
      {"plane 3 cells", Mesh::Plane(10, 3), 18},
      {"quad", Mesh::Quad(1), 2},
  };
  for (const CountCase& c : cases) {
    EXPECT_EQ(c.mesh.TriangleCount(), c.triangles) << c.name;
    EXPECT_EQ(c.mesh.Vertices().size(), c.triangles * 3) << c.name;
  }
}

// Every face: a unit normal, shared by its three corners, equal to the normalised cross product of its
// edges (the winding the renderer culls by), and pointing away from the centre of a closed shape.
void ExpectFlatOutwardFaces(const Mesh& mesh, const std::string& name, bool closed) {
  const auto& v = mesh.Vertices();
  ASSERT_EQ(v.size() % 3, 0u) << name;
  for (std::size_t i = 0; i < v.size(); i += 3) {
    const Vec3 n = v[i].normal;
    EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f) << name << " face " << i / 3;
    EXPECT_EQ(v[i + 1].normal, n) << name << " face " << i / 3;
    EXPECT_EQ(v[i + 2].normal, n) << name << " face " << i / 3;
    const Vec3 wound =
        glm::normalize(glm::cross(v[i + 1].position - v[i].position, v[i + 2].position - v[i].position));
    EXPECT_GT(glm::dot(wound, n), 0.999f) << name << " face " << i / 3 << " is wound against its normal";
    if (closed) {
      const Vec3 centroid = (v[i].position + v[i + 1].position + v[i + 2].position) / 3.0f;
      EXPECT_GT(glm::dot(centroid, n), 0) << name << " face " << i / 3 << " faces inwards";
    }
  }
}

TEST(MeshGenerators, EveryFaceIsFlatAndFacesOutwards) {
  const struct {
    MeshShape shape;
    const char* name;
    bool closed;
  } shapes[] = {{MeshShape::box, "box", true},         {MeshShape::sphere, "sphere", true},
                {MeshShape::capsule, "capsule", true}, {MeshShape::cylinder, "cylinder", true},
                {MeshShape::plane, "plane", false},    {MeshShape::quad, "quad", false}};
  for (const auto& s : shapes) ExpectFlatOutwardFaces(Mesh::Builtin(s.shape), s.name, s.closed);
}

TEST(MeshGenerators, SphereFacetsAreWholeQuadsNotSplitTriangles) {
  // Both halves of a band quad share one normal, so the ball reads as faceted, not as a zigzag.
  const Mesh m = Mesh::Sphere(1, 8, 4);
  // First band after the polar fan: triangles come in pairs with the same normal.
  const auto& v = m.Vertices();
  const std::size_t fan = 8 * 3;
  ASSERT_GT(v.size(), fan + 6);
  EXPECT_EQ(v[fan].normal, v[fan + 3].normal);
}

TEST(MeshGenerators, BuiltinShapesHaveTheEditorSizes) {
  auto extent = [](const Mesh& m) {
    Vec3 lo(1e9f), hi(-1e9f);
    for (const auto& v : m.Vertices()) {
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
    }
    return std::pair{lo, hi};
  };
  const struct {
    MeshShape shape;
    Vec3 lo, hi;
  } cases[] = {
      {MeshShape::box, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {MeshShape::sphere, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {MeshShape::capsule, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
      {MeshShape::cylinder, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
      {MeshShape::plane, {-5, 0, -5}, {5, 0, 5}},
      {MeshShape::quad, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}},
  };
  for (const auto& c : cases) {
    const auto [lo, hi] = extent(Mesh::Builtin(c.shape));
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(lo[a], c.lo[a], 1e-5f) << static_cast<int>(c.shape) << " axis " << a;
      EXPECT_NEAR(hi[a], c.hi[a], 1e-5f) << static_cast<int>(c.shape) << " axis " << a;
    }
  }
}

TEST(MeshGenerators, QuadFacesACameraLookingAlongZ) {
  for (const auto& v : Mesh::Builtin(MeshShape::quad).Vertices()) EXPECT_EQ(v.normal, Vec3(0, 0, -1));
  for (const auto& v : Mesh::Builtin(MeshShape::plane).Vertices()) EXPECT_EQ(v.normal, Vec3(0, 1, 0));
}

TEST(MeshGenerators, ShortCapsuleDegradesToASphere) {
  // A capsule no taller than its diameter has no straight part: every vertex lies on the sphere.
  const Mesh m = Mesh::Capsule(0.5f, 0.5f, 8, 3);
  for (const auto& v : m.Vertices()) EXPECT_NEAR(glm::length(v.position), 0.5f, 1e-5f);
}

}  // namespace
