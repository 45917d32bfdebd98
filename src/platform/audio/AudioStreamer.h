#pragma once
// The thread that decodes music ahead of the sound card: every few milliseconds it tops up the
// ring of each stream it was given. The sound card's callback never waits for it; the lock
// here is only between this thread and the main thread, which adds and removes streams.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class AudioStream;

class AudioStreamer {
 public:
  AudioStreamer();
  ~AudioStreamer();  // stops and joins the thread
  AudioStreamer(const AudioStreamer&) = delete;
  AudioStreamer& operator=(const AudioStreamer&) = delete;

  // The stream must already be filled once by the caller (so the first buffer finds sound);
  // from now on only this thread writes to it.
  void Add(std::shared_ptr<AudioStream> stream);
  // After this returns the thread no longer touches the stream (it may still hold it a moment).
  void Remove(const AudioStream* stream);

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::shared_ptr<AudioStream>> streams_;
  std::mutex fillMutex_;  // held while filling: Remove waits for a fill of its stream to end
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace engine
