// Toasts: the line-break rules, the slide in and out on game time, the cross-fade of a second
// message, the same message restarting its time, icons and sounds by type, and loading toasts
// that Close() leaves alone.
#include "screens/UIToast.h"

#include <gtest/gtest.h>

#include "audio/SoundManager.h"
#include "core/EventDispatcher.h"
#include "platform/render/Sprite.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"
#include "support/EngineFixture.h"

using namespace lumora;
using engine::RectTransform;

namespace {

// Checks the line splitter as a plain function, then plays toasts on simulated time against a
// strip built by hand. The static calls on UIToast act on the component made in SetUp; the tests
// see the result through toast_, strip_ and Status(). Time moves only by Seconds and Frames, so
// the reading points are chosen around the length of the slides, fades and stays, and changing one
// of those lengths can break several tests.
TEST(UIToastLines, TheFirstKindOfSentenceEndingDecides) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      // "... " comes before "! " in the rules: only the ellipses break.
      {"Wait for it... almost there! Keep going... nearly!", "Wait for it...\nalmost there! Keep going...\nnearly!"},
      {"Great job...! You unlocked a brand new look today", "Great job...!\nYou unlocked a brand new look today"},
      {"The level is ready. Tap the button to start now.", "The level is ready.\nTap the button to start now."},
      {"Really!? You found every single hidden sparkle", "Really!?\nYou found every single hidden sparkle"},
      {"Wow! You found every single hidden sparkle here", "Wow!\nYou found every single hidden sparkle here"},
      {"No sentence ending in this rather long message", "No sentence ending in this rather long message"},
      {"Short. Stays as it is.", "Short. Stays as it is."},
  };
  // The limit is 36 characters. "Short. Stays as it is." has 22, so its full stop does not break
  // the line, while the longer cases break at their first matching kind of ending or stay whole if
  // they have none.
  for (const auto& c : cases) EXPECT_EQ(UIToast::SplitLines(c.in, 36), c.out) << c.in;
  const std::string at36 = "Hello. " + std::string(29, 'x');  // 36 characters: kept
  const std::string at37 = at36 + "x";
  ASSERT_EQ(at36.size(), 36u);
  EXPECT_EQ(UIToast::SplitLines(at36, 36), at36);
  // One character over the limit is enough. The newline takes the place of the space after the
  // full stop, so the 30 letters follow it directly.
  EXPECT_EQ(UIToast::SplitLines(at37, 36), "Hello.\n" + std::string(30, 'x'));
  // Characters, not bytes: 20 letters of Cyrillic are 40 bytes and not split.
  const std::string russian = "Привет. Как дела сегодня";
  // The text has 24 characters in 44 bytes; a byte count would exceed 36 and break after the first
  // full stop.
  EXPECT_EQ(UIToast::SplitLines(russian, 36), russian);
}

class UIToastTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    engine::GameObject* sound = engine::GameObject::Create("SoundManager");
    // Inactive until soundIntro is assigned, so the manager starts with the value set here.
    sound->SetActive(false);
    sound->AddComponent<SoundManager>()->soundIntro = "";
    sound->SetActive(true);

    RectTransform* ui = RectTransform::Create("UI");
    ui->gameObject()->AddComponent<engine::Canvas>();
    RectTransform* root = RectTransform::Create("Toast", ui);
    // Only the toast's root is held back while it is wired; the canvas above it is already active.
    root->gameObject()->SetActive(false);
    toast_ = root->gameObject()->AddComponent<UIToast>();
    toast_->mainTransform = root;
    RectTransform* start = RectTransform::Create("StartPos", root);
    // The hidden position. The strip travels between {0, 300} and its resting place {0, 0}, and
    // the tests compare both exactly.
    start->anchoredPosition = {0, 300};
    toast_->contentStartPos = start;
    strip_ = RectTransform::Create("Content", root);
    toast_->contentTransform = strip_;
    toast_->contents = strip_->gameObject()->AddComponent<engine::CanvasGroup>();
    toast_->horizontalLayoutGroup = strip_->gameObject()->AddComponent<engine::HorizontalLayoutGroup>();
    toast_->message = RectTransform::Create("Message", strip_)->gameObject()->AddComponent<engine::Text>();
    toast_->iconImage = RectTransform::Create("Icon", strip_)->gameObject()->AddComponent<engine::UIImage>();
    toast_->closeButton = RectTransform::Create("Close", strip_)->gameObject()->AddComponent<engine::Button>();
    toast_->deActive = RectTransform::Create("Blocker", root)->gameObject();
    // Two separate sprite objects, so comparing pointers is enough to tell which icon the toast
    // chose.
    notice_ = std::make_shared<engine::Sprite>();
    error_ = std::make_shared<engine::Sprite>();
    toast_->iconNotification = notice_;
    toast_->iconError = error_;
    toast_->soundNotification = "toast_notification";
    toast_->soundError = "toast_error";
    root->gameObject()->SetActive(true);
    Frames(1);
  }
  // The text on screen, which during a cross-fade is still the old message and not the one last
  // asked for.
  std::string Text() const { return toast_->message->text; }
  bool StripShown() const { return strip_->gameObject()->activeSelf(); }

  UIToast* toast_ = nullptr;
  RectTransform* strip_ = nullptr;
  std::shared_ptr<engine::Sprite> notice_, error_;
};

