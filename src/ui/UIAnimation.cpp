/*
 * Plays a panel's show and hide animations and keeps its status in step with them. Show and Hide
 * start routines that wait out a running animation, set the animating status and call Play, which
 * registers the panel with UIManager and picks a slide or a fade. A finished show animation leads
 * to FinishShow, which cascades to child panels before the status becomes IsShow; a finished hide
 * leads to FinishHide, which sets IsHide and runs the callbacks. Completion callbacks re-check a
 * Ref, since the panel can be destroyed while they wait. The one-call tweens at the end leave the
 * status alone.
 */
#include "ui/UIAnimation.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <vector>

#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/tween/Tween.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"
#include "ui/UIManager.h"

namespace lumora {

using engine::Ease;
using engine::Ref;
using engine::TimeMode;
using engine::Tween;
using engine::Tweens;
using engine::Vector2;

const char* ToString(UIAnimStatus status) {
  switch (status) {
    case UIAnimStatus::IsHide:
      return "IsHide";
    case UIAnimStatus::IsAnimationShow:
      return "IsAnimationShow";
    case UIAnimStatus::IsAnimationHide:
      return "IsAnimationHide";
    case UIAnimStatus::IsShow:
      return "IsShow";
  }
  // Reached only by a number outside the enumeration, which then reads as hidden.
  return "IsHide";
}

namespace {

// Runs a callback a component handed over; a throwing one is logged and the animation goes on.
void Run(const UIAnimation::Action& action, const char* what, const std::string& panel) {
  // An empty action is normal here: callers pass nullptr for steps nobody listens to.
  if (!action) return;
  try {
    action();
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("[UIAnimaion] ") + what + " of " + panel + " failed: " + e.what());
  }
}

// Compares the objects behind the refs, so an entry whose object is gone cannot match a live
// panel.
bool Registered(const std::vector<Ref<UIAnimation>>& list, const UIAnimation* panel) {
  return std::any_of(list.begin(), list.end(), [panel](const Ref<UIAnimation>& r) { return r.get() == panel; });
}

}  // namespace

// --- Status ---

void UIAnimation::SetStatus(UIAnimStatus value) {
  // Repeated values stop here, so listeners hear only real changes. The new value is stored before
  // they are told, so one that reads `status` already sees it.
  if (status == value) return;
  status = value;
  if (OnStatusChanged) OnStatusChanged(value);
}

// Looks the rectangle up again while none is cached, so it also works before Awake has run. The
// result can be null, which Play treats as a failure.
engine::RectTransform* UIAnimation::rectTransform() {
  if (!rect_) rect_ = gameObject()->GetComponent<engine::RectTransform>();
  return rect_.get();
}

// With `add` false the result may be null: SlideIn adjusts a group only where one exists, while
// the fades pass true because they cannot work without one.
engine::CanvasGroup* UIAnimation::canvasGroup(bool add) {
  if (!group_) group_ = gameObject()->GetComponent<engine::CanvasGroup>();
  if (!group_ && add) group_ = gameObject()->AddComponent<engine::CanvasGroup>();
  return group_.get();
}

// --- Lifecycle ---

void UIAnimation::Awake() { rect_ = gameObject()->GetComponent<engine::RectTransform>(); }

void UIAnimation::Start() {
  try {
    // A panel that began inactive starts only once something shows it; hiding it then would
    // cut off the animation that woke it, so only a panel nothing has played yet hides.
    if (status == UIAnimStatus::IsHide) gameObject()->SetActive(!hideAtStart);
    // Follows the hiding above on purpose: with both flags set, the object is switched off first
    // and the slide or fade switches it on again when it begins.
    if (animationAtStart) Show(nullptr, nullptr, false);
  } catch (const std::exception& e) {
    engine::Log::Error("[UIAnimation] " + name() + std::string(37, '!') + e.what());
  }
}

// --- Show and hide ---

void UIAnimation::Show(Action onStart, Action onCompleted, bool playback) {
  Show(std::move(onStart), std::move(onCompleted), nullptr, playback);
}

