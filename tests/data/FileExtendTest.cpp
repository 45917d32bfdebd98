// The progress file on disk: safe replacement, the backup, damaged files set aside.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "data/FileExtend.h"
#include "data/GameDataFormat.h"
#include "core/Notification.h"
#include "platform/audio/AudioClip.h"
#include "platform/storage/TextAsset.h"
#include "support/EngineFixture.h"
#include "support/SaveVectors.h"
#include "support/FullDisk.h"

using namespace lumora;
namespace fs = std::filesystem;
using engine::LogLevel;

namespace {

// The number of stages tells one save from another: Progress(2) holds Level_1 and Level_2, so a
// loaded file shows by its count which save it came from.
GameData Progress(int stages) {
  GameData g;
  for (int i = 0; i < stages; ++i) {
    auto s = std::make_shared<StageData>();
    s->name = "Level_" + std::to_string(i + 1);
    s->level = i + 1;
    s->isUnlocked = true;
    g.stages.push_back(s);
  }
  return g;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces whatever the file held. The stream is a temporary, so it is flushed and closed by the
// end of the statement and the next line can already load the file.
void Put(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                           static_cast<std::streamsize>(bytes.size()));
}

// Joins the captured log into one text, so that a failed check shows what was logged instead.
std::string Lines(const engine::Log::Capture& log) {
  std::string out;
  for (const auto& e : log.Entries()) out += e.text + "\n";
  return out;
}

class FileExtendTest : public testing_support::EngineTest {
 protected:
  fs::path Main() { return data_.path() / "GameData.gd"; }
  fs::path Backup() { return data_.path() / "GameData.gd.bak"; }
};

}  // namespace

TEST_F(FileExtendTest, MissingFileWarnsAndCreatesNothing) {
  EXPECT_FALSE(FileExtend::LoadData("GameData"));
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "[LoadData] Error GameData NOT found"));
  // Looking for a missing file must not leave an empty one behind, which the next load would take
  // for a damaged save.
  EXPECT_FALSE(fs::exists(Main()));
}

TEST_F(FileExtendTest, SaveAndLoadKeepThePreviousFileAsBackup) {
  ASSERT_TRUE(FileExtend::SaveData("GameData", Progress(1)));
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "[SaveData] Done: GameData\n" + Main().string()))
      << "a new file's line has no date";
  // The second save is what creates the backup: the file with one stage moves there and the one
  // with two takes its place. As a file existed this time, the log line carries a date.
  ASSERT_TRUE(FileExtend::SaveData("GameData", Progress(2)));
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "[SaveData] Done: GameData 2026-01-15 12:00:00\n"));
  auto loaded = FileExtend::LoadData("GameData");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->stages.size(), 2u);
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "[LoadData] Done: GameData"));
  auto backup = GameDataFormat::Read(Bytes(Backup()));
  ASSERT_TRUE(backup);
  EXPECT_EQ(backup->stages.size(), 1u);
  EXPECT_FALSE(fs::exists(data_.path() / "GameData.gd.tmp"));
}

TEST_F(FileExtendTest, DamagedFileIsSetAsideAndTheBackupUsed) {
  // After these two saves the main file holds 4 stages and the backup 3, so the count loaded below
  // tells which of the two was read.
  ASSERT_TRUE(FileExtend::SaveData("GameData", Progress(3)));
  ASSERT_TRUE(FileExtend::SaveData("GameData", Progress(4)));
  auto damaged = Bytes(Main());
  damaged.resize(damaged.size() / 2);  // a save cut short by an old writer or a full disk
  Put(Main(), damaged);
  auto loaded = FileExtend::LoadData("GameData");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->stages.size(), 3u) << "the backup holds the save before";
  EXPECT_EQ(log_.Count(LogLevel::Error, "[LoadData]: Exception: GameData " + Main().string()), 1u);
  EXPECT_EQ(Bytes(data_.path() / "GameData.gd.damaged-1"), damaged) << "the damaged file is kept, not overwritten";
  // Saving again after the recovery must leave the file that was set aside as it is.
  ASSERT_TRUE(FileExtend::SaveData("GameData", *loaded));
  EXPECT_EQ(Bytes(data_.path() / "GameData.gd.damaged-1"), damaged);
}

