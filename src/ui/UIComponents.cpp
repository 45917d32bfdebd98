/*
 * Teaches the prefab format the game's interface components: the names its enum values go by, and
 * which scene field fills which member. RegisterGameUIComponents hands the registry one reader per
 * component, and a reader fills the object it is given. A panel's durations and delays share one
 * range check, and both switches share ReadUIToggle. The quoted names are the scene format, so
 * changing one breaks scenes that use it, while a C++ member can be renamed without touching them.
 */
#include "ui/UIComponents.h"

#include "platform/prefab/ComponentRegistry.h"
#include "platform/render/Camera.h"
#include "platform/scene/Transform.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "ui/UIAnimation.h"
#include "ui/UIManager.h"
#include "ui/UIToggle.h"
#include "ui/UIVibrate.h"

namespace lumora {

// Takes the base type, so a UIVibrate can be passed as well; a field added here becomes readable
// on both switches.
void ReadUIToggle(engine::FieldReader& f, UIToggle& c) {
  f.Ref("toggle", c.toggle);
  f.Field("autoSaveLoad", c.autoSaveLoad);
  f.Ref("toggleOn", c.toggleOn);
  f.Ref("toggleOff", c.toggleOff);
}

void RegisterGameUIComponents(engine::ComponentRegistry& registry) {
  using A = UIAnimation;
  // The text is what a scene writes, as in "animationIn": "SlideIn"; a new enumerator needs its
  // own pair here before a scene can name it.
  registry.RegisterEnum<A::Type>("UIAnimation.Type", {{"None", A::Type::None},
                                                      {"SlideIn", A::Type::SlideIn},
                                                      {"SlideOut", A::Type::SlideOut},
                                                      {"FadeIn", A::Type::FadeIn},
                                                      {"FadeOut", A::Type::FadeOut}});
  // A::MovePosition is an alias of UIManager::Position, so these names cover startPos and endPos
  // and are the same values UIManager::GetPosition switches on.
  registry.RegisterEnum<A::MovePosition>("UIAnimation.MovePosition",
                                         {{"ParentPosition", A::MovePosition::ParentPosition},
                                          {"LocalPosition", A::MovePosition::LocalPosition},
                                          {"TopScreenEdge", A::MovePosition::TopScreenEdge},
                                          {"RightScreenEdge", A::MovePosition::RightScreenEdge},
                                          {"BottomScreenEdge", A::MovePosition::BottomScreenEdge},
                                          {"LeftScreenEdge", A::MovePosition::LeftScreenEdge}});
  registry.RegisterEnum<A::NavigationType>("UIAnimation.NavigationType", {{"None", A::NavigationType::None},
                                                                          {"Screen", A::NavigationType::Screen},
                                                                          {"Menu", A::NavigationType::Menu},
                                                                          {"Popup", A::NavigationType::Popup},
                                                                          {"Toast", A::NavigationType::Toast}});
  registry.RegisterEnum<UIAnimStatus>("UIAnimStatus", {{"IsHide", UIAnimStatus::IsHide},
                                                       {"IsAnimationShow", UIAnimStatus::IsAnimationShow},
                                                       {"IsAnimationHide", UIAnimStatus::IsAnimationHide},
                                                       {"IsShow", UIAnimStatus::IsShow}});
  // Durations and delays of a panel are 0 to 10 seconds.
  auto seconds = [](engine::FieldReader& f, const char* name, float& value) {
    // Stored first, then checked: 0.35 passes, as do both ends, 0 and 10, while 12 is reported
    // under its own field name.
    f.Field(name, value);
    if (value < 0 || value > 10) f.Fail(name, "must be 0 to 10 seconds");
  };
  // The helper is captured by copy because it is a local of this function, which may have returned
  // by the time a panel is read.
  registry.Register<UIAnimation>("UIAnimation", [seconds](engine::FieldReader& f, UIAnimation& c) {
    f.Field("navigation", c.navigation);
    f.Field("dontPlayWithParent", c.dontPlayWithParent);
    f.Field("hideAtStart", c.hideAtStart);
    f.Field("hideAtEnd", c.hideAtEnd);
    f.Field("animationAtStart", c.animationAtStart);
    f.Field("animationIn", c.animationIn);
    f.Field("startPos", c.startPos);
    seconds(f, "timeAnimationIn", c.timeAnimationIn);
    seconds(f, "timeDelayIn", c.timeDelayIn);
    f.Field("animationOut", c.animationOut);
    f.Field("endPos", c.endPos);
    seconds(f, "timeAnimationOut", c.timeAnimationOut);
    seconds(f, "timeDelayOut", c.timeDelayOut);
    // Written straight to the member, not through SetStatus, so reading a panel does not call
    // OnStatusChanged.
    f.Field("status", c.status);
  });
  registry.Register<UIToggle>("UIToggle", ReadUIToggle);
  // The wrapper gives the registry a reader of the exact type; the reference then converts to the
  // base.
  registry.Register<UIVibrate>("UIVibrate", [](engine::FieldReader& f, UIVibrate& c) { ReadUIToggle(f, c); });

  registry.Register<UIManager>("UIManager", [](engine::FieldReader& f, UIManager& c) {
    f.Field("bundleVersion", c.bundleVersion);
    f.Field("versionBuildTexts", c.versionBuildTexts);
    f.Field("appIdDROI", c.appIdDROI);
    f.Field("appIdIOS", c.appIdIOS);
    f.Field("email", c.email);
    f.Field("emailCC", c.emailCC);
    f.Field("androidList", c.androidList);
    f.Field("iOSList", c.iOSList);
    f.Field("scaleRatioTransform", c.scaleRatioTransform);
    // When this is empty, UIManager::UIContainer uses the rectangle on the manager's own object.
    f.Ref("uiContainer", c.uiContainer);
  });
}

}  // namespace lumora
