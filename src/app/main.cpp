// makeover: the game's executable. It parses the command line and runs the frame loop; the
// game and the engine live in the libraries it links.
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/CommandLine.h"
#include "data/SaveTool.h"
#include "data/StageAuthoring.h"
#include "services/ServicesOptions.h"

namespace {

// `makeover stages import FILE [--assets DIR]`: the catalogue under the assets folder.
int RunStages(std::vector<std::string> args) {
  std::filesystem::path assets;
  // Only the first --assets with a value after it counts. One at the very end of the list is not
  // matched and stays in args.
  for (size_t i = 0; i < args.size(); ++i)
    if (args[i] == "--assets" && i + 1 < args.size()) {
      assets = args[i + 1];
      // Cuts out the flag and its value, two elements: {"import", "FILE", "--assets", "DIR"}
      // becomes {"import", "FILE"}, so the tool sees only its own words. The erase shifts the
      // later elements, hence the break right after it.
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
      break;
    }
  if (assets.empty()) {
    std::error_code ec;
    // With `ec` passed, a failed read_symlink returns an empty path instead of throwing, and
    // FindAssets is then given an empty folder.
    assets = lumora::App::FindAssets(std::filesystem::read_symlink("/proc/self/exe", ec).parent_path());
  }
  if (assets.empty()) {
    std::cerr << "makeover stages: no assets folder found here or next to the program; give --assets DIR\n";
    return lumora::CommandLine::kExitUsage;
  }
  return lumora::RunStagesTool(args, assets, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  // Taken before anything else, so the time handed to App::Run covers argument parsing too.
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> args(argv + 1, argv + argc);
  // The tools are picked by the first word, before any option parsing. The save tool gets the list
  // with that word still in front; RunStages gets it without.
  if (!args.empty() && args[0] == "save") return lumora::RunSaveTool(args, std::cout, std::cerr);
  if (!args.empty() && args[0] == "stages") return RunStages({args.begin() + 1, args.end()});

  lumora::ServicesOptions services;
  if (std::string error = lumora::ServicesOptions::Extract(args, services); !error.empty()) {
    std::cerr << "makeover: " << error << "\n" << lumora::CommandLine::Usage() << lumora::ServicesOptions::Usage();
    return lumora::CommandLine::kExitUsage;
  }
  const auto parsed = lumora::CommandLine::Parse(args);
  if (!parsed.ok()) {
    std::cerr << "makeover: " << parsed.error << "\n" << lumora::CommandLine::Usage() << lumora::ServicesOptions::Usage();
    return lumora::CommandLine::kExitUsage;
  }
  // Looked at only once both parsers have accepted the arguments. The text goes to stdout with
  // exit code 0, while after an error it goes to stderr with kExitUsage.
  if (parsed.options.help) {
    std::cout << lumora::CommandLine::Usage() << lumora::ServicesOptions::Usage();
    return 0;
  }
  return lumora::App::Run(parsed.options, services, start, std::cout, std::cerr);
}
