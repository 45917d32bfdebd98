/*
 * Loads UI objects from JSON text and checks that they work once built, not only that they parse.
 * The component types are registered first, then the valid document passes through Parse,
 * Instantiate under the canvas and one frame before its fields, references and taps are examined.
 * The invalid documents must fail in Parse, with an error that quotes the offending word.
 */
#include <gtest/gtest.h>

#include "UIFixture.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/UIComponents.h"

namespace {

using namespace engine;

class UIComponentsTest : public ui_test::UITest {
 protected:
  UIComponentsTest() { RegisterUIComponents(ComponentRegistry::Get()); }
};

TEST_F(UIComponentsTest, AScreenFileBuildsAWorkingPopup) {
  // Vectors are written as arrays, colours as hex strings, enums by name and structs such as
  // padding as objects that may leave members out. References are paths that start below the
  // popup's root, as in sld/Fill, and a # suffix picks a component on the object. The raw string
  // ends at the first closing parenthesis followed by a quote, so the JSON must not contain that
  // pair.
  const char* text = R"({
    "name": "UISetting",
    "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
      {"type": "CanvasGroup", "fields": {"alpha": 0.5, "interactable": true}}
    ],
    "children": [
      {"name": "btnBack", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
                                             "anchoredPosition": [20, -20], "sizeDelta": [120, 120]}},
        {"type": "UIImage", "fields": {"color": "#ff8000", "preserveAspect": true}},
        {"type": "Button", "fields": {"targetGraphic": "btnBack#UIImage", "colors": {"pressedColor": "#808080"}}}
      ]},
      {"name": "txtAppVersion", "components": [
        {"type": "RectTransform", "fields": {"sizeDelta": [400, 60]}},
        {"type": "Text", "fields": {"text": "105", "fontSize": 40, "alignment": "MiddleCenter", "raycastTarget": false}}
      ]},
      {"name": "row", "components": [
        {"type": "HorizontalLayoutGroup", "fields": {"padding": {"left": 8, "top": 4}, "spacing": 6,
                                                     "childAlignment": "MiddleLeft", "childForceExpandWidth": false}},
        {"type": "ContentSizeFitter", "fields": {"horizontalFit": "PreferredSize"}}
      ]},
      {"name": "sld", "components": [
        {"type": "RectTransform", "fields": {"sizeDelta": [600, 40]}},
        {"type": "Slider", "fields": {"fillRect": "sld/Fill", "minValue": 0, "maxValue": 1, "value": 0.3,
                                      "direction": "RightToLeft"}}
      ], "children": [{"name": "Fill", "components": [{"type": "RectTransform"}, {"type": "UIImage", "fields": {"type": "Filled"}}]}]},
      {"name": "grid", "components": [
        {"type": "GridView", "fields": {"columnCount": 3, "cellSize": [300, 320], "padding": {"top": 10}}}
      ]}
    ]})";
  std::string error;
  auto prefab = Prefab::Parse(text, "UISetting.json", &error);
  // Stops the test with the parser's message before the null result is used.
  ASSERT_TRUE(prefab) << error;
  GameObject* popup = prefab->Instantiate(canvasRect_->transform());
  ASSERT_NE(popup, nullptr);
  Frames(1);

  // The names given to Find must match the JSON above, because the result is dereferenced at once.
  auto* back = popup->transform().Find("btnBack")->gameObject();
  auto* button = back->GetComponent<Button>();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->targetGraphic.get(), back->GetComponent<UIImage>());
  // Hex 80 is 128 of 255 in each channel, and a six-digit colour gets an alpha of 1.
  EXPECT_EQ(button->colors.pressedColor, Color(128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1));
  // The popup is stretched over the canvas, so the button's offset of (20, -20) from the top-left
  // anchor is 20 right and 20 down on the screen.
  const Rect r = back->GetComponent<RectTransform>()->ScreenRect();
  EXPECT_FLOAT_EQ(r.x, 20);
  EXPECT_FLOAT_EQ(r.y, 20);
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  // The button covers 20 to 140 on both axes, so this is its centre.
  Tap({80, 80});
  EXPECT_EQ(clicks, 1);
  // The button has no CanvasGroup of its own; the 0.5 comes from the popup's root.
  EXPECT_FLOAT_EQ(CanvasGroup::AlphaFor(*back), 0.5f);

  auto* label = popup->transform().Find("txtAppVersion")->gameObject()->GetComponent<Text>();
  EXPECT_EQ(label->text, "105");
  EXPECT_EQ(label->alignment, TextAlign::MiddleCenter);
  EXPECT_FALSE(label->raycastTarget);
  // The 400 x 60 label covers the screen centre, so finding nothing there shows that clearing
  // raycastTarget lets the point through.
  EXPECT_EQ(EventSystem::Get().Raycast({540, 960}), nullptr);

  auto* row = popup->transform().Find("row")->gameObject();
  EXPECT_FLOAT_EQ(row->GetComponent<HorizontalLayoutGroup>()->padding.left, 8);
  // The JSON gives no right padding, so the sum is 8 + 0, and the spacing of 6 adds nothing
  // without children.
  EXPECT_FLOAT_EQ(row->GetComponent<RectTransform>()->rect().width, 8);  // no children: the padding
  EXPECT_EQ(row->GetComponent<ContentSizeFitter>()->horizontalFit, ContentSizeFitter::FitMode::PreferredSize);

  auto* slider = popup->transform().Find("sld")->gameObject()->GetComponent<Slider>();
  EXPECT_FLOAT_EQ(slider->value(), 0.3f);
  EXPECT_EQ(slider->direction, Slider::Direction::RightToLeft);
  // The fill amount is the value itself even from right to left: 0.3, not 0.7.
  EXPECT_FLOAT_EQ(slider->fillRect->gameObject()->GetComponent<UIImage>()->fillAmount, 0.3f);

  auto* grid = popup->transform().Find("grid")->gameObject()->GetComponent<GridView>();
  EXPECT_EQ(grid->columnCount, 3);
  EXPECT_FLOAT_EQ(grid->padding.top, 10);
}

TEST_F(UIComponentsTest, AMisspelledFieldOrEnumRejectsTheFileWithItsPlace) {
  std::string error;
  // Field names are case-sensitive: this differs from the accepted fontSize by one letter.
  EXPECT_FALSE(Prefab::Parse(R"({"components": [{"type": "Text", "fields": {"fontsize": 3}}]})", "a.json", &error));
  EXPECT_NE(error.find("fontsize"), std::string::npos) << error;
  // Here the field exists and only its enum name is unknown.
  EXPECT_FALSE(
      Prefab::Parse(R"({"components": [{"type": "UIImage", "fields": {"type": "Sliced"}}]})", "b.json", &error));
  EXPECT_NE(error.find("Sliced"), std::string::npos) << error;
}

}  // namespace
