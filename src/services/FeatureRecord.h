#pragma once
// The analytics event records. Each record's first field, EventName, names the event (the name
// of its one EVENT_NAME value); the fields after it become the event's parameters, in
// declaration order. A record lists its fields to a sink; FirebaseManager::LogEvent leaves out
// those that are absent or read "NONE":
//
//   FirebaseManager::Instance()->LogEvent(FEATURE_LEVEL_COMPLETE(12, 95.9));
//   // -> event "level_pass" with level = "12", timeplayed = "95"
//
// Every text field is optional: an unset one is absent and not sent.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumora {

// Receives a record's fields in declaration order; `value` is nullptr for an absent field.
class FeatureFieldSink {
 public:
  virtual void Field(std::string_view name, const std::string* value) = 0;

 protected:
  ~FeatureFieldSink() = default;
};

struct FeatureRecord {
  virtual ~FeatureRecord() = default;
  virtual void Fields(FeatureFieldSink& sink) const = 0;
};

struct FEATURE_LEVEL_START : FeatureRecord {
  enum class EVENT_NAME { level_start };
  EVENT_NAME EventName = EVENT_NAME::level_start;
  std::optional<std::string> level;

  FEATURE_LEVEL_START() = default;
  explicit FEATURE_LEVEL_START(int32_t levelNumber) : level(std::to_string(levelNumber)) {}
  void Fields(FeatureFieldSink& sink) const override;
};

struct FEATURE_LEVEL_COMPLETE : FeatureRecord {
  enum class EVENT_NAME { level_pass };
  EVENT_NAME EventName = EVENT_NAME::level_pass;
  std::optional<std::string> level;
  std::optional<std::string> timeplayed;

  FEATURE_LEVEL_COMPLETE() = default;
  // `secondsPlayed` is sent as whole seconds, truncated (95.9 s -> "95").
  FEATURE_LEVEL_COMPLETE(int32_t levelNumber, double secondsPlayed);
  void Fields(FeatureFieldSink& sink) const override;
};

struct FEATURE_AD_INTER_FAIL : FeatureRecord {
  enum class EVENT_NAME { ad_inter_fail };
  EVENT_NAME EventName = EVENT_NAME::ad_inter_fail;
  std::optional<std::string> errormsg;
  void Fields(FeatureFieldSink& sink) const override;
};

struct FEATURE_AD_INTER_LOAD : FeatureRecord {
  enum class EVENT_NAME { ad_inter_load };
  EVENT_NAME EventName = EVENT_NAME::ad_inter_load;
  void Fields(FeatureFieldSink& sink) const override;
};

struct FEATURE_AD_INTER_SHOW : FeatureRecord {
  enum class EVENT_NAME { ad_inter_show };
  EVENT_NAME EventName = EVENT_NAME::ad_inter_show;
  void Fields(FeatureFieldSink& sink) const override;
};

struct FEATURE_AD_INTER_CLICK : FeatureRecord {
  enum class EVENT_NAME { ad_inter_click };
  EVENT_NAME EventName = EVENT_NAME::ad_inter_click;
  void Fields(FeatureFieldSink& sink) const override;
};

struct FEATURE_ADS_REWARD_OFFER : FeatureRecord {
  enum class EVENT_NAME { ads_reward_offer };
  EVENT_NAME EventName = EVENT_NAME::ads_reward_offer;
  std::optional<std::string> placement;
  void Fields(FeatureFieldSink& sink) const override;
};

struct FEATURE_ADS_REWARD_CLICK : FeatureRecord {
  enum class EVENT_NAME { ads_reward_click };
  EVENT_NAME EventName = EVENT_NAME::ads_reward_click;
  std::optional<std::string> placement;
  void Fields(FeatureFieldSink& sink) const override;
};

struct FEATURE_ADS_REWARD_SHOW : FeatureRecord {
  enum class EVENT_NAME { ads_reward_show };
  EVENT_NAME EventName = EVENT_NAME::ads_reward_show;
  std::optional<std::string> placement;
  void Fields(FeatureFieldSink& sink) const override;
};

struct FEATURE_ADS_REWARD_FAIL : FeatureRecord {
  enum class EVENT_NAME { ads_reward_fail };
  EVENT_NAME EventName = EVENT_NAME::ads_reward_fail;
  std::optional<std::string> placement;
  std::optional<std::string> errormsg;
  void Fields(FeatureFieldSink& sink) const override;
};

struct FEATURE_ADS_OPEN_APP : FeatureRecord {
  enum class EVENT_NAME { ads_open_app };
  enum class STATUS_RESULT { NONE = 0, _fail = 1, _success = 2 };
  EVENT_NAME EventName = EVENT_NAME::ads_open_app;
  STATUS_RESULT AdsStatus = STATUS_RESULT::NONE;
  std::optional<std::string> AdsPosition;
  void Fields(FeatureFieldSink& sink) const override;
  static const std::string& ToString(STATUS_RESULT status);  // "NONE", "_fail", "_success"
};

}  // namespace lumora
