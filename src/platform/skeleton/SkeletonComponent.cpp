/*
 * Connects a skeleton asset to a scene object. Initialize builds the skeleton and its animation
 * state from the asset, Update moves the state's time forward, and UpdatePose writes the state
 * into the skeleton and refreshes the world transforms. CollectPose then places the result with
 * the object's Transform.
 */
#include "platform/skeleton/SkeletonComponent.h"

#include <exception>

#include "platform/log/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

namespace engine {

void SkeletonComponent::SetSkeletonDataAsset(std::shared_ptr<const SkeletonData> asset) {
  skeletonDataAsset = std::move(asset);
  Initialize(true);
}

void SkeletonComponent::Initialize(bool overwrite) {
  // Comparing assets lets a repeated call keep the running animation, yet rebuilds when the asset
  // field was changed.
  if (!overwrite && skeleton_ && skeleton_->dataAsset() == skeletonDataAsset) return;
  skeleton_.reset();
  state_.reset();
  if (!skeletonDataAsset) return;
  skeleton_ = std::make_unique<engine::Skeleton>(skeletonDataAsset);
  state_ = std::make_unique<engine::AnimationState>(skeletonDataAsset);
  const std::string where = TypeName() + " \"" + (gameObject() ? name() : std::string("?")) + "\": ";
  if (!initialSkinName.empty() && initialSkinName != "default") {
    if (skeleton_->TrySetSkin(initialSkinName))
      skeleton_->SetSlotsToSetupPose();
    else
      Log::Error(where + "Skin not found: " + initialSkinName);
  }
  if (!startingAnimation.empty()) {
    try {
      state_->SetAnimation(0, startingAnimation, startingLoop);
    } catch (const std::exception& e) {
      Log::Error(where + e.what());
    }
  }
  // Poses at once, so CollectPose has the starting pose before the first LateUpdate.
  UpdatePose();
}

void SkeletonComponent::UpdatePose() {
  if (!skeleton_) return;
  state_->Apply(*skeleton_);
  skeleton_->UpdateWorldTransform();
}

void SkeletonComponent::Update() {
  // Picks up an asset that was assigned after the component woke.
  if (!state_) Initialize();
  if (!state_) return;
  const Clock& clock = Engine::Get().clock();
  const float delta = unscaledTime ? clock.unscaledDeltaTime() : clock.deltaTime();
  state_->Update(delta * timeScale);
}

Affine2D SkeletonComponent::TransformMatrix() const {
  const Transform* t = transform();
  if (!t) return {};
  // The cached matrix holds until the transform chain carries a stamp later than the one noted
  // with it.
  if (hasMatrix_ && t->ChainStamp() <= matrixAt_) return matrix_;
  matrixAt_ = Transform::StampNow();
  // Three points give the whole affine map, whatever the hierarchy's rotations and scales.
  const Vector3 o = t->TransformPoint({0, 0, 0});
  const Vector3 ex = t->TransformPoint({1, 0, 0}) - o;
  const Vector3 ey = t->TransformPoint({0, 1, 0}) - o;
  // Subtracting the origin leaves the pure axes. An unrotated object at (5,2) with scale 2 gives
  // {2, 0, 0, 2, 5, 2}.
  matrix_ = {ex.x, ey.x, ex.y, ey.y, o.x, o.y};
  hasMatrix_ = true;
  return matrix_;
}

void SkeletonComponent::CollectPose(std::vector<SlotPose>& out) const {
  if (skeleton_) skeleton_->CollectPose(TransformMatrix(), out);
}

std::vector<SlotPose> SkeletonComponent::CollectPose() const {
  std::vector<SlotPose> out;
  CollectPose(out);
  return out;
}

}  // namespace engine
