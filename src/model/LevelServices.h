#pragma once
// What the makeover level reads from the rest of the game and cannot own itself: whether an
// interstitial is due and ready, the game camera and its base size for the current screen,
// and the current stage's saved steps. Each is a class-wide hook with a safe default, so a
// level plays on its own (tests, the sandbox) before the advert facade, the screen manager and
// the data manager are in the scene; those parts install their answers here when they start.
//
//   LevelServices::isTimeToShowAds = [] { return AdsManager::IsTimeToShowAds(); };
//   LevelServices::originOrthoByScreen = [] { return UIManager::originOrthoByScreen; };
//
// Every hook is cleared with each new engine, so one run of the game never sees another's.

#include <functional>
#include <memory>

namespace engine {
class Camera;
}  // namespace engine

namespace lumora {

struct StageData;

class LevelServices {
 public:
  // --- Adverts (read only) ---
  static inline std::function<bool()> isTimeToShowAds;              // unset: not time to show ads
  static inline std::function<bool()> interstitialIsReady;          // unset: not ready
  static inline std::function<bool()> backfillInterstitialIsReady;  // unset: not ready
  static bool IsTimeToShowAds();
  static bool InterstitialIsReady();
  static bool BackfillInterstitialIsReady();

  // --- Camera ---
  static inline std::function<engine::Camera*()> mainCamera;  // unset: engine::Camera::main()
  static inline std::function<float()> originOrthoByScreen;   // unset: what the first level measured
  static engine::Camera* MainCamera();
  // The camera's base orthographic size for this screen. Until a screen manager answers, the
  // size the camera had when the first level of this run started stands in (`levelStartSize`
  // of the asking level is taken the first time): a later level starts after the previous
  // win zoomed out, so its own start size is not the base.
  static float OriginOrthoByScreen(float levelStartSize);

  // --- Saved steps ---
  static inline std::function<std::shared_ptr<StageData>()> currentStage;  // unset: no record kept
  static inline std::function<void()> saveGameData;                        // unset: nothing written
  static std::shared_ptr<StageData> CurrentStage();
  static void SaveGameData();

  // Clears every hook (done for each new engine).
  static void Reset();
};

}  // namespace lumora
