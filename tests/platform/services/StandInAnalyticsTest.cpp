// The analytics and remote-configuration SDK in test mode: events land in analytics.jsonl with
// their parameters in order, the dependency check answers from another thread, and a fetch
// reads remote_config.json from the data folder, with bad files reported and the defaults kept.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/services/AnalyticsSdk.h"
#include "platform/services/Network.h"
#include "platform/services/Services.h"
#include "platform/services/ServicesTestSupport.h"
#include "support/EngineFixture.h"

using engine::AnalyticsParameter;
using engine::LastFetchStatus;
using engine::LogLevel;
using engine::RemoteConfigValue;
using engine::Services;
using engine::ServicesConfig;
using services_test::Events;

namespace {

// Sets short latencies that the waits in the tests are measured against: 0.2 s for the dependency
// check and 0.5 s for a fetch. A test that changes either has to change its waits too.
class StandInAnalyticsTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    ServicesConfig c;
    c.analytics.dependencyLatency = 0.2;
    c.analytics.fetchLatency = 0.5;
    Services::Get().Configure(c);
    Services::Get().SetDeterministic(true);
  }
  engine::AnalyticsSdk& sdk() { return Services::Get().analytics(); }
  // The temporary stream is closed at the end of the statement, so the whole text is in the file
  // before a following fetch reads it.
  void WriteRemote(const std::string& text) { std::ofstream(data_.path() / "remote_config.json") << text; }
  // Fetches and waits; returns whether the task faulted.
  bool Fetch() {
    // The fetch takes 0.5 s by the fixture's configuration; 0.6 s passes that, and the two extra
    // frames let the continuation reach the main thread.
    auto task = sdk().FetchAsync(0);
    bool continued = false;
    // The continuation writes to a local of this function, so it has to run before Fetch returns;
    // the check on continued below makes sure it did.
    task->ContinueWithOnMainThread([&](const engine::ServiceTask&) { continued = true; });
    Seconds(0.6);
    Frames(2);
    EXPECT_TRUE(task->IsCompleted());
    EXPECT_TRUE(continued);
    return task->IsFaulted();
  }
};

TEST_F(StandInAnalyticsTest, EventsAreWrittenWithTheirParametersInOrder) {
  sdk().LogEvent("no_internet");
  const AnalyticsParameter params[] = {{"level", std::string_view("12")},
                                       {"timeplayed", std::string_view("95")},
                                       {"value", 0.25},
                                       {"count", int64_t{3}}};
  sdk().LogEvent("level_pass", params);
  const auto events = Events(Services::kAnalyticsFile, "log_event");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["name"], "no_internet");
  // An event logged without parameters has no "params" key at all, rather than an empty object.
  EXPECT_FALSE(events[0].contains("params"));
  EXPECT_EQ(events[1]["name"], "level_pass");
  // Compares the dumped text because the order of the keys matters; the events are read as ordered
  // JSON, which keeps the order of the file. The strings "12" and "95" stay quoted while 0.25 and
  // 3 stay numbers.
  EXPECT_EQ(events[1]["params"].dump(), R"({"level":"12","timeplayed":"95","value":0.25,"count":3})");
}

TEST_F(StandInAnalyticsTest, EventsLoggedOnAnotherThreadAreWrittenFromTheMainThread) {
  std::thread([this] {
    const AnalyticsParameter p[] = {{"from", std::string_view("worker")}};
    sdk().LogEvent("threaded", p);
  }).join();
  // Reading the events flushes the log first, so an empty result means that the event has not been
  // appended yet, not that it is still buffered. The thread has already been joined, so its call
  // is over.
  EXPECT_TRUE(Events(Services::kAnalyticsFile, "log_event").empty());
  Frames(1);
  const auto events = Events(Services::kAnalyticsFile, "log_event");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["params"]["from"], "worker");
}

