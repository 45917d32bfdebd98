/*
 * Runs a countdown as a routine that swaps a number label for a bell at zero.
 */
#include "play/TimerGamePlay.h"

#include <string>

namespace lumora {

namespace {
constexpr float kTick = 1;  // seconds each number stays on screen
}  // namespace

void TimerGamePlay::SetTime(int32_t value) {
  if (TextMesh* label = text.get()) {
    label->text = std::to_string(value);
    label->gameObject()->SetActive(value > 0);
  }
  if (engine::GameObject* b = bell.get()) b->SetActive(value <= 0);
}

engine::Routine TimerGamePlay::TimerStart() {
  // The component may be destroyed during a wait, so the reference is tested again before each
  // number.
  engine::Ref<TimerGamePlay> self(this);
  while (self && self->number >= 0) {
    self->SetTime(self->number);
    --self->number;
    co_await engine::WaitSeconds(kTick);
  }
}

}  // namespace lumora
