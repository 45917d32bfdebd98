/*
 * Simulates a phone's local notifications: channels and notifications live in two maps that are
 * mirrored to a JSON state file, while each operation is also logged to the notifications event
 * file. Initialize must come first, as it loads the saved state; until then changes are logged as
 * ignored and Tick does nothing. No timer is set per notification: Deliver compares fire times
 * with the local clock, and Tick and several of the operations call it. Deliver only changes
 * memory, so saving is left to its callers.
 */
#include "platform/services/StandInNotifications.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/log/Log.h"
#include "platform/storage/Files.h"
#include "platform/storage/JsonReading.h"

namespace engine {
namespace {

using OrderedJson = nlohmann::ordered_json;

// These names are stored in the state file and read back by ParseVisibility, so changing one makes
// existing files fail to load.
const char* VisibilityName(LockScreenVisibility v) {
  switch (v) {
    case LockScreenVisibility::Secret:
      return "Secret";
    case LockScreenVisibility::Private:
      return "Private";
    case LockScreenVisibility::Public:
      return "Public";
  }
  return "Private";
}

// Inverts NotificationStatusName by trying the values -1 to 2, which keeps the spellings in one
// place. A new status outside that range would be saved but refused on the next load. On failure
// out is left untouched.
bool ParseStatus(const std::string& name, NotificationStatus& out) {
  for (int i = -1; i <= 2; ++i) {
    const auto status = static_cast<NotificationStatus>(i);
    if (name == NotificationStatusName(status)) {
      out = status;
      return true;
    }
  }
  return false;
}

bool ParseVisibility(const std::string& name, LockScreenVisibility& out) {
  for (int i = -1; i <= 1; ++i) {
    const auto v = static_cast<LockScreenVisibility>(i);
    if (name == VisibilityName(v)) {
      out = v;
      return true;
    }
  }
  return false;
}

// Reads one field, or throws a JsonFault naming it (Load sets the file aside).
template <class T>
T Get(const OrderedJson& object, const char* key, const std::string& where) {
  const std::string ptr = JsonPointerJoin(where, key);
  const OrderedJson& v = JsonAt(object, key, where);
  if constexpr (std::is_same_v<T, std::string>) {
    return JsonString(v, ptr);
  } else if constexpr (std::is_same_v<T, bool>) {
    // Has to come before the is_integral_v branch, because bool counts as an integral type and
    // would otherwise be read as a number.
    return JsonBool(v, ptr);
  } else if constexpr (std::is_same_v<T, double>) {
    return JsonNumber(v, ptr);
  } else if constexpr (std::is_integral_v<T>) {
    return JsonInteger<T>(v, ptr);
  } else {
    // Reached by any type not handled above; the assertion turns an unsupported one into a compile
    // error.
    static_assert(std::is_same_v<T, std::vector<long>>);
    if (!v.is_array()) JsonFail(ptr, "expected a list of whole numbers, found " + JsonKind(v));
    T out;
    // Each element is read under its own index, so a fault points at the bad number and not just
    // at the list.
    for (size_t i = 0; i < v.size(); ++i) out.push_back(JsonInteger<long>(v[i], JsonPointerJoin(ptr, i)));
    return out;
  }
}

// Compares against the known values instead of casting, because they have a gap: 0, 2, 3 and 4 are
// accepted, and 1 is refused.
bool ParseImportance(int value, NotificationImportance& out) {
  for (NotificationImportance i : {NotificationImportance::None, NotificationImportance::Low,
                                   NotificationImportance::Default, NotificationImportance::High})
    if (static_cast<int>(i) == value) {
      out = i;
      return true;
    }
  return false;
}

}  // namespace

// The names go into both the event file and the state file, where ParseStatus has to recognise
// them again. A value outside the enum comes out as "Unknown".
const char* NotificationStatusName(NotificationStatus status) {
  switch (status) {
    case NotificationStatus::Unavailable:
      return "Unavailable";
    case NotificationStatus::Unknown:
      return "Unknown";
    case NotificationStatus::Scheduled:
      return "Scheduled";
    case NotificationStatus::Delivered:
      return "Delivered";
  }
  return "Unknown";
}

bool StandInNotifications::ParseTime(const std::string& text, LocalDateTime& out) {
  int year, month, day, hour, minute, second;
  char tail;
  // The extra %c detects trailing text. "2026-01-16 08:00:00" fills six fields and passes; the
  // same text with a "Z" or a space after it fills seven and is refused, and a date alone fills
  // only three.
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &year, &month, &day, &hour, &minute, &second, &tail) != 6)
    return false;
  // sscanf accepts any whole numbers, so the ranges are checked before FromParts sees them; out is
  // written only after they pass.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 60)
    return false;
  out = LocalDateTime::FromParts(year, month, day, hour, minute, second);
  return true;
}

