#include "platform/sdl/PlatformBackend.h"

#include <ctime>

#include "platform/time/Clock.h"

namespace engine {

double SystemLocalSeconds() {
  // The only wall-clock read of the engine: it seeds the Clock, which then advances by frames.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<double>(now) + static_cast<double>(local.tm_gmtoff);
}

void SeedLocalTime(Clock& clock) {
  if (clock.localNow().seconds == 0) clock.SetLocalNow({SystemLocalSeconds()});
}

}  // namespace engine
