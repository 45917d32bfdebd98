#include "data/DataComponents.h"

#include "data/DataManager.h"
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

}  // namespace

void RegisterDataComponents(engine::ComponentRegistry& registry) {
  registry.RegisterRecord<GameConfig>("GameConfig", ReadGameConfig);
  registry.Register<DataManager>("DataManager", [](engine::FieldReader& f, DataManager& c) {
    if (!f.Has("gameConfig")) return;
    GameConfig config;
    f.Field("gameConfig", config);
    c.gameConfig = config;
  });
}

}  // namespace lumora
