// The stand-ins' command-line flags: taken out of the argument list, checked, and applied to a
// running engine (settings file, seed, offline, determinism, the advert overlay).
#include <gtest/gtest.h>

#include <fstream>

#include "platform/services/AdOverlay.h"
#include "platform/services/Network.h"
#include "services/ServicesGameFixture.h"
#include "services/ServicesOptions.h"

using lumora::ServicesOptions;

namespace {

// Only the tests of Apply need an engine. Those of Extract work on plain strings and use TEST,
// under a suite name of their own because gtest does not allow TEST and TEST_F in one suite.
class ServicesOptionsTest : public services_test::ServicesGameTest {};

TEST(ServicesOptionsExtract, TakesItsFlagsAndLeavesTheRestInOrder) {
  // Mixes both spellings, a value in the next argument and one after "=". The separate value
  // "s.json" has to go along with its flag, while "10" stays because it belongs to "--frames".
  std::vector<std::string> args = {"--headless", "--services", "s.json", "--frames", "10", "--seed=42", "--offline"};
  ServicesOptions options;
  EXPECT_EQ(ServicesOptions::Extract(args, options), "");
  EXPECT_EQ(args, (std::vector<std::string>{"--headless", "--frames", "10"}));
  EXPECT_EQ(options.servicesFile, std::filesystem::path("s.json"));
  EXPECT_EQ(options.seed, 42u);
  EXPECT_TRUE(options.offline);
}

TEST(ServicesOptionsExtract, BadValuesAreErrorsAndChangeNothing) {
  // The cases are a missing value, a negative number, trailing characters, an empty value, and a
  // value on a flag that takes none.
  const std::vector<std::vector<std::string>> bad = {{"--seed"},     {"--seed", "-1"}, {"--seed", "12x"}, {"--seed="},
                                                     {"--services"}, {"--services="},  {"--offline=yes"}};
  for (const auto& line : bad) {
    std::vector<std::string> args = line;
    ServicesOptions options;
    EXPECT_NE(ServicesOptions::Extract(args, options), "") << line[0];
    // On an error the argument list must be left whole, even the flag that was at fault.
    EXPECT_EQ(args, line) << "untouched";
    EXPECT_FALSE(options.seed);
    EXPECT_FALSE(options.servicesFile);
  }
  EXPECT_NE(ServicesOptions::Usage().find("--services FILE"), std::string::npos);
}

TEST_F(ServicesOptionsTest, ApplyLoadsTheFileOverridesTheSeedAndGoesOffline) {
  const auto file = data_.path() / "my-services.json";
  // The temporary stream closes at the end of the statement, so the file is complete before Apply
  // reads it. The latency of 9 shows that the file was used, and the seed 5 is there to be
  // overridden by 77.
  std::ofstream(file) << R"({"seed": 5, "mediation": {"initLatency": 9}})";
  ServicesOptions options;
  options.servicesFile = file;
  options.seed = 77;
  options.offline = true;
  options.Apply(engine(), /*window=*/false);
  const engine::ServicesConfig& config = engine::Services::Get().config();
  EXPECT_DOUBLE_EQ(config.mediation.initLatency, 9);
  EXPECT_EQ(config.seed, 77u);
  EXPECT_EQ(engine::Network::Reachability(), engine::NetworkReachability::NotReachable);
  EXPECT_TRUE(engine::Services::Get().deterministic()) << "headless";
  auto* overlay = engine().scene().FindObjectOfType<engine::AdOverlay>();
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(overlay->gameObject()->persistent());
  EXPECT_FALSE(engine::Services::Get().screen().manualClose) << "headless adverts close by themselves";
}

// SetUp had switched determinism on, so finding it off shows that Apply changed it for a window.
TEST_F(ServicesOptionsTest, InAWindowThePlayerClosesAdvertsAndNothingWaits) {
  ServicesOptions{}.Apply(engine(), /*window=*/true);
  EXPECT_TRUE(engine::Services::Get().screen().manualClose);
  EXPECT_FALSE(engine::Services::Get().deterministic());
  EXPECT_EQ(engine::Network::Reachability(), engine::NetworkReachability::ViaLocalArea);
}

TEST_F(ServicesOptionsTest, ABrokenSettingsFileIsOneErrorAndTheGameGoesOn) {
  const auto file = data_.path() / "broken.json";
  std::ofstream(file) << "{ nope";
  ServicesOptions options;
  options.servicesFile = file;
  options.Apply(engine(), false);
  // Exactly one error: the broken file must not be reported again further on.
  EXPECT_EQ(log_.Count(engine::LogLevel::Error), 1u);
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "broken.json"));
  // Compared with a fresh ServicesConfig and not with the fixture's 0.5 s: after the failed read
  // the built-in defaults apply.
  EXPECT_DOUBLE_EQ(engine::Services::Get().config().mediation.initLatency,
                   engine::ServicesConfig{}.mediation.initLatency);
  // The engine must still step after the error.
  Frames(5);
}

}  // namespace
