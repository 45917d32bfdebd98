// Panels: how long and with which curve they enter and leave, where slides start, what a
// request made during an animation does, the cascade to child panels, the registries, and the
// one-call helpers. Time moves only through the engine's clock.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/prefab/ComponentRegistry.h"
#include "platform/prefab/EngineComponents.h"
#include "platform/prefab/Prefab.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "support/EngineFixture.h"
#include "ui/UIAnimation.h"
#include "ui/UIComponents.h"
#include "ui/UIManager.h"

using namespace lumora;
using engine::GameObject;
using engine::RectTransform;

namespace {

using testing_support::kFrame;

// Every test gets a UI root carrying a canvas, its scaler and the screen manager, and hangs its
// panels below it. The usual order is to create and configure a panel, step one frame so that its
// start runs and hides it, call Show or Hide, then step frames until its status or a callback
// reports the end. Because time is the engine's clock, the durations come out in whole frames and
// can be compared with narrow tolerances.
class UIAnimationTest : public testing_support::EngineTest {
 protected:
  UIAnimationTest() {
    root_ = RectTransform::Create("UI");
    root_->gameObject()->AddComponent<engine::Canvas>();
    root_->gameObject()->AddComponent<engine::CanvasScaler>();  // 540 x 960 screen: a 1080 x 1920 canvas
    manager_ = root_->gameObject()->AddComponent<UIManager>();
  }

  // A panel filling its parent, as the screens are laid out.
  UIAnimation* Panel(const std::string& name, RectTransform* parent = nullptr) {
    RectTransform* rect = RectTransform::Create(name, parent ? parent : root_);
    rect->Stretch();
    return rect->gameObject()->AddComponent<UIAnimation>();
  }

  // Steps until `done` holds (at most `limit` seconds); the seconds it took.
  double Until(const std::function<bool()>& done, double limit = 5) {
    // Time counts from this call, so a test that has already stepped frames adds them to the
    // result itself.
    const double start = clock().time();
    while (!done() && clock().time() - start < limit) Frames(1);
    // A timeout is not a failure here: it simply returns about `limit`. Callers therefore check
    // the status or the duration afterwards.
    return clock().time() - start;
  }

  // Plain pointers into the scene; the fixture does not delete them. Both refer to the same
  // object, so destroying that object leaves neither usable.
  RectTransform* root_ = nullptr;
  UIManager* manager_ = nullptr;
};

// Fast at first, then slowing: at 0.4 of the time it gives 1 - 0.6^3 = 0.784.
float OutCubic(float t) { return 1 - std::pow(1 - t, 3.0f); }
// Slow at first, then speeding up: at 0.4 of the time it gives 0.4^3 = 0.064, so a mix-up with the
// entry curve is far outside the tolerances used below.
float InCubic(float t) { return t * t * t; }

}  // namespace

TEST_F(UIAnimationTest, DefaultPanelFadesInWithOutCubicAndOutWithInCubicThenDeactivates) {
  UIAnimation* panel = Panel("Home");
  Frames(1);  // Start: hidden at start
  ASSERT_FALSE(panel->gameObject()->activeSelf());

  std::vector<UIAnimStatus> seen;
  // Attached after the start frame, so the record begins with the Show below and not with the
  // initial hiding.
  panel->OnStatusChanged = [&](UIAnimStatus s) { seen.push_back(s); };
  panel->Show();
  EXPECT_TRUE(panel->gameObject()->activeSelf());
  engine::CanvasGroup* group = panel->gameObject()->GetComponent<engine::CanvasGroup>();
  ASSERT_NE(group, nullptr) << "a fade adds the fade group the panel lacks";
  // Checked before any frame runs: Show itself must make the panel transparent, or it would flash
  // at full opacity.
  EXPECT_FLOAT_EQ(group->alpha, 0);

  Frames(1);  // the panel is placed at its rest position; the fade begins stepping next frame
  Frames(6);  // 0.1 s of the 0.25 s fade
  // 0.1 of 0.25 s is 0.4 of the way, so about 0.784 is expected. One frame is about 0.067 of this
  // fade, hence the tolerance.
  EXPECT_NEAR(group->alpha, OutCubic(0.4f), 0.03f);
  const double entry = 7 * kFrame + Until([&] { return panel->status == UIAnimStatus::IsShow; });
  // The extra frame is the one that places the panel. The seven frames stepped above are part of
  // the entry and were added to what Until measured.
  EXPECT_NEAR(entry, 0.25 + kFrame, 1.5 * kFrame);
  EXPECT_FLOAT_EQ(group->alpha, 1);

  panel->Hide();
  Frames(6);  // 0.1 s of the 0.175 s fade
  // The exit has no placing frame. 0.1 / 0.175 is 0.571, whose cube is 0.187, so the alpha should
  // be near 0.813.
  EXPECT_NEAR(group->alpha, 1 - InCubic(0.1f / 0.175f), 0.03f);
  const double exit = 6 * kFrame + Until([&] { return panel->status == UIAnimStatus::IsHide; });
  // 0.175 s is 10.5 frames, so the exit cannot end exactly on time; the tolerance absorbs the
  // rounding to a whole frame.
  EXPECT_NEAR(exit, 0.175, 1.5 * kFrame);
  EXPECT_FALSE(panel->gameObject()->activeSelf()) << "hideAtEnd deactivates it";
  // Comparing the whole list also catches a status that is reported twice or out of order.
  EXPECT_EQ(seen, (std::vector<UIAnimStatus>{UIAnimStatus::IsAnimationShow, UIAnimStatus::IsShow,
                                             UIAnimStatus::IsAnimationHide, UIAnimStatus::IsHide}));
}

