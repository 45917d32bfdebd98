#pragma once
// Plays animations of one SkeletonData on track 0: the game never layers animations, so
// starting one replaces whatever played before, at once (no cross-fade).
//
// Time: Update(delta) moves the current entry by delta x state timeScale x entry timeScale.
// The pose time is trackTime wrapped into 0..duration when looping, otherwise trackTime
// clamped to animationEnd (the last pose stays). Apply poses a skeleton at that time.
//
//   call / event                    | entry                         | Complete callback
//   SetAnimation(0, "a", loop)      | new, trackTime 0              | -
//   Update(d) reaching animationEnd | non-loop: holds the last pose | once
//                                   | loop: wraps to the start      | once per lap finished
//   trackTime = animationEnd        | shows the last pose at Apply  | at the next Update
//   SetAnimation again              | old entry dropped, no event   | -
//
// Apply: bones start from the setup pose each time, so a bone the animation does not key
// rests there. Slots keep what they show (slot changes of the game last), except that
// attachments and colours keyed by the animation that was replaced, and not by the new one,
// return to the setup pose once.

#include <functional>
#include <memory>
#include <string_view>

namespace engine {

class Animation;
class Skeleton;
class SkeletonData;

class TrackEntry {
 public:
  const Animation* animation() const { return animation_; }
  bool loop = false;
  float timeScale = 1;     // speed of this entry
  float trackTime = 0;     // seconds played (scaled), grows without bound when looping
  float animationEnd = 0;  // the animation's duration, where a non-looping entry stops
  std::function<void(TrackEntry&)> Complete;

  // The time the pose is taken at.
  float AnimationTime() const;
  // True once a non-looping entry has reached its end (or a looping one has finished a lap).
  bool IsComplete() const { return trackTime >= animationEnd; }

 private:
  friend class AnimationState;
  const Animation* animation_ = nullptr;
  float lastTime_ = -1;  // trackTime at the previous Update; -1 before the first
};

class AnimationState {
 public:
  explicit AnimationState(std::shared_ptr<const SkeletonData> data);

  float timeScale = 1;  // speed of the whole state

  // Starts an animation on `track` (only 0 exists). Throws SkeletonError for an unknown name,
  // a null animation, one of another skeleton's data or another track, leaving the current
  // entry playing.
  std::shared_ptr<TrackEntry> SetAnimation(int track, std::string_view animationName, bool loop);
  std::shared_ptr<TrackEntry> SetAnimation(int track, const Animation* animation, bool loop);
  // The entry playing on `track`, or nullptr.
  std::shared_ptr<TrackEntry> GetCurrent(int track) const;
  void ClearTrack(int track);
  void ClearTracks() { ClearTrack(0); }

  // Advances time by `delta` seconds and raises Complete where an entry finished.
  void Update(float delta);
  // Poses `skeleton` (made from the same data) at the current time. Does not update the world
  // transforms; the caller does that once after everything that poses the skeleton.
  void Apply(Skeleton& skeleton);

  const SkeletonData& data() const { return *data_; }

 private:
  std::shared_ptr<const SkeletonData> data_;
  std::shared_ptr<TrackEntry> current_;
  const Animation* replaced_ = nullptr;  // its slot keys are undone at the next Apply
};

}  // namespace engine
