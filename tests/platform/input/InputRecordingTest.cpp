/*
 * Checks that pointer input recorded to a file replays as it happened. Raw events enter
 * PointerBoundary, the attached recorder stores them with the time step of their frame, and
 * InputReplay hands them back frame by frame or feeds them into a boundary. The tests share one
 * path under the fixture's data folder, so a later Write replaces the earlier content. A bad first
 * line makes Open fail, while a damaged frame further down lets Open succeed and only surfaces
 * when the replay reaches it.
 */
#include "platform/input/InputRecording.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/input/Input.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

using K = RawPointerKind;

class InputRecordingTest : public testing_support::EngineTest {
 protected:
  std::filesystem::path File() const { return data_.path() / "play.jsonl"; }
  // Binary mode keeps each "\n" as one byte on platforms that would translate it. The stream is a
  // temporary, so the file is flushed and closed when the statement ends, before a replay opens
  // it.
  void Write(const std::string& text) const { std::ofstream(File(), std::ios::binary) << text; }
  static constexpr const char* kHeader =
      "{\"recording\":\"lumora-input\",\"version\":1,\"level\":\"Level_1\",\"scene\":\"\",\"seed\":7,"
      "\"width\":540,\"height\":960}\n";
};

TEST_F(InputRecordingTest, WhatEnteredReadsBackToTheSameBitsFrameByFrame) {
  RecordingHeader header;
  header.level = "Level_2";
  // Needs more than 32 bits (the limit there is 4294967295), so a seed narrowed on the way would
  // not compare equal.
  header.seed = 12345678901234ull;
  header.offline = true;
  header.width = 600;
  header.height = 800;
  std::string error;
  auto recorder = InputRecorder::Create(File(), header, &error);
  ASSERT_TRUE(recorder) << error;
  PointerBoundary& boundary = PointerBoundary::Get();
  recorder->Attach(boundary);
  // The empty first frame must survive as a frame of its own. The finger coordinates, such as 1/3,
  // have no short decimal form, so the text must carry enough digits to restore the same float.
  const std::vector<std::vector<RawPointerEvent>> frames = {
      {},
      {{K::MouseDown, 101, 202}, {K::MouseMove, 103, 205}},
      {{K::MouseUp, 103, 205}, {K::FingerDown, 0.123456789f, 1.0f / 3.0f, 42}},
      {{K::FingerMove, 0.2f, 0.7f, 42}, {K::Cancel}},
  };
  const double steps[] = {1.0 / 60.0, 0.0171234567891, 2.5, 0};
  for (size_t i = 0; i < frames.size(); ++i) {
    // Events entered before a Step belong to the frame which that Step runs, so this order sets
    // the grouping checked below.
    for (const RawPointerEvent& e : frames[i]) boundary.Enter(e);
    engine().Step(steps[i]);
  }
  recorder->Close();

  auto replay = InputReplay::Open(File(), &error);
  ASSERT_TRUE(replay) << error;
  EXPECT_EQ(replay->header().level, "Level_2");
  EXPECT_EQ(replay->header().seed, header.seed);
  EXPECT_TRUE(replay->header().offline);
  EXPECT_EQ(replay->header().width, 600);
  // No recorded step is negative, so a Next that left dt untouched would fail the first
  // comparison.
  double dt = -1;
  std::vector<RawPointerEvent> events;
  for (size_t i = 0; i < frames.size(); ++i) {
    ASSERT_TRUE(replay->Next(dt, events)) << replay->error();
    EXPECT_EQ(dt, steps[i]) << "frame " << i;
    // A cancel carries no position of its own.
    std::vector<RawPointerEvent> wanted = frames[i];
    EXPECT_EQ(events, wanted) << "frame " << i;
  }
  // Next returns false at the end of the recording as well as on damage; failed() tells the two
  // apart.
  EXPECT_FALSE(replay->Next(dt, events));
  EXPECT_FALSE(replay->failed());
}