TEST_F(UIAnimationTest, SlideFromTheLeftEdgeStartsOffScreenByHalfTheCanvasAndHalfThePanel) {
  struct Case {
    bool playback;
    float startX;
  };
  // Left edge: -(1080 / 2 + 400 x 0.5) = -740; played back it starts from endPos (right edge).
  for (const Case c : {Case{false, -740}, Case{true, 740}}) {
    UIAnimation* panel = Panel(c.playback ? "Back" : "Forth");
    RectTransform* rect = panel->rectTransform();
    // Undoes the stretching done by Panel. With both anchors at the parent's middle, sizeDelta is
    // the panel's real size and anchoredPosition is measured from the centre.
    rect->anchorMin = rect->anchorMax = {0.5f, 0.5f};
    rect->sizeDelta = {400, 300};
    panel->animationIn = UIAnimation::Type::SlideIn;
    panel->startPos = UIAnimation::MovePosition::LeftScreenEdge;
    panel->endPos = UIAnimation::MovePosition::RightScreenEdge;
    Frames(1);
    panel->Show(c.playback);
    // Read straight after Show, with no frame between, so the panel must already stand at its
    // starting edge.
    EXPECT_FLOAT_EQ(rect->anchoredPosition.x, c.startX) << "playback " << c.playback;
    EXPECT_FLOAT_EQ(rect->anchoredPosition.y, 0);
    // The second case needs this wait too: both panels keep the default navigation kind, and a
    // Show is dropped while another panel of that kind is entering.
    Until([&] { return panel->status == UIAnimStatus::IsShow; });
    EXPECT_FLOAT_EQ(rect->anchoredPosition.x, 0);
    EXPECT_FLOAT_EQ(rect->anchoredPosition.y, 0);
  }
}

TEST_F(UIAnimationTest, ScreenEdgesAndParentPlaces) {
  UIAnimation* panel = Panel("Strip");
  RectTransform* rect = panel->rectTransform();
  rect->anchorMin = rect->anchorMax = {0.5f, 0.5f};
  rect->sizeDelta = {600, 200};
  // An off-centre pivot shows that the offset is size times pivot and not simply half the size:
  // vertically 200 x 1 = 200, horizontally 600 x 0.5 = 300.
  rect->pivot = {0.5f, 1};
  // GetPosition needs the canvas size, and no frame is stepped in this test to lay it out.
  engine::Canvas::ForceUpdateCanvases();
  using P = UIAnimation::MovePosition;
  struct Case {
    P where;
    engine::Vector2 expected;
  };
  // The canvas is 1080 x 1920, so its halves are 540 and 960. The top and bottom places use the
  // same 200 offset with opposite signs, although the pivot is at the panel's top.
  for (const Case& c : {Case{P::TopScreenEdge, {0, 960 + 200}}, Case{P::BottomScreenEdge, {0, -(960 + 200)}},
                        Case{P::RightScreenEdge, {540 + 300, 0}}, Case{P::LeftScreenEdge, {-(540 + 300), 0}},
                        Case{P::LocalPosition, {0, 0}},
                        // the parent's own anchored position: a root canvas sits at the screen's middle
                        Case{P::ParentPosition, root_->anchoredPosition}}) {
    const engine::Vector2 at = panel->GetPosition(c.where);
    EXPECT_FLOAT_EQ(at.x, c.expected.x) << ToString(c.where);
    EXPECT_FLOAT_EQ(at.y, c.expected.y) << ToString(c.where);
  }
}