// Guard for the operations that change state: true means the call was logged as ignored and the
// caller must return without touching the maps.
bool StandInNotifications::Ignored(const char* event) {
  if (initialized_) return false;
  services_.events().Append(Services::kNotificationsFile, Line(event).Add("ignored", "not initialized"));
  return true;
}

// May be called repeatedly: only the first call loads the file, so a later one can't overwrite the
// state in memory. It returns true in every case, even when the saved file was unreadable.
bool StandInNotifications::Initialize() {
  const bool first = !initialized_;
  if (first) {
    Load();
    initialized_ = true;
  }
  services_.events().Append(Services::kNotificationsFile,
                            Line("initialize").Add("scheduled", static_cast<int64_t>(entries_.size())));
  // Catches up on notifications that fell due while the program was not running. It comes after
  // the "initialize" line, so their "delivered" lines follow it in the event file.
  if (first && Deliver()) Save();
  return true;
}

void StandInNotifications::Load() {
  const std::filesystem::path file = services_.events().PathOf(kStateFile);
  std::error_code ec;
  // A missing file is the normal first start: the maps stay empty and nothing is logged.
  if (!std::filesystem::exists(file, ec)) return;
  std::string text, error;
  std::string problem;
  if (!ReadFileText(file, text, error)) {
    problem = error;
  } else {
    const bool read = ReadJson<OrderedJson>(text, problem, [&](const OrderedJson& root) {
      if (!root.is_object()) JsonFail("", "the top level must be an object");
      // Filled as locals and moved into the members only at the end, so a fault halfway through
      // the file leaves no partial state behind.
      std::map<std::string, NotificationChannel> channels;
      std::map<int, Entry> entries;
      // Stands in for a missing list, which counts as empty. It needs a name because the two
      // references below may bind to it.
      const OrderedJson noItems = OrderedJson::array();
      const OrderedJson& channelList = root.contains("channels") ? root["channels"] : noItems;
      const OrderedJson& notificationList = root.contains("notifications") ? root["notifications"] : noItems;
      if (!channelList.is_array()) JsonFail("/channels", "must be an array");
      if (!notificationList.is_array()) JsonFail("/notifications", "must be an array");
      for (size_t i = 0; i < channelList.size(); ++i) {
        const std::string where = "/channels/" + std::to_string(i);
        const OrderedJson& c = channelList[i];
        if (!c.is_object()) JsonFail(where, "must be an object");
        NotificationChannel channel;
        channel.id = Get<std::string>(c, "id", where);
        channel.name = Get<std::string>(c, "name", where);
        channel.description = Get<std::string>(c, "description", where);
        if (!ParseImportance(Get<int>(c, "importance", where), channel.importance))
          JsonFail(where + "/importance", "is not an importance (0, 2, 3 or 4)");
        channel.canBypassDnd = Get<bool>(c, "canBypassDnd", where);
        channel.canShowBadge = Get<bool>(c, "canShowBadge", where);
        channel.enableLights = Get<bool>(c, "enableLights", where);
        channel.enableVibration = Get<bool>(c, "enableVibration", where);
        channel.vibrationPattern = Get<std::vector<long>>(c, "vibrationPattern", where);
        if (!ParseVisibility(Get<std::string>(c, "lockScreenVisibility", where), channel.lockScreenVisibility))
          JsonFail(where + "/lockScreenVisibility", "is not a visibility");
        // If an id occurs twice in the file, the later entry wins; the same holds for
        // notifications below.
        channels[channel.id] = channel;
      }
      for (size_t i = 0; i < notificationList.size(); ++i) {
        const std::string where = "/notifications/" + std::to_string(i);
        const OrderedJson& n = notificationList[i];
        if (!n.is_object()) JsonFail(where, "must be an object");
        Entry entry;
        const int id = Get<int>(n, "id", where);
        entry.channel = Get<std::string>(n, "channel", where);
        entry.notification.title = Get<std::string>(n, "title", where);
        entry.notification.text = Get<std::string>(n, "text", where);
        entry.notification.smallIcon = Get<std::string>(n, "smallIcon", where);
        entry.notification.largeIcon = Get<std::string>(n, "largeIcon", where);
        if (!ParseTime(Get<std::string>(n, "fireTime", where), entry.notification.fireTime))
          JsonFail(where + "/fireTime", "is not a time like \"2026-01-16 08:00:00\"");
        // The one optional field: absent or null means no interval, and Save writes null in that
        // case.
        if (n.contains("repeatInterval") && !n["repeatInterval"].is_null())
          entry.notification.repeatInterval = Get<double>(n, "repeatInterval", where);
        if (!ParseStatus(Get<std::string>(n, "status", where), entry.status))
          JsonFail(where + "/status", "is not a notification status");
        entries[id] = entry;
      }
      channels_ = std::move(channels);
      entries_ = std::move(entries);
    });
    // From here on the file has failed, either in reading or in parsing, and problem holds the
    // reason.
    if (read) return;
  }
  // Keep the unreadable file for whoever wants to look at it, and start afresh.
  std::filesystem::path aside;
  // Takes the first free number, so with ".damaged-1" already present the file becomes
  // ".damaged-2" and earlier copies survive.
  for (int n = 1;; ++n) {
    aside = file;
    aside += ".damaged-" + std::to_string(n);
    if (!std::filesystem::exists(aside, ec)) break;
  }
  // The error code form doesn't throw; a failed move only changes the message below, and start-up
  // goes on.
  std::filesystem::rename(file, aside, ec);
  Log::Error("[Services] " + file.string() + " cannot be read (" + problem + "); " +
             (ec ? "it could not be moved aside (" + ec.message() + ")" : "set aside as " + aside.filename().string()) +
             ", starting with no notifications");
}

