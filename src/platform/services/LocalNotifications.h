#pragma once
// The device's local notification service (Android style): channels, notifications scheduled
// with explicit ids, their status, update and cancel. Main thread.

#include <optional>
#include <string>
#include <vector>

#include "platform/time/Clock.h"

namespace engine {

enum class NotificationImportance { None = 0, Low = 2, Default = 3, High = 4 };
enum class LockScreenVisibility { Secret = -1, Private = 0, Public = 1 };

struct NotificationChannel {
  std::string id;
  std::string name;
  std::string description;
  NotificationImportance importance = NotificationImportance::Default;
  bool canBypassDnd = false;
  bool canShowBadge = false;
  bool enableLights = false;
  bool enableVibration = true;
  std::vector<long> vibrationPattern;  // empty: none
  LockScreenVisibility lockScreenVisibility = LockScreenVisibility::Private;
};

struct LocalNotification {
  std::string title;
  std::string text;
  std::string smallIcon;
  std::string largeIcon;
  LocalDateTime fireTime;
  std::optional<double> repeatInterval;  // seconds; none: fires once
};

enum class NotificationStatus { Unavailable = -1, Unknown = 0, Scheduled = 1, Delivered = 2 };
const char* NotificationStatusName(NotificationStatus status);

class LocalNotifications {
 public:
  virtual ~LocalNotifications() = default;
  virtual bool Initialize() = 0;
  virtual void RegisterNotificationChannel(const NotificationChannel& channel) = 0;
  virtual void CancelAllScheduledNotifications() = 0;
  virtual void CancelNotification(int id) = 0;
  virtual void SendNotificationWithExplicitID(const LocalNotification& notification, const std::string& channelId,
                                              int id) = 0;
  virtual void UpdateScheduledNotification(int id, const LocalNotification& notification,
                                           const std::string& channelId) = 0;
  // Unknown for an id never scheduled (or cancelled); Delivered once its fire time has passed.
  virtual NotificationStatus CheckScheduledNotificationStatus(int id) = 0;
};

}  // namespace engine
