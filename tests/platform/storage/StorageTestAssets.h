#pragma once
// A throw-away assets folder and two small asset types for the storage tests.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/storage/Resources.h"
#include "support/EngineFixture.h"

namespace storage_test {

// ".tst" and ".alt" files; a file whose text starts with "BROKEN" does not decode.
struct NoteAsset : engine::Asset {
  std::string text;
  std::string extension;
};
// Only ".other" files: shows that each type sees only its own files.
struct OtherAsset : engine::Asset {};

inline void RegisterTestLoaders() {
  auto note = [](const engine::AssetFile& file, std::string& error) -> std::shared_ptr<NoteAsset> {
    if (file.text().rfind("BROKEN", 0) == 0) {
      error = "bad note header";
      return nullptr;
    }
    auto a = std::make_shared<NoteAsset>();
    a->text = std::string(file.text());
    a->extension = file.file.extension().string();
    return a;
  };
  engine::Resources::RegisterLoader<NoteAsset>({".tst", ".alt"}, note);
  engine::Resources::RegisterLoader<OtherAsset>({".other"}, [](const engine::AssetFile&, std::string&) {
    return std::make_shared<OtherAsset>();
  });
}

// An engine whose assets folder is a fresh temporary one.
class AssetsTest : public testing_support::EngineTest {
 protected:
  AssetsTest() {
    RegisterTestLoaders();
    RestartOnTestAssets();
  }
  // A fresh engine on the same temporary assets and data folders.
  void RestartOnTestAssets() {
    engine::EngineConfig config;
    config.assetsDir = assets_.path();
    config.dataDir = data_.path();
    engine_.reset();
    engine_ = std::make_unique<engine::Engine>(config);
  }
  void Put(const std::string& relative, const std::string& text) {
    const std::filesystem::path file = assets_.path() / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  size_t Problems() const {
    return log_.Count(engine::LogLevel::Warning) + log_.Count(engine::LogLevel::Error);
  }

  testing_support::TempDir assets_;
};

}  // namespace storage_test
