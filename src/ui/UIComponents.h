#pragma once
// Registers the panel animation, the screen manager and the settings switches (UIToggle,
// UIVibrate) with the prefab format, so the main scene places them:

//
//   {"type": "UIAnimation", "fields": {"navigation": "Popup", "animationIn": "SlideIn",
//                                      "startPos": "BottomScreenEdge", "timeAnimationIn": 0.35}}
//   {"type": "UIManager", "fields": {"versionBuildTexts": ["Settings/Version#Text"],
//                                    "email": "support@lumora.example"}}

namespace engine {
class ComponentRegistry;
class FieldReader;
}

namespace lumora {

class UIToggle;

void RegisterGameUIComponents(engine::ComponentRegistry& registry);
// The persistent switch's fields, for it and the switches built on it (UIVibrate).
void ReadUIToggle(engine::FieldReader& f, UIToggle& c);

}  // namespace lumora
