#pragma once
// The languages the device's user prefers, most preferred first, as the platform reports them.
// The backend installs the platform's answer (src/platform/sdl: SDL's preferred locales, on a
// desktop the LANGUAGE, LC_ALL and LANG variables); without one the list is empty.
//
//   for (const Locale& l : DeviceLocale::Preferred()) ...   // {"de", "DE"}, {"en", ""}
//
// Main thread only; the provider belongs to the running engine.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Locale {
  std::string language;  // ISO 639 code in lower case: "de", "zh", "pt"
  std::string country;   // ISO 3166 code in upper case, or empty: "DE", "BR"
  bool operator==(const Locale&) const = default;
};

using LocaleProvider = std::function<std::vector<Locale>()>;

class DeviceLocale {
 public:
  static std::vector<Locale> Preferred();
  static void Install(LocaleProvider provider);  // empty: no languages reported

  // "de_DE.UTF-8", "pt-BR", "zh_Hans_CN@x", "fr" -> language and country; "C", "POSIX" and
  // empty names give an empty language.
  static Locale Parse(std::string_view name);
};

}  // namespace engine
