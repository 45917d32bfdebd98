#pragma once
// What the makeover level reads from the rest of the game and cannot own itself: whether an
// interstitial is due and ready, the game camera and its base size for the current screen,
// and the current stage's saved steps. Each is a class-wide hook with a safe default, so a
// level plays on its own (tests, the sandbox) before the advert facade, the screen manager and
// the data manager are in the scene; those parts install their answers here when they start:
//
//   LevelServices::State().isTimeToShowAds = [] { return AdsManager::IsTimeToShowAds(); };
//   LevelServices::State().originOrthoByScreen = [] { return UIManager::originOrthoByScreen; };
//
// The hooks are class-wide state of the running engine, so one run of the game never sees
// another's.

#include <functional>
#include <memory>
#include <optional>

#include "platform/scene/Engine.h"

namespace engine {
class Camera;
}  // namespace engine

namespace lumora {

struct StageData;

// The class-wide state of LevelServices, one per run of the game (engine::ClassState).
struct LevelServicesState {
  // --- Adverts (read only) ---
  std::function<bool()> isTimeToShowAds;              // unset: not time to show ads
  std::function<bool()> interstitialIsReady;          // unset: not ready
  std::function<bool()> backfillInterstitialIsReady;  // unset: not ready
  // --- Camera ---
  std::function<engine::Camera*()> mainCamera;  // unset: engine::Camera::main()
  std::function<float()> originOrthoByScreen;   // unset: what the first level measured
  std::optional<float> measuredOrtho;           // the first level's start size in this run
  std::function<float()> frameOrthoByScreen;    // unset: the base size
  // --- Saved steps ---
  std::function<std::shared_ptr<StageData>()> currentStage;  // unset: no record kept
  std::function<void()> saveGameData;                        // unset: nothing written
};

class LevelServices {
 public:
  static LevelServicesState& State() { return engine::ClassState<LevelServicesState>(); }

  // --- Adverts (read only) ---
  static bool IsTimeToShowAds();
  static bool InterstitialIsReady();
  static bool BackfillInterstitialIsReady();

  // --- Camera ---
  static engine::Camera* MainCamera();
  // The camera's base orthographic size for this screen. Until a screen manager answers, the
  // size the camera had when the first level of this run started stands in (`levelStartSize`
  // of the asking level is taken the first time): a later level starts after the previous
  // win zoomed out, so its own start size is not the base.
  static float OriginOrthoByScreen(float levelStartSize);
  // The size at which the camera shows the levels' 9:16 frame whole and no more than it needs
  // to: on a screen wider than 9:16 (a tablet) the base size shows much more than the frame,
  // and a level framed by it leaves its character small. Never above `baseSize` (the answer of
  // OriginOrthoByScreen); `baseSize` itself until a screen manager answers.
  static float FrameOrthoByScreen(float baseSize);

  // --- Saved steps ---
  static std::shared_ptr<StageData> CurrentStage();
  static void SaveGameData();
};

}  // namespace lumora
