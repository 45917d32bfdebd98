#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UIFixture.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/Text.h"

namespace {

using namespace engine;

class LayoutTest : public ui_test::UITest {
 protected:
  // Left and right edges of a child in its parent's local units.
  static Vector2 Span(RectTransform* rt) {
    const Vector2 p = rt->ComputedLocalPosition();
    const Rect r = rt->rect();
    return {p.x + r.x, p.x + r.x + r.width};
  }
  static Vector2 VSpan(RectTransform* rt) {
    const Vector2 p = rt->ComputedLocalPosition();
    const Rect r = rt->rect();
    return {p.y + r.y, p.y + r.y + r.height};
  }
};

// The toast strip: an icon and a message side by side, the strip sized to fit both.
TEST_F(LayoutTest, ARowWithASizeFitterWrapsItsIconAndMessage) {
  RectTransform* strip = RectTransform::Create("strip", canvasRect_);
  auto* row = strip->gameObject()->AddComponent<HorizontalLayoutGroup>();
  row->padding = {20, 30, 10, 10};
  row->spacing = 12;
  row->childAlignment = TextAlign::MiddleLeft;
  row->childForceExpandWidth = row->childForceExpandHeight = false;
  auto* fit = strip->gameObject()->AddComponent<ContentSizeFitter>();
  fit->horizontalFit = fit->verticalFit = ContentSizeFitter::FitMode::PreferredSize;

  UIImage* icon = AddImage("icon", {}, {64, 64}, strip);
  icon->sprite = Sprite::FromImage(std::make_shared<Image>(64, 64));
  RectTransform* messageRect = RectTransform::Create("message", strip);
  Text* message = messageRect->gameObject()->AddComponent<Text>();
  message->text = "Level unlocked";  // 14 characters x 20 = 280 wide, 50 tall at size 40
  message->fontSize = 40;
  message->wrap = false;
  Frames(1);

  EXPECT_FLOAT_EQ(strip->rect().width, 20 + 64 + 12 + 280 + 30);
  EXPECT_FLOAT_EQ(strip->rect().height, 10 + 64 + 10);
  const float left = strip->rect().x;
  EXPECT_FLOAT_EQ(Span(icon->rectTransform()).x - left, 20);
  EXPECT_FLOAT_EQ(Span(messageRect).x - left, 20 + 64 + 12);
  EXPECT_FLOAT_EQ(Span(messageRect).y - Span(messageRect).x, 280);
  // The message is centred vertically against the taller icon.
  const float top = strip->rect().y + strip->rect().height;
  EXPECT_FLOAT_EQ(top - VSpan(messageRect).y, 10 + (64 - 50) * 0.5f);

  // A longer message widens the strip at the next layout; a hidden icon leaves no gap.
  message->text = "Level unlocked!!!";
  icon->gameObject()->SetActive(false);
  Frames(1);
  EXPECT_FLOAT_EQ(strip->rect().width, 20 + 340 + 30);
  EXPECT_FLOAT_EQ(Span(messageRect).x - strip->rect().x, 20);
}

TEST_F(LayoutTest, AlignmentAndForceExpandPlaceFixedSizeChildren) {
  struct Case {
    const char* what;
    TextAlign align;
    bool expand;
    std::vector<float> lefts;  // from the group's left edge; children are 100, 50, 100 wide
    float firstTop;            // first child's distance below the group's top
  };
  const Case cases[] = {
      {"upper left", TextAlign::UpperLeft, false, {10, 120, 180}, 10},
      {"middle centre", TextAlign::MiddleCenter, false, {115, 225, 285}, 60},
      {"lower right", TextAlign::LowerRight, false, {220, 330, 390}, 110},
      // 210 left over, 70 more per slot; each child sits in the middle of its slot.
      {"spread out, centred in slots", TextAlign::MiddleCenter, true, {45, 225, 355}, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RectTransform* group = RectTransform::Create("group", canvasRect_);
    group->sizeDelta = {500, 200};
    auto* row = group->gameObject()->AddComponent<HorizontalLayoutGroup>();
    row->padding = {10, 10, 10, 10};
    row->spacing = 10;
    row->childAlignment = c.align;
    row->childControlWidth = row->childControlHeight = false;
    row->childForceExpandWidth = c.expand;
    row->childForceExpandHeight = false;
    std::vector<RectTransform*> kids;
    for (float w : {100.0f, 50.0f, 100.0f}) {
      RectTransform* k = RectTransform::Create("k", group);
      k->sizeDelta = {w, 80};
      kids.push_back(k);
    }
    row->SetLayoutHorizontal();
    row->SetLayoutVertical();
    for (size_t i = 0; i < kids.size(); ++i) EXPECT_FLOAT_EQ(Span(kids[i]).x - group->rect().x, c.lefts[i]) << i;
    EXPECT_FLOAT_EQ(group->rect().y + group->rect().height - VSpan(kids[0]).y, c.firstTop);
    EXPECT_FLOAT_EQ(kids[1]->rect().width, 50);  // sizes untouched without control
    GameObject::Destroy(group->gameObject());
    Frames(1);
  }
}

TEST_F(LayoutTest, ControlledChildrenGetPreferredWidthsSharedOrSqueezed) {
  RectTransform* group = RectTransform::Create("group", canvasRect_);
  group->sizeDelta = {400, 100};
  auto* row = group->gameObject()->AddComponent<HorizontalLayoutGroup>();
  row->childForceExpandWidth = true;
  std::vector<RectTransform*> kids;
  for (float pref : {100.0f, 200.0f}) {
    RectTransform* k = RectTransform::Create("k", group);
    auto* e = k->gameObject()->AddComponent<LayoutElement>();
    e->preferredWidth = pref;
    e->minWidth = pref / 2;
    kids.push_back(k);
  }
  RectTransform* skipped = RectTransform::Create("skipped", group);
  skipped->gameObject()->AddComponent<LayoutElement>()->ignoreLayout = true;
  skipped->sizeDelta = {77, 77};
  Frames(1);
  // 100 left over, shared: 150 and 250, filling the height.
  EXPECT_FLOAT_EQ(kids[0]->rect().width, 150);
  EXPECT_FLOAT_EQ(kids[1]->rect().width, 250);
  EXPECT_FLOAT_EQ(kids[0]->rect().height, 100);
  EXPECT_FLOAT_EQ(skipped->rect().width, 77);
  // Too narrow for 300 preferred: halfway between the minimums (150) and the preferred widths.
  group->sizeDelta = {225, 100};
  Frames(1);
  EXPECT_FLOAT_EQ(kids[0]->rect().width, 75);
  EXPECT_FLOAT_EQ(kids[1]->rect().width, 150);
  EXPECT_FLOAT_EQ(row->preferredWidth(), 300);
  EXPECT_FLOAT_EQ(row->minWidth(), 150);
}

TEST_F(LayoutTest, LabelPreferredSizeWrapsAtItsWidthAndSizesACaptionPlate) {
  RectTransform* plate = RectTransform::Create("bgText", canvasRect_);
  RectTransform* captionRect = RectTransform::Create("caption", plate);
  captionRect->sizeDelta = {300, 50};
  Text* caption = captionRect->gameObject()->AddComponent<Text>();
  caption->fontSize = 40;
  caption->text = "Draw the eyebrow line";  // 21 characters: 420 wide unwrapped
  EXPECT_FLOAT_EQ(caption->preferredWidth(), 420);
  EXPECT_FLOAT_EQ(caption->preferredHeight(), 100);  // two lines at 300 wide
  caption->wrap = false;
  EXPECT_FLOAT_EQ(caption->preferredHeight(), 50);
  // The HUD sizes the plate behind its caption: preferred + 150 by preferred + 40.
  plate->sizeDelta = {caption->preferredWidth() + 150, caption->preferredHeight() + 40};
  EXPECT_FLOAT_EQ(plate->rect().width, 570);
  EXPECT_FLOAT_EQ(plate->rect().height, 90);

  // A fitter on the label itself, height only: follows the wrapped text.
  caption->wrap = true;
  auto* fit = captionRect->gameObject()->AddComponent<ContentSizeFitter>();
  fit->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  fit->SetLayoutVertical();
  EXPECT_FLOAT_EQ(captionRect->rect().height, 100);
  EXPECT_FLOAT_EQ(captionRect->rect().width, 300);
}

}  // namespace
