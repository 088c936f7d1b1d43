// Cutting a renderer's shape into boxes by halving the largest piece along its longest side, and launching
// the boxes as short-lived dynamic bodies. The fragments take the original's material and nothing else.
#include "engine/fracture/mesh_fracture.h"

#include <algorithm>
#include <bit>

#include "engine/core/world.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/loader.h"
#include "engine/scene/registry.h"
#include "engine/scene/scene_list.h"

namespace engine {

namespace {

// Pieces thinner than this are not cut further along that side: a plane's fragments stay slabs.
constexpr float kThinnest = 0.02f;
// Where the next Debris layer is missing from the layer names: default rays skip this one.
constexpr int kIgnoreRaycastLayer = 2;

// The half extents of a built-in shape in its own space (mesh.h gives the sizes).
Vec3 HalfExtents(MeshShape shape) {
  switch (shape) {
    case MeshShape::box:
    case MeshShape::sphere:
      return {0.5f, 0.5f, 0.5f};
    case MeshShape::capsule:
    case MeshShape::cylinder:
      return {0.5f, 1.0f, 0.5f};
    case MeshShape::plane:
      return {5.0f, kThinnest / 2, 5.0f};
    case MeshShape::quad:
      return {0.5f, 0.5f, kThinnest / 2};
  }
  return {0.5f, 0.5f, 0.5f};
}

float Volume(Vec3 size) {
  return std::max(size.x, kThinnest) * std::max(size.y, kThinnest) * std::max(size.z, kThinnest);
}

}  // namespace

void MeshFracture::Declare(TypeBuilder<MeshFracture>& t) {
  t.RS_FIELD(fragmentCount)
      .Min(0)
      .RS_FIELD(maxFragments)
      .Positive()
      .RS_FIELD(fragmentLifetime)
      .Positive()
      .RS_FIELD(burstSpeed)
      .Min(0)
      .RS_FIELD(spin)
      .Min(0)
      .RS_FIELD(density)
      .Positive()
      .RS_FIELD(debrisLayer)
      .Check([](const MeshFracture& f, Validation& v) {
        if (std::popcount(f.debrisLayer.bits) > 1) {
          v.Error(f, "debrisLayer", "names more than one layer: the fragments go on one");
        }
      })
      .Computed("broken", "int", [](const MeshFracture& f) {
        return static_cast<int>(std::count_if(f.broken_.begin(), f.broken_.end(),
                                              [](const Ref<GameObject>& o) { return o.Get() != nullptr; }));
      });
}

void MeshFracture::Awake() {
  instance_ = this;
  if (debrisLayer.bits != 0) {
    layer_ = std::countr_zero(debrisLayer.bits);
  } else {
    const int named = world().Loader().layers().IndexOf("Debris");
    layer_ = named >= 0 ? named : kIgnoreRaycastLayer;
  }
}

bool MeshFracture::Broken(const GameObject& object) const {
  for (const Ref<GameObject>& b : broken_) {
    const GameObject* o = b.Get();
    if (o && object.transform().IsChildOf(&o->transform())) return true;
  }
  return false;
}

void MeshFracture::Cut(Vec3 size, int count, Random& random, std::vector<Piece>& out) {
  const std::size_t first = out.size();
  out.push_back({Vec3{0, 0, 0}, size});
  while (static_cast<int>(out.size() - first) < count) {
    // The largest piece is halved (near the middle) across its longest side.
    std::size_t pick = first;
    for (std::size_t i = first + 1; i < out.size(); ++i) {
      if (Volume(out[i].size) > Volume(out[pick].size)) pick = i;
    }
    Piece p = out[pick];
    int axis = 0;
    for (int a = 1; a < 3; ++a) {
      if (p.size[a] > p.size[axis]) axis = a;
    }
    if (p.size[axis] <= kThinnest) axis = 0;  // a speck: cut anyway, the count is the caller's
    const float f = random.Range(0.35f, 0.65f);
    Piece a = p;
    Piece b = p;
    a.size[axis] = p.size[axis] * f;
    b.size[axis] = p.size[axis] - a.size[axis];
    a.center[axis] = p.center[axis] - p.size[axis] / 2 + a.size[axis] / 2;
    b.center[axis] = p.center[axis] + p.size[axis] / 2 - b.size[axis] / 2;
    out[pick] = a;
    out.push_back(b);
  }
}

int MeshFracture::Break(GameObject& object, Vec3 hitPoint) {
  std::erase_if(broken_, [](const Ref<GameObject>& o) { return o.Get() == nullptr; });
  if (Broken(object) || !object.Alive()) return 0;
  broken_.emplace_back(&object);

  // What is drawn now is what breaks; each renderer's share of the count goes by its volume.
  std::vector<MeshRenderer*> renderers;
  object.GetComponentsInChildren(renderers);
  std::erase_if(renderers, [](const MeshRenderer* r) { return !r->Enabled(); });
  std::vector<Vec3> sizes;
  sizes.reserve(renderers.size());
  for (const MeshRenderer* r : renderers)
    sizes.push_back(2.0f * HalfExtents(r->mesh) * glm::abs(r->transform().LossyScale()));
  const int total = renderers.empty() ? 0 : std::clamp(fragmentCount, 1, maxFragments);
  std::vector<int> shares(renderers.size(), 0);
  for (int n = 0; n < total; ++n) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < renderers.size(); ++i) {
      if (Volume(sizes[i]) / static_cast<float>(shares[i] + 1) >
          Volume(sizes[best]) / static_cast<float>(shares[best] + 1)) {
        best = i;
      }
    }
    ++shares[best];
  }

  Random& random = world().random();
  std::vector<Piece> pieces;
  int made = 0;
  for (std::size_t i = 0; i < renderers.size(); ++i) {
    if (shares[i] == 0) continue;
    const MeshRenderer& source = *renderers[i];
    const Vec3 origin = source.transform().Position();
    const Quat rotation = source.transform().Rotation();
    pieces.clear();
    Cut(sizes[i], shares[i], random, pieces);
    for (const Piece& p : pieces) {
      const Vec3 position = origin + rotation * p.center;
      GameObject& fragment = world().CreateObject("Fragment");
      fragment.SetLayer(layer_);
      fragment.transform().SetPositionAndRotation(position, rotation);
      fragment.transform().SetLocalScale(glm::max(p.size, Vec3(kThinnest)));
      auto& look = fragment.AddComponent<MeshRenderer>();
      look.mesh = MeshShape::box;
      look.SetMaterial(source.SharedMaterial());
      look.SetPropertyBlock(source.PropertyBlock());
      fragment.AddComponent<BoxCollider>();
      auto& body = fragment.AddComponent<Rigidbody>();
      body.SetMass(std::max(0.05f, Volume(p.size) * density));
      Vec3 away = Normalize(position - hitPoint);
      if (away == kZero) away = random.OnUnitSphere();
      const Vec3 jitter = random.InsideUnitSphere() * 0.3f;
      body.SetVelocity(Normalize(away + jitter) * burstSpeed * random.Range(0.7f, 1.3f));
      body.SetAngularVelocity(random.InsideUnitSphere() * spin);
      world().Destroy(&fragment, fragmentLifetime);
      ++made;
    }
  }

  // The original leaves the picture and the simulation now; its objects go at the end of the frame.
  std::vector<ObjectRenderer*> looks;
  object.GetComponentsInChildren(looks, true);
  for (ObjectRenderer* r : looks) r->SetEnabled(false);
  std::vector<Collider*> colliders;
  object.GetComponentsInChildren(colliders, true);
  for (Collider* c : colliders) c->SetEnabled(false);
  std::vector<Rigidbody*> bodies;
  object.GetComponentsInChildren(bodies, true);
  for (Rigidbody* b : bodies) b->SetEnabled(false);
  world().Destroy(&object);
  return made;
}

}  // namespace engine
