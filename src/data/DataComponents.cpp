/*
 * Ties the data and localization types to the prefab format. RegisterDataComponents gives the
 * registry a name for each type and, where there are fields to read, a reader that copies them
 * into the object. Records are values nested in a component's field: GameConfig sits inside
 * DataManager, LanguageData inside the list of LanguageObj.
 */
#include "data/DataComponents.h"

#include "data/DataManager.h"
#include "data/LanguageObj.h"
#include "data/LocalizationSetup.h"
#include "data/LocalizationText.h"
#include "platform/prefab/ComponentRegistry.h"

namespace lumora {

namespace {

void ReadGameConfig(engine::FieldReader& f, GameConfig& c) {
  f.Field("timePlayToShowAds", c.timePlayToShowAds);
  f.Field("timePlayToShowAdsLong", c.timePlayToShowAdsLong);
  f.Field("isShowRate", c.isShowRate);
  f.Field("showRateLevel", c.showRateLevel);
  f.Field("isShowAOA", c.isShowAOA);
  f.Field("levelStartCheck", c.levelStartCheck);
  f.Field("levelCountdown", c.levelCountdown);
}

// A picture field of a component that keeps it as a pointer to const.
void ReadSprite(engine::FieldReader& f, std::string_view name, std::shared_ptr<const engine::Sprite>& out) {
  if (!f.Has(name)) return;
  // Loaded through a pointer to non-const, which then converts to the pointer to const in `out`.
  std::shared_ptr<engine::Sprite> sprite;
  f.Asset(name, sprite);
  out = sprite;
}

}  // namespace

void RegisterDataComponents(engine::ComponentRegistry& registry) {
  registry.RegisterRecord<GameConfig>("GameConfig", ReadGameConfig);
  registry.Register<DataManager>("DataManager", [](engine::FieldReader& f, DataManager& c) {
    // Without the field the optional stays empty, and that is what makes DataManager::Awake read
    // the content file. With it, even a single setting such as levelCountdown keeps the file from
    // being read: the others come from the defaults of GameConfig.
    if (!f.Has("gameConfig")) return;
    GameConfig config;
    f.Field("gameConfig", config);
    c.gameConfig = config;
  });

  registry.Register<LocalizationSetup>("LocalizationSetup");
  registry.Register<LocalizationText>("LocalizationText", [](engine::FieldReader& f, LocalizationText& c) {
    f.Field("localizationID", c.localizationID);
    f.Field("isUpper", c.isUpper);
    f.Ref("txtObj", c.txtObj);
    f.Field("arguments", c.arguments);
  });
  registry.RegisterRecord<LanguageData>("LanguageData", [](engine::FieldReader& f, LanguageData& d) {
    f.Field("language", d.language);
    ReadSprite(f, "spr", d.spr);
  });
  registry.Register<LanguageObj>("LanguageObj", [](engine::FieldReader& f, LanguageObj& c) {
    f.Field("listLanguage", c.listLanguage);
    ReadSprite(f, "notSelected", c.notSelected);
    ReadSprite(f, "selected", c.selected);
    f.Ref("btn", c.btn);
    f.Ref("txt", c.txt);
    f.Ref("flag", c.flag);
  });
}

}  // namespace lumora
