/*
 * Keeps one reachability value per running engine behind static calls that look the engine up
 * first, so both work without one: a read then answers ViaLocalArea and a write is dropped.
 */
#include "platform/services/Network.h"

namespace engine {

const char* ToString(NetworkReachability reachability) {
  switch (reachability) {
    case NetworkReachability::NotReachable: return "NotReachable";
    case NetworkReachability::ViaCarrier: return "ViaCarrier";
    case NetworkReachability::ViaLocalArea: return "ViaLocalArea";
  }
  return "?";
}

Network::Network(Engine& /*engine*/) {}

NetworkReachability Network::Reachability() {
  Engine* engine = Engine::TryGet();
  return engine ? engine->Service<Network>().reachability_ : NetworkReachability::ViaLocalArea;
}

void Network::SetReachability(NetworkReachability reachability) {
  if (Engine* engine = Engine::TryGet()) engine->Service<Network>().reachability_ = reachability;
}

}  // namespace engine
