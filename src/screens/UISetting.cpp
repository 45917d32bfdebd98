#include "screens/UISetting.h"

#include <algorithm>

#include "core/EventDispatcher.h"
#include "data/LanguageObj.h"
#include "platform/services/Services.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"

namespace lumora {

std::string UISetting::VersionText(const std::string& version) {
  std::string out = version;
  out.erase(std::remove(out.begin(), out.end(), '.'), out.end());
  return out;
}

void UISetting::OnEnable() {
  EventDispatcher::Instance().RegisterListener(EventID::ChangeLanguage,
                                               EventCallback::Bind(this, &UISetting::ChangeLanguageHandler));
}

void UISetting::OnDisable() {
  if (EventDispatcher* bus = EventDispatcher::TryGetInstance())
    bus->RemoveListener(EventID::ChangeLanguage, EventCallback::Bind(this, &UISetting::ChangeLanguageHandler));
}

void UISetting::Start() {
  if (engine::Text* label = txtAppVersion.get())
    label->SetText(VersionText(engine::Services::Get().device().version));
  if (engine::Button* back = btnBack.get())
    back->onClick.AddListener([] { EventDispatcher::Instance().PostEvent(EventID::HideSetting); });
  if (engine::Button* language = btnLanguage.get())
    language->onClick.AddListener([] { EventDispatcher::Instance().PostEvent(EventID::ShowLanguage); });
  ChangeLanguageHandler();
}

void UISetting::ChangeLanguageHandler() {
  const LanguageObj* languages = languageObj.get();
  if (engine::UIImage* flag = currentLanguageImg.get(); flag && languages)
    if (auto picture = languages->getImgByLanguage()) flag->sprite = picture;
}

}  // namespace lumora