// Writes the complete state each time. The keys must match those Load reads, since a required
// field that is missing makes Load reject the whole file.
void StandInNotifications::Save() {
  // The ordered JSON type keeps keys in the order they are added here, where the default type
  // would sort them.
  OrderedJson root = OrderedJson::object();
  root["channels"] = OrderedJson::array();
  for (const auto& [id, c] : channels_) {
    root["channels"].push_back({{"id", c.id},
                                {"name", c.name},
                                {"description", c.description},
                                {"importance", static_cast<int>(c.importance)},
                                {"canBypassDnd", c.canBypassDnd},
                                {"canShowBadge", c.canShowBadge},
                                {"enableLights", c.enableLights},
                                {"enableVibration", c.enableVibration},
                                {"vibrationPattern", c.vibrationPattern},
                                {"lockScreenVisibility", VisibilityName(c.lockScreenVisibility)}});
  }
  root["notifications"] = OrderedJson::array();
  for (const auto& [id, e] : entries_) {
    OrderedJson n = {{"id", id},
              {"channel", e.channel},
              {"title", e.notification.title},
              {"text", e.notification.text},
              {"smallIcon", e.notification.smallIcon},
              {"largeIcon", e.notification.largeIcon},
              {"fireTime", e.notification.fireTime.ToString()},
              {"repeatInterval", nullptr},
              {"status", NotificationStatusName(e.status)}};
    if (e.notification.repeatInterval) n["repeatInterval"] = *e.notification.repeatInterval;
    root["notifications"].push_back(std::move(n));
  }
  // The replace handler swaps invalid UTF-8 in a title or text for a substitute character; the
  // default handler would throw, and the save would be lost.
  services_.events().Replace(kStateFile, root.dump(2, ' ', false, OrderedJson::error_handler_t::replace) + "\n");
}

// Marks every scheduled notification whose time has come and returns whether there was one, so
// that callers can skip a needless save. Entries stay in the map as Delivered, which lets their
// status still be asked for. Those due together are logged in order of id, not of fire time.
bool StandInNotifications::Deliver() {
  const LocalDateTime now = services_.engine().clock().localNow();
  bool changed = false;
  for (auto& [id, e] : entries_) {
    // The fire time itself counts as due: one set for 08:00:00 is delivered when the clock reads
    // 08:00:00.
    if (e.status != NotificationStatus::Scheduled || now < e.notification.fireTime) continue;
    e.status = NotificationStatus::Delivered;
    changed = true;
    services_.events().Append(Services::kNotificationsFile, Line("delivered")
                                                                .Add("id", id)
                                                                .Add("title", e.notification.title)
                                                                .Add("text", e.notification.text)
                                                                .Add("fireTime", e.notification.fireTime.ToString()));
  }
  return changed;
}

void StandInNotifications::Tick() {
  // Saves only after a delivery, so an idle frame writes nothing to disk.
  if (initialized_ && Deliver()) Save();
}

void StandInNotifications::RegisterNotificationChannel(const NotificationChannel& channel) {
  if (Ignored("register_channel")) return;
  // Registering an id again replaces the earlier channel.
  channels_[channel.id] = channel;
  services_.events().Append(Services::kNotificationsFile,
                            Line("register_channel")
                                .Add("id", channel.id)
                                .Add("name", channel.name)
                                .Add("description", channel.description)
                                .Add("importance", static_cast<int>(channel.importance))
                                .Add("canBypassDnd", channel.canBypassDnd)
                                .Add("canShowBadge", channel.canShowBadge)
                                .Add("enableLights", channel.enableLights)
                                .Add("enableVibration", channel.enableVibration)
                                .Add("lockScreenVisibility", VisibilityName(channel.lockScreenVisibility)));
  Save();
}

