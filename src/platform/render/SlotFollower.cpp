/*
 * Keeps an object attached to one slot of a skeleton, both in place and in draw order. Register
 * adds the follower to the skeleton's renderer and marks the renderers below it, so the normal
 * pass skips them; OnDisable undoes both. LateUpdate retries a registration that has not
 * succeeded, records the home placement once, and then moves the object by however far the bone
 * has travelled from its setup pose.
 */
#include "platform/render/SlotFollower.h"

#include <cmath>
#include <cstring>

#include "platform/log/Log.h"
#include "platform/render/SkeletonRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/skeleton/Skeleton.h"
#include "platform/skeleton/SkeletonComponent.h"

namespace engine {

namespace {

Affine2D Inverse(const Affine2D& m) {
  const float det = m.determinant();
  // A matrix that is nearly singular yields a default Affine2D instead of a division by almost
  // zero.
  if (std::fabs(det) < 1e-12f) return {};
  const float a = m.d / det, b = -m.b / det, c = -m.c / det, d = m.a / det;
  // The offset is carried through the inverted matrix and negated: a scale of 2 with tx 6 inverts
  // to a scale of 0.5 with tx -3.
  return {a, b, c, d, -(a * m.tx + b * m.ty), -(c * m.tx + d * m.ty)};
}

}  // namespace

int SlotFollower::SlotIndex() const {
  const SkeletonComponent* s = skeleton.get();
  if (!s || !s->Skeleton()) return -1;
  const std::shared_ptr<const SkeletonData>& data = s->Skeleton()->dataAsset();
  // A failed lookup is cached too, so a wrong slot name is searched again only when the name or
  // the data changes.
  if (indexData_ != data || indexSlot_ != slot) {
    index_ = data ? data->SlotIndex(slot) : -1;
    indexData_ = data;
    indexSlot_ = slot;
  }
  return index_;
}

SkeletonRenderer* SlotFollower::Host() const {
  const SkeletonComponent* s = skeleton.get();
  return s ? s->gameObject()->GetComponent<SkeletonRenderer>() : nullptr;
}

void SlotFollower::MarkRenderers(bool drawnBySkeleton) {
  for (Renderer* r : gameObject()->GetComponentsInChildren<Renderer>(true)) r->drawnBySkeleton = drawnBySkeleton;
}

void SlotFollower::OnEnable() { Register(); }

// The skeleton may wake after this follower: LateUpdate tries again until it is there.
void SlotFollower::Register() {
  SkeletonRenderer* host = Host();
  if (!host || !skeleton->Skeleton()) return;
  if (SlotIndex() < 0) {
    if (!warned_)
      Log::Warning("[SlotFollower] '" + gameObject()->transform().Path() + "' follows a slot '" + slot +
                   "' the skeleton does not have; it draws on its own");
    warned_ = true;
    return;
  }
  host->AddGuest(this);
  MarkRenderers(true);
  registered_ = true;
}

void SlotFollower::OnDisable() {
  if (SkeletonRenderer* host = Host()) host->RemoveGuest(this);
  MarkRenderers(false);
  registered_ = false;
}

void SlotFollower::LateUpdate() {
  if (!registered_) Register();
  const SkeletonComponent* owner = skeleton.get();
  const int index = SlotIndex();
  // An index of 0 or more also proves that the skeleton exists, which the dereference below relies
  // on.
  if (!owner || index < 0) return;
  const Skeleton& pose = *owner->Skeleton();
  const int bone = pose.slots()[static_cast<size_t>(index)].bone;
  Transform& t = *transform();
  // Home is taken once and survives disabling, so enabling the follower again does not take an
  // animated position for the setup place.
  if (!hasHome_) {
    const Skeleton setup(pose.dataAsset());  // a fresh skeleton stands in its setup pose
    homeInverse_ = Inverse(owner->TransformMatrix() * setup.bones()[static_cast<size_t>(bone)].world);
    homePosition_ = t.position();
    homeAngle_ = t.eulerAngles().z;
    homeScale_ = t.localScale();
    hasHome_ = true;
  }
  // The inverse cancels the setup placement and leaves only the change since home. If the bone
  // merely shifted from x 2 to x 5, an object at home on x 2.5 goes to 5.5.
  const Affine2D moved = owner->TransformMatrix() * pose.bones()[static_cast<size_t>(bone)].world * homeInverse_;
  // Nothing moved since the last placement (the bone, the skeleton, this object or a parent):
  // the same sums would write the same values.
  if (placed_ && std::memcmp(&moved, &placedFrom_, sizeof moved) == 0 && t.ChainStamp() <= placedAt_) return;
  const Vector2 at = moved.Apply(homePosition_.xy());
  t.SetPosition({at.x, at.y, homePosition_.z});
  t.SetEulerAngles({0, 0, homeAngle_ + moved.rotation()});
  // The root of the area change gives one factor for both axes: a bone stretched 4 by 1 grows the
  // object by 2 each way.
  const float grow = std::sqrt(std::fabs(moved.determinant()));
  t.SetLocalScale({homeScale_.x * grow, homeScale_.y * grow, homeScale_.z});
  placedFrom_ = moved;
  // Taken after the three setters, so that this placement's own writes do not count as a later
  // move.
  placedAt_ = Transform::StampNow();
  placed_ = true;
}

}  // namespace engine
