/*
 * Plays one endless back-and-forth tween on its object. Start reads the object's present state,
 * works out the end value from `distance` and creates the tween for `kind`; the ease and the loop
 * are then set in one place for all kinds. OnDestroy kills what Start created. Register must have
 * run before a scene file can place the component.
 */
#include "app/TweenGalleryItem.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/log/Log.h"
#include "platform/prefab/ComponentRegistry.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/Tweens.h"

namespace lumora {

void TweenGalleryItem::Start() {
  if (duration <= 0) {
    engine::Log::Warning("[TweenGalleryItem] '" + name() + "' has duration " + std::to_string(duration) +
                         "; it needs a positive one");
    return;
  }
  engine::Transform* t = transform();
  engine::Tween tween;
  switch (kind) {
    case TweenGalleryKind::Move:
      // The end is relative to the start: from x = 2 with distance 3 it moves to 5 and back.
      tween = engine::Tweens::LocalMoveX(t, t->localPosition().x + distance, duration);
      break;
    case TweenGalleryKind::Scale:
      // Just the x scale is read, so an object with unequal axes is not kept in proportion.
      tween = engine::Tweens::Scale(t, t->localScale().x + distance, duration);
      break;
    case TweenGalleryKind::Rotate:
      tween = engine::Tweens::LocalRotate(t, t->localEulerAngles() + engine::Vector3{0, 0, distance}, duration,
                                          engine::RotateMode::FastBeyond360);
      break;
    case TweenGalleryKind::Fade: {
      auto* sprite = gameObject()->GetComponent<engine::SpriteRenderer>();
      if (!sprite) {
        engine::Log::Warning("[TweenGalleryItem] '" + name() + "' fades but has no SpriteRenderer");
        return;
      }
      // Clamping keeps alpha in range: 0.8 less a distance of 1 ends at 0. A negative distance
      // brightens the sprite, up to 1.
      const float to = std::clamp(sprite->color.a - distance, 0.0f, 1.0f);
      // The lambdas hold a raw sprite pointer, so this tween must not outlive the sprite;
      // OnDestroy kills it by that same target.
      tween = engine::Tweens::Fade(
          sprite, [sprite] { return sprite->color; }, [sprite](const engine::Color& c) { sprite->color = c; }, to,
          duration);
      break;
    }
  }
  tween.SetEase(ease).SetLoops(-1, engine::LoopType::Yoyo);
}

void TweenGalleryItem::OnDestroy() {
  // Fade is bound to the sprite and the other kinds to the transform, so both targets are cleared.
  engine::Tweens::KillTarget(transform());
  if (auto* sprite = gameObject()->GetComponent<engine::SpriteRenderer>()) engine::Tweens::KillTarget(sprite);
}

void TweenGalleryItem::Register(engine::ComponentRegistry& registry) {
  std::vector<std::pair<std::string, engine::Ease>> eases;
  // Relies on the Ease values running without gaps from 0 to InOutBounce. An ease added after that
  // one would not get a name here.
  for (int i = 0; i <= static_cast<int>(engine::Ease::InOutBounce); ++i) {
    const auto e = static_cast<engine::Ease>(i);
    eases.emplace_back(engine::EaseName(e), e);
  }
  // Both enums are registered before the component whose `ease` and `kind` fields use them.
  registry.RegisterEnum<engine::Ease>("Ease", std::move(eases));
  registry.RegisterEnum<TweenGalleryKind>("TweenGalleryKind", {{"Move", TweenGalleryKind::Move},
                                                               {"Scale", TweenGalleryKind::Scale},
                                                               {"Fade", TweenGalleryKind::Fade},
                                                               {"Rotate", TweenGalleryKind::Rotate}});
  registry.Register<TweenGalleryItem>("TweenGalleryItem", [](engine::FieldReader& f, TweenGalleryItem& c) {
    f.Field("ease", c.ease);
    f.Field("kind", c.kind);
    f.Field("distance", c.distance);
    f.Field("duration", c.duration);
  });
}

}  // namespace lumora
