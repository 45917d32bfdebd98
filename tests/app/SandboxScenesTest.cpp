// Every scene a person can open with --scene, run headless for a few frames: it loads without
// an error and its content shows on the screen. The scratch pad is painted with a real drag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/SceneLoading.h"
#include "app/TweenGalleryItem.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scratch/ScratchMask.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// Loads scene files through a headless backend and checks what reaches the screen by reading
// pixels back and comparing them with the camera's background colour. SceneFiles supplies one test
// per JSON file found under the scenes folder, so a new scene is covered without an edit here.
// SceneRun holds the shared steps: Open must succeed first, because it records the background that
// IsBackground, and through it ContentAround, compares against. Two further tests open a fixed
// scene and look at component state over several frames instead of pixels.
std::vector<std::string> SceneFiles() {
  std::vector<std::string> files;
  const auto folder = testing_support::AssetsDir() / "scenes";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.path().extension() == ".json")
      files.push_back(std::filesystem::relative(entry.path(), folder).generic_string());
  // Directory iteration has no fixed order; sorting keeps the order of the tests the same on every
  // machine.
  std::sort(files.begin(), files.end());
  return files;
}

class SceneRun : public testing_support::EngineTest {
 protected:
  // A derived destructor runs before its base's, so the backend is closed while the fixture's
  // engine still exists.
  ~SceneRun() override { backend_.Close(); }

  // A failed ASSERT returns from this method only, not from the test that called it, so callers
  // check HasFatalFailure before going on.
  void Open(const std::string& scene) {
    lumora::RegisterAppComponents();
    std::string error;
    ASSERT_TRUE(backend_.Open(engine(), {}, &error)) << error;
    ASSERT_TRUE(lumora::LoadSceneFile(testing_support::AssetsDir() / "scenes" / scene, &error)) << error;
    for (int i = 0; i < 10; ++i) backend_.Frame();
    ASSERT_NE(Camera::main(), nullptr) << scene << " has no main camera";
    background_ = Camera::main()->backgroundColor;
  }

  // Colour channels run from 0 to 1 and are scaled to bytes, with a tolerance of 6: a channel of
  // 0.5 becomes 127.5 and accepts 122 to 133. Alpha is not compared.
  bool IsBackground(const Image& shot, int x, int y) const {
    const uint8_t* p = shot.PixelAt(x, y);
    const float want[3] = {background_.r, background_.g, background_.b};
    for (int c = 0; c < 3; ++c)
      if (std::abs(p[c] - want[c] * 255) > 6) return false;
    return true;
  }

  // Pixels off the background within `radius` screen pixels of where `world` lands; -1 when
  // that is off the screen (an overshooting ease carries a sprite out for a moment).
  int ContentAround(const Image& shot, Vector3 world, int radius) const {
    const Vector2 at = Camera::main()->WorldToScreenPoint(world);
    if (at.x < 0 || at.y < 0 || at.x >= static_cast<float>(shot.width()) || at.y >= static_cast<float>(shot.height()))
      return -1;
    int found = 0;
    // The window is a square clipped to the picture; radius 3 looks at up to 7 by 7, or 49,
    // pixels.
    for (int y = static_cast<int>(at.y) - radius; y <= static_cast<int>(at.y) + radius; ++y)
      for (int x = static_cast<int>(at.x) - radius; x <= static_cast<int>(at.x) + radius; ++x)
        if (x >= 0 && y >= 0 && x < shot.width() && y < shot.height() && !IsBackground(shot, x, y)) ++found;
    return found;
  }

  HeadlessBackend backend_;
  Color background_;
};

// The parameter comes from WithParamInterface because SceneRun already is a test fixture;
// TestWithParam would bring in a second testing::Test base.
class SceneFileTest : public SceneRun, public testing::WithParamInterface<std::string> {};

TEST_P(SceneFileTest, LoadsAndDrawsItsContent) {
  Open(GetParam());
  if (HasFatalFailure()) return;
  EXPECT_EQ(log_.Count(LogLevel::Error), 0u);
  const Image shot = backend_.ReadPixels();
  ASSERT_GT(shot.width(), 0);

  int drawn = 0;
  for (int y = 0; y < shot.height(); y += 2)
    for (int x = 0; x < shot.width(); x += 2) drawn += IsBackground(shot, x, y) ? 0 : 1;
  // Every second pixel in both directions is sampled, about a quarter of the picture, hence the
  // division by 4 and then by 50. At 540 by 960 more than 2592 samples must differ from the
  // background.
  EXPECT_GT(drawn, shot.width() * shot.height() / 4 / 50) << "less than 2% of the screen is drawn";

  // Each visible sprite and each skeleton shows where it stands.
  for (SpriteRenderer* sprite : engine().scene().FindObjectsOfType<SpriteRenderer>()) {
      // A sprite without an image draws nothing, and a faint one may blend to within the
      // background tolerance, so neither is held to the check.
      if (!sprite->sprite || sprite->color.a < 0.5f) continue;
      // Only 0 fails: the -1 for a position off the screen passes on purpose.
      EXPECT_NE(ContentAround(shot, sprite->transform()->position(), 3), 0) << sprite->name();
    }
  // Skeletons get a wider window, 24 pixels each way, as their drawn parts need not cover the
  // transform's own position.
  for (SkeletonAnimation* skeleton : engine().scene().FindObjectsOfType<SkeletonAnimation>())
    EXPECT_NE(ContentAround(shot, skeleton->transform()->position(), 24), 0) << skeleton->name();
}

