/*
 * Fills one entry from its list, marks it when it holds the current language and switches the
 * game's language when its button is pressed. Init copies the chosen row and ends in UpdateStatus,
 * which picks the button's sprite and subscribes the caption to later changes; Start adds the
 * button's listener and a second caption subscription. Callbacks hold a Ref and test it, because
 * they can run after the entry is gone.
 */
#include "data/LanguageObj.h"

#include "core/EventDispatcher.h"
#include "core/EventID.h"
#include "data/LocalizationSetup.h"
#include "data/LocalizationText.h"
#include "platform/localization/TextCase.h"
#include "platform/log/Log.h"

namespace lumora {

void LanguageObj::Init(int value) {
  // A refused value leaves the entry as it was; with ten languages 0 to 9 pass, and an empty list
  // refuses every value.
  if (value < 0 || value >= static_cast<int>(listLanguage.size())) {
    engine::Log::Warning("[LanguageObj] " + name() + ": no language " + std::to_string(value) + " in its list of " +
                         std::to_string(listLanguage.size()));
    return;
  }
  index = value;
  if (engine::UIImage* image = flag.get()) image->sprite = listLanguage[static_cast<size_t>(index)].spr;
  stringLanguage = listLanguage[static_cast<size_t>(index)].language;
  if (engine::Text* label = txt.get()) label->SetText(engine::ToUpper(stringLanguage));
  UpdateStatus();
}

void LanguageObj::ShowCaption(bool upper) {
  if (engine::Text* label = txt.get()) label->SetText(LocalizationText::TextFor(stringLanguage, upper, {}));
}

void LanguageObj::UpdateStatus() {
  if (engine::Button* button = btn.get()) {
    engine::Graphic* graphic = button->targetGraphic.get();
    // A button without a target graphic marks the image on its own object; a graphic that is no
    // UIImage is left alone.
    if (!graphic) graphic = button->gameObject()->GetComponent<engine::UIImage>();
    if (auto* image = dynamic_cast<engine::UIImage*>(graphic))
      image->sprite = engine::Localization::CurrentLanguage() == stringLanguage ? selected : notSelected;
  }
  ShowCaption(true);
  engine::Ref<LanguageObj> self(this);
  statusCaption_ = engine::Localization::OnLanguageChanged([self] {
    if (LanguageObj* live = self.get()) live->ShowCaption(true);
  });
}

std::shared_ptr<const engine::Sprite> LanguageObj::getImgByLanguage() const {
  const std::string& current = engine::Localization::CurrentLanguage();
  for (const LanguageData& data : listLanguage)
    if (data.language == current) return data.spr;
  return nullptr;
}

void LanguageObj::Start() {
  engine::Ref<LanguageObj> self(this);
  if (engine::Button* button = btn.get())
    button->onClick.AddListener([self] {
      if (LanguageObj* live = self.get()) live->Select();
    });
  startCaption_ = engine::Localization::OnLanguageChanged([self] {
    if (LanguageObj* live = self.get()) live->ShowCaption(false);
  });
}

void LanguageObj::Select() {
  // The language is set before the event is posted, so its handlers run after the change.
  LocalizationSetup::SetLocalization(stringLanguage);
  EventDispatcher::Instance().PostEvent(EventID::ChangeLanguage);
}

}  // namespace lumora
