/*
 * Tells the component registry how scene data becomes the service components.
 * RegisterServicesComponents is the entry point: it registers the network enum, then each
 * component under its type name with a function that copies its settings. The two mediation
 * adapters share one field list through RegisterAdapter. The strings are the names used in scene
 * data, so renaming one breaks scenes that use it.
 */
#include "services/ServicesComponents.h"

#include "platform/prefab/ComponentRegistry.h"
#include "services/AdsManager.h"
#include "services/AppsflyerHelper.h"
#include "services/FirebaseManager.h"
#include "services/GoogleMobileAdsManager.h"
#include "services/InAppReviewClient.h"
#include "services/IronHelper.h"
#include "services/MaxHelper.h"
#include "services/NotificationManager.h"

namespace lumora {
namespace {

// T must have all twelve settings below as members, as classes built on AdsBase do. A setting
// added here is read for both adapters at once.
template <class T>
void RegisterAdapter(engine::ComponentRegistry& registry, const char* name) {
  registry.Register<T>(name, [](engine::FieldReader& f, T& c) {
    f.Field("sdkKey", c.sdkKey);
    f.Field("appIdANDROID", c.appIdANDROID);
    f.Field("interIdANDROID", c.interIdANDROID);
    f.Field("rewardIdANDROID", c.rewardIdANDROID);
    f.Field("bannerIdANDROID", c.bannerIdANDROID);
    f.Field("appIdIPHONE", c.appIdIPHONE);
    f.Field("interIdIPHONE", c.interIdIPHONE);
    f.Field("rewardIdIPHONE", c.rewardIdIPHONE);
    f.Field("bannerIdIPHONE", c.bannerIdIPHONE);
    f.Field("interCountMax", c.interCountMax);
    f.Field("rewardCountMax", c.rewardCountMax);
    f.Field("bannerCountMax", c.bannerCountMax);
  });
}

}  // namespace

void RegisterServicesComponents(engine::ComponentRegistry& registry) {
  // Links the names in scene data to enum values, so that "MAX" in adNetWork selects
  // AdMobile::MAX.
  registry.RegisterEnum<AdMobile>(
      "AdMobile", {{"ADMOD", AdMobile::ADMOD}, {"IRONSOURCE", AdMobile::IRONSOURCE}, {"MAX", AdMobile::MAX}});
  registry.Register<AdsManager>("AdsManager", [](engine::FieldReader& f, AdsManager& c) {
    f.Field("adNetWork", c.adNetWork);
    f.Field("initAtStart", c.initAtStart);
    // The two buttons are read with Ref rather than Field, as they point to other objects instead
    // of holding a value.
    f.Ref("interstitialButton", c.interstitialButton);
    f.Ref("videoRewarded", c.videoRewarded);
  });
  RegisterAdapter<MaxHelper>(registry, "MaxHelper");
  RegisterAdapter<IronHelper>(registry, "IronHelper");
  // Has a list of its own because its unit identifiers differ from those the mediation adapters
  // share.
  registry.Register<GoogleMobileAdsManager>("GoogleMobileAdsManager",
                                            [](engine::FieldReader& f, GoogleMobileAdsManager& c) {
                                              f.Field("AOA_UNIT_ID_ANDROID", c.AOA_UNIT_ID_ANDROID);
                                              f.Field("AOA_UNIT_ID_IOS", c.AOA_UNIT_ID_IOS);
                                              f.Field("BACKFILL_UNIT_ID_ANDROID", c.BACKFILL_UNIT_ID_ANDROID);
                                              f.Field("BACKFILL_UNIT_ID_IOS", c.BACKFILL_UNIT_ID_IOS);
                                            });
  // Registered by name alone: no settings are read from the scene for this component.
  registry.Register<AppsflyerHelper>("AppsflyerHelper");
  registry.Register<FirebaseManager>("FirebaseManager");
  registry.Register<NotificationManager>("NotificationManager", [](engine::FieldReader& f, NotificationManager& c) {
    f.Field("dontDestroyOnLoad", c.dontDestroyOnLoad);
  });
  registry.Register<InAppReviewClient>("InAppReviewClient");
}

}  // namespace lumora
