#include "app/ContentCheck.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/LocalizationCheck.h"
#include "app/SceneLoading.h"
#include "makeup/LevelCheck.h"
#include "platform/prefab/ComponentRegistry.h"
#include "platform/prefab/Prefab.h"
#include "platform/scene/Engine.h"

namespace lumora {

namespace fs = std::filesystem;

int RunContentCheck(const fs::path& assetsDir, std::ostream& out) {
  std::error_code ec;
  engine::EngineConfig config;
  config.assetsDir = assetsDir;
  config.dataDir = fs::temp_directory_path(ec) / "lumora-check-content";
  fs::create_directories(config.dataDir, ec);
  engine::Engine engine(config);
  RegisterLevelComponents(engine.Service<engine::ComponentRegistry>());
  RegisterAppComponents();  // scenes with labels are laid out to measure them

  std::vector<std::string> problems;

  const fs::path levels = assetsDir / "levels";
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(levels, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  if (ec) problems.push_back(levels.string() + ": cannot read the folder: " + ec.message());

  for (const fs::path& file : files) {
    std::string error;
    const std::shared_ptr<engine::Prefab> prefab = engine::Prefab::LoadFile(file, &error);
    if (!prefab) {
      problems.push_back(file.string() + ": refused: " + error);
      continue;
    }
    // The check heads its messages with the template's source, which is this file.
    for (const std::string& message : LevelCheck::Check(*prefab))
      problems.push_back(message.rfind(file.string(), 0) == 0 ? message : file.string() + ": " + message);
    engine.Advance(1);  // the check's copy is destroyed at the end of a frame
  }
  for (std::string& p : CheckLocalization(assetsDir)) problems.push_back(std::move(p));
  for (const std::string& p : problems) out << p << "\n";
  out << "check-content: " << files.size() << " templates, " << problems.size() << " problems" << std::endl;
  return problems.empty() ? 0 : 1;
}

}  // namespace lumora
