#pragma once
// Reminder notifications that bring the player back. Every launch cancels what is scheduled;
// each finished level (re)schedules three reminders at 08:00 one, three and seven days after
// that day, on the channel "LocalPush":
//
//   id     fire time (local)           text (one template at random, {0} = current stage index)
//   10001  today 00:00 + 1 d + 8 h     "Yesterday, you pass level {0}, let's make new goals!" ...
//   10002  today 00:00 + 3 d + 8 h
//   10003  today 00:00 + 7 d + 8 h
//
// A finish at 23:30 therefore gives 8.5 hours to the first. A reminder already delivered is not
// scheduled again (a warning names its status). The first manager created registers; it keeps
// its root object across scene loads when dontDestroyOnLoad.

#include <random>
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Engine.h"
#include "platform/services/LocalNotifications.h"

namespace lumora {

class NotificationManager;

// The class-wide state of NotificationManager, one per run of the game (engine::ClassState).
struct NotificationManagerState {
  engine::Ref<NotificationManager> instance;
  std::vector<std::string> normalCotent;
  std::vector<std::string> dailyrewardCotent;
  engine::NotificationChannel NotificationChannel;
  // The application's product name: the title of every reminder.
  std::string productName = "Lumora Makeover";
  std::mt19937_64 random;  // the reminder texts' stream, seeded at Initialize
};

class NotificationManager : public engine::Component {
 public:
  // --- Settings (scene data) ---
  bool dontDestroyOnLoad = true;

  // --- Class-wide state ---
  static NotificationManagerState& State() { return engine::ClassState<NotificationManagerState>(); }

  static void Initialize();
  static void SetupLocalPush();
  static void SetupPushNotify(int notificationId, int days, int hours, int minutes = 0);

  void Awake() override;
  void Start() override;
  std::string TypeName() const override { return "NotificationManager"; }
};

}  // namespace lumora
