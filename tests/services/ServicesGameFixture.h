/*
 * Gives each test an engine whose advert, analytics and attribution services run on fixed
 * settings, and reads back what they recorded. SetUp applies TestConfig, ChangeConfig alters the
 * settings in force, and Restart goes back to TestConfig. The Make helpers put managers into the
 * scene, Until steps the engine to a condition, and Analytics and Attribution filter the event
 * files. A fixture that overrides SetUp has to call this one before it makes managers, and
 * pointers to managers don't outlive a Restart.
 */
#pragma once
// A game scene for the advertising, analytics and engagement parts: the SDK stand-ins with
// known latencies and no random failures (deterministic), and helpers that place the managers
// as the scene does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/DataManager.h"
#include "platform/scene/GameObject.h"
#include "platform/services/Services.h"
#include "platform/services/ServicesTestSupport.h"
#include "services/AdsManager.h"
#include "services/AppsflyerHelper.h"
#include "services/FirebaseManager.h"
#include "services/MaxHelper.h"
#include "support/EngineFixture.h"

namespace services_test {

class ServicesGameTest : public testing_support::EngineTest {
 protected:
  void SetUp() override { ConfigureServices(); }

  static engine::ServicesConfig TestConfig() {
    engine::ServicesConfig c;
    c.seed = 1;
    c.closeDelay = 0.25;
    c.mediation.initLatency = 0.5;
    // The braces fill the fields by position, so reordering them in the settings type would change
    // these values without an error where the types still fit. Tests rely on the numbers, such as
    // the 1 s load time and the value 0.002.
    c.mediation.interstitial = {1.0, 0.0, 0.0, 2.0, 0.002, "NetA"};
    c.mediation.rewarded = {1.0, 0.0, 0.0, 3.0, 0.01, "NetB"};
    c.mediation.banner = {0.5, 0.0, 0.0, 0.0, 0.0003, "NetC"};
    c.mediation.bannerRefresh = 0;
    c.mobileAds.initLatency = 0.2;
    c.mobileAds.appOpen = {0.5, 0.0, 0.0, 2.0, 0.004, "AdNet"};
    c.mobileAds.interstitial = {0.5, 0.0, 0.0, 2.0, 0.0015, "AdNet"};
    c.analytics.dependencyLatency = 0.1;
    c.analytics.fetchLatency = 0.2;
    return c;
  }
  void ConfigureServices(const engine::ServicesConfig& c = TestConfig()) {
    engine::Services::Get().Configure(c);
    engine::Services::Get().SetDeterministic(true);
  }
  // Works on a copy of the current settings, so earlier changes stay in force. It can be called in
  // mid-test, for example to let loads succeed and then make shows fail.
  void ChangeConfig(const std::function<void(engine::ServicesConfig&)>& change) {
    engine::ServicesConfig c = engine::Services::Get().config();
    change(c);
    engine::Services::Get().Configure(c);
  }
  // Hides the base's Restart, which is not virtual, so that the new engine gets the test settings
  // too. Changes made with ChangeConfig are dropped.
  void Restart() {
    EngineTest::Restart();
    ConfigureServices();
  }

  // The data manager, started (its saved data loaded, OnDataLoaded raised).
  lumora::DataManager* MakeData() {
    auto* data = engine::GameObject::Create("DataManager")->AddComponent<lumora::DataManager>();
    Frames(1);
    return data;
  }
  lumora::AdsManager* MakeAds(lumora::AdMobile network = lumora::AdMobile::MAX, bool initAtStart = true) {
    engine::GameObject* object = engine::GameObject::Create("AdsManager");
    // The object stays inactive until the fields are set, so that the manager starts with this
    // network and this initAtStart and not with the defaults.
    object->SetActive(false);
    auto* ads = object->AddComponent<lumora::AdsManager>();
    ads->adNetWork = network;
    ads->initAtStart = initAtStart;
    object->SetActive(true);
    return ads;
  }
  lumora::MaxHelper* MakeMax() {
    engine::GameObject* object = engine::GameObject::Create("MaxHelper");
    // Inactive for the same reason as in MakeAds: the key and the unit ids must be there when the
    // adapter starts.
    object->SetActive(false);
    auto* max = object->AddComponent<lumora::MaxHelper>();
    max->sdkKey = "test-sdk-key-0001";
    max->interIdANDROID = "inter-unit";
    max->rewardIdANDROID = "reward-unit";
    max->bannerIdANDROID = "banner-unit";
    object->SetActive(true);
    return max;
  }
  lumora::FirebaseManager* MakeFirebase() {
    return engine::GameObject::Create("FirebaseManager")->AddComponent<lumora::FirebaseManager>();
  }
  lumora::AppsflyerHelper* MakeAppsflyer() {
    return engine::GameObject::Create("AppsflyerHelper")->AddComponent<lumora::AppsflyerHelper>();
  }
  // Steps frames until `done` holds (at most `seconds`); true when it does.
  bool Until(const std::function<bool()>& done, double seconds = 30) {
    // The limit is counted in frames, so 3 s is 180 of them. The condition is tested before each
    // frame, so one that already holds costs no time, and once more at the end, so it must not
    // have side effects.
    for (int i = 0; i < static_cast<int>(seconds * 60) && !done(); ++i) Frames(1);
    return done();
  }

  // Attribution events sent, as "name=value" of their one value.
  std::vector<std::string> Attribution() {
    std::vector<std::string> out;
    // An event with several values gives one entry for each, in the form name:key=value. The
    // values must be JSON strings, as get throws on other types.
    for (const Json& j : Events(engine::Services::kAttributionFile, "send_event"))
      for (const auto& [k, v] : j["values"].items())
        out.push_back(j["name"].get<std::string>() + ":" + k + "=" + v.get<std::string>());
    return out;
  }
  // Analytics events logged, by name.
  std::vector<Json> Analytics(const std::string& name) {
    std::vector<Json> out;
    // The whole name must match, so "ad_impression" does not pick up "ad_impression_abi".
    for (const Json& j : Events(engine::Services::kAnalyticsFile, "log_event"))
      if (j["name"] == name) out.push_back(j);
    return out;
  }
};

}  // namespace services_test
