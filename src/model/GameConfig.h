#pragma once
// The game's tunable settings. The values below are the authored defaults; the content file
// "config/game_config.json" (when the scene sets none) and four remote values may change them.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace lumora {

struct GameConfig {
  int32_t timePlayToShowAds = 30;      // seconds between interstitials; remote "time_show_ad"
  int32_t timePlayToShowAdsLong = 45;  // the longer pacing; remote "time_show_ad_long"
  bool isShowRate = false;             // the rate popup may be offered; remote "rating_config"
  int32_t showRateLevel = 3;           // offered when the current stage's level is this + 1
  bool isShowAOA = false;              // app-open adverts may show; remote "is_show_aoa"
  int32_t levelStartCheck = 10;        // stage index from whose unlocking on starts check the internet
  int32_t levelCountdown = 3;          // level starts between two such checks

  bool operator==(const GameConfig&) const = default;

  // The settings in a content file's object, over the defaults. Fields may be left out; an
  // unknown or mistyped field gives nullopt and `error` ("/isShowRate: expected true or false").
  static std::optional<GameConfig> FromJson(const nlohmann::json& doc, std::string* error = nullptr);
};

}  // namespace lumora
