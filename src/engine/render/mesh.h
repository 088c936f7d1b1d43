// Built-in low-poly meshes (box, sphere, capsule, cylinder, plane, quad), generated with one normal per face.
// Uploading them and drawing them is the GL renderer's; which mesh an object shows is its renderer's.
#pragma once

#include <span>
#include <vector>

#include "engine/math/math.h"
#include "engine/scene/field_traits.h"

namespace engine {

/// The shapes every level is built from, sized as the editor primitives are: a unit box, a sphere of
/// diameter 1, a capsule and a cylinder of height 2 and radius 0.5 along y, a 10x10 plane facing +y, and
/// a unit quad in the xy plane facing -z (towards a camera that looks along +z).
enum class MeshShape : uint8_t { box, sphere, capsule, cylinder, plane, quad };
std::span<const EnumEntry> EnumEntries(MeshShape);
inline constexpr int kMeshShapeCount = 6;

/// One corner of a triangle: its position and the normal of the face it belongs to.
struct MeshVertex {
  Vec3 position;
  Vec3 normal;
};

/// A triangle list with flat normals: every three vertices are one face, wound so that the cross product
/// of (b - a) and (c - a) points along the face's outward normal.
class Mesh {
 public:
  /// The generated mesh of a built-in shape (made once, then shared).
  static const Mesh& Builtin(MeshShape shape);

  /// Boxes of any size: half extents along x, y and z, centred on the origin.
  static Mesh Box(Vec3 halfExtents);
  /// A UV sphere with `segments` around and `rings` from pole to pole.
  static Mesh Sphere(float radius, int segments, int rings);
  /// A cylinder along y, capped at both ends.
  static Mesh Cylinder(float radius, float height, int segments);
  /// A cylinder with hemispheres at both ends along y; `height` includes the caps.
  static Mesh Capsule(float radius, float height, int segments, int capRings);
  /// A flat grid of `size` on the xz plane facing +y, in `cells` by `cells` squares.
  static Mesh Plane(float size, int cells);
  /// A `size` x `size` square on the xy plane facing -z.
  static Mesh Quad(float size);

  const std::vector<MeshVertex>& Vertices() const { return vertices_; }
  std::size_t TriangleCount() const { return vertices_.size() / 3; }
  /// Half the extent of the axis-aligned bounds around the origin (for sorting and culling).
  float BoundingRadius() const { return boundingRadius_; }

 private:
  /// Appends one face; the normal is computed from the corners, so callers only get the winding right.
  void AddTriangle(Vec3 a, Vec3 b, Vec3 c);
  /// Appends a quad a-b-c-d (in winding order) as two triangles; degenerate halves are dropped.
  void AddQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d);
  void Finish();

  std::vector<MeshVertex> vertices_;
  float boundingRadius_ = 0;
};

}  // namespace engine
