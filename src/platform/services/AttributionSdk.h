#pragma once
// The attribution SDK: in-app events with text values, and its debug switch. Main thread.

#include <map>
#include <string>
#include <string_view>

namespace engine {

class AttributionSdk {
 public:
  virtual ~AttributionSdk() = default;
  virtual void SendEvent(std::string_view name, const std::map<std::string, std::string>& values) = 0;
  virtual void SetIsDebug(bool on) = 0;
};

}  // namespace engine
