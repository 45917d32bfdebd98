// Level_4 played headless to the win: the bot works the tools through injected pointer input
// and the test answers the level's item choice and optional-step offer over the bus, the way
// the in-game HUD does.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Bot.h"
#include "app/ContentCheck.h"
#include "app/SceneLoading.h"
#include "audio/SoundManager.h"
#include "core/EventDispatcher.h"
#include "makeup/LevelCheck.h"
#include "makeup/LevelMakeUp.h"
#include "model/MakeupStepInfo.h"
#include "model/SelectItemInfo.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/prefab/ComponentRegistry.h"
#include "platform/prefab/Prefab.h"
#include "platform/render/Camera.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/skeleton/Attachment.h"
#include "platform/skeleton/Skeleton.h"
#include "platform/skeleton/SkeletonAnimation.h"

namespace {

namespace fs = std::filesystem;
using lumora::EventID;

constexpr const char* kLevel = "levels/Level_4";
constexpr double kMaxGameSeconds = 300;

fs::path Assets() { return fs::path(LUMORA_SOURCE_DIR) / "assets"; }

// How the stand-in HUD answers.
struct Answers {
  bool unlockSpecial = false;  // ConfirmMainItem on the first offer (later offers are skipped)
  int choose = 0;              // ChooseItem on SelectItem
  int swapTo = -1;             // >= 0: on the first RequestConfirmItem, ChooseItem this instead
};

// What one play-through saw.
struct Playthrough {
  bool won = false;
  std::vector<std::string> finals;  // names of the steps played, in order
  std::string lipstick;             // the character's lipstick slot at the end
  std::vector<std::string> left;    // step names still in the level at the end
  std::vector<std::string> finishedZones;
  int selectItem = 0, selectMainItem = 0, requestConfirm = 0;
  std::vector<std::string> badOffers;  // SelectItem / SelectMainItem arguments that were wrong
};

class Level4 : public testing::Test {
 protected:
  void SetUp() override { fs::remove_all(dataDir_); }
  void TearDown() override { fs::remove_all(dataDir_); }

  Playthrough Play(const Answers& answers) {
    Playthrough seen;
    engine::EngineConfig config;
    config.assetsDir = Assets();
    config.dataDir = dataDir_;
    fs::create_directories(dataDir_);
    engine::Engine engine(config);
    lumora::RegisterLevelComponents(engine.Service<engine::ComponentRegistry>());
    engine::HeadlessBackend backend;
    engine::BackendOptions bo;
    bo.width = 540;
    bo.height = 960;
    bo.render = false;  // nothing here looks at pixels; drawing each frame made this a minute long
    std::string error;
    if (!backend.Open(engine, bo, &error)) {
      ADD_FAILURE() << "headless runner: " << error;
      return seen;
    }

    const std::shared_ptr<engine::Prefab> levelTemplate = engine::Prefab::Load(kLevel);
    if (!levelTemplate) {
      ADD_FAILURE() << "no loadable template " << kLevel;
      backend.Close();
      return seen;
    }
    const std::vector<std::string> problems = lumora::LevelCheck::Check(*levelTemplate);
    EXPECT_TRUE(problems.empty()) << problems.front();

    engine::GameObject* cam = engine::GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform().SetPosition({0, 0, -10});
    cam->AddComponent<engine::Camera>()->orthographicSize =
        engine::Camera::FittedOrthographicSize(engine::Screen::Current(), 5.0f);
    engine::GameObject* sound = engine::GameObject::Create("SoundManager");
    sound->SetActive(false);
    sound->AddComponent<lumora::SoundManager>()->soundIntro = "";
    sound->SetActive(true);

    // The HUD's answers go out between frames, never from inside the level's own post.
    std::deque<std::function<void()>> pending;
    auto post = [&pending](EventID id, std::any arg = {}) {
      pending.push_back([id, arg] { lumora::EventDispatcher::Instance().PostEvent(id, arg); });
    };
    bool swapped = false;
    auto& bus = lumora::EventDispatcher::Instance();
    const std::vector<std::pair<EventID, lumora::EventCallback>> listeners = {
        {EventID::SelectItem, lumora::EventCallback(this, "OnSelectItem",
                                                    [&](const std::any& p) {
                                                      ++seen.selectItem;
                                                      const auto* info = std::any_cast<lumora::SelectItemInfo>(&p);
                                                      if (!info || info->step != lumora::MakeupStep::LIPSTICK ||
                                                          info->multipleCount != 3)
                                                        seen.badOffers.push_back("SelectItem");
                                                      post(EventID::ChooseItem, int32_t{answers.choose});
                                                    })},
        {EventID::RequestConfirmItem, lumora::EventCallback(this, "OnRequestConfirmItem",
                                                            [&](const std::any&) {
                                                              ++seen.requestConfirm;
                                                              if (answers.swapTo >= 0 && !swapped) {
                                                                swapped = true;
                                                                post(EventID::ChooseItem, int32_t{answers.swapTo});
                                                              } else {
                                                                post(EventID::ConfirmItem);
                                                              }
                                                            })},
        {EventID::SelectMainItem, lumora::EventCallback(this, "OnSelectMainItem",
                                                        [&](const std::any& p) {
                                                          const auto* info = std::any_cast<lumora::SelectItemInfo>(&p);
                                                          if (!info || info->step != lumora::MakeupStep::PIMPLE_POPPING ||
                                                              info->multipleCount != 1)
                                                            seen.badOffers.push_back("SelectMainItem");
                                                          const bool first = seen.selectMainItem++ == 0;
                                                          post(EventID::ConfirmMainItem, first && answers.unlockSpecial);
                                                        })},
        {EventID::WinLevel, lumora::EventCallback(this, "OnWinLevel", [&](const std::any&) { seen.won = true; })},
    };
    for (const auto& [id, callback] : listeners) bus.RegisterListener(id, callback);

    engine::GameObject* instance = levelTemplate->Instantiate();
    lumora::LevelMakeUp* level = instance ? instance->GetComponent<lumora::LevelMakeUp>() : nullptr;
    if (!level) {
      ADD_FAILURE() << kLevel << " has no LevelMakeUp at its root";
    } else {
      const engine::Ref<lumora::LevelMakeUp> live(level);
      lumora::Bot bot(level);
      lumora::GameState before = lumora::GameState::NONE;
      while (!seen.won && engine.clock().time() < kMaxGameSeconds && live) {
        while (!pending.empty()) {
          auto answer = std::move(pending.front());
          pending.pop_front();
          answer();
        }
        bot.Tick();
        if (!backend.Frame()) break;
        // A step counts when its play ends (IDLE or ACTION to FINAL); a confirmed item or an offer
        // made while the previous step's FINAL lasts is not a played step.
        const bool entered = live && live->gameState == lumora::GameState::FINAL &&
                             (before == lumora::GameState::IDLE || before == lumora::GameState::ACTION);
        before = live ? live->gameState : lumora::GameState::NONE;
        if (entered) {
          if (const lumora::MakeupStepData* step = live->CurrentStepData();
              step && std::find(seen.finals.begin(), seen.finals.end(), step->name) == seen.finals.end())
            seen.finals.push_back(step->name);
        }
      }
      if (live) {
        for (const lumora::MakeupStepData& step : live->stepDatas) seen.left.push_back(step.name);
        for (const lumora::MakeupStepInfo* zone :
             live->gameObject()->GetComponentsInChildren<lumora::MakeupStepInfo>(true))
          if (zone->isFinish) seen.finishedZones.push_back(zone->gameObject()->name());
        std::sort(seen.finishedZones.begin(), seen.finishedZones.end());
        if (engine::SkeletonAnimation* girl = live->character.get(); girl && girl->Skeleton())
          if (const engine::Slot* slot = girl->Skeleton()->FindSlot("lipstick"); slot && slot->attachment)
            seen.lipstick = slot->attachment->name;
      }
      EXPECT_TRUE(seen.won) << "stuck at step " << (live ? live->currentStep : -1) << " after "
                            << engine.clock().time() << " s";
    }
    if (lumora::EventDispatcher* b = lumora::EventDispatcher::TryGetInstance())
      for (const auto& [id, callback] : listeners) b->RemoveListener(id, callback);
    engine.ApplicationQuit();
    backend.Close();
    return seen;
  }