TEST_F(UIAnimationTest, AShowIsDroppedWhileAnotherPanelOfItsKindIsEntering) {
  UIAnimation* rate = Panel("Rate");
  UIAnimation* internet = Panel("Internet");
  UIAnimation* home = Panel("Home");
  rate->navigation = internet->navigation = UIAnimation::NavigationType::Popup;
  home->navigation = UIAnimation::NavigationType::Screen;
  Frames(1);
  int completions = 0;
  rate->Show(nullptr, [&] { ++completions; }, false);
  // Adding 10 instead of 1 tells the callbacks apart: a total of 11 would mean that the dropped
  // request's callback ran as well.
  rate->Show(nullptr, [&] { completions += 10; }, false);  // sees its own entry: dropped
  internet->Show();                                          // another popup entering: dropped
  home->Show();                                              // a screen is not held up by popups
  Until([&] { return rate->status == UIAnimStatus::IsShow; });
  // Half a second more, longer than a default fade, so a request that was queued instead of
  // dropped would show up in the checks below.
  Frames(30);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(internet->status, UIAnimStatus::IsHide);
  EXPECT_FALSE(internet->gameObject()->activeSelf());
  EXPECT_EQ(home->status, UIAnimStatus::IsShow);
  ASSERT_EQ(UIManager::listPopup().size(), 1u) << "recorded once, and only when it played";
  EXPECT_EQ(UIManager::CurPopup(), rate);
  EXPECT_EQ(UIManager::CurScreen(), home);

  // The first popup is still shown here. What blocks a request is a panel in the middle of its
  // entry, not one that is already open.
  internet->Show();  // once nothing is entering, it shows
  Until([&] { return internet->status == UIAnimStatus::IsShow; });
  EXPECT_EQ(UIManager::listPopup().size(), 2u);
  EXPECT_EQ(UIManager::CurPopup(), internet);
}

TEST_F(UIAnimationTest, HideDuringTheEntryWaitsForTheEntryAndItsChildren) {
  UIAnimation* panel = Panel("Settings");
  UIAnimation* child = Panel("Content", panel->rectTransform());
  child->timeAnimationIn = 0.5f;
  Frames(1);
  panel->Show();
  // Still well inside the panel's own 0.25 s fade, so the Hide below arrives during the entry.
  Frames(3);
  bool hidden = false;
  panel->Hide([&] { hidden = true; });
  // Waits for the entry status to end, whatever follows it, so that the next line can check that
  // the exit took over without a frame spent in IsShow.
  const double shown = Until([&] { return panel->status != UIAnimStatus::IsAnimationShow; });
  EXPECT_EQ(panel->status, UIAnimStatus::IsAnimationHide) << "the hide starts right after the entry";
  // The three frames before the Hide belong to the entry. The sum, 0.75 s, holds only if the child
  // starts after the panel's own fade.
  EXPECT_GT(shown + 3 * kFrame, 0.25 + 0.5) << "the entry includes the child's 0.5 s";
  EXPECT_EQ(child->status, UIAnimStatus::IsShow);
  Until([&] { return hidden; });
  EXPECT_EQ(panel->status, UIAnimStatus::IsHide);
  EXPECT_EQ(child->status, UIAnimStatus::IsHide) << "the child left with its parent";
}

TEST_F(UIAnimationTest, CascadePlaysThreeChildrenInOrderAndSkipsTheOneMarkedToStayOut) {
  UIAnimation* panel = Panel("List");
  std::vector<UIAnimation*> kids;
  for (int i = 0; i < 4; ++i) kids.push_back(Panel("Child" + std::to_string(i), panel->rectTransform()));
  kids[1]->dontPlayWithParent = true;
  kids[3]->timeAnimationIn = 0.6f;  // the last child is the one that ends the cascade
  Frames(1);
  double parentShown = -1, lastShown = -1;
  const double start = clock().time();
  panel->Show(nullptr, [&] { parentShown = clock().time() - start; }, false);
  // Adding the listener after Show is early enough, because the child's entry comes after the
  // parent's own fade.
  kids[3]->OnShowCompleted().AddListener([&] { lastShown = clock().time() - start; });
  Until([&] { return panel->status == UIAnimStatus::IsShow; });
  EXPECT_EQ(kids[0]->status, UIAnimStatus::IsShow);
  EXPECT_EQ(kids[2]->status, UIAnimStatus::IsShow);
  EXPECT_EQ(kids[3]->status, UIAnimStatus::IsShow);
  EXPECT_EQ(kids[1]->status, UIAnimStatus::IsHide);
  EXPECT_FALSE(kids[1]->gameObject()->activeSelf());
  // Both callbacks read the clock in the same frame, so the times match exactly; a parent
  // finishing one frame late would fail.
  EXPECT_DOUBLE_EQ(parentShown, lastShown);
  // A lower bound of 0.85 s: the parent's fade, then the last child's 0.6 s.
  EXPECT_GT(parentShown, 0.25 + 0.6);
}

