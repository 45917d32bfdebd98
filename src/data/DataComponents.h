#pragma once
// Registers the data manager and the settings record with the prefab format, so the scene can
// place the manager and, if it wants, set the settings (else "config/game_config.json" is used):
//
//   {"type": "DataManager", "fields": {"gameConfig": {"timePlayToShowAds": 30, "isShowAOA": true}}}
//
// The settings take the fields of GameConfig; those left out keep their defaults. Also the
// localization pieces: LocalizationSetup, LocalizationText (localizationID, isUpper, txtObj,
// arguments), LanguageObj (listLanguage of LanguageData {language, spr}, notSelected,
// selected, btn, txt, flag).

namespace engine {
class ComponentRegistry;
}

namespace lumora {

void RegisterDataComponents(engine::ComponentRegistry& registry);

}  // namespace lumora
