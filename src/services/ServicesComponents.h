#pragma once
// Registers the advertising, analytics and engagement components with the prefab format, so
// the scene places them with their settings (the vibration pieces register with audio and ui):
//
//   {"type": "AdsManager", "fields": {"adNetWork": "MAX", "initAtStart": true}}
//   {"type": "MaxHelper", "fields": {"sdkKey": "...", "interIdANDROID": "...", "rewardIdANDROID": "...",
//                                    "bannerIdANDROID": "..."}}
//   {"type": "GoogleMobileAdsManager", "fields": {"AOA_UNIT_ID_ANDROID": "...", "BACKFILL_UNIT_ID_ANDROID": "..."}}

namespace engine {
class ComponentRegistry;
}

namespace lumora {

void RegisterServicesComponents(engine::ComponentRegistry& registry);

}  // namespace lumora
