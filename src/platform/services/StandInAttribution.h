#pragma once
// The attribution SDK in test mode: every in-app event and debug switch goes to
// "attribution.jsonl" as {"event":"send_event","name":...,"values":{...}}.

#include "platform/services/AttributionSdk.h"
#include "platform/services/Services.h"

namespace engine {

class StandInAttribution : public AttributionSdk {
 public:
  explicit StandInAttribution(Services& services) : services_(services) {}
  void SendEvent(std::string_view name, const std::map<std::string, std::string>& values) override;
  void SetIsDebug(bool on) override;

 private:
  Services& services_;
};

}  // namespace engine
