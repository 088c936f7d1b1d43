// Generates the built-in meshes as flat-shaded triangle lists; round shapes are lathes of (height, radius)
// rows. The GL renderer uploads them once; nothing here knows about drawing.
#include "engine/render/mesh.h"

#include <array>
#include <numbers>

namespace engine {

namespace {

constexpr EnumEntry kMeshShapes[] = {{"box", 0},      {"sphere", 1}, {"capsule", 2},
                                     {"cylinder", 3}, {"plane", 4},  {"quad", 5}};

// One ring of a lathe: its height on y and its distance from the axis.
struct Row {
  float y;
  float radius;
};

Vec3 OnRing(const Row& row, int segment, int segments) {
  const float angle =
      2 * std::numbers::pi_v<float> * static_cast<float>(segment % segments) / static_cast<float>(segments);
  return {row.radius * std::cos(angle), row.y, row.radius * std::sin(angle)};
}

}  // namespace

std::span<const EnumEntry> EnumEntries(MeshShape) { return kMeshShapes; }

const Mesh& Mesh::Builtin(MeshShape shape) {
  static const std::array<Mesh, kMeshShapeCount> meshes = {
      Box({0.5f, 0.5f, 0.5f}), Sphere(0.5f, 16, 10), Capsule(0.5f, 2, 16, 4),
      Cylinder(0.5f, 2, 16),   Plane(10, 1),         Quad(1),
  };
  return meshes[static_cast<std::size_t>(shape)];
}

void Mesh::AddTriangle(Vec3 a, Vec3 b, Vec3 c) {
  const Vec3 n = Cross(b - a, c - a);
  if (glm::dot(n, n) < 1e-14f) return;  // the collapsed half of a quad at a pole
  const Vec3 normal = glm::normalize(n);
  vertices_.push_back({a, normal});
  vertices_.push_back({b, normal});
  vertices_.push_back({c, normal});
}

void Mesh::AddQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
  // Both halves take the normal of the whole quad, so a facet reads as one flat face, not two.
  const Vec3 n = Cross(c - a, d - b);
  if (glm::dot(n, n) < 1e-14f) return;
  const Vec3 normal = glm::normalize(n);
  for (const auto& tri : {std::array{a, b, c}, std::array{a, c, d}}) {
    const Vec3 area = Cross(tri[1] - tri[0], tri[2] - tri[0]);
    if (glm::dot(area, area) < 1e-14f) continue;
    for (const Vec3& p : tri) vertices_.push_back({p, normal});
  }
}

void Mesh::Finish() {
  boundingRadius_ = 0;
  for (const MeshVertex& v : vertices_) boundingRadius_ = std::max(boundingRadius_, Length(v.position));
}

Mesh Mesh::Box(Vec3 h) {
  Mesh m;
  // Each face: its normal n and two in-face axes with cross(u, v) == n.
  const std::array<std::array<Vec3, 3>, 6> faces = {{
      {kRight * h.x, kUp * h.y, kForward * h.z},
      {kLeft * h.x, kForward * h.z, kUp * h.y},
      {kUp * h.y, kForward * h.z, kRight * h.x},
      {kDown * h.y, kRight * h.x, kForward * h.z},
      {kForward * h.z, kRight * h.x, kUp * h.y},
      {kBack * h.z, kUp * h.y, kRight * h.x},
  }};
  for (const auto& [n, u, v] : faces) m.AddQuad(n - u - v, n + u - v, n + u + v, n - u + v);
  m.Finish();
  return m;
}

namespace {

// Stitches rows (top to bottom) into bands of quads around the y axis.
void Lathe(const std::vector<Row>& rows, int segments, auto&& addQuad) {
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    for (int s = 0; s < segments; ++s) {
      addQuad(OnRing(rows[i], s, segments), OnRing(rows[i], s + 1, segments),
              OnRing(rows[i + 1], s + 1, segments), OnRing(rows[i + 1], s, segments));
    }
  }
}

}  // namespace

Mesh Mesh::Sphere(float radius, int segments, int rings) {
  std::vector<Row> rows;
  for (int i = 0; i <= rings; ++i) {
    const float theta = std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(rings);
    rows.push_back({radius * std::cos(theta), i == 0 || i == rings ? 0 : radius * std::sin(theta)});
  }
  Mesh m;
  Lathe(rows, segments, [&m](Vec3 a, Vec3 b, Vec3 c, Vec3 d) { m.AddQuad(a, b, c, d); });
  m.Finish();
  return m;
}

Mesh Mesh::Cylinder(float radius, float height, int segments) {
  const float top = height / 2;
  const std::vector<Row> rows = {{top, 0}, {top, radius}, {-top, radius}, {-top, 0}};
  Mesh m;
  Lathe(rows, segments, [&m](Vec3 a, Vec3 b, Vec3 c, Vec3 d) { m.AddQuad(a, b, c, d); });
  m.Finish();
  return m;
}

Mesh Mesh::Capsule(float radius, float height, int segments, int capRings) {
  const float half = std::max(height / 2 - radius, 0.0f);  // where the hemispheres' centres sit
  std::vector<Row> rows;
  for (int i = 0; i <= capRings; ++i) {
    const float theta = std::numbers::pi_v<float> / 2 * static_cast<float>(i) / static_cast<float>(capRings);
    rows.push_back({half + radius * std::cos(theta), i == 0 ? 0 : radius * std::sin(theta)});
  }
  for (int i = 0; i <= capRings; ++i) {
    const float theta =
        std::numbers::pi_v<float> / 2 * (1 + static_cast<float>(i) / static_cast<float>(capRings));
    rows.push_back({-half + radius * std::cos(theta), i == capRings ? 0 : radius * std::sin(theta)});
  }
  Mesh m;
  Lathe(rows, segments, [&m](Vec3 a, Vec3 b, Vec3 c, Vec3 d) { m.AddQuad(a, b, c, d); });
  m.Finish();
  return m;
}

Mesh Mesh::Plane(float size, int cells) {
  Mesh m;
  const float step = size / static_cast<float>(cells);
  const float start = -size / 2;
  for (int i = 0; i < cells; ++i) {
    for (int j = 0; j < cells; ++j) {
      const float x0 = start + step * static_cast<float>(i), z0 = start + step * static_cast<float>(j);
      // u along z, v along x: cross(z, x) == +y.
      m.AddQuad({x0, 0, z0}, {x0, 0, z0 + step}, {x0 + step, 0, z0 + step}, {x0 + step, 0, z0});
    }
  }
  m.Finish();
  return m;
}

Mesh Mesh::Quad(float size) {
  Mesh m;
  const float h = size / 2;
  // u along y, v along x: cross(y, x) == -z.
  m.AddQuad({-h, -h, 0}, {-h, h, 0}, {h, h, 0}, {h, -h, 0});
  m.Finish();
  return m;
}

}  // namespace engine
