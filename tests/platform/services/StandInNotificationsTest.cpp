// The local notification service in test mode: what is scheduled is kept in notifications.json
// with its channel, id, texts, fire time and status; a passed fire time reads as delivered, also
// after a restart; an unreadable file is set aside and the service starts afresh.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/services/LocalNotifications.h"
#include "platform/services/Services.h"
#include "platform/services/ServicesTestSupport.h"
#include "platform/services/StandInNotifications.h"
#include "support/EngineFixture.h"

using engine::LocalDateTime;
using engine::LocalNotification;
using engine::LogLevel;
using engine::NotificationStatus;
using engine::Services;
using services_test::Events;

namespace {

// Each test drives the service through its interface and then checks the status it reports, the
// events it logs or the JSON file it leaves.
class StandInNotificationsTest : public testing_support::EngineTest {
 protected:
  engine::LocalNotifications& service() { return Services::Get().notifications(); }
  // Initialize comes first, and the channel must exist before anything is sent, since a send to an
  // unknown channel is dropped. Tests that restart call this again.
  void Start() {
    service().Initialize();
    engine::NotificationChannel channel;
    channel.id = "LocalPush";
    channel.name = "Default Channel";
    service().RegisterNotificationChannel(channel);
  }
  // Builds a notification that differs between tests only in time and text, so a changed field in
  // the file can be traced to the call that set it.
  static LocalNotification At(LocalDateTime when, std::string text = "come back") {
    LocalNotification n;
    n.title = "Lumora";
    n.text = std::move(text);
    n.smallIcon = "icon_0";
    n.largeIcon = "icon_1";
    n.fireTime = when;
    return n;
  }
  // Waits for pending writes before opening the file, which could otherwise still hold an older
  // state. A missing or broken file makes parse throw, which fails the test.
  nlohmann::json File() {
    Services::Get().events().FlushAndWait();
    std::ifstream in(data_.path() / "notifications.json");
    return nlohmann::json::parse(in);
  }
  // Twenty hours ahead of the fixture's clock, so a notification sent for this time stays
  // scheduled until a test moves the clock.
  const LocalDateTime tomorrow8 = LocalDateTime::FromParts(2026, 1, 16, 8, 0, 0);  // the clock says 15 Jan, 12:00
};

TEST_F(StandInNotificationsTest, ScheduledNotificationsAreKeptInAFileAPersonCanRead) {
  Start();
  // Unknown is the answer of a running service that has no such id; before Initialize the answer
  // is Unavailable.
  EXPECT_EQ(service().CheckScheduledNotificationStatus(10001), NotificationStatus::Unknown);
  service().SendNotificationWithExplicitID(At(tomorrow8, "Yesterday, you pass level 3"), "LocalPush", 10001);
  EXPECT_EQ(service().CheckScheduledNotificationStatus(10001), NotificationStatus::Scheduled);

  const auto file = File();
  ASSERT_EQ(file["notifications"].size(), 1u);
  const auto& n = file["notifications"][0];
  EXPECT_EQ(n["id"], 10001);
  EXPECT_EQ(n["channel"], "LocalPush");
  EXPECT_EQ(n["title"], "Lumora");
  EXPECT_EQ(n["text"], "Yesterday, you pass level 3");
  EXPECT_EQ(n["fireTime"], "2026-01-16 08:00:00");
  EXPECT_EQ(n["status"], "Scheduled");
  EXPECT_EQ(file["channels"][0]["id"], "LocalPush");
  EXPECT_EQ(Events(Services::kNotificationsFile, "send")[0]["id"], 10001);
}

TEST_F(StandInNotificationsTest, APassedFireTimeReadsAsDeliveredAlsoAfterARestart) {
  Start();
  service().SendNotificationWithExplicitID(At(tomorrow8), "LocalPush", 10001);
  // Two days are 172800 s, so this one fires on 18 January at 08:00, still ahead when the clock is
  // set to the 16th at 09:00.
  service().SendNotificationWithExplicitID(At(tomorrow8.AddSeconds(2 * 86400)), "LocalPush", 10002);
  Restart();
  // Set before Start, so the service is initialised with the first fire time already an hour past.
  clock().SetLocalNow(LocalDateTime::FromParts(2026, 1, 16, 9, 0, 0));
  Start();
  EXPECT_EQ(service().CheckScheduledNotificationStatus(10001), NotificationStatus::Delivered);
  EXPECT_EQ(service().CheckScheduledNotificationStatus(10002), NotificationStatus::Scheduled);
  EXPECT_EQ(File()["notifications"][0]["status"], "Delivered");

  // The new time, 17 January at 08:00, lies in the future, so an update wrongly accepted would
  // turn the status back to Scheduled.
  service().UpdateScheduledNotification(10001, At(tomorrow8.AddSeconds(86400)), "LocalPush");
  EXPECT_EQ(service().CheckScheduledNotificationStatus(10001), NotificationStatus::Delivered)
      << "a delivered one is not rescheduled";

  // Only 10002 is still waiting, so the event counts one cancelled although two notifications are
  // known.
  service().CancelAllScheduledNotifications();
  EXPECT_EQ(service().CheckScheduledNotificationStatus(10002), NotificationStatus::Unknown);
  EXPECT_EQ(service().CheckScheduledNotificationStatus(10001), NotificationStatus::Delivered)
      << "in the tray, not scheduled";
  EXPECT_EQ(Events(Services::kNotificationsFile, "cancel_all")[0]["cancelled"], 1);
}

TEST_F(StandInNotificationsTest, ANotificationIsDeliveredWhileTheGameRuns) {
  Start();
  service().SendNotificationWithExplicitID(At(clock().localNow().AddSeconds(2)), "LocalPush", 7);
  Seconds(1);
  EXPECT_TRUE(Events(Services::kNotificationsFile, "delivered").empty());
  // The waits add up to 2.1 s, just past the fire time of 2 s. Delivery is logged as the clock
  // runs, with no status query to prompt it.
  Seconds(1.1);
  EXPECT_EQ(Events(Services::kNotificationsFile, "delivered").size(), 1u);
  EXPECT_EQ(service().CheckScheduledNotificationStatus(7), NotificationStatus::Delivered);
}

TEST_F(StandInNotificationsTest, UpdateReplacesAScheduledOneAndCancelRemovesIt) {
  Start();
  service().SendNotificationWithExplicitID(At(tomorrow8, "old"), "LocalPush", 10002);
  service().UpdateScheduledNotification(10002, At(tomorrow8.AddSeconds(3600), "new"), "LocalPush");
  // The interface does not expose the stored entries. The cast to a reference throws if the
  // service is another implementation, and at() throws if the id is gone, so neither can pass
  // unnoticed.
  auto& standIn = dynamic_cast<engine::StandInNotifications&>(service());
  EXPECT_EQ(standIn.entries().at(10002).notification.text, "new");
  EXPECT_EQ(standIn.entries().at(10002).notification.fireTime.ToString(), "2026-01-16 09:00:00");
  // Id 4 was never sent. An update does not create a notification; it is logged with the reason it
  // was ignored.
  service().UpdateScheduledNotification(4, At(tomorrow8), "LocalPush");
  EXPECT_EQ(Events(Services::kNotificationsFile, "update").back()["ignored"], "not scheduled");
  service().CancelNotification(10002);
  EXPECT_EQ(service().CheckScheduledNotificationStatus(10002), NotificationStatus::Unknown);
}

TEST_F(StandInNotificationsTest, BeforeInitialiseNothingIsAvailable) {
  EXPECT_EQ(service().CheckScheduledNotificationStatus(1), NotificationStatus::Unavailable);
  // A send before Initialize is dropped, not queued: after initialising, the id is Unknown instead
  // of Scheduled.
  service().SendNotificationWithExplicitID(At(tomorrow8), "LocalPush", 1);
  service().Initialize();
  EXPECT_EQ(service().CheckScheduledNotificationStatus(1), NotificationStatus::Unknown);
}

TEST_F(StandInNotificationsTest, AnUnknownChannelSendsNothing) {
  // Start is not used here because it would register a channel; this test needs a running service
  // with none of its own.
  service().Initialize();
  service().SendNotificationWithExplicitID(At(tomorrow8), "Nowhere", 1);
  EXPECT_EQ(service().CheckScheduledNotificationStatus(1), NotificationStatus::Unknown);
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "Nowhere"));
}

