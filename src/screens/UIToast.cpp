/*
 * Runs the toast as a small state machine shared through one state object. The static calls find
 * the live toast and end in ShowCore, which picks the icon and sound, then either cross-fades the
 * text or slides the strip in. ShowCore also starts SlideOut, which counts the remaining seconds
 * down and sends the strip away. Hiding only zeroes those seconds, so SlideOut stays the one place
 * where a toast begins to leave.
 */
#include "screens/UIToast.h"

#include "audio/SoundManager.h"
#include "core/EventDispatcher.h"
#include "platform/log/Log.h"
#include "platform/scene/ClassState.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"

namespace lumora {

namespace {

// Kept outside the component so that the static calls and the tween callbacks can reach it without
// a toast at hand.
struct ToastState {
  engine::Ref<UIToast> instance;
  ToastType toastType = ToastType::Notification;
  UIAnimStatus status = UIAnimStatus::IsHide;
  // Seconds still left, counted down: ShowCore sets it, SlideOut subtracts each frame's time and
  // Hide sets it to 0.
  float elapsedTime = 0;
};

ToastState& S() { return engine::ClassState<ToastState>(); }

constexpr float kNoticeSeconds = 3;
constexpr float kLongSeconds = 5;

UIToast* Live() {
  UIToast* toast = S().instance.get();
  if (!toast) engine::Log::Warning("[UIToast]  instance NULL");
  return toast;
}

// Strips spaces, tabs and line breaks from both ends; a message of nothing else becomes empty.
std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const size_t last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx), so a two-byte letter such as
// é counts once against the length limit.
size_t Characters(const std::string& utf8) {
  size_t n = 0;
  for (const unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

// The rect is also the tween's target, which is how ShowCore finds a running slide and finishes
// it. Apply is needed after each step to put the new position into effect.
void MoveRect(engine::RectTransform* rect, engine::Vector2 to, float seconds, float delay,
              std::function<void()> onStart, std::function<void()> onComplete) {
  engine::Tweens::To<engine::Vector2>(
      rect, [rect] { return rect->anchoredPosition; },
      [rect](const engine::Vector2& v) {
        rect->anchoredPosition = v;
        rect->Apply();
      },
      to, seconds)
      .SetDelay(delay)
      .OnStart(std::move(onStart))
      .OnComplete(std::move(onComplete));
}

engine::Tween FadeGroup(engine::CanvasGroup* group, float alpha, float seconds) {
  return engine::Tweens::To(group, &group->alpha, alpha, seconds);
}

}  // namespace

// --- Shared state -------------------------------------------------------------------------

UIToast* UIToast::instance() { return S().instance.get(); }
ToastType UIToast::toastType() { return S().toastType; }
UIAnimStatus UIToast::Status() { return S().status; }
float UIToast::elapsedTime() { return S().elapsedTime; }

// --- Lifecycle ----------------------------------------------------------------------------

void UIToast::Awake() { S().instance = this; }

void UIToast::OnEnable() {
  EventDispatcher::Instance().RegisterListener(EventID::SaveFailed, EventCallback::Bind<&UIToast::SaveFailedHandler>(this));
}

void UIToast::OnDisable() {
  if (EventDispatcher* bus = EventDispatcher::TryGetInstance())
    bus->RemoveListener(EventID::SaveFailed, EventCallback::Bind<&UIToast::SaveFailedHandler>(this));
}

void UIToast::SaveFailedHandler(const std::any& text) {
  // The pointer form of any_cast gives null for a payload of another type instead of throwing; the
  // toast then shows with its icon and no text.
  const auto* why = std::any_cast<std::string>(&text);
  ShowCore(why ? *why : std::string(), ToastType::Error, kLongSeconds, {}, {});
}

void UIToast::OnDestroy() {
  // Another toast may have taken the shared place in its own Awake; that reference must survive
  // this one's end.
  if (S().instance.get() == this) S().instance.reset();
}

void UIToast::Start() {
  // Goes to Hide, not Close, so the button also ends a loading toast.
  if (engine::Button* close = closeButton.get()) close->onClick.AddListener([] { Hide(true); });
  if (engine::GameObject* block = deActive.get()) block->SetActive(false);
  if (engine::RectTransform* strip = contentTransform.get()) strip->gameObject()->SetActive(false);
  if (engine::RectTransform* root = mainTransform.get()) {
    root->anchoredPosition = {0, 0};
    root->Apply();
  }
}

// --- Static operations --------------------------------------------------------------------

void UIToast::ShowNotice(const std::string& mes) {
  if (UIToast* t = Live()) t->ShowCore(mes, ToastType::Notification, kNoticeSeconds, {}, {});
}
void UIToast::ShowError(const std::string& mes) {
  if (UIToast* t = Live()) t->ShowCore(mes, ToastType::Error, kLongSeconds, {}, {});
}
void UIToast::ShowUnlock(const std::string& mes, Picture sprite) {
  if (UIToast* t = Live()) t->ShowCore(mes, ToastType::Unlock, kLongSeconds, std::move(sprite), {});
}
void UIToast::ShowLoading(const std::string& mes, float timeAutoHide, Picture icon) {
  if (UIToast* t = Live()) t->ShowCore(mes, ToastType::Loading, timeAutoHide, std::move(icon), {});
}
void UIToast::Show(const std::string& mes, Picture icon, ToastType type, float timeAutoHide) {
  if (UIToast* t = Live()) t->ShowCore(mes, type, timeAutoHide, std::move(icon), {});
}
// Shows on this very toast, without going through the shared instance.
void UIToast::Show(const std::string& mes) { ShowCore(mes, ToastType::Notification, kNoticeSeconds, {}, {}); }

void UIToast::Close() {
  if (!Live()) return;
  if (S().toastType != ToastType::Loading) Hide(true);
}

void UIToast::Hide(bool /*active*/) {
  // SlideOut sees the 0 and does the rest, lifting the blocking layer included.
  if (Live()) S().elapsedTime = 0;
}

// These four give an empty picture when there is no toast, with no warning.
UIToast::Picture UIToast::IconNotification() { return S().instance ? S().instance->iconNotification : Picture(); }
UIToast::Picture UIToast::IconError() { return S().instance ? S().instance->iconError : Picture(); }
UIToast::Picture UIToast::IconUnlock() { return S().instance ? S().instance->iconUnlock : Picture(); }
UIToast::Picture UIToast::IconTip() { return S().instance ? S().instance->iconTip : Picture(); }

// --- Showing ------------------------------------------------------------------------------

std::string UIToast::SplitLines(const std::string& mes, int maxLengthToSplit) {
  // A message of exactly the maximum length is still left whole; a negative maximum counts as 0.
  if (mes.empty() || Characters(mes) <= static_cast<size_t>(std::max(0, maxLengthToSplit))) return mes;
  // The first kind of sentence ending the message has decides; the others stay as they are.
  static const std::pair<const char*, const char*> kRules[] = {
      {"...! ", "...!\n"}, {"... ", "...\n"}, {". ", ".\n"}, {"!? ", "!?\n"}, {"! ", "!\n"}};
  // Order matters: "... " also contains ". ", so the longer endings are tried first. A long
  // "Wait... Done. Bye" breaks only after "Wait...", since the first pattern found ends the
  // search.
  for (const auto& [pattern, replacement] : kRules) {
    if (mes.find(pattern) == std::string::npos) continue;
    std::string out;
    const std::string from = pattern;
    size_t at = 0;
    // Each pass copies the text up to the ending, adds the ending with a line break for its space,
    // and resumes behind it.
    for (size_t hit; (hit = mes.find(from, at)) != std::string::npos; at = hit + from.size())
      out += mes.substr(at, hit - at) + replacement;
    return out + mes.substr(at);
  }
  return mes;
}

// An empty message switches off both the label and the row layout, leaving the icon alone.
void UIToast::SetLabelShown(const std::string& mes) {
  if (engine::Text* label = message.get()) label->gameObject()->SetActive(!mes.empty());
  if (engine::HorizontalLayoutGroup* layout = horizontalLayoutGroup.get()) layout->SetEnabled(!mes.empty());
}

void UIToast::ShowCore(const std::string& given, ToastType type, float timeAutoHide, Picture icon,
                       std::string soundEffect) {
  ToastState& s = S();
  s.toastType = type;
  const std::string mes = SplitLines(given, maxLengthToSplit);
  s.elapsedTime = timeAutoHide;

  if (engine::UIImage* image = iconImage.get()) {
    if (icon) {
      image->sprite = icon;
    } else {
      // The sound by type is chosen only on this branch: a toast given its own icon plays just the
      // sound passed in. Loading sets no sound.
      const Picture* byType = nullptr;
      switch (type) {
        case ToastType::Loading: byType = &iconLoading; break;
        case ToastType::Notification: byType = &iconNotification; soundEffect = soundNotification; break;
        case ToastType::Error: byType = &iconError; soundEffect = soundError; break;
        case ToastType::Unlock: byType = &iconUnlock; soundEffect = soundUnlock; break;
      }
      if (byType && *byType) image->sprite = *byType;
    }
  }
  if (!soundEffect.empty()) SoundManager::Play(soundEffect);

  // The label stores trimmed text, so the comparison below needs the trimmed form too, or a
  // repeated "Saved! " would never match.
  const std::string text = Trimmed(mes);
  engine::Text* label = message.get();
  if (s.status == UIAnimStatus::IsShow && label && label->text == text) {
    engine::Log::Warning("Sample mes... return");
    return;  // the same toast stays; its time restarted above
  }
  // Ends the earlier SlideOut. Two of them would both subtract from the same seconds, and the
  // toast would leave in half its time.
  StopAllRoutines();

  engine::RectTransform* strip = contentTransform.get();
  engine::CanvasGroup* group = contents.get();
  const engine::Ref<UIToast> self(this);
  if (s.status == UIAnimStatus::IsAnimationShow || s.status == UIAnimStatus::IsShow) {
    // Replace: the text cross-fades, the strip stays where it is.
    if (group) {
      engine::Tweens::KillTarget(group, true);
      // The text is swapped at the end of the fade-out, when the group is invisible. The second
      // fade goes back to 1, or stays at 0 for an empty text.
      FadeGroup(group, 0, kFade).OnComplete([self, text] {
        UIToast* live = self.get();
        if (!live) return;
        if (engine::Text* l = live->message.get()) {
          l->SetText(text);
          l->gameObject()->SetActive(false);
        }
        if (engine::HorizontalLayoutGroup* layout = live->horizontalLayoutGroup.get()) layout->SetEnabled(false);
        if (engine::CanvasGroup* g = live->contents.get())
          FadeGroup(g, text.empty() ? 0.0f : 1.0f, kFade)
              .OnStart([self, text] {
                if (UIToast* t = self.get()) t->SetLabelShown(text);
              })
              .OnComplete([self, text] {
                if (UIToast* t = self.get()) t->SetLabelShown(text);
              });
      });
    } else if (label) {
      label->SetText(text);
    }
  } else if (strip) {
    // A strip still sliding out is finished first, so it cannot hide the new message.
    engine::Tweens::KillTarget(strip, true);
    // Must follow the kill: finishing a slide-out runs its completion, which sets IsHide and
    // switches the strip off. Both are overridden here.
    s.status = UIAnimStatus::IsAnimationShow;
    strip->gameObject()->SetActive(true);
    if (label) {
      label->SetText(text);
      label->gameObject()->SetActive(false);
    }
    if (engine::HorizontalLayoutGroup* layout = horizontalLayoutGroup.get()) layout->SetEnabled(false);
    // Without a start anchor the strip begins at its resting place.
    strip->anchoredPosition = contentStartPos ? contentStartPos->anchoredPosition : engine::Vector2{};
    strip->Apply();
    MoveRect(
        strip, {0, 0}, kSlide, kSlideDelay,
        [self, text] {
          UIToast* t = self.get();
          if (!t) return;
          // A cross-fade to an empty text leaves the group at 0, so its alpha is set afresh for
          // each slide-in.
          if (engine::CanvasGroup* g = t->contents.get()) g->alpha = text.empty() ? 0.0f : 1.0f;
          t->SetLabelShown(text);
        },
        [self, text] {
          UIToast* t = self.get();
          if (!t) return;
          t->SetLabelShown(text);
          // The fitters are rerun once the strip has arrived and the label has its final state.
          t->StartRoutine(t->Relayout());
          S().status = UIAnimStatus::IsShow;
        });
  }
  // The countdown starts along with the slide-in, so the 0.05 s delay and 0.125 s slide are part
  // of the display time.
  StartRoutine(SlideOut());
  // Set on every new message, so a notice that replaces a loading toast also lifts the blocking
  // layer.
  if (engine::GameObject* block = deActive.get()) block->SetActive(type == ToastType::Loading);
}

engine::Routine UIToast::SlideOut() {
  // Reads the shared seconds anew each frame, which lets a repeated message extend the wait and
  // Hide cut it short.
  while (S().elapsedTime > 0) {
    co_await engine::WaitFrame();
    S().elapsedTime -= engine::Engine::Get().clock().deltaTime();
  }
  // Lifted before the strip moves, so input is not held up by the slide-out.
  if (engine::GameObject* block = deActive.get()) block->SetActive(false);
  engine::RectTransform* strip = contentTransform.get();
  if (!strip || S().status == UIAnimStatus::IsHide) co_return;
  S().status = UIAnimStatus::IsAnimationHide;
  const engine::Ref<engine::RectTransform> stripRef(strip);
  // The tween runs on after this routine has ended, so its completion holds a Ref to the strip and
  // not the toast. IsHide is set even if the strip is gone.
  MoveRect(strip, contentStartPos ? contentStartPos->anchoredPosition : engine::Vector2{}, kSlide, 0, {}, [stripRef] {
    S().status = UIAnimStatus::IsHide;
    if (engine::RectTransform* r = stripRef.get()) r->gameObject()->SetActive(false);
  });
}

engine::Routine UIToast::Relayout() {
  // Each fitter is switched off for the rest of a frame and then on again to make it measure anew.
  // They go one after another in list order, so three fitters take three waits.
  for (const auto& ref : grids) {
    engine::ContentSizeFitter* fitter = ref.get();
    if (!fitter) continue;
    fitter->SetEnabled(false);
    co_await engine::WaitEndOfFrame();
    fitter->SetEnabled(true);
    fitter->SetLayoutVertical();
  }
  co_await engine::WaitEndOfFrame();
}

}  // namespace lumora
