/*
 * Fits the game to the screen and keeps the class-wide state the panels share. Awake publishes the
 * manager and its camera; Start then launches one routine that measures the interface and fits the
 * camera, and another that settles the orientation. From the first measurement on, LateUpdate
 * compares the interface rectangle with the recorded one and, on a change, measures, refits and
 * tells the listeners. The rest serves other code: running routines on the manager, working out
 * where slides start and end, and opening store or mail links.
 */
#include "ui/UIManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "model/LevelServices.h"
#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/scene/ClassState.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/services/Device.h"
#include "platform/services/LinkOpener.h"
#include "platform/services/Services.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "ui/UIAnimation.h"

namespace lumora {

using engine::Ref;
using engine::Vector2;

namespace {

// The store pages. Outside a phone the game shares the Android store's applications page.
constexpr const char* kAndroidStoreApps = "https://play.google.com/store/apps";
// The package name or the app number is appended directly, so both prefixes must end just where it
// begins.
constexpr const char* kAndroidStoreDetails = "https://play.google.com/store/apps/details?id=";
constexpr const char* kIOSStoreApp = "https://apps.apple.com/app/id";

constexpr float kDesignHalfHeight = 7.5f;  // the 9:16 design is 15 world units tall
constexpr float kDesignRatio = 1.7777778f;

// Held per class, not per manager, so the static accessors work with no manager at hand. Two
// values double as flags: an empty uiScreenRect means not measured yet, and originOrthoByScreen at
// 0 means the camera has not been fitted yet.
struct UIManagerState {
  Ref<UIManager> instance;
  Ref<engine::Camera> mainCamera;
  std::string shareUrl = kAndroidStoreApps;
  std::vector<Ref<UIAnimation>> listScreen;
  std::vector<Ref<UIAnimation>> listPopup;
  Ref<UIAnimation> curScreen;
  Ref<UIAnimation> curPopup;
  bool firstPass = true;
  std::optional<UIManager::UIScreenRect> uiScreenRect;
  float screenRatio = 1.78f;
  float originOrthoByScreen = 0;
  UIManager::Orientation currentOrientation = UIManager::Orientation::Unknown;
};

// Looked up on each call; the accessors below all go through here.
UIManagerState& S() { return engine::ClassState<UIManagerState>(); }

// The position is the local one with its depth dropped, so a move in z alone does not count as a
// change in LateUpdate.
UIManager::UIScreenRect Measure(const engine::RectTransform& rect) {
  const Vector2 size = rect.size();
  const engine::Vector3 local = rect.transform()->localPosition();
  return {size, {local.x, local.y}};
}

// Squared, to spare the root: the limit of 1e-10 in LateUpdate stands for a distance of 0.00001.
float DistanceSq(Vector2 a, Vector2 b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

}  // namespace

// The switch has no default, so a compiler can warn when a new enumerator is left out; a value
// outside the enum still gets "Unknown".
const char* ToString(UIManager::Orientation orientation) {
  switch (orientation) {
    case UIManager::Orientation::Landscape:
      return "Landscape";
    case UIManager::Orientation::Portrait:
      return "Portrait";
    case UIManager::Orientation::Unknown:
      break;
  }
  return "Unknown";
}

const char* ToString(UIManager::Position position) {
  switch (position) {
    case UIManager::Position::ParentPosition:
      return "ParentPosition";
    case UIManager::Position::LocalPosition:
      return "LocalPosition";
    case UIManager::Position::TopScreenEdge:
      return "TopScreenEdge";
    case UIManager::Position::RightScreenEdge:
      return "RightScreenEdge";
    case UIManager::Position::BottomScreenEdge:
      return "BottomScreenEdge";
    case UIManager::Position::LeftScreenEdge:
      return "LeftScreenEdge";
  }
  return "Unknown";
}

// --- Class-wide state ---

UIManager* UIManager::instance() { return S().instance.get(); }
engine::Camera* UIManager::mainCamera() { return S().mainCamera.get(); }
const std::string& UIManager::shareUrl() { return S().shareUrl; }
std::vector<Ref<UIAnimation>>& UIManager::listScreen() { return S().listScreen; }
std::vector<Ref<UIAnimation>>& UIManager::listPopup() { return S().listPopup; }
UIAnimation* UIManager::CurScreen() { return S().curScreen.get(); }
UIAnimation* UIManager::CurPopup() { return S().curPopup.get(); }
void UIManager::SetCurScreen(UIAnimation* panel) { S().curScreen = panel; }
void UIManager::SetCurPopup(UIAnimation* panel) { S().curPopup = panel; }
bool UIManager::firstPass() { return S().firstPass; }
const std::optional<UIManager::UIScreenRect>& UIManager::uiScreenRect() { return S().uiScreenRect; }
float UIManager::screenRatio() { return S().screenRatio; }
float UIManager::originOrthoByScreen() { return S().originOrthoByScreen; }
UIManager::Orientation UIManager::currentOrientation() { return S().currentOrientation; }
void UIManager::ChangeOrientation(Orientation orientation) { S().currentOrientation = orientation; }

// Looks the rectangle up on first use and keeps it. Returns null without a manager, or when its
// object has no RectTransform, so callers must check.
engine::RectTransform* UIManager::UIContainer() {
  UIManager* manager = instance();
  if (!manager) return nullptr;
  if (!manager->uiContainer) manager->uiContainer = manager->gameObject()->GetComponent<engine::RectTransform>();
  return manager->uiContainer.get();
}

// Passing null makes the next UIContainer call look the rectangle up again. The measured uiRect
// does not follow at once: LateUpdate asks for the container again only when uiRect is gone or has
// zero width.
void UIManager::SetUIContainer(engine::RectTransform* container) {
  if (UIManager* manager = instance()) manager->uiContainer = container;
}

// Gives an empty string while no engine exists, since the services are reached through it.
std::string UIManager::appVersion() {
  return engine::Engine::TryGet() ? engine::Services::Get().device().version : std::string();
}

std::string UIManager::appVerstionDetail() const {
  return "ver " + appVersion() + " build " + std::to_string(BundleVersion());
}

// Picks a step by height over width of the measured interface. The limits sit just above common
// shapes: 4:3 is 1.3333 and gets 1.12, 16:9 is 1.7778 and gets 1.00. The steps must stay in rising
// order, as the first match wins.
float UIManager::scaleRatio() {
  // Wider screens get larger controls; the tallest phones keep 1.
  const float r = screenRatio();
  if (r <= 1.0f) return 1.22f;
  if (r <= 1.34f) return 1.12f;
  if (r <= 1.67f) return 1.02f;
  if (r <= 1.78f) return 1.00f;
  if (r <= 2.0f) return 0.96f;
  if (r <= 2.06f) return 0.95f;
  return 1.00f;
}

// Half the camera height that keeps the whole design in view. A 1080 x 2400 screen gives a =
// 2.2222 / 1.7778 = 1.25, so 9.375, which shows exactly the design's width. A 1536 x 2048 screen
// gives a = 0.75, so 10, with matchHeight set. Both sizes must be above 0.
float UIManager::FitHalfHeight(float width, float height, bool* matchHeight) {
  const float a = (height / width) / kDesignRatio;
  if (matchHeight) *matchHeight = a < 1;
  return a < 1 ? kDesignHalfHeight / a : kDesignHalfHeight * a;
}

// Equals FitHalfHeight on screens at least as tall as 16:9, but stays at 7.5 on wider ones: 1536 x
// 2048 gives 7.5 here and 10 there.
float UIManager::FrameHalfHeight(float width, float height) {
  return kDesignHalfHeight * std::max(1.0f, (height / width) / kDesignRatio);
}

// --- Routines for other parts ---

bool UIManager::StartRoutineOnManager(engine::Routine routine, const std::string& who) {
  // An inactive manager is turned away like a missing one. The routine is then dropped along with
  // any callback inside it, so a caller that waits for one must look at the result.
  UIManager* manager = instance();
  if (!manager || !manager->gameObject()->activeInHierarchy()) {
    engine::Log::Warning(who + ": no active UIManager in the scene, nothing runs");
    return false;
  }
  manager->StartRoutine(std::move(routine));
  return true;
}

// --- Lifecycle ---

void UIManager::Awake() {
  // Class-wide, so the manager that woke last is the one the static functions use.
  S().instance = this;
  S().mainCamera = engine::Camera::main();
  // The makeover level zooms the game camera relative to the size fitted for this screen.
  LevelServices::State().mainCamera = [] { return mainCamera() ? mainCamera() : engine::Camera::main(); };
  // These hooks capture nothing and read the shared state on each call, so the level sees the size
  // after a refit too.
  LevelServices::State().originOrthoByScreen = [] {
    if (originOrthoByScreen() > 0) return originOrthoByScreen();
    const engine::Camera* camera = mainCamera();  // not measured yet: the camera as it stands
    return camera ? camera->orthographicSize : 7.5f;
  };
  // ... and frames its character by the design's frame, which on a tablet is smaller than that.
  LevelServices::State().frameOrthoByScreen = [] {
    if (originOrthoByScreen() <= 0) return 0.0f;  // not measured yet: the level keeps its base
    const engine::Screen& screen = engine::Screen::Current();
    return FrameHalfHeight(static_cast<float>(screen.width), static_cast<float>(screen.height));
  };
}

void UIManager::Start() {
  engine::Tweens::Init();
  UIManagerState& s = S();
  // The lists outlive a manager, so entries left from an earlier one are dropped here.
  s.listScreen.clear();
  s.listPopup.clear();
  canvasScaler = gameObject()->GetComponent<engine::CanvasScaler>();
  engine::Engine::Get().clock().SetTargetFrameRate(60);
  // The screen stays awake: the window backend keeps SDL's default of no screen saver.

  const engine::DeviceInfo& device = engine::Services::Get().device();
  // Each list names what to hide on its platform, not what to show there. On any other platform
  // both groups stay as they are and shareUrl is not touched.
  if (device.platform == engine::RuntimePlatform::Android) {
    for (const auto& o : androidList)
      if (o) o->SetActive(false);
    s.shareUrl = kAndroidStoreDetails + appIdDROI;
  } else if (device.platform == engine::RuntimePlatform::IPhone) {
    for (const auto& o : iOSList)
      if (o) o->SetActive(false);
    s.shareUrl = kIOSStoreApp + appIdIOS;
  }
  for (const auto& label : versionBuildTexts)
    if (label) label->SetText(appVerstionDetail());

  // Must be set before the routines start, because the first measurement reads it and does nothing
  // without it.
  uiRect = UIContainer();
  StartRoutine(ScreenSizeRoutine());
  StartRoutine(OrientationRoutine());
}

engine::Routine UIManager::ScreenSizeRoutine() {
  // Waits for the end of a frame so that the first layout is done before measuring. The body
  // clears firstPass, so it runs once; with a later manager the flag is already false and only the
  // camera fit remains.
  for (int pass = 0; S().firstPass && pass < 1000; ++pass) {
    co_await engine::WaitEndOfFrame();
    UpdateUIScreenRect();
    S().firstPass = false;
  }
  FitCamera();
}

void UIManager::FitCamera(bool refit) {
  const engine::Screen& screen = engine::Screen::Current();
  bool matchHeight = false;
  const float halfHeight =
      FitHalfHeight(static_cast<float>(screen.width), static_cast<float>(screen.height), &matchHeight);
  // Fitted again after a resize, the camera keeps the zoom a step gave it: a window made
  // narrower or taller still shows what the step zoomed in on.
  const float before = S().originOrthoByScreen;
  // Example of a refit: fitted at 7.5 and zoomed in to 5, a window now needing 9.375 gets 5 x
  // 9.375 / 7.5 = 6.25, the same relative zoom. A first fit sets the plain half height.
  if (engine::Camera* camera = mainCamera())
    camera->orthographicSize = refit && before > 0 ? camera->orthographicSize * halfHeight / before : halfHeight;
  if (matchHeight && !refit)  // the interface keeps its scaling once measured
    if (engine::CanvasScaler* scaler = canvasScaler.get()) scaler->matchWidthOrHeight = 1;
  // Stored even without a camera; the next refit divides by it, and LateUpdate takes a value above
  // 0 as "already fitted".
  S().originOrthoByScreen = halfHeight;
}

void UIManager::UpdateUIScreenRect() {
  engine::RectTransform* rect = uiRect.get();
  if (!rect) return;
  const UIScreenRect measured = Measure(*rect);
  S().uiScreenRect = measured;
  // A rectangle with no width keeps the previous ratio instead of dividing by zero. This must come
  // before scaleRatio, which reads the ratio.
  if (measured.size.x > 0) S().screenRatio = measured.size.y / measured.size.x;
  const float ratio = scaleRatio();
  for (const auto& t : scaleRatioTransform)
    if (engine::Transform* tr = t.get()) tr->SetLocalScale({ratio, ratio, ratio});
}

// The new rectangle is recorded before the listeners are called, so one change is announced once
// and they already see the new ratio, camera size and orientation.
void UIManager::LateUpdate() {
  const std::optional<UIScreenRect>& recorded = S().uiScreenRect;
  if (!recorded) return;
  if (!uiRect || uiRect->size().x == 0) uiRect = UIContainer();
  engine::RectTransform* rect = uiRect.get();
  if (!rect) return;
  const UIScreenRect now = Measure(*rect);
  if (DistanceSq(now.size, recorded->size) < 1e-10f && DistanceSq(now.position, recorded->position) < 1e-10f) return;
  UpdateUIScreenRect();
  if (S().originOrthoByScreen > 0) FitCamera(true);  // not before the first fit
  CheckDeviceOrientation();
  OnSizeChanged.Invoke();
}

// Settles on portrait or landscape, never Unknown, which is what ends OrientationRoutine's loop.
// If the device reports nothing, the screen's shape decides, and a square counts as portrait.
void UIManager::CheckDeviceOrientation() {
  engine::ScreenOrientation o = engine::Services::Get().device().orientation;
  if (o == engine::ScreenOrientation::Unknown) {
    const engine::Screen& screen = engine::Screen::Current();
    o = screen.height >= screen.width ? engine::ScreenOrientation::Portrait : engine::ScreenOrientation::LandscapeLeft;
  }
  const bool portrait = o == engine::ScreenOrientation::Portrait || o == engine::ScreenOrientation::PortraitUpsideDown;
  ChangeOrientation(portrait ? Orientation::Portrait : Orientation::Landscape);
}

engine::Routine UIManager::OrientationRoutine() {
  if (currentOrientation() != Orientation::Unknown)
    engine::Log::Info(std::string("DeviceOrientation_") + ToString(currentOrientation()));
  // One pass is enough, as the check always picks a side; an orientation known from before is only
  // logged.
  for (int pass = 0; currentOrientation() == Orientation::Unknown && pass < 1000; ++pass) {
    CheckDeviceOrientation();
    co_await engine::WaitFrame();
  }
}

// --- Panels ---

void UIManager::ResetAllUIAnimaion(std::function<void()> actionOnDone) {
  // Walks copies of the lists, so a panel recorded or removed during Hide cannot upset the loop.
  // Popups are asked before screens.
  for (const auto& panel : std::vector<Ref<UIAnimation>>(listPopup()))
    if (panel) panel->Hide();
  for (const auto& panel : std::vector<Ref<UIAnimation>>(listScreen()))
    if (panel) panel->Hide();
  // Runs as soon as the hides have been requested; it does not wait for the exit animations to
  // end.
  if (actionOnDone) actionOnDone();
}

Vector2 UIManager::GetPosition(engine::RectTransform* rectTransform, Position position) {
  if (!rectTransform) throw std::runtime_error("no rectangle");
  engine::RectTransform* parent = rectTransform->parentRect();
  if (!parent) parent = UIContainer();
  engine::Canvas* canvas = rectTransform->gameObject()->GetComponentInParent<engine::Canvas>();
  engine::Canvas* root = canvas ? canvas->rootCanvas() : nullptr;
  if (!root) root = rectTransform->transform()->root()->gameObject()->GetComponentInChildren<engine::Canvas>(true);
  // Asked for only by the four edge positions, so a panel without a canvas fails there but still
  // resolves ParentPosition and LocalPosition.
  auto rootSize = [root] {
    engine::RectTransform* r = root ? root->rectTransform() : nullptr;
    if (!r) throw std::runtime_error("no canvas above or below the panel");
    return r->size();
  };
  const Vector2 size = rectTransform->size();
  const Vector2 pivot = rectTransform->pivot;
  const Vector2 rest = startAnchoredPosition2D;
  switch (position) {
    case Position::ParentPosition:
      return parent ? parent->anchoredPosition : rest;
    case Position::LocalPosition:
      return parent ? Vector2{0, 0} : rest;
    // An edge position puts a panel with a centred pivot just out of view, taking the canvas
    // centre as origin. On a 1080 x 1920 canvas, a panel 600 tall with pivot 0.5 gets y = 960 +
    // 300 = 1260, so its lower side lies on the top edge. The other axis keeps its resting value.
    case Position::TopScreenEdge:
      return {rest.x, rootSize().y * 0.5f + size.y * pivot.y};
    case Position::RightScreenEdge:
      return {rootSize().x * 0.5f + size.x * pivot.x, rest.y};
    case Position::BottomScreenEdge:
      return {rest.x, -(rootSize().y * 0.5f + size.y * pivot.y)};
    case Position::LeftScreenEdge:
      return {-(rootSize().x * 0.5f + size.x * pivot.x), rest.y};
  }
  // Reached only by a value outside the enum, since each case returns.
  engine::Log::Warning("[UIAnimaion] This should not happen! DoMoveIn in UIAnimator went to the default setting!");
  return rest;
}

// --- Device services ---

void UIManager::OpenUrl(const std::string& url) {
  std::string error;
  if (!engine::Services::Get().links().Open(url, &error)) engine::Log::Warning("Unable to open URL: " + error);
}

// Works byte by byte, so a UTF-8 "é" becomes "%C3%A9" and a line break "%0A". The cast to unsigned
// matters: isalnum is undefined for negative values, and the shift has to give an index from 0 to
// 15.
std::string UIManager::EscapeURL(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += ch;
    } else if (c == ' ') {
      out += "%20";  // the platform writes "+", which mail programs show as a plus sign
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Subject and body are escaped whole, so an "&" or a line break in `data` stays inside the body.
// The addresses go in as written and must already be valid in a link.
std::string UIManager::FeedbackLink(const std::string& data) const {
  const engine::DeviceInfo& d = engine::Services::Get().device();
  const std::string subject = EscapeURL("Feedback from " + d.productName);
  const std::string body =
      EscapeURL("Please enter your message here\n\n\n\n\n" + data + "!!! Please DO NOT modify this: \n" +
                appVerstionDetail() + "\nDevice Model: " + d.deviceModel +
                "\nSystem Memory: " + std::to_string(d.systemMemorySize) +
                "\nGraphics Memory: " + std::to_string(d.graphicsMemorySize) +
                "\nGraphics Name: " + d.graphicsDeviceName + "\nGraphics Vendor: " + d.graphicsDeviceVendor +
                "\nGraphics Version: " + d.graphicsDeviceVersion);
  if (emailCC.empty()) return "mailto:" + email + "?subject=" + subject + "&body=" + body;
  return "mailto:" + email + "?cc=" + emailCC + "&subject=" + subject + "&body=" + body;
}

void UIManager::Feedback(const std::string& data) { OpenUrl(FeedbackLink(data)); }

// Pixels over dots per inch give each side: 1200 x 1600 at 200 dpi is 6 by 8 inches, so 10 across.
// The dpi must not be 0. The 6.5 inch limit affects only the log, not the result.
float UIManager::DeviceDiagonalSizeInInches() {
  const engine::Screen& screen = engine::Screen::Current();
  const float w = static_cast<float>(screen.width) / screen.dpi;
  const float h = static_cast<float>(screen.height) / screen.dpi;
  const float inches = std::sqrt(w * w + h * h);
  char text[32];
  std::snprintf(text, sizeof text, "%g", inches);
  engine::Log::Info(std::string("Getting device inches: ") + text);
  if (inches > 6.5f) engine::Log::Info(std::string("Tablets: ") + text);
  return inches;
}

}  // namespace lumora
