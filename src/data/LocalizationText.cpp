/*
 * Keeps a label showing the table's text for an identifier: Start, both setters and a language
 * change all end in UpdateText.
 */
#include "data/LocalizationText.h"

#include <utility>

#include "platform/localization/TextCase.h"

namespace lumora {

std::string LocalizationText::TextFor(const std::string& id, bool upper, const std::vector<std::string>& args) {
  // The arguments are placed before the capitals are made, so they turn upper case too.
  std::string text = engine::Localization::Localize(id, args);
  return upper ? engine::ToUpper(text) : text;
}

void LocalizationText::Start() {
  if (!txtObj) txtObj = gameObject()->GetComponent<engine::Text>();
  engine::Ref<LocalizationText> self(this);
  languageChanged_ = engine::Localization::OnLanguageChanged([self] {
    if (LocalizationText* live = self.get()) live->UpdateText();
  });
  UpdateText();
}

void LocalizationText::UpdateText() {
  // Without a label this does nothing; the fields keep their values for Start to show.
  if (engine::Text* label = txtObj.get()) label->SetText(TextFor(localizationID, isUpper, arguments));
}

void LocalizationText::SetLocalizationID(std::string id) {
  localizationID = std::move(id);
  UpdateText();
}

void LocalizationText::SetArguments(std::vector<std::string> values) {
  arguments = std::move(values);
  UpdateText();
}

}  // namespace lumora