  fs::path dataDir_ = fs::temp_directory_path() / "lumora-level4-test";
};

using Names = std::vector<std::string>;

Names Sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}
// Zones every play-through finishes, whatever the answers: the foam, which the rinse then
// washes off the same puffs.
const Names kCommonZones = {"Foam0", "Foam1", "Foam2", "Foam3", "Foam4", "Foam5"};

TEST_F(Level4, OptionalStepTakenKeepsTheRunsFirstHalfAndPlaysTheChosenItem) {
  const Playthrough p = Play({.unlockSpecial = true, .choose = 2});
  EXPECT_TRUE(p.badOffers.empty()) << p.badOffers.front();
  EXPECT_EQ(p.selectMainItem, 1);
  EXPECT_EQ(p.selectItem, 1);
  EXPECT_EQ(p.requestConfirm, 1);
  EXPECT_EQ(p.finals, (Names{"foam", "pimples (optional)", "shower", "botox 1", "botox 2", "lipstick berry"}));
  EXPECT_EQ(p.lipstick, "lipstick");
  // The run lost its second half; the choice's three items stay listed, only one was played.
  EXPECT_EQ(p.left, (Names{"foam", "pimples (optional)", "shower", "botox 1", "botox 2", "lipstick red",
                           "lipstick pink", "lipstick berry"}));
  Names zones = kCommonZones;
  zones.insert(zones.end(), {"Pimple1", "Pimple2", "Pimple3", "WrinkleForehead", "WrinkleEyeL", "LipsBerry"});
  EXPECT_EQ(p.finishedZones, Sorted(zones));
}

TEST_F(Level4, OptionalStepSkippedKeepsTheRunsSecondHalfAndIsOfferedAgainLast) {
  // Item 0 is played, then swapped for item 1's look, which is the one confirmed.
  const Playthrough p = Play({.unlockSpecial = false, .choose = 0, .swapTo = 1});
  EXPECT_TRUE(p.badOffers.empty()) << p.badOffers.front();
  EXPECT_EQ(p.selectMainItem, 2);  // once in its place, once more as the last step
  EXPECT_EQ(p.selectItem, 1);
  EXPECT_EQ(p.requestConfirm, 2);  // after the item was played, and again after the swap
  EXPECT_EQ(p.finals, (Names{"foam", "shower", "botox 3", "botox 4", "lipstick red"}));
  EXPECT_EQ(p.lipstick, "lipstick_pink");  // the swapped-in look stays
  EXPECT_EQ(p.left, (Names{"foam", "shower", "botox 3", "botox 4", "lipstick red", "lipstick pink",
                           "lipstick berry", "pimples (optional)"}));
  Names zones = kCommonZones;
  zones.insert(zones.end(), {"WrinkleEyeR", "WrinkleMouth", "LipsRed"});
  EXPECT_EQ(p.finishedZones, Sorted(zones));
}

}  // namespace
