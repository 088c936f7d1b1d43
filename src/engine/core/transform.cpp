// World placement from the parent chain, cached until a transform or an ancestor changes.
// Root bookkeeping (which objects are scene roots) belongs to the world.
#include "engine/core/transform.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/world.h"

namespace engine {

const std::shared_ptr<LifeToken>& Transform::Life() const { return object_->Life(); }

void Transform::MarkDirty() {
  if (dirty_) return;  // descendants of a dirty transform are dirty already
  dirty_ = true;
  for (Transform* c : children_) c->MarkDirty();
}

void Transform::Refresh() const {
  if (!dirty_) return;
  const Mat4 local = glm::translate(Mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                     glm::scale(Mat4(1), localScale_);
  if (parent_) {
    world_ = parent_->LocalToWorld() * local;
    worldRotation_ = glm::normalize(parent_->Rotation() * localRotation_);
  } else {
    world_ = local;
    worldRotation_ = localRotation_;
  }
  dirty_ = false;
}

const Mat4& Transform::LocalToWorld() const {
  Refresh();
  return world_;
}

Mat4 Transform::WorldToLocal() const { return glm::inverse(LocalToWorld()); }

Vec3 Transform::TransformPoint(Vec3 p) const { return Vec3(LocalToWorld() * Vec4(p, 1)); }

Vec3 Transform::InverseTransformPoint(Vec3 p) const { return Vec3(WorldToLocal() * Vec4(p, 1)); }

void Transform::SetLocalPosition(Vec3 p) {
  localPosition_ = p;
  dirty_ = false;
  MarkDirty();
}

void Transform::SetLocalRotation(Quat q) {
  localRotation_ = q;
  dirty_ = false;
  MarkDirty();
}

void Transform::SetLocalScale(Vec3 s) {
  localScale_ = s;
  dirty_ = false;
  MarkDirty();
}

Vec3 Transform::Position() const {
  Refresh();
  return Vec3(world_[3]);
}

Quat Transform::Rotation() const {
  Refresh();
  return worldRotation_;
}

Vec3 Transform::LossyScale() const { return parent_ ? parent_->LossyScale() * localScale_ : localScale_; }

void Transform::SetPosition(Vec3 p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }

void Transform::SetRotation(Quat q) {
  SetLocalRotation(parent_ ? glm::normalize(glm::inverse(parent_->Rotation()) * q) : q);
}

void Transform::SetPositionAndRotation(Vec3 p, Quat q) {
  SetPosition(p);
  SetRotation(q);
}

void Transform::SetForward(Vec3 direction) { SetRotation(LookRotation(direction, kUp, Rotation())); }

void Transform::LookAt(Vec3 point, Vec3 up) { SetRotation(LookRotation(point - Position(), up, Rotation())); }

int Transform::SiblingIndex() const {
  if (parent_) {
    const auto& list = parent_->children_;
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
      if (c->gameObject().Name() == part) {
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
  if (!parent_) return "/" + object_->Name();
  return parent_->Path() + "/" + object_->Name();
}

void Transform::Attach(Transform* parent, int index) {
  parent_ = parent;
  if (!parent) return;
  if (index < 0 || index > static_cast<int>(parent->children_.size())) {
    parent->children_.push_back(this);
  } else {
    parent->children_.insert(parent->children_.begin() + index, this);
  }
}

void Transform::Detach() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  parent_ = nullptr;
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
  dirty_ = false;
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
