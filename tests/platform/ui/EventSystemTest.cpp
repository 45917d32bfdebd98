/*
 * Checks how a pointer press finds its receiver: the topmost UI element under the finger, and only
 * if there is none, a collider in the world behind it. The fixture puts a tool in the middle of
 * the screen, and the buttons made by MakeButton mostly lie over it. Tool and buttons write to one
 * shared list, calls_, so its content shows both who reacted and in what order. The tests clear
 * the list between steps where they want to see one step alone. The later tests cover the alpha of
 * groups, the tint of buttons, listeners that change or break the list, and presses that end
 * without a click.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "UIFixture.h"
#include "platform/physics2d/BoxCollider2D.h"
#include "platform/physics2d/PointerHandler2D.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Text.h"

namespace {

using namespace engine;

// Records the pointer events that get through to the world. calls has to be set before the first
// press, because the handlers use it unchecked.
class WorldTool : public Component, public PointerHandler2D {
 public:
  std::vector<std::string>* calls = nullptr;
  void OnPointerDown2D(Vector3) override { calls->push_back("world:down"); }
  void OnPointerDrag2D(Vector3) override { calls->push_back("world:drag"); }
  void OnPointerUp2D(Vector3) override { calls->push_back("world:up"); }
};

class EventSystemTest : public ui_test::UITest {
 protected:
  // The camera shows 15 world units over 1920 pixels, 128 pixels a unit. Centred on (540, 960),
  // the tool spans 156 to 924 across and 576 to 1344 down, so a tap in the centre hits it unless
  // UI covers it.
  EventSystemTest() {
    GameObject* cam = GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>()->orthographicSize = 7.5f;
    // A tool filling the middle of the screen: 6 x 6 world units = 768 x 768 pixels.
    GameObject* tool = GameObject::Create("tool");
    tool->AddComponent<BoxCollider2D>()->size = {6, 6};
    tool->AddComponent<WorldTool>()->calls = &calls_;
  }
  Button* MakeButton(const std::string& name, Vector2 pos, Vector2 size, RectTransform* parent = nullptr) {
    UIImage* image = AddImage(name, pos, size, parent);
    Button* b = image->gameObject()->AddComponent<Button>();
    // Added before the test can add listeners of its own, so the name's click entry comes first in
    // calls_. The name is captured by value because the parameter is gone by the time of the
    // click.
    b->onClick.AddListener([this, name] { calls_.push_back(name + ":click"); });
    return b;
  }
  std::vector<std::string> calls_;
};

TEST_F(EventSystemTest, AButtonOverTheWorldTakesThePressAndTheWorldNeverHearsOfIt) {
  Button* button = MakeButton("play", {0, 0}, {300, 120});
  Tap({540, 960});
  EXPECT_EQ(calls_, (std::vector<std::string>{"play:click"}));
  // A press that starts on the button and slides off over the tool: still the UI's.
  calls_.clear();
  // The release is 300 pixels below the centre, past the button's edge at 60 but still on the
  // tool. The press stays with the UI, so the tool gets no event, and the button gets no click
  // because the finger left it.
  Drag({540, 960}, {540, 960 + 300});
  EXPECT_TRUE(calls_.empty());
  // Beside the button the tool is pressed as usual.
  Drag({540 + 250, 960}, {540 + 260, 960}, 1);
  // The drag runs from x 790 to 800: right of the button, which ends at 690, and inside the tool,
  // which ends at 924.
  EXPECT_EQ(calls_, (std::vector<std::string>{"world:down", "world:drag", "world:up"}));
  // A button that may not react still covers the tool.
  calls_.clear();
  button->interactable = false;
  Tap({540, 960});
  EXPECT_TRUE(calls_.empty());
  // Hidden, it covers nothing.
  button->gameObject()->SetActive(false);
  Tap({540, 960});
  EXPECT_EQ(calls_, (std::vector<std::string>{"world:down", "world:up"}));
}

TEST_F(EventSystemTest, AClickNeedsTheReleaseOnTheSameButton) {
  MakeButton("a", {-200, 0}, {300, 120});
  MakeButton("b", {200, 0}, {300, 120});
  // Button a spans x 190 to 490 and b 590 to 890. The press starts on a and ends on b, and neither
  // may click.
  Drag({540 - 200, 960}, {540 + 200, 960});
  EXPECT_TRUE(calls_.empty());
  Drag({540 - 200, 960}, {540 - 150, 960});  // moved within the button: still a click
  EXPECT_EQ(calls_, (std::vector<std::string>{"a:click"}));
  EXPECT_FALSE(EventSystem::Get().isPressing());
}

TEST_F(EventSystemTest, TheTopmostTargetWinsByCanvasOrderThenHierarchyOrder) {
  MakeButton("under", {0, 0}, {300, 120});
  MakeButton("over", {0, 0}, {300, 120});  // later sibling: drawn on top
  Tap({540, 960});
  EXPECT_EQ(calls_, (std::vector<std::string>{"over:click"}));

  // A second canvas, made later but with a lower sorting order, lies under the first.
  RectTransform* lowRoot = RectTransform::Create("Low");
  // This canvas has the same button in the same place, so only the sorting order decides between
  // the two.
  Canvas* low = lowRoot->gameObject()->AddComponent<Canvas>();
  low->sortingOrder = -1;
  MakeButton("low", {0, 0}, {300, 120}, lowRoot);
  calls_.clear();
  Tap({540, 960});
  EXPECT_EQ(calls_, (std::vector<std::string>{"over:click"}));
  // Changed on a live canvas: the next tap must already go by the new order.
  low->sortingOrder = 5;
  calls_.clear();
  Tap({540, 960});
  EXPECT_EQ(calls_, (std::vector<std::string>{"low:click"}));

  // The list runs from front to back: the canvas with order 5 first, then the two siblings of the
  // other canvas, the later one ahead.
  const auto hits = EventSystem::Get().RaycastAll({540, 960});
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0]->name(), "low");
  EXPECT_EQ(hits[1]->name(), "over");
  EXPECT_EQ(hits[2]->name(), "under");
}

TEST_F(EventSystemTest, ALabelOnAButtonPassesTheClickToTheButtonUnlessItIsNoTarget) {
  Button* button = MakeButton("ok", {0, 0}, {300, 120});
  RectTransform* labelRect = RectTransform::Create("label", button->gameObject()->GetComponent<RectTransform>());
  labelRect->Stretch();
  Text* label = labelRect->gameObject()->AddComponent<Text>();
  label->text = "OK";
  Tap({540, 960});
  EXPECT_EQ(calls_, (std::vector<std::string>{"ok:click"}));  // found from the label up
  // The raycast reports the label itself; the button is looked up among its parents only when the
  // press is handed out.
  EXPECT_EQ(EventSystem::Get().Raycast({540, 960}), label);
  // No longer a target, the label is skipped, and the ray meets the button's own image behind it.
  label->raycastTarget = false;
  EXPECT_EQ(EventSystem::Get().Raycast({540, 960})->name(), "ok");
}

TEST_F(EventSystemTest, FadeGroupsPassRaycastsThroughAndGateInteraction) {
  // Lies behind the panel and is larger than the front button, so it takes the tap whenever the
  // panel lets it through.
  MakeButton("back", {0, 0}, {600, 600});
  RectTransform* panel = RectTransform::Create("panel", canvasRect_);
  panel->sizeDelta = {600, 600};
  CanvasGroup* group = panel->gameObject()->AddComponent<CanvasGroup>();
  Button* front = MakeButton("front", {0, 0}, {300, 120}, panel);

  group->interactable = false;  // shown but closed: covers, does not react
  Tap({540, 960});
  EXPECT_TRUE(calls_.empty());
  // The button's own interactable flag was not touched; the answer includes the group above it.
  EXPECT_FALSE(front->IsInteractable());

  // This covers everything below the group, so the front button is passed over as well, not just
  // the panel.
  group->blocksRaycasts = false;  // the finger goes through to the button behind
  Tap({540, 960});
  EXPECT_EQ(calls_, (std::vector<std::string>{"back:click"}));

  group->blocksRaycasts = true;
  group->interactable = true;
  calls_.clear();
  Tap({540, 960});
  EXPECT_EQ(calls_, (std::vector<std::string>{"front:click"}));

  // Nested groups: the inner one ignores its parents and is interactable again.
  group->interactable = false;
  CanvasGroup* inner = front->gameObject()->AddComponent<CanvasGroup>();
  // Cut off from the outer group, the button reacts although that group is still not interactable.
  inner->ignoreParentGroups = true;
  calls_.clear();
  Tap({540, 960});
  EXPECT_EQ(calls_, (std::vector<std::string>{"front:click"}));

  // Without any UI in the way the world has the press.
  group->blocksRaycasts = false;
  // The inner group ignores its parent, so switching off the outer one alone would leave the front
  // button in the way. The back button is in neither group and has to be destroyed.
  inner->blocksRaycasts = false;
  GameObject::Destroy(GameObject::Find("back"));
  calls_.clear();
  Tap({540, 960});
  EXPECT_EQ(calls_, (std::vector<std::string>{"world:down", "world:up"}));
}

TEST_F(EventSystemTest, FadeGroupAlphaMultipliesIntoEveryGraphicBelowIt) {
  RectTransform* panel = RectTransform::Create("panel", canvasRect_);
  panel->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.5f;
  RectTransform* sub = RectTransform::Create("sub", panel);
  sub->gameObject()->AddComponent<CanvasGroup>()->alpha = 0.5f;
  UIImage* a = AddImage("a", {0, 0}, {10, 10}, panel);
  UIImage* b = AddImage("b", {0, 0}, {10, 10}, sub);
  b->color = {1, 0, 0, 0.8f};
  AddImage("c", {0, 0}, {10, 10});
  (void)a;
  Frames(1);
  DrawList list;
  canvas_->DrawScreen(list);
  ASSERT_EQ(list.commands().size(), 3u);  // depth first: sub's b, then the panel's a, then c
  // The image's own alpha times both groups: 0.8 x 0.5 x 0.5 = 0.2. Image a has only the panel
  // above it and gets 0.5, while c is outside the panel and keeps 1.
  EXPECT_FLOAT_EQ(list.commands()[0].vertices[0].color.a, 0.8f * 0.25f);
  // Groups scale only alpha; the colour channels stay as set.
  EXPECT_FLOAT_EQ(list.commands()[0].vertices[0].color.r, 1);
  EXPECT_FLOAT_EQ(list.commands()[1].vertices[0].color.a, 0.5f);
  EXPECT_FLOAT_EQ(list.commands()[2].vertices[0].color.a, 1);
  for (const DrawCommand& c : list.commands()) EXPECT_TRUE(c.screenSpace);
}

TEST_F(EventSystemTest, PressTintFadesInAndOutAndDisabledButtonsAreGreyed) {
  Button* button = MakeButton("b", {0, 0}, {300, 120});
  UIImage* image = button->gameObject()->GetComponent<UIImage>();
  // Gives the button a frame to apply its tint before the first comparison.
  Frames(1);
  EXPECT_EQ(image->tint(), button->colors.normalColor);
  input().InjectDown({540, 960});
  Frames(1);
  EXPECT_TRUE(button->isPressed());
  Frames(10);  // longer than the 0.1 s fade
  // Compared exactly, so the fade has to finish on the target colour and not merely close to it.
  EXPECT_EQ(image->tint(), button->colors.pressedColor);
  input().InjectUp({540, 960});
  Frames(10);
  EXPECT_EQ(image->tint(), button->colors.normalColor);
  button->interactable = false;
  Frames(10);
  EXPECT_EQ(image->tint(), button->colors.disabledColor);
}

TEST_F(EventSystemTest, ClickListenersMayChangeTheListAndFailWithoutStoppingTheOthers) {
  Button* button = MakeButton("b", {0, 0}, {300, 120});
  // Declared ahead of the listener, which captures it by reference: the id is known only after
  // AddListener returns, and it is read only when the click comes.
  UIEvent<>::Id once = 0;
  once = button->onClick.AddListener([&] {
    calls_.push_back("once");
    // Removes itself while the event is going through its listeners; the ones after it must still
    // be called, and it must be missing from the second tap.
    button->onClick.RemoveListener(once);
  });
  // Placed between the other two, so that "last" is recorded only if the exception does not end
  // the round.
  button->onClick.AddListener([] { throw std::runtime_error("listener broke"); });
  button->onClick.AddListener([&] { calls_.push_back("last"); });
  Tap({540, 960});
  Tap({540, 960});
  EXPECT_EQ(calls_, (std::vector<std::string>{"b:click", "once", "last", "b:click", "last"}));
  // Two taps, two throws: the failing listener stays in the list and is logged each time.
  EXPECT_EQ(log_.Count(LogLevel::Error, "listener broke"), 2u);
}

TEST_F(EventSystemTest, AButtonDestroyedByItsOwnClickEndsThePressCleanly) {
  Button* button = MakeButton("close", {0, 0}, {300, 120});
  // The button goes away while its own click is being handled, so the event system must not keep
  // hold of it as the pressed target.
  button->onClick.AddListener([button] { GameObject::Destroy(button->gameObject()); });
  Tap({540, 960});
  Frames(1);
  EXPECT_EQ(GameObject::Find("close"), nullptr);
  EXPECT_FALSE(EventSystem::Get().isPressing());
  Tap({540, 960});
  // The second tap finds no button and reaches the tool, which shows that the first press was
  // fully ended.
  EXPECT_EQ(calls_, (std::vector<std::string>{"close:click", "world:down", "world:up"}));
}

TEST_F(EventSystemTest, ACancelledOrLostPressNeverClicks) {
  Button* button = MakeButton("b", {0, 0}, {300, 120});
  input().InjectDown({540, 960});
  Frames(1);
  // A cancel ends the press without a click, although the finger never left the button.
  input().Inject({PointerPhase::Cancel, {}});
  Frames(1);
  EXPECT_FALSE(button->isPressed());
  EXPECT_FALSE(EventSystem::Get().isPressing());
  // A second Down without an Up in between (a lost release) ends the first press unclicked.
  input().InjectDown({540, 960});
  input().InjectDown({540, 960});
  input().InjectUp({540, 960});
  Frames(1);
  // One click in all: the cancelled press and the first of the two Downs gave none, and only the
  // second Down has an Up of its own. All three events arrive in the same frame and have to be
  // handled in order.
  EXPECT_EQ(calls_, (std::vector<std::string>{"b:click"}));
}

}  // namespace
