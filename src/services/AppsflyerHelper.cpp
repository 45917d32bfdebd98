/*
 * Counts attribution events per kind and sends them to the attribution service. Awake loads the
 * saved counts into a map held in the class-wide state; each Log call then raises one count, saves
 * it and sends the event. Logging does nothing until that map or a registered component exists.
 * Exceptions raised while counting or sending are caught and logged, so they don't reach the game
 * code that called Log.
 */
#include "services/AppsflyerHelper.h"

#include <exception>

#include "platform/log/Log.h"
#include "platform/services/AttributionSdk.h"
#include "platform/services/Services.h"
#include "platform/storage/Preferences.h"

namespace lumora {

// The text serves both as the preference key and as the event name sent out, so changing it makes
// a saved count start again from 0.
const char* AppsflyerHelper::ToString(eventId id) {
  switch (id) {
    case eventId::af_ads_open_app:
      return "af_ads_open_app";
    case eventId::af_inters_logicgame:
      return "af_inters_logicgame";
    case eventId::af_inters_successfullyloaded:
      return "af_inters_successfullyloaded";
    case eventId::af_inters_displayed:
      return "af_inters_displayed";
    case eventId::af_rewarded_logicgame:
      return "af_rewarded_logicgame";
    case eventId::af_rewarded_successfullyloaded:
      return "af_rewarded_successfullyloaded";
    case eventId::af_rewarded_displayed:
      return "af_rewarded_displayed";
    case eventId::af_level_achieved:
      return "af_level_achieved";
  }
  return "?";
}

AppsflyerHelperState& AppsflyerHelper::State() { return engine::ClassState<AppsflyerHelperState>(); }

void AppsflyerHelper::Awake() {
  State().instance = this;
  State().TAG = "[" + name() + "] ";
  LoadEvent();
}

void AppsflyerHelper::Start() {
  try {
    engine::Services::Get().attribution().SetIsDebug(false);
  } catch (const std::exception& e) {
    engine::Log::Error(State().TAG + " Init Exception: " + e.what());
  }
}

void AppsflyerHelper::LoadEvent() {
  // Starts from a fresh map, so counts raised without saving are lost if this runs again before
  // SaveEvent.
  State().eventDic.emplace();
  const engine::Preferences& prefs = engine::Preferences::Get();
  // Relies on the ids running from 0 without gaps and on af_level_achieved being the last; an id
  // added after it would not be loaded, and SetEvent would return 0 for it.
  for (int i = 0; i <= static_cast<int>(eventId::af_level_achieved); ++i) {
    const auto id = static_cast<eventId>(i);
    (*State().eventDic)[id] = prefs.GetInt(ToString(id), 0);
  }
}

// Returns the raised count, so a stored 6 gives 7, or 0 when the counts are not loaded or the id
// is not among them. With autoSave off the new count stays in memory until SaveEvent or a later
// saving call for the same id.
int AppsflyerHelper::SetEvent(eventId id, bool autoSave) {
  if (!State().eventDic) return 0;
  const auto it = State().eventDic->find(id);
  if (it == State().eventDic->end()) return 0;
  const int count = ++it->second;
  if (autoSave) {
    engine::Preferences& prefs = engine::Preferences::Get();
    prefs.SetInt(ToString(id), count);
    prefs.Save();
  }
  return count;
}

void AppsflyerHelper::SaveEvent() {
  if (!State().eventDic) return;
  engine::Preferences& prefs = engine::Preferences::Get();
  for (const auto& [id, count] : *State().eventDic) prefs.SetInt(ToString(id), count);
  prefs.Save();
}

void AppsflyerHelper::Send(eventId id, const std::map<std::string, std::string>& values, const std::string& logTail) {
  engine::Services::Get().attribution().SendEvent(ToString(id), values);
  engine::Log::Info(State().TAG + "Log " + ToString(id) + " " + logTail);
}

void AppsflyerHelper::Log(eventId id) {
  if (!State().instance && !State().eventDic) return;
  try {
    // The count is raised and saved before sending, so an event whose sending throws still counts.
    const std::string count = std::to_string(SetEvent(id, true));
    Send(id, {{ToString(id), count}}, count);
  } catch (const std::exception& e) {
    engine::Log::Error(State().TAG + "Log " + e.what());
  }
}

// Sends the given pair instead of the count, which is still raised and saved.
void AppsflyerHelper::Log(eventId id, const std::string& param, const std::string& value) {
  if (!State().instance && !State().eventDic) return;
  try {
    SetEvent(id, true);
    Send(id, {{param, value}}, param + " " + value);
  } catch (const std::exception& e) {
    engine::Log::Error(State().TAG + "Log " + e.what());
  }
}

}  // namespace lumora
