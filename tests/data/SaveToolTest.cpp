// `makeover save dump` and `save write`: the reference files print as the reference tool
// prints them, JSON turns into a save file the game loads, and mistakes get one line and exit 1.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "data/FileExtend.h"
#include "data/GameDataFormat.h"
#include "data/SaveTool.h"
#include "support/EngineFixture.h"
#include "support/SaveVectors.h"
#include "support/FullDisk.h"

using lumora::RunSaveTool;
namespace fs = std::filesystem;

namespace {

using testing_support::SaveVectors;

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
  for (const char* name : testing_support::kSaveScenarios) {
    const ToolRun r = Tool({"save", "dump", (SaveVectors() / (std::string(name) + ".gd")).string()});
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    EXPECT_EQ(r.out, Text(SaveVectors() / (std::string(name) + ".json"))) << name;
  }
}

TEST(SaveTool, WriteMakesASaveFileThatDumpsBackTheSame) {
  testing_support::TempDir dir;
  const fs::path out = dir.path() / "GameData.gd";
  for (const char* name : {"typical", "unicode"}) {
    const std::string json = (SaveVectors() / (std::string(name) + ".json")).string();
    const ToolRun w = Tool({"write", json, out.string()});  // "save" may be left out
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_NE(w.out.find("wrote " + out.string()), std::string::npos);
    const ToolRun d = Tool({"save", "dump", out.string()});
    ASSERT_EQ(d.status, 0) << d.err;
    EXPECT_EQ(d.out, Text(json)) << name;
  }
  EXPECT_EQ(Tool({"save", "dump", out.string() + ".bak"}).out, Text(SaveVectors() / "typical.json"))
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
      {{"save", "write", (SaveVectors() / "typical.json").string(), (notSave / "o.gd").string()}, "save write: "},
  };
  for (const Case& c : cases) {
    const ToolRun r = Tool(c.args);
    EXPECT_EQ(r.status, 1) << c.error;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << "wanted '" << c.error << "' in: " << r.err;
    EXPECT_TRUE(r.out.empty());
  }
  EXPECT_FALSE(fs::exists(dir.path() / "o.gd"));
}

// Memory follows what the file holds, never what it claims: the header is checked before the
// rest is read, and no source (a huge file, a device, a pipe that never ends) is read past the
// largest save file.
TEST(SaveTool, WhatIsReadIsBoundedAndTheHeaderComesFirst) {
  testing_support::TempDir dir;
  const auto header = lumora::GameDataFormat::Write({});
  auto sparse = [&](const char* name, bool saveHeader) {
    const fs::path p = dir.path() / name;
    std::ofstream(p, std::ios::binary)
        .write(saveHeader ? reinterpret_cast<const char*>(header.data()) : "not a save", saveHeader ? 17 : 10);
    fs::resize_file(p, uintmax_t{1} << 30);  // a gigabyte that takes no disk
    return p.string();
  };
  struct Case {
    std::string path;
    std::string error;
  };
  const fs::path fifo = dir.path() / "fifo.gd";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const Case cases[] = {
      {sparse("text.gd", false), "not a save file"},
      {sparse("huge.gd", true), "more than 67108864 bytes"},
      {fifo.string(), "fifo.gd: not a regular file"},  // and it does not wait for a writer
      {dir.path().string(), "is a directory"},
  };
  for (const Case& c : cases) {
    std::string bytes, error;
    EXPECT_FALSE(lumora::FileExtend::ReadSaveFile(c.path, bytes, &error)) << c.path;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.path << ": " << error;
    EXPECT_LE(bytes.size(), 17u) << c.path << ": only the header was read";
    const ToolRun r = Tool({"save", "dump", c.path});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }

  const int zero = ::open("/dev/zero", O_RDONLY);
  ASSERT_GE(zero, 0);
  std::string bytes, error;
  EXPECT_FALSE(lumora::FileExtend::ReadBounded(zero, "/dev/zero", 1 << 20, false, bytes, &error));
  EXPECT_NE(error.find("/dev/zero: more than 1048576 bytes"), std::string::npos) << error;
  EXPECT_LE(bytes.size(), (1u << 20) + 1);

  // `save dump -` from a pipe that never ends: a valid header, then zeros for ever.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  std::thread writer([&] {
    ::signal(SIGPIPE, SIG_IGN);
    std::vector<char> chunk(1 << 16, 0);
    std::memcpy(chunk.data(), header.data(), 17);
    while (::write(pipeFds[1], chunk.data(), chunk.size()) > 0) std::fill_n(chunk.begin(), 17, '\0');
    ::close(pipeFds[1]);
  });
  const int savedStdin = ::dup(0);
  ::dup2(pipeFds[0], 0);
  const ToolRun r = Tool({"save", "dump", "-"});
  ::dup2(savedStdin, 0);
  ::close(savedStdin);
  ::close(pipeFds[0]);
  writer.join();
  ::close(zero);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("standard input: more than 67108864 bytes"), std::string::npos) << r.err;
}

// `save write` never moves a directory aside and says so whenever nothing was saved.
TEST(SaveTool, WriteThatDoesNotHappenExitsOneAndTouchesNothing) {
  testing_support::TempDir dir;
  const fs::path json = dir.path() / "in.json";
  std::ofstream(json) << R"({"stages":[{"name":"Level_1","level":1}]})";
  const fs::path folder = dir.path() / "GameData.gd";
  fs::create_directory(folder);
  std::ofstream(folder / "keep.txt") << "mine";
  ToolRun r = Tool({"save", "write", json.string(), folder.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("GameData.gd is a directory; nothing was saved"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(Text(folder / "keep.txt"), "mine");
  EXPECT_FALSE(fs::exists(folder.string() + ".bak"));

  // A full disk, as the file system reports it to a writer.
  const fs::path out = dir.path() / "out.gd";
  r = testing_support::WithFullDisk(16, [&] { return Tool({"save", "write", json.string(), out.string()}); });
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("nothing was saved"), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_FALSE(fs::exists(out));
}
