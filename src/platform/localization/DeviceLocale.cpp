/*
 * Reports the user's languages through a provider kept in per-class state, and breaks locale names
 * into language and country. Preferred asks the provider again on each call and caches nothing.
 * Parse works alone and needs no provider.
 */
#include "platform/localization/DeviceLocale.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/scene/ClassState.h"
#include "platform/scene/Engine.h"

namespace engine {

namespace {

struct DeviceLocaleState {
  LocaleProvider provider;
};

DeviceLocaleState& LocaleState() { return ClassState<DeviceLocaleState>(); }

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool AllLetters(std::string_view s) {
  for (char c : s)
    if (!std::isalpha(static_cast<unsigned char>(c))) return false;
  return !s.empty();
}

}  // namespace

std::vector<Locale> DeviceLocale::Preferred() {
  const LocaleProvider& provider = LocaleState().provider;
  return provider ? provider() : std::vector<Locale>{};
}

void DeviceLocale::Install(LocaleProvider provider) { LocaleState().provider = std::move(provider); }

Locale DeviceLocale::Parse(std::string_view name) {
  // Drop the character set and modifier: "de_DE.UTF-8@euro" -> "de_DE".
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return {};
  Locale out;
  size_t start = 0;
  int part = 0;
  // The bound includes the size so that a trailing separator, as in "de_", gives one last empty
  // piece, which is ignored. For "zh_Hans_CN" the pieces are "zh", "Hans" and "CN", giving zh and
  // CN.
  while (start <= name.size()) {
    const size_t end = std::min(name.find_first_of("_-", start), name.size());
    const std::string_view piece = name.substr(start, end - start);
    if (part == 0) {
      // A name whose first piece is not all letters is rejected whole, not read in part.
      if (!AllLetters(piece)) return {};
      out.language = Lower(piece);
    } else if (out.country.empty() && (piece.size() == 2 && AllLetters(piece))) {
      out.country = UpperAscii(piece);  // a four-letter script ("Hans") is skipped
    }
    ++part;
    if (end == name.size()) break;
    start = end + 1;
  }
  return out;
}

}  // namespace engine