TEST_F(StandInAnalyticsTest, TheDependencyCheckAnswersFromAnotherThreadAfterItsLatency) {
  // The callback runs on the SDK's thread while the main thread reads these values, so they are
  // atomic.
  std::atomic<bool> answered{false};
  std::atomic<bool> otherThread{false};
  std::atomic<int> status{-1};
  const auto mainThread = std::this_thread::get_id();
  sdk().CheckAndFixDependenciesAsync([&](engine::DependencyStatus s) {
    otherThread = std::this_thread::get_id() != mainThread;
    status = static_cast<int>(s);
    // Set last, so once the main thread sees answered as true, the thread check and the status are
    // already in place.
    answered = true;
  });
  // 0.1 s is short of the 0.2 s latency; the next wait brings the total to 0.3 s.
  Seconds(0.1);
  EXPECT_FALSE(answered);
  Seconds(0.2);
  Frames(1);
  EXPECT_TRUE(answered);
  EXPECT_TRUE(otherThread);
  EXPECT_EQ(status, static_cast<int>(engine::DependencyStatus::Available));
}

// A headless run is the same every time: what the SDK's thread hands to the main thread runs
// in the frame after the one that started the thread, however late that thread gets going.
TEST_F(StandInAnalyticsTest, ASlowAnswerFromTheSdkThreadStillLandsInTheNextFrame) {
  int64_t landed = -1;
  sdk().CheckAndFixDependenciesAsync([&](engine::DependencyStatus) {
    // A real sleep, not game time. The Post below would come too late for the next frame if that
    // frame did not wait for this thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the SDK's thread is slow to answer
    engine().mainThread().Post([&] { landed = engine().clock().frameCount(); });
  });
  // The frame whose timer starts the answering thread notes the answer in the event file.
  for (int i = 0; i < 60 && Events(Services::kAnalyticsFile, "dependencies").empty(); ++i) Frames(1);
  // The loop above gives up after 60 frames, one second of game time, while the check needs 0.2 s;
  // this makes sure that it ended because the answer was noted.
  ASSERT_FALSE(Events(Services::kAnalyticsFile, "dependencies").empty());
  // Taken right after the frame that started the thread, so the posted work has to see exactly
  // this count plus one.
  const int64_t started = engine().clock().frameCount();
  Frames(1);
  EXPECT_EQ(landed, started + 1);
}

TEST_F(StandInAnalyticsTest, TheConfiguredDependencyStatusIsAnswered) {
  // Starts from the current configuration, so the short latencies from SetUp stay in force and 0.3
  // s is still long enough.
  ServicesConfig c = Services::Get().config();
  c.analytics.dependencyStatus = "UnavailableMissing";
  Services::Get().Configure(c);
  std::atomic<int> status{-1};
  sdk().CheckAndFixDependenciesAsync([&](engine::DependencyStatus s) { status = static_cast<int>(s); });
  Seconds(0.3);
  Frames(1);
  EXPECT_EQ(status, static_cast<int>(engine::DependencyStatus::UnavailableMissing));
  EXPECT_EQ(Events(Services::kAnalyticsFile, "dependencies")[0]["status"], "UnavailableMissing");
}

TEST_F(StandInAnalyticsTest, WithoutAFileTheFetchFailsAndTheDefaultsStay) {
  sdk().SetDefaultsAsync({{"time_show_ad", "30"}, {"is_show_aoa", "1"}});
  EXPECT_TRUE(Fetch());
  EXPECT_EQ(sdk().lastFetchStatus(), LastFetchStatus::Failure);
  // Activating after a failed fetch must leave the default in place, with its source still
  // reported as Default.
  sdk().ActivateAsync();
  const RemoteConfigValue v = sdk().GetValue("time_show_ad");
  EXPECT_EQ(v.StringValue, "30");
  EXPECT_EQ(v.source, RemoteConfigValue::Source::Default);
  // A key with neither a default nor a fetched value gives an empty string instead of failing.
  EXPECT_EQ(sdk().GetValue("unknown").StringValue, "");
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u) << "no file is a plain failed fetch";
  EXPECT_EQ(Events(Services::kAnalyticsFile, "fetch_complete")[0]["status"], "Failure");
}

