#include "platform/audio/AudioStreamer.h"

#include <algorithm>
#include <chrono>

#include "platform/audio/AudioStream.h"

namespace engine {

namespace {
// The ring holds about 170 ms; waking every 5 ms keeps it nearly full at any pitch the game uses.
constexpr auto kPeriod = std::chrono::milliseconds(5);
}  // namespace

AudioStreamer::AudioStreamer() : thread_([this] { Run(); }) {}

AudioStreamer::~AudioStreamer() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void AudioStreamer::Add(std::shared_ptr<AudioStream> stream) {
  if (!stream) return;
  {
    std::lock_guard lock(mutex_);
    streams_.push_back(std::move(stream));
  }
  wake_.notify_all();
}

void AudioStreamer::Remove(const AudioStream* stream) {
  std::lock_guard fill(fillMutex_);
  std::lock_guard lock(mutex_);
  std::erase_if(streams_, [stream](const std::shared_ptr<AudioStream>& s) { return s.get() == stream; });
}

void AudioStreamer::Run() {
  std::vector<std::shared_ptr<AudioStream>> work;
  while (true) {
    {
      // The list is read under the fill lock, so a stream removed meanwhile is never filled.
      std::lock_guard fill(fillMutex_);
      {
        std::lock_guard lock(mutex_);
        if (stop_) break;
        work = streams_;
      }
      for (const auto& s : work) s->Fill();
    }
    work.clear();
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, kPeriod, [this] { return stop_; });
  }
}

}  // namespace engine
