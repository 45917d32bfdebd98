#pragma once
// The local notification service in test mode. What is scheduled lives in "notifications.json"
// in the data directory (read at Initialize, rewritten after every change), readable by a
// person:
//
//   {"channels": [{"id": "LocalPush", "name": "Default Channel", ...}],
//    "notifications": [{"id": 10001, "channel": "LocalPush", "title": "...", "text": "...",
//                       "smallIcon": "icon_0", "largeIcon": "icon_1",
//                       "fireTime": "2026-01-16 08:00:00", "status": "Scheduled"}]}
//
// A notification whose fire time has passed (by the clock's local date-time) reads as
// Delivered, also across runs. Every call goes to "notifications.jsonl". A file that cannot be
// read (not JSON, or not this shape) is renamed "notifications.json.damaged-<n>" with one error
// naming it, and the service starts with nothing scheduled. Before Initialize every status is
// Unavailable and every other call is ignored.

#include <map>
#include <string>

#include "platform/services/LocalNotifications.h"
#include "platform/services/Services.h"

namespace engine {

class StandInNotifications : public LocalNotifications, public ServiceTicker {
 public:
  static constexpr const char* kStateFile = "notifications.json";

  explicit StandInNotifications(Services& services) : services_(services) {}

  bool Initialize() override;
  void RegisterNotificationChannel(const NotificationChannel& channel) override;
  void CancelAllScheduledNotifications() override;
  void CancelNotification(int id) override;
  void SendNotificationWithExplicitID(const LocalNotification& notification, const std::string& channelId,
                                      int id) override;
  void UpdateScheduledNotification(int id, const LocalNotification& notification,
                                   const std::string& channelId) override;
  NotificationStatus CheckScheduledNotificationStatus(int id) override;

  void Tick() override;

  struct Entry {
    std::string channel;
    LocalNotification notification;
    NotificationStatus status = NotificationStatus::Scheduled;
  };
  // For tests and tools.
  const std::map<int, Entry>& entries() const { return entries_; }
  const std::map<std::string, NotificationChannel>& channels() const { return channels_; }

  // "2026-01-16 08:00:00" <-> the moment; false for any other text.
  static bool ParseTime(const std::string& text, LocalDateTime& out);

 private:
  JsonLine& Line(const char* event) { return services_.events().Begin().Add("event", event); }
  bool Ignored(const char* event);  // logs the call as ignored before Initialize
  void Load();
  void Save();
  bool Deliver();  // marks passed fire times as delivered; true when anything changed
  void AddNotification(JsonLine& line, int id, const std::string& channel, const LocalNotification& n);

  Services& services_;
  bool initialized_ = false;
  std::map<std::string, NotificationChannel> channels_;
  std::map<int, Entry> entries_;
};

}  // namespace engine
