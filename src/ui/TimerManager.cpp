#include "ui/TimerManager.h"

#include <exception>
#include <string>
#include <utility>

#include "platform/log/Log.h"

namespace lumora {

engine::RoutineHandle TimerManager::DelayCall(float time, std::function<void()> callback, bool isRepeat) {
  TimerManager& host = Instance();
  if (!host.gameObject()) return {};  // the engine is shutting down: nothing waits any more
  return host.StartRoutine(Waiting(time, std::move(callback), isRepeat));
}

void TimerManager::StopDelayCall(const engine::RoutineHandle& handle) {
  if (TimerManager* host = TryGetInstance()) host->StopRoutine(handle);
}

engine::Routine TimerManager::Waiting(float time, std::function<void()> callback, bool isRepeat) {
  if (time < 0) co_return;
  if (time == 0) co_await engine::WaitEndOfFrame();
  do {
    co_await engine::WaitRealtime(time);
    if (!callback) continue;
    // A failing action is reported and a repeating one keeps its rhythm.
    try {
      callback();
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("[TimerManager] delayed action failed: ") + e.what());
    } catch (...) {
      engine::Log::Error("[TimerManager] delayed action failed");
    }
  } while (isRepeat);
}

}  // namespace lumora
