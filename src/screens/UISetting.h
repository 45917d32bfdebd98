#pragma once
// The settings popup: the sound, music and vibration switches (persistent switches placed on
// it), the version of the game, and the language row, whose flag follows every change of
// language while the popup is open. Back closes it (HideSetting); the language button opens
// the language popup (ShowLanguage).

#include "platform/scene/Object.h"
#include "ui/UICore.h"

namespace engine {
class Button;
class Text;
class UIImage;
}  // namespace engine

namespace lumora {

class LanguageObj;

class UISetting : public UICore {
 public:
  engine::Ref<engine::Button> btnBack;
  engine::Ref<engine::Button> btnLanguage;
  engine::Ref<engine::Text> txtAppVersion;
  engine::Ref<LanguageObj> languageObj;  // only for its list of languages and flags
  engine::Ref<engine::UIImage> currentLanguageImg;

  // "1.0.5" -> "105".
  static std::string VersionText(const std::string& version);
  void ChangeLanguageHandler();

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  std::string TypeName() const override { return "UISetting"; }
};

}  // namespace lumora
