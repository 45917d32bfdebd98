#pragma once
// Registers the screen flow, the splash, the home screen and the popups with the prefab format:
//
//   {"type": "GameUIManager", "fields": {"uiHome": "UI/Home#UIHome", "uiSplash": "UI/Splash#UISplash",
//                                        "uiPopupInternet": "UI/PopupInternet#UIAnimation"}}
//   {"type": "UIHome", "fields": {"btnPlay": "UI/Home/Play#Button"}}
//
// The panel animation and the screen manager come with it (RegisterGameUIComponents).

namespace engine {
class ComponentRegistry;
}

namespace lumora {

void RegisterScreensComponents(engine::ComponentRegistry& registry);

}  // namespace lumora
