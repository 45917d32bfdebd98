/*
 * Looks an animation up by name once, at construction, and keeps the plain pointer. The reference
 * also shares ownership of the asset, which keeps the data behind that pointer alive.
 */
#include "platform/skeleton/AnimationReference.h"

#include "platform/scene/Engine.h"
#include "platform/skeleton/Animation.h"
#include "platform/skeleton/SkeletonAssets.h"
#include "platform/skeleton/SkeletonData.h"

namespace engine {

AnimationReference::AnimationReference(std::shared_ptr<const SkeletonData> asset, std::string animationName,
                                       std::string name)
    : asset_(std::move(asset)), animationName_(std::move(animationName)), name_(std::move(name)) {
  // Reads the members because the parameters have been moved from by now. A null asset is accepted
  // and leaves animation_ null, which duration() turns into 0.
  if (name_.empty()) name_ = animationName_;
  if (asset_) animation_ = asset_->FindAnimation(animationName_);
}

std::shared_ptr<const AnimationReference> AnimationReference::Make(const std::string& skeleton,
                                                                   const std::string& animationName,
                                                                   const std::string& name) {
  return std::make_shared<const AnimationReference>(Engine::Get().Service<SkeletonAssets>().Get(skeleton),
                                                    animationName, name);
}

float AnimationReference::duration() const { return animation_ ? animation_->duration : 0.0f; }

}  // namespace engine
