#pragma once
// The hint-and-drag level: a character and a group of draggable items. Each step is won by
// dropping its item near (or far from) its target, or by touching it, once the steps it
// depends on are won; a won step plays the character's reaction with its voice line and slot
// changes. When every counted step is won the level plays its final animation and posts
// WinLevel, which the game core turns into progress like any other win.
//
//   enabled -> started: HideSplash -> (intro) -> idle, items shown -> drop: judged (refused while a reaction plays)
//           -> reaction routine -> ... -> all counted steps won -> FinishLevel
//           -> final animation -> WinLevel
//
// The hint (ShowHint, asked by the HUD, and by itself on the first stage and on stage
// `firstTapLevelIndex`) posts ShowTutorial with the item's and the target's positions for the
// first step that can be won now, and again for each following step. On other stages 10 s
// without a won step posts SuggestTouchHint once. Status(false / true) tells the HUD when
// input is locked while a drop is played; ShowHideItem darkens the first three items (their
// covers) meanwhile. Sounds: "lv" + level + "_intro", "lv" + level + "_" + N (and "_b", "_l"),
// "item_1..3", "Wrong Item", "lv" + level while the final plays.

#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "flow/StepData.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/time/Clock.h"

namespace engine {
class SkeletonAnimation;
class SpriteRenderer;
}  // namespace engine

namespace lumora {

class Level : public engine::Component {
 public:
  static constexpr float kReminderSeconds = 10.0f;
  static constexpr float kReminderCheckSeconds = 1.0f;
  static constexpr float kAutoHintDelay = 1.0f;
  static constexpr float kHintDelay = 0.5f;

  // --- Set on the component ---
  engine::Ref<engine::GameObject> itemGroup;
  engine::Ref<engine::GameObject> winHideObject;
  std::vector<StepData> stepDatas;
  engine::Ref<engine::SkeletonAnimation> anim;
  std::string introAnim, finalAnim, loopfinalAnim;
  float offsetTime = 0;
  bool isOrderAnim = false;
  bool isOrderAnimLoop = false;
  bool isBeforeIdleAnim = false;
  bool isSkipLastIdle = false;
  bool isChangeSlotInAction = false;
  std::vector<std::string> orderAnim, orderLoop, beforeIdleAnim;
  int32_t firstTapLevelIndex = 34;

  // --- Run time ---
  std::string currentLevelName;  // the stage's name without "Level_"
  int32_t currentLevelIndex = 0;
  std::vector<engine::Ref<engine::SpriteRenderer>> itemCovers;
  bool isLockAction = false;
  bool isWin = false;
  bool hintEnable = false;
  int32_t step = 0;  // steps won so far, decoys included
  engine::LocalDateTime startTimeCount;
  bool isCheckWin = false;

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

  // Nothing for this level kind.
  void SetPopup(bool isPopup);
  // Places the n-th child of itemGroup under the screen position of the n-th object, and makes
  // every step item's present position its home.
  void SetItemPos(const std::vector<engine::Ref<engine::Transform>>& listPos);

  // --- Bus handlers ---
  void FinishLevelHandler();
  void ShowHintHandler();
  void CheckDragHandler(const std::any& released);
  void ShowHideItemHandler(const std::any& show);

  // Marks the step won when every step it depends on is won.
  void CheckPassStep(StepData& data);
  void CheckWin();

 private:
  engine::Routine InactivityReminder();
  engine::Routine DisplayAction(int32_t stepIndex);
  void LockItems(bool lock);
  void ApplySlotChanges(const StepData& data);
  void MakeItemCovers();
  engine::LocalDateTime Now() const;
  bool Counted(const StepData& data) const { return data.isPass && data.isTrue; }
};

}  // namespace lumora
