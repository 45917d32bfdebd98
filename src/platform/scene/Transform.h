#pragma once
// Position, rotation and scale of a GameObject relative to its parent, with world conversions.
// Every GameObject has exactly one Transform; the hierarchy of objects is the hierarchy of
// transforms (ordered children).

#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"

namespace engine {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject* gameObject() const { return owner_; }

  // --- Local values (relative to the parent) ---
  Vector3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 p) { localPosition_ = p; Touch(); }
  Quaternion localRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion q) { localRotation_ = q; Touch(); }
  Vector3 localEulerAngles() const { return localRotation_.ToEuler(); }  // each in [0, 360)
  void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 s) { localScale_ = s; Touch(); }

  // --- World values ---
  Vector3 position() const;
  void SetPosition(Vector3 world);
  Quaternion rotation() const;
  void SetRotation(Quaternion world);
  Vector3 eulerAngles() const { return rotation().ToEuler(); }
  void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
  Vector3 lossyScale() const;

  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;

  // --- Hierarchy ---
  Transform* parent() const { return parent_; }
  // With worldPositionStays the object keeps its world position, rotation and scale.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;  // nullptr when out of range
  const std::vector<Transform*>& children() const { return children_; }
  // "a/b/c": a direct child named a, its child b, ... (the first match at each level).
  Transform* Find(std::string_view path) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsChildOf(const Transform* other) const;  // true for itself too
  Transform* root();
  std::string Path() const;  // "root/child/grandchild"

  bool hasChanged = false;

  // --- Change stamps ---
  // Every change of a transform's local values or of its parent takes the next number of one
  // program-wide count. A world value worked out from this transform is still exact while
  // ChainStamp() is not above the count read when it was worked out (StampNow()), so a caller
  // that keeps one (a skeleton's world map, a follower's last placement) knows it is current
  // without working it out again.
  static uint64_t StampNow() { return stampCount_.load(std::memory_order_relaxed); }
  // The newest stamp of this transform and its parents.
  uint64_t ChainStamp() const {
    uint64_t newest = stamp_;
    for (const Transform* t = parent_; t; t = t->parent_) newest = newest > t->stamp_ ? newest : t->stamp_;
    return newest;
  }

 private:
  friend class GameObject;
  friend class Scene;
  void DetachFromParent();
  void Touch() {
    hasChanged = true;
    stamp_ = stampCount_.fetch_add(1, std::memory_order_relaxed) + 1;
  }

  // Only ever counts up (an order of changes, not state of a run), so nothing resets it: a
  // stamp of one engine's transforms is never taken for another's.
  static inline std::atomic<uint64_t> stampCount_{0};
  uint64_t stamp_ = 0;

  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_{};
  Quaternion localRotation_{};
  Vector3 localScale_{1, 1, 1};
};

}  // namespace engine
