#pragma once
// One exhibit of the tween gallery sandbox scene (assets/scenes/sandbox/app/tween_gallery.json):
// from Start on, this object moves, scales, fades or rotates with one ease, there and back
// forever (a yoyo loop), so the eases can be compared side by side.
//
//   kind    | what `distance` means                         | needs
//   Move    | world units along x from where it starts       | -
//   Scale   | added to its uniform scale (0.5: 1 -> 1.5)     | -
//   Fade    | alpha taken off its sprite (1: down to 0)      | a SpriteRenderer
//   Rotate  | degrees turned about z (negative: clockwise)   | -
//
// `duration` is seconds one way; a duration <= 0 is logged and nothing moves.

#include <string>

#include "platform/scene/Component.h"
#include "platform/tween/Ease.h"

namespace engine {
class ComponentRegistry;
}

namespace lumora {

enum class TweenGalleryKind { Move, Scale, Fade, Rotate };

class TweenGalleryItem : public engine::Component {
 public:
  engine::Ease ease = engine::kDefaultEase;
  TweenGalleryKind kind = TweenGalleryKind::Move;
  float distance = 1;
  float duration = 1;

  void Start() override;
  void OnDestroy() override;
  std::string TypeName() const override { return "TweenGalleryItem"; }

  // Registers the component, its "TweenGalleryKind" and every "Ease" by its name ("OutBounce").
  static void Register(engine::ComponentRegistry& registry);
};

}  // namespace lumora
