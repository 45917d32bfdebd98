// The stand-ins' event files: one JSON line per event with the game time, kept in memory and
// written out by a background writer at least once a second and on pause and quit.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/services/JsonLine.h"
#include "platform/services/ServiceEventLog.h"
#include "platform/services/Services.h"
#include "support/EngineFixture.h"

using engine::JsonLine;
using engine::ServiceEventLog;

namespace {

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ServiceEventLogTest : public testing_support::EngineTest {
 protected:
  ServiceEventLog& log() { return engine::Services::Get().events(); }
  void Write(const char* file, const char* event) { log().Append(file, log().Begin().Add("event", event)); }
};

TEST(JsonLine, WritesValidJsonWithKeysInOrderAndEscapes) {
  JsonLine line;
  line.Add("text", "quote \" slash \\ newline \n tab \t bell \x07 é")
      .Add("int", 7)
      .Add("big", int64_t{1} << 40)
      .Add("half", 0.5)
      .Add("third", 1.0 / 3.0)
      .Add("nan", std::nan(""))
      .Add("yes", true)
      .AddNull("none")
      .BeginObject("params")
      .Add("level", "12")
      .EndObject()
      .AddRaw("raw", "[1,2]");
  const auto parsed = nlohmann::ordered_json::parse(line.Finish());
  EXPECT_EQ(parsed["text"], "quote \" slash \\ newline \n tab \t bell \x07 é");
  EXPECT_EQ(parsed["int"], 7);
  EXPECT_EQ(parsed["big"], int64_t{1} << 40);
  EXPECT_EQ(parsed["half"], 0.5);
  EXPECT_EQ(parsed["third"].get<double>(), 1.0 / 3.0);  // round-trips exactly
  EXPECT_TRUE(parsed["nan"].is_null());
  EXPECT_EQ(parsed["params"]["level"], "12");
  std::vector<std::string> keys;
  for (const auto& [k, v] : parsed.items()) keys.push_back(k);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"text", "int", "big", "half", "third", "nan", "yes", "none", "params", "raw"}));

  line.Clear();
  EXPECT_EQ(line.Add("a", 1).Finish(), R"({"a":1})");
  line.Clear();
  EXPECT_EQ(line.BeginObject("open").Finish(), R"({"open":{}})");  // unclosed objects are closed
}

TEST_F(ServiceEventLogTest, LinesCarryTheGameTimeAndReachTheDiskWithinASecond) {
  Frames(30);  // 0.5 s of game time
  clock().SetTimeScale(0);
  Write("x.jsonl", "first");
  const auto file = log().PathOf("x.jsonl");
  Frames(1);
  log().WaitIdle();
  EXPECT_EQ(ReadAll(file), "") << "buffered, not written in the frame it was logged";
  Seconds(1.1);  // real time goes on while the game stands still
  log().WaitIdle();
  const std::string text = ReadAll(file);
  ASSERT_FALSE(text.empty());
  const auto line = nlohmann::json::parse(text.substr(0, text.find('\n')));
  EXPECT_NEAR(line["t"].get<double>(), 0.5, 1e-6) << "game time, not real time";
  EXPECT_EQ(line["event"], "first");
}

TEST_F(ServiceEventLogTest, PauseAndQuitWriteEverythingOut) {
  Write("a.jsonl", "before pause");
  engine().ApplicationPause(true);
  EXPECT_NE(ReadAll(log().PathOf("a.jsonl")).find("before pause"), std::string::npos);
  Write("a.jsonl", "before quit");
  engine().ApplicationQuit();
  EXPECT_NE(ReadAll(log().PathOf("a.jsonl")).find("before quit"), std::string::npos);
}

TEST_F(ServiceEventLogTest, EndingTheEngineWritesTheRestAndLinesAccumulateAcrossRuns) {
  Write("b.jsonl", "one");
  Restart();
  Write("b.jsonl", "two");
  Restart();
  const std::string text = ReadAll(data_.path() / "b.jsonl");
  EXPECT_NE(text.find("\"one\""), std::string::npos);
  EXPECT_NE(text.find("\"two\""), std::string::npos);
  EXPECT_LT(text.find("\"one\""), text.find("\"two\""));
}

TEST_F(ServiceEventLogTest, AReplacementLandsAfterTheAppendsBeforeIt) {
  Write("state.json", "appended");
  log().Replace("state.json", "{\"whole\":true}\n");
  log().FlushAndWait();
  EXPECT_EQ(ReadAll(log().PathOf("state.json")), "{\"whole\":true}\n");
}

TEST_F(ServiceEventLogTest, AFileThatCannotBeWrittenIsReportedOnce) {
  std::filesystem::create_directories(data_.path() / "blocked.jsonl");  // a folder where the file should be
  Write("blocked.jsonl", "lost");
  log().FlushAndWait();
  Write("blocked.jsonl", "lost again");
  log().FlushAndWait();
  EXPECT_EQ(log_.Count(engine::LogLevel::Error, "event file not written"), 1u);
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "blocked.jsonl"));
}

// The writer thread drains the buffers while the main thread keeps appending, replacing and
// flushing: every line reaches its file once, in the order it was appended, and a replacement
// lands after the appends queued before it. (Also run under ThreadSanitizer.)
TEST_F(ServiceEventLogTest, AppendsFlushesAndTheWriterRaceWithoutLosingOrReorderingLines) {
  constexpr int kLines = 3000;
  for (int i = 0; i < kLines; ++i) {
    log().Append(i % 2 ? "odd.jsonl" : "even.jsonl", log().Begin().Add("n", int64_t{i}));
    if (i % 7 == 0) log().Flush();  // hand over while the writer may still be writing the last batch
    if (i == kLines / 2) log().Replace("state.json", "{\"half\":true}\n");
  }
  log().FlushAndWait();
  for (int parity = 0; parity < 2; ++parity) {
    std::ifstream in(log().PathOf(parity ? "odd.jsonl" : "even.jsonl"));
    int expected = parity;
    for (std::string text; std::getline(in, text); expected += 2)
      ASSERT_EQ(nlohmann::json::parse(text)["n"], expected) << text;
    EXPECT_EQ(expected, kLines + parity) << "every line arrived";
  }
  EXPECT_EQ(ReadAll(log().PathOf("state.json")), "{\"half\":true}\n");
}

}  // namespace