void UIAnimation::Show(Action onStart, Action onCompleted, Action onHide, bool playback) {
  // Kept in a member because it belongs to the hide that follows, not to this show. Each Show
  // replaces it, so one called without onHide clears an earlier action.
  onHideCompleted = std::move(onHide);
  UIManager::StartRoutineOnManager(ShowRoutine(playback, std::move(onStart), std::move(onCompleted)),
                                   "[UIAnimaion] show " + name());
}

void UIAnimation::Hide(Action onCompleted) {
  UIManager::StartRoutineOnManager(HideRoutine(std::move(onCompleted)), "[UIAnimaion] hide " + name());
}

engine::Routine UIAnimation::ShowRoutine(bool playback, Action onStart, Action onCompleted) {
  // The routine can outlive the panel, so after each wait the panel is reached through this Ref
  // and not through `this`.
  const Ref<UIAnimation> self(this);
  // Gives up instead of waiting when a panel of the same navigation kind is being shown: a second
  // popup requested meanwhile is dropped and its callbacks do not run. The panel itself counts
  // too, so a repeated Show during its own show also ends here.
  for (auto* list : {&UIManager::listScreen(), &UIManager::listPopup()})
    for (const Ref<UIAnimation>& other : *list)
      if (other && other->navigation == navigation && other->status == UIAnimStatus::IsAnimationShow) co_return;
  while (self && self->IsAnimation()) co_await engine::WaitFrame();
  UIAnimation* live = self.get();
  // Looked at again after the wait, as another request may have shown the panel by now; in that
  // case neither callback runs.
  if (!live || live->status == UIAnimStatus::IsShow) co_return;
  // Set before Play, so that Show calls from here on find a show in progress. Play's failure path
  // puts it back to IsHide.
  live->SetStatus(UIAnimStatus::IsAnimationShow);
  live->Play(live->animationIn, playback, std::move(onStart), std::move(onCompleted), nullptr);
}

// A hide requested during a show waits for it to end and then plays in full. On a panel that is
// already hidden it ends without calling onCompleted.
engine::Routine UIAnimation::HideRoutine(Action onCompleted) {
  const Ref<UIAnimation> self(this);
  while (self && self->IsAnimation()) co_await engine::WaitFrame();
  UIAnimation* live = self.get();
  if (!live || live->status == UIAnimStatus::IsHide) co_return;
  live->SetStatus(UIAnimStatus::IsAnimationHide);
  live->Play(live->animationOut, false, nullptr, nullptr, std::move(onCompleted));
}

// Common entry for both directions; Cascade calls it directly, past the routines' waiting and
// status checks. The In types use only the first two actions and the Out types only the last, so
// animationIn must hold an In type and animationOut an Out type for the completion action to
// arrive.
void UIAnimation::Play(Type type, bool playBack, Action onStart, Action onShowCompleted, Action onHideCompleted_) {
  try {
    if (navigation == NavigationType::Popup) {
      // A panel played again keeps its single place in the list and just becomes the current one.
      if (!Registered(UIManager::listPopup(), this)) UIManager::listPopup().emplace_back(this);
      UIManager::SetCurPopup(this);
    } else if (navigation == NavigationType::Screen) {
      if (!Registered(UIManager::listScreen(), this)) UIManager::listScreen().emplace_back(this);
      UIManager::SetCurScreen(this);
    }
    if (!rectTransform()) throw std::runtime_error("the panel has no RectTransform");
    switch (type) {
      case Type::SlideIn:
        // With playBack the panel enters from endPos, the side it normally leaves by, instead of
        // from startPos.
        SlideIn(GetPosition(playBack ? endPos : startPos), std::move(onStart), std::move(onShowCompleted));
        break;
      case Type::SlideOut:
        SlideOut(GetPosition(playBack ? startPos : endPos), std::move(onHideCompleted_));
        break;
      case Type::FadeIn:
        FadeIn(std::move(onStart), std::move(onShowCompleted));
        break;
      case Type::FadeOut:
        FadeOut(std::move(onHideCompleted_));
        break;
      default:
        engine::Log::Warning(std::string("[UIAnimaion] ") + ToString(startPos) + " not implemented!");
        break;
    }
  } catch (const std::exception& e) {
    // Without this, a show that never ran would keep its animating status and turn away later Show
    // calls of the same kind. The actions passed in are not called from here.
    SetStatus(UIAnimStatus::IsHide);
    engine::Log::Error(std::string("[UIAnimaion] SlideIn: ") + (gameObject() ? "False" : "True") + "  " + name() +
                       " | " + " " + e.what());
  }
}

