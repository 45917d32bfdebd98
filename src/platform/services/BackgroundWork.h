#pragma once
// Work a stand-in runs on threads of its own (a dependency answer, a file read): each job runs
// `work` on a new thread; once it has finished, Poll() (main thread, once a frame) joins it and
// runs its `then` on the main thread. The destructor waits for every job still running and
// drops their `then`.

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace engine {

class BackgroundWork {
 public:
  BackgroundWork() = default;
  ~BackgroundWork() { WaitAll(); }
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;

  void Run(std::function<void()> work, std::function<void()> then = {});
  void Poll();
  // Waits until every job's work has finished (their `then` still waits for Poll).
  void WaitAll();
  size_t running() const { return jobs_.size(); }

 private:
  struct Job {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
    std::function<void()> then;
  };
  std::vector<Job> jobs_;
};

}  // namespace engine
