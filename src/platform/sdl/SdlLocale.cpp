/*
 * Builds the list of preferred languages, best first, from the environment on Unix desktops and
 * otherwise from SDL. The first variable that yields a language settles it, and its entries are
 * not mixed with those of later variables.
 */
#include "platform/sdl/SdlLocale.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

namespace engine {

std::vector<Locale> SdlPreferredLocales() {
  std::vector<Locale> out;
#if defined(__unix__) && !defined(__ANDROID__)
  for (const char* variable : {"LANGUAGE", "LC_ALL", "LANG"}) {
    const char* value = std::getenv(variable);
    if (!value) continue;
    std::string_view list(value);
    // LANGUAGE is a list by preference: "fr_CA:fr:en".
    for (size_t start = 0; start <= list.size();) {
      // Clamping to the size makes the last entry end the loop: in "fr_CA:fr:en" the ends are 5, 8
      // and 11, and start 12 is past the size.
      const size_t end = std::min(list.find(':', start), list.size());
      Locale locale = DeviceLocale::Parse(list.substr(start, end - start));
      if (!locale.language.empty()) out.push_back(std::move(locale));
      start = end + 1;
    }
    if (!out.empty()) return out;
  }
#endif
  if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
    for (const SDL_Locale* l = locales; l->language; ++l) {
      Locale locale = DeviceLocale::Parse(l->language);
      if (locale.language.empty()) continue;
      // The country may be null; the cast is needed because toupper is undefined for negative char
      // values.
      if (l->country)
        for (const char* c = l->country; *c; ++c)
          locale.country += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
      out.push_back(std::move(locale));
    }
    SDL_free(locales);
  }
  return out;
}

void InstallSdlLocale() { DeviceLocale::Install(SdlPreferredLocales); }

}  // namespace engine
