// The level loader: preloaded templates make the level in the same call, templates are
// released when dropped, stages are generated past the end of the catalogue, a missing or
// refused template falls back and, when nothing can be shown, the home screen comes back.
#include <algorithm>
#include <set>

#include "flow/FlowFixture.h"
#include "flow/Level.h"
#include "data/ThumbnailManager.h"
#include "platform/render/Image.h"
#include "platform/storage/Addressables.h"
#include "platform/ui/UIImage.h"

using namespace lumora;
using engine::LogLevel;

namespace {

// Drives the level loader through posted events over a catalogue chosen by the test, and checks
// the instance it makes, the reference counts of the templates and the log. Every test calls
// StartGame before it posts anything; StartLevel then posts InitLevel and steps until an instance
// exists. Where the next stage matters, a further 1.5 s lets the delayed preload finish. Posted
// records the order of events around a call, and Held tells whether a template is still
// referenced.
class LevelManagerTest : public flow_test::FlowTest {
 protected:
  // Names of the events posted while `fn` runs, among those the screens answer.
  std::vector<std::string> Posted(const std::function<void()>& fn) {
    std::vector<std::string> seen;
    auto& bus = EventDispatcher::Instance();
    const std::pair<EventID, const char*> watched[] = {
        {EventID::ShowSplash, "ShowSplash"}, {EventID::HideSplash, "HideSplash"},
        {EventID::ShowHome, "ShowHome"}, {EventID::LevelLoadFailed, "LevelLoadFailed"},
        {EventID::InitLevelInfo, "InitLevelInfo"}};
    // Kept so that the very callbacks registered here can be removed below.
    std::vector<std::pair<EventID, EventCallback>> callbacks;
    for (const auto& [id, name] : watched) {
      // Each callback captures its own copy of the label, so it does not depend on the loop
      // variable.
      std::string label = name;
      callbacks.emplace_back(id, EventCallback(this, label, [&seen, label](const std::any& p) {
                               // The pointer form of any_cast gives null instead of throwing when
                               // the payload is absent or of another type. An event with a string
                               // is recorded as "LevelLoadFailed:Level_404", one without as its
                               // label alone.
                               const auto* text = std::any_cast<std::string>(&p);
                               seen.push_back(text ? label + ":" + *text : label);
                             }));
      bus.RegisterListener(id, callbacks.back().second);
    }
    fn();
    // The callbacks write into the local `seen`, so they must be off the bus before it goes out of
    // scope.
    for (const auto& [id, cb] : callbacks) bus.RemoveListener(id, cb);
    return seen;
  }
  static int Held(const char* key) { return engine::Addressables::Get().ReferenceCount(key); }
};

TEST_F(LevelManagerTest, APreloadedStageIsMadeInTheSameCallAndTheOldTemplateIsReleased) {
  StartGame(Catalogue({"Level_1", "Level_2", "Level_3"}));
  ASSERT_TRUE(StartLevel());
  EXPECT_EQ(loader->levelInstance->gameObject()->name(), "Level_1");
  EXPECT_FALSE(LevelManager::HasTemplate(loader->nextLevel)) << "preloading waits 1 s";
  // Outlasts the 1 s delay and leaves time for the load itself.
  Seconds(1.5);
  ASSERT_TRUE(LevelManager::HasTemplate(loader->nextLevel));
  EXPECT_EQ(loader->nextLevel.key(), "Level_2");
  EXPECT_EQ(Analytics("level_start").size(), 1u);

  engine::GameObject* previous = loader->levelInstance->gameObject();
  // A Ref turns false once its object is destroyed, which the raw pointer could not show.
  const engine::Ref<engine::GameObject> old(previous);
  // The stage is set before InitLevel is posted, because the loader starts whichever stage is
  // current.
  data->SetCurrentStage(Stage(1));
  Post(EventID::InitLevel);
  ASSERT_TRUE(loader->levelInstance) << "made from the preloaded template, without a load";
  EXPECT_EQ(loader->levelInstance->gameObject()->name(), "Level_2");
  EXPECT_EQ(Held("Level_1"), 0) << "the previous template went back";
  // One reference, not two: the instance uses the one taken by the preload.
  EXPECT_EQ(Held("Level_2"), 1);
  // Destruction waits for the end of the frame, so the old instance and the child count are
  // checked only after it.
  Frames(1);
  EXPECT_FALSE(old) << "the previous instance is gone at the end of the frame";
  EXPECT_EQ(loader->levelTransform->childCount(), 1);
}

// The before photo used to be chosen by the stage's background key, which levels of different
// characters share: a level of the boy showed the girl as she came in. It goes by the stage's
// template; the win background still goes by the background key.
TEST_F(LevelManagerTest, TheWinShowsTheStagesBackgroundAndTheBeforePhotoOfItsOwnLevel) {
  auto catalogue = Catalogue({"Level_1", "Level_7"});
  // Both stages share one background key, so only the template name can tell their before photos
  // apart.
  for (const auto& s : catalogue->list) s->background = "bg_01";
  StartGame(catalogue);
  auto picture = [](const char* name) { return engine::Sprite::FromImage(std::make_shared<engine::Image>(2, 2), name); };
  auto pictures = std::make_shared<ThumbnailManager>();
  pictures->backgroundLevel = {picture("bg_ingame"), picture("bg_01_bg")};
  // "bg_01" is here on purpose: a lookup by background key would find it, and a failed lookup
  // would give "Level_1", the first. Only the stage's own name leads to "Level_7".
  pictures->beforeLevel = {picture("Level_1"), picture("Level_7"), picture("bg_01")};
  data->thumbnailAsset = pictures;
  auto* bg = engine::GameObject::Create("bg")->AddComponent<engine::UIImage>();
  auto* before = engine::GameObject::Create("before")->AddComponent<engine::UIImage>();
  loader->bg = bg;
  loader->before = before;
  Stage(1)->isUnlocked = true;
  data->SetCurrentStage(Stage(1));
  ASSERT_TRUE(StartLevel());
  // Until ChangeBGWin arrives, the gameplay background shows and the before photo stays hidden.
  EXPECT_EQ(bg->sprite->name, "bg_ingame");
  EXPECT_FALSE(before->gameObject()->activeSelf());
  Post(EventID::ChangeBGWin);
  EXPECT_EQ(bg->sprite->name, "bg_01_bg");
  ASSERT_TRUE(before->sprite);
  EXPECT_EQ(before->sprite->name, "Level_7");
  EXPECT_TRUE(before->gameObject()->activeSelf());
}

TEST_F(LevelManagerTest, ChoosingAnotherStageThanThePreloadedOneReleasesItAndLoads) {
  StartGame(Catalogue({"Level_1", "Level_2", "Level_3"}));
  ASSERT_TRUE(StartLevel());
  Seconds(1.5);
  ASSERT_EQ(Held("Level_2"), 1);
  // The catalogue unlocks only its first stage, so a jump to another one is opened by hand.
  Stage(2)->isUnlocked = true;
  data->SetCurrentStage(Stage(2));
  Post(EventID::InitLevel);
  EXPECT_FALSE(loader->levelInstance) << "Level_3 was not preloaded: it loads first";
  // The unused preload is given back within the InitLevel call, before Level_3 has finished
  // loading.
  EXPECT_EQ(Held("Level_2"), 0);
  ASSERT_TRUE(Until([this] { return static_cast<bool>(loader->levelInstance); }, 5));
  EXPECT_EQ(loader->levelInstance->gameObject()->name(), "Level_3");
}

TEST_F(LevelManagerTest, WinningTheLastOfFortyStagesPlaysIntoGeneratedOnes) {
  // Stages 0..19 reuse two templates, 20..39 a third, so a draw outside the first half shows.
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back(i < 20 ? (i % 2 ? "Level_2" : "Level_1") : "Level_3");
  StartGame(Catalogue(names));
  Stage(39)->isUnlocked = true;
  data->SetCurrentStage(Stage(39));
  ASSERT_TRUE(StartLevel());
  Seconds(1.5);
  // A reference to the live list, so the size check after the second start sees it grow to 42.
  const auto& list = data->StagesAsset()->list;
  // The 41st stage appears while the last one is being played, before any win, so that the win has
  // a stage to move on to.
  ASSERT_EQ(list.size(), 41u);
  // A copy of the shared pointer, which stays valid when the list grows again and moves its
  // elements.
  const auto generated = list.back();
  EXPECT_EQ(generated->index, 40);
  EXPECT_EQ(generated->level, 41);
  EXPECT_FALSE(generated->isUnlocked);
  // The new index is 40, and 40 / 2 = 20 limits the draw to indexes 0 to 19, which hold only
  // Level_1 and Level_2.
  EXPECT_NE(generated->name, "Level_3") << "drawn from indexes 0 to 19";
  EXPECT_EQ(generated->id, generated->name);
  EXPECT_EQ(generated->successCount, 0);

  Post(EventID::WinLevel);
  EXPECT_EQ(Current(), generated) << "the win unlocks the generated stage and makes it current";
  EXPECT_TRUE(generated->isUnlocked);
  ASSERT_TRUE(StartLevel());
  Seconds(1.5);
  ASSERT_EQ(list.size(), 42u);
  EXPECT_EQ(list.back()->index, 41);
  EXPECT_NE(list.back()->name, "Level_3") << "41 / 2 = 20: again from indexes 0 to 19";
}

TEST_F(LevelManagerTest, WithOneStageEveryGeneratedStageReusesIt) {
  StartGame(Catalogue({"Level_2"}));
  for (int n = 0; n < 3; ++n) {
    ASSERT_TRUE(StartLevel());
    // The wait lets the next stage be generated before the win needs it. Each pass adds one, so
    // three passes turn one stage into four and end on level 4.
    Seconds(1.5);
    Post(EventID::WinLevel);
  }
  const auto& list = data->StagesAsset()->list;
  ASSERT_EQ(list.size(), 4u);
  for (const auto& s : list) EXPECT_EQ(s->name, "Level_2");
  EXPECT_EQ(Current()->level, 4);
}

TEST_F(LevelManagerTest, AMissingTemplateFallsBackWithOneLineNamingTheStage) {
  StartGame(Catalogue({"Level_404"}));
  ASSERT_TRUE(StartLevel());
  EXPECT_EQ(loader->levelInstance->gameObject()->name(), "Level_1");
  // Each fallback adds one to stepTry; the count is what ends the attempts once it reaches
  // kMaxFallbacks.
  EXPECT_EQ(loader->stepTry, 1);
  EXPECT_EQ(log_.Count(LogLevel::Warning, "stage Level_404 (level 1)"), 2u)
      << "what went wrong, then what is loaded instead";
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "'Level_404' is missing or refused"));
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u) << "an unknown key is not an error of the addressable assets";
}