void StandInNotifications::CancelAllScheduledNotifications() {
  if (Ignored("cancel_all")) return;
  // Due notifications are delivered first so they don't count as cancelled. At 08:30, one set for
  // 08:00 becomes Delivered and stays, while one set for 09:00 is erased, giving cancelled = 1.
  // The result can be dropped because Save follows in any case.
  Deliver();
  int64_t cancelled = 0;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.status == NotificationStatus::Scheduled) {
      // erase returns the next iterator; advancing the erased one would be undefined behaviour.
      it = entries_.erase(it);
      ++cancelled;
    } else {
      ++it;
    }
  }
  services_.events().Append(Services::kNotificationsFile, Line("cancel_all").Add("cancelled", cancelled));
  Save();
}

void StandInNotifications::CancelNotification(int id) {
  if (Ignored("cancel")) return;
  // Removes the entry whatever its status, so a delivered one is forgotten too and its status
  // becomes Unknown.
  const bool had = entries_.erase(id) > 0;
  services_.events().Append(Services::kNotificationsFile, Line("cancel").Add("id", id).Add("found", had));
  if (had) Save();
}

void StandInNotifications::AddNotification(JsonLine& line, int id, const std::string& channel,
                                           const LocalNotification& n) {
  line.Add("id", id)
      .Add("channel", channel)
      .Add("title", n.title)
      .Add("text", n.text)
      .Add("smallIcon", n.smallIcon)
      .Add("largeIcon", n.largeIcon)
      .Add("fireTime", n.fireTime.ToString());
}

void StandInNotifications::SendNotificationWithExplicitID(const LocalNotification& notification,
                                                          const std::string& channelId, int id) {
  if (Ignored("send")) return;
  JsonLine& line = Line("send");
  AddNotification(line, id, channelId, notification);
  // The channel must be registered beforehand. Otherwise the request is logged and dropped, and an
  // entry already stored under this id stays as it was.
  if (!channels_.count(channelId)) {
    services_.events().Append(Services::kNotificationsFile, line.Add("ignored", "unknown channel"));
    Log::Warning("[Services] notification " + std::to_string(id) + " not sent: no channel \"" + channelId + "\"");
    return;
  }
  // Sending with an id already in use replaces that entry, and a delivered one becomes Scheduled
  // again.
  entries_[id] = Entry{channelId, notification, NotificationStatus::Scheduled};
  services_.events().Append(Services::kNotificationsFile, line);
  // A fire time already past is delivered at once, after the "send" line has been written.
  Deliver();
  Save();
}

void StandInNotifications::UpdateScheduledNotification(int id, const LocalNotification& notification,
                                                       const std::string& channelId) {
  if (Ignored("update")) return;
  // Settles what is already due, so a notification whose time has passed counts as delivered and
  // can't be updated. It runs before the "update" line is begun because it writes lines of its
  // own.
  Deliver();
  JsonLine& line = Line("update");
  AddNotification(line, id, channelId, notification);
  const auto it = entries_.find(id);
  // Unlike sending, updating never creates an entry. When the id is not scheduled and the channel
  // is unknown as well, "not scheduled" is the reason logged.
  if (it == entries_.end() || it->second.status != NotificationStatus::Scheduled || !channels_.count(channelId)) {
    services_.events().Append(
        Services::kNotificationsFile,
        line.Add("ignored", it == entries_.end() || it->second.status != NotificationStatus::Scheduled
                                ? "not scheduled"
                                : "unknown channel"));
    return;
  }
  it->second = Entry{channelId, notification, NotificationStatus::Scheduled};
  services_.events().Append(Services::kNotificationsFile, line);
  // The new time may already be past, in which case the notification is delivered straight away.
  Deliver();
  Save();
}

// Answers Unavailable before Initialize and Unknown for an id that was never stored or was
// cancelled. The query is logged in every case.
NotificationStatus StandInNotifications::CheckScheduledNotificationStatus(int id) {
  NotificationStatus status = NotificationStatus::Unavailable;
  if (initialized_) {
    // Brings statuses up to date first, so a notification that has just fallen due reads as
    // Delivered without waiting for the next Tick.
    if (Deliver()) Save();
    const auto it = entries_.find(id);
    status = it == entries_.end() ? NotificationStatus::Unknown : it->second.status;
  }
  services_.events().Append(Services::kNotificationsFile,
                            Line("status").Add("id", id).Add("status", NotificationStatusName(status)));
  return status;
}

}  // namespace engine