TEST_F(FileExtendTest, UnreadableFilesWithoutBackupGiveAFreshStart) {
  // An empty file and one that breaks off after two bytes. Each round has its file moved aside, so
  // the second finds damaged-1 taken and becomes damaged-2.
  for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{}, std::vector<uint8_t>{0x00, 0x01}}) {
    Put(Main(), bytes);
    EXPECT_FALSE(FileExtend::LoadData("GameData"));
    EXPECT_FALSE(fs::exists(Main()));
  }
  EXPECT_EQ(log_.Count(LogLevel::Error, "[LoadData]: Exception: GameData"), 2u);
  EXPECT_TRUE(fs::exists(data_.path() / "GameData.gd.damaged-2"));
}

TEST_F(FileExtendTest, OldBytesAfterTheEndRecordAreIgnored) {
  fs::copy_file(testing_support::SaveVectors() / "shorter-overwrite.gd", Main());
  auto loaded = FileExtend::LoadData("GameData");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->stages.size(), 3u);
}

TEST_F(FileExtendTest, CrashBetweenTheRenamesLoadsTheBackup) {
  ASSERT_TRUE(FileExtend::SaveData("GameData", Progress(2)));
  // Recreates the moment when the old file has already become the backup and the new one has not
  // yet taken its place.
  fs::rename(Main(), Backup());
  auto loaded = FileExtend::LoadData("GameData");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->stages.size(), 2u);
}

// Whatever stops a save, the save says so (false, one error naming the place), the file and its
// backup stay as they were, nothing stands where it did not, and no temporary file is left.
TEST_F(FileExtendTest, ASaveThatCannotHappenSaysWhyAndLeavesEverythingAsItWas) {
  // `make` puts the obstacle in place after two good saves, and `error` is the part of the log
  // line that names it.
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* error;
  };
  // Lies inside the data directory so that the snapshot covers it as well: a save that wrote
  // through the link would change this file.
  const fs::path other = data_.path() / "other.txt";
  const Case cases[] = {
      {"the backup's place is a directory (it would silently go unkept)",
       [&] {
         fs::remove(Backup());
         fs::create_directory(Backup());
       }, "GameData.gd.bak is a directory, so the previous file cannot be kept"},
      {"the file's place is a directory (it would be moved aside)",
       [&] {
         fs::remove(Main());
         fs::create_directory(Main());
         std::ofstream(Main() / "inside") << "x";
       },
       "GameData.gd is a directory"},
      {"the file is a link (the link would be replaced by a file)",
       [&] {
         fs::remove(Main());
         std::ofstream(other) << "someone else's";
         fs::create_symlink(other, Main());
       },
       "GameData.gd is not a regular file"},
      {"the disk is full", [] {}, "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty directory. The two saves below then put both a main file and
    // a backup in place, since both must survive the failure.
    for (const auto& e : fs::directory_iterator(data_.path())) fs::remove_all(e.path());
    ASSERT_TRUE(FileExtend::SaveData("GameData", Progress(2)));
    ASSERT_TRUE(FileExtend::SaveData("GameData", Progress(3)));
    c.make();
    // Records each path with its bytes, sorted because directory order is unspecified.
    // symlink_status looks at a link itself, so the link is listed with no content instead of
    // being read as its target.
    auto snapshot = [&] {
      std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
      for (const auto& e : fs::recursive_directory_iterator(data_.path()))
        files.emplace_back(e.path().string(), fs::is_regular_file(e.symlink_status()) ? Bytes(e.path()) : std::vector<uint8_t>{});
      std::sort(files.begin(), files.end());
      return files;
    };
    const auto before = snapshot();
    // Drops the lines of the two good saves, so that what is found below comes from the failing
    // one.
    log_.Clear();
    bool saved;
    // The full-disk case is recognised by its expected error text. If that text changes in the
    // table, it has to change here too, or the case runs as an ordinary save.
    if (std::string(c.error) == "File too large") {
      saved = testing_support::WithFullDisk(64, [] { return FileExtend::SaveData("GameData", Progress(50)); });
    } else {
      saved = FileExtend::SaveData("GameData", Progress(50));
    }
    EXPECT_FALSE(saved);
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "[SaveData] Exception: GameData")) << Lines(log_);
    EXPECT_TRUE(log_.Contains(LogLevel::Error, c.error)) << Lines(log_);
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "nothing was saved")) << Lines(log_);
    EXPECT_EQ(snapshot(), before);
  }
}

