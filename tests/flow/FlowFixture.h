#pragma once
// A game scene for the flow: the SDK stand-ins (deterministic), the data manager over a
// catalogue the test chooses, analytics and attribution, a camera, the level parent with the
// level loader, and the game core, as the main scene places them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/SceneLoading.h"
#include "core/EventDispatcher.h"
#include "data/DataManager.h"
#include "flow/GameCoreManager.h"
#include "flow/LevelManager.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "services/ServicesGameFixture.h"

namespace flow_test {

class FlowTest : public services_test::ServicesGameTest {
 protected:
  void SetUp() override {
    ServicesGameTest::SetUp();
    lumora::RegisterAppComponents();
  }

  // Stages named as given, in order; only the first unlocked.
  static std::shared_ptr<lumora::StagesAsset> Catalogue(const std::vector<std::string>& names) {
    auto stages = std::make_shared<lumora::StagesAsset>();
    for (size_t i = 0; i < names.size(); ++i) {
      auto s = std::make_shared<lumora::StageData>();
      s->name = s->id = names[i];
      s->index = static_cast<int32_t>(i);
      s->level = static_cast<int32_t>(i) + 1;
      s->isUnlocked = i == 0;
      stages->list.push_back(s);
    }
    return stages;
  }

  // The scene's managers over `stages`; the data is loaded and announced after this.
  void StartGame(std::shared_ptr<lumora::StagesAsset> stages) {
    engine::GameObject* cam = engine::GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<engine::Camera>()->orthographicSize = 7.5f;
    MakeFirebase();
    MakeAppsflyer();
    engine::GameObject* dataObject = engine::GameObject::Create("DataManager");
    dataObject->SetActive(false);
    data = dataObject->AddComponent<lumora::DataManager>();
    data->stagesAsset = std::move(stages);
    dataObject->SetActive(true);
    engine::GameObject* levelParent = engine::GameObject::Create("Level");
    loader = levelParent->AddComponent<lumora::LevelManager>();
    loader->levelTransform = &levelParent->transform();
    core = engine::GameObject::Create("GameCoreManager")->AddComponent<lumora::GameCoreManager>();
    Seconds(0.5);  // the data loads and the analytics gateway gets ready
  }

  static void Post(lumora::EventID id, const std::any& arg = {}) {
    lumora::EventDispatcher::Instance().PostEvent(id, arg);
  }
  // Starts the current stage's level and steps until its instance exists (at most 5 s).
  bool StartLevel() {
    Post(lumora::EventID::InitLevel);
    return Until([this] { return static_cast<bool>(loader->levelInstance); }, 5);
  }
  std::shared_ptr<lumora::StageData> Stage(int index) const { return data->StagesAsset()->GetCurrent(index); }
  std::shared_ptr<lumora::StageData> Current() const { return data->CurrentStage(); }
  std::vector<std::string> Passes() {
    std::vector<std::string> out;
    for (const auto& j : Analytics("level_pass")) out.push_back(j["params"].dump());
    return out;
  }

  lumora::DataManager* data = nullptr;
  lumora::LevelManager* loader = nullptr;
  lumora::GameCoreManager* core = nullptr;
};

}  // namespace flow_test
