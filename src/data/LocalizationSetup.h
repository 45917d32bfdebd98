#pragma once
// Chooses the game's language when the first scene opens and keeps the choice: the player's
// saved choice ("CurrentLanguage"), else the device's language mapped onto the ten languages
// the game offers (Chinese, French, German, Italian, Japanese, Korean, Russian, Spanish,
// Vietnamese; any other language is English). The choice is stored at once.
//
// Bad input keeps the game going: a damaged or missing table is logged by the table and the
// labels show identifiers (the saved choice is left as it is, so a repaired table brings it
// back); a saved language the table lacks becomes English and the preference is rewritten.

#include <string>
#include <string_view>
#include <vector>

#include "platform/localization/DeviceLocale.h"
#include "platform/scene/Component.h"

namespace lumora {

class LocalizationSetup : public engine::Component {
 public:
  static constexpr const char* kPreferenceKey = "CurrentLanguage";
  static constexpr const char* kFallbackLanguage = "English";

  // Reads the table and sets the language (before any label shows a text).
  void Awake() override;

  // Sets the language and stores it under "CurrentLanguage" (nothing changes, with a warning,
  // when the table lacks it).
  static void SetLocalization(std::string_view localization);

  // The game's name of the device's language: the first preferred locale's language decides.
  static std::string MapDeviceLanguage(const std::vector<engine::Locale>& preferred);

  std::string TypeName() const override { return "LocalizationSetup"; }
};

}  // namespace lumora
