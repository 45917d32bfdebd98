#pragma once
// The tool of the contact-lens step: a DragDrop with loose parts. Once it has fallen in, the
// front and back lens leave the tool (they stay where they are in the world and no longer
// move with it; the front one rises a little); when the lenses are fitted, HideLens fades
// every part out.

#include <string>
#include <vector>

#include "platform/render/SpriteRenderer.h"
#include "platform/scene/Object.h"
#include "play/DragDrop.h"

namespace lumora {

class ContactLens : public DragDrop {
 public:
  engine::Ref<engine::SpriteRenderer> lenFront;
  engine::Ref<engine::SpriteRenderer> lenBack;
  std::vector<engine::Ref<engine::SpriteRenderer>> lenMain;

  // The base fall; d seconds later (real time) the front lens moves under the tool's parent
  // and rises 1.2 units over 1 s, the back lens moves there too, and "move_item" plays.
  float DisplayToolFall(bool skip) override;
  // The base fly-away; the two loose lenses are hidden at once.
  float DisplayToolFlyAway(bool skip) override;
  // Every sprite of lenMain, then lenBack, then lenFront fades to alpha 0 over 1 s and is
  // hidden when its fade completes.
  void HideLens();

  std::string TypeName() const override { return "ContactLens"; }
};

}  // namespace lumora
