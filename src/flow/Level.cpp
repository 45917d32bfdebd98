/*
 * Runs a hint-and-drag level from its intro to its win. CheckDragHandler judges a released item,
 * and an accepted drop starts DisplayAction, which plays the reaction, frees the input again and
 * finally asks CheckWin. CheckWin posts FinishLevel, whose handler times the final animation,
 * WinLevel and the return of the music. The steps' isPass flags, the step counter and isLockAction
 * tie these together: the lock is taken in CheckDragHandler and, for an accepted drop, given back
 * only inside the routine. Hints and the inactivity reminder run beside this and read the same
 * state.
 */
#include "flow/Level.h"

#include <algorithm>
#include <cmath>

#include "audio/MusicManager.h"
#include "audio/SoundManager.h"
#include "core/EventDispatcher.h"
#include "data/DataManager.h"
#include "model/LevelServices.h"
#include "model/Util.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/tween/Tweens.h"
#include "play/DragDrop.h"

namespace lumora {

namespace {

constexpr float kSlotDelay = 0.001f;      // slot changes land just after the animation starts
constexpr float kCoverDarkAlpha = 0.4f;   // items look darkened while a reaction plays
constexpr float kCoverDarken = 0.5f;
constexpr float kCoverClear = 0.25f;
constexpr float kFinalLoopCap = 2.0f;     // WinLevel waits at most this long into the final loop
constexpr float kMusicBackFade = 2.0f;

void Post(EventID id, const std::any& arg = {}) { EventDispatcher::Instance().PostEvent(id, arg); }

engine::Vector2 Planar(engine::Vector3 p) { return {p.x, p.y}; }

// Gives null when the item is gone or carries no DragDrop, so callers can skip steps without a
// draggable item.
DragDrop* ToolOf(const StepData& data) {
  engine::GameObject* item = data.item.get();
  return item ? item->GetComponent<DragDrop>() : nullptr;
}

}  // namespace

std::string_view ToString(InteractType type) {
  switch (type) {
    case InteractType::NEAR: return "NEAR";
    case InteractType::FAR: return "FAR";
    case InteractType::TOUCH: return "TOUCH";
  }
  // Reached for a number outside the enum, which scene data or a cast could hold.
  return "";
}

engine::LocalDateTime Level::Now() const { return engine::Engine::Get().clock().localNow(); }

// --- Lifecycle ------------------------------------------------------------------------------

void Level::OnEnable() {
  SoundManager::StopBattle();
  auto& bus = EventDispatcher::Instance();
  bus.RegisterListener(EventID::FinishLevel, EventCallback::Bind<&Level::FinishLevelHandler>(this));
  bus.RegisterListener(EventID::ShowHint, EventCallback::Bind<&Level::ShowHintHandler>(this));
  bus.RegisterListener(EventID::CheckDrag, EventCallback::Bind<&Level::CheckDragHandler>(this));
  bus.RegisterListener(EventID::ShowHideItem, EventCallback::Bind<&Level::ShowHideItemHandler>(this));
  Post(EventID::LevelContent);

  if (const auto stage = DataManager::Instance().CurrentStage()) {
    currentLevelIndex = stage->index;
    // "Level_" is six characters, so "Level_12" gives "12" for the sound names; a name of six
    // characters or fewer gives an empty string.
    currentLevelName = stage->name.size() > 6 ? stage->name.substr(6) : std::string();
  }
  // Index 0 is also the value kept when there is no current stage, so that case gets the automatic
  // hint too.
  if (currentLevelIndex != 0 && currentLevelIndex != firstTapLevelIndex) {
    startTimeCount = Now();
    StartRoutine(InactivityReminder());
  } else {
    // The first stage (and one chosen later) shows the hint by itself.
    engine::Ref<Level> self(this);
    // The Ref is tested when the call fires, so a level destroyed within the delay posts no hint.
    engine::Tweens::DelayedCall(kAutoHintDelay, [self] {
      if (self.get()) Post(EventID::ShowHint);
    }).SetTarget(gameObject());
  }
  MakeItemCovers();
}

void Level::OnDisable() {
  // OnEnable may create or expect the bus, but here it can already be gone, and then there is
  // nothing to remove from.
  if (EventDispatcher* bus = EventDispatcher::TryGetInstance()) {
    bus->RemoveListener(EventID::FinishLevel, EventCallback::Bind<&Level::FinishLevelHandler>(this));
    bus->RemoveListener(EventID::ShowHint, EventCallback::Bind<&Level::ShowHintHandler>(this));
    bus->RemoveListener(EventID::CheckDrag, EventCallback::Bind<&Level::CheckDragHandler>(this));
    bus->RemoveListener(EventID::ShowHideItem, EventCallback::Bind<&Level::ShowHideItemHandler>(this));
  }
}

void Level::Start() {
  // The camera frames the level as it was laid out, whatever the level before left it at (a
  // makeover level's win zooms out) and however wide the screen is.
  if (engine::Camera* camera = LevelServices::MainCamera())
    camera->orthographicSize =
        LevelServices::FrameOrthoByScreen(LevelServices::OriginOrthoByScreen(camera->orthographicSize));
  // Nothing to set up: the splash goes at once, so the intro plays in sight.
  Post(EventID::HideSplash, true);
  if (introAnim.empty()) return;
  // The items stay hidden for the length of the intro; the delayed call below shows them when the
  // character goes to idle.
  if (engine::GameObject* group = itemGroup.get()) group->SetActive(false);
  SoundManager::PlayBattle("lv" + currentLevelName + "_intro", false);
  Util::DisplaySpineAnim(introAnim, anim.get(), false);
  engine::Ref<Level> self(this);
  engine::Tweens::DelayedCall(Util::GetSpineAnimDuration(introAnim, anim.get()), [self] {
    Level* live = self.get();
    if (!live) return;
    Util::DisplaySpineAnim("idle", live->anim.get(), true);
    if (engine::GameObject* group = live->itemGroup.get()) group->SetActive(true);
  }).SetTarget(gameObject());
}

void Level::MakeItemCovers() {
  // OnEnable can run more than once, and a second set of covers would darken the items twice.
  if (!itemCovers.empty()) return;
  const size_t count = std::min<size_t>(3, stepDatas.size());
  for (size_t n = 0; n < count; ++n) {
    engine::GameObject* item = stepDatas[n].item.get();
    if (!item) continue;
    engine::Transform* parent = item->transform().parent();
    const engine::SpriteRenderer* parentSprite = parent ? parent->gameObject()->GetComponent<engine::SpriteRenderer>() : nullptr;
    const engine::SpriteRenderer* itemSprite = item->GetComponent<engine::SpriteRenderer>();
    engine::GameObject* cover = engine::GameObject::Create("ItemCover" + std::to_string(n + 1), &item->transform());
    if (parent) {
      // The cover hangs under the item but takes the place and picture of the item's parent, so it
      // moves with the item while lying over its backing.
      cover->transform().SetPosition(parent->position());
      const float itemScale = item->transform().localScale().x;
      // Dividing by the item's scale undoes what the cover inherits from it: parent 1 and item 0.5
      // give 2. A zero scale falls back to 1 to avoid the division.
      const float ratio = itemScale != 0 ? parent->localScale().x / itemScale : 1.0f;
      cover->transform().SetLocalScale({ratio, ratio, 1});
    }
    auto* renderer = cover->AddComponent<engine::SpriteRenderer>();
    if (parentSprite) renderer->sprite = parentSprite->sprite;
    if (itemSprite) {
      renderer->sortingLayer = itemSprite->sortingLayer;
      renderer->sortingOrder = itemSprite->sortingOrder + 1;
    }
    // Starts fully transparent; ShowHideItemHandler only moves the colour between this and a
    // partly dark black.
    renderer->color = {0, 0, 0, 0};
    itemCovers.emplace_back(renderer);
  }
}

// --- Drops ----------------------------------------------------------------------------------

void Level::LockItems(bool lock) {
  for (const StepData& data : stepDatas)
    if (DragDrop* tool = ToolOf(data)) tool->isLock = lock;
}

void Level::CheckDragHandler(const std::any& released) {
  if (isLockAction) return;
  const auto* object = std::any_cast<engine::GameObject*>(&released);
  engine::GameObject* dropped = object ? *object : nullptr;
  // The lock is taken before judging so that no second drop gets in; it is released below on a
  // miss, or by DisplayAction on a hit.
  isLockAction = true;
  Post(EventID::Status, false);
  LockItems(isLockAction);
  for (size_t i = 0; i < stepDatas.size(); ++i) {
    StepData& data = stepDatas[i];
    // Counted steps already won are passed over, so an item shared by several steps goes on to the
    // next one still open.
    if (Counted(data) || !dropped || data.item.get() != dropped) continue;
    const engine::Transform* target = data.target.get();
    // Only x and y count. An offset of 3 and 4 gives 5, which passes NEAR with a distance of 5,
    // and also FAR, since both limits are inclusive. NEAR and FAR cannot be met without a target.
    const float d = target ? std::hypot(dropped->transform().position().x - target->position().x,
                                        dropped->transform().position().y - target->position().y)
                           : 0.0f;
    switch (data.interactType) {
      case InteractType::NEAR:
        if (target && d <= data.distance) CheckPassStep(data);
        break;
      case InteractType::FAR:
        if (target && d >= data.distance) CheckPassStep(data);
        break;
      case InteractType::TOUCH:
        CheckPassStep(data);
        break;
    }
    if (data.isPass) {
      // Returns with the lock still on; the routine gives it back once the reaction has played.
      StartRoutine(DisplayAction(static_cast<int32_t>(i)));
      return;
    }
  }
  isLockAction = false;
  Post(EventID::Status, true);
  LockItems(isLockAction);
  SoundManager::Play("Wrong Item");
}

void Level::CheckPassStep(StepData& data) {
  // An index outside the list is ignored rather than blocking the step: with three steps, a
  // dependency on 5 has no effect.
  for (const int32_t dependency : data.listIndexDependent)
    if (dependency >= 0 && static_cast<size_t>(dependency) < stepDatas.size() && !stepDatas[dependency].isPass) return;
  data.isPass = true;
}

void Level::ApplySlotChanges(const StepData& data) { SlotChange::ApplyAll(data.listSlotChange, anim.get()); }

engine::Routine Level::DisplayAction(int32_t stepIndex) {
  // This reference is held across every wait below, so stepDatas must not be resized while the
  // routine runs.
  StepData& data = stepDatas[static_cast<size_t>(stepIndex)];
  // Restarts the inactivity count that InactivityReminder reads.
  startTimeCount = Now();
  Post(EventID::ShowTutorial, std::vector<engine::Vector2>{});
  // A decoy's item stays: it may be played again and again.
  if (engine::GameObject* item = data.item.get(); item && data.isTrue) item->SetActive(false);
  // Input is freed before the idle loop ends, so an earlier routine may still be waiting at its
  // last line. Clearing the flag keeps it from checking the win in the middle of this reaction.
  isCheckWin = false;

  // File numbers start at 1. In ordered mode the first drop played asks for voice 1 whichever item
  // it was; otherwise the step's own index decides, so index 2 asks for 3.
  const int32_t voice = isOrderAnim ? step + 1 : data.index + 1;
  SoundManager::PlayBattle("lv" + currentLevelName + "_" + std::to_string(voice), false);
  // The first two drops use item_1 and item_2, and every later one uses item_3.
  SoundManager::Play("item_" + std::to_string(step < 2 ? step + 1 : 3));

  // An ordered level takes the reaction by play order, not by item. Past the end of the list the
  // name is empty, so nothing plays and the duration stays 0.
  const std::string reaction =
      isOrderAnim ? (static_cast<size_t>(step) < orderAnim.size() ? orderAnim[static_cast<size_t>(step)] : std::string())
                  : data.animName;
  float duration = 0;
  if (!reaction.empty()) {
    Post(EventID::ShowHideItem, false);
    Util::DisplaySpineAnim(reaction, anim.get(), false);
    duration = Util::GetSpineAnimDuration(reaction, anim.get());
  }
  if (isChangeSlotInAction) {
    co_await engine::WaitSeconds(kSlotDelay);
    ApplySlotChanges(data);
    // Waits for the rest of the reaction: 1.5 s becomes 0.001 and then 1.499. The max keeps a
    // missing or very short animation from giving a negative wait.
    co_await engine::WaitSeconds(std::max(0.0f, duration - kSlotDelay));
  } else {
    co_await engine::WaitSeconds(duration);
  }

  // An optional second animation between the reaction and the idle loop; input stays locked
  // through it, and the slot changes are applied after it has started.
  if (isBeforeIdleAnim && static_cast<size_t>(step) < beforeIdleAnim.size() &&
      !beforeIdleAnim[static_cast<size_t>(step)].empty()) {
    const std::string& before = beforeIdleAnim[static_cast<size_t>(step)];
    SoundManager::PlayBattle("lv" + currentLevelName + "_" + std::to_string(step + 1) + "_b", false);
    Util::DisplaySpineAnim(before, anim.get(), false);
    const float beforeDuration = Util::GetSpineAnimDuration(before, anim.get());
    co_await engine::WaitSeconds(kSlotDelay);
    ApplySlotChanges(data);
    co_await engine::WaitSeconds(std::max(0.0f, beforeDuration - kSlotDelay));
  }

  // From here the player can drop the next item while this step's idle loop is still playing.
  isLockAction = false;
  Post(EventID::Status, true);
  LockItems(isLockAction);
  // step now counts this drop, so the lines below use step - 1 as the list index but step itself
  // in sound names: after the first drop they read orderLoop[0] and play "_1_l".
  ++step;
  isCheckWin = true;
  // Once a hint has been asked for, each further step brings the next one by itself.
  if (hintEnable) ShowHintHandler();

  // With isSkipLastIdle the win is checked straight after the last reaction, without an idle loop
  // first.
  if (static_cast<size_t>(step) == stepDatas.size() && isSkipLastIdle) {
    CheckWin();
    co_return;
  }
  Post(EventID::ShowHideItem, true);
  float loopDuration = 0;
  if (isOrderAnimLoop) {
    const size_t at = static_cast<size_t>(step - 1);
    if (at < orderLoop.size() && !orderLoop[at].empty() && !isWin) {
      Util::DisplaySpineAnim(orderLoop[at], anim.get(), true);
      SoundManager::PlayBattle("lv" + currentLevelName + "_" + std::to_string(step) + "_l", false);
      loopDuration = Util::GetSpineAnimDuration(orderLoop[at], anim.get());
    }
  } else if (!data.animLoop.empty() && !isWin) {
    Util::DisplaySpineAnim(data.animLoop, anim.get(), true);
    loopDuration = Util::GetSpineAnimDuration(data.animLoop, anim.get());
  }
  co_await engine::WaitSeconds(kSlotDelay);
  // When the changes did not go into the reaction they land here, just after the loop has started.
  if (!isChangeSlotInAction) ApplySlotChanges(data);
  // The loop is shown for one full length before the win is checked.
  co_await engine::WaitSeconds(std::max(0.0f, loopDuration - kSlotDelay));
  if (isCheckWin) CheckWin();
}

void Level::CheckWin() {
  // Overlapping routines can both get here, and FinishLevel must be posted only once.
  if (isWin) return;
  for (const StepData& data : stepDatas)
    if (data.isTrue && !data.isPass) return;
  // Set before the post, so anything that runs in answer to FinishLevel already sees the level as
  // won.
  isWin = true;
  Post(EventID::FinishLevel);
  if (engine::GameObject* group = itemGroup.get()) group->SetActive(false);
}

// --- The end --------------------------------------------------------------------------------

void Level::FinishLevelHandler() {
  SoundManager::PlayBattle("lv" + currentLevelName, true);
  MusicManager::Pause();
  if (engine::GameObject* hide = winHideObject.get()) hide->SetActive(false);
  float finalSeconds = 0;
  if (!finalAnim.empty()) {
    Util::DisplaySpineAnim(finalAnim, anim.get(), false);
    finalSeconds = Util::GetSpineAnimDuration(finalAnim, anim.get());
  }
  // With a 3 s final, a 5 s loop and an offset of 0.5, the loop starts at 3 s, WinLevel comes at 3
  // + 2 + 0.5 = 5.5 s and the music returns at 8 s.
  const float loopSeconds = loopfinalAnim.empty() ? 0.0f : Util::GetSpineAnimDuration(loopfinalAnim, anim.get());
  engine::Ref<Level> self(this);
  engine::Tweens::DelayedCall(finalSeconds, [self] {
    if (Level* live = self.get(); live && !live->loopfinalAnim.empty())
      Util::DisplaySpineAnim(live->loopfinalAnim, live->anim.get(), true);
  }).SetTarget(gameObject());
  // A level left before its final ends wins nothing; the music comes back either way.
  engine::Tweens::DelayedCall(finalSeconds + std::min(loopSeconds, kFinalLoopCap) + offsetTime, [] {
    SoundManager::StopBattle();
    Post(EventID::WinLevel);
  }).SetTarget(gameObject());
  // Unlike the calls above, this one has no target and captures nothing, so it does not depend on
  // the level still existing.
  engine::Tweens::DelayedCall(finalSeconds + loopSeconds, [] { MusicManager::UnPause(kMusicBackFade); });
}

// --- Hint -----------------------------------------------------------------------------------

void Level::ShowHintHandler() {
  hintEnable = true;
  for (const StepData& data : stepDatas) {
    // Decoys are never hinted at. The dependency test below is the one CheckPassStep uses, but
    // here it marks nothing.
    if (data.isPass || !data.isTrue) continue;
    bool ready = true;
    for (const int32_t dependency : data.listIndexDependent)
      if (dependency >= 0 && static_cast<size_t>(dependency) < stepDatas.size() && !stepDatas[dependency].isPass)
        ready = false;
    if (!ready) continue;
    const engine::GameObject* item = data.item.get();
    const engine::Transform* target = data.target.get();
    // Stops instead of trying the next step: a ready step without an item or target shows no hint
    // at all.
    if (!item || !target) return;
    // The positions are taken now and shown after kHintDelay, so an item moved in between is not
    // followed.
    const std::vector<engine::Vector2> positions{Planar(item->transform().position()), Planar(target->position())};
    engine::Ref<Level> self(this);
    engine::Tweens::DelayedCall(kHintDelay, [self, positions] {
      if (self.get()) Post(EventID::ShowTutorial, positions);
    }).SetTarget(gameObject());
    return;
  }
}

void Level::ShowHideItemHandler(const std::any& show) {
  const bool* shown = std::any_cast<bool>(&show);
  // Anything but a bool holding true darkens the covers, including an event without a value.
  const bool clear = shown && *shown;
  for (const auto& ref : itemCovers) {
    engine::SpriteRenderer* cover = ref.get();
    if (!cover) continue;
    // A fade still running would go on writing the same colour, so it is ended before the new one
    // starts from the present alpha.
    engine::Tweens::KillTarget(cover);
    engine::Tweens::Fade(
        cover, [cover] { return cover->color; }, [cover](const engine::Color& c) { cover->color = c; },
        clear ? 0.0f : kCoverDarkAlpha, clear ? kCoverClear : kCoverDarken);
  }
}

// --- Reminder and placement -----------------------------------------------------------------

engine::Routine Level::InactivityReminder() {
  // Looks once a second of real time, so the reminder can come up to about a second after the ten
  // have passed. It ends after one post, and later pauses in this level bring no other.
  while (true) {
    co_await engine::WaitRealtime(kReminderCheckSeconds);
    if (Now().seconds - startTimeCount.seconds >= kReminderSeconds) {
      Post(EventID::SuggestTouchHint);
      co_return;
    }
  }
}

void Level::SetPopup(bool /*isPopup*/) {}

void Level::SetItemPos(const std::vector<engine::Ref<engine::Transform>>& listPos) {
  engine::GameObject* group = itemGroup.get();
  const engine::Camera* camera = engine::Camera::main();
  if (!group || !camera) return;
  const auto& children = group->transform().children();
  // The shorter of the two lists sets the limit; children beyond it keep their places.
  for (size_t n = 0; n < listPos.size() && n < children.size(); ++n) {
    const engine::Transform* at = listPos[n].get();
    if (!at || !children[n]) continue;
    // The position goes to the screen and back through the main camera, and z is then set to 0 to
    // keep the items on the level's plane.
    engine::Vector3 world = camera->ScreenToWorldPoint(camera->WorldToScreenPoint(at->position()));
    world.z = 0;
    children[n]->SetPosition(world);
  }
  // Done after the move so that originPos takes the new places; it covers every step item,
  // including those that were not moved.
  for (const StepData& data : stepDatas)
    if (DragDrop* tool = ToolOf(data)) tool->originPos = tool->transform()->position();
}

}  // namespace lumora
