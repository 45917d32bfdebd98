// The stand-ins' settings file: good values are read, and every kind of bad input is one error
// naming the file (and the key), with the defaults used and nothing thrown.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/log/Log.h"
#include "platform/services/ServicesConfig.h"
#include "support/EngineFixture.h"

using engine::LogLevel;
using engine::ServicesConfig;

namespace {

// Adds nothing to the engine fixture; the tests need its recorded log (log_) to count messages and
// its data folder (data_) for a path where no file exists.
class ServicesConfigTest : public testing_support::EngineTest {};

TEST_F(ServicesConfigTest, ReadsEveryKindOfValue) {
  // The second argument is only a name for messages; the text itself comes from the first, so no
  // file is needed.
  const ServicesConfig c = ServicesConfig::Parse(R"({
    "seed": 99, "offline": true, "closeDelay": 0.5,
    "mediation": {"initLatency": 2, "interstitial": {"loadLatency": 0.7, "loadFailRate": 0.25, "network": "X"},
                  "bannerRefresh": 0},
    "mobileAds": {"appOpen": {"length": 3.5}},
    "analytics": {"dependencyStatus": "UnavailableOther", "fetchLatency": 0.1},
    "review": {"requestFailRate": 1}})",
                                                 "test.json");
  EXPECT_EQ(c.seed, 99u);
  EXPECT_TRUE(c.offline);
  EXPECT_DOUBLE_EQ(c.closeDelay, 0.5);
  EXPECT_DOUBLE_EQ(c.mediation.initLatency, 2);
  EXPECT_DOUBLE_EQ(c.mediation.interstitial.loadLatency, 0.7);
  EXPECT_DOUBLE_EQ(c.mediation.interstitial.loadFailRate, 0.25);
  EXPECT_EQ(c.mediation.interstitial.network, "X");
  EXPECT_DOUBLE_EQ(c.mediation.interstitial.length, ServicesConfig{}.mediation.interstitial.length);  // untouched
  // Zero is a valid refresh time and must not be taken for a missing value; likewise the fail rate
  // of 1 below is the top of its range and still accepted.
  EXPECT_DOUBLE_EQ(c.mediation.bannerRefresh, 0);
  EXPECT_DOUBLE_EQ(c.mobileAds.appOpen.length, 3.5);
  EXPECT_EQ(c.analytics.dependencyStatus, "UnavailableOther");
  EXPECT_DOUBLE_EQ(c.review.requestFailRate, 1);
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
}

TEST_F(ServicesConfigTest, TheProjectsOwnFileIsClean) {
  const ServicesConfig c = ServicesConfig::Load(testing_support::AssetsDir() / ServicesConfig::kDefaultFile);
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
  // Unknown keys are reported as warnings, so a misspelt key in the project's file fails here
  // although it would not count as an error.
  EXPECT_EQ(log_.Count(LogLevel::Warning), 0u);
  EXPECT_GT(c.mediation.rewarded.length, 0);
}

TEST_F(ServicesConfigTest, AWrongValueIsOneErrorNamingFileAndKeyAndKeepsThatDefault) {
  const ServicesConfig defaults;
  struct Case {
    const char* text;
    const char* key;  // as it must appear in the message
  };
  // Covers wrong types (text, number or array in place of another kind) and numbers out of range:
  // a negative seed, a rate above 1 and a negative length.
  const Case cases[] = {
      {R"({"seed": "seven"})", "/seed"},
      {R"({"seed": -3})", "/seed"},
      {R"({"offline": 1})", "/offline"},
      {R"({"mediation": {"interstitial": {"loadFailRate": "high"}}})", "/mediation/interstitial/loadFailRate"},
      {R"({"mediation": {"interstitial": {"loadFailRate": 1.5}}})", "/mediation/interstitial/loadFailRate"},
      {R"({"mediation": {"rewarded": {"length": -1}}})", "/mediation/rewarded/length"},
      {R"({"mediation": {"banner": []}})", "/mediation/banner"},
      {R"({"analytics": {"dependencyStatus": 3}})", "/analytics/dependencyStatus"},
  };
  for (const Case& c : cases) {
    // The log gathers messages across cases, so it is emptied to make the count of one belong to
    // this case alone.
    log_.Clear();
    // Skipping the first character drops the case's own opening brace, so a good key can be put in
    // front: {"seed": -3} becomes {"closeDelay": 0.75, "seed": -3}.
    const ServicesConfig read = ServicesConfig::Parse(R"({"closeDelay": 0.75, )" + std::string(c.text + 1), "bad.json");
    EXPECT_EQ(log_.Count(LogLevel::Error), 1u) << c.text;
    EXPECT_TRUE(log_.Contains(LogLevel::Error, std::string("bad.json: ") + c.key)) << c.text;
    EXPECT_DOUBLE_EQ(read.closeDelay, 0.75) << "the good key beside it is still read: " << c.text;
    // These three defaults are checked in every case, whichever key was bad, so an error in one
    // value must not disturb the others.
    EXPECT_EQ(read.seed, defaults.seed) << c.text;
    EXPECT_DOUBLE_EQ(read.mediation.interstitial.loadFailRate, defaults.mediation.interstitial.loadFailRate) << c.text;
    EXPECT_DOUBLE_EQ(read.mediation.rewarded.length, defaults.mediation.rewarded.length) << c.text;
  }
}

TEST_F(ServicesConfigTest, AFileThatIsNotJsonOrMissingGivesTheDefaults) {
  // After the brace and the space, the n in column 3 could begin null; the o in column 4 cannot
  // continue it, so the error is placed there.
  const ServicesConfig a = ServicesConfig::Parse("{ not json", "broken.json");
  EXPECT_EQ(log_.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "broken.json: line 1, column 4: not valid JSON"));
  EXPECT_EQ(a.seed, ServicesConfig{}.seed);

  log_.Clear();
  // 1e400 is beyond the range of a double and ends in column 14. This fails the parse as a whole,
  // so even the good closeDelay of 2 is dropped, unlike a wrong value in readable JSON, which
  // costs only its own key.
  const ServicesConfig huge = ServicesConfig::Parse(R"({"seed": 1e400, "closeDelay": 2})", "huge.json");
  EXPECT_EQ(log_.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "huge.json: line 1, column 14: not valid JSON (number overflow"));
  EXPECT_DOUBLE_EQ(huge.closeDelay, ServicesConfig{}.closeDelay);

  log_.Clear();
  // Valid JSON, but a list at the top level holds no settings, so it is an error as well.
  ServicesConfig::Parse("[1, 2]", "array.json");
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "array.json"));

  log_.Clear();
  const ServicesConfig b = ServicesConfig::Load(data_.path() / "nowhere.json");
  EXPECT_EQ(log_.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "nowhere.json"));
  EXPECT_DOUBLE_EQ(b.mediation.initLatency, ServicesConfig{}.mediation.initLatency);
}

TEST_F(ServicesConfigTest, AnUnknownKeyOnlyWarns) {
  // The value 3 is not carried over to the similarly named initLatency, which keeps its default.
  const ServicesConfig c = ServicesConfig::Parse(R"({"mediation": {"initLatncy": 3}})", "typo.json");
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "typo.json: unknown key /mediation/initLatncy"));
  EXPECT_DOUBLE_EQ(c.mediation.initLatency, ServicesConfig{}.mediation.initLatency);
}

}  // namespace
