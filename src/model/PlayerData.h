#pragma once
// What the advert, analytics and reminder parts read and set of the player's data: the tunable
// settings, whether this run's remote values are applied, the current stage, and the
// notification raised once the saved data is applied. The data manager sits beside those parts,
// so they reach it through this interface and never include it:
//
//   if (PlayerData* data = PlayerData::Current()) data->GameConfig().isShowAOA = true;
//   PlayerData::OnDataLoaded.Add([this] { Begin(); }, this);
//
// The data manager installs itself when it wakes; Current() is empty before that and once it
// is gone. The state is class-wide state of the running engine (ClassState.h).

#include <cstdint>
#include <functional>

#include "core/Notification.h"
#include "model/GameConfig.h"
#include "platform/scene/Engine.h"

namespace lumora {

class PlayerData;

// The class-wide state of PlayerData, one per run of the game (engine::ClassState).
struct PlayerDataState {
  std::function<PlayerData*()> current;  // unset: no data manager in this run
  std::function<void()> analyticsInit;   // the analytics gateway's start; unset: none
};

class PlayerData {
 public:
  static PlayerDataState& State() { return engine::ClassState<PlayerDataState>(); }
  static PlayerData* Current() { return State().current ? State().current() : nullptr; }

  // Raised once the saved data is applied (subscribers in subscription order).
  static inline Notification<> OnDataLoaded{"DataManager.OnDataLoaded"};

  // The analytics and remote-configuration gateway's start (FirebaseManager::Init), which the
  // data manager calls after applying the saved data; until the gateway sets it, start-up goes
  // on without one.
  static void SetAnalyticsInit(std::function<void()> init) { State().analyticsInit = std::move(init); }

  virtual lumora::GameConfig& GameConfig() = 0;
  virtual bool HasGameData() const = 0;  // the saved data has been applied
  virtual bool IsSetupRemoteConfig() const = 0;
  virtual void SetIsSetupRemoteConfig(bool value) = 0;
  virtual int32_t CurrentStageIndex() const = 0;  // 0 without a catalogue

 protected:
  ~PlayerData() = default;
};

}  // namespace lumora
