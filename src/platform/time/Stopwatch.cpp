/*
 * Measures elapsed time as the difference between a stored steady_clock start and now; Restart
 * only replaces that start.
 */
#include "platform/time/Stopwatch.h"

namespace engine {

Stopwatch::Stopwatch() : start_(std::chrono::steady_clock::now()) {}

void Stopwatch::Restart() { start_ = std::chrono::steady_clock::now(); }

int64_t Stopwatch::ElapsedMilliseconds() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
}

}  // namespace engine
