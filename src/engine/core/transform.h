// A scene object's placement: parent, ordered children, local position/rotation/scale, and the world values
// derived from them, each cached until it goes stale. The owning GameObject carries the rest; the world
// keeps the list of roots.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ref.h"
#include "engine/math/math.h"

namespace engine {

class GameObject;

/// Position, rotation and scale in a parent's space; world values are derived on demand and cached.
class Transform {
 public:
  explicit Transform(GameObject* owner) : object_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return *object_; }
  /// The owner's liveness, shared with every Ref to this transform.
  const std::shared_ptr<LifeToken>& Life() const;

  Transform* Parent() const { return parent_; }
  /// Moves under `parent` (null: to the scene root), keeping either the world placement or the local values.
  void SetParent(Transform* parent, bool keepWorld = true);
  const std::vector<Transform*>& Children() const {
    if (goneChildren_) DropGoneChildren();
    return children_;
  }
  std::size_t ChildCount() const { return children_.size() - goneChildren_; }
  Transform* Child(std::size_t i) const { return Children()[i]; }
  /// Index among the parent's children (or among the scene's roots).
  int SiblingIndex() const;
  /// True when this is `other` or lies below it.
  bool IsChildOf(const Transform* other) const;
  /// The descendant at a relative path such as "Body/Head", or null.
  Transform* Find(std::string_view relativePath) const;
  /// The absolute path from the scene root, such as "/Path/P1".
  std::string Path() const;
  /// Appends Path() to `out`, for writers that keep their own buffer.
  void AppendPath(std::string& out) const;

  Vec3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 p);
  Quat LocalRotation() const { return localRotation_; }
  void SetLocalRotation(Quat q);
  Vec3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vec3 s);
  /// Local rotation as Euler degrees (z, then x, then y), each in [0, 360).
  Vec3 LocalEulerAngles() const { return ToEuler(localRotation_); }
  void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(Euler(degrees)); }

  Vec3 Position() const;
  void SetPosition(Vec3 p) {
    if (parent_ || !children_.empty()) {
      SetPositionSlow(p);
      return;
    }
    // A root without children, as most moving things are: nothing else to mark.
    localPosition_ = p;
    localDirty_ = true;
    matrixDirty_ = true;
  }
  Quat Rotation() const;
  void SetRotation(Quat q) {
    if (parent_ || !children_.empty()) {
      SetRotationSlow(q);
      return;
    }
    localRotation_ = q;
    localDirty_ = true;
    rotationDirty_ = true;
    matrixDirty_ = true;
  }
  void SetPositionAndRotation(Vec3 p, Quat q);
  /// The same placement as SetPositionAndRotation, with one marking pass over the subtree on a root.
  void SetPlacement(Vec3 p, Quat q) {
    if (parent_ || !children_.empty()) {  // gaps left by a removal only send it the longer way
      SetPlacementSlow(p, q);
      return;
    }
    // A root without children, as most moving things are: nothing else to mark.
    localPosition_ = p;
    localRotation_ = q;
    localDirty_ = true;
    rotationDirty_ = true;
    matrixDirty_ = true;
  }
  Vec3 EulerAngles() const { return ToEuler(Rotation()); }
  void SetEulerAngles(Vec3 degrees) { SetRotation(Euler(degrees)); }
  /// World scale, ignoring the skew that rotated non-uniform parents would add.
  Vec3 LossyScale() const;

  Vec3 Forward() const { return Rotation() * kForward; }
  Vec3 Up() const { return Rotation() * kUp; }
  Vec3 Right() const { return Rotation() * kRight; }
  /// Turns the forward axis along `direction`, up as close to world up as possible.
  void SetForward(Vec3 direction);
  /// Turns to look at a world point.
  void LookAt(Vec3 point, Vec3 up = kUp);

  const Mat4& LocalToWorld() const;
  Mat4 WorldToLocal() const;
  Vec3 TransformPoint(Vec3 p) const;
  Vec3 InverseTransformPoint(Vec3 p) const;
  Vec3 TransformDirection(Vec3 d) const { return Rotation() * d; }
  Vec3 InverseTransformDirection(Vec3 d) const { return glm::inverse(Rotation()) * d; }

 private:
  friend class GameObject;
  friend class World;
  friend struct LoaderAccess;

  /// After a move in the hierarchy: every world value of this transform and its subtree is stale, whatever
  /// the flags said before (a clean transform may have just been hung under a stale parent).
  void MarkDirty();
  /// The world matrix of this transform and its subtree is stale (a position or scale changed).
  void MarkMatrixDirty();
  /// World rotations and matrices of this transform and its subtree are stale (a rotation changed).
  void MarkRotationDirty();
  void SetPositionSlow(Vec3 p);
  void SetRotationSlow(Quat q);
  void SetPlacementSlow(Vec3 p, Quat q);
  const Mat4& LocalMatrix() const;
  void Attach(Transform* parent, int index = -1);
  void Detach();
  /// Leaves the parent for a removal: this reads as detached at once, while the parent's list keeps a gap
  /// until it is next read or the removal batch ends (DropGoneChildren), so that a batch taking many
  /// children of one parent compacts its list once. Returns the parent when it gained its first gap.
  Transform* DetachForRemoval();
  /// Closes the gaps removals left in the list of children, keeping the others in order.
  void DropGoneChildren() const;

  // What placing a root every frame touches comes first, together: the parent, the local values, the
  // flags and the children list fill about one cache line; the caches of matrices follow.
  Transform* parent_ = nullptr;
  Vec3 localPosition_{0, 0, 0};
  // Each cache has its own flag, so reading one value never computes another. A flag set on a transform
  // is set on its whole subtree too (so marking can stop at a stale transform), and reading a child's
  // value reads its parent's first. A root's world position and rotation are its local ones; its world
  // matrix is its local matrix.
  mutable bool localDirty_ = true;
  mutable bool matrixDirty_ = true;
  mutable bool rotationDirty_ = true;
  Quat localRotation_ = glm::identity<Quat>();
  // Gaps are children that left for a removal (their parent is no longer this) and are still listed; they
  // are closed before any read of the list, so the list is mutable to const readers. Their count sits
  // outside the first cache line: only removals and reads of the list touch it.
  mutable std::vector<Transform*> children_;
  GameObject* object_;
  Vec3 localScale_{1, 1, 1};
  mutable uint32_t goneChildren_ = 0;
  mutable Mat4 local_{1};
  mutable Mat4 world_{1};
  mutable Quat worldRotation_ = glm::identity<Quat>();
};

}  // namespace engine
