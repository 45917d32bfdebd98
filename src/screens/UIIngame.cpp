/*
 * Runs the in-level overlay as a set of reactions to bus events. OnEnable and OnDisable attach and
 * detach the handlers, Start wires the fixed buttons, and Reset brings the overlay back to its
 * playing state for each new level. The item panel's buttons have no fixed meaning: each request
 * event rebinds them, and the answer leaves as another event. listSelectItemsUnlock carries the
 * free items from one request to the next. Adverts, tweens and button clicks finish later, so many
 * callbacks hold a Ref to the overlay and check it before use.
 */
#include "screens/UIIngame.h"

#include <cmath>

#include "audio/SoundManager.h"
#include "core/EventDispatcher.h"
#include "data/DataManager.h"
#include "data/StagesAsset.h"
#include "data/ThumbnailManager.h"
#include "model/MakeupStep.h"
#include "model/SelectItemInfo.h"
#include "platform/render/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"
#include "play/SelectItem.h"
#include "services/AdsManager.h"
#include "services/AppsflyerHelper.h"
#include "services/FeatureRecord.h"
#include "services/FirebaseManager.h"
#include "services/GoogleMobileAdsManager.h"
#include "services/NotificationManager.h"

namespace lumora {

namespace {

// The argument travels inside std::any, so a listener has to cast to the exact type posted:
// ChooseItem carries an int, ConfirmMainItem a bool.
void Post(EventID id, const std::any& arg = {}) { EventDispatcher::Instance().PostEvent(id, arg); }

// Without an analytics instance the record is dropped and play goes on.
void Log(const FeatureRecord& record) {
  if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->LogEvent(record);
}

// Null is accepted, so scene objects that a prefab leaves out need no check at the call site.
void SetShown(engine::GameObject* object, bool shown) {
  if (object) object->SetActive(shown);
}
// Switches the component's whole GameObject, not just the component. tick refers to a GameObject
// directly, so callers pass tick.get() to reach the overload above.
template <class C>
void SetShown(const engine::Ref<C>& component, bool shown) {
  if (C* c = component.get()) c->gameObject()->SetActive(shown);
}

// Null when there is no DataManager; callers test the result before reading it.
StagesAsset::Item CurrentStage() {
  DataManager* data = DataManager::TryGetInstance();
  return data ? data->CurrentStage() : nullptr;
}

struct Handler {
  EventID id;
  EventCallback callback;
  EventType tier;
};

// One table serves both registering and removing, so a handler added here is also detached.
// WinLevel is the one entry in the Early tier.
std::vector<Handler> Handlers(UIIngame* hud) {
  return {
      {EventID::InitLevel, EventCallback::Bind<&UIIngame::InitLevelHandler>(hud), EventType::Normal},
      {EventID::FinishLevel, EventCallback::Bind<&UIIngame::FinishLevelHandler>(hud), EventType::Normal},
      {EventID::WinLevel, EventCallback::Bind<&UIIngame::WinLevelHandler>(hud), EventType::Early},
      {EventID::SelectItem, EventCallback::Bind<&UIIngame::SelectItemHandler>(hud), EventType::Normal},
      {EventID::RequestConfirmItem, EventCallback::Bind<&UIIngame::RequestConfirmItemHandler>(hud), EventType::Normal},
      {EventID::SelectMainItem, EventCallback::Bind<&UIIngame::SelectMainItemHandler>(hud), EventType::Normal},
      {EventID::ShowInterBetweenStep, EventCallback::Bind<&UIIngame::ShowInterBetweenStepHandler>(hud),
       EventType::Normal},
      {EventID::ShowTutorial, EventCallback::Bind<&UIIngame::ShowTutorialHandler>(hud), EventType::Normal},
      {EventID::Status, EventCallback::Bind<&UIIngame::StatusHandler>(hud), EventType::Normal},
      {EventID::SuggestTouchHint, EventCallback::Bind<&UIIngame::SuggestTouchHintHandler>(hud), EventType::Normal},
  };
}

}  // namespace

// Falls back to 0 without a current stage, which makes the advert position "level_0".
int UIIngame::LevelNumber() const {
  const auto stage = CurrentStage();
  return stage ? stage->level : 0;
}

// --- Lifecycle ------------------------------------------------------------------------------

void UIIngame::OnEnable() {
  // Registration follows enabling, so a disabled overlay hears no events until it is enabled
  // again.
  auto& bus = EventDispatcher::Instance();
  for (const Handler& h : Handlers(this)) bus.RegisterListener(h.id, h.callback, h.tier);
}

void UIIngame::OnDisable() {
  // The bus may already be gone when objects are torn down, hence TryGetInstance and the null
  // check. The table is built afresh, and its callbacks must equal the ones registered in OnEnable
  // for the removal to find them.
  if (EventDispatcher* bus = EventDispatcher::TryGetInstance())
    for (const Handler& h : Handlers(this)) bus->RemoveListener(h.id, h.callback);
}

// The title is not written here; InitLevelHandler does that once a level starts.
void UIIngame::Start() {
  SetShown(cvInter, false);
  adPosition = "level_" + std::to_string(LevelNumber());
  const engine::Ref<UIIngame> self(this);
  // The action is a plain function pointer, so it cannot capture `this`. It gets the overlay as an
  // argument, and only after the Ref has shown that it still exists.
  auto bind = [&](const engine::Ref<engine::Button>& button, void (*action)(UIIngame&)) {
    if (engine::Button* b = button.get())
      b->onClick.AddListener([self, action] {
        if (UIIngame* live = self.get()) action(*live);
      });
  };
  bind(btnNext, [](UIIngame& hud) {
    Post(EventID::InitLevel);
    hud.Reset();
  });
  bind(btnReplay, [](UIIngame& hud) {
    Post(EventID::Replay);
    SoundManager::Play("Button");
    hud.Reset();
  });
  bind(btnSetting, [](UIIngame&) { Post(EventID::ShowSetting); });
  bind(btnHome, [](UIIngame&) { Post(EventID::ShowHome); });
  bind(btnHint, [](UIIngame& hud) {
    SetShown(hud.btnHint, false);
    hud.HandleShowAdsForHint();
  });
  // The level list stays closed during the outro, which lasts from FinishLevel until WinLevel or
  // the next Reset.
  bind(btnListLevel, [](UIIngame& hud) {
    if (!hud.isOutro) Post(EventID::ShowListLevel);
  });
  Reset();
  UpdateText();
  // The subscription is kept in a member so that it lasts as long as the overlay. Both texts are
  // built from localization keys and have to be rebuilt when the language changes.
  languageChanged_ = engine::Localization::OnLanguageChanged([self] {
    if (UIIngame* live = self.get()) {
      live->UpdateText();
      live->ShowTitle();
    }
  });
}

void UIIngame::ShowTitle() {
  if (engine::Text* title = txtCurrentLevel.get())
    title->SetText(engine::Localization::Localize("hud_level", {std::to_string(LevelNumber())}));
}

// Also stops what is still moving: HideHand kills the hand's loop and ClosePanel kills a running
// fade. Emptying the unlock list means that variants paid for in the previous level cost a video
// again.
void UIIngame::Reset() {
  SetShown(btnNext, false);
  SetShown(btnReplay, false);
  SetShown(tick.get(), false);
  HideHand();
  isOutro = false;
  ClosePanel();
  listSelectItemsUnlock = {};
}

void UIIngame::UpdateText() {
  engine::Text* caption = txtQuestion.get();
  if (!caption) return;
  // The text goes in before the plate is measured, because the preferred size depends on it. A
  // caption of 400 by 60 gives a plate of 550 by 100.
  caption->SetText(currentHint.empty() ? std::string() : engine::Localization::Localize(currentHint));
  if (engine::RectTransform* plate = bgText.get()) {
    plate->sizeDelta = {caption->preferredWidth() + 150, caption->preferredHeight() + 40};
    plate->gameObject()->SetActive(!currentHint.empty());  // no empty plate over the level
  }
}

// --- Level ----------------------------------------------------------------------------------

void UIIngame::InitLevelHandler() {
  // The current stage may have changed since Start, so the advert position is worked out again.
  adPosition = "level_" + std::to_string(LevelNumber());
  Reset();
  ShowTitle();
}

// Starts the outro: the player can no longer ask for a hint or open the level list until the win
// is announced.
void UIIngame::FinishLevelHandler() {
  SetShown(btnHint, false);
  if (engine::GameObject* mark = tick.get()) {
    mark->SetActive(true);
    const engine::Ref<engine::GameObject> markRef(mark);
    // Hides the tick after 1.5 s. The callback holds a Ref, and the call is tied to the tick as
    // its target, since the object may be destroyed in the meantime.
    engine::Tweens::DelayedCall(kTickSeconds, [markRef] { SetShown(markRef.get(), false); }).SetTarget(mark);
  }
  HideHand();
  NotificationManager::SetupLocalPush();
  isOutro = true;
}

// The buttons appear before the advert is requested, so the way onward does not depend on how the
// advert ends.
void UIIngame::WinLevelHandler() {
  isOutro = false;
  SetShown(btnNext, true);
  SetShown(btnReplay, true);
  ShowFinishInterstitial();
}

// Tries the main network first. If it has nothing ready, the backfill is asked only when the
// advert interval has passed; otherwise the method ends without logging anything. A missing
// backfill counts as a failure.
void UIIngame::ShowFinishInterstitial() {
  const engine::Ref<UIIngame> self(this);
  if (AdsManager::InterstitialIsReady()) {
    AdsManager::ShowInterstitial(
        [self](AdEvent e) {
          if (UIIngame* live = self.get()) live->OnInterstitialResult(e);
        },
        adPosition, std::to_string(LevelNumber()));
  } else if (AdsManager::IsTimeToShowAds()) {
    if (GoogleMobileAdsManager* backfill = GoogleMobileAdsManager::Instance())
      backfill->ShowInterstitialAd(
          [self] {
            if (UIIngame* live = self.get()) live->OnBackfillDone();
          },
          [self] {
            if (UIIngame* live = self.get()) live->OnBackfillFailed();
          });
    else
      OnBackfillFailed();
  }
}

// The showing flag is cleared before any early return, whatever the outcome. NotTimeToShow is not
// an error and leaves no record; every result other than that and Success is logged as a failure
// with its name as the message.
void UIIngame::OnInterstitialResult(AdEvent result) {
  AdsManager::State().isAdShowing = false;
  if (result == AdEvent::NotTimeToShow) return;
  if (result == AdEvent::Success) {
    Log(FEATURE_AD_INTER_SHOW{});
    AppsflyerHelper::Log(AppsflyerHelper::eventId::af_inters_displayed, "level", std::to_string(LevelNumber()));
    return;
  }
  FEATURE_AD_INTER_FAIL fail;
  fail.errormsg = ToString(result);
  Log(fail);
}

// Logs the same two events as a success on the main network, so the reports count both alike.
void UIIngame::OnBackfillDone() {
  AdsManager::State().isAdShowing = false;
  Log(FEATURE_AD_INTER_SHOW{});
  AppsflyerHelper::Log(AppsflyerHelper::eventId::af_inters_displayed, "level", std::to_string(LevelNumber()));
}

// Also called directly when there is no backfill instance, so that case reaches analytics too.
void UIIngame::OnBackfillFailed() {
  FEATURE_AD_INTER_FAIL fail;
  fail.errormsg = "fail show backfill";
  Log(fail);
}

void UIIngame::ShowInterBetweenStepHandler() { StartRoutine(InterBetweenSteps()); }

engine::Routine UIIngame::InterBetweenSteps() {
  if (engine::CanvasGroup* dim = cvInter.get()) {
    dim->gameObject()->SetActive(true);
    dim->alpha = 0;
    engine::Tweens::To(dim, &dim->alpha, kDimAlpha, kDimFade);
  }
  co_await engine::WaitSeconds(kDimWait);
  const engine::Ref<UIIngame> self(this);
  // Unlike at the end of a level, the advert interval is not checked before turning to the
  // backfill.
  if (AdsManager::InterstitialIsReady()) {
    AdsManager::ShowInterstitial(
        [self](AdEvent e) {
          if (UIIngame* live = self.get()) live->OnInterstitialResult(e);
        },
        "ingame", std::to_string(LevelNumber()));
  } else if (GoogleMobileAdsManager* backfill = GoogleMobileAdsManager::Instance()) {
    backfill->ShowInterstitialAd(
        [self] {
          if (UIIngame* live = self.get()) live->OnBackfillDone();
        },
        [self] {
          if (UIIngame* live = self.get()) live->OnBackfillFailed();
        });
  } else {
    OnBackfillFailed();
  }
  co_await engine::WaitSeconds(kAfterAdWait);
  SetShown(cvInter, false);
}

// --- Item choice ----------------------------------------------------------------------------

void UIIngame::OpenPanel() {
  engine::CanvasGroup* panel = cgSelectItem.get();
  if (!panel) return;
  // A fade still running would write the same alpha as the new one, so it is stopped first.
  engine::Tweens::KillTarget(panel);
  const engine::Ref<engine::CanvasGroup> panelRef(panel);
  // Input is switched on only when the fade ends, so a panel that was closed ignores touches for
  // the first 0.5 s. One that is already open keeps its input, because nothing here turns it off.
  engine::Tweens::To(panel, &panel->alpha, 1.0f, kPanelFade).OnComplete([panelRef] {
    if (engine::CanvasGroup* p = panelRef.get()) {
      p->interactable = true;
      p->blocksRaycasts = true;
    }
  });
}

void UIIngame::ClosePanel() {
  engine::CanvasGroup* panel = cgSelectItem.get();
  if (!panel) return;
  // The fade has to be killed before the values are set. Left running, it would raise alpha again,
  // and its completion would make the closed panel interactable.
  engine::Tweens::KillTarget(panel);
  panel->alpha = 0;
  panel->interactable = false;
  // A closed panel lets the finger through to the tools under it.
  panel->blocksRaycasts = false;
}

// Replaces whatever the button did before. The panel's buttons are reused for choosing, confirming
// and optional steps, so without the removal one click would also run the actions of earlier
// requests. The actions capture a bare `this`, which is why the Ref is tested before they run.
void UIIngame::Rebind(engine::Button* button, std::function<void()> action) {
  if (!button) return;
  button->onClick.RemoveAllListeners();
  const engine::Ref<UIIngame> self(this);
  button->onClick.AddListener([self, action = std::move(action)] {
    if (self.get()) action();
  });
}

void UIIngame::SelectItemHandler(const std::any& payload) {
  // The pointer form of any_cast gives null for an empty or different payload, and the event is
  // then ignored.
  const auto* info = std::any_cast<SelectItemInfo>(&payload);
  if (!info) return;
  OpenPanel();
  SetShown(btnNextStep, false);
  SetShown(btnReplayStep, false);
  // Buttons beyond the offered count are hidden: with four buttons and a count of 3, the last one
  // disappears.
  for (size_t i = 0; i < btnSelectItems.size(); ++i)
    if (SelectItem* item = btnSelectItems[i].get()) item->gameObject()->SetActive(static_cast<int>(i) < info->multipleCount);
  // Item 0 is free from the start. Listing it here lets RequestConfirmItemHandler leave it without
  // a badge; the search avoids a second entry.
  if (std::find(listSelectItemsUnlock.begin(), listSelectItemsUnlock.end(), 0) == listSelectItemsUnlock.end())
    listSelectItemsUnlock.push_back(0);
  const auto stage = CurrentStage();
  DataManager* data = DataManager::TryGetInstance();
  const ThumbnailManager* thumbnails = data ? data->ThumbnailAsset() : nullptr;
  // Bounded by both the offered count and the number of buttons. With a count of 3, item 0 is
  // chosen directly, while items 1 and 2 carry a badge and call SelectItemClick only after a paid
  // video.
  for (int i = 0; i < info->multipleCount && i < static_cast<int>(btnSelectItems.size()); ++i) {
    SelectItem* item = btnSelectItems[static_cast<size_t>(i)].get();
    if (!item) continue;
    if (i == 0)
      Rebind(item->button.get(), [this] { SelectItemClick(0); });
    else
      Rebind(item->button.get(), [this, i] { ShowRewardChoseItem([this, i] { SelectItemClick(i); }); });
    if (engine::UIImage* picture = item->thumbnail.get(); picture && thumbnails && stage) {
      picture->sprite = thumbnails->getSpriteItem(stage->name, ToString(info->step), std::to_string(i));
      picture->SetNativeSize();
    }
    SetShown(item->rewardVideo.get(), i >= 1);
  }
}

// Records the item as free before posting, so a confirmation request raised by ChooseItem already
// sees it. After item 2 is chosen the list is {0, 2}, and only item 1 still shows a badge. The
// panel closes first because a listener may open it again during the post.
void UIIngame::SelectItemClick(int i) {
  if (std::find(listSelectItemsUnlock.begin(), listSelectItemsUnlock.end(), i) == listSelectItemsUnlock.end())
    listSelectItemsUnlock.push_back(i);
  ClosePanel();
  Post(EventID::ChooseItem, i);
}

// Lets the player accept the item or try another one. Which buttons are visible and their
// thumbnails stay as SelectItemHandler left them; only the actions and badges are updated.
void UIIngame::RequestConfirmItemHandler() {
  OpenPanel();
  SetShown(btnNextStep, true);
  SetShown(btnReplayStep, false);
  // The panel closes before the answer goes out: the level may offer the next choice at once,
  // in the same call, and that panel must stay open.
  Rebind(btnNextStep.get(), [this] {
    // Confirming ends the free use of the variants, so the next step starts with an empty list.
    listSelectItemsUnlock.clear();
    ClosePanel();
    Post(EventID::ConfirmItem);
  });
  for (size_t n = 0; n < btnSelectItems.size(); ++n) {
    SelectItem* item = btnSelectItems[n].get();
    if (!item) continue;
    const int i = static_cast<int>(n);
    const bool free =
        std::find(listSelectItemsUnlock.begin(), listSelectItemsUnlock.end(), i) != listSelectItemsUnlock.end();
    if (free)
      Rebind(item->button.get(), [this, i] { SelectItemClick(i); });
    else
      Rebind(item->button.get(), [this, i] { ShowRewardChoseItem([this, i] { SelectItemClick(i); }); });
    SetShown(item->rewardVideo.get(), !free);
  }
}

// Offers an optional step. Only the presence of a payload is checked, not its content. The next
// button posts ConfirmMainItem with false, and the single item posts it with true after a paid
// video.
void UIIngame::SelectMainItemHandler(const std::any& payload) {
  if (!payload.has_value()) return;
  OpenPanel();
  SetShown(btnNextStep, true);
  SetShown(btnReplayStep, false);
  Rebind(btnNextStep.get(), [this] {
    ClosePanel();
    Post(EventID::ConfirmMainItem, false);
  });
  for (size_t n = 0; n < btnSelectItems.size(); ++n)
    if (SelectItem* item = btnSelectItems[n].get()) item->gameObject()->SetActive(n == 0);
  if (btnSelectItems.empty()) return;
  SelectItem* first = btnSelectItems[0].get();
  if (!first) return;
  Rebind(first->button.get(), [this] {
    ShowRewardChoseItem([this] {
      ClosePanel();
      Post(EventID::ConfirmMainItem, true);
    });
  });
  const auto stage = CurrentStage();
  DataManager* data = DataManager::TryGetInstance();
  if (engine::UIImage* picture = first->thumbnail.get(); picture && stage && data && data->ThumbnailAsset()) {
    picture->sprite = data->ThumbnailAsset()->getSpriteItem(stage->name, "", "");
    picture->SetNativeSize();
  }
  SetShown(first->rewardVideo.get(), true);
}

void UIIngame::ShowRewardChoseItem(std::function<void()> onSuccess) {
  // The level is copied now, so the records name the level that asked for the video even if the
  // stage changes before the result arrives.
  const std::string level = std::to_string(LevelNumber());
  AdsManager::ShowVideoReward(
      [level, onSuccess = std::move(onSuccess)](AdEvent result) {
        AdsManager::State().isAdShowing = false;
        if (result == AdEvent::NotTimeToShow) return;
        if (result == AdEvent::Success) {
          FEATURE_ADS_REWARD_SHOW shown;
          shown.placement = level;
          Log(shown);
          AppsflyerHelper::Log(AppsflyerHelper::eventId::af_rewarded_displayed);
          if (onSuccess) onSuccess();
          return;
        }
        FEATURE_ADS_REWARD_FAIL fail;
        fail.placement = level;
        fail.errormsg = ToString(result);
        Log(fail);
      },
      adPosition, level);
}

void UIIngame::HandleShowAdsForHint() {
  DataManager* data = DataManager::TryGetInstance();
  StagesAsset* stages = data ? data->StagesAsset() : nullptr;
  // Other levels post nothing, and neither does level 2 once its stage is marked unlocked.
  if (LevelNumber() == 2 && stages) {
    const auto stage = stages->StageStatus(2);
    if (stage && !stage->isUnlocked) Post(EventID::ShowHint);
  }
}

// --- The pointing hand and the lamp ---------------------------------------------------------

engine::Vector2 UIIngame::CanvasPointOf(engine::Vector2 world) const {
  // The hand is positioned relative to its parent, so the world point goes through screen space
  // into the parent's local space. Without a camera or a parent the point comes back unchanged.
  const engine::Camera* camera = engine::Camera::main();
  const engine::RectTransform* pointer = hand.get();
  const engine::RectTransform* parent = pointer ? pointer->parentRect() : nullptr;
  if (!camera || !parent) return world;
  engine::Vector2 local{};
  parent->ScreenPointToLocalPoint(camera->WorldToScreenPoint({world.x, world.y, 0}), local);
  return local;
}

// The hand goes in whole pixels of the screen: moved by whole pixels, its picture is the same,
// so it is sampled once on its way instead of every frame.
void UIIngame::PlaceHand(engine::RectTransform& pointer, engine::Vector2 at) {
  const engine::Transform* parent = pointer.transform()->parent();
  const engine::Vector3 pixels = parent ? parent->lossyScale() : engine::Vector3{1, 1, 1};
  // Rounds in screen pixels and converts back. At a scale of 2, 10.3 becomes 20.6 pixels, is
  // rounded to 21 and returns as 10.5. A scale of zero or less skips this and avoids dividing by
  // zero.
  auto snap = [](float v, float perUnit) { return perUnit > 0 ? std::round(v * perUnit) / perUnit : v; };
  pointer.anchoredPosition = {snap(at.x, pixels.x), snap(at.y, pixels.y)};
  pointer.Apply();
}

// Kills the loop before hiding, so it no longer moves the hand, and empties the handle so that a
// repeated call has nothing to kill.
void UIIngame::HideHand() {
  if (finishMove.valid()) finishMove.Kill();
  finishMove = {};
  SetShown(hand, false);
}

void UIIngame::ShowTutorialHandler(const std::any& payload) {
  const auto* positions = std::any_cast<std::vector<engine::Vector2>>(&payload);
  // Runs before the payload is checked, so an event with no points, or with fewer than two, is
  // what stops the tutorial.
  HideHand();
  engine::RectTransform* pointer = hand.get();
  if (!pointer || !positions || positions->size() < 2) return;
  const engine::Vector2 from = CanvasPointOf((*positions)[0]);
  const engine::Vector2 to = CanvasPointOf((*positions)[1]);
  pointer->gameObject()->SetActive(true);
  PlaceHand(*pointer, from);
  // Each step goes through PlaceHand, so the pixel rounding holds along the whole path and not
  // just at its ends.
  auto move = [pointer](engine::Vector2 target) {
    return engine::Tweens::To<engine::Vector2>(
        pointer, [pointer] { return pointer->anchoredPosition; },
        [pointer](const engine::Vector2& v) { PlaceHand(*pointer, v); }, target, kHandMove);
  };
  finishMove = engine::Tweens::NewSequence();
  // One round takes 0.8 + 0.3 + 0.8 + 0.3 = 2.2 s.
  finishMove.Append(move(to)).AppendInterval(0.3f).Append(move(from)).AppendInterval(0.3f);
  // Repeats until HideHand kills it. Unscaled time keeps the hand moving when the game's time
  // scale is zero.
  finishMove.SetLoops(-1).SetUpdate(engine::TimeMode::Unscaled).SetTarget(pointer);
}

// A payload that is not a bool leaves the lamp's colour as it was.
void UIIngame::StatusHandler(const std::any& payload) {
  const auto* free = std::any_cast<bool>(&payload);
  if (engine::UIImage* lamp = statusIcon.get(); lamp && free) lamp->color = *free ? statusOnColor : statusOffColor;
}

void UIIngame::SuggestTouchHintHandler() { Post(EventID::ShowHint); }

}  // namespace lumora
