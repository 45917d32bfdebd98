// makeover: the game's executable. It parses the command line and runs the frame loop; the
// game and the engine live in the libraries it links.
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/CommandLine.h"
#include "data/SaveTool.h"
#include "services/ServicesOptions.h"

int main(int argc, char** argv) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "save") return lumora::RunSaveTool(args, std::cout, std::cerr);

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
  if (parsed.options.help) {
    std::cout << lumora::CommandLine::Usage() << lumora::ServicesOptions::Usage();
    return 0;
  }
  return lumora::App::Run(parsed.options, services, start, std::cout, std::cerr);
}
