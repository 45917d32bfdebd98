#pragma once
// One row of the language gallery sandbox scene (assets/scenes/sandbox/app/languages.json): a
// language entry of the kind the language popup shows (flag, name, press to switch) and a label
// with a few of the table's texts in that row's language, so every script can be seen at once.
// Like the popup, the row refreshes its entry on every ChangeLanguage.

#include <string>
#include <vector>

#include "data/LanguageObj.h"
#include "platform/scene/Component.h"
#include "platform/ui/Text.h"

namespace engine {
class ComponentRegistry;
}

namespace lumora {

class LanguageGalleryRow : public engine::Component {
 public:
  engine::Ref<LanguageObj> entry;
  int index = 0;                       // which of the entry's languages
  engine::Ref<engine::Text> sample;    // shows `sampleIDs` in that language
  std::vector<std::string> sampleIDs;

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  std::string TypeName() const override { return "LanguageGalleryRow"; }

  static void Register(engine::ComponentRegistry& registry);

 private:
  void Refresh();
};

}  // namespace lumora
