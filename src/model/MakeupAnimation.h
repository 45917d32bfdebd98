#pragma once
// One animation to play on one skeleton: usually the character's reaction, sometimes a prop.

#include <memory>

#include "platform/scene/Object.h"
#include "platform/skeleton/AnimationReference.h"
#include "platform/skeleton/SkeletonAnimation.h"

namespace lumora {

struct MakeupAnimation {
  engine::Ref<engine::SkeletonAnimation> spine;                 // the skeleton to drive
  std::shared_ptr<const engine::AnimationReference> animation;  // what to play on it
  bool isLoop = false;
};

}  // namespace lumora
