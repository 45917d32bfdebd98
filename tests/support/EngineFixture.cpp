/*
 * Builds and replaces the engine a test runs on, over a temporary folder of its own. The local
 * date starts at noon on 15 January 2026, so tests can expect fixed dates. A restart reads the
 * local time first, destroys the old engine and only then makes the new one on the same folder, so
 * the two never share it.
 */
#include "support/EngineFixture.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace testing_support {

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("lumora-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // A process id can be used again, so a folder left by an earlier run is cleared first.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // With an error code remove_all does not throw on a file system error, which would end the
  // program from a destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path SourceDir() { return LUMORA_SOURCE_DIR; }
std::filesystem::path AssetsDir() { return SourceDir() / "assets"; }

static engine::EngineConfig ConfigFor(const TempDir& data) {
  engine::EngineConfig config;
  config.assetsDir = AssetsDir();
  config.dataDir = data.path();
  return config;
}

EngineTest::EngineTest() {
  engine::Log::SetConsole(std::getenv("LUMORA_LOG_CONSOLE") != nullptr);
  engine_ = std::make_unique<engine::Engine>(ConfigFor(data_));
  engine_->clock().SetLocalNow(engine::LocalDateTime::FromParts(2026, 1, 15, 12, 0, 0));
}

EngineTest::~EngineTest() { engine_.reset(); }

void EngineTest::Seconds(double seconds) {
  // Rounds up to whole frames: 0.51 s is 30.6 frames and becomes 31. The small subtraction keeps a
  // rounding error just above a whole number from adding a frame.
  const int frames = static_cast<int>(std::ceil(seconds * 60.0 - 1e-9));
  Frames(frames);
}

void EngineTest::Restart() { RestartWithAssets(AssetsDir()); }

void EngineTest::RestartWithAssets(const std::filesystem::path& assets) {
  const auto now = engine_->clock().localNow();
  engine::EngineConfig config = ConfigFor(data_);
  config.assetsDir = assets;
  engine_.reset();
  engine_ = std::make_unique<engine::Engine>(config);
  engine_->clock().SetLocalNow(now);
}

}  // namespace testing_support
