// The persistent switch: its state survives a restart under its object's name, it can be told
// not to, it shows the picture of its state, and the last one made is the shared instance.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/scene/GameObject.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Toggle.h"
#include "support/EngineFixture.h"
#include "ui/UIToggle.h"

using namespace lumora;
using engine::GameObject;
using engine::LogLevel;
using engine::Preferences;

namespace {

class UIToggleTest : public testing_support::EngineTest {
 protected:
  struct Switch {
    UIToggle* ui;
    engine::Toggle* control;
    GameObject* on;
    GameObject* off;
  };

  // A switch as the scene holds it: on or off in the scene, with both pictures, started.
  Switch Make(const std::string& name, bool onInScene, bool autoSaveLoad = true) {
    GameObject* object = GameObject::Create(name);
    object->SetActive(false);
    auto* control = object->AddComponent<engine::Toggle>();
    control->SetIsOnWithoutNotify(onInScene);
    auto* ui = object->AddComponent<UIToggle>();
    ui->autoSaveLoad = autoSaveLoad;
    GameObject* on = GameObject::Create("On", &object->transform());
    GameObject* off = GameObject::Create("Off", &object->transform());
    ui->toggleOn = on;
    ui->toggleOff = off;
    object->SetActive(true);
    Frames(1);
    return {ui, control, on, off};
  }
  // What the preferences file holds right now (not what is in memory).
  nlohmann::json SavedInts() {
    std::ifstream in(data_.path() / Preferences::kFileName);
    if (!in) return nlohmann::json::object();
    return nlohmann::json::parse(in).value("int", nlohmann::json::object());
  }
};

}  // namespace

TEST_F(UIToggleTest, FreshInstallStartsAsTheSceneSaysAndATapIsRememberedAcrossARestart) {
  Switch s = Make("SoundToggle", true);
  EXPECT_TRUE(s.ui->isOn());
  EXPECT_TRUE(s.on->activeSelf());
  EXPECT_FALSE(s.off->activeSelf());
  EXPECT_FALSE(Preferences::Get().HasKey("SoundToggle"));

  s.control->Click();
  EXPECT_FALSE(s.ui->isOn());
  EXPECT_EQ(SavedInts().value("SoundToggle", -1), 0);  // on disk at once
  EXPECT_FALSE(s.on->activeSelf());
  EXPECT_TRUE(s.off->activeSelf());
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "SoundToggle False"));

  Restart();
  Switch again = Make("SoundToggle", true);
  EXPECT_FALSE(again.ui->isOn());
  EXPECT_FALSE(again.on->activeSelf());
  EXPECT_TRUE(again.off->activeSelf());

  again.ui->SetIsOn(true);  // from code, as a tap
  EXPECT_EQ(SavedInts().value("SoundToggle", -1), 1);
  EXPECT_TRUE(again.on->activeSelf());
}

TEST_F(UIToggleTest, WithoutAutoSaveLoadItStartsInItsSceneStateAndWritesNothing) {
  Preferences::Get().SetInt("MusicToggle", 0);
  Preferences::Get().Save();
  Switch s = Make("MusicToggle", true, false);
  EXPECT_TRUE(s.ui->isOn());  // the saved 0 is not read
  s.control->Click();
  s.control->Click();
  EXPECT_EQ(Preferences::Get().GetInt("MusicToggle", -1), 0);  // a write would have left 1
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "MusicToggle True"));
  s.control->Click();

  Restart();
  EXPECT_TRUE(Make("MusicToggle", true, false).ui->isOn());
}

TEST_F(UIToggleTest, TheLastSwitchMadeIsTheInstanceAndListenersHearEveryChange) {
  Switch first = Make("SoundToggle", true);
  Switch second = Make("VibrateToggle", false);
  EXPECT_EQ(UIToggle::State().instance.get(), second.ui);

  std::vector<bool> heard;
  first.ui->OnChangedAction([&](bool on) { heard.push_back(on); });
  first.ui->OnChangedAction(nullptr);
  first.ui->SetIsOn(false);
  first.ui->SetIsOn(false);  // no change, no news
  first.control->Click();
  EXPECT_EQ(heard, (std::vector<bool>{false, true}));
  EXPECT_EQ(SavedInts().value("VibrateToggle", -1), -1);  // the other switch was not touched
}

TEST_F(UIToggleTest, ASwitchWithoutAControlDoesNothing) {
  GameObject* object = GameObject::Create("Lonely");
  auto* ui = object->AddComponent<UIToggle>();
  Frames(1);
  bool called = false;
  ui->OnChangedAction([&](bool) { called = true; });
  ui->SetIsOn(true);
  EXPECT_FALSE(ui->isOn());
  EXPECT_FALSE(called);
  EXPECT_FALSE(Preferences::Get().HasKey("Lonely"));
  EXPECT_EQ(UIToggle::State().instance.get(), ui);
}
