#pragma once
// The device's preferred languages for DeviceLocale. On a desktop (Linux, BSD) the first of
// LANGUAGE (its first entry), LC_ALL and LANG that names a language decides, as for the
// desktop's own programs; elsewhere, and when none of them does, SDL's preferred locales.

#include <vector>

#include "platform/localization/DeviceLocale.h"

namespace engine {

std::vector<Locale> SdlPreferredLocales();
// Installs SdlPreferredLocales as the running engine's DeviceLocale provider.
void InstallSdlLocale();

}  // namespace engine
