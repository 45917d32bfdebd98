// Haptics: a win plays the success pattern only while vibration is on (always without a
// switch), and turning the vibration switch on vibrates once.
#include <gtest/gtest.h>

#include "audio/VibrateManager.h"
#include "platform/scene/GameObject.h"
#include "platform/services/Services.h"
#include "platform/services/ServicesTestSupport.h"
#include "platform/services/StandInHaptics.h"
#include "platform/ui/Toggle.h"
#include "support/EngineFixture.h"
#include "ui/UIVibrate.h"

using namespace lumora;
using engine::Services;

namespace {

class VibrateManagerTest : public testing_support::EngineTest {
 protected:
  // Casting to a reference throws std::bad_cast if another haptics service is installed, rather
  // than handing back null.
  engine::StandInHaptics& haptics() { return dynamic_cast<engine::StandInHaptics&>(Services::Get().haptics()); }
  // The settings screen's vibration switch, on or off in the scene, started.
  UIVibrate* MakeSwitch(bool on) {
    engine::GameObject* object = engine::GameObject::Create("VibrateToggle");
    object->SetActive(false);
    object->AddComponent<engine::Toggle>()->SetIsOnWithoutNotify(on);
    auto* ui = object->AddComponent<UIVibrate>();
    object->SetActive(true);
    Frames(1);
    return ui;
  }
  VibrateManager* MakeManager(UIToggle* toggle) {
    auto* manager = engine::GameObject::Create("VibrateManager")->AddComponent<VibrateManager>();
    // The switch's Toggle sits on the same object; with null, the manager is left without a
    // switch.
    if (toggle) manager->vibrateToggle = toggle->gameObject()->GetComponent<engine::Toggle>();
    return manager;
  }
};

TEST_F(VibrateManagerTest, AWinVibratesOnlyWhileVibrationIsOn) {
  VibrateManager::Haptic();
  EXPECT_EQ(haptics().presetsPlayed(), 0) << "no manager, nothing";

  MakeManager(nullptr);
  VibrateManager::Haptic();
  EXPECT_EQ(haptics().presetsPlayed(), 1) << "no switch: always";

  UIVibrate* vibration = MakeSwitch(false);
  MakeManager(vibration);  // the last manager created is the one used
  VibrateManager::Haptic();
  EXPECT_EQ(haptics().presetsPlayed(), 1) << "switched off";
  vibration->SetIsOn(true);
  VibrateManager::Haptic();
  // Turning the switch on also vibrates, but that goes to the other counter, so only the win is
  // added here.
  EXPECT_EQ(haptics().presetsPlayed(), 2);

  const auto presets = services_test::Events(Services::kHapticsFile, "preset");
  ASSERT_EQ(presets.size(), 2u);
  EXPECT_EQ(presets[0]["preset"], "Success");
  EXPECT_EQ(presets[0]["fallBackToVibrate"], false);
  EXPECT_EQ(presets[0]["rumble"], false);
  EXPECT_EQ(presets[0]["controller"], -1);
}

TEST_F(VibrateManagerTest, TurningTheSwitchOnVibratesOnceAndOffDoesNot) {
  UIVibrate* vibration = MakeSwitch(false);
  EXPECT_EQ(haptics().vibrations(), 0) << "restoring the state at start is not a change";
  vibration->SetIsOn(true);
  EXPECT_EQ(haptics().vibrations(), 1);
  vibration->SetIsOn(true);
  EXPECT_EQ(haptics().vibrations(), 1) << "no change, no vibration";
  vibration->SetIsOn(false);
  EXPECT_EQ(haptics().vibrations(), 1);
  // A tap goes to the Toggle directly, not through UIVibrate, and must have the same effect as
  // SetIsOn.
  vibration->toggle->Click();
  EXPECT_EQ(haptics().vibrations(), 2) << "a tap that turns it on";
  EXPECT_EQ(services_test::EventNames(Services::kHapticsFile), (std::vector<std::string>{"vibrate", "vibrate"}));
}

TEST_F(VibrateManagerTest, TheSwitchStillRemembersItsState) {
  MakeSwitch(true)->SetIsOn(false);
  Restart();
  // The switch is built as on, yet reads off: the state saved before the restart wins over the
  // scene's.
  EXPECT_FALSE(MakeSwitch(true)->isOn());
}

}  // namespace
