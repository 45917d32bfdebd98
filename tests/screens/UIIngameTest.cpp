// The in-game HUD over the real advert facade and SDK stand-ins: the title and placements of a
// level, the interstitial at a win (main network, backfill, or none), the item-choice panel
// with rewarded unlocks that stay free until confirmed, the optional item, the level-list
// button during the outro, the hint rule, and the pointing hand of the hint-and-drag level.
#include "screens/UIIngame.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/EventDispatcher.h"
#include "data/DataManager.h"
#include "model/SelectItemInfo.h"
#include "platform/localization/Localization.h"
#include "platform/scene/GameObject.h"
#include "platform/services/Services.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"
#include "play/SelectItem.h"
#include "services/AdsManager.h"
#include "services/GoogleMobileAdsManager.h"
#include "services/MaxHelper.h"
#include "services/ServicesGameFixture.h"

using namespace lumora;
using engine::GameObject;
using engine::RectTransform;

namespace {

// Sets the HUD up with a stage list, advert managers and analytics, then checks what it posts,
// shows and logs. Tests post level events on the bus and invoke button handlers; chosen events
// that follow are collected in heard_, and advert state changes in shows_. Effects of a post or
// press are often read at once, while panels get 0.6 s to open and adverts are waited out with
// UntilAdClosed before the reward is checked. SetStage must come before InitLevel, because the
// title and placement are taken from the current stage.
class UIIngameTest : public services_test::ServicesGameTest {
 protected:
  void SetUp() override {
    ServicesGameTest::SetUp();
    ASSERT_TRUE(engine::Localization::Load());
    engine::Localization::SetCurrentLanguage("English");
    MakeFirebase();
    MakeAppsflyer();
    auto stages = std::make_shared<StagesAsset>();
    // Ten stages with index 0 to 9 and level index + 1. Indexes 0 to 6 are unlocked, so level 7 is
    // the last open one and level 8 is locked.
    for (int i = 0; i < 10; ++i) {
      auto s = std::make_shared<StageData>();
      s->name = s->id = "Level_" + std::to_string(i + 1);
      s->index = i;
      s->level = i + 1;
      s->isUnlocked = i <= 6;
      stages->list.push_back(s);
    }
    GameObject* d = GameObject::Create("DataManager");
    // Kept inactive until the stage list is assigned, so that the manager does not wake without
    // it.
    d->SetActive(false);
    data_ = d->AddComponent<DataManager>();
    data_->stagesAsset = stages;
    d->SetActive(true);
    MakeMax();
    MakeAds();
    GameObject::Create("GoogleMobileAdsManager")->AddComponent<GoogleMobileAdsManager>();
    SetStage(6);  // level 7

    RectTransform* ui = RectTransform::Create("UI");
    // The tree stays inactive while it is built, so the HUD wakes with its references already set.
    ui->gameObject()->SetActive(false);
    ui->gameObject()->AddComponent<engine::Canvas>();
    hud_ = RectTransform::Create("Ingame", ui)->gameObject()->AddComponent<UIIngame>();
    RectTransform* root = hud_->gameObject()->GetComponent<RectTransform>();
    auto button = [root](const char* name) {
      return RectTransform::Create(name, root)->gameObject()->AddComponent<engine::Button>();
    };
    hud_->txtCurrentLevel = RectTransform::Create("Title", root)->gameObject()->AddComponent<engine::Text>();
    hud_->btnNext = button("Next");
    hud_->btnReplay = button("Replay");
    hud_->btnHint = button("Hint");
    hud_->btnListLevel = button("ListLevel");
    hud_->btnSetting = button("Setting");
    hud_->btnHome = button("Home");
    hud_->tick = RectTransform::Create("Tick", root)->gameObject();
    hud_->hand = RectTransform::Create("Hand", root);
    hud_->statusIcon = RectTransform::Create("Lamp", root)->gameObject()->AddComponent<engine::UIImage>();
    RectTransform* panel = RectTransform::Create("SelectItem", root);
    hud_->cgSelectItem = panel->gameObject()->AddComponent<engine::CanvasGroup>();
    hud_->btnNextStep = RectTransform::Create("NextStep", panel)->gameObject()->AddComponent<engine::Button>();
    hud_->btnReplayStep = RectTransform::Create("ReplayStep", panel)->gameObject()->AddComponent<engine::Button>();
    // Four cells, more than the tests ever offer, so that the hiding of unused cells can be
    // checked too.
    for (int i = 0; i < 4; ++i) {
      RectTransform* cell = RectTransform::Create("Item" + std::to_string(i), panel);
      auto* item = cell->gameObject()->AddComponent<SelectItem>();
      item->button = cell->gameObject()->AddComponent<engine::Button>();
      item->rewardVideo = RectTransform::Create("Badge", cell)->gameObject();
      item->thumbnail = RectTransform::Create("Picture", cell)->gameObject()->AddComponent<engine::UIImage>();
      hud_->btnSelectItems.emplace_back(item);
    }
    hud_->cvInter = RectTransform::Create("Dim", root)->gameObject()->AddComponent<engine::CanvasGroup>();
    ui->gameObject()->SetActive(true);
    // The HUD gets its first frame before the recorders below are attached, so start-up events do
    // not reach them.
    Frames(1);

    for (EventID id : kHeard)
      EventDispatcher::Instance().RegisterListener(id, EventCallback(this, "Heard", [this, id](const std::any& a) {
        heard_.push_back({id, a});
      }));
    // Joins type, event, placement and item with spaces, giving for instance "Interstitial Success
    // level_7 7". Tests search for the whole line, so a change of format here must be made there
    // as well.
    AdsManager::OnStateChanged.Add([this](AdType t, AdEvent e, std::string placement, std::string item) {
      shows_.push_back(std::string(ToString(t)) + " " + ToString(e) + " " + placement + " " + item);
    });
  }
  void TearDown() override {
    // Removal passes no function: the listener is identified by its owner and name, which must
    // match those used in SetUp. The callback captures this fixture, so it has to go before the
    // fixture does.
    for (EventID id : kHeard) EventDispatcher::Instance().RemoveListener(id, EventCallback(this, "Heard", nullptr));
  }
  // Takes an index from 0, not a level: 6 selects level 7.
  void SetStage(int index) { data_->SetCurrentStage(data_->StagesAsset()->list[static_cast<size_t>(index)]); }
  void Post(EventID id, const std::any& arg = {}) { EventDispatcher::Instance().PostEvent(id, arg); }
  // Until both advert kinds are loaded and the first interval has passed.
  void UntilAdsAreDue() {
    // Loading comes first and the interval second; the last assertion confirms that both together
    // make an advert due. A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(Until([] { return AdsBase<MaxHelper>::State().InterIsReady && AdsBase<MaxHelper>::State().RewardIsReady; }));
    Seconds(31);
    ASSERT_TRUE(AdsManager::IsTimeToShowAds());
  }
  // Until the full-screen advert shown now has closed by itself (headless stand-ins close).
  void UntilAdClosed() {
    // Waits for the advert to appear first; otherwise one that has not opened yet would pass for
    // one already closed. This result is not asserted, so a missing advert shows up only in the
    // caller's own checks.
    Until([] { return engine::Services::Get().screen().isShowing(); }, 3);
    ASSERT_TRUE(Until([] { return !engine::Services::Get().screen().isShowing(); }, 10));
    // Two more frames let the work that follows the close, such as giving the reward, reach the
    // HUD.
    Frames(2);
  }
  // Calls the button's handler directly, without a pointer or a hit test, so a press that works
  // here does not show that the button can be touched.
  void Press(int item) { hud_->btnSelectItems[static_cast<size_t>(item)]->button->onClick.Invoke(); }
  bool Badge(int item) const { return hud_->btnSelectItems[static_cast<size_t>(item)]->rewardVideo->activeSelf(); }
  bool Shown(int item) const { return hud_->btnSelectItems[static_cast<size_t>(item)]->gameObject()->activeSelf(); }
  std::vector<std::any> Posted(EventID id) const {
    std::vector<std::any> out;
    for (const auto& [i, a] : heard_)
      if (i == id) out.push_back(a);
    return out;
  }
  std::vector<int> Chosen() const {
    std::vector<int> out;
    // ChooseItem must carry an int; any_cast throws on another type, which fails the test.
    for (const std::any& a : Posted(EventID::ChooseItem)) out.push_back(std::any_cast<int>(a));
    return out;
  }

