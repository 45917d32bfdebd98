/*
 * Checks image and label geometry at two levels: the rectangle an image works out in its own local
 * units, and the draw commands the canvas emits in screen units. The drawing tests set fields,
 * call DrawScreen with a DrawList and inspect the commands by index, clearing the list before each
 * redraw so that index 0 belongs to the latest one.
 */
#include <gtest/gtest.h>

#include <memory>

#include "UIFixture.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"

namespace {

using namespace engine;

class UIImageTest : public ui_test::UITest {};

TEST_F(UIImageTest, NativeSizeAndPreserveAspect) {
  UIImage* thumb = AddImage("thumbnail", {0, 0}, {400, 400});
  thumb->SetNativeSize();  // no picture yet: nothing changes
  EXPECT_FLOAT_EQ(thumb->rectTransform()->sizeDelta.x, 400);
  thumb->sprite = Sprite::FromImage(std::make_shared<Image>(200, 100));
  thumb->preserveAspect = true;
  const Rect fitted = thumb->DrawnRect();  // 400 wide, 200 tall, centred on the pivot
  EXPECT_FLOAT_EQ(fitted.width, 400);
  EXPECT_FLOAT_EQ(fitted.height, 200);
  EXPECT_FLOAT_EQ(fitted.y, -100);
  // Fitting uses the smaller of the ratios 400 / 200 = 2 and 400 / 100 = 4; covering uses the
  // larger, so the picture overflows sideways to 800.
  thumb->envelope = true;  // covers it instead: 800 wide, 400 tall, centred
  const Rect covering = thumb->DrawnRect();
  EXPECT_FLOAT_EQ(covering.width, 800);
  EXPECT_FLOAT_EQ(covering.height, 400);
  EXPECT_FLOAT_EQ(covering.x, -400);
  EXPECT_FLOAT_EQ(covering.y, -200);
  thumb->SetNativeSize();
  EXPECT_FLOAT_EQ(thumb->rectTransform()->rect().width, 200);
  EXPECT_FLOAT_EQ(thumb->rectTransform()->rect().height, 100);
  EXPECT_FLOAT_EQ(thumb->preferredWidth(), 200);
}

TEST_F(UIImageTest, FilledBarDrawsItsShareWithTheMatchingPartOfThePicture) {
  UIImage* bar = AddImage("bar", {0, 0}, {600, 40});
  bar->sprite = Sprite::FromImage(std::make_shared<Image>(60, 4));
  bar->type = UIImage::Type::Filled;
  bar->fillAmount = 0.25f;
  canvas_->sortingOrder = 3;
  Frames(1);
  DrawList list;
  canvas_->DrawScreen(list);
  ASSERT_EQ(list.commands().size(), 1u);
  const DrawCommand& c = list.commands()[0];
  EXPECT_EQ(c.sortingOrder, 3);
  EXPECT_EQ(c.texture, bar->sprite->image());
  // Corners: lower-left, lower-right, upper-right, upper-left on the screen.
  EXPECT_FLOAT_EQ(c.vertices[0].position.x, 240);
  // A quarter of the 600 width is 150. The texture coordinate also stops at 0.25, so the picture
  // is cropped rather than squeezed.
  EXPECT_FLOAT_EQ(c.vertices[1].position.x, 240 + 150);
  // Screen y grows downward, so the lower edge is 960 + 20 and the upper edge 960 - 20.
  EXPECT_FLOAT_EQ(c.vertices[0].position.y, 980);
  EXPECT_FLOAT_EQ(c.vertices[2].position.y, 940);
  EXPECT_FLOAT_EQ(c.vertices[1].uv.x, 0.25f);
  // The empty three quarters now come first: the quad starts 450 in, at texture coordinate 0.75.
  // No frame is run, as DrawScreen reads the fill fields directly.
  bar->fillOrigin = 1;  // from the right
  list.Clear();
  canvas_->DrawScreen(list);
  EXPECT_FLOAT_EQ(list.commands()[0].vertices[0].position.x, 240 + 450);
  EXPECT_FLOAT_EQ(list.commands()[0].vertices[0].uv.x, 0.75f);
  // An empty bar emits no command at all, not a quad of zero width.
  bar->fillAmount = 0;
  list.Clear();
  canvas_->DrawScreen(list);
  EXPECT_TRUE(list.commands().empty());
}

TEST_F(UIImageTest, LabelsAndClippedCellsCarryTheirScreenBoxes) {
  // A match of 1 scales by height alone, 2048 / 1920 or about 1.07; the width would give 1536 /
  // 1080, about 1.42.
  scaler_->matchWidthOrHeight = 1;
  Screen::Current() = {1536, 2048, 320};  // scale 2048 / 1920
  RectTransform* labelRect = RectTransform::Create("txtCurrentLevel", canvasRect_);
  labelRect->sizeDelta = {300, 60};
  Text* label = labelRect->gameObject()->AddComponent<Text>();
  label->text = "LEVEL 7";
  label->fontSize = 48;
  label->alignment = TextAlign::MiddleCenter;
  UIImage* view = AddImage("view", {0, 0}, {400, 400});
  view->gameObject()->AddComponent<GridView>();
  AddImage("inside", {0, 0}, {100, 100}, view->rectTransform());
  Frames(1);
  DrawList list;
  canvas_->DrawScreen(list);
  // Commands follow creation order: the label, the view, then the image inside it, which is why
  // the cell is at index 2.
  ASSERT_EQ(list.commands().size(), 3u);
  const DrawCommand& text = list.commands()[0];
  const float scale = 2048.0f / 1920.0f;
  EXPECT_EQ(text.kind, DrawCommand::Kind::Text);
  EXPECT_EQ(text.text.text, "LEVEL 7");
  EXPECT_NEAR(text.text.size, 48 * scale, 1e-3f);
  EXPECT_NEAR(text.text.rect.width, 300 * scale, 1e-2f);
  // Half the screen width is 768, and half the label is 150 units or 160 pixels, so it starts at
  // 608.
  EXPECT_NEAR(text.text.rect.x, 768 - 150 * scale, 1e-2f);
  const DrawCommand& cell = list.commands()[2];
  ASSERT_TRUE(cell.clipped);
  // The clip is the view's box, not the cell's own 100 x 100: 400 units wide, with its top 200
  // units above the screen's middle at 1024.
  EXPECT_NEAR(cell.clip.width, 400 * scale, 1e-2f);
  EXPECT_NEAR(cell.clip.y, 1024 - 200 * scale, 1e-2f);
}

}  // namespace