TEST_F(StandInNotificationsTest, AnUnreadableFileIsSetAsideAndAFreshOneStarted) {
  // The texts fail at different depths: broken syntax, an id of the wrong type, a fire time that
  // is no time, an id out of range and a number too large for a double. The large id is 2^32 + 1,
  // which cut to 32 bits would be 1.
  const char* bad[] = {"{ not json", R"({"notifications": [{"id": "ten"}]})",
                       R"({"notifications": [{"id": 1, "channel": "LocalPush", "title": "", "text": "", "smallIcon": "",
                           "largeIcon": "", "fireTime": "tomorrow", "status": "Scheduled"}]})",
                       // An id past 32 bits used to wrap into some other notification's id.
                       R"({"notifications": [{"id": 4294967297, "channel": "LocalPush", "title": "", "text": "",
                           "smallIcon": "", "largeIcon": "", "fireTime": "2026-01-16 08:00:00", "status": "Scheduled"}]})",
                       R"({"channels": [{"id": "c", "name": "", "description": "", "importance": 1e400}]})"};
  for (const char* text : bad) {
    // The restart comes first so the service of the previous round is gone before its folder is
    // emptied. Emptying it also removes the last damaged-1, which is why every round can expect
    // that same name.
    Restart();
    for (const auto& entry : std::filesystem::directory_iterator(data_.path()))
      std::filesystem::remove_all(entry.path());
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // Start reads it.
    std::ofstream(data_.path() / "notifications.json") << text;
    // Drops the messages of earlier rounds, so the single error counted below belongs to this
    // text.
    log_.Clear();
    Start();
    EXPECT_EQ(log_.Count(LogLevel::Error), 1u) << text;
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "notifications.json cannot be read")) << text;
    std::ifstream aside(data_.path() / "notifications.json.damaged-1");
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    const std::string kept((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, text) << "the damaged file is kept as it was";
    // Exactly one entry shows both that the service works after the damage and that nothing from
    // the bad file was carried over.
    service().SendNotificationWithExplicitID(At(tomorrow8), "LocalPush", 10001);
    EXPECT_EQ(File()["notifications"].size(), 1u) << "a fresh file";
  }
}

// The accepted form is the one ToString gives, so a time survives being written and read back. A
// missing clock part, a month of 13 and trailing text are each refused.
TEST(StandInNotificationsTime, ParsesOnlyTheTimesItWrites) {
  LocalDateTime t;
  EXPECT_TRUE(engine::StandInNotifications::ParseTime("2026-01-16 08:00:00", t));
  EXPECT_EQ(t.ToString(), "2026-01-16 08:00:00");
  EXPECT_FALSE(engine::StandInNotifications::ParseTime("2026-01-16", t));
  EXPECT_FALSE(engine::StandInNotifications::ParseTime("2026-13-16 08:00:00", t));
  EXPECT_FALSE(engine::StandInNotifications::ParseTime("2026-01-16 08:00:00 extra", t));
}

}  // namespace