  // Events outside this list are not recorded, so Posted returns nothing for them. Add an id here
  // before testing for it, above all before testing that it was not posted.
  static constexpr EventID kHeard[] = {EventID::ChooseItem, EventID::ConfirmItem, EventID::ConfirmMainItem,
                                       EventID::ShowListLevel, EventID::ShowHint, EventID::InitLevel};
  DataManager* data_ = nullptr;
  UIIngame* hud_ = nullptr;
  std::vector<std::pair<EventID, std::any>> heard_;
  std::vector<std::string> shows_;
};

TEST_F(UIIngameTest, LevelSevenIsTitledAndPlacedAsLevelSeven) {
  Post(EventID::InitLevel);
  EXPECT_EQ(hud_->txtCurrentLevel->text, "LEVEL 7");
  EXPECT_EQ(hud_->adPosition, "level_7");
  UntilAdsAreDue();
  Post(EventID::WinLevel);
  EXPECT_TRUE(hud_->btnNext->gameObject()->activeSelf());
  EXPECT_TRUE(hud_->btnReplay->gameObject()->activeSelf());
  UntilAdClosed();
  EXPECT_NE(std::find(shows_.begin(), shows_.end(), "Interstitial Success level_7 7"), shows_.end())
      << ::testing::PrintToString(shows_);
  EXPECT_EQ(Analytics("ad_inter_show").size(), 1u);
  EXPECT_FALSE(AdsManager::State().isAdShowing);

  // Cleared so that the search below can match only the second advert; another 31 s make that one
  // due.
  shows_.clear();
  Seconds(31);
  Post(EventID::ShowInterBetweenStep);
  Seconds(1.0);
  // One second after the request the dimming layer is already well on its way in; after the advert
  // it is switched off again.
  EXPECT_GT(hud_->cvInter->alpha, 0.3f);
  UntilAdClosed();
  // Between steps the placement is "ingame" rather than "level_7"; the item is still the level
  // number.
  EXPECT_NE(std::find(shows_.begin(), shows_.end(), "Interstitial Success ingame 7"), shows_.end())
      << ::testing::PrintToString(shows_);
  Seconds(0.5);
  EXPECT_FALSE(hud_->cvInter->gameObject()->activeSelf());
}

TEST_F(UIIngameTest, TheTitleFollowsTheLanguage) {
  Post(EventID::InitLevel);
  engine::Localization::SetCurrentLanguage("French");
  Frames(1);
  EXPECT_EQ(hud_->txtCurrentLevel->text, "NIVEAU 7");
}

TEST_F(UIIngameTest, AWinWithNothingReadyAndNoTimeYetAsksForNoAdvert) {
  ChangeConfig([](engine::ServicesConfig& c) { c.mediation.interstitial.loadFailRate = 1; });
  Post(EventID::InitLevel);
  Seconds(2);  // too early for an advert
  Post(EventID::WinLevel);
  Seconds(1);
  // Not even a failure is logged: before the interval has passed, a missing advert does not count
  // as one.
  EXPECT_TRUE(Analytics("ad_inter_fail").empty());
  EXPECT_TRUE(Analytics("ad_inter_show").empty());
  EXPECT_FALSE(engine::Services::Get().screen().isShowing());
}

TEST_F(UIIngameTest, AWinWithNoBackfillLoadedLogsOneFailShowBackfill) {
  // Both networks fail to load, so the win finds neither a main advert nor a backfill once the
  // interval has passed.
  ChangeConfig([](engine::ServicesConfig& c) {
    c.mediation.interstitial.loadFailRate = 1;
    c.mobileAds.interstitial.loadFailRate = 1;
  });
  Post(EventID::InitLevel);
  Seconds(31);
  ASSERT_TRUE(AdsManager::IsTimeToShowAds());
  Post(EventID::WinLevel);
  Seconds(1);
  const auto fails = Analytics("ad_inter_fail");
  // Asserted rather than expected, because the next line reads element 0.
  ASSERT_EQ(fails.size(), 1u);
  EXPECT_EQ(fails[0]["params"]["errormsg"], "fail show backfill");
}

TEST_F(UIIngameTest, AChoiceAmongThreeChargesOnlyForThePaidItemsUntilConfirmed) {
  Post(EventID::InitLevel);
  UntilAdsAreDue();
  // The 3 is the number of items on offer: cells 0 to 2 appear and cell 3 is hidden. Item 0 is
  // free, the others carry the video badge.
  Post(EventID::SelectItem, SelectItemInfo{MakeupStep::LIPSTICK, 3});
  Seconds(0.6);
  EXPECT_TRUE(hud_->cgSelectItem->interactable);
  EXPECT_TRUE(Shown(0) && Shown(1) && Shown(2));
  EXPECT_FALSE(Shown(3));
  EXPECT_FALSE(Badge(0));
  EXPECT_TRUE(Badge(1) && Badge(2));
  // Nothing has been chosen yet, so there is nothing to confirm; the button appears after the
  // first choice.
  EXPECT_FALSE(hud_->btnNextStep->gameObject()->activeSelf());

  Press(0);
  EXPECT_EQ(Chosen(), (std::vector<int>{0}));  // no advert for the first item
  EXPECT_EQ(hud_->cgSelectItem->alpha, 0.0f);
  // Choosing an item closed the panel. This event opens it again, so that the player can confirm
  // or pick another.
  Post(EventID::RequestConfirmItem);
  Seconds(0.6);
  Press(2);
  EXPECT_EQ(Chosen(), (std::vector<int>{0})) << "item 2 waits for its video";
  UntilAdClosed();
  EXPECT_EQ(Chosen(), (std::vector<int>{0, 2}));
  EXPECT_EQ(Analytics("ads_reward_show").at(0)["params"]["placement"], "7");

  Post(EventID::RequestConfirmItem);
  Seconds(0.6);
  EXPECT_TRUE(hud_->btnNextStep->gameObject()->activeSelf());
  EXPECT_FALSE(Badge(0));
  EXPECT_TRUE(Badge(1));
  EXPECT_FALSE(Badge(2)) << "paid for once, free until confirmed";
  Press(2);
  // The second press on item 2 posts at once, with no advert to wait for, because its unlock is
  // still held.
  EXPECT_EQ(Chosen(), (std::vector<int>{0, 2, 2}));
  Post(EventID::RequestConfirmItem);
  Seconds(0.6);
  hud_->btnNextStep->onClick.Invoke();
  EXPECT_EQ(Posted(EventID::ConfirmItem).size(), 1u);
  // Confirming drops the unlocks, so a paid item is not free in the next choice.
  EXPECT_TRUE(hud_->listSelectItemsUnlock.empty());
}

TEST_F(UIIngameTest, AnOfferTheLevelMakesWhileTheLastAnswerGoesOutStaysOpen) {
  // The level answers ConfirmItem by offering its optional step in the same call.
  EventDispatcher::Instance().RegisterListener(EventID::ConfirmItem, EventCallback(this, "Offer", [this](const std::any&) {
    // Runs inside the HUD's own post of ConfirmItem, so the new offer opens before the handler of
    // the Next button has returned. Anything that handler does after the post must not close the
    // panel again.
    Post(EventID::SelectMainItem, SelectItemInfo{MakeupStep::NOSE, 1});
  }));
  Post(EventID::InitLevel);
  Post(EventID::SelectItem, SelectItemInfo{MakeupStep::LIPSTICK, 2});
  Seconds(0.6);
  Press(0);
  Post(EventID::RequestConfirmItem);
  Seconds(0.6);
  hud_->btnNextStep->onClick.Invoke();
  Seconds(0.6);
  // By now a closing fade left over from the confirmed choice would have pulled alpha below 1.
  EXPECT_FLOAT_EQ(hud_->cgSelectItem->alpha, 1.0f);
  EXPECT_TRUE(hud_->cgSelectItem->interactable);
  EXPECT_TRUE(Badge(0)) << "the optional item is on offer";
  // This listener is not in kHeard, so TearDown does not remove it and the test has to.
  EventDispatcher::Instance().RemoveListener(EventID::ConfirmItem, EventCallback(this, "Offer", nullptr));
}

TEST_F(UIIngameTest, ARewardThatIsNotAvailableLogsItsFailureAndChoosesNothing) {
  ChangeConfig([](engine::ServicesConfig& c) { c.mediation.rewarded.loadFailRate = 1; });
  Post(EventID::InitLevel);
  Seconds(5);
  Post(EventID::SelectItem, SelectItemInfo{MakeupStep::BLUSH, 2});
  Seconds(0.6);
  Press(1);
  Seconds(4);  // the network waits three seconds for a video to load before it gives up
  EXPECT_TRUE(Chosen().empty());
  const auto fails = Analytics("ads_reward_fail");
  ASSERT_EQ(fails.size(), 1u);
  EXPECT_EQ(fails[0]["params"]["errormsg"], "NotAvailable");
  EXPECT_TRUE(hud_->cgSelectItem->interactable) << "the panel stays open";
}

TEST_F(UIIngameTest, TheOptionalItemIsSkippedOrUnlockedByAVideo) {
  Post(EventID::InitLevel);
  UntilAdsAreDue();
  Post(EventID::SelectMainItem, SelectItemInfo{MakeupStep::NOSE, 1});
  Seconds(0.6);
  EXPECT_TRUE(Shown(0));
  EXPECT_FALSE(Shown(1));
  EXPECT_TRUE(Badge(0));
  // Next declines the optional item and posts false; the second offer below is accepted through
  // its video and posts true, hence the two answers in this order.
  hud_->btnNextStep->onClick.Invoke();
  Post(EventID::SelectMainItem, SelectItemInfo{MakeupStep::NOSE, 1});
  Seconds(0.6);
  Press(0);
  UntilAdClosed();
  const auto answers = Posted(EventID::ConfirmMainItem);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_FALSE(std::any_cast<bool>(answers[0]));
  EXPECT_TRUE(std::any_cast<bool>(answers[1]));
  // The accepted item has closed the panel, so an alpha of 0 shows that the empty payload did not
  // open it again.
  Post(EventID::SelectMainItem);  // no payload: nothing
  EXPECT_FLOAT_EQ(hud_->cgSelectItem->alpha, 0.0f);
}

TEST_F(UIIngameTest, TheLevelListButtonWaitsOutTheOutro) {
  Post(EventID::InitLevel);
  Post(EventID::FinishLevel);
  EXPECT_TRUE(hud_->tick->activeSelf());
  hud_->btnListLevel->onClick.Invoke();
  EXPECT_TRUE(Posted(EventID::ShowListLevel).empty());
  // Steps past the outro, after which the tick is gone.
  Seconds(1.6);
  EXPECT_FALSE(hud_->tick->activeSelf());
  Post(EventID::WinLevel);
  hud_->btnListLevel->onClick.Invoke();
  EXPECT_EQ(Posted(EventID::ShowListLevel).size(), 1u);
}

TEST_F(UIIngameTest, TheHintIsFreeOnLevelTwoWhileStageTwoIsLocked) {
  // SetUp unlocked this stage, and the free hint depends on its being locked.
  data_->StagesAsset()->list[2]->isUnlocked = false;
  // Indexes, not levels: 1 is level 2, where the hint is free, and 4 is level 5, where pressing
  // the button posts no ShowHint at once.
  for (const int stage : {1, 4}) {
    heard_.clear();
    SetStage(stage);
    Post(EventID::InitLevel);
    // A press hides the button, so it is shown again before each one.
    hud_->btnHint->gameObject()->SetActive(true);
    hud_->btnHint->onClick.Invoke();
    EXPECT_FALSE(hud_->btnHint->gameObject()->activeSelf());
    EXPECT_EQ(Posted(EventID::ShowHint).size(), stage == 1 ? 1u : 0u) << "level " << stage + 1;
  }
}

TEST_F(UIIngameTest, TheHandShowsTheWayUntilTheTutorialEnds) {
  // Two screen pixels to a unit of the HUD: the hand goes in whole pixels all the way.
  hud_->transform()->SetLocalScale({2, 2, 1});
  Post(EventID::ShowTutorial, std::vector<engine::Vector2>{{0, 0}, {1, 2}});
  EXPECT_TRUE(hud_->hand->gameObject()->activeSelf());
  const engine::Vector2 start = hud_->hand->anchoredPosition;
  for (int i = 0; i < 10; ++i) {
    Seconds(0.05);
    // Times the scale of 2 gives screen pixels: 10.5 units are 21 pixels and pass, while 10.25
    // would be 20.5 and fail.
    const engine::Vector2 at = hud_->hand->anchoredPosition * 2.0f;
    EXPECT_EQ(at.x, std::round(at.x)) << i;
    EXPECT_EQ(at.y, std::round(at.y)) << i;
  }
  EXPECT_NE(hud_->hand->anchoredPosition, start);
  // An empty path ends the tutorial and hides the hand.
  Post(EventID::ShowTutorial, std::vector<engine::Vector2>{});
  EXPECT_FALSE(hud_->hand->gameObject()->activeSelf());
  Post(EventID::SuggestTouchHint);
  EXPECT_EQ(Posted(EventID::ShowHint).size(), 1u);
  Post(EventID::Status, false);
  EXPECT_EQ(hud_->statusIcon->color, hud_->statusOffColor);
}

}  // namespace