TEST_F(FileExtendTest, StaleTemporaryFilesAreNeverWrittenThroughAndAreCleanedUp) {
  // The target of a link standing at a temporary file's name. Opening that name for writing would
  // follow the link and destroy these contents.
  const fs::path victim = data_.path() / "victim.txt";
  std::ofstream(victim) << "keep me";
  fs::create_symlink(victim, data_.path() / "GameData.gd.tmp");  // what an older build left
  // What a save killed midway leaves: its process is gone (no process has pid 2^22 + 1).
  std::ofstream(data_.path() / "GameData.gd.tmp-4194305-0-17") << "half";
  // Carries the number of this very process, which is alive, so the clean-up has to take the file
  // for a save still going on.
  const fs::path live = data_.path() / ("GameData.gd.tmp-" + std::to_string(::getpid()) + "-999-1");
  std::ofstream(live) << "a save of a running process";
  ASSERT_TRUE(FileExtend::SaveData("GameData", Progress(2)));
  EXPECT_EQ(Bytes(victim), (std::vector<uint8_t>{'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
  // Asks about the link itself, so a leftover link would count even if its target were gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(data_.path() / "GameData.gd.tmp")));
  EXPECT_FALSE(fs::exists(data_.path() / "GameData.gd.tmp-4194305-0-17"));
  EXPECT_TRUE(fs::exists(live)) << "a running writer's temporary file stays";
  ASSERT_TRUE(FileExtend::LoadData("GameData"));
}

// Writers racing on one file each use a temporary file of their own: every one that says it
// saved did, the file is one whole graph, and no temporary file is left behind.
TEST(FileExtendRace, ConcurrentSavesEachWriteTheirOwnTemporaryFile) {
  // No engine is created here. SaveDataTo gets the full path and reports failure through its
  // string, so plain threads can call it.
  testing_support::TempDir dir;
  const fs::path path = dir.path() / "GameData.gd";
  constexpr int kWriters = 12;
  std::vector<std::string> expected;
  // Each writer saves a different number of stages, 1 to 12, so there are twelve texts, and a file
  // mixed from two writers would match none of them.
  for (int w = 0; w < kWriters; ++w) expected.push_back(GameDataFormat::ToCanonicalJson(Progress(w + 1)));
  std::atomic<int> saved{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      for (int round = 0; round < 20; ++round) {
        std::string error;
        if (FileExtend::SaveDataTo(path, Progress(w + 1), &error)) ++saved;
        else ADD_FAILURE() << error;
      }
    });
  for (auto& t : writers) t.join();
  // 12 writers with 20 rounds each make 240 saves, and each one must have reported success.
  EXPECT_EQ(saved.load(), kWriters * 20);
  // Which writer came last is open, so the file and its backup may each hold any writer's graph,
  // as long as it is a whole one.
  for (const fs::path& p : {path, fs::path(path.string() + ".bak")}) {
    const auto bytes = Bytes(p);
    const auto data = GameDataFormat::Read(bytes);
    ASSERT_TRUE(data) << p;
    EXPECT_NE(std::find(expected.begin(), expected.end(), GameDataFormat::ToCanonicalJson(*data)), expected.end());
  }
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_TRUE(e.path() == path || e.path() == path.string() + ".bak") << "left behind: " << e.path();
}

TEST(FileExtend, HideUrlKeepsTheLastThreePieces) {
  struct Case {
    const char* url;
    const char* hidden;
  };
  const Case cases[] = {{"a/b", ""}, {"a/b/c", "a/b/c"}, {"a/b/c/d", "b/c/d"},
                        {"https://cdn.example/img/x.png", "cdn.example/img/x.png"}, {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(FileExtend::HideUrl(c.url), c.hidden) << c.url;
}

namespace {
class Host : public engine::Component {};
}  // namespace

TEST_F(FileExtendTest, DOLoadResWaitsForTheResourceAndSaysWhetherItWasThere) {
  auto* host = engine::GameObject::Create("Host")->AddComponent<Host>();
  struct Seen {
    int calls = 0;
    bool asset = false;
    FileStatus status = FileStatus::Download;
  };
  Seen text, clip, missing;
  // Makes a callback that works for both asset types, as its first parameter is generic. It keeps
  // a reference, so each Seen has to outlive its routine.
  auto keep = [](Seen& seen) {
    return [&seen](const auto& asset, FileStatus status) {
      ++seen.calls;
      seen.asset = asset != nullptr;
      seen.status = status;
    };
  };
  host->StartRoutine(FileExtend::DOLoadRes<engine::TextAsset>(keep(text), "config/game_config"));
  host->StartRoutine(FileExtend::DOLoadRes<engine::AudioClip>(keep(clip), "Sounds/Button"));
  // The missing resource still has to call back exactly once, with a null asset and a status of
  // its own.
  host->StartRoutine(FileExtend::DOLoadRes<engine::TextAsset>(keep(missing), "config/no_such_file"));
  EXPECT_EQ(text.calls + clip.calls + missing.calls, 0) << "never in the frame that asked";
  Frames(3);
  EXPECT_EQ(text.calls, 1);
  EXPECT_TRUE(text.asset);
  EXPECT_EQ(text.status, FileStatus::Success);
  EXPECT_EQ(clip.calls, 1);
  EXPECT_TRUE(clip.asset);
  EXPECT_EQ(clip.status, FileStatus::Success);
  EXPECT_EQ(missing.calls, 1);
  EXPECT_FALSE(missing.asset);
  EXPECT_EQ(missing.status, FileStatus::NotFound);
}

TEST_F(FileExtendTest, ReachabilityIsReadAndRemembered) {
  using engine::NetworkReachability;
  struct Case {
    NetworkReachability reachability;
    bool connected;
    const char* type;
  };
  const Case cases[] = {{NetworkReachability::NotReachable, false, "Unknow"},
                        {NetworkReachability::ViaCarrier, true, "Mobile"},
                        {NetworkReachability::ViaLocalArea, true, "Wifi"}};
  for (const Case& c : cases) {
    engine::Network::SetReachability(c.reachability);
    EXPECT_EQ(FileExtend::IsConnected(), c.connected);
    EXPECT_EQ(FileExtend::State().network, c.reachability);
    // Set to the wrong value on purpose: NetworkType() has to read the network again and correct
    // it, not just return a name.
    FileExtend::State().isConnected = !c.connected;
    EXPECT_EQ(FileExtend::NetworkType(), c.type);
    EXPECT_EQ(FileExtend::State().isConnected, c.connected);
  }
  Restart();
  EXPECT_EQ(engine::Network::Reachability(), NetworkReachability::ViaLocalArea) << "a new engine starts reachable";
}

TEST(Notification, HandlersRunInOrderWhileTheirOwnersLive) {
  testing_support::TempDir data;
  engine::EngineConfig config;
  config.dataDir = data.path();
  engine::Engine engine(config);
  engine::Log::Capture log;
  Notification<int> note{"Test"};
  std::vector<std::string> calls;
  auto* owner = engine::GameObject::Create("Owner")->AddComponent<Host>();
  note.Add([&](int v) { calls.push_back("a" + std::to_string(v)); });
  note.Add([&](int v) { calls.push_back("owned" + std::to_string(v)); }, owner);
  // Stands between two working handlers, so "b1" in the list shows that an exception does not keep
  // the later handlers from running.
  note.Add([&](int) { throw std::runtime_error("boom"); });
  note.Add([&](int v) {
    calls.push_back("b" + std::to_string(v));
    note.Add([&](int w) { calls.push_back("late" + std::to_string(w)); });  // waits for the next raise
  });
  note.Raise(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "owned1", "b1"}));
  EXPECT_EQ(log.Count(engine::LogLevel::Error, "[Test] a handler failed: boom"), 1u);
  engine::GameObject::Destroy(owner->gameObject());
  // Lets a frame pass after the destruction before the owner's handler is expected to be skipped.
  engine.Advance(1);
  calls.clear();
  // The handler added in the first raise runs now. This raise adds another, which has to wait
  // again, so "late2" appears only once.
  note.Raise(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"a2", "b2", "late2"})) << "a dead owner's handler is skipped";
  // The same notification object lives on while a second engine is created. Its old handlers must
  // no longer run, even those that had no owner.
  engine::Engine next(config);
  calls.clear();
  note.Raise(3);
  EXPECT_TRUE(calls.empty()) << "a new engine starts without the old run's handlers";
}
