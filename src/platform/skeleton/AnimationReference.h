#pragma once
// Names one animation of one skeleton data asset, the way content points at an animation
// ("girl" / "happy") without a string at every use. It yields the Animation (with its
// `duration`) and its own `name`, under which a skeleton of another asset looks the animation
// up when the reference is played there.

#include <memory>
#include <string>

namespace engine {

class Animation;
class SkeletonData;

class AnimationReference {
 public:
  AnimationReference() = default;
  // `name` defaults to the animation's name.
  AnimationReference(std::shared_ptr<const SkeletonData> asset, std::string animationName, std::string name = {});
  // Loads the asset through SkeletonAssets ("girl" -> assets/skeletons/girl.json). A missing
  // asset is logged there and leaves a reference whose Animation() is nullptr.
  static std::shared_ptr<const AnimationReference> Make(const std::string& skeleton, const std::string& animationName,
                                                        const std::string& name = {});

  const std::string& name() const { return name_; }
  const std::string& animationName() const { return animationName_; }
  const std::shared_ptr<const SkeletonData>& skeletonDataAsset() const { return asset_; }

  // The referenced animation, nullptr when the asset or the animation does not exist.
  const engine::Animation* Animation() const { return animation_; }
  // Its duration in seconds, 0 when it does not exist.
  float duration() const;

 private:
  std::shared_ptr<const SkeletonData> asset_;
  std::string animationName_;
  std::string name_;
  const engine::Animation* animation_ = nullptr;
};

}  // namespace engine
