// World placement from the parent chain, cached until a transform or an ancestor changes.
// Root bookkeeping (which objects are scene roots) belongs to the world.
#include "engine/core/transform.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace engine {

const std::shared_ptr<LifeToken>& Transform::Life() const { return object_->Life(); }

void Transform::MarkDirty() {
  matrixDirty_ = true;
  rotationDirty_ = true;
  for (Transform* c : children_) c->MarkRotationDirty();
}

void Transform::MarkMatrixDirty() {
  if (matrixDirty_) return;  // its subtree is stale already
  matrixDirty_ = true;
  for (Transform* c : children_) c->MarkMatrixDirty();
}

void Transform::MarkRotationDirty() {
  if (rotationDirty_ && matrixDirty_) return;  // its subtree is stale already
  rotationDirty_ = true;
  matrixDirty_ = true;
  for (Transform* c : children_) c->MarkRotationDirty();
}

const Mat4& Transform::LocalMatrix() const {
  if (localDirty_) {
    local_ = glm::translate(Mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
             glm::scale(Mat4(1), localScale_);
    localDirty_ = false;
  }
  return local_;
}

const Mat4& Transform::LocalToWorld() const {
  // Cleared on a root as well, or a root whose matrix nobody read would stop marking its children.
  if (!parent_) {
    matrixDirty_ = false;
    return LocalMatrix();
  }
  if (matrixDirty_) {
    world_ = parent_->LocalToWorld() * LocalMatrix();
    matrixDirty_ = false;
  }
  return world_;
}

Mat4 Transform::WorldToLocal() const { return glm::inverse(LocalToWorld()); }

Vec3 Transform::TransformPoint(Vec3 p) const { return Vec3(LocalToWorld() * Vec4(p, 1)); }

Vec3 Transform::InverseTransformPoint(Vec3 p) const { return Vec3(WorldToLocal() * Vec4(p, 1)); }

void Transform::SetLocalPosition(Vec3 p) {
  localPosition_ = p;
  localDirty_ = true;
  MarkMatrixDirty();
}

void Transform::SetLocalRotation(Quat q) {
  localRotation_ = q;
  localDirty_ = true;
  MarkRotationDirty();
}

void Transform::SetLocalScale(Vec3 s) {
  localScale_ = s;
  localDirty_ = true;
  MarkMatrixDirty();
}

Vec3 Transform::Position() const {
  if (!parent_) return localPosition_;
  return Vec3(LocalToWorld()[3]);
}

Quat Transform::Rotation() const {
  // Cleared on a root as well, for the same reason as the matrix's flag.
  if (!parent_) {
    rotationDirty_ = false;
    return localRotation_;
  }
  if (rotationDirty_) {
    worldRotation_ = glm::normalize(parent_->Rotation() * localRotation_);
    rotationDirty_ = false;
  }
  return worldRotation_;
}

Vec3 Transform::LossyScale() const { return parent_ ? parent_->LossyScale() * localScale_ : localScale_; }

void Transform::SetPositionSlow(Vec3 p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }

void Transform::SetRotationSlow(Quat q) {
  SetLocalRotation(parent_ ? glm::normalize(glm::inverse(parent_->Rotation()) * q) : q);
}

void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
  SetPosition(p);
  SetRotation(q);
}

void Transform::SetPlacementSlow(Vec3 p, Quat q) {
  if (parent_) {
    SetPositionAndRotation(p, q);
    return;
  }
  // A rotation change marks everything a position change would, so one pass does for both.
  localPosition_ = p;
  localRotation_ = q;
  localDirty_ = true;
  MarkRotationDirty();
}

void Transform::SetForward(Vec3 direction) { SetRotation(LookRotationUp(direction, Rotation())); }

void Transform::LookAt(Vec3 point, Vec3 up) { SetRotation(LookRotation(point - Position(), up, Rotation())); }

int Transform::SiblingIndex() const {
  if (parent_) {
    const auto& list = parent_->Children();
    return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
  }
  const auto& roots = object_->world().Roots();
  return static_cast<int>(std::find(roots.begin(), roots.end(), object_) - roots.begin());
}

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_) {
    if (t == other) return true;
  }
  return false;
}

Transform* Transform::Find(std::string_view relativePath) const {
  const Transform* cur = this;
  while (!relativePath.empty()) {
    const std::size_t slash = relativePath.find('/');
    const std::string_view part = relativePath.substr(0, slash);
    relativePath = slash == std::string_view::npos ? std::string_view{} : relativePath.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      cur = cur->parent_;
      if (!cur) return nullptr;
      continue;
    }
    const Transform* next = nullptr;
    for (const Transform* c : cur->children_) {
      if (c->parent_ == cur && c->gameObject().Name() == part) {
        next = c;
        break;
      }
    }
    if (!next) return nullptr;
    cur = next;
  }
  return const_cast<Transform*>(cur);
}

std::string Transform::Path() const {
  std::string out;
  AppendPath(out);
  return out;
}

void Transform::AppendPath(std::string& out) const {
  if (parent_) parent_->AppendPath(out);
  out += '/';
  out += object_->Name();
}

void Transform::Attach(Transform* parent, int index) {
  parent_ = parent;
  if (!parent) return;
  // Appending after gaps keeps the order; an index counts the children that are still there.
  if (index < 0 || index >= static_cast<int>(parent->ChildCount())) {
    parent->children_.push_back(this);
  } else {
    parent->DropGoneChildren();
    parent->children_.insert(parent->children_.begin() + index, this);
  }
}

void Transform::Detach() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  parent_ = nullptr;
}

Transform* Transform::DetachForRemoval() {
  Transform* parent = parent_;
  if (!parent) return nullptr;
  parent_ = nullptr;
  return parent->goneChildren_++ == 0 ? parent : nullptr;
}

void Transform::DropGoneChildren() const {
  if (!goneChildren_) return;
  std::erase_if(children_, [this](const Transform* c) { return c->parent_ != this; });
  goneChildren_ = 0;
}

void Transform::SetParent(Transform* parent, bool keepWorld) {
  if (parent == parent_) return;
  RS_ASSERT(!parent || !parent->IsChildOf(this), "a transform cannot become its own descendant");
  const Vec3 worldPos = Position();
  const Quat worldRot = Rotation();
  const Vec3 worldScale = LossyScale();
  World& world = object_->world();
  const bool wasRoot = parent_ == nullptr;
  // Lists kept in hierarchy order take the subtree's components out before the move and file them again at
  // their new place, so that they never hold a member out of order.
  if (object_->registered_) object_->Relist(false);
  Detach();
  if (wasRoot && object_->registered_) world.RemoveRoot(object_);
  Attach(parent);
  if (!parent && object_->registered_) world.AddRoot(object_);
  if (object_->registered_) object_->Relist(true);
  MarkDirty();
  if (keepWorld) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    const Vec3 parentScale = parent ? parent->LossyScale() : Vec3(1);
    SetLocalScale(worldScale / glm::max(glm::abs(parentScale), Vec3(1e-12f)) * glm::sign(parentScale));
  }
  object_->RefreshActive();
}

}  // namespace engine
