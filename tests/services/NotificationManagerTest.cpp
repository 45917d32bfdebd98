// Reminders: three at 08:00 one, three and seven days after a finished level, refreshed by later
// finishes, all cancelled at launch, with the stage's index in their text.
#include <gtest/gtest.h>

#include "platform/services/StandInNotifications.h"
#include "services/NotificationManager.h"
#include "services/ServicesGameFixture.h"

using namespace lumora;
using engine::LocalDateTime;
using engine::LogLevel;
using engine::NotificationStatus;
using engine::Services;

namespace {

// Each test calls Launch itself, so that it can set the clock or restart the game around it. After
// a restart the old `data` pointer belongs to an engine that is gone, and Launch replaces it.
class NotificationManagerTest : public services_test::ServicesGameTest {
 protected:
  void Launch() {
    // The data manager comes first because the reminder texts need the current stage, which the
    // tests read from it.
    data = MakeData();
    engine::GameObject::Create("NotificationManager")->AddComponent<NotificationManager>();
    Frames(1);
  }
  engine::StandInNotifications& service() {
    return dynamic_cast<engine::StandInNotifications&>(Services::Get().notifications());
  }
  DataManager* data = nullptr;
};

// Days are counted by the calendar and not in steps of 24 hours: from 23:30 on 10 March the first
// reminder is only 8.5 hours away, at 08:00 on the 11th. Three and seven days give the 13th and
// the 17th.
TEST_F(NotificationManagerTest, AFinishAt2330SchedulesThreeRemindersAt8) {
  Launch();
  const LocalDateTime finish = LocalDateTime::FromParts(2026, 3, 10, 23, 30);
  clock().SetLocalNow(finish);
  NotificationManager::SetupLocalPush();
  const auto& entries = service().entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_DOUBLE_EQ(entries.at(10001).notification.fireTime.seconds - finish.seconds, 8.5 * 3600);
  EXPECT_EQ(entries.at(10001).notification.fireTime.ToString(), "2026-03-11 08:00:00");
  EXPECT_EQ(entries.at(10002).notification.fireTime.ToString(), "2026-03-13 08:00:00");
  EXPECT_EQ(entries.at(10003).notification.fireTime.ToString(), "2026-03-17 08:00:00");
  for (const auto& [id, e] : entries) {
    EXPECT_EQ(e.channel, "LocalPush");
    EXPECT_EQ(e.status, NotificationStatus::Scheduled);
    EXPECT_EQ(e.notification.title, NotificationManager::State().productName);
    EXPECT_EQ(e.notification.smallIcon, "icon_0");
    EXPECT_EQ(e.notification.largeIcon, "icon_1");
    EXPECT_FALSE(e.notification.repeatInterval);
  }
  // The text stops at "1000", so it matches the ids 10001, 10002 and 10003, and the count covers
  // all three.
  EXPECT_EQ(log_.Count(LogLevel::Warning, "[Notify] SendWithExplicitID 1000"), 3u);
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, " 2026-03-11 08:00:00"));
}

TEST_F(NotificationManagerTest, TheChannelIsTheDefaultLocalPushChannel) {
  Launch();
  const engine::NotificationChannel& c = service().channels().at("LocalPush");
  EXPECT_EQ(c.name, "Default Channel");
  EXPECT_EQ(c.description, "Generic notifications");
  EXPECT_EQ(c.importance, engine::NotificationImportance::Default);
  EXPECT_FALSE(c.canBypassDnd);
  EXPECT_FALSE(c.canShowBadge);
  EXPECT_FALSE(c.enableLights);
  EXPECT_TRUE(c.enableVibration);
  EXPECT_TRUE(c.vibrationPattern.empty());
  EXPECT_EQ(c.lockScreenVisibility, engine::LockScreenVisibility::Private);
  EXPECT_EQ(NotificationManager::State().normalCotent.size(), 3u);
  EXPECT_EQ(NotificationManager::State().dailyrewardCotent.size(), 2u);
}

