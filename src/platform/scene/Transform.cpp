/*
 * Converts between local and world placement by walking the parent chain, and keeps the parent and
 * child links consistent. World values are worked out on each call, not stored, so a change to a
 * parent shows in its descendants at once. World setters convert into the parent's space and hand
 * over to the local setters, which advance the change stamp. Reparenting captures the world
 * placement first, relinks, then restores it and passes on any change of active state.
 */
#include "platform/scene/Transform.h"

#include <algorithm>

#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"

namespace engine {

// Holds the owning object rather than the transform, so get() gives nullptr once the object
// reference does.
Ref<Transform>::Ref(Transform* raw) : object_(raw ? raw->gameObject() : nullptr) {}

Transform* Ref<Transform>::get() const {
  GameObject* object = object_.get();
  return object ? &object->transform() : nullptr;
}

Vector3 Transform::TransformPoint(Vector3 v) const {
  // Scale, then rotation, then translation; InverseTransformPoint undoes these in reverse order.
  const Vector3 p = localPosition_ + localRotation_ * Vector3::Scale(localScale_, v);
  return parent_ ? parent_->TransformPoint(p) : p;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  const Vector3 inParent = parent_ ? parent_->InverseTransformPoint(world) : world;
  const Vector3 r = localRotation_.Inverse() * (inParent - localPosition_);
  // An axis scaled to 0 has no inverse, so its local coordinate becomes 0 instead of infinity or
  // NaN.
  auto safeDiv = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
  return {safeDiv(r.x, localScale_.x), safeDiv(r.y, localScale_.y), safeDiv(r.z, localScale_.z)};
}

Vector3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

void Transform::SetPosition(Vector3 world) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

Quaternion Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

void Transform::SetRotation(Quaternion world) {
  SetLocalRotation(parent_ ? parent_->rotation().Inverse() * world : world);
}

Vector3 Transform::lossyScale() const {
  // Multiplies per axis and ignores rotation, so it is only approximate when a rotated child sits
  // under an unevenly scaled parent.
  return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::DetachFromParent() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
  Touch();
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // IsChildOf also matches the transform itself, so this rejects self-parenting too; a cycle would
  // make every walk up the parents endless.
  if (parent && parent->IsChildOf(this)) {
    Log::Error("[Transform] cannot parent '" + owner_->name() + "' under its own descendant '" +
               parent->gameObject()->name() + "'");
    return;
  }
  // These must be read before detaching, because each depends on the old parent chain.
  const bool wasActive = owner_->activeInHierarchy();
  const Vector3 pos = position();
  const Quaternion rot = rotation();
  const Vector3 scale = lossyScale();
  DetachFromParent();
  if (parent) {
    parent_ = parent;
    parent->children_.push_back(this);
    Touch();
  }
  if (worldPositionStays) {
    SetPosition(pos);
    SetRotation(rot);
    const Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::One();
    // World scale 6 under a parent scale of 2 gives local 3; under a parent scale of 0 the world
    // value is kept as the local one.
    auto safeDiv = [](float a, float b) { return b == 0 ? a : a / b; };
    SetLocalScale({safeDiv(scale.x, ps.x), safeDiv(scale.y, ps.y), safeDiv(scale.z, ps.z)});
  }
  hasChanged = true;
  const bool nowActive = owner_->activeInHierarchy();
  if (wasActive != nowActive) owner_->PropagateActivation(nowActive);
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : current->children_)
      if (c->owner_->name() == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    current = next;
    // A trailing slash leaves an empty rest, so "a/" finds the same child as "a".
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(current);
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  const auto& s = parent_->children_;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& s = parent_->children_;
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  // The range is that of the list without this child: moving A to 2 in [A, B, C] gives [B, C, A],
  // and SetAsLastSibling's 3 is clamped to 2.
  index = std::clamp(index, 0, static_cast<int>(s.size()));
  s.insert(s.begin() + index, this);
}

void Transform::SetAsLastSibling() {
  if (parent_) SetSiblingIndex(parent_->childCount());
}

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

std::string Transform::Path() const {
  std::string path = owner_->name();
  for (const Transform* t = parent_; t; t = t->parent_) path = t->owner_->name() + "/" + path;
  return path;
}

}  // namespace engine
