/*
 * Builds the cores behind the tween makers and hands them to the manager. A maker checks its
 * input, fills a core with a getter, a setter, an end value and a duration, and passes it to
 * TweenManager::Add, which puts it into play and returns the handle. Sequences and delayed calls
 * use cores of their own without a getter or setter. The control functions at the end forward to
 * the manager, turning a transform into its GameObject first, the same object that the transform
 * makers register as target.
 */
#include "platform/tween/Tweens.h"

#include <string>

#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/tween/TweenManager.h"
#include "platform/tween/detail/SequenceCore.h"
#include "platform/tween/detail/TweenerCore.h"

namespace engine {

namespace {

// Shared by the makers that move a plain value. Nothing is read or written here: the getter and
// setter are only stored. A negative or NaN duration becomes 0.
template <class T>
Tween Make(Object* target, std::function<T()> getter, std::function<void(const T&)> setter, T endValue,
           float duration) {
  TweenManager& m = TweenManager::Get();
  auto core = std::make_shared<detail::TweenerCore<T>>(&m);
  core->getter = std::move(getter);
  core->setter = std::move(setter);
  core->endValue = endValue;
  core->duration = duration > 0 ? duration : 0;
  return m.Add(std::move(core), target);
}

bool Present(const Transform* t, const char* maker) {
  if (t) return true;
  Log::Error(std::string("[Tween] ") + maker + ": no transform given");
  return false;
}

// Passes null through, so the control functions can be given a null transform: the manager then
// finds no tweens and they return 0.
Object* OwnerOf(const Transform* t) { return t ? t->gameObject() : nullptr; }

Tween MakeRotate(Transform* t, Vector3 euler, float duration, RotateMode mode, bool local) {
  TweenManager& m = TweenManager::Get();
  auto core = std::make_shared<detail::RotateCore>(&m);
  // The lambdas hold the transform as a plain pointer. They rely on the target given to Add, its
  // GameObject, to end the tween when that object is destroyed.
  if (local) {
    core->getter = [t] { return t->localEulerAngles(); };
    core->setter = [t](const Vector3& e) { t->SetLocalEulerAngles(e); };
  } else {
    core->getter = [t] { return t->eulerAngles(); };
    core->setter = [t](const Vector3& e) { t->SetEulerAngles(e); };
  }
  // Going from 350 to 10 degrees, Fast turns 20 forwards, while FastBeyond360 takes the numbers as
  // given and turns 340 back.
  core->shortest = mode == RotateMode::Fast;
  core->endValue = euler;
  core->duration = duration > 0 ? duration : 0;
  return m.Add(std::move(core), OwnerOf(t));
}

Tween MakeShake(Transform* t, float duration, Vector3 strength, int vibrato, float randomness, bool fadeOut,
                bool rotation) {
  TweenManager& m = TweenManager::Get();
  auto core = std::make_shared<detail::ShakeCore>(&m);
  // Both kinds work on local values, so a parent that moves meanwhile carries the shaking object
  // along.
  if (rotation) {
    core->getter = [t] { return t->localEulerAngles(); };
    core->setter = [t](const Vector3& e) { t->SetLocalEulerAngles(e); };
  } else {
    core->getter = [t] { return t->localPosition(); };
    core->setter = [t](const Vector3& p) { t->SetLocalPosition(p); };
  }
  core->strength = strength;
  core->vibrato = vibrato;
  core->randomness = randomness;
  core->fadeOut = fadeOut;
  // Set before the handle is returned, so a SetEase chained by the caller still replaces it.
  core->ease = Ease::Linear;
  core->duration = duration > 0 ? duration : 0;
  return m.Add(std::move(core), OwnerOf(t));
}

}  // namespace

template <TweenValue T>
Tween Tweens::To(Object* target, std::type_identity_t<std::function<T()>> getter,
                 std::type_identity_t<std::function<void(const T&)>> setter, T endValue, float duration) {
  // Calling an empty std::function throws, so both are checked here and not at the first step.
  if (!getter || !setter) {
    Log::Error("[Tween] To: a getter and a setter are needed");
    return {};
  }
  return Make<T>(target, std::move(getter), std::move(setter), endValue, duration);
}

// The template's body is visible only in this source file, so other files can link just the kinds
// instantiated here. A type added to TweenValue needs its own line below.
template Tween Tweens::To<float>(Object*, std::function<float()>, std::function<void(const float&)>, float, float);
template Tween Tweens::To<Vector2>(Object*, std::function<Vector2()>, std::function<void(const Vector2&)>, Vector2,
                                   float);
template Tween Tweens::To<Vector3>(Object*, std::function<Vector3()>, std::function<void(const Vector3&)>, Vector3,
                                   float);
template Tween Tweens::To<Color>(Object*, std::function<Color()>, std::function<void(const Color&)>, Color, float);

Tween Tweens::To(Object* target, float* field, float endValue, float duration) {
  if (!field) {
    Log::Error("[Tween] To: no field given");
    return {};
  }
  // The field is read and written through a plain pointer, so `target` must be the object that
  // owns it. With a null target nothing ends the tween when the field goes away, and the caller
  // has to kill it in time.
  return Make<float>(
      target, [field] { return *field; }, [field](const float& v) { *field = v; }, endValue, duration);
}

Tween Tweens::Fade(Object* target, std::function<Color()> getColor, std::function<void(const Color&)> setColor,
                   float endAlpha, float duration) {
  if (!getColor || !setColor) {
    Log::Error("[Tween] Fade: a colour getter and setter are needed");
    return {};
  }
  auto get = [getColor] { return getColor().a; };
  auto set = [getColor, setColor](const float& a) {
    // The colour is read again at every write instead of being kept from the start, so a change
    // that other code makes to red, green or blue during the fade is not undone.
    Color c = getColor();
    c.a = a;
    setColor(c);
  };
  return Make<float>(target, get, set, endAlpha, duration);
}

Tween Tweens::Virtual(float from, float to, float duration, std::function<void(float)> onValue) {
  // The getter always answers `from`, so the tween starts there whenever it begins. An empty
  // `onValue` is allowed: the tween then runs for its timing and callbacks alone.
  return Make<float>(
      nullptr, [from] { return from; },
      [onValue = std::move(onValue)](const float& v) {
        if (onValue) onValue(v);
      },
      to, duration);
}

// Defines one single-axis maker. SET is pasted in as the body of the setter, so it may hold
// several statements, but a comma outside parentheses would split it into further macro arguments.
// NAME also becomes the text of the error for a null transform.
#define LUMORA_TRANSFORM_FLOAT(NAME, GET, SET)                                        \
  Tween Tweens::NAME(Transform* t, float to, float duration) {                        \
    if (!Present(t, #NAME)) return {};                                                \
    return Make<float>(                                                               \
        OwnerOf(t), [t] { return GET; }, [t](const float& v) { SET; }, to, duration); \
  }

// Each setter reads the whole vector, replaces one axis and writes it back: at (1, 2, 3), MoveX
// with the value 5 writes (5, 2, 3). This lets MoveX and MoveY run on one transform at the same
// time.
LUMORA_TRANSFORM_FLOAT(MoveX, t->position().x, Vector3 p = t->position(); p.x = v; t->SetPosition(p))
LUMORA_TRANSFORM_FLOAT(MoveY, t->position().y, Vector3 p = t->position(); p.y = v; t->SetPosition(p))
LUMORA_TRANSFORM_FLOAT(MoveZ, t->position().z, Vector3 p = t->position(); p.z = v; t->SetPosition(p))
LUMORA_TRANSFORM_FLOAT(LocalMoveX, t->localPosition().x, Vector3 p = t->localPosition(); p.x = v;
                       t->SetLocalPosition(p))
LUMORA_TRANSFORM_FLOAT(LocalMoveY, t->localPosition().y, Vector3 p = t->localPosition(); p.y = v;
                       t->SetLocalPosition(p))
LUMORA_TRANSFORM_FLOAT(LocalMoveZ, t->localPosition().z, Vector3 p = t->localPosition(); p.z = v;
                       t->SetLocalPosition(p))
#undef LUMORA_TRANSFORM_FLOAT

Tween Tweens::Move(Transform* t, Vector3 to, float duration) {
  // Unlike the single-axis makers this writes all three axes each step. If a MoveX runs on the
  // same transform, the root tween added later is stepped later, and its x stays.
  if (!Present(t, "Move")) return {};
  return Make<Vector3>(
      OwnerOf(t), [t] { return t->position(); }, [t](const Vector3& p) { t->SetPosition(p); }, to, duration);
}

Tween Tweens::LocalMove(Transform* t, Vector3 to, float duration) {
  if (!Present(t, "LocalMove")) return {};
  return Make<Vector3>(
      OwnerOf(t), [t] { return t->localPosition(); }, [t](const Vector3& p) { t->SetLocalPosition(p); }, to, duration);
}

Tween Tweens::Scale(Transform* t, Vector3 to, float duration) {
  if (!Present(t, "Scale")) return {};
  return Make<Vector3>(
      OwnerOf(t), [t] { return t->localScale(); }, [t](const Vector3& s) { t->SetLocalScale(s); }, to, duration);
}

Tween Tweens::Scale(Transform* t, float uniform, float duration) {
  // The Vector3 argument selects the overload above, which also does the null check.
  return Scale(t, Vector3{uniform, uniform, uniform}, duration);
}

Tween Tweens::Rotate(Transform* t, Vector3 euler, float duration, RotateMode mode) {
  if (!Present(t, "Rotate")) return {};
  return MakeRotate(t, euler, duration, mode, false);
}

Tween Tweens::LocalRotate(Transform* t, Vector3 euler, float duration, RotateMode mode) {
  if (!Present(t, "LocalRotate")) return {};
  return MakeRotate(t, euler, duration, mode, true);
}

Tween Tweens::ShakePosition(Transform* t, float duration, float strength, int vibrato, float randomness, bool fadeOut) {
  // A strength of 0.5 becomes (0.5, 0.5, 0), leaving z without any shake.
  return ShakePosition(t, duration, Vector3{strength, strength, 0}, vibrato, randomness, fadeOut);
}

Tween Tweens::ShakePosition(Transform* t, float duration, Vector3 strength, int vibrato, float randomness,
                            bool fadeOut) {
  if (!Present(t, "ShakePosition")) return {};
  return MakeShake(t, duration, strength, vibrato, randomness, fadeOut, false);
}

Tween Tweens::ShakeRotation(Transform* t, float duration, float strength, int vibrato, float randomness, bool fadeOut) {
  // A strength of 90 becomes (0, 0, 90), so only the z angle shakes.
  return ShakeRotation(t, duration, Vector3{0, 0, strength}, vibrato, randomness, fadeOut);
}

Tween Tweens::ShakeRotation(Transform* t, float duration, Vector3 strength, int vibrato, float randomness,
                            bool fadeOut) {
  if (!Present(t, "ShakeRotation")) return {};
  return MakeShake(t, duration, strength, vibrato, randomness, fadeOut, true);
}

TweenManager& Tweens::Init() { return TweenManager::Get(); }

Sequence Tweens::NewSequence() {
  TweenManager& m = TweenManager::Get();
  // A sequence starts without a target, so control by target does not find it until SetTarget
  // gives it one.
  Tween t = m.Add(std::make_shared<detail::SequenceCore>(&m), nullptr);
  // The handle must share the ownership that Add set up. Building a new shared_ptr from the raw
  // pointer would give the core a second owner and delete it twice.
  return Sequence(t.core()->shared_from_this());
}

Tween Tweens::DelayedCall(float seconds, std::function<void()> fn, bool unscaled) {
  TweenManager& m = TweenManager::Get();
  auto core = std::make_shared<detail::IntervalCore>(&m);
  // The wait is the tween's duration and not its delay, so Elapsed counts it. Completing the tween
  // early, for example with KillAll(true), sends it to its end and runs `fn` then instead of
  // dropping it.
  core->duration = seconds > 0 ? seconds : 0;
  core->timeMode = unscaled ? TimeMode::Unscaled : TimeMode::Scaled;
  core->More().onComplete = std::move(fn);
  return m.Add(std::move(core), nullptr);
}

int Tweens::KillTarget(const Object* target, bool complete) { return TweenManager::Get().KillTarget(target, complete); }
// OwnerOf returns an object pointer, so this picks the Object overload above and does not call
// itself.
int Tweens::KillTarget(const Transform* t, bool complete) { return KillTarget(OwnerOf(t), complete); }
int Tweens::CompleteTarget(const Object* target) { return TweenManager::Get().CompleteTarget(target); }
int Tweens::CompleteTarget(const Transform* t) { return CompleteTarget(OwnerOf(t)); }
int Tweens::KillById(std::string_view id, bool complete) { return TweenManager::Get().KillById(id, complete); }
int Tweens::KillAll(bool complete) { return TweenManager::Get().KillAll(complete); }
int Tweens::TweensOf(const Object* target) { return TweenManager::Get().TweensOf(target); }
int Tweens::TweensOf(const Transform* t) { return TweensOf(OwnerOf(t)); }

}  // namespace engine
