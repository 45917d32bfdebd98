/*
 * Fills the settings popup in Start and keeps its flag in step with the language.
 * ChangeLanguageHandler serves both the ChangeLanguage event, heard only while the popup is
 * enabled, and the first fill.
 */
#include "screens/UISetting.h"

#include <algorithm>

#include "core/EventDispatcher.h"
#include "data/LanguageObj.h"
#include "data/LocalizationText.h"
#include "platform/services/Services.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"

namespace lumora {

std::string UISetting::VersionText(const std::string& version) {
  std::string out = version;
  // remove shifts the kept characters forward and erase cuts the leftover tail; a version without
  // dots comes back unchanged.
  out.erase(std::remove(out.begin(), out.end(), '.'), out.end());
  return out;
}

void UISetting::OnEnable() {
  EventDispatcher::Instance().RegisterListener(EventID::ChangeLanguage,
                                               EventCallback::Bind<&UISetting::ChangeLanguageHandler>(this));
}

void UISetting::OnDisable() {
  // Looked up without being demanded, since the dispatcher may be destroyed before this popup.
  if (EventDispatcher* bus = EventDispatcher::TryGetInstance())
    bus->RemoveListener(EventID::ChangeLanguage, EventCallback::Bind<&UISetting::ChangeLanguageHandler>(this));
}

void UISetting::Start() {
  // The label may carry the table's "Version {0}": the number then goes into its text.
  if (engine::Text* label = txtAppVersion.get()) {
    const std::string version = VersionText(engine::Services::Get().device().version);
    // A localized label gets the number as an argument and builds its own text from it; plain text
    // set here would bypass the table.
    if (auto* localized = label->gameObject()->GetComponent<LocalizationText>())
      localized->SetArguments({version});
    else
      label->SetText(version);
  }
  if (engine::Button* back = btnBack.get())
    back->onClick.AddListener([] { EventDispatcher::Instance().PostEvent(EventID::HideSetting); });
  if (engine::Button* language = btnLanguage.get())
    language->onClick.AddListener([] { EventDispatcher::Instance().PostEvent(EventID::ShowLanguage); });
  // The event reports only changes, so the flag for the language already in use has to be set
  // here.
  ChangeLanguageHandler();
}

void UISetting::ChangeLanguageHandler() {
  const LanguageObj* languages = languageObj.get();
  // The old flag stays when no picture is found for the language.
  if (engine::UIImage* flag = currentLanguageImg.get(); flag && languages)
    if (auto picture = languages->getImgByLanguage()) flag->sprite = picture;
}

}  // namespace lumora
