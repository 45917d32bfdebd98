/*
 * Settles the current language at startup and writes to the preferences what the table accepted,
 * not what was asked for. Awake loads the table first, since a language is set from it, then tries
 * the saved name or, without one, the device's language, with the fallback behind both.
 * SetLocalization stores later choices through the same StoreCurrent.
 */
#include "data/LocalizationSetup.h"

#include <map>

#include "platform/localization/Localization.h"
#include "platform/log/Log.h"
#include "platform/storage/Preferences.h"

namespace lumora {

namespace {

// Stores the table's current language.
void StoreCurrent() {
  const std::string& current = engine::Localization::CurrentLanguage();
  // With no current language nothing is written, so a stored choice is not replaced by an empty
  // name.
  if (current.empty()) return;
  engine::Preferences& prefs = engine::Preferences::Get();
  prefs.SetString(LocalizationSetup::kPreferenceKey, current);
  prefs.Save();
}

// English, or the table's first language when it has no English column.
void SetFallbackLanguage() {
  if (engine::Localization::SetCurrentLanguage(LocalizationSetup::kFallbackLanguage)) return;
  const engine::LocalizationTable* table = engine::Localization::table();
  if (table && !table->languages().empty()) engine::Localization::SetCurrentLanguage(table->languages().front());
}

}  // namespace

std::string LocalizationSetup::MapDeviceLanguage(const std::vector<engine::Locale>& preferred) {
  static const std::map<std::string, std::string, std::less<>> kByCode = {
      {"zh", "Chinese"}, {"fr", "French"},  {"de", "German"},  {"it", "Italian"},   {"ja", "Japanese"},
      {"ko", "Korean"},  {"ru", "Russian"}, {"es", "Spanish"}, {"vi", "Vietnamese"}};
  if (preferred.empty()) return kFallbackLanguage;
  // Only the first locale counts: "pt" before "fr" gives English, not French.
  const auto it = kByCode.find(preferred.front().language);
  return it == kByCode.end() ? kFallbackLanguage : it->second;
}

void LocalizationSetup::Awake() {
  if (!engine::Localization::Load()) return;  // logged; the labels show identifiers
  engine::Preferences& prefs = engine::Preferences::Get();
  if (prefs.HasKey(kPreferenceKey)) {
    const std::string saved = prefs.GetString(kPreferenceKey);
    // An accepted name is already the stored one, so this path writes nothing.
    if (engine::Localization::SetCurrentLanguage(saved)) return;
    engine::Log::Warning("[Localization] the saved language \"" + saved + "\" is not in the table; using English");
    SetFallbackLanguage();
  } else {
    const std::string device = MapDeviceLanguage(engine::DeviceLocale::Preferred());
    // A device language the table lacks goes to the fallback without being tried.
    if (!engine::Localization::HasLanguage(device) || !engine::Localization::SetCurrentLanguage(device))
      SetFallbackLanguage();
  }
  StoreCurrent();
}

void LocalizationSetup::SetLocalization(std::string_view localization) {
  if (engine::Localization::SetCurrentLanguage(localization)) StoreCurrent();
}

}  // namespace lumora