TEST_F(InputRecordingTest, ADamagedFrameStopsTheReplayNamingItsLine) {
  struct Case {
    const char* line;
    const char* says;
  };
  // 1e400 is well-formed JSON but lies beyond the range of a double (about 1.8e308), so it counts
  // as a damaged line rather than a bad time step.
  const Case cases[] = {
      {"{\"dt\":0.0166", "damaged line"},
      {"[1,2]", "needs a number \"dt\""},
      {"{\"dt\":-1}", "bad time step"},
      {"{\"dt\":1e400}", "damaged line"},
      {"{\"dt\":0.01,\"in\":{}}", "not a list"},
      {"{\"dt\":0.01,\"in\":[[\"zz\",1,2]]}", "unknown event kind \"zz\""},
      {"{\"dt\":0.01,\"in\":[[\"md\",1]]}", "needs 2 values"},
      {"{\"dt\":0.01,\"in\":[[\"fd\",0.1,0.2]]}", "needs 3 values"},
      {"{\"dt\":0.01,\"in\":[[\"mm\",\"a\",2]]}", "not a number"},
  };
  for (const Case& c : cases) {
    Write(std::string(kHeader) + "{\"dt\":0.02}\n" + c.line + "\n{\"dt\":0.02}\n");
    std::string error;
    auto replay = InputReplay::Open(File(), &error);
    ASSERT_TRUE(replay) << error;
    double dt = 0;
    std::vector<RawPointerEvent> events;
    EXPECT_TRUE(replay->Next(dt, events));
    EXPECT_FALSE(replay->Next(dt, events)) << c.line;
    ASSERT_TRUE(replay->failed()) << c.line;
    EXPECT_NE(replay->error().find(File().string() + ":3: "), std::string::npos) << replay->error();
    EXPECT_NE(replay->error().find(c.says), std::string::npos) << c.line << " -> " << replay->error();
    EXPECT_FALSE(replay->Next(dt, events));  // stays stopped
  }
}

TEST_F(InputRecordingTest, AFileThatIsNoRecordingIsRefusedAtItsFirstLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "empty file"},
      {"hello\n", "damaged first line"},
      {"{\"level\":\"Level_1\"}\n", "not a recording"},
      {"{\"recording\":\"lumora-input\",\"version\":9,\"width\":5,\"height\":5}\n", "recording version 9"},
      {"{\"recording\":\"lumora-input\",\"version\":1,\"width\":0,\"height\":960}\n", "bad surface size"},
  };
  for (const auto& [text, says] : cases) {
    Write(text);
    std::string error;
    EXPECT_FALSE(InputReplay::Open(File(), &error)) << text;
    EXPECT_NE(error.find(File().string() + ":1: "), std::string::npos) << error;
    EXPECT_NE(error.find(says), std::string::npos) << text << " -> " << error;
  }
  std::string error;
  EXPECT_FALSE(InputReplay::Open(data_.path() / "missing.jsonl", &error));
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

TEST_F(InputRecordingTest, AReplayFeedsItsEventsIntoTheBoundaryBeforeEachFrame) {
  Write(std::string(kHeader) + "{\"dt\":0.5,\"in\":[[\"md\",10,20]]}\n{\"dt\":0.25,\"in\":[[\"mu\",10,20]]}\n");
  std::string error;
  auto replay = InputReplay::Open(File(), &error);
  ASSERT_TRUE(replay) << error;
  PointerBoundary& boundary = PointerBoundary::Get();
  double dt = 0;
  ASSERT_TRUE(replay->NextFrame(boundary, dt));
  // NextFrame only enters the events and hands back the time step; the caller must run the frame
  // with it before the pointer state can be read.
  engine().Step(dt);
  EXPECT_TRUE(Input::Get().GetPointerDown());
  ASSERT_TRUE(replay->NextFrame(boundary, dt));
  engine().Step(dt);
  EXPECT_TRUE(Input::Get().GetPointerUp());
  // 0.5 + 0.25, the sum of both recorded steps.
  EXPECT_DOUBLE_EQ(clock().realtimeSinceStartup(), 0.75);
  EXPECT_FALSE(replay->NextFrame(boundary, dt));
}

}  // namespace
