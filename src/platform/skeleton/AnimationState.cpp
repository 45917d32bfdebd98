/*
 * Runs a single entry through time and poses a skeleton from it. Changing or clearing the
 * animation notes the old one in replaced_; Update advances the entry and raises its callback;
 * Apply then undoes leftover slot keys and writes the new pose.
 */
#include "platform/skeleton/AnimationState.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/skeleton/Animation.h"
#include "platform/skeleton/Skeleton.h"
#include "platform/skeleton/SkeletonData.h"
#include "platform/skeleton/SkeletonError.h"

namespace engine {

float TrackEntry::AnimationTime() const {
  if (loop) {
    if (animationEnd <= 0) return 0;
    // With a duration of 2, track time 4.5 poses at 0.5, and exactly 4 poses at 0, not at the end.
    return std::fmod(std::max(trackTime, 0.0f), animationEnd);
  }
  return std::clamp(trackTime, 0.0f, animationEnd);
}

AnimationState::AnimationState(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {
  if (!data_) throw SkeletonError("An animation state needs skeleton data");
}

std::shared_ptr<TrackEntry> AnimationState::SetAnimation(int track, std::string_view animationName, bool loop) {
  const Animation* animation = data_->FindAnimation(animationName);
  if (!animation) throw SkeletonError("Animation not found: " + std::string(animationName));
  return SetAnimation(track, animation, loop);
}

std::shared_ptr<TrackEntry> AnimationState::SetAnimation(int track, const Animation* animation, bool loop) {
  if (track != 0) throw SkeletonError("Only track 0 is played; track " + std::to_string(track) + " was asked for");
  if (!animation) throw SkeletonError("Animation cannot be null");
  // Timelines address bones and slots by index into their own data, so another asset's animation
  // would move the wrong ones.
  if (animation->owner != data_.get())
    throw SkeletonError("Animation " + animation->name + " belongs to another skeleton than " + data_->name);
  // Keeps the first animation replaced since the last Apply. If A was shown and B then C are set
  // before the next Apply, B never reached the skeleton and A's keys are the ones to undo.
  if (current_ && !replaced_) replaced_ = current_->animation_;
  auto entry = std::make_shared<TrackEntry>();
  entry->animation_ = animation;
  entry->loop = loop;
  entry->animationEnd = animation->duration;
  current_ = entry;
  return entry;
}

std::shared_ptr<TrackEntry> AnimationState::GetCurrent(int track) const { return track == 0 ? current_ : nullptr; }

void AnimationState::ClearTrack(int track) {
  if (track != 0 || !current_) return;
  if (!replaced_) replaced_ = current_->animation_;
  current_.reset();
}

void AnimationState::Update(float delta) {
  if (!current_) return;
  std::shared_ptr<TrackEntry> entry = current_;  // the callback may replace it
  // Uses the time stored by the last Update, not trackTime, so a jump to animationEnd made in
  // between still counts as reaching it.
  const float before = entry->lastTime_;
  entry->trackTime += delta * timeScale * entry->timeScale;
  const float now = entry->trackTime;
  entry->lastTime_ = now;
  const float end = entry->animationEnd;
  bool completed;
  // With a duration of 2, going from 1.9 to 2.1 lifts the floor from 0 to 1. The initial -1 needs
  // its own case, since its floor of -1 would count as a lap at the first step.
  if (entry->loop && end > 0) {
    // A lap ends each time the time passes a multiple of the duration.
    completed = before < 0 ? now >= end : std::floor(now / end) > std::floor(before / end);
  } else {
    // A zero-length animation also completes here, once, because the first `before` is -1.
    completed = before < end && now >= end;
  }
  if (completed && entry->Complete) entry->Complete(*entry);
}

void AnimationState::Apply(Skeleton& skeleton) {
  skeleton.SetBonesToSetupPose();
  const Animation* now = current_ ? current_->animation_ : nullptr;
  if (replaced_ && replaced_ != now) {
    auto& slots = skeleton.slots();
    for (const SlotTimeline& tl : replaced_->slots) {
      if (tl.slot < 0 || static_cast<size_t>(tl.slot) >= slots.size()) continue;
      Slot& slot = slots[static_cast<size_t>(tl.slot)];
      if (!tl.attachment.empty() && !(now && now->KeysSlotAttachment(tl.slot)))
        slot.attachment = skeleton.OwnAttachment(tl.slot);
      if (!tl.color.empty() && !(now && now->KeysSlotColor(tl.slot))) slot.color = slot.data->color;
    }
  }
  // Cleared so that later slot changes made by the game are not reset again.
  replaced_ = nullptr;
  if (now) now->Apply(skeleton, current_->AnimationTime());
}

}  // namespace engine
