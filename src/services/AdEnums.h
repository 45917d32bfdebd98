#pragma once
// The advert vocabulary shared by the advert facade, its network adapters and their callers:
// outcomes, kinds, networks and banner sides. The numbers are fixed.

#include <functional>
#include <string>

namespace lumora {

enum class AdEvent {
  Fail = -1,
  Load = 0,
  Offer = 1,
  Show = 2,
  Success = 3,
  Click = 4,
  Close = 5,
  Cancel = 6,
  NotInternet = 7,
  NotAvailable = 8,
  NotTimeToShow = 9
};
enum class AdType { Interstitial = 0, VideoReward = 1, Banner = 2 };
enum class AdMobile { ADMOD = 0, IRONSOURCE = 1, MAX = 2 };
enum class BannerPos { NONE = 0, TOP = 1, BOTTOM = 2 };
enum class AdBannerPosition {
  Top = 0,
  Bottom = 1,
  TopLeft = 2,
  TopRight = 3,
  BottomLeft = 4,
  BottomRight = 5,
  Center = 6
};
enum class ScreenId { Main = 0, Result = 1, Revive = 2, Replay = 3, Suggestion_Result = 4 };

// The enumeration names, as logs and analytics spell them ("NotAvailable", "VideoReward").
const char* ToString(AdEvent e);
const char* ToString(AdType t);
const char* ToString(AdMobile m);

// The outcome of one show request.
using AdCallback = std::function<void(AdEvent)>;
// (type, event, placementName, itemId) of an advert status.
using AdsDelegate = std::function<void(AdType, AdEvent, const std::string&, const std::string&)>;

}  // namespace lumora
