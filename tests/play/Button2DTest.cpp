// The 2D press button: a press on its collider runs its calls; nothing else does.
#include <gtest/gtest.h>

#include "play/Button2D.h"
#include "play/PlayFixture.h"

namespace {

class Button2DTest : public play_test::PlayTest {};

TEST_F(Button2DTest, PressRunsEveryCallOnceAndReleaseNothing) {
  auto* button = Box("Button", {0, 0, 0})->AddComponent<lumora::Button2D>();
  std::vector<int> calls;
  button->action.AddListener([&] { calls.push_back(1); });
  button->action.AddListener([&] { calls.push_back(2); });

  Down({0.2f, 0.2f, 0});
  Frames(1);
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
  Move({0.3f, 0.2f, 0});
  Frames(2);
  Up({0.3f, 0.2f, 0});
  Frames(1);
  EXPECT_EQ(calls.size(), 2u);

  Down({3, 3, 0});  // beside the button
  Frames(1);
  Up({3, 3, 0});
  Frames(1);
  EXPECT_EQ(calls.size(), 2u);
}

}  // namespace
