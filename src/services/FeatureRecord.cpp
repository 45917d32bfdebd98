/*
 * Turns each analytics record into an ordered run of name and value pairs for a sink. Every Fields
 * method passes EventName first, because FirebaseManager::LogEvent takes the first collected value
 * as the event's name. Values travel as pointers to function-local statics or to the record's own
 * members, so a sink that keeps a value must copy it while the record lives.
 */
#include "services/FeatureRecord.h"

#include <algorithm>
#include <cmath>

namespace lumora {
namespace {

const std::string* Opt(const std::optional<std::string>& v) { return v ? &*v : nullptr; }

}  // namespace

// The order of the std::max arguments matters for bad input: -3.2 gives "0", and so does NaN,
// since the comparison fails and 0.0 is kept. The cast to an integer keeps std::to_string from
// adding decimals.
FEATURE_LEVEL_COMPLETE::FEATURE_LEVEL_COMPLETE(int32_t levelNumber, double secondsPlayed)
    : level(std::to_string(levelNumber)),
      timeplayed(std::to_string(static_cast<long long>(std::trunc(std::max(0.0, secondsPlayed))))) {}

void FEATURE_LEVEL_START::Fields(FeatureFieldSink& s) const {
  static const std::string kName = "level_start";
  s.Field("EventName", &kName);
  s.Field("level", Opt(level));
}

void FEATURE_LEVEL_COMPLETE::Fields(FeatureFieldSink& s) const {
  // The sent name differs from the type's name.
  static const std::string kName = "level_pass";
  s.Field("EventName", &kName);
  s.Field("level", Opt(level));
  s.Field("timeplayed", Opt(timeplayed));
}

void FEATURE_AD_INTER_FAIL::Fields(FeatureFieldSink& s) const {
  static const std::string kName = "ad_inter_fail";
  s.Field("EventName", &kName);
  s.Field("errormsg", Opt(errormsg));
}

void FEATURE_AD_INTER_LOAD::Fields(FeatureFieldSink& s) const {
  static const std::string kName = "ad_inter_load";
  s.Field("EventName", &kName);
}

void FEATURE_AD_INTER_SHOW::Fields(FeatureFieldSink& s) const {
  static const std::string kName = "ad_inter_show";
  s.Field("EventName", &kName);
}

void FEATURE_AD_INTER_CLICK::Fields(FeatureFieldSink& s) const {
  static const std::string kName = "ad_inter_click";
  s.Field("EventName", &kName);
}

void FEATURE_ADS_REWARD_OFFER::Fields(FeatureFieldSink& s) const {
  static const std::string kName = "ads_reward_offer";
  s.Field("EventName", &kName);
  s.Field("placement", Opt(placement));
}

void FEATURE_ADS_REWARD_CLICK::Fields(FeatureFieldSink& s) const {
  static const std::string kName = "ads_reward_click";
  s.Field("EventName", &kName);
  s.Field("placement", Opt(placement));
}

void FEATURE_ADS_REWARD_SHOW::Fields(FeatureFieldSink& s) const {
  static const std::string kName = "ads_reward_show";
  s.Field("EventName", &kName);
  s.Field("placement", Opt(placement));
}

void FEATURE_ADS_REWARD_FAIL::Fields(FeatureFieldSink& s) const {
  static const std::string kName = "ads_reward_fail";
  s.Field("EventName", &kName);
  s.Field("placement", Opt(placement));
  s.Field("errormsg", Opt(errormsg));
}

// The table is indexed by the enum's numbers, so both must change together; a number outside 0 to
// 2 reads "NONE".
const std::string& FEATURE_ADS_OPEN_APP::ToString(STATUS_RESULT status) {
  static const std::string names[] = {"NONE", "_fail", "_success"};
  const auto i = static_cast<int>(status);
  return names[i >= 0 && i <= 2 ? i : 0];
}

void FEATURE_ADS_OPEN_APP::Fields(FeatureFieldSink& s) const {
  static const std::string kName = "ads_open_app";
  s.Field("EventName", &kName);
  // Never absent: the unset status arrives as the text "NONE", which the collector filters out.
  s.Field("AdsStatus", &ToString(AdsStatus));
  s.Field("AdsPosition", Opt(AdsPosition));
}

}  // namespace lumora