INSTANTIATE_TEST_SUITE_P(AllScenes, SceneFileTest, testing::ValuesIn(SceneFiles()),
                         [](const testing::TestParamInfo<std::string>& param) {
                           // Test names may hold only letters, digits and underscores. Dropping
                           // the five characters of ".json" and replacing the rest turns
                           // sandbox/scratch_pad.json into sandbox_scratch_pad. Two paths that
                           // differ only in replaced characters would clash.
                           std::string name = param.param.substr(0, param.param.size() - 5);
                           std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                           return name;
                         });

class SandboxSceneTest : public SceneRun {};

TEST_F(SandboxSceneTest, TheScratchPadPaintsWhereThePointerDrags) {
  Open("sandbox/scratch_pad.json");
  if (HasFatalFailure()) return;
  auto* pad = GameObject::Find("Pad");
  ASSERT_NE(pad, nullptr);
  auto* mask = pad->GetComponent<ScratchMask>();
  ASSERT_NE(mask, nullptr);
  EXPECT_FLOAT_EQ(mask->progress(), 0);  // Restore mode: nothing painted yet

  const Camera* cam = Camera::main();
  const Vector3 centre = pad->transform().position();
  // The stroke is laid out in world units, 1.5 to each side of the pad's centre, then projected,
  // because the pointer works in screen coordinates.
  const Vector2 from = cam->WorldToScreenPoint(centre + Vector3{-1.5f, 0, 0});
  const Vector2 to = cam->WorldToScreenPoint(centre + Vector3{1.5f, 0, 0});
  backend_.PointerDown(from);
  backend_.Frame();
  // The drag goes in sixths with a frame after each move, so the mask sees a path rather than one
  // jump; the last step lands exactly on the end point.
  for (int i = 1; i <= 6; ++i) {
    backend_.PointerMove(Vector2::Lerp(from, to, static_cast<float>(i) / 6));
    backend_.Frame();
  }
  backend_.PointerUp(to);
  backend_.Frame();
  const float painted = mask->progress();
  EXPECT_GT(painted, 0.05f);
  // The progress reported after the stroke must agree with a recount.
  EXPECT_NEAR(painted, mask->RecountProgress(), 1e-6f);

  // Moving the pointer with no button held paints nothing more.
  backend_.PointerMove(from + Vector2{0, 120});
  backend_.Frame();
  EXPECT_FLOAT_EQ(mask->progress(), painted);
}

TEST_F(SandboxSceneTest, EveryTweenGalleryItemMoves) {
  Open("sandbox/app/tween_gallery.json");
  if (HasFatalFailure()) return;
  const std::vector<lumora::TweenGalleryItem*> items = engine().scene().FindObjectsOfType<lumora::TweenGalleryItem>();
  // With no items the loop below would pass without checking anything.
  ASSERT_GE(items.size(), 4u);

  struct State {
    Vector3 position, scale;
    float angle, alpha;
  };
  auto state = [](lumora::TweenGalleryItem* item) {
    const Transform* t = item->transform();
    const auto* sprite = item->gameObject()->GetComponent<SpriteRenderer>();
    // An item without a sprite reports alpha 1 both times, so alpha adds nothing to its change.
    return State{t->localPosition(), t->localScale(), t->localEulerAngles().z, sprite ? sprite->color.a : 1};
  };
  std::vector<State> before;
  for (auto* item : items) before.push_back(state(item));
  for (int frame = 0; frame < 18; ++frame) backend_.Frame();
  for (size_t i = 0; i < items.size(); ++i) {
    const State now = state(items[i]);
    // Lengths and absolute values are summed so that opposite changes cannot cancel. Any one
    // property is enough: a fade from 1 to 0.98 gives 0.02 and passes.
    const float change = (now.position - before[i].position).Length() + (now.scale - before[i].scale).Length() +
                         std::abs(now.angle - before[i].angle) + std::abs(now.alpha - before[i].alpha);
    EXPECT_GT(change, 0.01f) << items[i]->name() << " stands still";
  }
}

}  // namespace