void UIAnimation::SetAnchored(Vector2 position) {
  // Reads the cached rectangle and skips one that is gone, since a tween step can arrive late.
  if (engine::RectTransform* rect = rect_.get()) {
    rect->anchoredPosition = position;
    rect->Apply();
  }
}

// A panel tween on the rectangle's anchored position, on real time.
void UIAnimation::TweenAnchored(Vector2 to, float duration, std::function<void(Tween&)> setup) {
  engine::RectTransform* rect = rectTransform();
  const Ref<UIAnimation> self(this);
  Tween t = Tweens::To<Vector2>(
      rect, [rect] { return rect->anchoredPosition; },
      [self](const Vector2& v) {
        if (UIAnimation* live = self.get()) live->SetAnchored(v);
      },
      to, duration);
  t.SetUpdate(TimeMode::Unscaled);
  // Runs before this method returns, which is why callers may hand over lambdas that capture their
  // locals by reference.
  if (setup) setup(t);
}

std::function<void()> UIAnimation::StartCallback(Action onStart) {
  // The tween may start only after its delay, so the panel is checked again then; if it is gone,
  // neither the action nor the event fires.
  return [self = Ref<UIAnimation>(this), onStart] {
    if (UIAnimation* live = self.get()) {
      Run(onStart, "onStart", live->name());
      live->m_StartEvent.Invoke();
    }
  };
}

std::function<void()> UIAnimation::ShowDoneCallback(Action onComplete) {
  return [self = Ref<UIAnimation>(this), onComplete] {
    if (UIAnimation* live = self.get()) live->FinishShow(onComplete);
  };
}

void UIAnimation::SlideIn(Vector2 from, Action onStart, Action onComplete) {
  // An earlier FadeOut leaves the group at alpha 0, and without this the panel would slide in
  // unseen.
  if (engine::CanvasGroup* group = canvasGroup(false)) group->alpha = 1;
  gameObject()->SetActive(true);
  // Old tweens are finished before the start position is written; the other way round, their end
  // value would replace `from`.
  Tweens::CompleteTarget(rectTransform());
  // Placed at once, because the tween begins from the current position and may first sit out
  // timeDelayIn.
  SetAnchored(from);
  TweenAnchored(UIManager::startAnchoredPosition2D, timeAnimationIn, [&](Tween& t) {
    t.SetDelay(timeDelayIn).SetEase(Ease::OutCubic).OnStart(StartCallback(onStart)).OnComplete(
        ShowDoneCallback(onComplete));
  });
}

void UIAnimation::SlideOut(Vector2 to, Action onComplete) {
  Tweens::KillTarget(rectTransform(), true);
  TweenAnchored(to, timeAnimationOut, [&](Tween& t) {
    t.SetDelay(timeDelayOut).SetEase(Ease::InCubic).OnComplete([self = Ref<UIAnimation>(this), onComplete] {
      if (UIAnimation* live = self.get()) live->FinishHide(onComplete);
    });
  });
  // Children start hiding together with the panel, and nothing waits for them: the panel's own
  // tween alone decides when FinishHide runs.
  HideElements(nullptr);
}

