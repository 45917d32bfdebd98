#pragma once
// A portrait screen with one root canvas scaled for 1080 x 1920, helpers to build UI objects
// and to tap, press and drag through the engine's input queue.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/render/TextMetrics.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIImage.h"
#include "support/EngineFixture.h"

namespace ui_test {

class UITest : public testing_support::EngineTest {
 protected:
  UITest() {
    engine::Screen::Current() = {1080, 1920, 160};
    // Text is measured as 20 units per character and 1.25 lines per font size, whatever font.
    engine::TextMetrics::Install([](std::string_view text, std::string_view, float size, float wrap) {
      const float w = static_cast<float>(text.size()) * 20.0f * size / 40.0f;
      if (wrap > 0 && w > wrap) {
        const float lines = std::ceil(w / wrap);
        return engine::Vector2{wrap, lines * size * 1.25f};
      }
      return engine::Vector2{w, size * 1.25f};
    });
    canvasRect_ = engine::RectTransform::Create("Canvas");
    canvas_ = canvasRect_->gameObject()->AddComponent<engine::Canvas>();
    scaler_ = canvasRect_->gameObject()->AddComponent<engine::CanvasScaler>();
    engine::Canvas::ForceUpdateCanvases();
  }
  ~UITest() override { engine::TextMetrics::Install({}); }

  engine::Input& input() { return engine::Input::Get(); }

  // An image of `size` at `pos` from the centre of `parent` (the canvas by default).
  engine::UIImage* AddImage(const std::string& name, engine::Vector2 pos, engine::Vector2 size,
                            engine::RectTransform* parent = nullptr) {
    engine::RectTransform* rt = engine::RectTransform::Create(name, parent ? parent : canvasRect_);
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return rt->gameObject()->AddComponent<engine::UIImage>();
  }
  static engine::Vector2 Centre(const engine::Component* c) {
    const engine::Rect r = c->gameObject()->GetComponent<engine::RectTransform>()->ScreenRect();
    return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
  }
  void Tap(engine::Vector2 screen) {
    input().InjectDown(screen);
    Frames(1);
    input().InjectUp(screen);
    Frames(1);
  }
  // Press at `from`, move in `steps` frames to `to`, release there.
  void Drag(engine::Vector2 from, engine::Vector2 to, int steps = 4) {
    input().InjectDown(from);
    Frames(1);
    for (int i = 1; i <= steps; ++i) {
      input().InjectMove(engine::Vector2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(steps)));
      Frames(1);
    }
    input().InjectUp(to);
    Frames(1);
  }

  engine::RectTransform* canvasRect_ = nullptr;
  engine::Canvas* canvas_ = nullptr;
  engine::CanvasScaler* scaler_ = nullptr;
};

}  // namespace ui_test