TEST_F(StandInAnalyticsTest, AFetchedFileIsActiveOnlyAfterActivation) {
  sdk().SetDefaultsAsync({{"time_show_ad", "30"}, {"rating_config", "0"}});
  // Mixes a number, a string, a fraction and a boolean, since each value is read back as text: 20
  // becomes "20" and true becomes "true".
  WriteRemote(R"({"time_show_ad": 20, "rating_config": "1", "half": 0.5, "flag": true})");
  EXPECT_FALSE(Fetch());
  EXPECT_EQ(sdk().lastFetchStatus(), LastFetchStatus::Success);
  // Fetching and activating are separate steps: the fetched 20 is held back and the default is
  // still answered until ActivateAsync.
  EXPECT_EQ(sdk().GetValue("time_show_ad").StringValue, "30") << "fetched, not yet active";
  sdk().ActivateAsync();
  EXPECT_EQ(sdk().GetValue("time_show_ad").StringValue, "20");
  EXPECT_EQ(sdk().GetValue("time_show_ad").source, RemoteConfigValue::Source::Remote);
  EXPECT_EQ(sdk().GetValue("rating_config").StringValue, "1");
  EXPECT_EQ(sdk().GetValue("half").StringValue, "0.5");
  EXPECT_EQ(sdk().GetValue("flag").StringValue, "true");
  EXPECT_EQ(Events(Services::kAnalyticsFile, "activate")[0]["activated"], true);
}

TEST_F(StandInAnalyticsTest, ABadFileIsOneErrorNamingItAndTheKey) {
  sdk().SetDefaultsAsync({{"time_show_ad", "30"}, {"is_show_aoa", "1"}});
  // The t in column 3 could begin true, but the h in column 4 cannot continue it, so the error is
  // placed at column 4.
  WriteRemote("{ this is not json");
  EXPECT_TRUE(Fetch());
  EXPECT_EQ(log_.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "remote_config.json: line 1, column 4: not valid JSON"));

  log_.Clear();
  // The number overflows a double, which makes the whole file unreadable. Its last digit is in
  // column 22: the brace, 14 characters of quoted key, the colon, a space and five characters of
  // number.
  WriteRemote(R"({"time_show_ad": 1e400})");
  EXPECT_TRUE(Fetch());
  EXPECT_EQ(log_.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "remote_config.json: line 1, column 22: not valid JSON (number overflow"));

  log_.Clear();
  // The file is readable JSON, so the fetch as a whole succeeds; only the key with an object for a
  // value is reported and left out.
  WriteRemote(R"({"time_show_ad": {"nested": 1}, "is_show_aoa": 0})");
  EXPECT_FALSE(Fetch());
  EXPECT_EQ(log_.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "remote_config.json: /time_show_ad"));
  sdk().ActivateAsync();
  EXPECT_EQ(sdk().GetValue("time_show_ad").StringValue, "30") << "the bad key keeps its default";
  EXPECT_EQ(sdk().GetValue("is_show_aoa").StringValue, "0") << "the good key beside it is used";
}

TEST_F(StandInAnalyticsTest, OfflineTheFetchFails) {
  // A good file is in place, so the failure can only come from the network state.
  WriteRemote(R"({"time_show_ad": 20})");
  engine::Network::SetReachability(engine::NetworkReachability::NotReachable);
  EXPECT_TRUE(Fetch());
  EXPECT_EQ(Events(Services::kAnalyticsFile, "fetch_complete")[0]["reason"], "network unreachable");
}

TEST_F(StandInAnalyticsTest, AFetchMayBeStartedFromAnotherThread) {
  WriteRemote(R"({"time_show_ad": 25})");
  std::shared_ptr<engine::ServiceTask> task;
  // Joining before the wait means that task is set and may be read here; the fetch itself then
  // runs on while the main thread makes its frames.
  std::thread([&] { task = sdk().FetchAsync(0); }).join();
  Seconds(0.6);
  Frames(2);
  ASSERT_TRUE(task->IsCompleted());
  EXPECT_FALSE(task->IsFaulted());
  sdk().ActivateAsync();
  EXPECT_EQ(sdk().GetValue("time_show_ad").StringValue, "25");
}

}  // namespace