void UIAnimation::FadeIn(Action onStart, Action onComplete) {
  engine::CanvasGroup* group = canvasGroup(true);
  // Made transparent before activation, so the panel does not flash up before the fade.
  group->alpha = 0;
  gameObject()->SetActive(true);
  Tweens::KillTarget(group, true);
  Tweens::KillTarget(rectTransform(), true);
  // Back to the rest position first (a zero-length tween, so it lands in the next frame as
  // any tween does), then the fade.
  auto fade = [groupRef = Ref<engine::CanvasGroup>(group), duration = timeAnimationIn, delay = timeDelayIn,
               started = StartCallback(onStart), done = ShowDoneCallback(onComplete)] {
    // The group can be gone by the time the move ends; then no fade starts and neither callback
    // runs.
    engine::CanvasGroup* g = groupRef.get();
    if (!g) return;
    Tweens::To(g, &g->alpha, 1.0f, duration)
        .SetDelay(delay)
        .SetEase(Ease::OutCubic)
        .SetUpdate(TimeMode::Unscaled)
        .OnStart(started)
        .OnComplete(done);
  };
  TweenAnchored(UIManager::startAnchoredPosition2D, 0, [&](Tween& t) { t.OnComplete(fade); });
}

void UIAnimation::FadeOut(Action onComplete) {
  engine::CanvasGroup* group = canvasGroup(true);
  Tweens::KillTarget(group, true);
  const Ref<UIAnimation> self(this);
  // Only alpha changes, starting from its present value; the panel stays where it is.
  Tweens::To(group, &group->alpha, 0.0f, timeAnimationOut)
      .SetDelay(timeDelayOut)
      .SetEase(Ease::InCubic)
      .SetUpdate(TimeMode::Unscaled)
      .OnComplete([self, onComplete] {
        if (UIAnimation* live = self.get()) live->FinishHide(onComplete);
      });
  HideElements(nullptr);
}

void UIAnimation::FinishShow(Action onComplete) {
  const Ref<UIAnimation> self(this);
  // The status stays IsAnimationShow until the cascade reports back; with no children to play,
  // that happens at once.
  ShowElements([self, onComplete] {
    UIAnimation* live = self.get();
    if (!live) return;
    // Comes first so that both the caller's action and the event find the panel already shown.
    live->SetStatus(UIAnimStatus::IsShow);
    Run(onComplete, "onComplete", live->name());
    live->m_ShowCompletedEvent.Invoke();
  });
}

void UIAnimation::FinishHide(Action onComplete) {
  SetStatus(UIAnimStatus::IsHide);
  Run(onComplete, "onComplete", name());
  m_HideCompletedEvent.Invoke();
  // Taken out of the member before it runs, so it fires once per Show. If the action itself calls
  // Show with a new onHide, that one survives, because the member is not cleared afterwards.
  Action once = std::move(onHideCompleted);
  onHideCompleted = nullptr;
  Run(once, "onHideCompleted", name());
  // Last, so the callbacks above have run before the object is switched off.
  gameObject()->SetActive(!hideAtEnd);
}

// --- Cascade ---

void UIAnimation::ShowElements(Action onDone) { Cascade(true, std::move(onDone)); }
void UIAnimation::HideElements(Action onDone) { Cascade(false, std::move(onDone)); }

void UIAnimation::Cascade(bool show, Action onDone) {
  std::vector<UIAnimation*> children;
  engine::Transform* tr = transform();
  // Takes direct children only; deeper panels follow when each child runs its own cascade. The
  // list is built first because the last entry must be known before anything plays.
  for (int i = 0; i < tr->childCount(); ++i)
    if (auto* child = tr->GetChild(i)->gameObject()->GetComponent<UIAnimation>(); child && !child->dontPlayWithParent)
      children.push_back(child);
  // The action still has to run here, or a panel without children would never reach IsShow.
  if (children.empty()) {
    Run(onDone, show ? "ShowElements" : "HideElements", name());
    return;
  }
  for (size_t i = 0; i < children.size(); ++i) {
    // Of three children only index 2 carries onDone. It is last in order, not necessarily last to
    // finish: an earlier child with a longer delay can still be playing.
    Action last = i + 1 == children.size() ? onDone : nullptr;
    UIAnimation* child = children[i];
    // Children skip the animating status: a hidden child goes from IsHide straight to IsShow when
    // its own show finishes.
    if (show)
      child->Play(child->animationIn, false, nullptr, std::move(last), nullptr);
    else
      child->Play(child->animationOut, false, nullptr, nullptr, std::move(last));
  }
}

