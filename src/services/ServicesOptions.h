#pragma once
// The command-line flags of the SDK stand-ins, for the program's main:
//
//   --services FILE   the stand-ins' settings instead of assets/config/services.json
//   --seed N          the seed of their random outcomes (overrides the file's)
//   --offline         the network is unreachable from the start
//
//   lumora::ServicesOptions services;
//   if (std::string error = lumora::ServicesOptions::Extract(args, services); !error.empty()) ...usage, exit 2
//   ... build the engine ...
//   services.Apply(engine, /*window=*/!headless);   // before the scene loads
//
// Extract takes the flags (also as --flag=value) out of the argument list and leaves the rest,
// in order, for the program's own parser. Apply configures the engine's Services, makes their
// threads deterministic in a headless run, puts the advert overlay in the scene (the window
// waits for the player to close adverts; headless they close by themselves) and connects the
// analytics gateway to the data manager's start-up.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace lumora {

struct ServicesOptions {
  std::optional<std::filesystem::path> servicesFile;
  std::optional<uint64_t> seed;
  bool offline = false;

  // Empty when fine; else what is wrong ("--seed: not a whole number: x"), `args` untouched.
  static std::string Extract(std::vector<std::string>& args, ServicesOptions& out);
  static std::string Usage();  // the three lines above, for the program's help

  void Apply(engine::Engine& engine, bool window) const;
};

}  // namespace lumora
