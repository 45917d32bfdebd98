/*
 * Sends each message to the live captures, the console and the optional file, in that order, under
 * one mutex. All state sits in a single function-local object, and every public operation locks it
 * before touching sinks or captured entries. The mutex is not recursive, so code that holds it
 * must not call back into Log.
 */
#include "platform/log/Log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <mutex>

namespace engine {
namespace {

// The spdlog sinks used here are the single-threaded variants, so this mutex is what serialises
// access to them.
struct LogState {
  std::mutex mutex;
  std::shared_ptr<spdlog::logger> console;
  std::shared_ptr<spdlog::logger> file;
  bool consoleOn = true;
  // Not owned: each capture adds itself on construction and removes itself on destruction.
  std::vector<Log::Capture*> captures;
};

LogState& State() {
  static LogState state;
  return state;
}

spdlog::level::level_enum ToSpd(LogLevel level) {
  switch (level) {
    case LogLevel::Warning: return spdlog::level::warn;
    case LogLevel::Error: return spdlog::level::err;
    default: return spdlog::level::info;
  }
}

}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  // Captures are filled before the console switch is looked at, so they record lines even while
  // the console is off.
  for (Capture* c : s.captures) c->entries_.push_back({level, std::string(text)});
  if (s.consoleOn) {
    if (!s.console) {
      s.console = std::make_shared<spdlog::logger>("console", std::make_shared<spdlog::sinks::stderr_sink_st>());
      s.console->set_pattern("[%l] %v");
    }
    // The text is passed as an argument, not as the format string, so braces in a message are
    // printed literally.
    s.console->log(ToSpd(level), "{}", text);
  }
  if (s.file) {
    s.file->log(ToSpd(level), "{}", text);
    if (level != LogLevel::Info) s.file->flush();
  }
}

void Log::SetFile(const std::filesystem::path& path) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  // The old file is flushed and released before the new one is opened, so an empty path or a
  // failed open leaves file logging off.
  if (s.file) s.file->flush();
  s.file.reset();
  if (path.empty()) return;
  try {
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_st>(path.string(), false);
    s.file = std::make_shared<spdlog::logger>("file", sink);
    s.file->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
    s.file->flush_on(spdlog::level::warn);
  } catch (const std::exception& e) {
    // A log file we cannot open must not stop the game; the console still has everything.
    s.file.reset();
    if (s.consoleOn && s.console) s.console->warn("cannot open log file {}: {}", path.string(), e.what());
  }
}

void Log::SetConsole(bool on) {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.consoleOn = on;
}

Log::Capture::Capture() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.captures.push_back(this);
}

Log::Capture::~Capture() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  s.captures.erase(std::remove(s.captures.begin(), s.captures.end(), this), s.captures.end());
}

std::vector<LogEntry> Log::Capture::Entries() const {
  std::lock_guard lock(State().mutex);
  // Returns a copy made under the lock, so the caller can walk it while other threads keep
  // writing.
  return entries_;
}

// An empty needle is found in every text, so the default argument counts all lines of the level.
size_t Log::Capture::Count(LogLevel level, std::string_view needle) const {
  std::lock_guard lock(State().mutex);
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
    return e.level == level && e.text.find(needle) != std::string::npos;
  }));
}

void Log::Capture::Clear() {
  std::lock_guard lock(State().mutex);
  entries_.clear();
}

}  // namespace engine
