#pragma once
// How long a piece of work took inside one frame, for log lines such as "LoadData in 3ms".
// The frame clock cannot tell (it stands still within a frame), so this reads the monotonic
// system timer. Diagnostics only: nothing the game does may depend on the value.
//
//   engine::Stopwatch watch;
//   Load();
//   Log::Info("LoadData in " + std::to_string(watch.ElapsedMilliseconds()) + "ms");

#include <chrono>
#include <cstdint>

namespace engine {

class Stopwatch {
 public:
  Stopwatch();  // starts at once
  void Restart();
  // Whole milliseconds since the start, rounded down.
  int64_t ElapsedMilliseconds() const;

 private:
  std::chrono::steady_clock::time_point start_;
};

}  // namespace engine
