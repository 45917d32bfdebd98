/*
 * Drives a slider by injected touches and by code, then checks its value, the notices its listener
 * recorded, and the anchors of its fill and handle. Injected touches take effect in the next
 * Frames() call, while SetValue updates the value and the anchors at once. Screen rectangles are
 * read after a further frame has laid the parts out.
 */
#include <gtest/gtest.h>

#include <vector>

#include "UIFixture.h"
#include "platform/ui/Slider.h"

namespace {

using namespace engine;

// A loading bar 600 x 40 in the middle of the screen: background, fill area, fill, handle.
class SliderTest : public ui_test::UITest {
 protected:
  SliderTest() {
    UIImage* back = AddImage("sld", {0, 0}, {600, 40});
    slider_ = back->gameObject()->AddComponent<Slider>();
    RectTransform* area = RectTransform::Create("Fill Area", back->rectTransform());
    area->Stretch();
    RectTransform* fill = RectTransform::Create("Fill", area);
    fill->gameObject()->AddComponent<UIImage>();
    // The slider shows its value by moving these anchors. With a zero sizeDelta the fill is
    // exactly as wide as its anchor span, so half of the 600 bar is 300.
    fill->anchorMin = {0, 0};
    fill->anchorMax = {0, 1};
    fill->sizeDelta = {0, 0};
    RectTransform* handleArea = RectTransform::Create("Handle Slide Area", back->rectTransform());
    handleArea->Stretch();
    RectTransform* handle = RectTransform::Create("Handle", handleArea);
    handle->sizeDelta = {40, 0};
    // Equal x anchors keep the handle 40 wide wherever it stands; the y anchors stretch it over
    // the bar's height.
    handle->anchorMin = {0, 0};
    handle->anchorMax = {0, 1};
    slider_->fillRect = fill;
    slider_->handleRect = handle;
    // Added before the first frame, so a notice sent during setup would land in changes_. The
    // tests compare its whole content and rely on there being none.
    slider_->onValueChanged.AddListener([this](float v) { changes_.push_back(v); });
    Frames(1);
  }
  // Screen point at a share of the bar's width: the left edge is 540 - 300 = 240, so 0.25 is x =
  // 390. A share above 1 lies beyond the right end.
  static Vector2 At(float share) { return {240 + 600 * share, 960}; }
  Slider* slider_ = nullptr;
  std::vector<float> changes_;
};

TEST_F(SliderTest, PressJumpsAndDragFollowsTheFingerAtOnce) {
  input().InjectDown(At(0.25f));
  Frames(1);
  EXPECT_NEAR(slider_->value(), 0.25f, 1e-4f);
  // Three units out of 600 are 0.005 of the range.
  input().InjectMove(At(0.25f) + Vector2{3, 0});  // below the drag threshold, still followed
  Frames(1);
  EXPECT_NEAR(slider_->value(), 0.255f, 1e-4f);
  input().InjectMove(At(0.75f));
  Frames(1);
  EXPECT_NEAR(slider_->value(), 0.75f, 1e-4f);
  input().InjectMove(At(1.5f));  // past the end: clamped
  input().InjectUp(At(1.5f));
  Frames(1);
  EXPECT_FLOAT_EQ(slider_->value(), 1);
  // The four notices are 0.25, 0.255, 0.75 and 1; releasing at the clamped end adds none.
  ASSERT_EQ(changes_.size(), 4u);
  EXPECT_FLOAT_EQ(changes_.back(), 1);
  // The fill and the handle follow.
  EXPECT_FLOAT_EQ(slider_->fillRect->anchorMax.x, 1);
  EXPECT_FLOAT_EQ(slider_->handleRect->anchorMin.x, 1);
}

TEST_F(SliderTest, ValuesAreClampedRoundedAndOnlyRealChangesNotify) {
  slider_->minValue = 0;
  slider_->maxValue = 10;
  slider_->wholeNumbers = true;
  slider_->SetValue(3.4f);
  slider_->SetValue(3.2f);  // rounds to the same 3: no second notice
  slider_->SetValue(42);
  EXPECT_EQ(changes_, (std::vector<float>{3, 10}));
  EXPECT_FLOAT_EQ(slider_->normalizedValue(), 1);
  // The quiet change skips the listener but still moves both parts: 5 between 0 and 10 is an
  // anchor of 0.5.
  slider_->SetValueWithoutNotify(5);
  EXPECT_EQ(changes_.size(), 2u);
  EXPECT_FLOAT_EQ(slider_->fillRect->anchorMax.x, 0.5f);
  EXPECT_FLOAT_EQ(slider_->handleRect->anchorMin.x, 0.5f);
  Frames(1);
  const Rect fill = slider_->fillRect->ScreenRect();
  EXPECT_NEAR(fill.x, 240, 1e-2f);
  EXPECT_NEAR(fill.width, 300, 1e-2f);
}

TEST_F(SliderTest, DirectionsAndFilledImagesAndAnInactiveSlider) {
  // The share is now counted from the right, so a tap at 0.25 means 0.75 and the fill spans from
  // 0.25 to 1.
  slider_->direction = Slider::Direction::RightToLeft;
  Tap(At(0.25f));
  EXPECT_NEAR(slider_->value(), 0.75f, 1e-4f);
  EXPECT_NEAR(slider_->fillRect->anchorMin.x, 0.25f, 1e-4f);
  EXPECT_FLOAT_EQ(slider_->fillRect->anchorMax.x, 1);

  // A Filled fill image shows the value as its fill amount instead.
  UIImage* fillImage = slider_->fillRect->gameObject()->GetComponent<UIImage>();
  fillImage->type = UIImage::Type::Filled;
  slider_->direction = Slider::Direction::LeftToRight;
  slider_->SetValue(0.4f);
  EXPECT_FLOAT_EQ(fillImage->fillAmount, 0.4f);

  slider_->interactable = false;
  // Emptied so that only the refused tap could put something in it.
  changes_.clear();
  Tap(At(0.9f));
  EXPECT_TRUE(changes_.empty());
  EXPECT_FLOAT_EQ(slider_->value(), 0.4f);
}

}  // namespace
