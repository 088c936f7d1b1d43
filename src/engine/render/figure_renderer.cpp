// Turns a bone hierarchy into capsule instances each frame, from the bones' world positions.
// The unit meshes come from mesh.cpp; batching is the draw list's.
#include "engine/render/figure_renderer.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/render/draw_list.h"
#include "engine/render/figure_bone.h"
#include "engine/render/mesh.h"

namespace engine {

namespace {

struct Emitter {
  DrawList& out;
  const Material* material;
  SurfaceValues surface;
  const Mesh& sphere = Mesh::Builtin(MeshShape::sphere);
  const Mesh& cylinder = Mesh::Builtin(MeshShape::cylinder);

  void Sphere(Vec3 at, float r) const {
    // The unit sphere has diameter 1.
    out.Add(sphere, material, surface, glm::scale(glm::translate(Mat4(1), at), Vec3(2 * r)));
  }
  void Cylinder(Vec3 a, Vec3 b, float r) const {
    const Vec3 along = b - a;
    const float length = Length(along);
    if (length < 1e-5f) return;
    // The unit cylinder is 2 high along y with radius 0.5.
    Mat4 m = glm::translate(Mat4(1), (a + b) * 0.5f) * glm::mat4_cast(FromToRotation(kUp, along));
    out.Add(cylinder, material, surface, glm::scale(m, Vec3(2 * r, length / 2, 2 * r)));
  }
};

bool IsBone(const GameObject& o) { return o.ActiveInHierarchy() && !o.GetComponent<ObjectRenderer>(); }

}  // namespace

void FigureRenderer::Declare(TypeBuilder<FigureRenderer>& t) {
  t.RS_FIELD(rootBone).RS_FIELD(radius).Positive();
}

float FigureRenderer::RadiusOf(const Transform& bone) const {
  if (const auto* b = bone.gameObject().GetComponent<FigureBone>(); b && b->Enabled()) return b->radius;
  return radius;
}

void FigureRenderer::Submit(DrawList& out) const {
  const Emitter emit{out, material.material.get(), Surface()};
  // A sphere on every bone and a cylinder of the same radius to each child bone: the capsules share
  // their end spheres at the joints instead of drawing two there.
  auto visit = [&](auto& self, const Transform& bone) -> void {
    const float r = RadiusOf(bone);
    emit.Sphere(bone.Position(), r);
    for (const Transform* child : bone.Children()) {
      if (!IsBone(child->gameObject())) continue;
      emit.Cylinder(bone.Position(), child->Position(), r);
      self(self, *child);
    }
  };
  const Transform* root = rootBone ? rootBone.Get() : &transform();
  if (root->gameObject().ActiveInHierarchy()) visit(visit, *root);
}

}  // namespace engine
