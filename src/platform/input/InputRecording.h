#pragma once
// Recorded play: what crossed the pointer boundary, frame by frame, as JSON lines, so that any
// run (a person in the window, the bot headless) can be replayed headless to the same state.
//
//   {"recording":"lumora-input","version":1,"level":"Level_1","scene":"","seed":7,"width":540,"height":960}
//   {"dt":0.016666666666666666}
//   {"dt":0.016666666666666666,"in":[["md",270,480]]}
//   {"dt":0.017012,"in":[["mm",275,470],["mu",275,470]]}
//
// The first line names what was played and how (level or scene, services seed, surface size).
// Then one line per engine frame: the real seconds the frame was given, and the events that
// entered before it, in order: "md"/"mm"/"mu" mouse down/move/up at window coordinates,
// "fd"/"fm"/"fu" finger down/move/up at 0..1 of the surface with the finger id, "c" cancel.
// Numbers are written so that they read back to the same bits.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/PointerBoundary.h"

namespace engine {

struct RecordingHeader {
  std::string level;  // a stage name, or empty
  std::string scene;  // a scene path, or empty
  std::optional<uint64_t> seed;
  bool offline = false;
  int width = 540;
  int height = 960;
};

// Writes the recording while it is the boundary's tap. Lines reach the disk at least once per
// 60 frames and when it closes, so a run that crashes still leaves most of its input behind.
class InputRecorder : public PointerTap {
 public:
  ~InputRecorder() override;
  // Null, with the reason in `error`, when the file cannot be written.
  static std::unique_ptr<InputRecorder> Create(const std::filesystem::path& file, const RecordingHeader& header,
                                               std::string* error);
  // Starts listening at `boundary` (and stops at destruction or Close).
  void Attach(PointerBoundary& boundary);
  void Close();
  int64_t frames() const { return frames_; }

  void OnPointerEntered(const RawPointerEvent& event) override;
  void OnFrameStart(double realDelta) override;

 private:
  InputRecorder() = default;
  std::ofstream out_;
  PointerBoundary* boundary_ = nullptr;
  std::vector<RawPointerEvent> pending_;
  int64_t frames_ = 0;
};

// Gives a runner each frame's real time step and the input that enters before it.
class FrameFeed {
 public:
  virtual ~FrameFeed() = default;
  // Enters the next frame's events into `boundary` and sets its time step; false when there
  // are no more frames (the run ends).
  virtual bool NextFrame(PointerBoundary& boundary, double& realDelta) = 0;
};

// Reads a recording line by line while it plays; a frame feed for the headless runner.
class InputReplay : public FrameFeed {
 public:
  // Null, with "FILE:1: ..." in `error`, when the file or its first line cannot be read.
  static std::unique_ptr<InputReplay> Open(const std::filesystem::path& file, std::string* error);
  const RecordingHeader& header() const { return header_; }

  // The next frame: its time step and events. False at the end of the file, or on a damaged
  // line, when failed() is true and error() says "FILE:LINE: what is wrong".
  bool Next(double& realDelta, std::vector<RawPointerEvent>& events);
  bool NextFrame(PointerBoundary& boundary, double& realDelta) override;
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  int64_t frames() const { return frames_; }
  // "FILE:LINE" of the line read last, for messages of callers.
  std::string Where() const;

 private:
  InputReplay() = default;
  bool Fail(const std::string& what);
  std::filesystem::path file_;
  std::ifstream in_;
  RecordingHeader header_;
  int64_t line_ = 0;
  int64_t frames_ = 0;
  std::string error_;
};

}  // namespace engine
