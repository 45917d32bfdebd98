// The settings and language popups: the version without its dots, ten language entries in two
// columns, and a pick that refreshes every entry and the settings flag at once.
#include "screens/UISetting.h"

#include <gtest/gtest.h>

#include "app/SceneLoading.h"
#include "data/LanguageObj.h"
#include "platform/localization/Localization.h"
#include "platform/prefab/Prefab.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"
#include "screens/UIPopupLanguage.h"
#include "support/EngineFixture.h"
#include "ui/UIAnimation.h"
#include "ui/UIManager.h"

using namespace lumora;
using engine::GameObject;
using engine::RectTransform;

namespace {

// Checks version formatting as a plain function, then works both popups inside a real UI tree.
// SetUp assembles the tree while it is inactive, fills the widget fields by hand, activates it and
// shows the settings before the languages, so the fixture's tests start with both popups open.
// They read the language entries through the popup's own list, which the fixture never fills.
TEST(UISettingVersion, TheVersionIsShownWithoutItsDots) {
  EXPECT_EQ(UISetting::VersionText("1.0.5"), "105");
  EXPECT_EQ(UISetting::VersionText("0.1.0"), "010");
  EXPECT_EQ(UISetting::VersionText(""), "");
}

class UISettingTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    // Has to come before the prefab is loaded and instantiated below, because the entry's
    // LanguageObj is looked up on the instance.
    RegisterAppComponents();
    ASSERT_TRUE(engine::Localization::Load());
    // Pins the starting language, so picking Japanese later is a real change and the English entry
    // has a selection to lose.
    engine::Localization::SetCurrentLanguage("English");
    RectTransform* ui = RectTransform::Create("UI");
    // Stays inactive until every reference below is assigned; otherwise the components could start
    // with null buttons, texts and images.
    ui->gameObject()->SetActive(false);
    ui->gameObject()->AddComponent<engine::Canvas>();
    ui->gameObject()->AddComponent<UIManager>();

    RectTransform* settingRect = RectTransform::Create("Setting", ui);
    settingRect->gameObject()->AddComponent<UIAnimation>()->navigation = UIAnimation::NavigationType::Popup;
    setting_ = settingRect->gameObject()->AddComponent<UISetting>();
    setting_->btnBack = RectTransform::Create("Back", settingRect)->gameObject()->AddComponent<engine::Button>();
    setting_->btnLanguage = RectTransform::Create("Language", settingRect)->gameObject()->AddComponent<engine::Button>();
    setting_->txtAppVersion = RectTransform::Create("Version", settingRect)->gameObject()->AddComponent<engine::Text>();
    setting_->currentLanguageImg = RectTransform::Create("Flag", settingRect)->gameObject()->AddComponent<engine::UIImage>();
    const auto entry = engine::Prefab::Load("prefabs/LanguageObj");
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a half-wired
    // settings popup.
    ASSERT_TRUE(entry);
    setting_->languageObj = entry->Instantiate(settingRect->transform())->GetComponent<LanguageObj>();

    RectTransform* popupRect = RectTransform::Create("Languages", ui);
    popupRect->gameObject()->AddComponent<UIAnimation>()->navigation = UIAnimation::NavigationType::Popup;
    popup_ = popupRect->gameObject()->AddComponent<UIPopupLanguage>();
    popup_->btnBack = RectTransform::Create("Back", popupRect)->gameObject()->AddComponent<engine::Button>();
    popup_->languageGroup = RectTransform::Create("Group", popupRect)->transform();
    ui->gameObject()->SetActive(true);
    Frames(1);
    setting_->Show(nullptr);
    Seconds(0.5);  // one popup enters at a time
    popup_->Show(nullptr);
    Seconds(0.5);
  }
  UISetting* setting_ = nullptr;
  UIPopupLanguage* popup_ = nullptr;
};

TEST_F(UISettingTest, TheLanguagePopupOffersTenLanguagesInTwoColumns) {
  // Fatal on purpose: the lines below index entries 0 to 4.
  ASSERT_EQ(popup_->languageObjs.size(), 10u);
  const auto* first = popup_->languageObjs[0]->gameObject()->GetComponent<RectTransform>();
  const auto* second = popup_->languageObjs[1]->gameObject()->GetComponent<RectTransform>();
  const auto* third = popup_->languageObjs[2]->gameObject()->GetComponent<RectTransform>();
  EXPECT_LT(first->anchoredPosition.x, second->anchoredPosition.x);
  EXPECT_EQ(first->anchoredPosition.y, second->anchoredPosition.y);
  // Entry 2 sits lower than entry 0 while entries 0 and 1 share a height, so the row wraps after
  // two.
  EXPECT_LT(third->anchoredPosition.y, first->anchoredPosition.y);
  EXPECT_EQ(popup_->languageObjs[4]->stringLanguage, "Japanese");
}

TEST_F(UISettingTest, PickingALanguageRefreshesEveryEntryAndTheSettingsFlag) {
  // Borrowed from the popup's list and read again after the click, so the refresh has to keep this
  // entry alive rather than rebuild it.
  LanguageObj* japanese = popup_->languageObjs[4].get();
  japanese->btn->onClick.Invoke();
  Frames(1);
  EXPECT_EQ(engine::Localization::CurrentLanguage(), "Japanese");
  // The flag is looked up at slot 4 of listLanguage, the position the entry holds in languageObjs,
  // so both lists must keep the same order.
  EXPECT_EQ(setting_->currentLanguageImg->sprite, japanese->listLanguage[4].spr);
  const auto* japaneseLook = dynamic_cast<engine::UIImage*>(japanese->btn->gameObject()->GetComponent<engine::UIImage>());
  const auto* englishLook = popup_->languageObjs[0]->btn->gameObject()->GetComponent<engine::UIImage>();
  EXPECT_EQ(japaneseLook->sprite, japanese->selected);
  // Compared with the Japanese entry's sprite, so the entries must share one notSelected sprite.
  EXPECT_EQ(englishLook->sprite, japanese->notSelected);
}

}  // namespace