TEST_F(LevelManagerTest, ARefusedTemplateIsNotPlayedAndTheFallbackIs) {
  StartGame(Catalogue({"parts/hair"}));  // loads, but has no makeover level at its root
  ASSERT_TRUE(StartLevel());
  EXPECT_EQ(loader->levelInstance->gameObject()->name(), "Level_1");
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "'parts/hair' is refused (its root carries neither LevelMakeUp nor Level)"));
  EXPECT_EQ(loader->levelTransform->childCount(), 1) << "the refused copy is not left behind";
  // The template's reference is checked a frame later, when the refused copy has been destroyed.
  Frames(1);
  EXPECT_EQ(Held("parts/hair"), 0);
}

TEST_F(LevelManagerTest, AHintAndDragTemplateIsMadeAndAnnouncedLikeAMakeoverOne) {
  StartGame(Catalogue({"Level_8", "Level_9"}));
  bool made = false;
  // The recording surrounds the whole start, since InitLevelInfo is posted while StartLevel is
  // still stepping. The result leaves through `made` because the callable returns nothing.
  const std::vector<std::string> posted = Posted([&] { made = StartLevel(); });
  ASSERT_TRUE(made);
  EXPECT_NE(std::find(posted.begin(), posted.end(), "InitLevelInfo"), posted.end());
  EXPECT_NE(dynamic_cast<Level*>(loader->levelInstance.get()), nullptr) << "Level_8's root carries a Level";
  EXPECT_EQ(loader->levelInstance->gameObject()->name(), "Level_8");
  EXPECT_FALSE(log_.Contains(LogLevel::Warning, "refused"));
  Seconds(1.5);
  EXPECT_EQ(loader->nextLevel.key(), "Level_9") << "the next stage is preloaded as after a makeover level";
}

