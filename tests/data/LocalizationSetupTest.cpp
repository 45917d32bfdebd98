// Choosing the language at start, keeping the choice, and labels and language entries that
// follow a change at once. Runs on the game's real table (assets/Localization).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/EventDispatcher.h"
#include "data/LanguageObj.h"
#include "data/LocalizationSetup.h"
#include "data/LocalizationText.h"
#include "platform/localization/DeviceLocale.h"
#include "platform/localization/Localization.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Text.h"
#include "support/EngineFixture.h"

using engine::GameObject;
using engine::Localization;
using lumora::LocalizationSetup;

namespace {

// Each test drives the real components through StartOn and Label, then reads the outcome back from
// label texts and from the stored preference, so both the visible language and the remembered one
// are checked.
class LocalizationSetupTest : public testing_support::EngineTest {
 protected:
  // A start of the game on a device set to `locale` ("de_DE.UTF-8").
  void StartOn(const std::string& locale) {
    // The device locale is installed before the component is added, so the component can't start
    // against an earlier one. The lambda captures the string by value because it is kept after
    // StartOn returns.
    engine::DeviceLocale::Install([locale] { return std::vector<engine::Locale>{engine::DeviceLocale::Parse(locale)}; });
    GameObject::Create("Localization")->AddComponent<LocalizationSetup>();
  }
  std::string Saved() { return engine::Preferences::Get().GetString("CurrentLanguage", "<none>"); }

  // The identifier and the capitals flag are set after the component is added, so tests run
  // Frames(1) before they read the text for the first time.
  engine::Text* Label(const std::string& id, bool upper = false) {
    GameObject* go = GameObject::Create("Label_" + id);
    auto* label = go->AddComponent<engine::Text>();
    auto* loc = go->AddComponent<lumora::LocalizationText>();
    loc->localizationID = id;
    loc->isUpper = upper;
    return label;
  }
};

}  // namespace

TEST_F(LocalizationSetupTest, TheFirstStartFollowsTheDeviceAndLaterStartsTheSavedChoice) {
  StartOn("de_DE.UTF-8");
  EXPECT_EQ(Localization::CurrentLanguage(), "German");
  EXPECT_EQ(Saved(), "German");

  Restart();
  // The device now differs from the saved choice: French here would mean that the device had won
  // over the preference.
  StartOn("fr_FR.UTF-8");
  EXPECT_EQ(Localization::CurrentLanguage(), "German");

  // The last start is on a German device, so French can only come from the choice stored by this
  // call.
  LocalizationSetup::SetLocalization("French");
  Restart();
  StartOn("de_DE.UTF-8");
  EXPECT_EQ(Localization::CurrentLanguage(), "French");
}

TEST_F(LocalizationSetupTest, DeviceLanguagesMapOntoTheTenOrEnglish) {
  struct Case {
    const char* locale;
    const char* language;
  };
  // The spellings vary on purpose: underscore or hyphen, with or without an encoding, and a bare
  // "it". Both Chinese regions share one language, while Portuguese and the "C" locale have no
  // entry of their own and fall back to English.
  const std::vector<Case> cases = {
      {"pt_BR.UTF-8", "English"}, {"ja_JP", "Japanese"}, {"ko-KR", "Korean"},   {"zh_CN.UTF-8", "Chinese"},
      {"zh_TW", "Chinese"},       {"vi_VN", "Vietnamese"}, {"es_MX", "Spanish"}, {"it", "Italian"},
      {"ru_RU", "Russian"},       {"en_GB", "English"},   {"C", "English"},
  };
  for (const Case& c : cases) {
    Restart();
    // A saved choice beats the device, so each case must start without one. Otherwise the English
    // stored by the "pt_BR.UTF-8" case would also be the result for "ja_JP".
    engine::Preferences::Get().DeleteAll();
    StartOn(c.locale);
    EXPECT_EQ(Localization::CurrentLanguage(), c.language) << c.locale;
    EXPECT_EQ(Saved(), c.language) << c.locale;
  }
  // An empty list of device languages must also give English.
  EXPECT_EQ(LocalizationSetup::MapDeviceLanguage({}), "English");
}

TEST_F(LocalizationSetupTest, ASavedLanguageTheTableLacksBecomesEnglishAndIsRewritten) {
  // The device is German, so the expected English shows that an unknown saved name goes straight
  // to the default and not back to the device language.
  engine::Preferences::Get().SetString("CurrentLanguage", "Klingon");
  StartOn("de_DE");
  EXPECT_EQ(Localization::CurrentLanguage(), "English");
  EXPECT_EQ(Saved(), "English");
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Warning, "Klingon"));
  Restart();
  EXPECT_EQ(Saved(), "English") << "the rewrite is on disk";
}

TEST_F(LocalizationSetupTest, WithoutATableLabelsShowIdentifiersAndTheSavedChoiceIsKept) {
  engine::Preferences::Get().SetString("CurrentLanguage", "Korean");
  // The choice is written out before the restart, because this test is about whether it outlives a
  // start that finds no table.
  engine::Preferences::Get().Save();
  testing_support::TempDir noAssets;
  RestartWithAssets(noAssets.path());
  StartOn("de_DE");
  engine::Text* play = Label("home_play");
  Frames(1);
  EXPECT_EQ(play->text, "home_play");
  EXPECT_EQ(Saved(), "Korean") << "a broken install must not lose the player's choice";
  // Exactly one error is expected: the label's failed lookup must not add a second.
  EXPECT_EQ(log_.Count(engine::LogLevel::Error, "Localization"), 1u);
}

