#pragma once
// Follows the life of the level being played, only through the bus: it times each level from
// its start (InitLevel) to its win (WinLevel), turns the first win of a level into progress
// (next stage unlocked and made current, win counted, the finished stage's saved steps
// dropped, the data file written, the first completion reported to analytics and
// attribution, a haptic tick), and counts the popups that cover the level.
//
//   InitLevel      -> startTime = now, isWin = false
//   InitLevelInfo  -> currentLevel = the new instance (its LevelMakeUp; empty when it has none)
//   WinLevel       -> finishTime = now; the first one of a level advances progress, later ones
//                     of the same level only move finishTime
//   ShowListLevel, ShowSetting -> numberOfPopup + 1;  HideListLevel, HideSetting -> - 1;
//                     the level is told whether the count is above 0 (the count is not clamped)
//
// All handlers are Normal tier, registered in OnEnable and removed in OnDisable. The in-game
// HUD registers its WinLevel handler in the Early tier, so it still sees the won stage as the
// current one. Times come from the engine clock's local date-time.

#include <any>

#include "makeup/LevelMakeUp.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/time/Clock.h"

namespace lumora {

class GameCoreManager : public engine::Component {
 public:
  // --- Run-time state ---
  engine::Ref<LevelMakeUp> currentLevel;  // the instance announced by InitLevelInfo
  bool isWin = false;                     // the current level has already been won
  float numberOfPopup = 0;                // popups open over the level; moves by exactly 1
  engine::LocalDateTime finishTime{};     // the last WinLevel
  engine::LocalDateTime startTime{};      // the last InitLevel

  // --- Bus handlers ---
  void InitLevelHandler(const std::any& param);
  void InitLevelInfoHandler(const std::any& param);
  void WinLevelHandler(const std::any& param);
  void ShowPopup(const std::any& param);
  void HidePopup(const std::any& param);
  // Tells a live current level whether a popup covers it; nothing without one.
  void SetPopup(bool isPopup);

  // --- Lifecycle ---
  void OnEnable() override;
  void OnDisable() override;
  std::string TypeName() const override { return "GameCoreManager"; }

 private:
  void WinHandling();
};

}  // namespace lumora
