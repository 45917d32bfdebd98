/*
 * Starts skeleton animations and looks up their lengths, turning exceptions into log entries. The
 * helpers throw when something is missing, and each public method that starts an animation catches
 * this itself so that it can choose its own log text. Starting goes through the component's
 * animation state, while a length is read from the skeleton's data and disturbs nothing that is
 * playing.
 */
#include "model/Util.h"

#include <algorithm>
#include <exception>

#include "platform/log/Log.h"
#include "platform/services/Network.h"
#include "platform/skeleton/AnimationReference.h"
#include "platform/skeleton/AnimationState.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/skeleton/SkeletonError.h"
#include "platform/skeleton/SkeletonGraphic.h"

namespace lumora {

namespace {

// The state to drive, or a SkeletonError saying why there is none.
engine::AnimationState& StateOf(engine::SkeletonComponent* anim) {
  // Throwing here lets callers use the returned reference without testing it.
  if (!anim) throw engine::SkeletonError("The skeleton animation is missing");
  engine::AnimationState* state = anim->AnimationState();
  if (!state) throw engine::SkeletonError(anim->TypeName() + " \"" + anim->name() + "\" has no skeleton data");
  return *state;
}

// Sets `animName` (or `animation`) on track 0, then the skip entry when asked.
template <class What>
void Start(engine::SkeletonComponent* anim, const What& what, bool isLoop, float timeScale, bool isSkip) {
  engine::AnimationState& state = StateOf(anim);
  state.SetAnimation(0, what, isLoop)->timeScale = timeScale;
  // A looping animation has no final pose to rest on, so the skip request is ignored for it.
  if (isSkip && !isLoop) {
    auto last = state.SetAnimation(0, what, false);
    // The entry starts at its own end: with an animationEnd of 1.2, trackTime becomes 1.2 rather
    // than 0.
    last->trackTime = last->animationEnd;
    // Applies the new track time now, so the starting pose is not shown first.
    anim->UpdatePose();
  }
}

float Duration(const std::string& animName, engine::SkeletonComponent* anim) {
  try {
    // Every failure in this block ends in the catch below, which logs it and returns 0.
    if (!anim) throw engine::SkeletonError("The skeleton animation is missing");
    const engine::Skeleton* skeleton = anim->Skeleton();
    if (!skeleton) throw engine::SkeletonError(anim->TypeName() + " \"" + anim->name() + "\" has no skeleton data");
    const engine::Animation* animation = skeleton->data().FindAnimation(animName);
    if (!animation) throw engine::SkeletonError("Animation not found: " + animName);
    // A negative duration such as -0.5 becomes 0, so callers can use the result as a waiting time.
    return std::max(animation->duration, 0.0f);
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
    return 0;
  }
}

}  // namespace

void Util::DisplaySpineAnim(const std::string& animName, engine::SkeletonAnimation* anim, bool isLoop, float timeScale,
                            bool isSkip) {
  try {
    Start(anim, animName, isLoop, timeScale, isSkip);
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
  }
}

void Util::DisplaySpineAnim(const engine::AnimationReference* animName, engine::SkeletonAnimation* anim, bool isLoop,
                            float timeScale, bool isSkip) {
  try {
    if (!animName) throw engine::SkeletonError("The animation reference is missing");
    // Must come before the asset comparison, which dereferences `anim`: a null one throws here and
    // is logged.
    engine::AnimationState& state = StateOf(anim);
    // An animation object is passed on directly only when both sides share the same skeleton data
    // asset; otherwise the name is the link between them.
    if (animName->skeletonDataAsset() == anim->skeletonDataAsset) {
      // Stops a null animation from being passed to Start when the reference's name could not be
      // resolved.
      if (!animName->Animation()) throw engine::SkeletonError("Animation not found: " + animName->animationName());
      Start(anim, animName->Animation(), isLoop, timeScale, isSkip);
    } else {
      // Made for another skeleton: the same animation is found here by the reference's name.
      state.SetAnimation(0, animName->name(), isLoop)->timeScale = timeScale;
    }
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("[SPINE] ") + e.what());
  }
}

void Util::DisplaySpineAnim(const std::string& animName, engine::SkeletonGraphic* anim, bool isLoop, float timeScale) {
  try {
    Start(anim, animName, isLoop, timeScale, false);
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
  }
}

float Util::GetSpineAnimDuration(const std::string& animName, engine::SkeletonAnimation* anim) {
  return Duration(animName, anim);
}

float Util::GetSpineAnimDuration(const std::string& animName, engine::SkeletonGraphic* anim) {
  return Duration(animName, anim);
}

bool Util::InternetConnection() {
  return engine::Network::Reachability() != engine::NetworkReachability::NotReachable;
}

}  // namespace lumora
