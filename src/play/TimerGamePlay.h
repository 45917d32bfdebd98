#pragma once
// The countdown of the cucumber step: 3, 2, 1 one second apart, then the bell for a second.
// The count is not reset: after one run `number` stays at -1 and a second TimerStart ends at
// once. The timer plays no sound of its own (the step's countdown cue belongs to the level).

#include <cstdint>
#include <string>

#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Object.h"
#include "play/TextMesh.h"

namespace lumora {

class TimerGamePlay : public engine::Component {
 public:
  engine::Ref<engine::GameObject> bell;  // shown when the count reaches 0
  engine::Ref<TextMesh> text;            // shows the current number
  int32_t number = 3;                    // the next number to show

  // Shows `value` in decimal; the text object is shown for value > 0, the bell for value <= 0.
  void SetTime(int32_t value);
  // While number >= 0: SetTime(number), number - 1, wait 1 s of game time. Run it on a host
  // (`co_await timer->TimerStart()` inside the level's routine); it ends after number + 1
  // seconds (4 s from the default 3).
  engine::Routine TimerStart();

  std::string TypeName() const override { return "TimerGamePlay"; }
};

}  // namespace lumora
