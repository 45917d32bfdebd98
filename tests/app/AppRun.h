#pragma once
// The whole program run in process, as main runs it, with what it printed and the outcome of
// every level it played.
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "app/App.h"
#include "platform/log/Log.h"
#include "platform/services/Services.h"

namespace app_test {

struct Outcome {
  int code = 0;
  std::string out, err;
  std::vector<lumora::LevelOutcome> levels;
  std::vector<std::string> lines() const {
    std::vector<std::string> out_lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) out_lines.push_back(line);
    return out_lines;
  }
};

inline Outcome RunApp(const lumora::CommandLine& o, lumora::ServicesOptions services = {}) {
  engine::Log::SetConsole(false);
  std::ostringstream out, err;
  Outcome r;
  r.code = lumora::App::Run(o, services, std::chrono::steady_clock::now(), out, err, &r.levels);
  r.out = out.str();
  r.err = err.str();
  return r;
}

}  // namespace app_test
