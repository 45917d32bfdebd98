#pragma once
// One entry of the language popup: a flag, the language's name and a button that makes it the
// game's language. The popup creates ten from a template and calls Init(i); the settings
// screen keeps one for its list, to show the current language's flag (getImgByLanguage).
//
// The caption is the table's text for the language's name (an identifier such as "Japanese"),
// so each language is shown the way the table writes it. UpdateStatus shows it in capitals and
// marks the entry of the current language; later language changes refresh the caption.

#include <memory>
#include <string>
#include <vector>

#include "platform/localization/Localization.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"

namespace lumora {

struct LanguageData {
  std::string language;                 // the language's name in the table ("English")
  std::shared_ptr<const engine::Sprite> spr;  // its flag
};

class LanguageObj : public engine::Component {
 public:
  // --- Scene settings ---
  std::vector<LanguageData> listLanguage;  // the offered languages, in display order
  std::shared_ptr<const engine::Sprite> notSelected;
  std::shared_ptr<const engine::Sprite> selected;
  engine::Ref<engine::Button> btn;
  engine::Ref<engine::Text> txt;
  engine::Ref<engine::UIImage> flag;

  // --- Run time ---
  int index = 0;
  std::string stringLanguage;

  void Init(int value);
  void UpdateStatus();
  // The flag of the current language (null when the list lacks it).
  std::shared_ptr<const engine::Sprite> getImgByLanguage() const;

  // The button selects this entry's language; language changes refresh the caption.
  void Start() override;
  // Makes this entry's language the game's, stores it and posts ChangeLanguage.
  void Select();

  std::string TypeName() const override { return "LanguageObj"; }

 private:
  void ShowCaption(bool upper);
  engine::LanguageSubscription statusCaption_;  // capitals, from UpdateStatus on
  engine::LanguageSubscription startCaption_;   // as written, from Start on
};

}  // namespace lumora
