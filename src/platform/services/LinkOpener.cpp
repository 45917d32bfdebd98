/*
 * Checks the form of a link and records each attempt as one JSON line, refused or not; a true from
 * Open means that Refusal found no objection.
 */
#include "platform/services/LinkOpener.h"

#include <cctype>

#include "platform/services/Services.h"

namespace engine {

std::string StandInLinkOpener::Refusal(const std::string& url) {
  if (url.empty()) return "empty link";
  // The first colon ends the scheme; one at index 0 leaves the scheme empty and is refused like a
  // missing one.
  const size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return "no scheme in '" + url + "'";
  for (size_t i = 0; i < colon; ++i) {
    const auto c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return "bad scheme in '" + url + "'";
  }
  for (const char ch : url) {
    // As unsigned values, UTF-8 bytes from 0x80 up pass this test; as negative signed chars they
    // would count as control characters.
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7f) return "unescaped space or control character in '" + url + "'";
  }
  return {};
}

bool StandInLinkOpener::Open(const std::string& url, std::string* error) {
  const std::string refusal = Refusal(url);
  JsonLine& line = services_.events().Begin().Add("event", "open").Add("url", url);
  if (!refusal.empty()) line.Add("error", refusal);
  services_.events().Append(Services::kLinksFile, line);
  if (!refusal.empty() && error) *error = refusal;
  return refusal.empty();
}

}  // namespace engine
