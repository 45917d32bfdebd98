#pragma once
// Shows a text of the localization table on the label of its object and follows every change
// of language at once. `isUpper` shows it in capitals. A text with "{0}", "{1}" ... places
// the arguments there ("LEVEL {0}" with {"7"} -> "LEVEL 7"):
//
//   {"type": "LocalizationText", "fields": {"localizationID": "setting_title", "isUpper": true}}
//   title->GetComponent<LocalizationText>()->SetArguments({std::to_string(level)});
//
// An identifier the table lacks shows as itself.

#include <string>
#include <vector>

#include "platform/localization/Localization.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Text.h"

namespace lumora {

class LocalizationText : public engine::Component {
 public:
  std::string localizationID;  // text identifier in the table
  bool isUpper = false;
  engine::Ref<engine::Text> txtObj;  // the label on the same object, found at start
  std::vector<std::string> arguments;

  // Finds the label, follows language changes and shows the text.
  void Start() override;
  // Shows the identifier's text again (after a change of identifier or arguments).
  void UpdateText();
  void SetLocalizationID(std::string id);
  void SetArguments(std::vector<std::string> values);

  // The text the label shows for `id` now.
  static std::string TextFor(const std::string& id, bool upper, const std::vector<std::string>& arguments);

  std::string TypeName() const override { return "LocalizationText"; }

 private:
  engine::LanguageSubscription languageChanged_;
};

}  // namespace lumora
