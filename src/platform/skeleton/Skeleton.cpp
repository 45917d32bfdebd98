/*
 * Holds the live pose of one skeleton on top of shared, constant data. Local bone values and slot
 * looks are written first, by the setup pose or from outside; UpdateWorldTransform then composes
 * the bones, and CollectPose reads the result into a draw list. Attachment names are resolved
 * through the current skin with the default skin behind it. Bones, slots and attachments are raw
 * pointers into the data, which the shared pointer `data_` keeps alive.
 */
#include "platform/skeleton/Skeleton.h"

#include "platform/skeleton/SkeletonError.h"

namespace engine {

void Bone::SetToSetupPose() {
  x = data->x;
  y = data->y;
  rotation = data->rotation;
  scaleX = data->scaleX;
  scaleY = data->scaleY;
}

// Bones and slots are created in data order, so an index into the data is also an index into
// `bones_` and `slots_`; the Find methods rely on this. The closing calls leave a new skeleton
// ready for CollectPose.
Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {
  if (!data_) throw SkeletonError("A skeleton needs skeleton data");
  bones_.reserve(data_->bones.size());
  for (const BoneData& b : data_->bones) {
    Bone bone;
    bone.data = &b;
    bone.parent = b.parent;
    bones_.push_back(bone);
  }
  slots_.reserve(data_->slots.size());
  for (const SlotData& s : data_->slots) {
    Slot slot;
    slot.data = &s;
    slot.bone = s.bone;
    slots_.push_back(slot);
  }
  SetToSetupPose();
  UpdateWorldTransform();
}

Bone* Skeleton::FindBone(std::string_view name) {
  const int i = data_->BoneIndex(name);
  return i < 0 ? nullptr : &bones_[static_cast<size_t>(i)];
}

Slot* Skeleton::FindSlot(std::string_view name) {
  const int i = data_->SlotIndex(name);
  return i < 0 ? nullptr : &slots_[static_cast<size_t>(i)];
}

const Slot* Skeleton::FindSlot(std::string_view name) const {
  const int i = data_->SlotIndex(name);
  return i < 0 ? nullptr : &slots_[static_cast<size_t>(i)];
}

void Skeleton::SetToSetupPose() {
  SetBonesToSetupPose();
  SetSlotsToSetupPose();
}

void Skeleton::SetBonesToSetupPose() {
  for (Bone& b : bones_) b.SetToSetupPose();
}

void Skeleton::SetSlotsToSetupPose() {
  for (size_t i = 0; i < slots_.size(); ++i) {
    Slot& s = slots_[i];
    s.color = s.data->color;
    s.ownAttachment = s.data->attachment;
    // OwnAttachment reads `ownAttachment`, so the name has to be stored on the line before.
    s.attachment = OwnAttachment(static_cast<int>(i));
  }
}

// Looks the name up afresh on each call, so the result follows the current skin.
const Attachment* Skeleton::OwnAttachment(int slot) const {
  const std::string& own = slots_[static_cast<size_t>(slot)].ownAttachment;
  return own.empty() ? nullptr : GetAttachment(slot, own);
}

// With the setup attachment "eyes" and "eyes_blue" set as the slot's own, a key naming "eyes"
// shows "eyes_blue", while a key naming "eyes_closed" shows just that. The setup test comes first
// so that an empty key on a slot with an empty setup attachment also brings back the own one.
const Attachment* Skeleton::AnimatedAttachment(int slot, std::string_view keyed) const {
  if (keyed == slots_[static_cast<size_t>(slot)].data->attachment) return OwnAttachment(slot);
  return keyed.empty() ? nullptr : GetAttachment(slot, keyed);
}

void Skeleton::UpdateWorldTransform() {
  const Affine2D root = Affine2D::FromTRS(x, y, 0, scaleX, scaleY);
  // Parents come before their children in the data, so one pass in order is enough.
  for (Bone& b : bones_) {
    const Affine2D local = Affine2D::FromTRS(b.x, b.y, b.rotation, b.scaleX, b.scaleY);
    // The parent's transform stands on the left, so a point passes through the bone's local
    // transform first. The parent must already hold this pass's value, or the child would lag one
    // update behind.
    b.world = (b.parent < 0 ? root : bones_[static_cast<size_t>(b.parent)].world) * local;
  }
}

void Skeleton::SetSkin(std::string_view name) {
  const Skin* skin = data_->FindSkin(name);
  if (!skin) throw SkeletonError("Skin not found: " + std::string(name));
  SetSkin(skin);
}

bool Skeleton::TrySetSkin(std::string_view name) noexcept {
  const Skin* skin = data_->FindSkin(name);
  if (!skin) return false;
  SetSkin(skin);
  return true;
}

// Changes what slots show now but not their `ownAttachment` names, which later lookups resolve in
// the new skin. Going back to nullptr or the default skin changes the lookup alone: slots keep
// showing their present attachment until something sets it again.
void Skeleton::SetSkin(const Skin* skin) {
  if (skin == skin_) return;
  if (skin && skin != &data_->defaultSkin()) {
    for (size_t i = 0; i < slots_.size(); ++i) {
      Slot& s = slots_[i];
      const int index = static_cast<int>(i);
      if (skin_) {
        // Swap what the old skin showed for its namesake in the new one.
        if (s.attachment && skin_->Find(index, s.attachment->name) == s.attachment)
          if (const Attachment* a = skin->Find(index, s.attachment->name)) s.attachment = a;
      } else if (!s.data->attachment.empty()) {
        if (const Attachment* a = skin->Find(index, s.data->attachment)) s.attachment = a;
      }
    }
  }
  // Assigned last because the loop still needs the old skin. The default skin is stored as
  // nullptr, so GetAttachment does not search it twice.
  skin_ = (skin == &data_->defaultSkin()) ? nullptr : skin;
}

const Attachment* Skeleton::GetAttachment(int slot, std::string_view name) const {
  if (skin_)
    if (const Attachment* a = skin_->Find(slot, name)) return a;
  return data_->defaultSkin().Find(slot, name);
}

const Attachment* Skeleton::GetAttachment(std::string_view slot, std::string_view name) const {
  return GetAttachment(data_->SlotIndex(slot), name);
}

// Both lookups come before any write, which keeps the slot unchanged when one throws. The pointer
// and the own name are set together, so an animation that later restores the slot's own look finds
// this choice.
void Skeleton::SetAttachment(std::string_view slotName, std::string_view name) {
  Slot* slot = FindSlot(slotName);
  if (!slot) throw SkeletonError("Slot not found: " + std::string(slotName));
  if (name.empty()) {
    slot->attachment = nullptr;
    slot->ownAttachment.clear();
    return;
  }
  const Attachment* a = GetAttachment(slot->data->index, name);
  if (!a) throw SkeletonError("Attachment not found: " + std::string(name) + ", for slot: " + std::string(slotName));
  slot->attachment = a;
  slot->ownAttachment = name;
}

bool Skeleton::TrySetAttachment(std::string_view slotName, std::string_view name) noexcept {
  Slot* slot = FindSlot(slotName);
  if (!slot) return false;
  const Attachment* a = name.empty() ? nullptr : GetAttachment(slot->data->index, name);
  // A null attachment is a valid result for an empty name, which clears the slot; only a name that
  // was given and not found is a failure.
  if (!name.empty() && !a) return false;
  slot->attachment = a;
  slot->ownAttachment = name;
  return true;
}

// Adds to `out` without clearing it, so several skeletons can share one list. The entries point
// into `slots_` and must not outlive this skeleton.
void Skeleton::CollectPose(const Affine2D& root, std::vector<SlotPose>& out) const {
  for (const Slot& s : slots_) {
    if (!s.attachment) continue;
    SlotPose pose;
    pose.slot = &s;
    pose.attachment = s.attachment;
    // Tints multiply per channel: a skeleton alpha of 0.5 and a slot alpha of 0.5 give 0.25.
    pose.color = {color.r * s.color.r, color.g * s.color.g, color.b * s.color.b, color.a * s.color.a};
    // Read from right to left: attachment frame to bone, bone to skeleton, skeleton to world.
    pose.world = root * bones_[static_cast<size_t>(s.bone)].world * s.attachment->offset;
    out.push_back(pose);
  }
}

}  // namespace engine
