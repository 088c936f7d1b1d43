// Breaking a scene object into flying box fragments: the scene-wide fracture object, its settings and the
// fragments' life. Which objects break and when is the caller's; the fragments are plain engine objects.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/ref.h"
#include "engine/math/math.h"
#include "engine/scene/declare.h"
#include "engine/scene/field_traits.h"

namespace engine {

/// The scene's one fracture object. Callers set `fragmentCount` just before each Break; the object broken is
/// replaced by that many boxes cut from its renderers' shapes, and the caller never removes it itself.
class MeshFracture : public Component {
 public:
  static void Declare(TypeBuilder<MeshFracture>& t);

  /// The scene's fracture object, or null.
  static MeshFracture* Instance() { return instance_.Get(); }
  /// When created: becomes the instance and settles the debris layer.
  void Awake() override;

  /// Replaces `object` by fragmentCount box fragments (at least 1, at most maxFragments) flying apart from
  /// `hitPoint`, hides it at once and removes it at the end of the frame. Returns the number of fragments
  /// made: 0 when the object (or an ancestor) was broken before, or when nothing on it is drawn (it is still
  /// taken away).
  int Break(GameObject& object, Vec3 hitPoint);
  /// True once `object` or an ancestor has been broken (until it is removed).
  bool Broken(const GameObject& object) const;
  /// The layer the fragments are put on.
  int DebrisLayer() const { return layer_; }

  // Scene data.
  int fragmentCount = 10;      ///< the target of the next Break; set by the caller
  int maxFragments = 40;       ///< the cap of every break, whatever the caller asks
  float fragmentLifetime = 3;  ///< seconds of game time before a fragment is removed
  float burstSpeed = 6;        ///< units per second away from the hit point
  float spin = 10;             ///< largest angular speed, radians per second
  float density = 40;          ///< mass per cubic unit of fragment
  LayerMask debrisLayer;       ///< one layer; empty means the layer named "Debris"

 private:
  struct Piece {
    Vec3 center;  // in the renderer's rotated frame, world units, from the renderer's position
    Vec3 size;
  };
  static void Cut(Vec3 size, int count, Random& random, std::vector<Piece>& out);

  static inline Ref<MeshFracture> instance_;
  std::vector<Ref<GameObject>> broken_;
  int layer_ = 0;
};

}  // namespace engine
