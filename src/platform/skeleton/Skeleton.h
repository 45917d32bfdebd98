#pragma once
// One posed instance of a SkeletonData: bones with local and world transforms, slots with
// their current attachment and colour, and the current skin. An AnimationState poses it; the
// renderer reads it through CollectPose.
//
// Attachment lookup: a name is looked up in the current skin first, then in "default".
// Unknown names throw SkeletonError from the throwing calls (SetSkin, SetAttachment); the Try
// forms return false instead and change nothing.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"
#include "platform/skeleton/Affine2D.h"
#include "platform/skeleton/SkeletonData.h"

namespace engine {

struct Bone {
  const BoneData* data = nullptr;
  int parent = -1;
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;  // current local pose
  Affine2D world;  // bone space -> skeleton space, set by UpdateWorldTransform

  void SetToSetupPose();
  const std::string& name() const { return data->name; }
  float worldX() const { return world.tx; }
  float worldY() const { return world.ty; }
};

struct Slot {
  const SlotData* data = nullptr;
  int bone = 0;
  Color color = Color::White();
  const Attachment* attachment = nullptr;  // nullptr: shows nothing
  // The slot's own look: the setup attachment until SetAttachment gives it another ("" for
  // none). An animation key that names the setup attachment, and the end of an animation that
  // keyed the slot, bring this one back, so a blink does not undo blue lenses.
  std::string ownAttachment;

  const std::string& name() const { return data->name; }
};

// What a renderer draws for one slot (see CollectPose).
struct SlotPose {
  const Slot* slot = nullptr;
  const Attachment* attachment = nullptr;  // never null in a collected pose
  Color color;                             // skeleton colour x slot colour; multiply by attachment->color to draw
  Affine2D world;                          // attachment frame -> world (the given root x bone x attachment offset)
};

class Skeleton {
 public:
  explicit Skeleton(std::shared_ptr<const SkeletonData> data);

  const SkeletonData& data() const { return *data_; }
  const std::shared_ptr<const SkeletonData>& dataAsset() const { return data_; }

  // --- Whole skeleton ---
  float x = 0, y = 0;            // position of the root in skeleton space
  float scaleX = 1, scaleY = 1;  // -1 flips
  Color color = Color::White();  // tint over every slot

  // --- Bones and slots ---
  std::vector<Bone>& bones() { return bones_; }
  const std::vector<Bone>& bones() const { return bones_; }
  std::vector<Slot>& slots() { return slots_; }  // in draw order, back to front
  const std::vector<Slot>& slots() const { return slots_; }
  Bone* FindBone(std::string_view name);
  Slot* FindSlot(std::string_view name);
  const Slot* FindSlot(std::string_view name) const;

  // --- Setup pose ---
  void SetToSetupPose();       // bones and slots
  void SetBonesToSetupPose();  // local bone values back to the file's
  void SetSlotsToSetupPose();  // setup attachment (through the current skin, also as the own one) and colour
  // What an animation shows on `slot` for a key naming `keyed`: the slot's own attachment
  // when the key names the setup one.
  const Attachment* AnimatedAttachment(int slot, std::string_view keyed) const;
  const Attachment* OwnAttachment(int slot) const;
  // Recomputes every bone's world transform from the local values. Call after posing.
  void UpdateWorldTransform();

  // --- Skins ---
  const Skin* skin() const { return skin_; }  // nullptr: only "default"
  // Changes the skin. Slots showing an attachment of the old skin switch to the attachment
  // of the same name in the new one; with no skin before, slots take their setup attachment
  // from the new skin where it has one. Throws SkeletonError on an unknown name.
  void SetSkin(std::string_view name);
  void SetSkin(const Skin* skin);  // nullptr: back to "default" alone
  bool TrySetSkin(std::string_view name) noexcept;

  // --- Attachments ---
  const Attachment* GetAttachment(int slot, std::string_view name) const;
  const Attachment* GetAttachment(std::string_view slot, std::string_view name) const;
  // Shows `attachment` on `slot` and makes it the slot's own; an empty name leaves the slot
  // showing nothing. Throws SkeletonError for an unknown slot or attachment, leaving the slot
  // as it was.
  void SetAttachment(std::string_view slot, std::string_view attachment);
  bool TrySetAttachment(std::string_view slot, std::string_view attachment) noexcept;

  // --- Pose for the renderer ---
  // Appends, for each slot in draw order that shows an attachment, what to draw and where:
  // `root` maps skeleton space to the world (the component's Transform).
  void CollectPose(const Affine2D& root, std::vector<SlotPose>& out) const;

 private:
  std::shared_ptr<const SkeletonData> data_;
  std::vector<Bone> bones_;
  std::vector<Slot> slots_;
  const Skin* skin_ = nullptr;
};

}  // namespace engine
