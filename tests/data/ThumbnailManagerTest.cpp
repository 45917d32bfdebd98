// Pictures by name, with the list's first picture standing in for a missing one.
#include <gtest/gtest.h>

#include "data/ThumbnailManager.h"
#include "platform/storage/Resources.h"
#include "support/EngineFixture.h"

using lumora::ThumbnailManager;

namespace {
// Looks pictures up in hand-built lists, then in the catalogue of the project's folders. Named
// supplies 2x2 sprites whose name is all the first test compares. The second test runs on the
// engine fixture, because it follows the resource cache from empty to one entry as pictures are
// asked for.
ThumbnailManager::Picture Named(const std::string& name) {
  return engine::Sprite::FromImage(std::make_shared<engine::Image>(2, 2), name);
}
}  // namespace

TEST(ThumbnailManager, FindsByExactNameElseTheFirstPicture) {
  ThumbnailManager t;
  // Order matters: a miss returns whichever entry comes first. The key gets "_bg" appended, so
  // "bg_01" finds "bg_01_bg".
  t.backgroundLevel = {Named("bg_ingame"), Named("bg_01_bg"), Named("_bg")};
  t.thumbnailItem = {Named("Level_1"), Named("Level_1_LIPSTICK_1"), Named("Level_1_1")};
  EXPECT_EQ(t.getBgByLevel("bg_01")->name, "bg_01_bg");
  EXPECT_EQ(t.getBgByLevel("")->name, "_bg") << "an empty background key looks for \"_bg\"";
  EXPECT_EQ(t.getBgByLevel("BG_01")->name, "bg_ingame") << "names are case-sensitive; the first stands in";
  EXPECT_EQ(t.getGamePlayBg()->name, "bg_ingame");
  // The parts are joined by underscores, and an empty part takes its underscore with it:
  // "Level_1", "", "1" gives "Level_1_1".
  EXPECT_EQ(t.getSpriteItem("Level_1", "LIPSTICK", "1")->name, "Level_1_LIPSTICK_1");
  EXPECT_EQ(t.getSpriteItem("Level_1", "", "1")->name, "Level_1_1");
  EXPECT_EQ(t.getSpriteItem("Level_1", "", "")->name, "Level_1");
  EXPECT_EQ(t.getSpriteByLevel("Level_1"), nullptr) << "an empty list has nothing to offer";
  EXPECT_EQ(t.getBeforeByLevel("bg_01"), nullptr);
}

// The catalogue of the project's folders knows every name but reads a picture only when asked.
class ThumbnailFolders : public testing_support::EngineTest {};

TEST_F(ThumbnailFolders, ReadsAPictureOnlyWhenAskedForIt) {
  const auto t = ThumbnailManager::LoadFolders();
  // Has to precede the first lookup, since that lookup raises the count to 1.
  EXPECT_EQ(engine::Resources::Get().cachedCount(), 0u);
  ASSERT_GE(t->backgroundLevel.size(), 2u);
  const auto bg = t->getBgByLevel("bg_02");
  ASSERT_TRUE(bg);
  EXPECT_EQ(bg->path, "images/backgrounds/bg_02_bg");
  EXPECT_EQ(engine::Resources::Get().cachedCount(), 1u);
  EXPECT_EQ(t->getSpriteByLevel("Level_nowhere"), t->thumbnailsLevel.front().Get());
  EXPECT_EQ(t->getSpriteItem("Level_1", "LIPSTICK", "0")->path, "images/items/Level_1_LIPSTICK_0");
}
