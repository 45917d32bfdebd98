// Both directions against a real BinaryFormatter (Mono's), through the reference tool beside
// the repository: files this game writes load in .NET, and files .NET writes load here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/GameDataFormat.h"
#include "data/SaveTool.h"
#include "support/EngineFixture.h"

using lumora::GameData;
using lumora::GameDataFormat;

namespace {

std::filesystem::path Tool() { return std::filesystem::path(LUMORA_SHARED_DIR) / "nrbf" / "nrbf-ref.sh"; }

bool HaveMono() { return std::system("command -v mono >/dev/null 2>&1 && command -v mcs >/dev/null 2>&1") == 0; }

// Runs the tool; returns its exit status and fills `out` with what it printed.
int RunTool(const std::string& args, std::string& out) {
  // The tool compiles itself on first use; keep its build out of the shared folder.
  const auto bin = std::filesystem::temp_directory_path() / "lumora-nrbf-ref";
  const std::string cmd = "NRBF_REF_BIN='" + bin.string() + "' bash '" + Tool().string() + "' " + args + " 2>&1";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return -1;
  char buf[4096];
  out.clear();
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ReferenceTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(Tool())) GTEST_SKIP() << "reference tool not found at " << Tool();
    if (!HaveMono()) {
      if (std::getenv("CI")) FAIL() << "mono is missing on CI: scripts/deps.sh installs mono-mcs and mono-runtime";
      GTEST_SKIP() << "mono not installed";
    }
  }
  testing_support::TempDir dir_;
};

GameData Graph(int stages) {
  GameData g;
  for (int i = 0; i < stages; ++i) {
    auto s = std::make_shared<lumora::StageData>();
    s->name = "Level_" + std::to_string(i + 1);
    s->id = s->name;
    s->idThumb = i % 3 ? "" : "thumb_" + std::to_string(i);
    s->index = i;
    s->level = i + 1;
    s->isUnlocked = i < stages / 2;
    s->isSelected = i == stages / 2 - 1;
    s->unlockType = static_cast<lumora::UnlockType>(i % 5);
    s->background = i % 4 ? std::optional<std::string>("bg_" + std::to_string(i % 7)) : std::nullopt;
    if (i % 3 == 1) s->saveStep = std::vector<lumora::StageStepData>{{0, i % 34}, {1, -1}, {2, 33}};
    if (i % 3 == 2) s->saveStep.emplace();
    g.stages.push_back(s);
  }
  if (!g.stages.empty()) g.stages.front()->description = "é カ 😀 \"quoted\" \\ \t\n";
  return g;
}

}  // namespace

TEST_F(ReferenceTool, FilesThisGameWritesLoadInBinaryFormatter) {
  for (int n : {0, 1, 3, 17, 300}) {
    const GameData g = Graph(n);
    const auto path = dir_.path() / ("graph" + std::to_string(n) + ".gd");
    const auto bytes = GameDataFormat::Write(g);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    std::string out;
    ASSERT_EQ(RunTool("read '" + path.string() + "'", out), 0) << out;
    EXPECT_EQ(out, GameDataFormat::ToCanonicalJson(g)) << n << " stages";
    ASSERT_EQ(RunTool("dump '" + path.string() + "'", out), 0) << out;
  }
}

TEST_F(ReferenceTool, AStageListedTwiceAndAnEmptySlotLoadInBinaryFormatter) {
  GameData g = Graph(3);
  g.stages.push_back(g.stages[0]);  // one object, listed twice
  g.stages.push_back(nullptr);
  const auto path = dir_.path() / "shared.gd";
  const auto bytes = GameDataFormat::Write(g);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  std::string out;
  ASSERT_EQ(RunTool("read '" + path.string() + "'", out), 0) << out;
  EXPECT_EQ(out, GameDataFormat::ToCanonicalJson(g));
  ASSERT_EQ(RunTool("dump '" + path.string() + "'", out), 0) << out;
}

TEST_F(ReferenceTool, FilesBinaryFormatterWritesLoadHere) {
  for (const char* scenario : {"typical", "unicode", "capacity"}) {
    const auto path = dir_.path() / (std::string(scenario) + ".gd");
    std::string out;
    ASSERT_EQ(RunTool(std::string("write ") + scenario + " '" + path.string() + "'", out), 0) << out;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::string error;
    const auto data = GameDataFormat::Read(bytes, &error);
    ASSERT_TRUE(data) << scenario << ": " << error;
    ASSERT_EQ(RunTool("read '" + path.string() + "'", out), 0) << out;
    EXPECT_EQ(GameDataFormat::ToCanonicalJson(*data), out) << scenario;
  }
}

TEST_F(ReferenceTool, SaveWriteOutputLoadsInBinaryFormatter) {
  const auto vectors = std::filesystem::path(LUMORA_SHARED_DIR) / "nrbf" / "vectors";
  for (const char* scenario : {"typical", "unicode", "capacity"}) {
    const auto json = vectors / (std::string(scenario) + ".json");
    const auto path = dir_.path() / (std::string(scenario) + ".gd");
    std::ostringstream out, err;
    ASSERT_EQ(lumora::RunSaveTool({"save", "write", json.string(), path.string()}, out, err), 0) << err.str();
    std::string read;
    ASSERT_EQ(RunTool("read '" + path.string() + "'", read), 0) << read;
    std::ifstream in(json, std::ios::binary);
    EXPECT_EQ(read, std::string(std::istreambuf_iterator<char>(in), {})) << scenario;
  }
}
