// The on/off control: taps and code changes notify once per real change, quiet changes and
// refused taps do not, and a failing listener does not silence the others.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/scene/GameObject.h"
#include "platform/ui/Toggle.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {
class ToggleTest : public testing_support::EngineTest {
 protected:
  Toggle* toggle = GameObject::Create("Switch")->AddComponent<Toggle>();
  std::vector<bool> heard;
};
}  // namespace

TEST_F(ToggleTest, TapsAndSetIsOnNotifyOncePerChange) {
  toggle->AddListener([this](bool on) { heard.push_back(on); });
  EXPECT_TRUE(toggle->isOn());
  toggle->Click();
  toggle->SetIsOn(false);  // already off
  toggle->SetIsOn(true);
  toggle->SetIsOnWithoutNotify(false);
  EXPECT_FALSE(toggle->isOn());
  EXPECT_EQ(heard, (std::vector<bool>{false, true}));
}

TEST_F(ToggleTest, TapsAreRefusedWhenNotInteractableOrInactive) {
  toggle->AddListener([this](bool on) { heard.push_back(on); });
  toggle->interactable = false;
  toggle->Click();
  toggle->interactable = true;
  toggle->gameObject()->SetActive(false);
  toggle->Click();
  EXPECT_TRUE(toggle->isOn());
  toggle->SetIsOn(false);  // code still can
  EXPECT_EQ(heard, (std::vector<bool>{false}));
}

TEST_F(ToggleTest, AFailingListenerIsLoggedAndTheOthersStillHear) {
  toggle->AddListener([](bool) { throw std::runtime_error("boom"); });
  toggle->AddListener([this](bool on) {
    heard.push_back(on);
    toggle->AddListener([this](bool later) { heard.push_back(later); });  // hears the next change
  });
  toggle->Click();
  EXPECT_EQ(heard, (std::vector<bool>{false}));
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "Switch failed: boom"));
  toggle->Click();
  EXPECT_EQ(heard.size(), 3u);
}