// 09:00 and 21:00 fall on the same date, so both calls work out the same three fire times. The log
// shows that the second call updated the entries that were still scheduled.
TEST_F(NotificationManagerTest, ALaterFinishTheSameDayRefreshesTheSameFireTimes) {
  Launch();
  clock().SetLocalNow(LocalDateTime::FromParts(2026, 3, 10, 9, 0));
  NotificationManager::SetupLocalPush();
  clock().SetLocalNow(LocalDateTime::FromParts(2026, 3, 10, 21, 0));
  NotificationManager::SetupLocalPush();
  EXPECT_EQ(log_.Count(LogLevel::Warning, "[Notify] UpdateScheduled 1000"), 3u);
  EXPECT_EQ(service().entries().at(10001).notification.fireTime.ToString(), "2026-03-11 08:00:00");
  EXPECT_EQ(service().entries().at(10003).notification.fireTime.ToString(), "2026-03-17 08:00:00");
}

TEST_F(NotificationManagerTest, ALaunchCancelsEveryScheduledReminder) {
  Launch();
  NotificationManager::SetupLocalPush();
  // The restart keeps the data folder and the clock, so the reminders can outlive the engine that
  // scheduled them.
  Restart();
  Launch();
  EXPECT_TRUE(service().entries().empty());
  // A count of 3 shows that the reminders did survive the restart and that the launch removed
  // them. An empty list alone would not tell this from losing them.
  EXPECT_EQ(services_test::Events(Services::kNotificationsFile, "cancel_all").back()["cancelled"], 3);
}

TEST_F(NotificationManagerTest, TheTemplateTakesTheStageIndexNotItsLevel) {
  Launch();
  auto stage = data->CurrentStage();
  ASSERT_TRUE(stage);
  // Index and level get different values so that the text shows which one was used.
  stage->index = 4;
  stage->level = 5;
  // A list of one text leaves no choice of text, and the placeholder appears twice to show that
  // each occurrence is filled in.
  NotificationManager::State().normalCotent = {"Yesterday, you pass level {0}, let's make new goals! ({0})"};
  NotificationManager::SetupPushNotify(10001, 1, 8);
  EXPECT_EQ(service().entries().at(10001).notification.text, "Yesterday, you pass level 4, let's make new goals! (4)");
  NotificationManager::State().dailyrewardCotent = {"daily {0}"};
  // Id 10004 draws on the daily reward texts, unlike 10001 above. One day after the fixture's 15
  // January, at 20:30, is the time expected below.
  NotificationManager::SetupPushNotify(10004, 1, 20, 30);
  EXPECT_EQ(service().entries().at(10004).notification.text, "daily 4");
  EXPECT_EQ(service().entries().at(10004).notification.fireTime.ToString(), "2026-01-16 20:30:00");
}

TEST_F(NotificationManagerTest, ADeliveredReminderIsNotScheduledAgain) {
  Launch();
  NotificationManager::SetupLocalPush();
  // The first finish was on 15 January, so reminder 10001 was due on the 16th at 08:00, an hour
  // before this.
  clock().SetLocalNow(LocalDateTime::FromParts(2026, 1, 16, 9, 0));  // past the first one
  NotificationManager::SetupLocalPush();
  EXPECT_TRUE(log_.Contains(LogLevel::Warning, "[Notify] Status of 10001: Delivered"));
  EXPECT_EQ(service().entries().at(10001).notification.fireTime.ToString(), "2026-01-16 08:00:00");
  // Three days from the 16th is the 19th. The first call had set the 18th, so this entry was moved
  // while the delivered one kept its time.
  EXPECT_EQ(service().entries().at(10002).notification.fireTime.ToString(), "2026-01-19 08:00:00")
      << "from the new day";
}

TEST_F(NotificationManagerTest, TheFirstManagerRegistersAndSurvivesSceneLoads) {
  Launch();
  NotificationManager* first = NotificationManager::State().instance.get();
  // Checked with no frame in between: the second manager must not take over the shared instance
  // even for a moment.
  engine::GameObject::Create("Second")->AddComponent<NotificationManager>();
  EXPECT_EQ(NotificationManager::State().instance.get(), first);
  EXPECT_TRUE(first->gameObject()->persistent());
}

}  // namespace
