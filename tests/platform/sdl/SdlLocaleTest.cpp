// The device language on a desktop: LANGUAGE (its first usable entry), then LC_ALL, then LANG,
// as the desktop's own programs choose their messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdl/SdlLocale.h"

namespace {

// Sets the three variables for one case and puts them back afterwards.
class LocaleEnvironment {
 public:
  LocaleEnvironment() {
    for (const char* v : kVars) {
      const char* value = std::getenv(v);
      saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
    }
  }
  ~LocaleEnvironment() {
    for (size_t i = 0; i < saved_.size(); ++i) Set(kVars[i], saved_[i] ? saved_[i]->c_str() : nullptr);
  }
  static void Set(const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }

  static constexpr const char* kVars[] = {"LANGUAGE", "LC_ALL", "LANG"};

 private:
  std::vector<std::optional<std::string>> saved_;
};

}  // namespace

TEST(SdlLocale, DesktopVariablesInTheirOrder) {
  struct Case {
    const char* language;
    const char* lcAll;
    const char* lang;
    const char* first;  // language of the first preferred locale
  };
  const std::vector<Case> cases = {
      {nullptr, nullptr, "de_DE.UTF-8", "de"},
      {nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", "fr"},
      {"ja_JP:en", "fr_FR.UTF-8", "de_DE.UTF-8", "ja"},
      {"", "", "pt_BR.UTF-8", "pt"},              // empty variables do not count
      {nullptr, "C.UTF-8", "ko_KR.UTF-8", "ko"},  // neither does the C locale
  };
  LocaleEnvironment keep;
  for (const Case& c : cases) {
    LocaleEnvironment::Set("LANGUAGE", c.language);
    LocaleEnvironment::Set("LC_ALL", c.lcAll);
    LocaleEnvironment::Set("LANG", c.lang);
    const std::vector<engine::Locale> locales = engine::SdlPreferredLocales();
    ASSERT_FALSE(locales.empty()) << c.lang;
    EXPECT_EQ(locales.front().language, c.first) << c.lang;
  }
}
