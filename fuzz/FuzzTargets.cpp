/*
 * Feeds arbitrary bytes to the game's file readers and checks more than that they survive. Where a
 * reader reports errors, refused input must come with a reason; accepted input is used further,
 * and save data is also written, read again and compared. A broken rule ends in FuzzCheck, which
 * aborts the process so that the fuzzer notices. Inputs share one process, so the prefab engine
 * and the scratch directories outlive a single call, and the targets tidy up after or before
 * themselves. Targets lists the functions by name.
 */
#include "FuzzTargets.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/SceneLoading.h"
#include "data/GameDataFormat.h"
#include "makeup/LevelCheck.h"
#include "platform/localization/LocalizationTable.h"
#include "platform/log/Log.h"
#include "platform/prefab/ComponentRegistry.h"
#include "platform/prefab/Prefab.h"
#include "platform/scene/Engine.h"
#include "platform/services/ServicesConfig.h"
#include "platform/services/StandInAnalytics.h"
#include "platform/skeleton/AnimationState.h"
#include "platform/skeleton/Skeleton.h"
#include "platform/skeleton/SkeletonData.h"
#include "platform/storage/Preferences.h"

#ifndef LUMORA_SOURCE_DIR
#error "LUMORA_SOURCE_DIR names the checkout, for the assets the prefab target loads against"
#endif

