// Class-wide state has one owner: the running engine. Each game class keeps its static state
// in one struct whose initialisers are the defaults, so a new engine (a restart of the game, the
// next test) starts every class from those defaults, with no reset list to forget a field in.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "audio/SoundManager.h"
#include "core/EventDispatcher.h"
#include "core/PersistentLazySingleton.h"
#include "data/DataManager.h"
#include "data/FileExtend.h"
#include "data/StagesAsset.h"
#include "model/LevelServices.h"
#include "platform/scene/GameObject.h"
#include "services/AdsManager.h"
#include "services/AppsflyerHelper.h"
#include "services/FirebaseManager.h"
#include "services/GoogleMobileAdsManager.h"
#include "services/MaxHelper.h"
#include "services/NotificationManager.h"
#include "support/EngineFixture.h"

using namespace lumora;

namespace {

// Left empty because its case needs only what the base provides: an instance to destroy and the
// flag that remembers it.
class Keeper : public PersistentLazySingleton<Keeper> {};

// One row of the check. Both steps are functions that look the state up when called, because a
// reference taken before the restart would still point at the first engine's state. isDefault must
// only read: creating the thing it looks for would spoil its own answer.
struct Case {
  const char* what;
  std::function<void()> change;     // run in the first engine
  std::function<bool()> isDefault;  // read in both
};

// Building the table touches no state; that happens when a row's functions run. To cover a new
// field, set it in `change` to something other than its initialiser and test it in `isDefault`.
// The last row compares whole generators, which are equal only in the same state, so a single
// discarded draw is enough to show.
std::vector<Case> Cases() {
  return {
      {"LazySingleton instance", [] { EventDispatcher::Instance(); },
       [] { return EventDispatcher::TryGetInstance() == nullptr; }},
      {"PersistentLazySingleton singletonDestroyed",
       [] {
         // The frame run after Destroy lets it take effect before the flag is read.
         engine::GameObject::Destroy(Keeper::Instance()->gameObject());
         engine::Engine::Get().Advance(1);
       },

       [] { return !Keeper::IsSingletonDestroyed(); }},
      {"SoundManager tables",
       [] {
         // The key alone makes the table non-empty, so no sound has to be loaded.
         SoundManager::State().allSounds["Button"] = nullptr;
         // An emplaced but empty value already differs from the default, which holds none at all.
         SoundManager::State().listSoundPlaying.emplace();
       },
       [] { return SoundManager::State().allSounds.empty() && !SoundManager::State().listSoundPlaying; }},
      {"AdsManager flags",
       [] {
         AdsManagerState& s = AdsManager::State();
         s.isInit = s.inEditor = s.isShowCheckAOA = s.isAdShowing = s.maxInitStarted = true;
         s.currentEvent = AdEvent::Success;
         s.currentPlacement = "ingame";
         s.LastTimeShowAd = engine::LocalDateTime::FromParts(2026, 1, 1);
       },
       [] {
         const AdsManagerState& s = AdsManager::State();
         return !s.isInit && !s.inEditor && !s.isShowCheckAOA && !s.isAdShowing && !s.maxInitStarted &&
                s.currentEvent == AdEvent::Load && s.currentPlacement.empty() &&
                s.LastTimeShowAd.seconds == engine::LocalDateTime{}.seconds;
       }},
      {"AdsBase<MaxHelper> units and counters",
       [] {
         AdsBaseState<MaxHelper>& s = MaxHelper::State();
         s.TAG = "[MAX] ";
         s.AppKeyId = "app";
         s.InterIsReady = true;
         s.RewardCountTry = 2;
       },
       [] {
         const AdsBaseState<MaxHelper>& s = MaxHelper::State();
         // Some defaults are texts, not empty strings, so a reset that merely cleared the fields
         // would fail here.
         return s.TAG == "[ADS] " && s.AppKeyId == "UnSupport" && !s.InterIsReady && s.RewardCountTry == 0;
       }},
      {"AppsflyerHelper counts",
       [] {
         AppsflyerHelper::State().TAG = "[Appsflyer] ";
         AppsflyerHelper::State().eventDic.emplace();
       },
       [] { return AppsflyerHelper::State().TAG.empty() && !AppsflyerHelper::State().eventDic; }},
      {"NotificationManager texts",
       [] {
         NotificationManager::State().normalCotent = {"come back"};
         NotificationManager::State().productName = "Other";
       },
       [] {
         return NotificationManager::State().normalCotent.empty() &&
                NotificationManager::State().productName == "Lumora Makeover";
       }},
      {"FileExtend reachability",
       [] {
         FileExtend::State().isConnected = true;
         FileExtend::State().network = engine::NetworkReachability::ViaLocalArea;
       },
       [] {
         return !FileExtend::State().isConnected &&
                FileExtend::State().network == engine::NetworkReachability::NotReachable;
       }},
      {"LevelServices hooks and the measured camera size",
       [] {
         // The hook answers true because the check goes through IsTimeToShowAds(), which has to
         // answer false when no hook is set.
         LevelServices::State().isTimeToShowAds = [] { return true; };
         LevelServices::OriginOrthoByScreen(5);
       },
       [] { return !LevelServices::IsTimeToShowAds() && !LevelServices::State().measuredOrtho; }},
      {"FirebaseManager and GoogleMobileAdsManager completions",
       [] {
         // Even a lambda that does nothing makes a std::function non-empty, so the completions
         // never need to be called.
         FirebaseManager::State().OnDataLoaded = [] {};
         GoogleMobileAdsManager::State().actionFullAds = [] {};
       },
       [] { return !FirebaseManager::State().OnDataLoaded && !GoogleMobileAdsManager::State().actionFullAds; }},
      {"Notification handlers",
       [] {
         // These handler lists are used as class members without a State() call, yet they too must
         // be empty in the next engine.
         DataManager::OnDataLoaded.Add([] {});
         AdsManager::OnStateChanged.Add([](AdType, AdEvent, std::string, std::string) {});
       },
       [] { return DataManager::OnDataLoaded.count() == 0 && AdsManager::OnStateChanged.count() == 0; }},
      {"BaseAsset change handlers",
       [] {
         StagesAsset::OnChanged().push_back([](const StagesAsset::Item&, const std::vector<StagesAsset::Item>&) {});
       },
       [] { return StagesAsset::OnChanged().empty(); }},
      {"BaseAsset draws", [] { StagesAsset::Rng().discard(1); },
       [] { return StagesAsset::Rng() == std::mt19937(20261223); }},
  };
}

class ClassWideState : public testing_support::EngineTest {};

// All rows are changed in one engine, and a single restart has to reset them together. Each row is
// checked for its defaults after the earlier rows have made their changes, so no row may alter
// state that a later one reads.
TEST_F(ClassWideState, ANewEngineStartsEveryClassFromItsInitialisers) {
  const std::vector<Case> cases = Cases();
  for (const Case& c : cases) {
    ASSERT_TRUE(c.isDefault()) << c.what << ": not at its defaults in a fresh engine";
    c.change();
    // isDefault joins its fields with "and", so one changed field is enough to pass here, while
    // after the restart every field must be back. A field that `change` forgets therefore goes
    // unnoticed at this point.
    EXPECT_FALSE(c.isDefault()) << c.what << ": the change did not take";
  }
  Restart();
  // EXPECT keeps the loop going, so one run names every class that leaked.
  for (const Case& c : cases) EXPECT_TRUE(c.isDefault()) << c.what << ": leaked into the next engine";
}

}  // namespace
