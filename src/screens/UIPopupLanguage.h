#pragma once
// The language popup: ten entries made from one template, one per language the game offers;
// picking one makes it the game's language, and every entry then shows which one is current.
// The entries stand in two columns from the top of `languageGroup`.
// Back closes the popup (HideLanguage).

#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Object.h"
#include "ui/UICore.h"

namespace engine {
class Button;
class Transform;
}  // namespace engine

namespace lumora {

class LanguageObj;

class UIPopupLanguage : public UICore {
 public:
  static constexpr int kLanguages = 10;
  static constexpr int kColumns = 2;

  engine::Ref<engine::Button> btnBack;
  std::string entryPrefab = "prefabs/LanguageObj";  // the entry template under the assets folder
  engine::Ref<engine::Transform> languageGroup;    // the entries are made under it
  engine::Vector2 spacing{30, 24};                  // between the entries' rectangles
  std::vector<engine::Ref<LanguageObj>> languageObjs;  // run time: the ten entries

  void ChangeLanguageHandler();

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  std::string TypeName() const override { return "UIPopupLanguage"; }
};

}  // namespace lumora
