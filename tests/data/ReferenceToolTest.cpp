// label: external (runs the check programs on Mono)
// Both directions against a real BinaryFormatter (Mono's): files this game writes load in .NET,
// and files .NET writes load here. The project's own check program (tests/data/dotnet) always
// runs; the team's reference toolkit beside the checkout (../shared/nrbf) runs too when it is
// there. Without Mono these skip, except on CI, where Mono is part of the machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "data/GameDataFormat.h"
#include "data/SaveTool.h"
#include "data/Utf8Text.h"
#include "support/EngineFixture.h"
#include "support/SaveVectors.h"

using lumora::GameData;
using lumora::GameDataFormat;
namespace fs = std::filesystem;

namespace {

struct Checker {
  const char* name;
  fs::path script;
  const char* binVariable;  // where the script builds its program
  bool hasDump;             // the reference toolkit also walks records and flags problems
};

Checker Own() {
  return {"own", fs::path(LUMORA_SOURCE_DIR) / "tests/data/dotnet/save-file-check.sh", "SAVE_FILE_CHECK_BIN", false};
}
Checker Shared() { return {"shared", fs::path(LUMORA_SHARED_DIR) / "nrbf" / "nrbf-ref.sh", "NRBF_REF_BIN", true}; }

bool HaveMono() { return std::system("command -v mono >/dev/null 2>&1 && command -v mcs >/dev/null 2>&1") == 0; }

std::vector<uint8_t> Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
std::string Text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
void Put(const fs::path& p, std::span<const uint8_t> bytes) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class ReferenceTool : public ::testing::TestWithParam<Checker (*)()> {
 protected:
  void SetUp() override {
    checker_ = GetParam()();
    if (!fs::exists(checker_.script)) GTEST_SKIP() << "no " << checker_.script;
    if (!HaveMono()) {
      if (std::getenv("CI")) FAIL() << "mono is missing on CI: scripts/deps.sh installs mono-mcs and mono-runtime";
      GTEST_SKIP() << "mono not installed";
    }
  }
  // Runs the checker; its exit status, and what it printed in `out`.
  int Run(const std::string& args, std::string& out) {
    // Its program is built once per checkout, outside the source folders.
    const auto bin = fs::temp_directory_path() /
                     ("lumora-" + std::string(checker_.name) + "-check-" +
                      std::to_string(std::hash<std::string>{}(checker_.script.string())));
    const std::string cmd = std::string(checker_.binVariable) + "='" + bin.string() + "' bash '" +
                            checker_.script.string() + "' " + args + " 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return -1;
    char buf[4096];
    out.clear();
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // .NET's reading of `path` equals `json`, and (with the toolkit) its walk finds no problem.
  void ExpectDotNetReads(const fs::path& path, const std::string& json, const std::string& what) {
    std::string out;
    ASSERT_EQ(Run("read '" + path.string() + "'", out), 0) << what << ": " << out;
    EXPECT_EQ(out, json) << what;
    if (checker_.hasDump) {
      EXPECT_EQ(Run("dump '" + path.string() + "'", out), 0) << what << ": " << out;
    }
  }

  Checker checker_;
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

INSTANTIATE_TEST_SUITE_P(Checkers, ReferenceTool, ::testing::Values(&Own, &Shared),
                         [](const auto& param) { return std::string(param.param().name); });

TEST_P(ReferenceTool, FilesThisGameWritesLoadInBinaryFormatter) {
  for (int n : {0, 1, 3, 17, 300}) {
    const GameData g = Graph(n);
    const auto path = dir_.path() / ("graph" + std::to_string(n) + ".gd");
    Put(path, GameDataFormat::Write(g));
    ExpectDotNetReads(path, GameDataFormat::ToCanonicalJson(g), std::to_string(n) + " stages");
  }
}

TEST_P(ReferenceTool, AStageListedTwiceAndAnEmptySlotLoadInBinaryFormatter) {
  GameData g = Graph(3);
  g.stages.push_back(g.stages[0]);  // one object, listed twice
  g.stages.push_back(nullptr);
  const auto path = dir_.path() / "shared.gd";
  Put(path, GameDataFormat::Write(g));
  ExpectDotNetReads(path, GameDataFormat::ToCanonicalJson(g), "shared stage");
}

TEST_P(ReferenceTool, FilesBinaryFormatterWritesLoadHere) {
  for (const char* scenario : {"typical", "unicode", "capacity", "shared-strings", "big"}) {
    const auto path = dir_.path() / (std::string(scenario) + ".gd");
    std::string out;
    ASSERT_EQ(Run(std::string("write ") + scenario + " '" + path.string() + "'", out), 0) << out;
    std::string error;
    const auto data = GameDataFormat::Read(Bytes(path), &error);
    ASSERT_TRUE(data) << scenario << ": " << error;
    ASSERT_EQ(Run("read '" + path.string() + "'", out), 0) << out;
    EXPECT_EQ(GameDataFormat::ToCanonicalJson(*data), out) << scenario;
  }
}

TEST_P(ReferenceTool, SaveWriteOutputLoadsInBinaryFormatter) {
  for (const char* scenario : {"typical", "unicode", "capacity"}) {
    const auto json = testing_support::SaveVectors() / (std::string(scenario) + ".json");
    const auto path = dir_.path() / (std::string(scenario) + ".gd");
    std::ostringstream out, err;
    ASSERT_EQ(lumora::RunSaveTool({"save", "write", json.string(), path.string()}, out, err), 0) << err.str();
    ExpectDotNetReads(path, Text(json), scenario);
  }
}

// Bytes that are not UTF-8 (a damaged file, another writer) come out of the reader as .NET's
// UTF-8 decoder (Encoding.UTF8) gives them: a table of the edge cases and a few thousand
// random byte strings over the bytes where decoders differ. (BinaryFormatter itself refuses
// such a file outright; the game keeps the player's progress and replaces the text.)
TEST_P(ReferenceTool, InvalidUtf8DecodesAsInDotNet) {
  if (std::string(checker_.name) != "own") GTEST_SKIP() << "the decoder check is the project's own program";
  std::vector<std::string> inputs = {"A",          "\xC3",     "\xC3(",         "\xE0\x80\x80" "A", "\xED\xA0\x80",
                                     "\xF4\x90\x80\x80", "\xF0\x90\x80" "A", "\xC0\x80", "\xF8\x88\x80\x80\x80",
                                     "\xEF\xBF\xBF", "\xE0\x80\xE0\xA0\x80", "\xF0\xA0\xC2\x80", "\xED\x9F\xBF"};
  const uint8_t alphabet[] = {0x41, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                              0xDF, 0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
  std::mt19937 rng(2026);
  for (int k = 0; k < 3000; ++k) {
    std::string bytes;
    for (int n = 1 + static_cast<int>(rng() % 10); n > 0; --n) bytes += static_cast<char>(alphabet[rng() % std::size(alphabet)]);
    inputs.push_back(bytes);
  }
  auto hex = [](std::string_view bytes) {
    std::string out;
    char buf[3];
    for (unsigned char c : bytes) {
      std::snprintf(buf, sizeof buf, "%02x", c);
      out += buf;
    }
    return out;
  };
  std::string args = "decode";
  for (const auto& in : inputs) args += " " + hex(in);
  std::string out;
  ASSERT_EQ(Run(args, out), 0) << out.substr(0, 500);
  std::istringstream lines(out);
  for (const auto& in : inputs) {
    std::string expected;
    ASSERT_TRUE(std::getline(lines, expected));
    EXPECT_EQ(hex(lumora::DecodeUtf8AsDotNet(in)), expected) << "input " << hex(in);
  }
}

// The committed vectors are what the check program writes today, byte for byte, so the files
// the suite reads without Mono are BinaryFormatter's own.
TEST_P(ReferenceTool, TheCommittedVectorsAreWhatBinaryFormatterWrites) {
  if (std::string(checker_.name) != "own") GTEST_SKIP() << "the vectors come from the project's own program";
  for (const char* scenario : testing_support::kSaveScenarios) {
    const auto path = dir_.path() / (std::string(scenario) + ".gd");
    std::string out;
    ASSERT_EQ(Run(std::string("write ") + scenario + " '" + path.string() + "'", out), 0) << out;
    EXPECT_EQ(Bytes(path), Bytes(testing_support::SaveVectors() / (std::string(scenario) + ".gd"))) << scenario;
    ASSERT_EQ(Run("read '" + path.string() + "'", out), 0) << out;
    EXPECT_EQ(out, Text(testing_support::SaveVectors() / (std::string(scenario) + ".json"))) << scenario;
  }
}
