#pragma once
// The engine log: three levels (plain, warning, error) to the console and, once a file is set,
// to a log file. Tests capture what was written with Log::Capture.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  static void Info(std::string_view text) { Write(LogLevel::Info, text); }
  static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  static void Error(std::string_view text) { Write(LogLevel::Error, text); }
  // Safe from any thread.
  static void Write(LogLevel level, std::string_view text);

  // Also write every line to this file (appending). An empty path closes it.
  static void SetFile(const std::filesystem::path& path);
  // Console output on or off (tests keep it quiet unless LUMORA_LOG_CONSOLE is set).
  static void SetConsole(bool on);

  // While alive, records every line written. Captures nest; each sees every line.
  class Capture {
   public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::vector<LogEntry> Entries() const;
    // Lines of this level whose text contains `needle`.
    size_t Count(LogLevel level, std::string_view needle = {}) const;
    bool Contains(LogLevel level, std::string_view needle) const { return Count(level, needle) > 0; }
    void Clear();

   private:
    friend class Log;
    std::vector<LogEntry> entries_;
  };
};

}  // namespace engine