// Reads the strip at 0.25 s, 2.75 s and 3.25 s: after the slide in, within the stay, and past
// 3.125 s, when the slide out has ended.
TEST_F(UIToastTest, ANoticeSlidesInStaysThreeSecondsAndSlidesOut) {
  EXPECT_FALSE(StripShown());
  UIToast::ShowNotice("Saved!");
  // No frame has run yet: the call itself sets the status, places the strip at its start and picks
  // the icon.
  EXPECT_EQ(UIToast::Status(), UIAnimStatus::IsAnimationShow);
  EXPECT_EQ(strip_->anchoredPosition, (engine::Vector2{0, 300}));
  EXPECT_EQ(toast_->iconImage->sprite, notice_);
  Seconds(0.25);
  EXPECT_EQ(UIToast::Status(), UIAnimStatus::IsShow);
  EXPECT_EQ(strip_->anchoredPosition, (engine::Vector2{0, 0}));
  EXPECT_EQ(Text(), "Saved!");
  EXPECT_TRUE(toast_->message->gameObject()->activeSelf());
  Seconds(2.5);
  EXPECT_TRUE(StripShown());
  Seconds(0.5);  // 3 s in, then 0.125 s out
  EXPECT_EQ(UIToast::Status(), UIAnimStatus::IsHide);
  EXPECT_FALSE(StripShown());
  EXPECT_EQ(strip_->anchoredPosition, (engine::Vector2{0, 300}));
}

// The error arrives at 1.0 s, so its five seconds end at 6.0 s. The status is read at 5.8 s, well
// past the notice's own end at 3 s, and again at 6.3 s.
TEST_F(UIToastTest, AnErrorOverANoticeCrossFadesAndStaysFiveSecondsFromThen) {
  UIToast::ShowNotice("Saved!");
  Seconds(1.0);
  UIToast::ShowError("Could not save");
  // The icon changes within the call, whereas the text waits for the fade out: it is still the old
  // one 0.1 s later and the new one at 0.3 s.
  EXPECT_EQ(toast_->iconImage->sprite, error_);
  Seconds(0.1);
  EXPECT_EQ(Text(), "Saved!");  // fading out
  EXPECT_LT(toast_->contents->alpha, 1.0f);
  Seconds(0.2);
  EXPECT_EQ(Text(), "Could not save");
  Seconds(0.1);
  EXPECT_FLOAT_EQ(toast_->contents->alpha, 1.0f);
  EXPECT_EQ(strip_->anchoredPosition, (engine::Vector2{0, 0}));  // no second slide
  Seconds(4.4);
  EXPECT_EQ(UIToast::Status(), UIAnimStatus::IsShow);
  Seconds(0.5);
  EXPECT_EQ(UIToast::Status(), UIAnimStatus::IsHide);
}

// The repeat at 2.0 s moves the end from 3 s to 5 s: at 4.5 s the toast is still up, at 5.5 s it
// is gone.
TEST_F(UIToastTest, TheSameMessageAgainRestartsItsTimeWithOneWarning) {
  UIToast::ShowNotice("Saved!");
  Seconds(2.0);
  UIToast::ShowNotice("Saved!");
  EXPECT_EQ(log_.Count(engine::LogLevel::Warning, "Sample mes... return"), 1u);
  Seconds(2.5);
  EXPECT_EQ(UIToast::Status(), UIAnimStatus::IsShow);
  Seconds(1.0);
  EXPECT_EQ(UIToast::Status(), UIAnimStatus::IsHide);
}

TEST_F(UIToastTest, CloseLeavesALoadingToastButTheCloseButtonHidesIt) {
  // Sixty seconds is far longer than the 1.5 s this test plays, so running out of time cannot be
  // what hides the toast.
  UIToast::ShowLoading("Loading...", 60);
  Seconds(0.5);
  EXPECT_TRUE(toast_->deActive->activeSelf());
  UIToast::Close();
  Seconds(0.5);
  EXPECT_EQ(UIToast::Status(), UIAnimStatus::IsShow);
  toast_->closeButton->onClick.Invoke();
  Seconds(0.5);
  EXPECT_EQ(UIToast::Status(), UIAnimStatus::IsHide);
  EXPECT_FALSE(toast_->deActive->activeSelf());
}

TEST_F(UIToastTest, AMessageWhileTheStripSlidesOutSlidesItBackIn) {
  UIToast::ShowNotice("One");
  Seconds(3.07);  // the strip is on its way out
  // The slide out lasts from 3 s to 3.125 s, and 3.07 s falls inside it. The assertion stops the
  // test if changed timings miss that window, since the rest would then prove nothing about
  // interrupting a slide.
  ASSERT_EQ(UIToast::Status(), UIAnimStatus::IsAnimationHide);
  UIToast::ShowNotice("Two");
  Seconds(0.3);
  EXPECT_EQ(UIToast::Status(), UIAnimStatus::IsShow);
  EXPECT_TRUE(StripShown());
  EXPECT_EQ(Text(), "Two");
}

TEST_F(UIToastTest, AFailedSaveIsToldAsAnError) {
  // Goes through the event instead of ShowError, so it covers the toast's own listener. The
  // explicit std::string fixes the payload's type; a bare literal would travel as a character
  // pointer.
  EventDispatcher::Instance().PostEvent(EventID::SaveFailed, std::string("Your progress could not be saved."));
  Seconds(0.3);
  EXPECT_EQ(Text(), "Your progress could not be saved.");
  EXPECT_EQ(UIToast::toastType(), ToastType::Error);
}

TEST_F(UIToastTest, WithoutAToastEveryOperationWarnsAndDoesNothing) {
  engine::GameObject::Destroy(toast_->gameObject());
  // Lets the destruction finish before the static calls look for the toast.
  Frames(1);
  UIToast::ShowNotice("x");
  UIToast::Close();
  // Counted before IconError is read, so the two warnings belong to ShowNotice and Close.
  EXPECT_EQ(log_.Count(engine::LogLevel::Warning, "[UIToast]  instance NULL"), 2u);
  EXPECT_EQ(UIToast::IconError(), nullptr);
}

}  // namespace
