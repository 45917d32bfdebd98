#pragma once
// A fresh engine per test: a driven clock, the project's assets, and an empty temporary data
// folder that is removed afterwards. Time moves only when the test steps the engine.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/log/Log.h"
#include "platform/scene/Engine.h"

namespace testing_support {

// One frame of Frames(), in seconds.
constexpr double kFrame = 1.0 / 60.0;

// A temporary folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::filesystem::path SourceDir();
std::filesystem::path AssetsDir();  // the project's assets/

class EngineTest : public ::testing::Test {
 protected:
  EngineTest();
  ~EngineTest() override;

  engine::Engine& engine() { return *engine_; }
  engine::Clock& clock() { return engine_->clock(); }
  // Steps `frames` frames of 1/60 s.
  void Frames(int frames) { engine_->Advance(frames); }
  // Steps frames of 1/60 s until at least `seconds` of real time went by.
  void Seconds(double seconds);
  // Ends this engine and starts a fresh one on the same data folder (a restart of the game).
  void Restart();
  // The same, with the assets under `assets` (a game installed without some of its files).
  void RestartWithAssets(const std::filesystem::path& assets);

  TempDir data_;
  engine::Log::Capture log_;
  std::unique_ptr<engine::Engine> engine_;
};

}  // namespace testing_support
