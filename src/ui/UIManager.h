#pragma once
// The screen and device manager on the root of the user interface. When the game starts it
// runs at 60 frames per second, fits the game camera to the screen's proportions (a 9:16
// design 15 units tall: taller screens see more height, wider ones are fitted by height and
// the interface scaler keeps the height), records the interface rectangle and orientation,
// scales chosen objects by the screen's ratio, hides objects of the other platform, writes the
// version labels and picks the store page for sharing. It hosts the show and hide routines of
// every panel and keeps the panel registries (see UIAnimation).
//
//   screen          a = (h / w) / (16 / 9)   camera half-height   scaleRatio
//   1080 x 1920     1.00                     7.5                  1.00
//   1536 x 2048     0.75                     10 (scaler: height)  1.12
//   1080 x 2400     1.25                     9.375                1.00
//
// Links (store pages, the feedback mail) go through the platform's link opener, which never
// runs a shell; a refused link is logged.

#include <optional>
#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Component.h"
#include "platform/scene/Object.h"
#include "platform/ui/UIEvent.h"

namespace engine {
class Camera;
class CanvasScaler;
class GameObject;
class RectTransform;
class Text;
class Transform;
}  // namespace engine

namespace lumora {

class UIAnimation;

class UIManager : public engine::Component {
 public:
  enum class Orientation : int32_t { Landscape = 0, Portrait = 1, Unknown = 2 };
  // Where a panel's slide starts or ends (UIAnimation::MovePosition is the same type).
  enum class Position : int32_t {
    ParentPosition = 0,
    LocalPosition = 1,
    TopScreenEdge = 2,
    RightScreenEdge = 3,
    BottomScreenEdge = 4,
    LeftScreenEdge = 5
  };
  struct UIScreenRect {
    engine::Vector2 size;
    engine::Vector2 position;
  };

  // --- Settings (scene data) ---
  int32_t bundleVersion = 1901010000;
  std::vector<engine::Ref<engine::Text>> versionBuildTexts;
  std::string appIdDROI = "com.lumora.test";
  std::string appIdIOS = "123456789";
  std::string email;
  std::string emailCC;  // left out of the feedback mail when empty
  std::vector<engine::Ref<engine::GameObject>> androidList;  // hidden on Android
  std::vector<engine::Ref<engine::GameObject>> iOSList;      // hidden on iOS
  std::vector<engine::Ref<engine::Transform>> scaleRatioTransform;

  // --- Run-time state ---
  engine::Ref<engine::CanvasScaler> canvasScaler;
  engine::Ref<engine::RectTransform> uiContainer;  // the rectangle holding the whole interface
  engine::Ref<engine::RectTransform> uiRect;       // taken once from UIContainer
  engine::UIEvent<> OnSizeChanged;

  // The position every panel rests at.
  static constexpr engine::Vector2 startAnchoredPosition2D{0, 0};

  // --- Class-wide state ---
  static UIManager* instance();
  static engine::Camera* mainCamera();
  static const std::string& shareUrl();
  static std::vector<engine::Ref<UIAnimation>>& listScreen();
  static std::vector<engine::Ref<UIAnimation>>& listPopup();
  static UIAnimation* CurScreen();
  static UIAnimation* CurPopup();
  static void SetCurScreen(UIAnimation* panel);
  static void SetCurPopup(UIAnimation* panel);
  static bool firstPass();
  static const std::optional<UIScreenRect>& uiScreenRect();
  static float screenRatio();          // height / width of the interface; 1.78 before measuring
  static float originOrthoByScreen();  // the camera's fitted half-height; 0 before measuring
  static Orientation currentOrientation();
  static void ChangeOrientation(Orientation orientation);

  // --- Properties ---
  // The rectangle of the screen manager's object, looked up on first use (or as set).
  static engine::RectTransform* UIContainer();
  static void SetUIContainer(engine::RectTransform* container);
  int32_t BundleVersion() const { return bundleVersion; }
  const std::string& AppId() const { return appIdDROI; }
  static std::string appVersion();   // the application's version text
  std::string appVerstionDetail() const;  // "ver 1.2 build 7"
  static float scaleRatio();  // by screenRatio, see the table in UIManager.cpp

  // --- Operations ---
  // Starts and stops routines for other parts on the manager; without a manager nothing runs
  // (false, and a warning naming `who`).
  static bool StartRoutineOnManager(engine::Routine routine, const std::string& who);
  void UpdateUIScreenRect();
  static void CheckDeviceOrientation();
  // Hides every popup, then every screen (without callbacks), then runs `actionOnDone`.
  static void ResetAllUIAnimaion(std::function<void()> actionOnDone);
  static engine::Vector2 GetPosition(engine::RectTransform* rectTransform, Position position);
  void OpenUrl(const std::string& url);
  void Feedback(const std::string& data);
  // The mailto: link Feedback opens.
  std::string FeedbackLink(const std::string& data) const;
  static float DeviceDiagonalSizeInInches();
  // The camera's half-height for a screen of this size (the table above).
  static float FitHalfHeight(float width, float height, bool* matchHeight = nullptr);
  // The half-height that shows the 9:16 design frame (15 units tall) whole on a width x height
  // screen: the design's own 7.5 on a wider screen, FitHalfHeight on a taller one.
  static float FrameHalfHeight(float width, float height);
  // The platform's URL escaping with "+" as "%20".
  static std::string EscapeURL(const std::string& text);

  // --- Lifecycle ---
  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  std::string TypeName() const override { return "UIManager"; }

 private:
  engine::Routine ScreenSizeRoutine();
  engine::Routine OrientationRoutine();
  // The camera's size for the screen's proportions; `refit` after a resize keeps its zoom.
  void FitCamera(bool refit = false);
};

const char* ToString(UIManager::Orientation orientation);
const char* ToString(UIManager::Position position);

}  // namespace lumora
