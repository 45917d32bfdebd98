#pragma once
// The game's attribution events: the advert funnel (wanted, loaded, displayed) and level
// achievements. Each kind keeps a running count in the preferences under its own name
// ("af_inters_displayed" ...), so counts survive restarts; an event sent without a parameter
// carries its count:
//
//   AppsflyerHelper::Log(AppsflyerHelper::eventId::af_inters_logicgame);   // "af_inters_logicgame" = "7"
//   AppsflyerHelper::Log(AppsflyerHelper::eventId::af_level_achieved, "level", "12");  // counted, not sent
//
// One component in the scene registers itself when created; before that Log does nothing.
// Every counted event is written to the preferences at once. Main thread only.

#include <map>
#include <optional>
#include <string>

#include "platform/scene/Component.h"

namespace lumora {

struct AppsflyerHelperState;

class AppsflyerHelper : public engine::Component {
 public:
  enum class eventId {
    af_ads_open_app = 0,
    af_inters_logicgame = 1,
    af_inters_successfullyloaded = 2,
    af_inters_displayed = 3,
    af_rewarded_logicgame = 4,
    af_rewarded_successfullyloaded = 5,
    af_rewarded_displayed = 6,
    af_level_achieved = 7
  };
  static const char* ToString(eventId id);

  // The class-wide state (below), one per run of the game.
  static AppsflyerHelperState& State();

  static void Log(eventId id);
  static void Log(eventId id, const std::string& param, const std::string& value);
  static void SaveEvent();
  static int SetEvent(eventId id, bool autoSave = true);
  static void LoadEvent();

  void Awake() override;
  void Start() override;
  std::string TypeName() const override { return "AppsflyerHelper"; }

 private:
  static void Send(eventId id, const std::map<std::string, std::string>& values, const std::string& logTail);
};

// The class-wide state of AppsflyerHelper, one per run of the game (engine::ClassState).
struct AppsflyerHelperState {
  engine::Ref<AppsflyerHelper> instance;
  std::string TAG;
  std::optional<std::map<AppsflyerHelper::eventId, int>> eventDic;
};

}  // namespace lumora
