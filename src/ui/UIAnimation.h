#pragma once
// Shows and hides one panel (a UI rectangle) with an entry and an exit animation: a slide from
// or to a screen edge, or a fade. Every screen and popup goes through it.
//
//   home->Show();                              // fades in (0.25 s, out-cubic) unless already shown
//   home->Hide([] { ... });                    // fades out (0.175 s, in-cubic), then deactivates
//   popup->Show(nullptr, onShown, onHidden, true);  // onHidden runs once, after the next exit
//
// Show and Hide are small routines run on the screen manager (UIManager): a request made
// while the panel animates waits for that animation (and its children's) to finish; a show
// request on a shown panel, or a hide on a hidden one, does nothing; a show request is dropped
// while another Screen (or Popup) panel is in its entry animation. Panel tweens run on real
// time, so they go on while an advert holds the game's time scale at 0.
//
// Children with a UIAnimation of their own (unless `dontPlayWithParent`) play with the panel:
// they enter when the panel's entry ends, in child order, and leave together with it. Their
// status changes only when their own tween ends.
//
// Screen and Popup panels are recorded, the first time they play, in UIManager's listScreen /
// listPopup; the last one to play is CurScreen / CurPopup.
//
// Frame by frame, a hidden default (FadeIn/FadeOut) panel asked to Show in frame N:
//   N    status IsAnimationShow, panel active at opacity 0, a zero-length placing tween made
//   N+1  the placing tween ends; the fade tween is made
//   N+2 .. opacity rises over 0.25 s of real time; at its end the children enter, then
//        status IsShow, the completion callback, OnShowCompleted

#include <functional>
#include <string>

#include "platform/math/Math.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/tween/Ease.h"
#include "platform/ui/UIEvent.h"
#include "ui/UIAnimStatus.h"
#include "ui/UIManager.h"

namespace engine {
class Tween;
class CanvasGroup;
class RectTransform;
class Text;
class Transform;
class UIImage;
}  // namespace engine

namespace lumora {

class UIAnimation : public engine::Component {
 public:
  enum class Type : int32_t { None = 0, SlideIn = 1, SlideOut = 2, FadeIn = 3, FadeOut = 4 };
  // ParentPosition, LocalPosition, Top/Right/Bottom/LeftScreenEdge (0 to 5).
  using MovePosition = UIManager::Position;
  enum class NavigationType : int32_t { None = 0, Screen = 1, Menu = 2, Popup = 3, Toast = 4 };
  using Action = std::function<void()>;

  // --- Settings (scene data); durations and delays in seconds, 0 to 10 ---
  NavigationType navigation = NavigationType::None;
  bool dontPlayWithParent = false;  // left out of the parent's cascade
  bool hideAtStart = true;          // deactivated when the panel starts
  bool hideAtEnd = true;            // deactivated when its exit animation ends
  bool animationAtStart = false;    // entry animation when the panel starts
  Type animationIn = Type::FadeIn;
  MovePosition startPos = MovePosition::ParentPosition;
  float timeAnimationIn = 0.25f;
  float timeDelayIn = 0;
  Type animationOut = Type::FadeOut;
  MovePosition endPos = MovePosition::ParentPosition;
  float timeAnimationOut = 0.175f;
  float timeDelayOut = 0;
  UIAnimStatus status = UIAnimStatus::IsHide;

  // The panel's events (code listeners; the scene cannot bind them).
  engine::UIEvent<> m_StartEvent, m_ShowCompletedEvent, m_HideCompletedEvent;
  engine::UIEvent<>& OnStart() { return m_StartEvent; }
  engine::UIEvent<>& OnShowCompleted() { return m_ShowCompletedEvent; }
  engine::UIEvent<>& OnHideCompleted() { return m_HideCompletedEvent; }

  // --- Run-time state ---
  std::function<void(UIAnimStatus)> OnStatusChanged;  // called with every new status
  Action onHideCompleted;                             // one-shot: after the next exit, then cleared

  UIAnimStatus Status() const { return status; }
  void SetStatus(UIAnimStatus value);  // a change notifies OnStatusChanged; the same value does nothing
  bool IsAnimation() const {
    return status == UIAnimStatus::IsAnimationShow || status == UIAnimStatus::IsAnimationHide;
  }

  // --- Show and hide (routines on the screen manager) ---
  virtual void Show(Action onStart, Action onCompleted, bool playback);
  virtual void Show(Action onStart, Action onCompleted, Action onHide, bool playback);
  virtual void Hide(Action onCompleted);
  void Show() { Show(nullptr, nullptr, false); }
  void Show(bool playback) { Show(nullptr, nullptr, playback); }
  void Hide() { Hide(nullptr); }

  // Plays one animation at once, without looking at the status.
  void Play(Type type, bool playBack, Action onStart, Action onShowCompleted, Action onHideCompleted);
  // The cascade to the child panels; `onDone` runs when the last child's animation ends (at
  // once without children).
  void ShowElements(Action onDone);
  void HideElements(Action onDone);
  // The anchored position a slide starts from or ends at, in the parent's coordinates.
  engine::Vector2 GetPosition(MovePosition movePosition);

  engine::RectTransform* rectTransform();
  engine::CanvasGroup* canvasGroup(bool add);

  // --- One-call tweens; durations in seconds, on game time ---
  static void DoScale(engine::Transform* tran, float scaleTo, float timeAnimation, float delayTime, bool autoRevese);
  static void DoMoveZ(engine::Transform* tran, float from, float to, float timeAnimation, float delayTime,
                      bool autoRevese, Action onDone);
  static void DoRotateZ(engine::Transform* tran, float to, float timeAnimation, float delayTime, Action onDone);
  static void DoAlpha(engine::UIImage* img, float from, float to, float timeAnimation, float delayTime, bool autoRevese,
                      Action onDone);
  static void DoShakeScreen(engine::Transform* tran, float timeAnimation, float strength, float timeDelay,
                            Action onDone);
  // Counts a label from startValue to endValue over endValue x timeAnimationScale seconds,
  // clamped to [0.25, 1.5]; `fomat` is a composite format whose "{0}" takes the number.
  static void DoNumber(engine::Text* text, int startValue, int endValue, std::string fomat, float timeAnimationScale,
                       Action onDone);
  static void DoNumber(engine::Text* text, int startValue, int endValue, std::string fomat, Action onDone);
  // "{0}" (and "{0:...}") of `fomat` replaced by `value`.
  static std::string FormatNumber(const std::string& fomat, int value);

  // --- Lifecycle ---
  void Awake() override;
  void Start() override;
  std::string TypeName() const override { return "UIAnimation"; }

 private:
  engine::Routine ShowRoutine(bool playback, Action onStart, Action onCompleted);
  engine::Routine HideRoutine(Action onCompleted);
  void SlideIn(engine::Vector2 from, Action onStart, Action onComplete);
  void SlideOut(engine::Vector2 to, Action onComplete);
  void FadeIn(Action onStart, Action onComplete);
  void FadeOut(Action onComplete);
  void FinishShow(Action onComplete);
  void FinishHide(Action onComplete);
  void Cascade(bool show, Action onDone);
  void SetAnchored(engine::Vector2 position);
  void TweenAnchored(engine::Vector2 to, float duration, std::function<void(engine::Tween&)> setup);
  std::function<void()> StartCallback(Action onStart);
  std::function<void()> ShowDoneCallback(Action onComplete);

  engine::Ref<engine::RectTransform> rect_;
  engine::Ref<engine::CanvasGroup> group_;
};

}  // namespace lumora
