#pragma once
// How the SDK stand-ins behave: latencies (real seconds), failure rates (0..1), advert lengths,
// revenues and the random seed. Read from "assets/config/services.json" (or the file given
// with --services); every key is optional and keeps the default below when absent.
//
//   {"seed": 7, "offline": false,
//    "mediation": {"initLatency": 1.0,
//                  "interstitial": {"loadLatency": 2, "loadFailRate": 0.1, "showFailRate": 0,
//                                   "length": 5, "revenue": 0.002, "network": "AppLovin"},
//                  "rewarded": {...}, "banner": {...}, "bannerRefresh": 30},
//    "mobileAds": {"initLatency": 0.5, "appOpen": {...}, "interstitial": {...}},
//    "analytics": {"dependencyLatency": 0.2, "dependencyStatus": "Available", "fetchLatency": 0.5},
//    "review": {"requestLatency": 0.5, "requestFailRate": 0, "launchLatency": 1.0},
//    "closeDelay": 0}
//
// A file that is not JSON is one error naming the file, and every default is used. A key of the
// wrong type or out of range is one error naming the file and the key (as a JSON pointer), and
// that key keeps its default. An unknown key is a warning. Nothing here throws.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

struct AdFormatConfig {
  double loadLatency = 1.0;   // seconds from a load request to loaded / failed
  double loadFailRate = 0.0;  // share of loads that fail with "no fill"
  double showFailRate = 0.0;  // share of shows of a loaded advert that fail to display
  double length = 5.0;        // seconds a full-screen advert stays up (its countdown)
  double revenue = 0.001;     // USD reported per paid impression
  std::string network = "AppLovin";
};

struct ServicesConfig {
  uint64_t seed = 1;
  bool offline = false;  // the network reads as unreachable
  // Seconds a full-screen advert stays after its countdown before it closes by itself
  // (headless). 0: it closes at the end of its length (a rewarded video's close is still
  // reported after its reward).
  double closeDelay = 0.0;

  struct Mediation {
    double initLatency = 1.0;
    AdFormatConfig interstitial{2.0, 0.0, 0.0, 5.0, 0.002, "AppLovin"};
    AdFormatConfig rewarded{3.0, 0.0, 0.0, 15.0, 0.01, "AppLovin"};
    AdFormatConfig banner{1.0, 0.0, 0.0, 0.0, 0.0003, "AppLovin"};
    double bannerRefresh = 30.0;  // seconds between paid banner impressions (0: only the first)
  } mediation;

  struct MobileAds {
    double initLatency = 0.5;
    AdFormatConfig appOpen{1.5, 0.0, 0.0, 4.0, 0.004, "Google AdMob"};
    AdFormatConfig interstitial{2.0, 0.0, 0.0, 5.0, 0.002, "Google AdMob"};
  } mobileAds;

  struct Analytics {
    double dependencyLatency = 0.2;
    std::string dependencyStatus = "Available";  // or "UnavailableOther", "UnavailableMissing", ...
    double fetchLatency = 0.5;
  } analytics;

  struct Review {
    double requestLatency = 0.5;
    double requestFailRate = 0.0;
    double launchLatency = 1.0;
  } review;

  // Parses `text`; `source` names it in messages. Never fails: bad parts keep their defaults.
  static ServicesConfig Parse(std::string_view text, const std::string& source);
  // Reads and parses `file`. A missing file is one error naming it, and the defaults.
  static ServicesConfig Load(const std::filesystem::path& file);

  static constexpr const char* kDefaultFile = "config/services.json";  // under the assets folder
};

}  // namespace engine
