#include "services/ServicesOptions.h"

#include <charconv>

#include "model/PlayerData.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/services/AdOverlay.h"
#include "platform/services/Network.h"
#include "platform/services/Services.h"
#include "services/FirebaseManager.h"

namespace lumora {

std::string ServicesOptions::Usage() {
  return "  --services FILE   settings of the SDK stand-ins (default assets/config/services.json)\n"
         "  --seed N          seed of the stand-ins' random outcomes\n"
         "  --offline         start with the network unreachable\n";
}

std::string ServicesOptions::Extract(std::vector<std::string>& args, ServicesOptions& out) {
  // Works on copies, so that an early return with an error leaves both `args` and `out` as they
  // were.
  ServicesOptions found = out;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::string name = arg, value;
    bool inlineValue = false;
    // Splits at the first '=' only: "--services=a=b.json" gives the file "a=b.json". Arguments
    // without leading dashes are not split.
    if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
      inlineValue = true;
    }
    auto takeValue = [&]() -> bool {
      if (inlineValue) return true;
      if (i + 1 >= args.size()) return false;
      // Moves the loop index on as well, so the value is not read again as an argument of its own.
      value = args[++i];
      return true;
    };
    if (name == "--offline") {
      if (inlineValue) return "--offline takes no value";
      found.offline = true;
    } else if (name == "--services") {
      if (!takeValue() || value.empty()) return "--services needs a file";
      found.servicesFile = value;
    } else if (name == "--seed") {
      if (!takeValue()) return "--seed needs a number";
      uint64_t seed = 0;
      const auto result = std::from_chars(value.data(), value.data() + value.size(), seed);
      // The whole text must be used up: "12x" stops at the x and is refused, as are "-1" and
      // numbers too large for 64 bits.
      if (value.empty() || result.ec != std::errc() || result.ptr != value.data() + value.size())
        return "--seed: not a whole number of 0 or more: " + value;
      found.seed = seed;
    } else {
      rest.push_back(arg);
    }
  }
  out = std::move(found);
  args = std::move(rest);
  return {};
}

void ServicesOptions::Apply(engine::Engine& engine, bool window) const {
  engine::Services& services = engine.Service<engine::Services>();
  // The flags are laid over the file afterwards, so they win. Offline can only be switched on
  // here: a file that says offline stays offline without the flag.
  engine::ServicesConfig config = servicesFile ? engine::ServicesConfig::Load(*servicesFile) : services.config();
  if (seed) config.seed = *seed;
  if (offline) config.offline = true;
  services.Configure(config);
  if (config.offline) engine::Network::SetReachability(engine::NetworkReachability::NotReachable);
  services.SetDeterministic(!window);

  engine::GameObject* overlay = engine::GameObject::Create("AdOverlay");
  overlay->DontDestroyOnLoad();
  overlay->AddComponent<engine::AdOverlay>()->SetManualClose(window);

  // Only stores the function; FirebaseManager::Init runs when the player data calls it.
  PlayerData::SetAnalyticsInit([] { FirebaseManager::Init(nullptr); });
}

}  // namespace lumora
