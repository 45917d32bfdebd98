// Real levels drawn every frame, as the headless runner and the browser draw them: the
// rasteriser draws again only where a frame changed, and every few frames the same list is
// drawn whole by a second rasteriser; both must be the same pixels.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "app/App.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/log/Log.h"
#include "platform/raster/FontLibrary.h"
#include "platform/raster/Rasteriser.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Engine.h"
#include "support/EngineFixture.h"

namespace {

using testing_support::TempDir;

// Draws each frame with the runner's own rasteriser and, every `every` frames, whole with another.
class BothWays : public engine::RenderBackend {
 public:
  BothWays(engine::Rasteriser& tracked, int every)
      : tracked_(tracked), fonts_(testing_support::AssetsDir() / "fonts"), whole_(fonts_), every_(every) {
    whole_.SetDamageTracking(false);
  }
  void DrawFrame(const engine::DrawList& list, const engine::FrameView& view) override {
    tracked_.DrawFrame(list, view);
    ++frames_;
    if (!tracked_.lastFrameWhole()) ++partial_;
    if (frames_ % every_ != 0) return;
    whole_.DrawFrame(list, view);
    ++compared_;
    for (int y = 0; y < view.height && firstWrong_ < 0; ++y)
      if (std::memcmp(tracked_.Row(y), whole_.Row(y), static_cast<size_t>(view.width) * 4) != 0) {
        firstWrong_ = frames_;
        wrongRow_ = y;
      }
  }
  int64_t frames_ = 0, partial_ = 0, compared_ = 0, firstWrong_ = -1;
  int wrongRow_ = -1;

 private:
  engine::Rasteriser& tracked_;
  engine::FontLibrary fonts_;
  engine::Rasteriser whole_;
  int every_;
};

class DrawnLevel : public testing::TestWithParam<const char*> {};

// Level_1 plays a step of each kind of tool with the HUD over it; Level_4 opens the item
// panel and its optional step; Level_8 is a hint-and-drag level.
TEST_P(DrawnLevel, FramesDrawnWhereTheyChangedAreTheFullRedrawsPixels) {
  engine::Log::SetConsole(false);
  TempDir data;
  lumora::CommandLine o;
  o.headless = true;
  o.autoplay = true;
  o.drawEveryFrame = true;
  o.level = GetParam();
  o.assetsDir = testing_support::AssetsDir();
  o.dataDir = data.path();
  o.maxGameSeconds = 300;
  lumora::ServicesOptions services;
  services.seed = 3;
  std::ostringstream out, err;
  int code = 0;
  auto session = lumora::App::Start(o, services, std::chrono::steady_clock::now(), out, err, &code);
  ASSERT_TRUE(session) << err.str();
  auto& runner = static_cast<engine::HeadlessBackend&>(session->backend());
  ASSERT_NE(runner.rasteriser(), nullptr);
  ASSERT_TRUE(runner.rasteriser()->damageTracking()) << "LUMORA_FULL_REDRAW is set";
  BothWays both(*runner.rasteriser(), 2);
  session->engine().Service<engine::RenderSystem>().SetBackend(&both);
  while (session->Step()) {
  }
  std::vector<lumora::LevelOutcome> levels;
  EXPECT_EQ(session->Finish(&levels), 0) << out.str() << err.str();
  ASSERT_EQ(levels.size(), 1u);
  EXPECT_EQ(levels[0].result, "won");
  EXPECT_EQ(both.firstWrong_, -1) << "frame " << both.firstWrong_ << ", row " << both.wrongRow_;
  EXPECT_GT(both.compared_, 300);
  EXPECT_GT(both.partial_, both.frames_ / 2) << "most frames change only a part of the screen";
}

INSTANTIATE_TEST_SUITE_P(Levels, DrawnLevel, testing::Values("Level_1", "Level_4", "Level_8"));

}  // namespace
