/*
 * Builds the settings by starting from the defaults and overwriting the fields that the JSON
 * object holds. An exception at any point discards the partly filled copy, so the caller gets
 * complete settings or nullopt.
 */
#include "model/GameConfig.h"

#include <stdexcept>

#include "core/JsonFields.h"

namespace lumora {

std::optional<GameConfig> GameConfig::FromJson(const nlohmann::json& doc, std::string* error) {
  try {
    GameConfig c;
    JsonFields f(doc, "");
    f.Int("timePlayToShowAds", c.timePlayToShowAds);
    f.Int("timePlayToShowAdsLong", c.timePlayToShowAdsLong);
    f.Bool("isShowRate", c.isShowRate);
    f.Int("showRateLevel", c.showRateLevel);
    f.Bool("isShowAOA", c.isShowAOA);
    f.Int("levelStartCheck", c.levelStartCheck);
    f.Int("levelCountdown", c.levelCountdown);
    f.Done();
    return c;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

}  // namespace lumora