// --- Positions ---

Vector2 UIAnimation::GetPosition(MovePosition movePosition) {
  try {
    // Converted by number, so MovePosition and UIManager::Position must keep matching values.
    return UIManager::GetPosition(rectTransform(), static_cast<UIManager::Position>(movePosition));
  } catch (const std::exception& e) {
    engine::Log::Error("[UIAnimaion] GetPosition: " + name() + " " + e.what() + "\n");
    // A position that cannot be worked out falls back to the anchor origin, and the animation
    // still plays.
    return {0, 0};
  }
}

// --- One-call tweens ---

void UIAnimation::DoScale(engine::Transform* tran, float scaleTo, float timeAnimation, float delayTime,
                          bool autoRevese) {
  if (!tran) {
    engine::Log::Error("[UIAnimation] DoScale:  NULL");
    return;
  }
  Tweens::KillTarget(tran);
  if (!autoRevese) {
    Tweens::Scale(tran, scaleTo, timeAnimation * 0.35f).SetEase(Ease::InCubic);
    return;
  }
  auto seq = Tweens::NewSequence();
  seq.Append(Tweens::Scale(tran, scaleTo, timeAnimation * 0.35f).SetEase(Ease::InCubic));
  // The way back ends at scale 1, whatever the scale was before. With timeAnimation 1 the legs
  // take 0.35 s and 0.65 s.
  seq.Append(Tweens::Scale(tran, 1.0f, timeAnimation * 0.65f).SetEase(Ease::OutCubic));
  seq.SetDelay(delayTime).SetTarget(tran->gameObject());
}

void UIAnimation::DoMoveZ(engine::Transform* tran, float from, float to, float timeAnimation, float delayTime,
                          bool autoRevese, Action onDone) {
  if (!tran) {
    engine::Log::Error("[UIAnimation] DoScale:  NULL");
    return;
  }
  Tweens::KillTarget(tran);
  if (!autoRevese) {
    Tweens::LocalMoveZ(tran, to, timeAnimation).SetEase(Ease::OutCubic).SetDelay(delayTime).OnComplete(onDone);
    return;
  }
  auto seq = Tweens::NewSequence();
  seq.Append(Tweens::LocalMoveZ(tran, to, timeAnimation * 0.7f).SetEase(Ease::InCubic));
  // `from` is only the end of the return leg; the first leg starts at the current local z.
  seq.Append(Tweens::LocalMoveZ(tran, from, timeAnimation * 0.3f).SetEase(Ease::OutCubic));
  seq.SetDelay(delayTime).SetTarget(tran->gameObject()).OnComplete(onDone);
}

void UIAnimation::DoRotateZ(engine::Transform* tran, float to, float timeAnimation, float delayTime, Action onDone) {
  if (!tran) {
    engine::Log::Error("[UIAnimation] DoRotateZ:  NULL");
    return;
  }
  Tweens::KillTarget(tran);
  // Works on local angles and brings x and y to 0 along with the turn about z.
  Tweens::LocalRotate(tran, {0, 0, to}, timeAnimation * 0.7f)
      .SetEase(Ease::InOutCubic)
      .SetDelay(delayTime)
      .OnComplete(onDone);
}

