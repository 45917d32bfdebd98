/*
 * Adds the handling of separate lens sprites to the tool's fall and fly-away, plus a fade for all
 * of them. Both overrides run the base move first and return its duration unchanged, so a caller
 * can time its steps as with a plain tool. Callbacks that run later hold a Ref and test it, since
 * the tool or a sprite may be gone by then.
 */
#include "play/ContactLens.h"

#include "audio/SoundManager.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/tween/Tweens.h"

namespace lumora {

namespace {
constexpr float kLensRise = 1.2f;  // world units the front lens rises when it leaves the tool
constexpr float kLensRiseTime = 1;
constexpr float kLensFadeTime = 1;

// Moves the part under `parent` (the scene root for none), keeping where it is in the world.
void Detach(engine::SpriteRenderer* part, engine::Transform* parent) {
  if (part) part->transform()->SetParent(parent, true);
}

void Hide(engine::SpriteRenderer* part) {
  if (part) part->gameObject()->SetActive(false);
}
}  // namespace

float ContactLens::DisplayToolFall(bool skip) {
  const float d = DragDrop::DisplayToolFall(skip);
  engine::Ref<ContactLens> self(this);
  // The lenses must ride down with the tool: detached before d has passed, they would stay behind
  // somewhere along the fall path.
  engine::Tweens::DelayedCall(d, [self] {
    if (!self) return;
    engine::Transform* parent = self->transform()->parent();
    if (engine::SpriteRenderer* front = self->lenFront.get()) {
      Detach(front, parent);
      engine::Transform* t = front->transform();
      engine::Tweens::MoveY(t, t->position().y + kLensRise, kLensRiseTime);
    }
    Detach(self->lenBack.get(), parent);
    SoundManager::PlayBattle("move_item", false);
  });
  return d;
}

float ContactLens::DisplayToolFlyAway(bool skip) {
  const float d = DragDrop::DisplayToolFlyAway(skip);
  // Once detached, the lenses are no longer children of the tool and would stay in the scene while
  // it flies off.
  Hide(lenFront.get());
  Hide(lenBack.get());
  return d;
}

void ContactLens::HideLens() {
  std::vector<engine::SpriteRenderer*> parts;
  for (const auto& part : lenMain) parts.push_back(part.get());
  parts.push_back(lenBack.get());
  parts.push_back(lenFront.get());
  for (engine::SpriteRenderer* part : parts) {
    if (!part) continue;
    engine::Ref<engine::SpriteRenderer> ref(part);
    engine::Tweens::Fade(
        part, [ref] { return ref ? ref->color : engine::Color{}; },
        [ref](const engine::Color& c) {
          if (ref) ref->color = c;
        },
        0, kLensFadeTime)
        .OnComplete([ref] { Hide(ref.get()); });
  }
}

}  // namespace lumora