TEST_F(UIAnimationTest, TheOnHideCallbackRunsAfterTheNextExitOnly) {
  UIAnimation* panel = Panel("Popup");
  Frames(1);
  int hides = 0;
  // One full entry and exit. Waiting at both ends keeps the Hide from landing in the entry and the
  // next Show from landing in the exit.
  auto cycle = [&](bool withOnHide) {
    if (withOnHide)
      panel->Show(nullptr, nullptr, [&] { ++hides; }, false);
    else
      panel->Show();
    Until([&] { return panel->status == UIAnimStatus::IsShow; });
    panel->Hide();
    Until([&] { return panel->status == UIAnimStatus::IsHide; });
  };
  cycle(true);
  EXPECT_EQ(hides, 1);
  cycle(false);
  // Still 1: the callback belonged to the first show and was used up by the exit that followed it.
  EXPECT_EQ(hides, 1);
}

TEST_F(UIAnimationTest, APanelThatStartsInactiveIsNotHiddenByItsOwnStartWhenShown) {
  UIAnimation* panel = Panel("Internet");
  panel->gameObject()->SetActive(false);  // never started: its Start comes after the show
  Frames(1);
  panel->Show();
  // If the late start hid the panel again, this would run to its 5 s limit and the checks below
  // would fail.
  Until([&] { return panel->status == UIAnimStatus::IsShow; });
  EXPECT_TRUE(panel->gameObject()->activeSelf());
  EXPECT_EQ(panel->status, UIAnimStatus::IsShow);
}

TEST_F(UIAnimationTest, WithoutAScreenManagerNothingRunsAndItSaysSo) {
  // The manager sits on the UI root, so the whole root goes with it. That is why the panel below
  // is made without a parent.
  GameObject::Destroy(manager_->gameObject());
  Frames(1);
  RectTransform* rect = RectTransform::Create("Lonely");
  auto* panel = rect->gameObject()->AddComponent<UIAnimation>();
  Frames(1);
  panel->Show();
  Frames(30);
  EXPECT_EQ(panel->status, UIAnimStatus::IsHide);
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Warning, "no active UIManager"));
}

TEST_F(UIAnimationTest, DoNumberLastsTheCountTimesTheScaleClampedAndShowsTheFormat) {
  auto* text = RectTransform::Create("Coins", root_)->gameObject()->AddComponent<engine::Text>();
  struct Case {
    int end;
    double seconds;
  };
  // 100 counts take 1 s, a scale of 0.01 s per count. 10 counts would take 0.1 s and are raised to
  // 0.25; 1000 would take 10 s and are cut to 1.5.
  for (const Case c : {Case{100, 1.0}, Case{10, 0.25}, Case{1000, 1.5}}) {
    bool done = false;
    UIAnimation::DoNumber(text, 0, c.end, "{0} coins", [&] { done = true; });
    // The starting number appears at once and without the format, also replacing the previous
    // case's final text.
    EXPECT_EQ(text->text, "0");
    const double took = Until([&] { return done; });
    EXPECT_NEAR(took, c.seconds + kFrame, 1.5 * kFrame) << c.end;
    EXPECT_EQ(text->text, std::to_string(c.end) + " coins");
  }
  // The part after the colon is accepted but changes nothing for 7, and a placeholder other than 0
  // stays as written.
  EXPECT_EQ(UIAnimation::FormatNumber("x{0:N0}y{1}", 7), "x7y{1}");
}

TEST_F(UIAnimationTest, APanelFileWithADurationOutOfRangeIsRefusedNamingTheField) {
  engine::ComponentRegistry& registry = engine::ComponentRegistry::Get();
  // Both sets of component types are registered before parsing, since the files name types from
  // each.
  engine::RegisterEngineComponents(registry);
  RegisterGameUIComponents(registry);
  std::string error;
  const auto good = engine::Prefab::Parse(
      R"({"name": "P", "components": [{"type": "RectTransform"}, {"type": "UIAnimation",
         "fields": {"navigation": "Popup", "animationIn": "SlideIn", "startPos": "BottomScreenEdge", "timeAnimationIn": 0.35}}]})",
      "good.json", &error);
  // An ASSERT, because the prefab is dereferenced on the next line.
  ASSERT_TRUE(good) << error;
  UIAnimation* panel = good->Instantiate(root_->transform())->GetComponent<UIAnimation>();
  EXPECT_EQ(panel->startPos, UIAnimation::MovePosition::BottomScreenEdge);
  EXPECT_FLOAT_EQ(panel->timeAnimationIn, 0.35f);

  // 12 lies above the limit of 10, and the refusal comes from Parse itself, before any object is
  // made.
  EXPECT_FALSE(engine::Prefab::Parse(
      R"({"name": "P", "components": [{"type": "UIAnimation", "fields": {"timeDelayOut": 12}}]})", "bad.json", &error));
  EXPECT_NE(error.find("timeDelayOut"), std::string::npos) << error;
  EXPECT_NE(error.find("0 to 10 seconds"), std::string::npos) << error;
}