void UIAnimation::DoAlpha(engine::UIImage* img, float from, float to, float timeAnimation, float delayTime,
                          bool autoRevese, Action onDone) {
  if (!img) {
    engine::Log::Error("[UIAnimation] DoScale:  NULL");
    return;
  }
  Tweens::KillTarget(img);
  // Applied at once, so the image already shows `from` while a delayed sequence waits.
  img->color.a = from;
  auto get = [img] { return img->color; };
  auto set = [img](const engine::Color& c) { img->color = c; };
  if (!autoRevese) {
    Tweens::Fade(img, get, set, to, timeAnimation).SetEase(Ease::OutCubic).OnComplete(onDone);
    return;
  }
  auto seq = Tweens::NewSequence();
  seq.Append(Tweens::Fade(img, get, set, to, timeAnimation * 0.7f).SetEase(Ease::InCubic));
  seq.Append(Tweens::Fade(img, get, set, from, timeAnimation * 0.3f).SetEase(Ease::OutCubic));
  seq.SetDelay(delayTime).SetTarget(img).OnComplete(onDone);
}

void UIAnimation::DoShakeScreen(engine::Transform* tran, float timeAnimation, float strength, float timeDelay,
                                Action onDone) {
  Tweens::ShakePosition(tran, timeAnimation, strength, 10, 90, true).SetDelay(timeDelay).OnComplete(onDone);
}

// Puts the plain number in place of {0} or {0:...} and drops whatever follows the colon: "{0:N0}
// pts" with 1500 gives "1500 pts". Other text, such as {1} or an unclosed {0, is copied unchanged.
std::string UIAnimation::FormatNumber(const std::string& fomat, int value) {
  std::string out;
  const std::string number = std::to_string(value);
  for (size_t i = 0; i < fomat.size(); ++i) {
    if (fomat.compare(i, 2, "{0") == 0) {
      const size_t close = fomat.find('}', i);
      // The character after the 0 must be the brace or a colon, so {01} is left as text. Index i +
      // 2 exists, because the brace was found there or later.
      if (close != std::string::npos && (close == i + 2 || fomat[i + 2] == ':')) {
        out += number;
        // Stops on the brace itself; the loop's own increment then steps past it.
        i = close;
        continue;
      }
    }
    out += fomat[i];
  }
  return out;
}

void UIAnimation::DoNumber(engine::Text* text, int startValue, int endValue, std::string fomat,
                           float timeAnimationScale, Action onDone) {
  if (!text) return;
  text->SetText(std::to_string(startValue));
  // The length follows the end value, not the distance counted. At scale 0.01, 100 takes 1 s, 10
  // is raised from 0.1 to 0.25 s, and 500 is cut from 5 to 1.5 s.
  const float duration = std::clamp(static_cast<float>(endValue) * timeAnimationScale, 0.25f, 1.5f);
  const Ref<engine::Text> label(text);
  // Shared, so that copies of the step function keep one common record of the number last shown.
  auto last = std::make_shared<int>(startValue);
  Tweens::Virtual(static_cast<float>(startValue), static_cast<float>(endValue), duration,
                  [label, last, fomat](float v) {
                    // Floor rounds down below zero as well: -0.5 shows -1, where the cast alone
                    // would give 0.
                    const int shown = static_cast<int>(std::floor(v));
                    // Many frames fall between two whole numbers, and the text is rebuilt only
                    // when the number changes.
                    if (shown == *last) return;
                    *last = shown;
                    if (engine::Text* t = label.get()) t->SetText(FormatNumber(fomat, shown));
                  })
      .SetEase(Ease::Linear)
      .SetTarget(text)
      .OnComplete([label, fomat, endValue, onDone] {
        // Written from the integer, so float rounding cannot leave the label one short. onDone
        // runs even when the label is gone.
        if (engine::Text* t = label.get()) t->SetText(FormatNumber(fomat, endValue));
        if (onDone) onDone();
      });
}

void UIAnimation::DoNumber(engine::Text* text, int startValue, int endValue, std::string fomat, Action onDone) {
  // The default scale gives one second per 100 of the end value, before the limits apply.
  DoNumber(text, startValue, endValue, std::move(fomat), 0.01f, std::move(onDone));
}

}  // namespace lumora
