// The default scene, played headless through injected input: what a person sees it do in the
// window (the window test drives the same scene with real X events).
#include <gtest/gtest.h>

#include "app/App.h"
#include "app/DemoClickSound.h"
#include "app/DemoDragTool.h"
#include "app/SceneLoading.h"
#include "platform/audio/AudioMixer.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "support/EngineFixture.h"

using namespace engine;

class DemoSceneTest : public testing_support::EngineTest {
 protected:
  DemoSceneTest() {
    lumora::RegisterAppComponents();
    std::string error;
    BackendOptions options;
    options.render = false;  // the checks read positions, not pixels
    EXPECT_TRUE(backend_.Open(engine(), options, &error)) << error;
    EXPECT_TRUE(lumora::LoadSceneFile(testing_support::AssetsDir() / "scenes/engine_demo.json",
                                      &error))
        << error;
    backend_.Frame();
  }
  ~DemoSceneTest() override { backend_.Close(); }
  HeadlessBackend backend_;
};

TEST_F(DemoSceneTest, TheToolFollowsADragAndReportsWhereItLanded) {
  auto* tool = GameObject::Find("Tool");
  ASSERT_NE(tool, nullptr);
  const Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  const Vector2 from = cam->WorldToScreenPoint(tool->transform().position());
  const Vector2 to = cam->WorldToScreenPoint({-1, -2, 0});
  backend_.PointerDown(from);
  backend_.Frame();
  EXPECT_TRUE(tool->GetComponent<lumora::DemoDragTool>()->dragging());
  for (int i = 1; i <= 4; ++i) {
    backend_.PointerMove(Vector2::Lerp(from, to, static_cast<float>(i) / 4));
    backend_.Frame();
  }
  backend_.PointerUp(to);
  backend_.Frame();
  EXPECT_NEAR(tool->transform().position().x, -1, 0.05f);
  EXPECT_NEAR(tool->transform().position().y, -2, 0.05f);
  EXPECT_EQ(log_.Count(LogLevel::Info, "[DemoDragTool] 'Tool' dropped at ("), 1u);
}

TEST_F(DemoSceneTest, TheButtonPlaysItsSoundAndThePanelFades) {
  auto* button = GameObject::Find("SoundButton");
  ASSERT_NE(button, nullptr);
  // Bottom-left of the 1080 x 1920 canvas, (60, 60) and 440 x 150: on the 540 x 960 screen,
  // x 30..250 and y 855..930.
  backend_.PointerDown({140, 892});
  backend_.PointerUp({140, 892});
  backend_.Frame();
  EXPECT_EQ(button->GetComponent<lumora::DemoClickSound>()->clicks(), 1);
  EXPECT_TRUE(log_.Contains(LogLevel::Info, "[DemoClickSound] SoundButton"));
  EXPECT_GE(AudioMixer::Get().voiceCount(), 1u);  // silent here, but playing

  auto* panel = GameObject::Find("FadingPanel")->GetComponent<CanvasGroup>();
  float lowest = 1;
  for (int i = 0; i < 90; ++i) {
    backend_.Frame();
    lowest = std::min(lowest, panel->alpha);
  }
  EXPECT_LT(lowest, 0.3f);  // down to 0.2 after 1.2 s
}
