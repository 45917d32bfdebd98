// The screen manager: the camera fitted to the screen's proportions, the scale ratio of chosen
// objects, the orientation, the version label, the store page and the links it opens.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "model/LevelServices.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/services/Services.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "support/EngineFixture.h"
#include "ui/UIManager.h"

using namespace lumora;
using engine::GameObject;
using engine::RectTransform;

namespace {

// Start builds a small scene for a chosen screen size and steps it until the manager has measured
// the screen; the tests then read the manager's static values and the camera, scaler, label and
// scaled object it acted on. A test that needs a second scene calls Restart first and Start again,
// which replaces the pointers kept here.
class UIManagerTest : public testing_support::EngineTest {
 protected:
  // The scene's shape: a main camera, and the UI root with its canvas, scaler and manager.
  UIManager* Start(int width, int height) {
    // Set before anything is created, so the first measurement already sees this size. The third
    // number is the pixels per inch, as the diagonal test shows.
    engine::Screen::Current() = {width, height, 320};
    GameObject* cam = GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    camera_ = cam->AddComponent<engine::Camera>();
    root_ = RectTransform::Create("UI");
    root_->gameObject()->AddComponent<engine::Canvas>();
    scaler_ = root_->gameObject()->AddComponent<engine::CanvasScaler>();
    scaled_ = GameObject::Create("Buttons", root_->transform());
    label_ = RectTransform::Create("Version", root_)->gameObject()->AddComponent<engine::Text>();
    UIManager* manager = root_->gameObject()->AddComponent<UIManager>();
    // The manager's fields are filled in before the first frame, so its start finds the label and
    // the object to scale.
    manager->bundleVersion = 7;
    manager->versionBuildTexts = {label_};
    manager->scaleRatioTransform = {&scaled_->transform()};
    Frames(2);
    return manager;
  }
  std::string LinksFile() {
    // The events must be written out before the file is read, or the latest links could be missing
    // from it.
    engine::Services::Get().events().FlushAndWait();
    std::ifstream in(data_.path() / engine::Services::kLinksFile);
    std::string all, line;
    while (std::getline(in, line)) all += line + "\n";
    // A file that cannot be opened gives an empty string, so a search in it fails and the test
    // reports it.
    return all;
  }

  // Null until Start has run, and pointing into the latest scene after that.
  engine::Camera* camera_ = nullptr;
  RectTransform* root_ = nullptr;
  engine::CanvasScaler* scaler_ = nullptr;
  GameObject* scaled_ = nullptr;
  engine::Text* label_ = nullptr;
};

}  // namespace

