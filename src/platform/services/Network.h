#pragma once
// The device's internet reachability as the phone reports it: none, carrier data or a local
// area network (Wi-Fi). One value per engine; the desktop and headless runners start reachable
// over the local network, `--offline` and tests set it.
//
//   if (Network::Reachability() == NetworkReachability::NotReachable) ShowNoInternet();
//   Network::SetReachability(NetworkReachability::ViaCarrier);   // a test on mobile data
//
// Main thread only. Reading it never touches a real network.

#include "platform/scene/Engine.h"

namespace engine {

enum class NetworkReachability { NotReachable, ViaCarrier, ViaLocalArea };

const char* ToString(NetworkReachability reachability);

class Network : public Subsystem {
 public:
  explicit Network(Engine& engine);

  // The running engine's value; ViaLocalArea when no engine runs.
  static NetworkReachability Reachability();
  static void SetReachability(NetworkReachability reachability);

 private:
  NetworkReachability reachability_ = NetworkReachability::ViaLocalArea;
};

}  // namespace engine
