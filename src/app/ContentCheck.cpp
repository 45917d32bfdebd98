#include "app/ContentCheck.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/LocalizationCheck.h"
#include "app/SceneLoading.h"
#include "flow/LevelTemplateCheck.h"
#include "model/MakeupStep.h"
#include "platform/prefab/ComponentRegistry.h"
#include "platform/prefab/Prefab.h"
#include "platform/scene/Engine.h"

namespace lumora {

namespace fs = std::filesystem;

namespace {

using Json = nlohmann::json;

// The file as JSON, or null with one problem naming the file.
Json ReadJson(const fs::path& file, std::vector<std::string>& problems) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    problems.push_back(file.string() + ": cannot be read");
    return nullptr;
  }
  Json j = Json::parse(in, nullptr, false);
  if (j.is_discarded()) {
    problems.push_back(file.string() + ": is not valid JSON");
    return nullptr;
  }
  return j;
}

// What a template names, gathered from its JSON: pictures (the "sprite" of sprites and the
// "picture" of scratch masks, both asset paths without ".png"), sound clips ("sound" fields, by
// clip name) and treatments ("makeupStep").
struct Named {
  std::vector<std::string> pictures, sounds;
  std::set<std::string> treatments;
};

void Collect(const Json& j, Named& out) {
  if (j.is_array()) {
    for (const Json& v : j) Collect(v, out);
    return;
  }
  if (!j.is_object()) return;
  for (const auto& [key, v] : j.items()) {
    if (v.is_string()) {
      const std::string text = v.get<std::string>();
      if (text.empty()) continue;
      if (key == "sprite" || key == "picture") out.pictures.push_back(text);
      else if (key == "sound") out.sounds.push_back(text);
      else if (key == "makeupStep") out.treatments.insert(text);
    } else {
      Collect(v, out);
    }
  }
}

std::set<std::string> SoundClips(const fs::path& assetsDir) {
  std::set<std::string> clips;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(assetsDir / "Sounds", ec); !ec && it != fs::end(it); it.increment(ec))
    if (it->is_regular_file()) clips.insert(it->path().stem().string());
  return clips;
}

// Every stage of the catalogue resolves (through addressables.json, else levels/<name>) to a
// template file, and has its own thumbnail and before photo (without them the level list and
// the win show another level's character).
void CheckStages(const fs::path& assetsDir, std::vector<std::string>& problems) {
  const fs::path catalogue = assetsDir / "config" / "stages.json";
  const Json stages = ReadJson(catalogue, problems);
  if (!stages.is_object() || !stages.contains("list") || !stages["list"].is_array()) {
    if (!stages.is_null()) problems.push_back(catalogue.string() + ": has no \"list\" of stages");
    return;
  }
  std::map<std::string, std::string> keys;
  if (const fs::path file = assetsDir / "addressables.json"; fs::exists(file)) {
    const Json map = ReadJson(file, problems);
    if (map.is_object())
      for (const auto& [key, v] : map.items())
        if (v.is_string()) keys[key] = v.get<std::string>();
  }
  for (const Json& stage : stages["list"]) {
    const std::string name = stage.is_object() ? stage.value("name", std::string()) : std::string();
    if (name.empty()) continue;
    const auto found = keys.find(name);
    const std::string path = found != keys.end() ? found->second : "levels/" + name;
    if (!fs::exists(assetsDir / (path + ".json")))
      problems.push_back(catalogue.string() + ": stage " + name + " has no template (" + path + ".json)");
    for (const auto& [what, folder] : {std::pair{"thumbnail", "images/thumbnails/"}, {"before photo", "images/before/"}})
      if (!fs::exists(assetsDir / (folder + name + ".png")))
        problems.push_back(catalogue.string() + ": stage " + name + " has no " + what + " (" + folder + name + ".png)");
  }
}

}  // namespace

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

  std::map<std::string, std::vector<std::string>> playedBy;  // treatment -> the templates that play it
  const std::set<std::string> clips = SoundClips(assetsDir);
  const LevelTemplateCheck::Assets assets{
      [&clips](const std::string& clip) { return clips.count(clip) > 0; },
      [&assetsDir](const std::string& picture) { return fs::exists(assetsDir / "images" / (picture + ".png")); }};
  for (const fs::path& file : files) {
    Named own;
    std::vector<std::string> unread;  // a template that does not read is reported by the loader below
    Collect(ReadJson(file, unread), own);
    for (const std::string& picture : own.pictures)
      if (!fs::exists(assetsDir / (picture + ".png")))
        problems.push_back(file.string() + ": picture " + picture + " does not exist (" + picture + ".png)");
    for (const std::string& sound : own.sounds)
      if (!clips.count(sound)) problems.push_back(file.string() + ": sound " + sound + " is no clip under Sounds");
    for (const std::string& treatment : own.treatments) playedBy[treatment].push_back(file.stem().string());
    std::string error;
    const std::shared_ptr<engine::Prefab> prefab = engine::Prefab::LoadFile(file, &error);
    if (!prefab) {
      problems.push_back(file.string() + ": refused: " + error);
      continue;
    }
    // The check heads its messages with the template's source, which is this file.
    for (const std::string& message : LevelTemplateCheck::CheckTemplate(*prefab, assets))
      problems.push_back(message.rfind(file.string(), 0) == 0 ? message : file.string() + ": " + message);
    engine.Advance(1);  // the check's copy is destroyed at the end of a frame
  }
  // The whole game's rules, for an assets folder with a stage catalogue (a folder of loose
  // templates has none): every stage has a template, and every treatment is played by at least
  // two levels, so none of their routines go untried and none rests on one level alone.
  const bool wholeGame = fs::exists(assetsDir / "config" / "stages.json");
  if (wholeGame) CheckStages(assetsDir, problems);
  for (int32_t i = 0; wholeGame; ++i) {
    const std::string_view treatment = ToString(static_cast<MakeupStep>(i));
    if (treatment.empty()) break;
    const auto played = playedBy.find(std::string(treatment));
    if (played == playedBy.end())
      problems.push_back(levels.string() + ": no level uses the treatment " + std::string(treatment));
    else if (played->second.size() < 2)
      problems.push_back(levels.string() + ": only " + played->second.front() + " uses the treatment " +
                         std::string(treatment) + " (each is played by at least two levels)");
  }
  for (std::string& p : CheckLocalization(assetsDir)) problems.push_back(std::move(p));
  for (const std::string& p : problems) out << p << "\n";
  out << "check-content: " << files.size() << " templates, " << problems.size() << " problems" << std::endl;
  return problems.empty() ? 0 : 1;
}

}  // namespace lumora