TEST_F(UIManagerTest, CameraFitAndScaleRatioFollowTheScreensProportions) {
  struct Case {
    int width, height;
    float halfHeight;
    // 0 on screens of 9:16 or narrower, 1 on wider ones such as 1536 x 2048.
    float match;  // the interface scaler's width/height match afterwards
    // Not a steady function of the proportions: 1080 x 2160 gets 0.96, while the still taller 1080
    // x 2400 gets 1.00.
    float scaleRatio;
    float frame;  // what the makeover level frames its character by: the 9:16 frame whole
  };
  // The fit grows from 7.5 in both directions away from 16:9. Taller: 2400 / 1080 is 1.25 times
  // 16:9, so 7.5 x 1.25 = 9.375. Wider: 2048 / 1536 = 1.333, and 16:9 is 1.333 times that, so the
  // result is 10. The frame column follows the fit on taller screens but stays at 7.5 on wider
  // ones.
  for (const Case c : {Case{1080, 1920, 7.5f, 0, 1.00f, 7.5f}, Case{1536, 2048, 10.0f, 1, 1.12f, 7.5f},
                       Case{1080, 2400, 9.375f, 0, 1.00f, 9.375f}, Case{1200, 1920, 8.333333f, 1, 1.02f, 7.5f},
                       Case{1080, 2160, 8.4375f, 0, 0.96f, 8.4375f}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Start(c.width, c.height);
    EXPECT_NEAR(camera_->orthographicSize, c.halfHeight, 1e-4);
    EXPECT_NEAR(UIManager::originOrthoByScreen(), c.halfHeight, 1e-4);
    EXPECT_FLOAT_EQ(scaler_->matchWidthOrHeight, c.match);
    EXPECT_NEAR(UIManager::screenRatio(), static_cast<float>(c.height) / c.width, 1e-3);
    EXPECT_FLOAT_EQ(UIManager::scaleRatio(), c.scaleRatio);
    EXPECT_FLOAT_EQ(scaled_->transform().localScale().x, c.scaleRatio);
    EXPECT_FALSE(UIManager::firstPass());
    EXPECT_EQ(UIManager::currentOrientation(), UIManager::Orientation::Portrait);
    // What the makeover level zooms from.
    EXPECT_NEAR(LevelServices::OriginOrthoByScreen(3.0f), c.halfHeight, 1e-4);
    EXPECT_NEAR(LevelServices::FrameOrthoByScreen(c.halfHeight), c.frame, 1e-4);
    EXPECT_EQ(LevelServices::MainCamera(), camera_);
    // The next case builds a new camera and UI root, so the current scene has to go first.
    Restart();
  }
}

TEST_F(UIManagerTest, BeforeTheFirstMeasureTheRatioIsTheDesignsAndTheFitIsUnset) {
  // Start is not called in this test, so these are the initial values; 1.78 is 1920 / 1080
  // rounded.
  EXPECT_FLOAT_EQ(UIManager::screenRatio(), 1.78f);
  EXPECT_FLOAT_EQ(UIManager::originOrthoByScreen(), 0);
  EXPECT_EQ(UIManager::currentOrientation(), UIManager::Orientation::Unknown);
  EXPECT_EQ(UIManager::instance(), nullptr);
}

TEST_F(UIManagerTest, ALaterChangeOfTheInterfaceRectangleRescalesAndTellsListeners) {
  Start(1080, 1920);
  int changes = 0;
  // Attached after the first measurement, which is therefore not counted.
  UIManager::instance()->OnSizeChanged.AddListener([&] { ++changes; });
  engine::Screen::Current() = {1920, 1080, 320};  // the window turned on its side
  // Nothing tells the manager about the new size; it has to notice the change by itself while
  // frames run.
  Frames(2);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(UIManager::currentOrientation(), UIManager::Orientation::Landscape);
  EXPECT_FLOAT_EQ(UIManager::scaleRatio(), 1.22f);
  EXPECT_FLOAT_EQ(scaled_->transform().localScale().x, 1.22f);
  Frames(5);
  EXPECT_EQ(changes, 1) << "only a change is reported";
}

// A window made taller and narrower while a step is zoomed in (5 / 1.25 = 6 on the design's
// 7.5): the camera is fitted to the new proportions and keeps the step's zoom, so the sides of
// what the step shows do not fall off the screen.
TEST_F(UIManagerTest, AResizedScreenIsFittedAgainAndKeepsTheCamerasZoom) {
  Start(1080, 1920);
  // 6 of the fitted 7.5 is a zoom factor of 0.8, and this factor is what must survive the resize.
  camera_->orthographicSize = 6;
  engine::Screen::Current() = {900, 2100, 320};  // 9:21
  Frames(2);
  // 2100 / 900 = 2.333 against 1.778 gives a fit of 9.84375; with the 0.8 zoom the camera should
  // end at 7.875.
  const float fitted = 7.5f * (2100.0f / 900.0f) / (16.0f / 9.0f);
  EXPECT_NEAR(UIManager::originOrthoByScreen(), fitted, 1e-3);
  EXPECT_NEAR(camera_->orthographicSize, 6 * fitted / 7.5f, 1e-3);
  // Half height times aspect is half the visible width: 7.875 x 900 / 2100 = 3.375, the same as 6
  // x 1080 / 1920.
  EXPECT_NEAR(camera_->orthographicSize * camera_->aspect(), 6 * 1080.0f / 1920.0f, 1e-3) << "the same width";
}

TEST_F(UIManagerTest, VersionLabelAndStorePagePerPlatform) {
  // Set before Start, because the label is written while the scene starts.
  engine::Services::Get().device().version = "1.2";
  Start(1080, 1920);
  EXPECT_EQ(label_->text, "ver 1.2 build 7");
  // With the fixture's default platform the link is the store's front page, with no app named in
  // it.
  EXPECT_EQ(UIManager::shareUrl(), "https://play.google.com/store/apps");

  Restart();
  // Set after the restart and before Start, so the new scene runs on this platform from its first
  // frame.
  engine::Services::Get().device().platform = engine::RuntimePlatform::Android;
  UIManager* android = Start(1080, 1920);
  (void)android;
  EXPECT_EQ(UIManager::shareUrl(), "https://play.google.com/store/apps/details?id=com.lumora.test");

  Restart();
  engine::Services::Get().device().platform = engine::RuntimePlatform::IPhone;
  Start(1080, 1920);
  EXPECT_EQ(UIManager::shareUrl(), "https://apps.apple.com/app/id123456789");
}

TEST_F(UIManagerTest, FeedbackMailCarriesTheDeviceAndLeavesOutAnEmptyCopy) {
  engine::DeviceInfo& device = engine::Services::Get().device();
  device.version = "1.2";
  device.deviceModel = "Pixel 7";
  device.systemMemorySize = 7680;
  UIManager* manager = Start(1080, 1920);
  manager->email = "help@lumora.example";
  const std::string link = manager->FeedbackLink("Level 3 froze");
  // rfind with position 0 can match only at the start, so this checks the prefix. With no copy
  // address, the subject is the first parameter and takes the question mark.
  EXPECT_EQ(link.rfind("mailto:help@lumora.example?subject=Feedback%20from%20Lumora%20Makeover&body=", 0), 0u) << link;
  EXPECT_EQ(link.find("?cc="), std::string::npos);
  // The three %21 are exclamation marks that the link adds after the player's message.
  EXPECT_NE(link.find("Level%203%20froze%21%21%21"), std::string::npos) << link;
  // %0A is a line break and %3A a colon: the version, model and memory each stand on their own
  // line of the body.
  EXPECT_NE(link.find("ver%201.2%20build%207%0ADevice%20Model%3A%20Pixel%207%0ASystem%20Memory%3A%207680"),
            std::string::npos)
      << link;
  EXPECT_EQ(link.find('+'), std::string::npos) << "spaces are %20, never +";
  // A plus sign in the text becomes %2B, so it cannot be read back as a space.
  EXPECT_EQ(UIManager::EscapeURL("a+b c"), "a%2Bb%20c");

  manager->emailCC = "boss@lumora.example";
  // The copy address now takes the question mark, and the subject moves behind an ampersand. The @
  // in the addresses is left unescaped.
  EXPECT_EQ(manager->FeedbackLink("x").rfind("mailto:help@lumora.example?cc=boss@lumora.example&subject=", 0), 0u);
}

TEST_F(UIManagerTest, OpenUrlHandsTheLinkToThePlatformAndLogsARefusal) {
  UIManager* manager = Start(1080, 1920);
  manager->OpenUrl("https://play.google.com/store/apps/details?id=com.lumora.test");
  manager->OpenUrl("not a link; rm -rf ~");
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Warning, "Unable to open URL: no scheme in 'not a link; rm -rf ~'"));
  // Read once after both calls, so the file must hold the opened link and the refused one.
  const std::string file = LinksFile();
  EXPECT_NE(file.find(R"("url":"https://play.google.com/store/apps/details?id=com.lumora.test")"), std::string::npos)
      << file;
  // A refusal is recorded in the links file with its reason, besides the warning on the log.
  EXPECT_NE(file.find(R"("error":"no scheme)"), std::string::npos) << file;
}

TEST_F(UIManagerTest, DiagonalInInchesAndTheTabletLine) {
  // The root of 4.8^2 + 6.4^2 = 23.04 + 40.96 = 64 is 8. No scene is needed, as the diagonal comes
  // from the screen's size and density alone.
  engine::Screen::Current() = {1536, 2048, 320};  // 4.8 x 6.4 inches
  EXPECT_NEAR(UIManager::DeviceDiagonalSizeInInches(), 8.0f, 1e-4);
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, "Getting device inches: 8"));
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Info, "Tablets: 8"));
}
