/*
 * Checks how a frame's draw list is gathered, sorted and handed to a backend. The marker
 * components sit on fresh objects and leave their label in the text of one command, so reading the
 * texts back gives the draw order. Some tests build a frame by hand through BuildFrame(), others
 * run whole frames of the engine fixture with a backend that only records what it was given.
 */
#include "platform/render/RenderSystem.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/scene/GameObject.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// Draws one empty command tagged with its name in the text field, so the order can be read.
class Marker : public Renderer {
 public:
  std::string label;
  bool fail = false;
  void Draw(DrawList& out) const override {
    // Thrown before anything is added, so a failing marker leaves no command behind.
    if (fail) throw std::runtime_error("broken picture");
    DrawCommand c;
    c.sortingLayer = sortingLayer;
    c.sortingOrder = sortingOrder;
    c.text.text = label;
    out.Add(std::move(c));
  }
};

class ScreenMarker : public ScreenDrawer {
 public:
  std::string label;
  void DrawScreen(DrawList& out) const override {
    DrawCommand c;
    c.screenSpace = true;
    c.text.text = label;
    out.Add(std::move(c));
  }
};

class CountingBackend : public RenderBackend {
 public:
  int frames = 0;
  FrameView lastView;
  size_t lastCount = 0;
  void DrawFrame(const DrawList& list, const FrameView& view) override {
    ++frames;
    // The view is copied, so a test can read it after the frame is over; of the list only the size
    // is kept.
    lastView = view;
    lastCount = list.commands().size();
  }
};

std::vector<std::string> Labels(const DrawList& list) {
  std::vector<std::string> out;
  for (const auto& c : list.commands()) out.push_back(c.text.text);
  return out;
}

}  // namespace

class RenderSystemTest : public testing_support::EngineTest {
 protected:
  Marker* AddMarker(const std::string& label, int layer, int order) {
    auto* m = GameObject::Create(label)->AddComponent<Marker>();
    m->label = label;
    m->sortingLayer = layer;
    m->sortingOrder = order;
    return m;
  }
  ScreenMarker* AddScreen(const std::string& label, int order) {
    auto* m = GameObject::Create(label)->AddComponent<ScreenMarker>();
    m->label = label;
    m->sortingOrder = order;
    return m;
  }
};

TEST_F(RenderSystemTest, GathersActiveRenderersInDrawOrderThenCanvases) {
  // The screen drawers are created first, so their place at the end cannot come from creation
  // order.
  AddScreen("hud", 5);
  AddScreen("popup", 10);
  AddScreen("back", -1);
  AddMarker("face", 0, 1);
  AddMarker("background", -1, 0);
  AddMarker("tool", 2, 0);
  // Layer 3 would put these two after "tool" if they were gathered by mistake.
  AddMarker("hidden", 3, 0)->gameObject()->SetActive(false);
  AddMarker("off", 3, 0)->SetEnabled(false);
  AddMarker("eyes", 0, 1);  // same place as "face": created later, drawn later
  const DrawList& list = RenderSystem::Get().BuildFrame();
  // World commands go by layer, then by order: -1, then 0 with order 1 twice, then 2. The screen
  // drawers follow by their own order -1, 5, 10, so "back" comes after "tool" in spite of its
  // negative order.
  EXPECT_EQ(Labels(list), (std::vector<std::string>{"background", "face", "eyes", "tool", "back", "hud", "popup"}));
}

TEST_F(RenderSystemTest, AFailingRendererIsLoggedOnceAndTheOthersStillDraw) {
  AddMarker("ok", 0, 0);
  AddMarker("bad", 0, 1)->fail = true;
  RenderSystem& rs = RenderSystem::Get();
  rs.BuildFrame();
  // The marker throws in both builds, yet the log must hold a single error.
  rs.BuildFrame();
  EXPECT_EQ(Labels(rs.lastFrame()), (std::vector<std::string>{"ok"}));
  EXPECT_EQ(log_.Count(LogLevel::Error, "failed to draw: broken picture"), 1u);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "'bad'"));
}

TEST_F(RenderSystemTest, DrawsOnlyWithABackendAndPassesTheMainCamerasView) {
  AddMarker("a", 0, 0);
  RenderSystem& rs = RenderSystem::Get();
  Frames(2);
  EXPECT_EQ(rs.framesDrawn(), 0);
  EXPECT_TRUE(rs.lastFrame().commands().empty());  // nothing gathered without a backend

  CountingBackend backend;
  rs.SetBackend(&backend);
  Frames(1);
  EXPECT_EQ(backend.frames, 1);
  EXPECT_EQ(backend.lastCount, 1u);
  EXPECT_FALSE(backend.lastView.hasCamera);

  auto* camObject = GameObject::Create("Main Camera");
  camObject->transform().SetPosition({1, 2, -10});
  auto* cam = camObject->AddComponent<Camera>();
  cam->orthographicSize = 4.8f;  // 960 px tall: 100 px per unit
  cam->backgroundColor = {0.5f, 0, 0, 1};
  Frames(1);
  EXPECT_TRUE(backend.lastView.hasCamera);
  // The orthographic size is half the visible height: 960 / (2 * 4.8) = 100.
  EXPECT_FLOAT_EQ(backend.lastView.pixelsPerUnit, 100);
  EXPECT_EQ(backend.lastView.eye, (Vector2{1, 2}));
  EXPECT_EQ(backend.lastView.background, (Color{0.5f, 0, 0, 1}));
  // The point is one unit right of the eye and level with it, so it lands 100 px right of the
  // screen's centre (270, 480).
  EXPECT_EQ(backend.lastView.WorldToScreen({2, 2}), (Vector2{370, 480}));
  // The backend lives on this test's stack, so it is detached before it goes out of scope.
  rs.SetBackend(nullptr);
}
