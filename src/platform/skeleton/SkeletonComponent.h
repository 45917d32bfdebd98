#pragma once
// The part that SkeletonAnimation (in the world) and SkeletonGraphic (in the user interface)
// share: a skeleton data asset, the Skeleton posed from it, and its AnimationState.
//
// Frame contract:
//   Update      advances the state by the frame's game time (deltaTime x timeScale; real time
//               when `unscaledTime` is set) and raises Complete callbacks
//   LateUpdate  applies the state to the skeleton and updates the world transforms, so that
//               animations started during Update or by routines show in this frame's pose
//   Render      the renderer reads CollectPose; nothing here changes the scene
// UpdatePose() does the LateUpdate work at once, for a caller that needs the new pose now.
//
// Set the asset before the component wakes (as a template does), or with SetSkeletonDataAsset
// afterwards. Without an asset Skeleton() and AnimationState() are nullptr.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/skeleton/AnimationState.h"
#include "platform/skeleton/Skeleton.h"

namespace engine {

class SkeletonComponent : public Component {
 public:
  // --- Settings (read when the skeleton is built) ---
  std::shared_ptr<const SkeletonData> skeletonDataAsset;
  std::string initialSkinName;    // empty or "default": the default skin only
  std::string startingAnimation;  // played on track 0 when built; empty: the setup pose
  bool startingLoop = true;
  float timeScale = 1;        // speed of this skeleton on top of the game's time scale
  bool unscaledTime = false;  // step by real time (keeps moving while the game is paused)
  int sortingLayer = 0;       // for the renderer, as on sprites: higher draws on top
  int sortingOrder = 0;

  // --- Runtime ---
  engine::Skeleton* Skeleton() { return skeleton_.get(); }
  const engine::Skeleton* Skeleton() const { return skeleton_.get(); }
  engine::AnimationState* AnimationState() { return state_.get(); }

  // Replaces the asset and rebuilds the skeleton and state (nullptr clears them).
  void SetSkeletonDataAsset(std::shared_ptr<const SkeletonData> asset);
  // Builds the skeleton from `skeletonDataAsset` when it is not built yet (or from another
  // asset); with `overwrite` always. Logs, and keeps what it can, on a bad skin or animation.
  void Initialize(bool overwrite = false);
  // Applies the state and updates the world transforms now.
  void UpdatePose();

  // True for the user-interface skeleton.
  virtual bool isUserInterface() const { return false; }

  // --- Pose for the renderer ---
  // For each slot in draw order that shows something: the attachment, its colour and its
  // world transform (skeleton space composed with this object's Transform).
  std::vector<SlotPose> CollectPose() const;
  void CollectPose(std::vector<SlotPose>& out) const;
  // This object's Transform as a 2D affine map (position, z rotation, lossy scale).
  Affine2D TransformMatrix() const;

  // --- Lifecycle ---
  void Awake() override { Initialize(); }
  void Update() override;
  void LateUpdate() override { UpdatePose(); }

 private:
  std::unique_ptr<engine::Skeleton> skeleton_;
  std::unique_ptr<engine::AnimationState> state_;
  // TransformMatrix as last worked out, and the transforms' stamp count then: the followers
  // of every zone ask for it each frame, while the character mostly stands still.
  mutable Affine2D matrix_;
  mutable uint64_t matrixAt_ = 0;
  mutable bool hasMatrix_ = false;
};

}  // namespace engine
