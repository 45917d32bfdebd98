/*
 * Gathers event lines in one memory buffer per file and passes them as jobs to a single writer
 * thread, which does the disk work. A line goes from Begin through Append into its buffer; Flush
 * and Replace turn filled buffers into jobs on a queue guarded by mutex_. One queue and one thread
 * keep writes in the order they were handed over. Written strings return through spare_, so their
 * memory is used again.
 */
#include "platform/services/ServiceEventLog.h"

#include <fstream>
#include <utility>

#include "platform/log/Log.h"
#include "platform/storage/DataDir.h"
#include "platform/storage/Files.h"
#include "platform/time/Clock.h"

namespace engine {

ServiceEventLog::ServiceEventLog(std::filesystem::path dataDir, const Clock& clock)
    : dataDir_(std::move(dataDir)), clock_(clock) {}

ServiceEventLog::~ServiceEventLog() {
  // Flush before stopping_ is set, so the last lines are queued while the writer still runs.
  FlushAndWait();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (writer_.joinable()) writer_.join();
}

JsonLine& ServiceEventLog::Begin() {
  line_.Clear();
  line_.Add("t", clock_.time());
  return line_;
}

// The reference holds only until another new name grows buffers_, so use it at once.
ServiceEventLog::Buffer& ServiceEventLog::BufferFor(std::string_view name) {
  for (Buffer& b : buffers_)
    if (b.name == name) return b;
  buffers_.push_back({std::string(name), {}});
  return buffers_.back();
}

void ServiceEventLog::Append(std::string_view fileName, JsonLine& line) {
  Buffer& buffer = BufferFor(fileName);
  buffer.data.append(line.Finish());
  buffer.data.push_back('\n');
  ++linesAppended_;
}

void ServiceEventLog::Replace(std::string_view fileName, std::string content) {
  std::vector<Job> jobs;
  // Appends queued before the replacement must land first (they may be to the same file).
  for (Buffer& b : buffers_)
    if (!b.data.empty()) jobs.push_back({PathOf(b.name), std::exchange(b.data, TakeSpare()), false});
  jobs.push_back({PathOf(fileName), std::move(content), true});
  HandOver(std::move(jobs));
}

std::string ServiceEventLog::TakeSpare() {
  std::lock_guard lock(mutex_);
  if (spare_.empty()) return {};
  std::string buffer = std::move(spare_.back());
  spare_.pop_back();
  return buffer;
}

void ServiceEventLog::Flush() {
  std::vector<Job> jobs;
  for (Buffer& b : buffers_)
    if (!b.data.empty()) jobs.push_back({PathOf(b.name), std::exchange(b.data, TakeSpare()), false});
  if (!jobs.empty()) HandOver(std::move(jobs));
}

void ServiceEventLog::FlushAndWait() {
  Flush();
  WaitIdle();
}

void ServiceEventLog::WaitIdle() {
  std::unique_lock lock(mutex_);
  // An empty queue is not enough: the writer takes a job off before running it, and busy_ covers
  // that one.
  idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void ServiceEventLog::Tick(double realNow) {
  if (realNow - lastFlush_ < kFlushInterval) return;
  lastFlush_ = realNow;
  Flush();
}

void ServiceEventLog::HandOver(std::vector<Job> jobs) {
  {
    std::lock_guard lock(mutex_);
    for (Job& job : jobs) jobs_.push_back(std::move(job));
    // The thread starts with the first job, so a log that gets no lines never creates one.
    if (!writer_.joinable()) writer_ = std::thread([this] { WriterLoop(); });
  }
  wake_.notify_one();
}

void ServiceEventLog::WriterLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    // stopping_ ends the loop only once the queue is empty, so jobs still waiting at shutdown are
    // written.
    if (jobs_.empty()) {
      if (stopping_) return;
      continue;
    }
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    // The disk work runs unlocked, so the main thread can queue more jobs meanwhile.
    lock.unlock();
    RunJob(job);
    job.content.clear();
    lock.lock();
    constexpr size_t kKeptBuffers = 8;
    constexpr size_t kLargestKept = size_t{16} << 20;
    if (spare_.size() < kKeptBuffers && job.content.capacity() <= kLargestKept)
      spare_.push_back(std::move(job.content));
    busy_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
}

void ServiceEventLog::RunJob(const Job& job) {
  std::string error;
  bool ok = DataDir::Ensure(job.path.parent_path(), error);
  if (ok && job.replace) {
    ok = WriteFileAtomically(job.path, job.content, error);
  } else if (ok) {
    std::ofstream out(job.path, std::ios::binary | std::ios::app);
    out.write(job.content.data(), static_cast<std::streamsize>(job.content.size()));
    out.flush();
    if (!out) {
      ok = false;
      error = "cannot append to " + job.path.string();
    }
  }
  // A success forgets the path, so a file that fails again later is reported again, while repeated
  // failures in a row give one error.
  if (ok) {
    reported_.erase(job.path.string());
  } else if (reported_.insert(job.path.string()).second) {
    Log::Error("[Services] event file not written: " + error);
  }
}

}  // namespace engine
