/*
 * Prepares the notification channel and schedules reminders under fixed ids. Start runs
 * Initialize, which seeds the text stream, registers the channel and cancels old schedules, and
 * then fills the text templates. SetupLocalPush belongs after Start: reminders set earlier would
 * be cancelled by Initialize and would have no text. The templates, the channel and the random
 * stream are shared through the class-wide State.
 */
#include "services/NotificationManager.h"

#include <exception>
#include <random>

#include "model/PlayerData.h"
#include "platform/log/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/services/Services.h"

namespace lumora {
namespace {

using engine::Log;

// Registration, sending and updating must all use this id; Android does not show a notification
// whose channel was never registered.
constexpr const char* kChannelId = "LocalPush";

// Reminder texts draw from their own stream, seeded from the services seed at Initialize, so a
// run with --seed picks the same texts every time.
std::mt19937_64& Random() { return NotificationManager::State().random; }

// The search goes on behind the inserted text, so a replacement that itself contains `what` is not
// replaced again. `what` must not be empty, as an empty string matches at every position and the
// loop would not end.
std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

}  // namespace

void NotificationManager::Awake() {
  try {
    if (!State().instance) State().instance = this;
    if (dontDestroyOnLoad) {
      // Climbs to the topmost parent, so that the whole tree holding this component is kept and
      // not just its own object.
      engine::Transform* root = transform();
      while (root->parent()) root = root->parent();
      root->gameObject()->DontDestroyOnLoad();
    }
  } catch (const std::exception&) {
    // Registration never stops the game.
  }
}

void NotificationManager::Start() {
  Initialize();
  State().normalCotent = {"Yesterday, you pass level {0}, let's make new goals!",
                          "Great mind-challenging are waiting for you \xF0\x9F\xA5\xB0",
                          "We just update more level, let's explore \xE2\x9D\xA4"};
  State().dailyrewardCotent = {"Yesterday, you pass level {0}, let's make new goals!",
                               "We just update more level, let's explore \xE2\x9D\xA4"};
}

void NotificationManager::Initialize() {
  engine::Services& services = engine::Services::Get();
  // Seeding again restarts the stream, so each Initialize leads to the same sequence of texts for
  // the same seed.
  Random().seed(services.config().seed);
  engine::LocalNotifications& notifications = services.notifications();
  notifications.Initialize();
  engine::NotificationChannel channel;
  channel.id = kChannelId;
  channel.name = "Default Channel";
  channel.description = "Generic notifications";
  channel.importance = engine::NotificationImportance::Default;
  channel.canBypassDnd = false;
  channel.canShowBadge = false;
  channel.enableLights = false;
  channel.enableVibration = true;
  channel.vibrationPattern = {};
  channel.lockScreenVisibility = engine::LockScreenVisibility::Private;
  State().NotificationChannel = channel;
  notifications.RegisterNotificationChannel(State().NotificationChannel);
  notifications.CancelAllScheduledNotifications();
}

void NotificationManager::SetupPushNotify(int notificationId, int days, int hours, int minutes) {
  // Id 10004 draws from the daily reward texts, every other id from the normal ones. An empty list
  // gives an empty text, and the check also keeps size() - 1 from wrapping around.
  const std::vector<std::string>& templates =
      notificationId == 10004 ? State().dailyrewardCotent : State().normalCotent;
  std::string text;
  if (!templates.empty()) {
    std::uniform_int_distribution<size_t> pick(0, templates.size() - 1);
    text = templates[pick(Random())];
  }
  PlayerData* data = PlayerData::Current();
  // Without player data the level is given as 0; a template without {0} stays as it is.
  text = ReplaceAll(text, "{0}", std::to_string(data ? data->CurrentStageIndex() : 0));

  const engine::LocalDateTime::Parts today = engine::Engine::Get().clock().localNow().Split();
  // Counts from today's midnight, so hours and minutes are a time of day and not a delay. Called
  // on 10 March at 23:30 with 1, 8, 0, it adds 86400 + 28800 = 115200 s to 10 March 00:00 and gets
  // 11 March 08:00.
  const engine::LocalDateTime fireTime = engine::LocalDateTime::FromParts(today.year, today.month, today.day)
                                             .AddSeconds(days * 86400.0 + hours * 3600.0 + minutes * 60.0);
  engine::LocalNotification notification;
  notification.title = State().productName;
  notification.text = text;
  notification.smallIcon = "icon_0";
  notification.largeIcon = "icon_1";
  notification.fireTime = fireTime;

  engine::LocalNotifications& service = engine::Services::Get().notifications();
  // The status keeps one reminder per id: an unknown id is sent, a scheduled one gets the new text
  // and time, and any other status is only logged.
  const engine::NotificationStatus status = service.CheckScheduledNotificationStatus(notificationId);
  const std::string id = std::to_string(notificationId);
  switch (status) {
    case engine::NotificationStatus::Unknown:
      service.SendNotificationWithExplicitID(notification, kChannelId, notificationId);
      Log::Warning("[Notify] SendWithExplicitID " + id + ": " + text + " " + fireTime.ToString());
      break;
    case engine::NotificationStatus::Scheduled:
      service.UpdateScheduledNotification(notificationId, notification, kChannelId);
      Log::Warning("[Notify] UpdateScheduled " + id + ": " + text + " " + fireTime.ToString());
      break;
    default:
      Log::Warning("[Notify] Status of " + id + ": " + engine::NotificationStatusName(status));
      break;
  }
}

// The ids stay the same on each call, so finishing another level moves the pending reminders
// instead of adding more.
void NotificationManager::SetupLocalPush() {
  SetupPushNotify(10001, 1, 8, 0);
  SetupPushNotify(10002, 3, 8, 0);
  SetupPushNotify(10003, 7, 8, 0);
}

}  // namespace lumora
