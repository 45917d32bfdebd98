#pragma once
// Delayed actions in real time (they run on while the time scale is 0, under a network advert):
//
//   RoutineHandle h = TimerManager::DelayCall(2.0f, [] { Tick(); }, true);  // at 2 s, 4 s, 6 s ...
//   TimerManager::StopDelayCall(h);
//
// A negative delay never runs the action; a delay of 0 first waits for the end of the current
// frame, so a one-shot runs on the next frame and a repeating one once per frame. A repeating
// action runs until stopped. The waits are routines hosted by the singleton and end with it.

#include <functional>

#include "core/LazySingleton.h"
#include "platform/routine/Routine.h"

namespace lumora {

class TimerManager : public LazySingleton<TimerManager> {
 public:
  // Starts a waiting routine on the singleton (creating it if needed) and returns its handle.
  static engine::RoutineHandle DelayCall(float time, std::function<void()> callback, bool isRepeat = false);
  // Stops that routine; nothing for an empty or finished handle or when the singleton is gone.
  static void StopDelayCall(const engine::RoutineHandle& handle);

 private:
  static engine::Routine Waiting(float time, std::function<void()> callback, bool isRepeat);
};

}  // namespace lumora
