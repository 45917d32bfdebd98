/*
 * Records each attribution call as one JSON line in the attribution log, with an event's values
 * nested in an object of their own, and keeps no state between calls.
 */
#include "platform/services/StandInAttribution.h"

namespace engine {

void StandInAttribution::SendEvent(std::string_view name, const std::map<std::string, std::string>& values) {
  JsonLine& line = services_.events().Begin().Add("event", "send_event").Add("name", name).BeginObject("values");
  for (const auto& [key, value] : values) line.Add(key, value);
  services_.events().Append(Services::kAttributionFile, line.EndObject());
}

void StandInAttribution::SetIsDebug(bool on) {
  services_.events().Append(Services::kAttributionFile,
                            services_.events().Begin().Add("event", "set_debug").Add("on", on));
}

}  // namespace engine
