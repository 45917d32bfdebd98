/*
 * Runs each job on a thread of its own and its follow-up on the thread that calls Poll; a shared
 * atomic flag tells Poll when the work has ended.
 */
#include "platform/services/BackgroundWork.h"

#include <exception>
#include <string>

#include "platform/log/Log.h"

namespace engine {

void BackgroundWork::Run(std::function<void()> work, std::function<void()> then) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([work = std::move(work), done] {
    // An exception leaving a thread's function would end the program, so it is logged here; the
    // job still counts as done and its `then` still runs.
    try {
      if (work) work();
    } catch (const std::exception& e) {
      Log::Error(std::string("[Services] background work failed: ") + e.what());
    } catch (...) {
      Log::Error("[Services] background work failed");
    }
    done->store(true);
  });
  jobs_.push_back({std::move(thread), std::move(done), std::move(then)});
}

void BackgroundWork::Poll() {
  // Callbacks are collected and run after the loop, because a `then` that calls Run adds to jobs_
  // and would disturb the walk.
  std::vector<std::function<void()>> ready;
  for (size_t i = 0; i < jobs_.size();) {
    if (jobs_[i].done->load()) {
      if (jobs_[i].thread.joinable()) jobs_[i].thread.join();
      if (jobs_[i].then) ready.push_back(std::move(jobs_[i].then));
      jobs_.erase(jobs_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  for (auto& then : ready) then();
}

void BackgroundWork::WaitAll() {
  for (Job& job : jobs_)
    if (job.thread.joinable()) job.thread.join();
}

}  // namespace engine
