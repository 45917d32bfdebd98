/*
 * Advances the game's clocks once per frame and converts local date-times to and from calendar
 * parts. BeginFrame feeds one real duration into clamped, scaled and unclamped totals. Split
 * reverses FromParts down to whole seconds, and ToString formats what Split returns.
 */
#include "platform/time/Clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace engine {

void Clock::BeginFrame(double realDelta) {
  if (realDelta < 0) realDelta = 0;
  realDeltaGiven_ = realDelta;
  ++frameCount_;
  // With the default limit, a 0.5 s stall gives a delta of about 0.333, while realtime_ and
  // localNow_ gain the full 0.5.
  unscaledDeltaTime_ = static_cast<float>(std::min<double>(realDelta, maximumDeltaTime_));
  deltaTime_ = unscaledDeltaTime_ * timeScale_;
  time_ += deltaTime_;
  unscaledTime_ += unscaledDeltaTime_;
  realtime_ += realDelta;
  localNow_.seconds += realDelta;
}

LocalDateTime::Parts LocalDateTime::Split() const {
  using namespace std::chrono;
  // Rounding down, not toward zero, keeps moments before 1970 right: -0.5 becomes -1, which is
  // 1969-12-31 23:59:59.
  const double whole = std::floor(seconds);
  const auto secs = sys_seconds{std::chrono::seconds{static_cast<int64_t>(whole)}};
  const auto day = floor<days>(secs);
  const year_month_day ymd{day};
  const hh_mm_ss hms{secs - day};
  const weekday wd{day};
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>(hms.hours().count()),
          static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()),
          static_cast<int>(wd.c_encoding())};
}

LocalDateTime LocalDateTime::FromParts(int year, int month, int day, int hour, int minute, double second) {
  using namespace std::chrono;
  // A day past the month's end carries over: 30 February 2023 becomes 2 March.
  const sys_days d{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                   std::chrono::day{static_cast<unsigned>(day)}};
  const double s = static_cast<double>(d.time_since_epoch().count()) * 86400.0 + hour * 3600.0 + minute * 60.0 + second;
  return {s};
}

std::string LocalDateTime::ToString() const {
  const Parts p = Split();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
  return buf;
}

}  // namespace engine
