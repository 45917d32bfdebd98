#pragma once
// Turns the current stage of the stage catalogue into a live level. Each stage names a level
// template kept in the addressable assets under the stage's name: a prefab whose root carries
// either kind of level, a makeover level (LevelMakeUp) or a hint-and-drag level (Level). On every InitLevel the loader shows the splash, switches to the play
// background, throws the previous instance away and makes a new one from the template:
// at once when the template was preloaded for this stage, else after an asynchronous load.
// Once the instance exists it is announced (InitLevelInfo), the level start is reported to
// analytics, and 1 s later (real time) a further stage is made sure of (a generated one is
// appended past the end of the catalogue, so the game never runs out of levels) and its
// template is preloaded.
//
//   InitLevel --(nextLevel is this stage's)--> instance now --> AfterInitLevel
//             \--(otherwise) load by name --> OnCompletedCurrentLevel --> InitLevel
//   InitLevel with no template: up to three loads of "Level_1" in the loader's life; after
//   that the level cannot be shown: one error naming the stage, the splash goes, the home
//   screen comes back (ShowHome) and LevelLoadFailed carries the stage's name (the headless
//   game run reports that level as "not_loaded"; no screen listens, the error line says it).
//
// A stage whose template is missing or refused (it does not load, or its root carries neither
// kind of level) gets one warning naming the stage and what went wrong before the fallback.
// At most two templates are held (currentLevel, nextLevel) and one live instance; each
// template dropped is released back to the addressable assets.

#include <any>
#include <cstdint>
#include <string>

#include "data/StageData.h"
#include "platform/prefab/Prefab.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/storage/Addressables.h"
#include "platform/ui/UIImage.h"

namespace lumora {

class LevelManager : public engine::Component {
 public:
  using Template = engine::AsyncLoad<engine::Prefab>;
  static constexpr const char* kFallbackLevel = "Level_1";
  static constexpr int32_t kMaxFallbacks = 3;
  static constexpr float kAfterStartSeconds = 1.0f;  // real time until the next stage is preloaded
  static constexpr float kMusicDelaySeconds = 1.0f;  // real time from the data load to the music

  // --- Set in the scene ---
  engine::Ref<engine::Transform> levelTransform;  // parent of the live instance
  engine::Ref<engine::UIImage> bg;                // full-screen background
  engine::Ref<engine::UIImage> before;            // the stage's before picture, after a win only

  // --- Loader state ---
  Template currentLevel;                  // template of the level being played
  Template nextLevel;                     // template preloaded for the stage after the current one
  engine::Ref<engine::Component> levelInstance;  // the live level (LevelMakeUp or Level) made from currentLevel
  int32_t stepTry = 0;                    // fallback loads tried; never reset

  // True when the handle holds a loaded template (not never set, pending, failed or released).
  static bool HasTemplate(const Template& t) { return static_cast<bool>(t.result()); }

  // --- Operations ---
  void ChangeBackground(bool isWin);
  // Bus handlers (Normal tier).
  void ReplayHandler(const std::any& param);
  void InitLevelHandler(const std::any& param);
  void ChangeBGWinHandler(const std::any& param);
  // Appends a stage past the end of the catalogue that reuses the template of a stage drawn
  // from its first half; returns it (nullptr without a catalogue).
  std::shared_ptr<StageData> getUnlimitedLevel();
  void PreloadLevel();
  // Runs once the new instance is in place (InitLevel calls it right after making it).
  void AfterInitLevel();
  // The addressable assets' failure handler: an unknown key is dropped silently (the loader
  // says what it does about it), other failures are logged as plain lines.
  static void CustomExceptionHandler(const engine::AddressableFailure& failure);

  // --- Lifecycle ---
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;
  std::string TypeName() const override { return "LevelManager"; }

 private:
  engine::Routine LoadLevelAddressable(std::string level);
  engine::Routine PreLoadLevelAddressable(int32_t index);
  void OnCompletedCurrentLevel(const Template& result);
  void OnCompletedNextLevel(const Template& result);
  void InitLevel();
  void DataManager_OnLoaded();
  void Release(Template& t);
  void LevelCannotBeShown();
  std::string StageLabel() const;  // "Level_7 (level 7)" for log lines

};

}  // namespace lumora