TEST_F(LevelManagerTest, WhenNothingCanBeShownTheHomeScreenComesBack) {
  StartGame(Catalogue({"Level_404"}));
  loader->stepTry = LevelManager::kMaxFallbacks;  // the run's fallbacks are used up
  std::vector<std::string> posted = Posted([this] {
    Post(EventID::InitLevel);
    // The failure shows only after some frames, so the wait belongs inside the recording.
    Seconds(3);
  });
  // The order is part of the check: the splash goes before the home screen shows, and the failure
  // naming the stage comes last. InitLevelInfo is watched too, and its absence shows that no level
  // was announced.
  EXPECT_EQ(posted, (std::vector<std::string>{"ShowSplash", "HideSplash", "ShowHome", "LevelLoadFailed:Level_404"}));
  EXPECT_FALSE(loader->levelInstance);
  EXPECT_EQ(log_.Count(LogLevel::Error, "stage Level_404 (level 1) could not be loaded; back to the home screen"), 1u);
}

TEST_F(LevelManagerTest, ReplayGoesBackOneStageOrReplaysTheFirst) {
  StartGame(Catalogue({"Level_1", "Level_2"}));
  ASSERT_TRUE(StartLevel());
  Post(EventID::Replay);
  EXPECT_EQ(Current(), Stage(0)) << "nothing before the first stage: it is replayed";
  // Replay starts the level by itself; no InitLevel is posted here.
  ASSERT_TRUE(Until([this] { return static_cast<bool>(loader->levelInstance); }, 5));
  Post(EventID::WinLevel);
  ASSERT_EQ(Current(), Stage(1));
  // The win moved on to index 1, so one stage back is the stage just won.
  Post(EventID::Replay);
  EXPECT_EQ(Current(), Stage(0));
}

}  // namespace
