// `makeover save dump` and `save write`: the reference files print as the reference tool
// prints them, JSON turns into a save file the game loads, and mistakes get one line and exit 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/GameDataFormat.h"
#include "data/SaveTool.h"
#include "support/EngineFixture.h"

using lumora::RunSaveTool;
namespace fs = std::filesystem;

namespace {

fs::path Vectors() { return fs::path(LUMORA_SHARED_DIR) / "nrbf" / "vectors"; }

std::string Text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct ToolRun {
  int status;
  std::string out, err;
};
ToolRun Tool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = RunSaveTool(args, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace

TEST(SaveTool, DumpPrintsEveryReferenceFileAsTheReferenceToolDoes) {
  for (const char* name : {"empty", "typical", "shared-strings", "capacity", "big", "unicode", "shorter-overwrite"}) {
    const ToolRun r = Tool({"save", "dump", (Vectors() / (std::string(name) + ".gd")).string()});
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    EXPECT_EQ(r.out, Text(Vectors() / (std::string(name) + ".json"))) << name;
  }
}

TEST(SaveTool, WriteMakesASaveFileThatDumpsBackTheSame) {
  testing_support::TempDir dir;
  const fs::path out = dir.path() / "GameData.gd";
  for (const char* name : {"typical", "unicode"}) {
    const std::string json = (Vectors() / (std::string(name) + ".json")).string();
    const ToolRun w = Tool({"write", json, out.string()});  // "save" may be left out
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_NE(w.out.find("wrote " + out.string()), std::string::npos);
    const ToolRun d = Tool({"save", "dump", out.string()});
    ASSERT_EQ(d.status, 0) << d.err;
    EXPECT_EQ(d.out, Text(json)) << name;
  }
  EXPECT_EQ(Tool({"save", "dump", out.string() + ".bak"}).out, Text(Vectors() / "typical.json"))
      << "the file written over is kept as the backup, as the game's own save does";
  EXPECT_FALSE(fs::exists(out.string() + ".tmp"));
}

TEST(SaveTool, MistakesGetOneLineAndExitOne) {
  testing_support::TempDir dir;
  const fs::path notSave = dir.path() / "notes.txt";
  std::ofstream(notSave) << "just text";
  const fs::path badJson = dir.path() / "bad.json";
  std::ofstream(badJson) << R"({"stages":[{"level":"one"}]})";
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{}, "save: missing command"},
      {{"save", "dump"}, "usage: save dump FILE | save write JSON OUT"},
      {{"save", "load", "x"}, "unknown command"},
      {{"save", "dump", (dir.path() / "none.gd").string()}, "none.gd: no such file"},
      {{"save", "dump", notSave.string()}, "notes.txt: not a save file"},
      {{"save", "write", badJson.string(), (dir.path() / "o.gd").string()}, "bad.json: /stages/0/level: expected an integer"},
      {{"save", "write", (Vectors() / "typical.json").string(), (notSave / "o.gd").string()}, "save write: "},
  };
  for (const Case& c : cases) {
    const ToolRun r = Tool(c.args);
    EXPECT_EQ(r.status, 1) << c.error;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << "wanted '" << c.error << "' in: " << r.err;
    EXPECT_TRUE(r.out.empty());
  }
  EXPECT_FALSE(fs::exists(dir.path() / "o.gd"));
}
