#include "model/LevelServices.h"

#include <exception>
#include <optional>
#include <string>

#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/scene/Engine.h"

namespace lumora {

namespace {

void EnsureResetHook() {
  static const bool added = [] {
    engine::Engine::AddCreatedHook([](engine::Engine&) { LevelServices::Reset(); });
    return true;
  }();
  (void)added;
}
// Registered at start-up too, so hooks set before the level first asks are cleared as well.
[[maybe_unused]] const bool kResetHooked = (EnsureResetHook(), true);

// A hook that throws must not stop the level: it is logged and read as "no".
template <class R>
R Ask(const std::function<R()>& hook, const char* what, R fallback) {
  EnsureResetHook();
  if (!hook) return fallback;
  try {
    return hook();
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("[LevelServices] ") + what + ": " + e.what());
    return fallback;
  }
}

}  // namespace

bool LevelServices::IsTimeToShowAds() { return Ask(isTimeToShowAds, "isTimeToShowAds", false); }
bool LevelServices::InterstitialIsReady() { return Ask(interstitialIsReady, "interstitialIsReady", false); }
bool LevelServices::BackfillInterstitialIsReady() {
  return Ask(backfillInterstitialIsReady, "backfillInterstitialIsReady", false);
}

engine::Camera* LevelServices::MainCamera() {
  if (mainCamera) return Ask<engine::Camera*>(mainCamera, "mainCamera", nullptr);
  return engine::Camera::main();
}

namespace {
std::optional<float> g_measuredOrtho;  // the first level's start size in this run
}  // namespace

float LevelServices::OriginOrthoByScreen(float levelStartSize) {
  if (!g_measuredOrtho) g_measuredOrtho = levelStartSize;
  return Ask(originOrthoByScreen, "originOrthoByScreen", *g_measuredOrtho);
}

std::shared_ptr<StageData> LevelServices::CurrentStage() {
  return Ask<std::shared_ptr<StageData>>(currentStage, "currentStage", nullptr);
}

void LevelServices::SaveGameData() {
  EnsureResetHook();
  if (!saveGameData) return;
  try {
    saveGameData();
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("[LevelServices] saveGameData: ") + e.what());
  }
}

void LevelServices::Reset() {
  isTimeToShowAds = nullptr;
  interstitialIsReady = nullptr;
  backfillInterstitialIsReady = nullptr;
  mainCamera = nullptr;
  originOrthoByScreen = nullptr;
  currentStage = nullptr;
  saveGameData = nullptr;
  g_measuredOrtho.reset();
}

}  // namespace lumora
