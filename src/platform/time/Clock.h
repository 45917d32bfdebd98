#pragma once
// The frame loop's clocks. One Clock per engine; the backend (window or headless runner) or a
// test advances it once per frame. Game logic reads time only from here, never from the
// system clock, so that pause, time scale 0 and simulated time behave the same everywhere.

#include <cstdint>
#include <string>

namespace engine {

// A local wall-clock moment: seconds since 1970-01-01 00:00:00 in the player's time zone.
struct LocalDateTime {
  double seconds = 0;

  struct Parts {
    int year, month, day, hour, minute, second;
    int dayOfWeek;  // 0 = Sunday
  };
  Parts Split() const;
  static LocalDateTime FromParts(int year, int month, int day, int hour = 0, int minute = 0, double second = 0);
  std::string ToString() const;  // "2026-12-23 15:04:05"
  LocalDateTime AddSeconds(double s) const { return {seconds + s}; }
  bool operator<(const LocalDateTime& o) const { return seconds < o.seconds; }
};

class Clock {
 public:
  // --- Driving (frame loop and tests) ---
  // Starts a new frame that took `realDelta` seconds of real time. The frame's deltas are clamped
  // to maximumDeltaTime so a resume or a long stall does not make tweens and routines jump;
  // real time since start-up and the local date-time advance by the real amount.
  void BeginFrame(double realDelta);
  void SetLocalNow(LocalDateTime now) { localNow_ = now; }

  // --- Reading ---
  float deltaTime() const { return deltaTime_; }                  // game seconds of this frame
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }  // real seconds of this frame (clamped)
  double time() const { return time_; }                           // game seconds since start
  double unscaledTime() const { return unscaledTime_; }           // sum of unscaled deltas
  double realtimeSinceStartup() const { return realtime_; }       // unclamped real seconds
  double realDeltaGiven() const { return realDeltaGiven_; }       // what BeginFrame was given
  int64_t frameCount() const { return frameCount_; }
  LocalDateTime localNow() const { return localNow_; }

  // --- Settings ---
  float timeScale() const { return timeScale_; }
  void SetTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
  float maximumDeltaTime() const { return maximumDeltaTime_; }
  void SetMaximumDeltaTime(float s) { maximumDeltaTime_ = s; }
  int targetFrameRate() const { return targetFrameRate_; }  // -1: as fast as the display allows
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

 private:
  float deltaTime_ = 0;
  float unscaledDeltaTime_ = 0;
  double time_ = 0;
  double unscaledTime_ = 0;
  double realtime_ = 0;
  double realDeltaGiven_ = 0;
  int64_t frameCount_ = 0;
  float timeScale_ = 1;
  float maximumDeltaTime_ = 1.0f / 3.0f;
  int targetFrameRate_ = -1;
  LocalDateTime localNow_{};
};

}  // namespace engine
