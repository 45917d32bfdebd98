/*
 * Turns advert enumerators into fixed text, such as the type and event names that
 * AdsManager::SetStatus joins into its log line. Each overload returns string literals, so a
 * caller may keep the pointer and never frees it.
 */
#include "services/AdEnums.h"

namespace lumora {

const char* ToString(AdEvent e) {
  switch (e) {
    case AdEvent::Fail:
      return "Fail";
    case AdEvent::Load:
      return "Load";
    case AdEvent::Offer:
      return "Offer";
    case AdEvent::Show:
      return "Show";
    case AdEvent::Success:
      return "Success";
    case AdEvent::Click:
      return "Click";
    case AdEvent::Close:
      return "Close";
    case AdEvent::Cancel:
      return "Cancel";
    case AdEvent::NotInternet:
      return "NotInternet";
    case AdEvent::NotAvailable:
      return "NotAvailable";
    case AdEvent::NotTimeToShow:
      return "NotTimeToShow";
  }
  // Reached only by a value outside the enumerators, for example one cast from an integer.
  return "?";
}

const char* ToString(AdType t) {
  switch (t) {
    case AdType::Interstitial:
      return "Interstitial";
    case AdType::VideoReward:
      return "VideoReward";
    case AdType::Banner:
      return "Banner";
  }
  return "?";
}

const char* ToString(AdMobile m) {
  switch (m) {
    case AdMobile::ADMOD:
      return "ADMOD";
    case AdMobile::IRONSOURCE:
      return "IRONSOURCE";
    case AdMobile::MAX:
      return "MAX";
  }
  return "?";
}

}  // namespace lumora
