/*
 * Shows one stage as a cell of the level list and starts that stage when it is clicked. FillData
 * stores the stage index and refreshes the lock, label and picture; GoToLevel later uses the same
 * index to select the stage.
 */
#include "screens/UILevel.h"

#include "audio/SoundManager.h"
#include "core/EventDispatcher.h"
#include "data/DataManager.h"
#include "data/LocalizationText.h"
#include "platform/localization/Localization.h"
#include "data/StagesAsset.h"
#include "data/ThumbnailManager.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"

namespace lumora {

void UILevel::Awake() {
  if (engine::Button* button = btn.get()) {
    engine::Ref<UILevel> self(this);
    button->onClick.AddListener([self] {
      if (UILevel* live = self.get()) live->GoToLevel();
    });
  }
}

void UILevel::FillData(int32_t stageIndex) {
  // Stored even when the stage is not found; in that case the cell keeps its earlier look.
  index = stageIndex;
  DataManager* data = DataManager::TryGetInstance();
  StagesAsset* stages = data ? data->StagesAsset() : nullptr;
  const StagesAsset::Item stage = stages ? stages->StageStatus(stageIndex) : nullptr;
  if (!stage) return;
  const bool locked = !stage->isUnlocked;
  if (engine::GameObject* lock = iconLock.get()) lock->SetActive(locked);
  if (engine::GameObject* lock = imgLock.get()) lock->SetActive(locked);
  // A locked cell ignores clicks, so GoToLevel needs no lock check of its own.
  if (engine::Button* button = btn.get()) button->interactable = !locked;
  // The label follows language changes when it carries its LocalizationText ("levels_cell").
  if (engine::Text* label = text.get()) {
    const std::vector<std::string> number{std::to_string(stage->level)};
    if (auto* localized = label->gameObject()->GetComponent<LocalizationText>())
      localized->SetArguments(number);
    else
      label->SetText(engine::Localization::Localize("levels_cell", number));
  }
  if (engine::UIImage* picture = img.get()) {
    // data cannot be null here, because a stage was found through it.
    if (const ThumbnailManager* thumbnails = data->ThumbnailAsset()) picture->sprite = thumbnails->getSpriteByLevel(stage->name);
    picture->gameObject()->SetActive(!locked);
  }
}

// The stage must be selected before InitLevel is posted, since listeners such as UIIngame read the
// current stage in their handlers.
void UILevel::GoToLevel() {
  if (DataManager* data = DataManager::TryGetInstance())
    if (StagesAsset* stages = data->StagesAsset()) stages->StageSelect(index);
  EventDispatcher::Instance().PostEvent(EventID::HideListLevel);
  EventDispatcher::Instance().PostEvent(EventID::InitLevel);
  SoundManager::Play("Button");
}

}  // namespace lumora
