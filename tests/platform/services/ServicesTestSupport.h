#pragma once
// Reading what the SDK stand-ins wrote: their event files, one JSON object per line.

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/Services.h"

namespace services_test {

using Json = nlohmann::ordered_json;

// Every line of the event file, after writing out what is buffered.
inline std::vector<Json> ReadEvents(const char* file) {
  engine::Services& services = engine::Services::Get();
  services.events().FlushAndWait();
  std::vector<Json> out;
  std::ifstream in(services.events().PathOf(file));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(Json::parse(line));
  return out;
}

// The lines whose "event" is `event` (and, when given, whose "format" is `format`).
inline std::vector<Json> Events(const char* file, std::string_view event, std::string_view format = {}) {
  std::vector<Json> out;
  for (Json& j : ReadEvents(file))
    if (j.value("event", "") == event && (format.empty() || j.value("format", "") == format)) out.push_back(j);
  return out;
}

// The "event" of every line, in order.
inline std::vector<std::string> EventNames(const char* file) {
  std::vector<std::string> out;
  for (const Json& j : ReadEvents(file)) out.push_back(j.value("event", ""));
  return out;
}

}  // namespace services_test
