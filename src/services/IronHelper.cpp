/*
 * Sends interstitial and rewarded requests down one shared path. Show answers Success at once when
 * the editor flag is set; otherwise it starts a routine on the registered instance that waits for
 * the matching ready flag and then calls the DoNotWait method of that kind, which answers Fail.
 */
#include "services/IronHelper.h"

#include "platform/log/Log.h"

namespace lumora {

void IronHelper::Init(bool /*isDebug*/) { State().TAG = "[IRON] "; }

void IronHelper::ShowInterstitial(AdCallback callback, const std::string& placementName, const std::string& itemId,
                                  float waitAvaibale) {
  Show(false, std::move(callback), placementName, itemId, waitAvaibale);
}

void IronHelper::ShowRewarded(AdCallback callback, const std::string& placementName, const std::string& itemId,
                              float waitAvaibale) {
  Show(true, std::move(callback), placementName, itemId, waitAvaibale);
}

void IronHelper::Show(bool rewarded, AdCallback callback, const std::string& placementName, const std::string& itemId,
                      float waitAvaibale) {
  if (AdsManager::State().inEditor) {
    if (callback) callback(AdEvent::Success);
    return;
  }
  IronHelper* self = State().instance.get();
  // The wait is a routine and needs a live component to run on.
  if (!self) {
    engine::Log::Error(State().TAG + "instance NULL");
    return;
  }
  self->StartRoutine(WaitThenShow(rewarded, std::move(callback), placementName, itemId, waitAvaibale));
}

// Text and callback are taken by value because the routine outlives the caller's references.
engine::Routine IronHelper::WaitThenShow(bool rewarded, AdCallback callback, std::string placementName,
                                         std::string itemId, float waitAvaibale) {
  float remaining = waitAvaibale;
  // The flag is read again every quarter second. A wait of 0.6 runs 0.35, 0.1, -0.15, so three
  // pauses; zero or less skips waiting. Running out of time leads to the same call as being ready.
  while (!(rewarded ? State().RewardIsReady : State().InterIsReady) && remaining > 0) {
    remaining -= 0.25f;
    co_await engine::WaitSeconds(0.25);
  }
  if (rewarded)
    ShowRewardedDoNotWait(std::move(callback), placementName, itemId);
  else
    ShowInterstitialDoNotWait(std::move(callback), placementName, itemId);
}

void IronHelper::ShowInterstitialDoNotWait(AdCallback callback, const std::string& /*placementName*/,
                                           const std::string& /*itemId*/) {
  if (callback) callback(AdEvent::Fail);
  if (!State().instance) engine::Log::Error(State().TAG + "instance NULL");
}

void IronHelper::ShowRewardedDoNotWait(AdCallback callback, const std::string& /*placementName*/,
                                       const std::string& /*itemId*/) {
  if (callback) callback(AdEvent::Fail);
  if (!State().instance) engine::Log::Error(State().TAG + "instance NULL");
}

}  // namespace lumora
