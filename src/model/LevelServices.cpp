/*
 * Answers the level's questions by calling whichever hook is installed in the shared state and
 * falling back to a default when there is none. Value hooks go through Ask, while SaveGameData
 * does its own catching because it returns nothing.
 */
#include "model/LevelServices.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/log/Log.h"
#include "platform/render/Camera.h"

namespace lumora {

namespace {

// A hook that throws must not stop the level: it is logged and read as "no".
template <class R>
R Ask(const std::function<R()>& hook, const char* what, R fallback) {
  if (!hook) return fallback;
  try {
    return hook();
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("[LevelServices] ") + what + ": " + e.what());
    return fallback;
  }
}

}  // namespace

bool LevelServices::IsTimeToShowAds() { return Ask(State().isTimeToShowAds, "isTimeToShowAds", false); }
bool LevelServices::InterstitialIsReady() { return Ask(State().interstitialIsReady, "interstitialIsReady", false); }
bool LevelServices::BackfillInterstitialIsReady() {
  return Ask(State().backfillInterstitialIsReady, "backfillInterstitialIsReady", false);
}

engine::Camera* LevelServices::MainCamera() {
  // The engine's camera stands in only for an unset hook; a hook that throws yields null.
  if (State().mainCamera) return Ask<engine::Camera*>(State().mainCamera, "mainCamera", nullptr);
  return engine::Camera::main();
}

float LevelServices::OriginOrthoByScreen(float levelStartSize) {
  LevelServicesState& s = State();
  // Kept from the first call on, even if a hook answers: after a first size of 5, a later level
  // passing 6 still gets 5 as the fallback.
  if (!s.measuredOrtho) s.measuredOrtho = levelStartSize;
  return Ask(s.originOrthoByScreen, "originOrthoByScreen", *s.measuredOrtho);
}

float LevelServices::FrameOrthoByScreen(float baseSize) {
  const float frame = Ask(State().frameOrthoByScreen, "frameOrthoByScreen", baseSize);
  // With a base of 5, a frame of 4 gives 4, a frame of 6 gives 5, and zero or less gives 5.
  return frame > 0 ? std::min(frame, baseSize) : baseSize;
}

std::shared_ptr<StageData> LevelServices::CurrentStage() {
  return Ask<std::shared_ptr<StageData>>(State().currentStage, "currentStage", nullptr);
}

void LevelServices::SaveGameData() {
  const std::function<void()> save = State().saveGameData;  // a copy: the hook may replace itself
  if (!save) return;
  try {
    save();
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("[LevelServices] saveGameData: ") + e.what());
  }
}

}  // namespace lumora
