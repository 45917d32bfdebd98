// Every input a fuzz target once failed on (fuzz/regressions/<target>/), and every seed it
// starts from, through the same target code the fuzzers run: a finding, once fixed, stays
// fixed in the ordinary suite, with or without clang.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzTargets.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> FilesUnder(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(dir, ec))
    if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The folders a target starts from, as scripts/fuzz.sh gives them.
std::vector<fs::path> Seeds(const std::string& target) {
  const fs::path src(LUMORA_SOURCE_DIR);
  if (target == "prefab") return {src / "assets/levels", src / "assets/scenes"};
  if (target == "skeleton") return {src / "assets/skeletons"};
  if (target == "services_config") return {src / "assets/config"};
  if (target == "localization") return {src / "assets/Localization"};
  return {src / "fuzz/corpus" / target};
}

void Replay(const lumora::fuzz::Target& target, const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SCOPED_TRACE(file.string());
  target.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(FuzzRegressions, EveryKeptFindingAndSeedPassesItsTarget) {
  size_t count = 0;
  const lumora::fuzz::Target* targets = lumora::fuzz::Targets(count);
  size_t replayed = 0;
  for (size_t i = 0; i < count; ++i) {
    std::vector<fs::path> dirs = Seeds(targets[i].name);
    dirs.push_back(fs::path(LUMORA_SOURCE_DIR) / "fuzz/regressions" / targets[i].name);
    for (const fs::path& dir : dirs)
      for (const fs::path& file : FilesUnder(dir)) {
        Replay(targets[i], file);
        ++replayed;
      }
  }
  EXPECT_GT(replayed, count) << "every target has seeds";
}

}  // namespace
