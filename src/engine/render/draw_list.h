// One frame's scene geometry as instanced batches (opaque instances grouped by mesh and material, blended
// ones sorted back to front) and camera-facing ribbons among the blended ones. Filled by the renderers'
// Submit; the GL renderer only uploads and draws it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/math.h"
#include "engine/render/object_renderer.h"

namespace engine {

class Mesh;
class Material;
class World;

/// Per-instance data as the shader reads it: placement and resolved surface values.
struct DrawInstance {
  Mat4 model{1};
  /// The inverse transpose of the model's 3x3 part, as three padded columns: worked out once per object here
  /// rather than once per vertex on the GPU.
  Vec4 normal[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  Vec4 color{1};
  Vec4 specular{0.5f, 0.5f, 0.5f, 16};  ///< rgb, and the shininess in w
  Vec4 emission{0};
};

/// One corner of a ribbon's triangles as the ribbon shader reads it: a world position and an unlit colour.
struct RibbonVertex {
  Vec3 position{0, 0, 0};
  Vec4 color{1};
};

/// What decides whether two instances can share one draw: the same mesh, the same shared material, and
/// the same pass. Per-renderer overrides travel with each instance, so they never split a batch. Ribbons
/// carry their colours in their vertices, so every ribbon has the same key (no mesh, no material).
struct BatchKey {
  const Mesh* mesh = nullptr;
  const Material* material = nullptr;
  bool transparent = false;
  bool ribbon = false;
  friend bool operator==(const BatchKey&, const BatchKey&) = default;
};

/// A run of instances, or of ribbon triangles, drawn with one call.
struct Batch {
  BatchKey key;
  uint32_t first = 0;  ///< index into Instances(), or into RibbonVertices() for a ribbon batch
  uint32_t count = 0;  ///< instances, or ribbon vertices (three per triangle)
};

/// The frame's instances, collected then arranged into batches.
class DrawList {
 public:
  /// The key an instance of `mesh` with `material` and `surface` gets.
  static BatchKey KeyFor(const Mesh& mesh, const Material* material, const SurfaceValues& surface);

  /// Forgets the last frame, keeping the storage.
  void Clear();
  /// Adds one instance of `mesh` placed by `model`; `blended` puts it in the blended pass even when opaque
  /// (a particle that fades keeps one pass, and so one batch, for its whole life).
  void Add(const Mesh& mesh, const Material* material, const SurfaceValues& surface, const Mat4& model,
           bool blended = false);
  /// Starts a ribbon: the points added until EndRibbon, in order, make one strip turned to face the camera.
  void BeginRibbon();
  /// Adds the next point of the open ribbon: its centre, full width and colour there.
  void AddRibbonPoint(Vec3 position, float width, Color color);
  /// Closes the open ribbon; one of fewer than two points is dropped. Ribbons are always blended.
  void EndRibbon();
  /// Collects every active, enabled renderer of the world (RenderLists), in hierarchy order, then arranges
  /// the batches for a camera at `eye` looking along `forward`.
  void Collect(World& world, Vec3 eye, Vec3 forward);
  /// Arranges what was added: opaque batches in order of their first instance, then blended instances and
  /// ribbons farthest first (a ribbon by the mean of its points), with neighbours of one key merged, so that
  /// ribbons with nothing blended between them cost one draw. Ribbons become triangles facing `eye` here.
  void Arrange(Vec3 eye, Vec3 forward);

  /// Opaque batches first, then the blended ones; valid after Arrange.
  const std::vector<Batch>& Batches() const { return batches_; }
  /// Every instance, batch by batch; valid after Arrange.
  const std::vector<DrawInstance>& Instances() const { return arranged_; }
  /// Every ribbon's triangles, ribbon batch by ribbon batch; valid after Arrange.
  const std::vector<RibbonVertex>& RibbonVertices() const { return ribbonVertices_; }
  /// How many instances and ribbons were added.
  std::size_t Size() const { return items_.size(); }

 private:
  struct Item {
    BatchKey key;
    DrawInstance instance;  // a ribbon's: only the translation, at the mean of its points
    float depth = 0;
    uint32_t ribbonFirst = 0;  // a ribbon's points in ribbonPoints_
    uint32_t ribbonCount = 0;
  };
  struct RibbonPoint {
    Vec3 position;
    float width;
    Vec4 color;
  };

  void AppendRibbon(const Item& item, Vec3 eye);

  std::vector<Item> items_;
  std::vector<RibbonPoint> ribbonPoints_;
  std::vector<RibbonVertex> ribbonVertices_;
  std::size_t ribbonStart_ = 0;  // where the open ribbon's points begin
  std::vector<uint32_t> order_;
  std::vector<Batch> batches_;
  std::vector<DrawInstance> arranged_;
};

}  // namespace engine
