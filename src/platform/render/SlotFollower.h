#pragma once
// Makes an object part of a skeleton's look. The object moves with the bone of one slot while
// the skeleton animates (a zone's paint follows the face when she laughs), and every renderer
// below it is drawn by the skeleton's renderer right after that slot, in the skeleton's draw
// order, with the skeleton's sorting layer and order (foundation lies on the skin, under the
// brows, eyes and mouth, instead of over the whole face).
//
// The object's place when the follower first runs is taken as its place on the skeleton's
// setup pose. Renderers below it keep their own sortingOrder among themselves.
//
//   {"type": "SlotFollower", "fields": {"skeleton": "Girl#SkeletonAnimation", "slot": "mask"}}

#include <cstdint>
#include <memory>
#include <string>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/skeleton/Affine2D.h"

namespace engine {

class SkeletonComponent;
class SkeletonData;
class SkeletonRenderer;

class SlotFollower : public Component {
 public:
  Ref<SkeletonComponent> skeleton;
  std::string slot;  // drawn right after this slot, moved by its bone

  // Index of `slot` in the skeleton's draw order; -1 without a skeleton or such a slot.
  int SlotIndex() const;

  void OnEnable() override;    // the skeleton's renderer takes over drawing the renderers below
  void OnDisable() override;   // they draw on their own again
  void LateUpdate() override;  // follows the bone
  std::string TypeName() const override { return "SlotFollower"; }

 private:
  SkeletonRenderer* Host() const;
  void Register();
  void MarkRenderers(bool drawnBySkeleton);

  bool hasHome_ = false;
  Affine2D homeInverse_;  // world -> the bone's frame at home (root x setup bone, inverted)
  Vector3 homePosition_;
  float homeAngle_ = 0;
  Vector3 homeScale_{1, 1, 1};
  bool registered_ = false;
  bool warned_ = false;
  // The slot's index as last looked up, for this name in this skeleton's data (held, so that
  // other data never stands at its address).
  mutable std::shared_ptr<const SkeletonData> indexData_;
  mutable std::string indexSlot_;
  mutable int index_ = -1;
  // The last placement: the bone's map it came from, and the transforms' stamp count right
  // after it was written. While both hold, the object already stands where it would be put.
  Affine2D placedFrom_;
  uint64_t placedAt_ = 0;
  bool placed_ = false;
};

}  // namespace engine