namespace lumora::fuzz {
namespace fs = std::filesystem;

namespace {

// A view of the fuzzer's own bytes: not zero-terminated, and valid only during the call.
std::string_view Text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

// The logs of rejected inputs would drown the fuzzer's own output and slow it down.
void Quiet() {
  // The initialiser of a static runs once per process, so each target can call this first at
  // almost no cost.
  static const bool once = [] {
    engine::Log::SetConsole(false);
    return true;
  }();
  (void)once;
}

// The process number in the path keeps fuzzers running side by side apart. The directory is not
// emptied here, so files of an earlier input may still be in it.
fs::path ScratchDir(const char* name) {
  std::error_code ec;
  fs::path dir = fs::temp_directory_path(ec) / ("lumora-fuzz-" + std::to_string(::getpid())) / name;
  fs::create_directories(dir, ec);
  return dir;
}

// Compares what was read, written and read again, dumping both sides on a difference.
void SameGameData(const std::string& before, const std::string& after, const char* step) {
  if (before == after) return;
  std::fprintf(stderr, "before:\n%s\nafter:\n%s\n", before.c_str(), after.c_str());
  FuzzCheck(false, step);
}

}  // namespace

// Must not return on failure: callers dereference an optional right after checking it here. The
// length is passed to the format because a string_view need not end in a zero.
void FuzzCheck(bool ok, std::string_view what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

// Starts from a binary save and makes two round trips, one through the binary writer and one
// through the JSON dump. The canonical dump serves as the form for comparing records.
void SaveReader(const uint8_t* data, size_t size) {
  Quiet();
  std::string error;
  const std::optional<GameData> read = GameDataFormat::Read(std::span<const uint8_t>(data, size), &error);
  if (!read) {
    FuzzCheck(!error.empty(), "a refused save file names why");
    return;
  }
  const std::string dump = GameDataFormat::ToCanonicalJson(*read);
  const auto written = GameDataFormat::Write(*read);
  const std::optional<GameData> again = GameDataFormat::Read(written, &error);
  FuzzCheck(again.has_value(), "the writer's own file reads back: " + error);
  SameGameData(dump, GameDataFormat::ToCanonicalJson(*again), "write then read keeps the record");
  const std::optional<GameData> fromDump = GameDataFormat::FromJson(dump, &error);
  FuzzCheck(fromDump.has_value(), "the dump reads back as save JSON: " + error);
  SameGameData(dump, GameDataFormat::ToCanonicalJson(*fromDump), "dump then read keeps the record");
}

// Starts from JSON instead, which can describe records that a binary read does not return, so the
// two round trips are compared against different expectations.
void SaveJson(const uint8_t* data, size_t size) {
  Quiet();
  std::string error;
  const std::optional<GameData> read = GameDataFormat::FromJson(Text(data, size), &error);
  if (!read) {
    FuzzCheck(!error.empty(), "refused save JSON names why");
    return;
  }
  const std::string dump = GameDataFormat::ToCanonicalJson(*read);
  const std::optional<GameData> again = GameDataFormat::Read(GameDataFormat::Write(*read), &error);
  FuzzCheck(again.has_value(), "the save written from JSON reads back: " + error);
  // A null in the JSON's stages is an empty slot of the file, and reading a save leaves empty
  // slots out (the game never holds a null stage): what comes back is the record without them.
  GameData withoutEmptySlots = *read;
  std::erase(withoutEmptySlots.stages, nullptr);
  // Stages A, null, B must come back as A, B. The JSON comparison further down uses the unfiltered
  // dump, because there the empty slots have to survive.
  SameGameData(GameDataFormat::ToCanonicalJson(withoutEmptySlots), GameDataFormat::ToCanonicalJson(*again),
               "JSON, save, read keeps the record");
  const std::optional<GameData> fromDump = GameDataFormat::FromJson(dump, &error);
  FuzzCheck(fromDump.has_value(), "the canonical dump reads back: " + error);
  SameGameData(dump, GameDataFormat::ToCanonicalJson(*fromDump), "dump then read keeps the record");
}

void PrefabTemplate(const uint8_t* data, size_t size) {
  Quiet();
  // One engine for the whole run, on the shipped assets, so references to skeletons and
  // pictures resolve as they do in the game.
  static engine::Engine* game = [] {
    // Runs for the first input only. The engine is never deleted, and the level components are
    // registered before any prefab is parsed.
    engine::EngineConfig config;
    config.assetsDir = fs::path(LUMORA_SOURCE_DIR) / "assets";
    config.dataDir = ScratchDir("prefab");
    auto* e = new engine::Engine(config);
    RegisterLevelComponents(e->Service<engine::ComponentRegistry>());
    return e;
  }();
  std::string error;
  const std::shared_ptr<engine::Prefab> prefab = engine::Prefab::Parse(Text(data, size), "fuzz.json", &error);
  if (!prefab) {
    // rfind with position 0 tests whether the message starts with the file name.
    FuzzCheck(error.rfind("fuzz.json: ", 0) == 0, "a refused prefab names its file: " + error);
    return;
  }
  // Scenes are not handed to the level check. Its findings are ignored, because an arbitrary
  // prefab may well be a bad level; it only has to get through the check.
  if (!prefab->isScene()) (void)LevelCheck::Check(*prefab);
  // As the engine is shared by all inputs, copies would pile up over the run without this frame.
  game->Advance(1);  // the checker's copy goes at the end of the frame
}

// Parsing alone would not show whether the data can be used, so an accepted skeleton is posed with
// each of its skins and then played through each of its animations. The same Skeleton serves
// throughout, so the animations run on the last skin that was set.
void SkeletonFile(const uint8_t* data, size_t size) {
  Quiet();
  std::string error;
  const std::shared_ptr<engine::SkeletonData> skeleton =
      engine::SkeletonData::Parse(Text(data, size), "fuzz.json", error);
  if (!skeleton) {
    FuzzCheck(error.rfind("fuzz.json: ", 0) == 0, "a refused skeleton names its file: " + error);
    return;
  }
  engine::Skeleton posed(skeleton);
  std::vector<engine::SlotPose> pose;
  for (const auto& skin : skeleton->skins) {
    posed.SetSkin(skin.get());
    posed.SetToSetupPose();
    posed.UpdateWorldTransform();
    posed.CollectPose(engine::Affine2D{}, pose);
  }
  for (const auto& animation : skeleton->animations) {
    engine::AnimationState state(skeleton);
    state.SetAnimation(0, animation.get(), true);
    // The steps add up. For a duration of 2 the state stands at 0, 0.37, 2.37 and 1002.37, which
    // covers the start, a point inside, just past the loop, and many loops later.
    for (float step : {0.0f, 0.37f, animation->duration, 1e3f}) {
      state.Update(step);
      state.Apply(posed);
      posed.UpdateWorldTransform();
    }
    pose.clear();
    posed.CollectPose(engine::Affine2D{}, pose);
  }
}

// Puts the input where the preferences file belongs, lets one engine load it, change a value and
// save, then checks with a second engine that the saved file is accepted.
void PreferencesFile(const uint8_t* data, size_t size) {
  Quiet();
  const fs::path dir = ScratchDir("preferences");
  std::error_code ec;
  // Leftovers of the previous input would otherwise be loaded or counted below.
  for (const auto& entry : fs::directory_iterator(dir, ec)) fs::remove_all(entry.path(), ec);
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // an engine opens it.
  std::ofstream(dir / engine::Preferences::kFileName, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                                              static_cast<std::streamsize>(size));
  engine::EngineConfig config;
  config.dataDir = dir;
  {
    // The inner scope destroys this engine before the second one opens the same directory.
    engine::Engine game(config);
    engine::Preferences& prefs = game.Service<engine::Preferences>();
    prefs.SetInt("fuzz", 7);
    FuzzCheck(prefs.Save(), "preferences save after any file");
  }
  // What it saved, from whatever it found, loads again without being set aside.
  const size_t before = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
  engine::Engine game(config);
  FuzzCheck(game.Service<engine::Preferences>().GetInt("fuzz") == 7, "a saved preference loads again");
  FuzzCheck(std::distance(fs::directory_iterator(dir), fs::directory_iterator()) == static_cast<long>(before),
            "the file preferences wrote is not set aside as damaged");
}

// The result is dropped, so this target only finds input that crashes the parser or trips a
// sanitizer.
void ServicesConfigFile(const uint8_t* data, size_t size) {
  Quiet();
  (void)engine::ServicesConfig::Parse(Text(data, size), "fuzz.json");
}

void RemoteConfigFile(const uint8_t* data, size_t size) {
  Quiet();
  const auto result = engine::StandInAnalytics::ParseRemoteText(Text(data, size), "fuzz.json");
  // A result may be ok and still carry errors; only a failure without any is wrong.
  FuzzCheck(result.ok || !result.errors.empty(), "a failed fetch says why");
}

void LocalizationTableFile(const uint8_t* data, size_t size) {
  Quiet();
  std::string error;
  const auto table = engine::LocalizationTable::Read(Text(data, size), "Localization/Localization.csv", &error);
  if (!table) {
    FuzzCheck(error.rfind("Localization/Localization.csv:", 0) == 0, "a refused table names its file and line");
    return;
  }
  const auto& languages = table->languages();
  const auto& ids = table->ids();
  // The lookup must lead back to the same position, so a table that accepted one language twice
  // would fail here.
  for (size_t l = 0; l < languages.size(); ++l)
    FuzzCheck(table->LanguageIndex(languages[l]) == static_cast<int>(l), "every language is found where it stands");
  int line = 0;
  for (size_t row = 0; row < ids.size(); ++row) {
    FuzzCheck(table->IdIndex(ids[row]) == static_cast<int>(row), "every identifier is found where it stands");
    FuzzCheck(table->LineOf(static_cast<int>(row)) > line, "rows stand on later and later lines");
    line = table->LineOf(static_cast<int>(row));
    // Asks for each cell's size so that a row with too few cells would show up here.
    for (size_t l = 0; l < languages.size(); ++l) (void)table->Cell(static_cast<int>(row), static_cast<int>(l)).size();
  }
}

// The table is static, so the returned pointer stays valid and the caller must not free it. A new
// target needs an entry here to appear in the list.
const Target* Targets(size_t& count) {
  static const Target targets[] = {
      {"save_reader", SaveReader},       {"save_json", SaveJson},
      {"prefab", PrefabTemplate},        {"skeleton", SkeletonFile},
      {"preferences", PreferencesFile},  {"services_config", ServicesConfigFile},
      {"remote_config", RemoteConfigFile}, {"localization", LocalizationTableFile},
  };
  count = std::size(targets);
  return targets;
}

}  // namespace lumora::fuzz
