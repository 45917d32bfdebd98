/*
 * Checks where the data folder is found. DataDir::Path() and File() follow the running engine's
 * config, while UserDefault() is worked out from XDG_DATA_HOME and HOME. The first test swaps in
 * an engine with its own dataDir; the second sets both variables through ScopedEnv for one table
 * row at a time, so the process gets its earlier values back after each row.
 */
#include "platform/storage/DataDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/EngineFixture.h"

namespace {

using engine::DataDir;
namespace fs = std::filesystem;

class DataDirTest : public testing_support::EngineTest {};

TEST_F(DataDirTest, PathIsTheEnginesDataDirCreatedOnDemand) {
  engine::EngineConfig config;
  config.assetsDir = testing_support::AssetsDir();
  config.dataDir = data_.path() / "nested" / "saves";
  // The assignment below builds the new engine before it drops the old one, so without this reset
  // two would exist at once.
  engine_.reset();
  engine_ = std::make_unique<engine::Engine>(config);

  EXPECT_FALSE(fs::exists(config.dataDir));
  EXPECT_EQ(DataDir::Path(), config.dataDir);
  EXPECT_TRUE(fs::is_directory(config.dataDir));
  EXPECT_EQ(DataDir::File("GameData.gd"), config.dataDir / "GameData.gd");
}

// Sets or clears an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied into a string, since the setenv that follows may invalidate the pointer getenv
    // returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DataDirDefault, FollowsTheUsersDataFolder) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/srv/xdg", "/home/ann", "/srv/xdg/LumoraMakeover"},
      {"relative/dir", "/home/ann", "/home/ann/.local/share/LumoraMakeover"},  // must be absolute
      {"", "/home/ann", "/home/ann/.local/share/LumoraMakeover"},
      {nullptr, "/home/ann", "/home/ann/.local/share/LumoraMakeover"},
      {nullptr, nullptr, "data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " / " + (c.home ? c.home : "(unset)"));
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(DataDir::UserDefault(), fs::path(c.expected));
  }
}

}  // namespace