TEST_F(LocalizationSetupTest, EveryLabelShowsTheNewTextsInTheFrameOfTheChange) {
  StartOn("en_US");
  engine::Text* play = Label("home_play");
  engine::Text* title = Label("common_settings", /*upper=*/true);
  engine::Text* level = Label("hud_level");
  // The argument goes where each translation puts it: after the word in "LEVEL 7" and "MÀN 7", but
  // inside "第7关".
  level->gameObject()->GetComponent<lumora::LocalizationText>()->SetArguments({"7"});
  Frames(1);
  EXPECT_EQ(play->text, "Play");
  EXPECT_EQ(title->text, "SETTINGS");
  EXPECT_EQ(level->text, "LEVEL 7");

  // A label on an object hidden since before its start shows the current text when shown.
  GameObject* hidden = GameObject::Create("Hidden");
  // Deactivating the object before its components are added keeps the label from starting, so it
  // misses both language changes below.
  hidden->SetActive(false);
  auto* hiddenLabel = hidden->AddComponent<engine::Text>();
  hidden->AddComponent<lumora::LocalizationText>()->localizationID = "common_back";

  // No frame runs between this call and the checks, so the labels must be refreshed within the
  // call itself.
  LocalizationSetup::SetLocalization("Vietnamese");
  EXPECT_EQ(play->text, "Chơi");  // at once, not a frame later
  EXPECT_EQ(title->text, "CÀI ĐẶT");
  EXPECT_EQ(level->text, "MÀN 7");
  LocalizationSetup::SetLocalization("Chinese");
  EXPECT_EQ(level->text, "第7关");
  EXPECT_EQ(Saved(), "Chinese");
  hidden->SetActive(true);
  Frames(1);
  EXPECT_EQ(hiddenLabel->text, "返回");
}

TEST_F(LocalizationSetupTest, LanguageEntriesSwitchTheLanguageAndRefreshTheirCaptions) {
  StartOn("en_US");
  const std::vector<std::string> names = {"English", "French", "German", "Italian", "Japanese",
                                          "Korean",  "Russian", "Spanish", "Vietnamese", "Chinese"};
  std::vector<lumora::LanguageObj*> entries;
  // All entries share these two sprites, so comparing an entry's image with them tells whether it
  // is marked as selected.
  auto notSelected = engine::Sprite::FromImage(std::make_shared<engine::Image>(2, 2), "off");
  auto selected = engine::Sprite::FromImage(std::make_shared<engine::Image>(2, 2), "on");
  for (size_t i = 0; i < names.size(); ++i) {
    GameObject* go = GameObject::Create("Entry_" + std::to_string(i));
    auto* image = go->AddComponent<engine::UIImage>();
    auto* entry = go->AddComponent<lumora::LanguageObj>();
    entry->btn = go->AddComponent<engine::Button>();
    entry->txt = GameObject::Create("Caption", &go->transform())->AddComponent<engine::Text>();
    entry->flag = GameObject::Create("Flag", &go->transform())->AddComponent<engine::UIImage>();
    entry->notSelected = notSelected;
    entry->selected = selected;
    // Every entry holds the full list in the order of names, and the index given to Init picks its
    // own: Init(4) gives Japanese with "flag_Japanese".
    for (const std::string& n : names)
      entry->listLanguage.push_back({n, engine::Sprite::FromImage(std::make_shared<engine::Image>(2, 2), "flag_" + n)});
    // Init must set the mark, caption and flag at once, since they are checked before any frame
    // has run. Only entry 0 is marked, as the game started in English.
    entry->Init(static_cast<int>(i));
    EXPECT_EQ(image->sprite, i == 0 ? selected : notSelected);
    entries.push_back(entry);
  }
  EXPECT_EQ(entries[6]->txt->text, "РУССКИЙ");
  EXPECT_EQ(entries[8]->txt->text, "TIẾNG VIỆT");
  EXPECT_EQ(entries[4]->flag->sprite->name, "flag_Japanese");
  Frames(1);  // the entries start

  // A change the popup does not answer: from their start, entries show the caption as written.
  LocalizationSetup::SetLocalization("German");
  EXPECT_EQ(entries[1]->txt->text, "Français");

  // As the popup does: every ChangeLanguage runs UpdateStatus on each entry.
  int posted = 0;
  // Registered only after the change to German, so the counter sees nothing but the Select below.
  lumora::EventDispatcher::Instance().RegisterListener(
      lumora::EventID::ChangeLanguage, lumora::EventCallback(this, "popup", [&](const std::any&) {
        ++posted;
        for (auto* e : entries) e->UpdateStatus();
      }));
  // Selecting entry 4 changes and saves the language and posts ChangeLanguage once; the listener
  // then moves the mark from entry 0 to entry 4 and restores the capitals that the German change
  // had replaced with "Français".
  entries[4]->Select();
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(Localization::CurrentLanguage(), "Japanese");
  EXPECT_EQ(Saved(), "Japanese");
  EXPECT_EQ(entries[4]->getImgByLanguage()->name, "flag_Japanese");
  EXPECT_EQ(entries[4]->gameObject()->GetComponent<engine::UIImage>()->sprite, selected);
  EXPECT_EQ(entries[0]->gameObject()->GetComponent<engine::UIImage>()->sprite, notSelected);
  EXPECT_EQ(entries[1]->txt->text, "FRANÇAIS") << "capitals again after the popup's refresh";
}
