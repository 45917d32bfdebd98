#pragma once
// The event files of the SDK stand-ins: one JSON object per line, appended to a file in the
// engine's data directory ("ads.jsonl", "analytics.jsonl", ...), each line starting with the
// game clock's time:
//
//   {"t":12.5,"event":"load","format":"INTER","unit":"inter-unit"}
//
// Appends go to an in-memory buffer; the buffers are handed to a writer thread at least once a
// second of real time, when the application pauses or quits, and when the log is destroyed, so
// no frame waits on the disk. Replace() writes a whole file (atomically) on the same thread, in
// order with the appends. A file that cannot be written is reported once as an error naming it.
// Append, Replace and Flush are main-thread operations.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/services/JsonLine.h"

namespace engine {

class Clock;

class ServiceEventLog {
 public:
  // Files go to `dataDir`; line times come from `clock` (game time).
  ServiceEventLog(std::filesystem::path dataDir, const Clock& clock);
  ~ServiceEventLog();
  ServiceEventLog(const ServiceEventLog&) = delete;
  ServiceEventLog& operator=(const ServiceEventLog&) = delete;

  // A line already holding the time ("t"); add fields, then Append it. The same object is
  // handed out each time: finish one line before starting the next.
  JsonLine& Begin();
  void Append(std::string_view fileName, JsonLine& line);
  // Replaces the whole file with `content`, after every append queued so far.
  void Replace(std::string_view fileName, std::string content);

  // Hands the buffers to the writer (no waiting).
  void Flush();
  // Flush and wait until everything handed over is on disk (pause, quit, tests).
  void FlushAndWait();
  // Waits until what was handed over is on disk, handing over nothing new (tests).
  void WaitIdle();
  // Called once a frame with the real time; flushes when a second went by since the last one.
  void Tick(double realNow);

  std::filesystem::path PathOf(std::string_view fileName) const { return dataDir_ / std::string(fileName); }
  // Lines appended since creation, for diagnostics and tests.
  uint64_t linesAppended() const { return linesAppended_; }

  static constexpr double kFlushInterval = 1.0;

 private:
  struct Buffer {
    std::string name;
    std::string data;
  };
  struct Job {
    std::filesystem::path path;
    std::string content;
    bool replace = false;
  };
  Buffer& BufferFor(std::string_view name);
  std::string TakeSpare();  // an emptied buffer the writer gave back (its memory is warm), or a new one
  void HandOver(std::vector<Job> jobs);
  void WriterLoop();
  void RunJob(const Job& job);

  std::filesystem::path dataDir_;
  const Clock& clock_;
  JsonLine line_;
  std::vector<Buffer> buffers_;
  double lastFlush_ = 0;
  uint64_t linesAppended_ = 0;

  // Writer thread state (guarded by mutex_).
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Job> jobs_;
  std::vector<std::string> spare_;  // written buffers, emptied, kept for reuse
  bool busy_ = false;
  bool stopping_ = false;
  std::thread writer_;
  std::set<std::string> reported_;  // writer thread only: files already reported as failing
};

}  // namespace engine
