#pragma once
// The overlay on screen while a level is played: the title, the hint button, settings, home
// and level list, the next and replay buttons after a win, the item-choice panel through which
// the makeover level offers variants of a step or an optional step (paid for with a rewarded
// video, free items marked by the absence of a badge), and the dimming before an interstitial
// between two steps. It requests the interstitial at the end of a level (the backfill when the
// main network has none ready) and reports every advert outcome to analytics and attribution.
//
// The item-choice panel (`cgSelectItem`):
//   closed  opacity 0, not interactable   <- every choice, confirmation, answer, and Reset
//   opening fading in over 0.5 s          <- SelectItem, RequestConfirmItem, SelectMainItem
//   open    opacity 1, interactable       <- when the fade ends
// Items paid for once stay free until the choice is confirmed (`listSelectItemsUnlock`).
//
// The pointing hand answers the hint-and-drag level: ShowTutorial with [item, target] (world
// points) moves it from the item to the target and back until ShowTutorial comes empty;
// SuggestTouchHint asks for the hint (ShowHint); Status lights the lamp (on: input is free).
// Only the bus and a few facades (adverts, analytics, attribution, data, sound) are used.

#include <any>
#include <string>
#include <vector>

#include "platform/localization/Localization.h"
#include "platform/math/Math.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/tween/Sequence.h"
#include "services/AdEnums.h"

namespace engine {
class Button;
class CanvasGroup;
class GameObject;
class RectTransform;
class Text;
class UIImage;
}  // namespace engine

namespace lumora {

class SelectItem;

class UIIngame : public engine::Component {
 public:
  static constexpr float kPanelFade = 0.5f;
  static constexpr float kTickSeconds = 1.5f;
  static constexpr float kDimAlpha = 0.8f;
  static constexpr float kDimFade = 1.5f;
  static constexpr float kDimWait = 1.2f;
  static constexpr float kAfterAdWait = 0.3f;
  static constexpr float kHandMove = 0.8f;  // seconds from the item to the target

  // --- Scene references ---
  engine::Ref<engine::Text> txtCurrentLevel;
  engine::Ref<engine::Button> btnNext, btnReplay, btnHint, btnListLevel, btnSetting, btnHome;
  engine::Ref<engine::GameObject> tick;
  engine::Ref<engine::RectTransform> hand;
  engine::Ref<engine::UIImage> statusIcon;
  engine::Color statusOnColor{1, 1, 1, 1};
  engine::Color statusOffColor{0.5f, 0.5f, 0.5f, 1};
  engine::Ref<engine::Text> txtQuestion;
  engine::Ref<engine::RectTransform> bgText;
  engine::Ref<engine::CanvasGroup> cgSelectItem;
  engine::Ref<engine::Button> btnNextStep, btnReplayStep;
  std::vector<engine::Ref<SelectItem>> btnSelectItems;
  engine::Ref<engine::CanvasGroup> cvInter;

  // --- Run time ---
  std::vector<int> listSelectItemsUnlock;
  std::string adPosition;
  std::string currentHint;  // localization key of the caption
  bool isOutro = false;
  engine::Sequence finishMove;

  void Reset();
  // The caption in the current language, and its plate sized to it.
  void UpdateText();

  // --- Bus handlers ---
  void InitLevelHandler();
  void FinishLevelHandler();
  void WinLevelHandler();
  void SelectItemHandler(const std::any& info);
  void RequestConfirmItemHandler();
  void SelectMainItemHandler(const std::any& info);
  void ShowInterBetweenStepHandler();
  void ShowTutorialHandler(const std::any& positions);
  void StatusHandler(const std::any& free);
  void SuggestTouchHintHandler();

  // Choosing item `i`: it becomes free, the panel closes, ChooseItem(i) is posted.
  void SelectItemClick(int i);
  // A rewarded video; `onSuccess` runs only when it pays.
  void ShowRewardChoseItem(std::function<void()> onSuccess);
  // After the hint button hid itself: the free hint of level 2.
  void HandleShowAdsForHint();

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  std::string TypeName() const override { return "UIIngame"; }

 private:
  int LevelNumber() const;
  void OpenPanel();
  void ClosePanel();
  void Rebind(engine::Button* button, std::function<void()> action);
  void ShowFinishInterstitial();
  void OnInterstitialResult(AdEvent result);
  void OnBackfillDone();
  void OnBackfillFailed();
  engine::Routine InterBetweenSteps();
  engine::Vector2 CanvasPointOf(engine::Vector2 world) const;
  static void PlaceHand(engine::RectTransform& pointer, engine::Vector2 at);
  void HideHand();
  void ShowTitle();
  engine::LanguageSubscription languageChanged_;
};

}  // namespace lumora
